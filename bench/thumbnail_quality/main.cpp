// How faithful and how fast TIFF scan thumbnails are, against vipsthumbnail on the same files at
// the same output size: a table of 6000 x 4000 scans (line art, text, halftone, photographs; 8- and
// 16-bit; uncompressed and Deflate), each thumbnail scored by its PSNR against ImageMagick's
// Lanczos resize of the whole scan to the same size. Both contestants run with one thread on cold
// files (evicted from the page cache before every run); each keeps its best of a few rounds.
//
//   bench_thumbnail_quality [--rounds N] [--folder PATH]
//
// The program's time is the gallery's whole cold path: decoding, the shared cache's 512-pixel
// PNG entry and the square cut from it; vipsthumbnail's is its process writing one 8-bit PNG.

#include "MachineFigures.h"
#include "Model/ThumbnailCache.h"
#include "Model/Thumbnailer.h"
#include "ProgramRuns.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Draws a fixed table of synthetic scans, writes them as TIFF files and measures two thumbnail
// makers on each of them. The table drives both halves of main: the first loop creates the files
// that are absent, the second times the contestants and scores their pictures against a reference
// image. Scans and references stay in the chosen folder and are reused by later runs, while caches
// and thumbnails live in temporary folders. A Result carries the time and picture of one run
// together, so the score belongs to the run that gave the best time. A missing or wrongly sized
// picture fails both goals and sets the exit status.
constexpr int scanWidth = 6000;
constexpr int scanHeight = 4000;
// The gallery's square side; the shared cache's entry for it is 512 pixels along the long side.
constexpr int squareSide = 200;
// A 6000 x 4000 scan fitted into 512 pixels is 4000 * 512 / 6000 = 341.3 high, hence 341. The
// reference is forced to this size, and main requires both thumbnails to match it exactly.
const QSize outputSize(512, 341);

// The default folder has a fixed name under the temporary directory, so a second run finds the
// scans and references of the first.
struct Options {
    int rounds = 3;
    QString folder = QDir::tempPath() + QStringLiteral("/pelmora-bench-thumbnail-quality");
};

Options parseOptions(const QStringList& arguments)
{
    Options options;
    // Arguments are read as pairs of flag and value, so a last flag without a value is ignored, as
    // is a pair with an unknown flag.
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QLatin1String("--rounds")) {
            // Text that is not a number converts to 0 and is raised to 1, so at least one round
            // runs and each best time becomes finite.
            options.rounds = std::max(1, arguments[i + 1].toInt());
        } else if (arguments[i] == QLatin1String("--folder")) {
            options.folder = arguments[i + 1];
        }
    }
    return options;
}

// --- The scans -------------------------------------------------------------------------------------

QImage whitePage()
{
    QImage page(scanWidth, scanHeight, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the page must be filled before something is drawn on
    // it.
    page.fill(Qt::white);
    return page;
}

// A technical drawing: fine hatching, a graticule of one-pixel lines, circles and a few labels.
QImage lineArt(bool coloured)
{
    QImage page = whitePage();
    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(coloured ? QColor(20, 60, 160) : QColor(Qt::black), 1.0));
    // Each line runs 2400 pixels across and 2400 down, at 45 degrees over the top part of the
    // page. Starting left of the page fills the left side too: the line from x = -1000 enters at y
    // = 1000.
    for (int x = -scanHeight; x < scanWidth; x += 5) {
        painter.drawLine(QPointF(x, 0), QPointF(x + scanHeight * 0.6, scanHeight * 0.6));
    }
    painter.setPen(QPen(coloured ? QColor(170, 30, 30) : QColor(Qt::black), 1.0));
    for (int x = 0; x < scanWidth; x += 97) {
        // The half pixel puts the line on pixel centres, so an antialiased one-pixel line fills
        // one column and does not spread faintly over two.
        painter.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, scanHeight));
    }
    for (int y = 0; y < scanHeight; y += 97) {
        painter.drawLine(QPointF(0, y + 0.5), QPointF(scanWidth, y + 0.5));
    }
    painter.setPen(QPen(coloured ? QColor(30, 120, 40) : QColor(Qt::black), 3.0));
    painter.setBrush(Qt::NoBrush);
    for (int r = 100; r < 1900; r += 45) {
        // The largest ring has r = 1855 and reaches x = 6055, a little past the right edge, where
        // the painter clips it.
        painter.drawEllipse(QPointF(4200, 2000), r, r * 0.8);
    }
    QFont font = painter.font();
    font.setPixelSize(60);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < 12; ++i) {
        painter.drawText(QPointF(200 + i * 400, 3700), QStringLiteral("N %1°").arg(40 + i));
    }
    return page;
}

