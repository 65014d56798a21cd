// Saves a flip-photo pair of realistic scans and compares its time with the physical limit measured
// in the same run: reading the scans from the disk, writing the finished file with fsync, and
// compressing the pixels at one core's Deflate speed times the threads the save uses. Reading and
// writing share the disk; compressing overlaps them, so the limit is the larger of the two.
// The saved file is fsync'd inside the timing, and the scans leave the page cache before each run.

#include "MachineFigures.h"
#include "metadata/Metadata.h"
#include "metadata/MultiPageTiffWriter.h"
#include "metadata/StripDeflater.h"
#include "metadata/TestExif.h"
#include "metadata/TiffPages.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kScanWidth = 4800;
constexpr uint32_t kScanHeight = 6600;
constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr double kFixedOverheadMiB = 64;
constexpr int kRuns = 7;

struct Measure {
    double milliseconds = 0;
    // Of the process tree: the program and the tag writer it ran.
    double peakMiB = 0;
    // Of the saving process alone.
    double ownPeakMiB = 0;
    bool ok = false;
};

double ownPeakMiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

double secondsSince(const QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// Written pages reach the disk first, so that all of the file can leave the page cache.
void dropFromPageCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Writes go in pieces of about the size the save writes a strip in: on one virtual machine, 4 MiB
// writes ran about 35 times slower than 256 KiB ones, which measured something other than the disk.
constexpr size_t kReadPieceBytes = 4 << 20;
constexpr size_t kWritePieceBytes = 256 << 10;

// Seconds to read the files from the disk, in sequential reads.
double diskReadSeconds(const std::vector<QString>& paths)
{
    for (const QString& path : paths) {
        dropFromPageCache(path);
    }
    std::vector<char> buffer(kReadPieceBytes);
    QElapsedTimer timer;
    timer.start();
    for (const QString& path : paths) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0) {
            return 0;
        }
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        while (::read(fd, buffer.data(), buffer.size()) > 0) { }
        ::close(fd);
    }
    return secondsSince(timer);
}

// Seconds to write that many bytes that do not compress to a new file and fsync it, handing every
// sixteen pieces to the disk as they are written (as the save does), so that the disk is busy all
// along. The bytes never repeat, within the file or from one run to the next, as a saved file's do
// not: a disk that finds a block it already holds may take a different time over it.
double diskWriteSeconds(const QString& path, qint64 bytes, unsigned seed)
{
    std::vector<uint32_t> noise(static_cast<size_t>(bytes + 3) / sizeof(uint32_t));
    std::mt19937 generator(seed);
    std::generate(noise.begin(), noise.end(), [&generator] { return static_cast<uint32_t>(generator()); });
    const auto* data = reinterpret_cast<const char*>(noise.data());
    constexpr qint64 piece = kWritePieceBytes;
    constexpr int piecesPerFlush = 16;
    QElapsedTimer timer;
    timer.start();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return 0;
    }
    for (qint64 written = 0, pieces = 1; written < bytes; ++pieces) {
        const ssize_t step = ::write(fd, data + written, static_cast<size_t>(std::min(piece, bytes - written)));
        if (step <= 0) {
            ::close(fd);
            return 0;
        }
        written += step;
        if (pieces % piecesPerFlush == 0) {
            ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        }
    }
    ::fsync(fd);
    ::close(fd);
    const double seconds = secondsSince(timer);
    QFile::remove(path);
    return seconds;
}

// Bytes per second that `threads` threads together compress the scan's rows with, through the
// save's own strip compressor: strips of about 256 KiB, horizontal differences of the 16-bit
// samples. With one thread it is one core's speed; with several, what the machine gives now.
double deflateBytesPerSecond(const QString& scanPath, int threads)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(scanPath).constData(), "r");
    if (tiff == nullptr) {
        return 0;
    }
    StripDeflater::Layout layout;
    layout.bitsPerSample = 16;
    layout.sampleStride = 3;
    layout.rowBytes = TIFFScanlineSize(tiff);
    layout.rowsPerStrip = static_cast<uint32_t>(std::max<int64_t>(1, (1 << 18) / layout.rowBytes));
    layout.predictor = true;
    const uint32_t rows = std::min<uint32_t>(kScanHeight, layout.rowsPerStrip * 256);
    std::vector<unsigned char> pixels(static_cast<size_t>(layout.rowBytes) * rows);
    for (uint32_t row = 0; row < rows; ++row) {
        TIFFReadScanline(tiff, pixels.data() + static_cast<size_t>(row) * layout.rowBytes, row, 0);
    }
    TIFFClose(tiff);
    const size_t stripBytes = static_cast<size_t>(layout.rowBytes) * layout.rowsPerStrip;
    const auto compressAll = [&]() {
        std::vector<unsigned char> strip(stripBytes);
        std::vector<unsigned char> packed(StripDeflater::packedRoom(stripBytes));
        for (size_t offset = 0; offset + stripBytes <= pixels.size(); offset += stripBytes) {
            std::memcpy(strip.data(), pixels.data() + offset, stripBytes);
            StripDeflater::compressRows(layout, strip.data(), stripBytes, packed.data(), packed.size());
        }
    };
    const size_t perThread = pixels.size() / stripBytes * stripBytes;
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    for (int thread = 0; thread < threads; ++thread) {
        workers.emplace_back(compressAll);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    const double seconds = secondsSince(timer);
    return seconds > 0 ? static_cast<double>(perThread) * threads / seconds : 0;
}

