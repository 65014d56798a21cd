// Saves a flip-photo pair of realistic scans and compares time and peak memory with copying the
// two TIFFs into one file with tiffcp and tagging it with one exiftool run.

#include "metadata/Metadata.h"
#include "metadata/MultiPageTiffWriter.h"
#include "metadata/TestExif.h"
#include "metadata/TiffPages.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kScanWidth = 4800;
constexpr uint32_t kScanHeight = 6600;
constexpr int kPhotoWidth = 4000;
constexpr int kPhotoHeight = 3000;
constexpr double kFixedOverheadMiB = 64;
constexpr int kRuns = 5;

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
            line[x] = qRgb((x / 16 + n) & 0xff, (y / 12 + n) & 0xff, ((x + y) / 28 + n + static_cast<int>(seed)) & 0xff);
        }
    }
    photo.setDotsPerMeterX(11811);
    photo.setDotsPerMeterY(11811);
    return photo.save(path, "JPG", 92);
}

QStringList tagArguments(const std::vector<TagText>& tags)
{
    QStringList arguments { "-q", "-m", "-overwrite_original", "-sep", ", " };
    for (const TagText& tag : tags) {
        arguments << QLatin1Char('-') + tag.name + QLatin1Char('=') + tag.value;
    }
    return arguments;
}

std::vector<TagText> benchTags()
{
    const Metadata metadata(QDateTime(QDate(1972, 12, 25), QTime(10, 0)), QStringLiteral("Christmas at grandma's"),
        QStringList { "Alice", "Bob", "Carol" },
        Metadata::makeTarnvel(QStringLiteral("Grandma's house"), QStringLiteral("Boston"), QStringLiteral("MA"),
            QStringLiteral("United States"), QStringLiteral("US"), VXLocation::locationUsingLatitude(42.3601, -71.0589)));
    return metadata.tagTextsForWriting();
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

Measure baseline(const QString& front, const QString& back, const QString& output)
{
    QFile::remove(output);
    const Measure copy = runChild(QStringLiteral("tiffcp"), { front, back, output });
    const Measure tag = runChild(QStringLiteral("exiftool"), tagArguments(benchTags()) << output);
    const double peak = std::max(copy.peakMiB, tag.peakMiB);
    return { .milliseconds = copy.milliseconds + tag.milliseconds, .peakMiB = peak, .ownPeakMiB = peak, .ok = copy.ok && tag.ok };
}

// In a child of its own: the save as the application makes it, timed from the call to the end.
// The tag service's exiftool runs in a process of its own, so the peak of the saving process is
// reported apart from that of the whole tree.
int saveInChild(const QString& front, const QString& back, const QString& output, const QString& timingFile)
{
    const std::vector<TagText> tags = benchTags();
    // The application starts the tag service at launch, before any save.
    TestExif::shared().createTool();
    const TagWriter writeTags = tagServiceWriter();
    QElapsedTimer timer;
    timer.start();
    const std::optional<QString> saved
        = saveMultiPageTiff({ front, back }, output, [&](const QString& path) { return writeTags(tags, path); });
    const double milliseconds = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    QFile timing(timingFile);
    if (!saved || !timing.open(QIODevice::WriteOnly)) {
        return 1;
    }
    timing.write(QByteArray::number(milliseconds, 'f', 3) + ' ' + QByteArray::number(ownPeakMiB(), 'f', 1));
    return 0;
}

Measure save(const QString& self, const QString& front, const QString& back, const QString& output, const QString& timingFile)
{
    QFile::remove(output);
    Measure measure = runChild(self, { QStringLiteral("--save"), front, back, output, timingFile });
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
    std::sort(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) { return a.milliseconds < b.milliseconds; });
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
    if (arguments.size() == 6 && arguments.at(1) == QLatin1String("--save")) {
        return saveInChild(arguments.at(2), arguments.at(3), arguments.at(4), arguments.at(5));
    }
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
        { "-q", "-overwrite_original", "-Make=Camera", "-Model=One", "-DateTimeOriginal=1972:12:25 10:00:00", path("front.jpg"),
            path("back.jpg") });

    std::vector<Measure> baselineRuns;
    std::vector<Measure> tiffRuns;
    std::vector<Measure> jpegRuns;
    for (int run = 0; run < kRuns; ++run) {
        baselineRuns.push_back(baseline(path("front.tif"), path("back.tif"), path("baseline.tif")));
        tiffRuns.push_back(save(argv[0], path("front.tif"), path("back.tif"), path("scans MultiPage.tif"), path("timing")));
        jpegRuns.push_back(save(argv[0], path("front.jpg"), path("back.jpg"), path("photos MultiPage.tif"), path("timing")));
    }
    const Measure base = median(baselineRuns);
    const Measure tiff = median(tiffRuns);
    const Measure jpeg = median(jpegRuns);
    if (!base.ok || !tiff.ok || !jpeg.ok) {
        std::printf("a run failed (baseline %d, scans %d, photos %d)\n", base.ok, tiff.ok, jpeg.ok);
        return 1;
    }
    const double scanPageMiB = kScanWidth * double(kScanHeight) * 6 / (1024.0 * 1024.0);
    const double photoPageMiB = kPhotoWidth * double(kPhotoHeight) * 4 / (1024.0 * 1024.0);
    const double timeRatio = tiff.milliseconds / base.milliseconds;
    const double photoRatio = jpeg.milliseconds / base.milliseconds;
    std::printf("baseline (tiffcp + exiftool): %.0f ms, peak %.1f MiB\n", base.milliseconds, base.peakMiB);
    std::printf("save of the scans:            %.0f ms, peak %.1f MiB saving, %.1f MiB with the tag writer "
                "(%.2fx the baseline's time)\n",
        tiff.milliseconds, tiff.ownPeakMiB, tiff.peakMiB, timeRatio);
    std::printf("save of the photos:           %.0f ms, peak %.1f MiB saving, %.1f MiB with the tag writer "
                "(%.2fx the baseline's time)\n",
        jpeg.milliseconds, jpeg.ownPeakMiB, jpeg.peakMiB, photoRatio);
    std::printf("one decoded page: scans %.1f MiB, photos %.1f MiB; fixed overhead allowed %.0f MiB\n", scanPageMiB,
        photoPageMiB, kFixedOverheadMiB);
    const double scanLimit = scanPageMiB + kFixedOverheadMiB;
    const double photoLimit = photoPageMiB + kFixedOverheadMiB;
    std::printf("goal scan_save_time: %.2fx <= 1.30x -> %s\n", timeRatio, verdict(timeRatio <= 1.3));
    std::printf("goal scan_save_peak_memory: %.1f MiB <= %.1f MiB -> %s\n", tiff.ownPeakMiB, scanLimit,
        verdict(tiff.ownPeakMiB <= scanLimit));
    std::printf("goal photo_save_peak_memory: %.1f MiB <= %.1f MiB -> %s\n", jpeg.ownPeakMiB, photoLimit,
        verdict(jpeg.ownPeakMiB <= photoLimit));
    return 0;
}