// A page of small text at several sizes.
QImage textPage()
{
    QImage page = whitePage();
    QPainter painter(&page);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::black);
    const QString line = QStringLiteral(
        "The quick brown fox jumps over the lazy dog, 1234567890; Pack my box with five dozen liquor jugs.");
    int y = 60;
    // Sizes go 18, 20 and so on to 44, then start again at 18. Each row moves down by its size and
    // a third: 18-pixel text at y = 60 is followed by a row at y = 84.
    for (int size = 18; y < scanHeight - 40; size = size >= 44 ? 18 : size + 2) {
        QFont font = painter.font();
        font.setPixelSize(size);
        painter.setFont(font);
        painter.drawText(QPointF(80, y), line + QLatin1Char(' ') + line);
        y += size + size / 3;
    }
    return page;
}

// A photograph-like picture: gradients, soft shapes and grain.
QImage photograph(int seed)
{
    // The generator is seeded from the argument alone, so a seed gives the same sequence of
    // numbers in each run. The product is unsigned and may wrap without harm.
    QRandomGenerator random(quint32(seed) * 2654435761u + 1);
    QImage image(scanWidth, scanHeight, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, scanWidth * 0.3, scanHeight);
    sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 180, 90));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int shape = 0; shape < 60; ++shape) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256), 170));
        painter.drawEllipse(QPointF(random.bounded(scanWidth), random.bounded(scanHeight)),
            random.bounded(scanWidth / 8) + 10.0, random.bounded(scanHeight / 8) + 10.0);
    }
    // Painting must be finished before the loop below writes to the pixel rows directly.
    painter.end();
    for (int y = 0; y < scanHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < scanWidth; ++x) {
            // The grain lies between -8 and 8 and is the same for the three channels, so it
            // changes brightness and hardly the hue. The clamp stops a value such as 250 + 8 from
            // overflowing its byte.
            const int grain = int(random.bounded(17u)) - 8;
            const QRgb pixel = line[x];
            line[x] = qRgb(std::clamp(qRed(pixel) + grain, 0, 255), std::clamp(qGreen(pixel) + grain, 0, 255),
                std::clamp(qBlue(pixel) + grain, 0, 255));
        }
    }
    return image;
}

// The picture printed through a halftone screen of `period` pixels, as old newspaper and magazine
// prints are: in grey at 45 degrees, in colour with each channel at its own angle.
QImage halftone(const QImage& picture, double period, bool grey)
{
    QImage printed(picture.size(), QImage::Format_RGB32);
    // In grey all three channels share one angle, so equal tones give equal dots and the print
    // stays black and white.
    const double angles[3] = { grey ? 45.0 : 15.0, grey ? 45.0 : 75.0, 45.0 };
    double cosines[3];
    double sines[3];
    for (int c = 0; c < 3; ++c) {
        cosines[c] = std::cos(angles[c] * std::numbers::pi / 180);
        sines[c] = std::sin(angles[c] * std::numbers::pi / 180);
    }
    const double frequency = 2 * std::numbers::pi / period;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(printed.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            int inked[3];
            const int tones[3] = { qRed(in[x]), qGreen(in[x]), qBlue(in[x]) };
            for (int c = 0; c < 3; ++c) {
                // The pixel position is rotated by the channel's angle; u and v run along the two
                // axes of that channel's screen.
                const double u = x * cosines[c] + y * sines[c];
                const double v = -x * sines[c] + y * cosines[c];
                // The threshold swings between 0 and 1 with the given period. Where it is high
                // even light tones are inked, where it is low only dark ones are, so dots grow as
                // the tone darkens. A tone of 255 is never inked, since 1.0 is not below a
                // threshold of at most 1.
                const double threshold = 0.5 + 0.25 * (std::cos(frequency * u) + std::cos(frequency * v));
                inked[c] = tones[c] / 255.0 < threshold ? 0 : 255;
            }
            out[x] = qRgb(inked[0], inked[1], inked[2]);
        }
    }
    return printed;
}