struct Limit {
    double readSeconds = 0;
    double writeSeconds = 0;
    double deflateSeconds = 0;
    // Deflate on the save's threads as measured now, on a machine that others may be using too.
    double deflateNowSeconds = 0;
    double seconds() const { return std::max(readSeconds + writeSeconds, deflateSeconds); }
    double nowSeconds() const { return std::max(readSeconds + writeSeconds, deflateNowSeconds); }
};

// A 16-bit RGB scan: paper tone, a smooth picture and sensor noise, 600 dpi, Adobe RGB.
bool writeScan(const QString& path, unsigned seed)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (tiff == nullptr) {
        return false;
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kScanWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kScanHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tiff, TIFFTAG_XRESOLUTION, 600.0);
    TIFFSetField(tiff, TIFFTAG_YRESOLUTION, 600.0);
    TIFFSetField(tiff, TIFFTAG_SOFTWARE, "Scanner 1.0");
    const QByteArray icc = QColorSpace(QColorSpace::AdobeRgb).iccProfile();
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(icc.size()), icc.constData());
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::minstd_rand noise(seed);
    std::vector<uint16_t> row(kScanWidth * 3);
    for (uint32_t y = 0; y < kScanHeight; ++y) {
        for (uint32_t x = 0; x < kScanWidth; ++x) {
            const uint32_t base = 30000 + ((x * 7 + y * 3 + seed * 1000) % 20000);
            for (uint32_t s = 0; s < 3; ++s) {
                row[x * 3 + s] = static_cast<uint16_t>(base + s * 1500 + (noise() & 0x1ff));
            }
        }
        if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) {
            TIFFClose(tiff);
            return false;
        }
    }
    TIFFClose(tiff);
    return true;
}

bool writePhoto(const QString& path, unsigned seed)
{
    QImage photo(kPhotoWidth, kPhotoHeight, QImage::Format_RGB32);
    std::minstd_rand noise(seed);
    for (int y = 0; y < kPhotoHeight; ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < kPhotoWidth; ++x) {
            const int n = static_cast<int>(noise() & 0x0f);
            line[x]
                = qRgb((x / 16 + n) & 0xff, (y / 12 + n) & 0xff, ((x + y) / 28 + n + static_cast<int>(seed)) & 0xff);
        }
    }
    photo.setDotsPerMeterX(11811);
    photo.setDotsPerMeterY(11811);
    return photo.save(path, "JPG", 92);
}

std::vector<TagText> benchTags()
{
    const MetadataRef metadata = Metadata().with({ .date = QDateTime(QDate(1972, 12, 25), QTime(10, 0)),
        .describe = QStringLiteral("Christmas at grandma's"),
        .people = QStringList { "Alice", "Bob", "Carol" },
        .place = Metadata::makeTarnvel(QStringLiteral("Grandma's house"), QStringLiteral("Boston"),
            QStringLiteral("MA"), QStringLiteral("United States"), QStringLiteral("US"),
            VXLocation::locationUsingLatitude(42.3601, -71.0589)) });
    return metadata->tagTextsForWriting();
}

// Runs the program and waits for it; its wall time and peak resident memory.
Measure runChild(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> storage { QFile::encodeName(program) };
    for (const QString& argument : arguments) {
        storage.push_back(argument.toUtf8());
    }
    std::vector<char*> argv;
    for (QByteArray& item : storage) {
        argv.push_back(item.data());
    }
    argv.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    wait4(child, &status, 0, &usage);
    Measure measure;
    measure.milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    measure.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    measure.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return measure;
}