// The picture is held as a function, so the costly drawing happens only when the file has to be
// written. An existing file is recognised by its name alone: after a change to a drawing or
// format, the old file must be deleted or the entry given a new file name.
struct Scan {
    const char* name;
    const char* fileName;
    int bitsPerSample;
    bool grey;
    bool deflate;
    std::function<QImage()> picture;
};

const std::vector<Scan>& scans()
{
    // Built on the first call and kept, so the loops in main and the start-up correction at its
    // end work on the same list.
    static const std::vector<Scan> table {
        { "line art", "line-art-8-grey.tif", 8, true, false, [] { return lineArt(false); } },
        { "text", "text-8-grey-deflate.tif", 8, true, true, [] { return textPage(); } },
        { "halftone", "halftone-8-grey.tif", 8, true, false,
            [] {
                // Going through 8-bit grey makes the three channels equal. The way back to 32 bits
                // is needed because halftone reads its input rows as QRgb.
                const QImage grey = photograph(1).convertToFormat(QImage::Format_Grayscale8);
                return halftone(grey.convertToFormat(QImage::Format_RGB32), 7.0, true);
            } },
        { "colour halftone", "halftone-8-rgb-deflate.tif", 8, false, true,
            [] { return halftone(photograph(2), 8.0, false); } },
        { "photograph", "photo-16-rgb.tif", 16, false, false, [] { return photograph(3); } },
        { "coloured map", "map-16-rgb-deflate.tif", 16, false, true, [] { return lineArt(true); } },
    };
    return table;
}

// Writes the picture as the scan's TIFF; 16-bit samples get low bits of their own.
bool writeScan(const QString& path, const Scan& scan, const QImage& picture)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (tiff == nullptr) {
        return false;
    }
    const int channels = scan.grey ? 1 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(picture.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(picture.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(scan.bitsPerSample));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(channels));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, scan.grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, scan.deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
    if (scan.deflate) {
        // The predictor stores differences between neighbouring samples, which usually compress
        // better. The tag belongs to the codec, so it can be set only after the compression.
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    }
    // The default strip size is derived from the length of a row, so width, depth and channel
    // count have to be set before it is asked for.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    const size_t rowSamples = size_t(picture.width()) * channels;
    // Both rows are filled whatever the depth, and the write below picks the one that matches the
    // file.
    std::vector<uint8_t> row8(rowSamples);
    std::vector<uint16_t> row16(rowSamples);
    QRandomGenerator random(7);
    bool written = true;
    for (int y = 0; y < picture.height() && written; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const int values[3] = { qRed(line[x]), qGreen(line[x]), qBlue(line[x]) };
            for (int c = 0; c < channels; ++c) {
                const int value = scan.grey ? qGray(line[x]) : values[c];
                const size_t at = size_t(x) * channels + size_t(c);
                row8[at] = uint8_t(value);
                // Multiplying by 257 maps 0 to 0 and 255 to 65535. The added -128 to 127 stays
                // within half a step: 100 becomes 25572 to 25827, which still rounds to 100 in 8
                // bits. The clamp holds both ends of the range.
                row16[at] = uint16_t(std::clamp(value * 257 + int(random.bounded(256u)) - 128, 0, 65535));
            }
        }
        // A row that cannot be written ends the loop through its condition; the file is still
        // closed, and the caller gets false.
        written = TIFFWriteScanline(
                      tiff, scan.bitsPerSample == 16 ? static_cast<void*>(row16.data()) : row8.data(), uint32_t(y), 0)
            == 1;
    }
    TIFFClose(tiff);
    return written;
}

// --- Measuring -------------------------------------------------------------------------------------

void evict(const QString& path)
{
    ProgramRuns::evictFromPageCache({ QFile::encodeName(path).toStdString() });
}

// PSNR (dB) of an image against a reference of the same size, over red, green and blue.
double psnr(const QImage& image, const QImage& reference)
{
    // Pictures of different size cannot be compared pixel by pixel, so the score is not a number.
    // The size check in main reports a thumbnail that is missing or has the wrong size.
    if (image.isNull() || image.size() != reference.size()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    const QImage a = image.convertToFormat(QImage::Format_RGB32);
    const QImage b = reference.convertToFormat(QImage::Format_RGB32);
    double squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d[3] = { qRed(p[x]) - qRed(q[x]), qGreen(p[x]) - qGreen(q[x]), qBlue(p[x]) - qBlue(q[x]) };
            squares += double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2];
        }
    }
    const double meanSquare = squares / (3.0 * a.width() * a.height());
    // A difference of 1 in each sample gives a mean square of 1 and so 48.13 dB. Identical
    // pictures would divide by zero and get 99 instead.
    return meanSquare > 0 ? 10 * std::log10(255.0 * 255.0 / meanSquare) : 99.0;
}

// The time starts at infinity, so the first finished round replaces it.
struct Result {
    double seconds = std::numeric_limits<double>::infinity();
    QImage thumbnail;
};

// The gallery's cold path on one thread: a fresh cache, the file out of the page cache.
Result runProgram(const QString& path)
{
    // Each call gets an empty cache folder, so a thumbnail from an earlier round cannot be found
    // again. The folder disappears when the function returns.
    QTemporaryDir cache;
    const Thumbnailer thumbnailer { ThumbnailCache(cache.path()) };
    // Evicting comes after the cache is set up and right before the clock starts, so the scan is
    // read from disk within the measured time.
    evict(path);
    QElapsedTimer timer;
    timer.start();
    const std::optional<QImage> square = thumbnailer.squareThumbnail(path, squareSide);
    Result result;
    result.seconds = timer.nsecsElapsed() / 1e9;
    if (square) {
        // The square is not what gets scored. The larger cache entry is fetched after the time was
        // taken, through a second cache object on the same folder; without an entry the picture is
        // null.
        result.thumbnail = ThumbnailCache(cache.path()).find(path, squareSide).value_or(QImage());
    }
    return result;
}

// vipsthumbnail with one thread, to an 8-bit PNG that fits the same box.
Result runVips(const QString& path, const QString& outputFolder)
{
    const QString output = outputFolder + QStringLiteral("/vips.png");
    // Removing the last output means that a picture found afterwards was written by this run and
    // not by an earlier round.
    QFile::remove(output);
    evict(path);
    // The size becomes 512x512, a box into which a 6000 x 4000 scan fits as 512 x 341. The bracket
    // after the output name is a save option of libvips.
    const std::vector<std::string> arguments { "vipsthumbnail", "--vips-concurrency=1", "--size",
        QStringLiteral("%1x%1").arg(std::max(outputSize.width(), outputSize.height())).toStdString(), "-o",
        (output + QStringLiteral("[bitdepth=8]")).toStdString(), QFile::encodeName(path).toStdString() };
    QElapsedTimer timer;
    timer.start();
    const int status = ProgramRuns::run(arguments);
    Result result;
    result.seconds = timer.nsecsElapsed() / 1e9;
    if (status == 0) {
        // The PNG is loaded after the time was taken, so reading it back does not count.
        result.thumbnail = QImage(output);
    }
    return result;
}