// In a child of its own: the save as the application makes it, timed from the call to the end.
// The tag service's exiftool runs in a process of its own, so the peak of the saving process is
// reported apart from that of the whole tree.
int saveInChild(
    const QString& front, const QString& back, const QString& output, const QString& timingFile, bool tagged)
{
    const std::vector<TagText> tags = benchTags();
    // The application starts the tag service at launch and reads the front's tags through it when
    // the front is picked; the user's first edit has it load exiftool's writing code, before any
    // save. The child waits for that warm-up, and not for the seconds a user takes: idle seconds
    // before the save made it slower here, and the limit's steps run without them.
    TestExif::shared().createTool();
    TestExif::shared().readTagsForKeys(TestExif::imageMetadataKeys(), front);
    TestExif::shared().prepareWriter();
    TestExif::shared().waitUntilStarted();
    const TagWriter writeTags = tagServiceWriter();
    QElapsedTimer timer;
    timer.start();
    const std::function<bool(const QString&)> finish = tagged
        ? std::function<bool(const QString&)>([&](const QString& path) { return writeTags(tags, path); })
        : std::function<bool(const QString&)>();
    const std::optional<QString> saved = saveMultiPageTiff({ front, back }, output, finish);
    bool synced = false;
    if (saved) {
        const int fd = ::open(QFile::encodeName(*saved).constData(), O_RDONLY);
        synced = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) {
            ::close(fd);
        }
    }
    const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    QFile timing(timingFile);
    if (!saved || !synced || !timing.open(QIODevice::WriteOnly)) {
        return 1;
    }
    timing.write(QByteArray::number(milliseconds, 'f', 3) + ' ' + QByteArray::number(ownPeakMiB(), 'f', 1));
    return 0;
}

Measure save(const QString& self, const QString& front, const QString& back, const QString& output,
    const QString& timingFile, bool tagged = true)
{
    QFile::remove(output);
    dropFromPageCache(front);
    dropFromPageCache(back);
    Measure measure = runChild(self,
        { tagged ? QStringLiteral("--save") : QStringLiteral("--save-untagged"), front, back, output, timingFile });
    QFile timing(timingFile);
    if (measure.ok && timing.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> figures = timing.readAll().split(' ');
        measure.milliseconds = figures.value(0).toDouble();
        measure.ownPeakMiB = figures.value(1).toDouble();
    } else {
        measure.ok = false;
    }
    return measure;
}

Measure median(std::vector<Measure> runs)
{
    std::sort(
        runs.begin(), runs.end(), [](const Measure& a, const Measure& b) { return a.milliseconds < b.milliseconds; });
    Measure middle = runs[runs.size() / 2];
    for (const Measure& run : runs) {
        middle.peakMiB = std::max(middle.peakMiB, run.peakMiB);
        middle.ownPeakMiB = std::max(middle.ownPeakMiB, run.ownPeakMiB);
        middle.ok = middle.ok && run.ok;
    }
    return middle;
}

const char* verdict(bool met)
{
    return met ? "met" : "missed";
}

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 6
        && (arguments.at(1) == QLatin1String("--save") || arguments.at(1) == QLatin1String("--save-untagged"))) {
        return saveInChild(arguments.at(2), arguments.at(3), arguments.at(4), arguments.at(5),
            arguments.at(1) == QLatin1String("--save"));
    }
    const double loadAtStart = loadAverage();
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/flip_save-XXXXXX"));
    const auto path = [&folder](const char* name) { return folder.filePath(QString::fromLatin1(name)); };
    std::printf("making two 16-bit RGB scans of %ux%u and two JPEGs of %dx%d in %s\n", kScanWidth, kScanHeight,
        kPhotoWidth, kPhotoHeight, qPrintable(folder.path()));
    if (!writeScan(path("front.tif"), 1) || !writeScan(path("back.tif"), 2) || !writePhoto(path("front.jpg"), 3)
        || !writePhoto(path("back.jpg"), 4)) {
        std::printf("cannot make the test images\n");
        return 1;
    }
    QProcess::execute(QStringLiteral("exiftool"),
        { "-q", "-overwrite_original", "-Make=Camera", "-Model=One", "-DateTimeOriginal=1972:12:25 10:00:00",
            path("front.jpg"), path("back.jpg") });

    const int threads = QThread::idealThreadCount();
    const std::vector<QString> scans { path("front.tif"), path("back.tif") };
    const qint64 scanBytes = QFileInfo(scans[0]).size() + QFileInfo(scans[1]).size();
    const double rawBytes = 2.0 * kScanWidth * kScanHeight * 6;
    std::vector<Measure> tiffRuns;
    std::vector<Measure> jpegRuns;
    std::vector<Measure> untaggedRuns;
    std::vector<Limit> limits;
    for (int run = 0; run < kRuns; ++run) {
        // The two saves take turns at going first, so that neither always follows the other steps.
        for (const bool tagged : { run % 2 == 1, run % 2 == 0 }) {
            (tagged ? tiffRuns : untaggedRuns)
                .push_back(save(argv[0], scans[0], scans[1], path("scans MultiPage.tif"), path("timing"), tagged));
        }
        const qint64 savedBytes = QFileInfo(path("scans MultiPage.tif")).size();
        Limit limit;
        limit.readSeconds = diskReadSeconds(scans);
        limit.writeSeconds = diskWriteSeconds(
            path("written"), savedBytes, static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()) + run);
        const double deflateRate = deflateBytesPerSecond(scans[0], 1);
        limit.deflateSeconds = deflateRate > 0 ? rawBytes / deflateRate / threads : 0;
        const double deflateNowRate = deflateBytesPerSecond(scans[0], threads);
        limit.deflateNowSeconds = deflateNowRate > 0 ? rawBytes / deflateNowRate : 0;
        limits.push_back(limit);
        std::printf("run %d: save %.0f ms (%.0f ms untagged); limit: read %.0f ms, write %.0f ms, Deflate %.0f ms "
                    "(%.0f ms on %d threads now)\n",
            run + 1, tiffRuns.back().milliseconds, untaggedRuns.back().milliseconds, limit.readSeconds * 1000,
            limit.writeSeconds * 1000, limit.deflateSeconds * 1000, limit.deflateNowSeconds * 1000, threads);
        std::fflush(stdout);
        jpegRuns.push_back(
            save(argv[0], path("front.jpg"), path("back.jpg"), path("photos MultiPage.tif"), path("timing")));
    }
    const Measure tiff = median(tiffRuns);
    const Measure jpeg = median(jpegRuns);
    const Measure untagged = median(untaggedRuns);
    if (!tiff.ok || !jpeg.ok || !untagged.ok) {
        std::printf("a run failed (scans %d, photos %d)\n", tiff.ok, jpeg.ok);
        return 1;
    }
    std::sort(limits.begin(), limits.end(), [](const Limit& a, const Limit& b) { return a.seconds() < b.seconds(); });
    const Limit limit = limits[limits.size() / 2];
    const double savedMiB = QFileInfo(path("scans MultiPage.tif")).size() / (1024.0 * 1024.0);
    const double scanMiB = scanBytes / (1024.0 * 1024.0);
    const double scanPageMiB = kScanWidth * double(kScanHeight) * 6 / (1024.0 * 1024.0);
    const double photoPageMiB = kPhotoWidth * double(kPhotoHeight) * 4 / (1024.0 * 1024.0);
    const double timeRatio = tiff.milliseconds / (limit.seconds() * 1000.0);
    std::printf("physical limit (median of %d): read %.0f MiB in %.0f ms (%.0f MiB/s), write %.0f MiB with fsync in "
                "%.0f ms (%.0f MiB/s), Deflate of %.0f MiB on %d threads %.0f ms -> %.0f ms\n",
        kRuns, scanMiB, limit.readSeconds * 1000, scanMiB / limit.readSeconds, savedMiB, limit.writeSeconds * 1000,
        savedMiB / limit.writeSeconds, rawBytes / (1024.0 * 1024.0), threads, limit.deflateSeconds * 1000,
        limit.seconds() * 1000);
    std::printf("the same limit with Deflate on %d threads measured now: %.0f ms (the save takes %.2fx that)\n",
        threads, limit.nowSeconds() * 1000, tiff.milliseconds / (limit.nowSeconds() * 1000));
    std::printf("save of the scans (fsync'd):  %.0f ms, peak %.1f MiB saving, %.1f MiB with the tag writer "
                "(%.2fx the limit)\n",
        tiff.milliseconds, tiff.ownPeakMiB, tiff.peakMiB, timeRatio);
    std::printf("the same save without the tag write: %.0f ms (%.2fx the limit; the tags add %.0f ms)\n",
        untagged.milliseconds, untagged.milliseconds / (limit.seconds() * 1000.0),
        tiff.milliseconds - untagged.milliseconds);
    std::printf("save of the photos (fsync'd): %.0f ms, peak %.1f MiB saving, %.1f MiB with the tag writer\n",
        jpeg.milliseconds, jpeg.ownPeakMiB, jpeg.peakMiB);
    std::printf("one decoded page: scans %.1f MiB, photos %.1f MiB; fixed overhead allowed %.0f MiB\n", scanPageMiB,
        photoPageMiB, kFixedOverheadMiB);
    std::printf("load average: %.2f at the start, %.2f at the end (%d cores)\n", loadAtStart, loadAverage(), threads);
    const double scanLimit = scanPageMiB + kFixedOverheadMiB;
    const double photoLimit = photoPageMiB + kFixedOverheadMiB;
    std::printf("goal scan_save_time_vs_physical_limit: %.2fx <= 1.30x -> %s\n", timeRatio, verdict(timeRatio <= 1.3));
    std::printf("goal scan_save_peak_memory: %.1f MiB <= %.1f MiB -> %s\n", tiff.ownPeakMiB, scanLimit,
        verdict(tiff.ownPeakMiB <= scanLimit));
    std::printf("goal photo_save_peak_memory: %.1f MiB <= %.1f MiB -> %s\n", jpeg.ownPeakMiB, photoLimit,
        verdict(jpeg.ownPeakMiB <= photoLimit));
    return 0;
}