QImage lanczosReference(const QString& path, const QString& outputFolder)
{
    // Only the last suffix is dropped: photo-16-rgb.tif gives photo-16-rgb-lanczos.png.
    const QString output
        = outputFolder + QStringLiteral("/") + QFileInfo(path).completeBaseName() + QStringLiteral("-lanczos.png");
    // A reference from an earlier run is used again without a look at the scan, so whoever
    // replaces a scan has to delete its reference too.
    if (!QFile::exists(output)) {
        // The exclamation mark forces the exact size without regard to proportions, which the
        // comparison needs. If convert writes no file, the returned image is null and main marks
        // the run incomplete.
        ProgramRuns::run({ "convert", QFile::encodeName(path).toStdString(), "-filter", "Lanczos", "-resize",
            QStringLiteral("%1x%2!").arg(outputSize.width()).arg(outputSize.height()).toStdString(), "-depth", "8",
            QFile::encodeName(output).toStdString() });
    }
    return QImage(output);
}

// The caller decides whether the goal is met, since that also depends on the pictures being
// complete and not only on the measured number.
void printGoal(const char* name, double measured, const char* operation, double target, bool met, const char* unit)
{
    std::printf(
        "goal %s: %.2f%s %s %.2f%s -> %s\n", name, measured, unit, operation, target, unit, met ? "met" : "missed");
}

}

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Child processes inherit the variable, so it reaches vipsthumbnail in addition to the option
    // on its command line.
    qputenv("VIPS_CONCURRENCY", "1");
    QGuiApplication application(argc, argv);
    const Options options = parseOptions(application.arguments());
    QDir().mkpath(options.folder);

    for (const Scan& scan : scans()) {
        const QString path = options.folder + QLatin1Char('/') + QLatin1String(scan.fileName);
        if (!QFile::exists(path)) {
            std::printf("generating %s\n", qPrintable(path));
            std::fflush(stdout);
            // The scan gets its final name only once it is fully written. An interrupted run thus
            // leaves a .part file, which the existence check above does not take for a finished
            // scan.
            if (!writeScan(path + QStringLiteral(".part"), scan, scan.picture())
                || !QFile::rename(path + QStringLiteral(".part"), path)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                return 1;
            }
        }
    }
    // Written pages must reach the disk before they can be evicted.
    ::sync();

    QTemporaryDir vipsOut;
    // Taken before the measuring and printed beside the value at the end, so a reader can see
    // whether other work on the machine may have disturbed the times.
    const double loadAtStart = loadAverage();
    std::printf("scans %dx%d in %s; thumbnails %dx%d; one thread each, cold files, best of %d rounds\n", scanWidth,
        scanHeight, qPrintable(options.folder), outputSize.width(), outputSize.height(), options.rounds);
    std::printf("PSNR against ImageMagick: convert -filter Lanczos -resize %dx%d!\n\n", outputSize.width(),
        outputSize.height());
    std::printf("%-16s %-5s %-5s %-8s %8s | %9s %9s %6s | %8s %8s %7s\n", "scan", "bits", "kind", "storage", "MB",
        "pelmora", "vips", "ratio", "PSNR pel", "PSNR vip", "diff");

    double programTotal = 0;
    double vipsTotal = 0;
    double worstPsnrDifference = std::numeric_limits<double>::infinity();
    double worstRatio = 0;
    bool complete = true;
    for (const Scan& scan : scans()) {
        const QString path = options.folder + QLatin1Char('/') + QLatin1String(scan.fileName);
        // Made before the rounds start. Even if convert has just read the scan into the page
        // cache, each run evicts it again first.
        const QImage reference = lanczosReference(path, options.folder);
        Result program;
        Result vips;
        for (int round = 0; round < options.rounds; ++round) {
            // The contestants take turns within a round, so a slow spell of the machine is less
            // likely to hit only one of them. The better run is taken over whole, time and picture
            // together.
            Result run = runProgram(path);
            if (run.seconds < program.seconds) {
                program = run;
            }
            run = runVips(path, vipsOut.path());
            if (run.seconds < vips.seconds) {
                vips = run;
            }
        }
        const double programPsnr = psnr(program.thumbnail, reference);
        const double vipsPsnr = psnr(vips.thumbnail, reference);
        const double ratio = program.seconds / vips.seconds;
        std::printf("%-16s %-5d %-5s %-8s %8.1f | %7.1fms %7.1fms %5.2fx | %8.2f %8.2f %+7.2f\n", scan.name,
            scan.bitsPerSample, scan.grey ? "grey" : "RGB", scan.deflate ? "Deflate" : "plain",
            QFileInfo(path).size() / 1e6, program.seconds * 1e3, vips.seconds * 1e3, ratio, programPsnr, vipsPsnr,
            programPsnr - vipsPsnr);
        // One bad or missing picture clears the flag for the whole run, while the times of the
        // scan still enter the totals.
        if (program.thumbnail.size() != outputSize || vips.thumbnail.size() != outputSize || reference.isNull()) {
            std::printf("  sizes: pelmora %dx%d, vipsthumbnail %dx%d, reference %dx%d\n", program.thumbnail.width(),
                program.thumbnail.height(), vips.thumbnail.width(), vips.thumbnail.height(), reference.width(),
                reference.height());
            complete = false;
        }
        programTotal += program.seconds;
        vipsTotal += vips.seconds;
        worstRatio = std::max(worstRatio, ratio);
        // When a score is not a number, the comparison inside std::min is false and the earlier
        // worst value stays. The complete flag is therefore needed beside it to decide the goals.
        worstPsnrDifference = std::min(worstPsnrDifference, programPsnr - vipsPsnr);
    }
    // vipsthumbnail's time includes starting its process; the same command on a tiny file shows how much.
    QImage tiny(16, 16, QImage::Format_RGB32);
    tiny.fill(Qt::gray);
    const QString tinyPath = vipsOut.filePath(QStringLiteral("tiny.png"));
    tiny.save(tinyPath);
    Result vipsStart;
    for (int round = 0; round < options.rounds; ++round) {
        const Result run = runVips(tinyPath, vipsOut.path());
        // Only the time matters here. The smallest one is kept, as for the scans, so that best
        // times are subtracted from best times.
        vipsStart.seconds = std::min(vipsStart.seconds, run.seconds);
    }
    std::printf("\nall scans: pelmora %.1f ms, vipsthumbnail %.1f ms (of which starting its process, as on a "
                "16x16 PNG: %.1f ms per file)\n",
        programTotal * 1e3, vipsTotal * 1e3, vipsStart.seconds * 1e3);
    std::printf("load average: %.2f at the start, %.2f at the end\n", loadAtStart, loadAverage());
    // The goal sets the program against vipsthumbnail's work alone: its process start-up is taken off.
    const double vipsWork = std::max(1e-6, vipsTotal - double(scans().size()) * vipsStart.seconds);
    std::printf("pelmora vs vipsthumbnail: %.2fx of its whole time, %.2fx of its time less its start-up\n",
        programTotal / vipsTotal, programTotal / vipsWork);
    const double workRatio = programTotal / vipsWork;
    // The worst scan may score up to 1 dB below vipsthumbnail: a difference of -0.4 meets the goal
    // and -1.3 misses it.
    printGoal("psnr_vs_vipsthumbnail_worst_scan", worstPsnrDifference, ">=", -1.0,
        complete && worstPsnrDifference >= -1.0, " dB");
    // Here lower is better: 0.9 s against 1.02 s of work is a ratio of 0.88 and meets the goal.
    printGoal("time_vs_vipsthumbnail_less_startup_all_scans", workRatio, "<=", 0.9, complete && workRatio <= 0.9, "x");
    std::printf("(worst single scan: %.2fx)\n", worstRatio);
    // The exit status tells whether all pictures came out in the expected size. A missed goal is
    // printed but still ends with 0.
    return complete ? 0 : 1;
}
