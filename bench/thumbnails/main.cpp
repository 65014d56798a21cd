// Gallery thumbnails of a folder of scans: 12-megapixel JPEGs and 16-bit TIFF scans, drawn through
// gallery items with a cold and then a warm shared thumbnail cache, against vipsthumbnail and
// gdk-pixbuf-thumbnailer on the same files with the same number of threads, in the same run.
// Besides its square, each cold gallery item also stores its entry in the shared thumbnail cache
// (a PNG of 512 pixels for these images); the peers write only their one thumbnail.
//
//   bench_thumbnails [--threads N] [--jpegs N] [--tiffs N] [--items N] [--rounds N] [--folder PATH]
//
// The images are generated once into the folder (default: a folder below the temporary folder)
// and reused by later runs with the same counts. The contestants take turns for a few rounds, each
// round with an empty cache of its own, and each keeps its best round, so that a busy machine
// hurts both alike.

#include "MachineFigures.h"
#include "Model/GalleryItem.h"
#include "Model/GalleryItemDelegate.h"
#include "Model/GalleryItemThumbnailQueue.h"
#include "config/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QRunnable>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <tiffio.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

// Makes or reuses a folder of generated images, sends them through two external thumbnailers and
// the program's own gallery items, and prints speed, memory and goals. main prepares the folder
// and reads its files into the page cache; then, for each round and kind of file, it calls the
// runners in a fixed order and keeps the best Run of each. The order matters: the output folder is
// emptied before each external run, because the runners count the files in it, and the cold
// gallery run stores the cache entries that the warm run after it reads.
extern char** environ;

namespace {

struct Options {
    int threads = 3;
    int jpegs = 300;
    int tiffs = 20;
    int items = 10000;
    int rounds = 3;
    QString folder = QDir::tempPath() + QStringLiteral("/pelmora-bench-thumbnails");
};

// Arguments are read in pairs of name and value, hence the step of two. A last name without a
// value is ignored, and so is an unknown name together with its value. Text that is not a number
// becomes 0 and is then raised to the lower bound, so "--threads x" gives 1 thread.
Options parseOptions(const QStringList& arguments)
{
    Options options;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& name = arguments[i];
        const QString& value = arguments[i + 1];
        if (name == QLatin1String("--threads")) {
            options.threads = std::max(1, value.toInt());
        } else if (name == QLatin1String("--jpegs")) {
            // At least one JPEG is kept, so the JPEG goal has something to measure and the list of
            // all files is not empty; TIFFs may be 0, which skips their part.
            options.jpegs = std::max(1, value.toInt());
        } else if (name == QLatin1String("--tiffs")) {
            options.tiffs = std::max(0, value.toInt());
        } else if (name == QLatin1String("--items")) {
            options.items = std::max(0, value.toInt());
        } else if (name == QLatin1String("--rounds")) {
            options.rounds = std::max(1, value.toInt());
        } else if (name == QLatin1String("--folder")) {
            options.folder = value;
        }
    }
    return options;
}

// --- The folder of scans --------------------------------------------------------------------------

constexpr int jpegWidth = 4000;
// The sizes are not part of the marker's name in prepareFolder, so after changing them an existing
// folder has to be deleted by hand to get new images.
constexpr int jpegHeight = 3000;
constexpr int tiffWidth = 6000;
constexpr int tiffHeight = 4000;

// A photograph-like picture: soft gradients, shapes and grain, different for every seed.
QImage pictureForSeed(int seed, int width, int height)
{
    // The unsigned product wraps modulo 2^32. As the multiplier is odd, different seeds still give
    // different generator seeds, and neighbouring seeds land far apart.
    QRandomGenerator random(quint32(seed) * 2654435761u + 1);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // The gradient runs down the whole height but also 0.3 of the width to the right, so its
    // colour bands are slanted and neither rows nor columns are uniform.
    QLinearGradient sky(0, 0, width * 0.3, height);
    sky.setColorAt(0, QColor::fromHsv(random.bounded(360), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(random.bounded(360), 180, 90));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int shape = 0; shape < 40; ++shape) {
        painter.setBrush(QColor::fromHsv(random.bounded(360), random.bounded(256), random.bounded(256), 160));
        painter.setPen(Qt::NoPen);
        // Centres may lie anywhere in the picture, so shapes can be cut by its edges. The added 20
        // keeps a radius from being 0: at a width of 4000 the horizontal radius runs from 20 to
        // 685.
        painter.drawEllipse(QPointF(random.bounded(width), random.bounded(height)), random.bounded(width / 6) + 20.0,
            random.bounded(height / 6) + 20.0);
    }
    // The painter is ended before the rows are edited in memory, so the grain goes on top of the
    // finished drawing.
    painter.end();
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // bounded(25) yields 0 to 24, so the grain lies between -12 and 12. One value serves
            // all three channels, which changes brightness rather than hue; the clamp turns 250 +
            // 12 into 255 instead of letting it spill out of the channel.
            const int grain = int(random.bounded(25u)) - 12;
            const QRgb pixel = line[x];
            line[x] = qRgb(std::clamp(qRed(pixel) + grain, 0, 255), std::clamp(qGreen(pixel) + grain, 0, 255),
                std::clamp(qBlue(pixel) + grain, 0, 255));
        }
    }
    return image;
}

bool writeJpeg(const QString& path, int seed)
{
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    return writer.write(pictureForSeed(seed, jpegWidth, jpegHeight));
}

// An uncompressed 16-bit RGB scan in strips, as flatbed scanners write them (no reduced pages).
bool writeScan(const QString& path, int seed)
{
    // The picture is painted at 1500x1000 and enlarged four times in each direction, which saves
    // most of the painting and grain work. Each painted pixel becomes a block of 4x4 equal pixels;
    // the noise added below makes the samples within a block differ again.
    const QImage picture = pictureForSeed(seed, tiffWidth / 4, tiffHeight / 4).scaled(tiffWidth, tiffHeight);
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (tiff == nullptr) {
        return false;
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(tiffWidth));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(tiffHeight));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    // Eight rows to a strip make 500 strips for 4000 rows, each of 6000 * 3 * 2 * 8 = 288000
    // bytes.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(8));
    // One row holds 18000 samples of two bytes, red, green and blue in turn, to match the
    // contiguous layout set above. All 4000 rows together come to 144 MB of pixel data per scan.
    std::vector<uint16_t> row(size_t(tiffWidth) * 3);
    QRandomGenerator random { quint32(seed) };
    bool written = true;
    for (int y = 0; y < tiffHeight && written; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < tiffWidth; ++x) {
            const int noise = int(random.bounded(512u));
            // Widens 8 bits to 16 and fills the low bits with noise. The limit is needed at the
            // top: 255 * 256 + 511 = 65791 does not fit, and without it the sample would wrap to
            // 255, nearly black.
            row[size_t(x) * 3 + 0] = uint16_t(std::min(65535, qRed(line[x]) * 256 + noise));
            row[size_t(x) * 3 + 1] = uint16_t(std::min(65535, qGreen(line[x]) * 256 + noise));
            row[size_t(x) * 3 + 2] = uint16_t(std::min(65535, qBlue(line[x]) * 256 + noise));
        }
        // TIFFWriteScanline returns 1 on success. A failed row, such as on a full disk, ends the
        // loop, yet the file is still closed below before the failure is returned.
        written = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) == 1;
    }
    TIFFClose(tiff);
    return written;
}

struct Folder {
    QStringList jpegs;
    QStringList tiffs;
};

// Returns the paths of all images, generating them first unless the marker of an earlier complete
// run is there. Gives nullopt if any image could not be written.
std::optional<Folder> prepareFolder(const Options& options)
{
    // The counts are part of the marker's name, for example complete-300-20, so a run with other
    // counts does not take the folder for its own.
    const QString marker
        = QStringLiteral("%1/complete-%2-%3").arg(options.folder).arg(options.jpegs).arg(options.tiffs);
    Folder folder;
    for (int i = 0; i < options.jpegs; ++i) {
        // Numbers start at 1 and are padded to four digits, so the first file is IMG_0001.jpg.
        folder.jpegs << QStringLiteral("%1/IMG_%2.jpg").arg(options.folder).arg(i + 1, 4, 10, QLatin1Char('0'));
    }
    for (int i = 0; i < options.tiffs; ++i) {
        folder.tiffs << QStringLiteral("%1/Scan_%2.tif").arg(options.folder).arg(i + 1, 3, 10, QLatin1Char('0'));
    }
    if (QFile::exists(marker)) {
        std::printf("images: reusing %s\n", qPrintable(options.folder));
        return folder;
    }
    // Without a matching marker the folder is deleted with everything in it. This clears images of
    // other counts and the remains of an interrupted generation, and it means that --folder has to
    // name a folder used for nothing else.
    QDir(options.folder).removeRecursively();
    QDir().mkpath(options.folder);
    std::printf("images: generating %d JPEGs of %dx%d and %d 16-bit TIFF scans of %dx%d in %s\n", options.jpegs,
        jpegWidth, jpegHeight, options.tiffs, tiffWidth, tiffHeight, qPrintable(options.folder));
    // Generating takes a while, and output to a pipe is buffered, so the message is pushed out
    // before the work starts.
    std::fflush(stdout);
    QThreadPool generators;
    generators.setMaxThreadCount(options.threads);
    std::vector<std::pair<QString, bool>> jobs;
    for (int i = 0; i < folder.jpegs.size(); ++i) {
        jobs.push_back({ folder.jpegs[i], true });
    }
    for (int i = 0; i < folder.tiffs.size(); ++i) {
        jobs.push_back({ folder.tiffs[i], false });
    }
    // Atomic because the jobs count their failures from several pool threads at once.
    std::atomic<int> failures { 0 };
    for (const auto& [path, jpeg] : jobs) {
        // The path is copied into each job, while the counter is captured by reference; that holds
        // because waitForDone below returns before the counter goes out of scope.
        generators.start(QRunnable::create([&failures, path = path, jpeg = jpeg] {
            const int seed = int(qHash(path));
            if (!(jpeg ? writeJpeg(path, seed) : writeScan(path, seed))) {
                ++failures;
            }
        }));
    }
    // All jobs must have ended before the failures are read and the marker is written.
    generators.waitForDone();
    if (failures > 0) {
        return std::nullopt;
    }
    // Opening for writing creates an empty file; its existence is all that counts. It comes last,
    // so an interrupted or failed generation leaves no marker and the next run starts afresh.
    QFile(marker).open(QIODevice::WriteOnly);
    return folder;
}

// Reads every file once, so both contestants find them in the page cache.
void warmPageCache(const QStringList& files)
{
    std::vector<char> buffer(1 << 20);
    for (const QString& path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            // The data is thrown away; reading it is the whole purpose. Both the end of the file
            // (0) and an error (-1) end the loop.
            while (file.read(buffer.data(), qint64(buffer.size())) > 0) { }
        }
    }
}

// --- Measuring ------------------------------------------------------------------------------------

void resetPeak()
{
    // On Linux, writing 5 here resets the process's peak resident size, VmHWM, to its present
    // size. Without it runItems would report the highest peak of everything run before, such as
    // generating the images.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) {
        clear.write("5");
    }
}

// The result of one contestant. For the external programs peakMegabytes is the largest single
// process, not the sum of those running together; for gallery items it is the peak of this whole
// process. thumbnailMegabytes is filled in by runItems alone, and images of 0 marks a result that
// keepBest may replace with any other.
struct Run {
    double seconds = 0;
    int images = 0;
    int failures = 0;
    double peakMegabytes = 0;
    double thumbnailMegabytes = 0;
    double megabytesRead = 0;
    double imagesPerSecond() const { return seconds > 0 ? images / seconds : 0; }
};

// vipsthumbnail: the files split between `threads` processes, each evaluating with one thread.
Run runVips(const QStringList& files, int threads, const QString& outputFolder)
{
    // The reading is taken before and after, and the difference is reported, so bytes read by
    // earlier runs do not count.
    const double readBefore = bytesReadSoFar();
    QElapsedTimer timer;
    timer.start();
    std::vector<pid_t> children;
    // The %s is left for vipsthumbnail, which puts each input's base name there. The bit depth of
    // 8 keeps 16-bit scans from becoming 16-bit PNGs.
    const std::string output = (outputFolder + QStringLiteral("/%s.png[bitdepth=8]")).toStdString();
    for (int slice = 0; slice < threads; ++slice) {
        std::vector<std::string> arguments { "vipsthumbnail", "--vips-concurrency=1", "--size", "200x200",
            "--smartcrop", "centre", "-o", output };
        // Files are dealt out in turn: with 3 threads the first process gets files 0, 3, 6 and the
        // second 1, 4, 7. The shares differ by one file at most.
        for (int i = slice; i < files.size(); i += threads) {
            arguments.push_back(files[i].toStdString());
        }
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            // The pointers refer to the strings in arguments, so that vector must not change
            // between here and the spawn. The list has to end with a null pointer.
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_t child = 0;
        // posix_spawnp returns 0 on success and an error number otherwise. A process that could
        // not start is left out of the list and noticed further down by the length of the list.
        if (posix_spawnp(&child, "vipsthumbnail", nullptr, nullptr, argv.data(), environ) == 0) {
            children.push_back(child);
        }
    }
    Run run;
    // All processes are already running, so waiting for them in the order of their start costs
    // nothing: the time ends with the last one either way.
    for (const pid_t child : children) {
        int status = 0;
        rusage usage {};
        if (wait4(child, &status, 0, &usage) == child) {
            // Linux gives ru_maxrss in units of 1024 bytes, hence the division by 1024.
            run.peakMegabytes = std::max(run.peakMegabytes, usage.ru_maxrss / 1024.0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ++run.failures;
            }
        }
    }
    run.seconds = timer.nsecsElapsed() / 1e9;
    // Counts the PNGs actually present, so the output folder must be empty before the call;
    // leftovers would pass for results.
    run.images = int(QDir(outputFolder).entryList({ QStringLiteral("*.png") }, QDir::Files).size());
    // Adds a single failure, however many processes could not be started.
    run.failures += int(children.size()) < threads ? 1 : 0;
    run.megabytesRead = (bytesReadSoFar() - readBefore) / 1e6;
    return run;
}

// gdk-pixbuf-thumbnailer: one process per file, as a desktop's thumbnail service runs it,
// `threads` of them at a time, each writing the 256-pixel PNG of the shared cache's "large" size.
Run runGdkPixbuf(const QStringList& files, int threads, const QString& outputFolder)
{
    const double readBefore = bytesReadSoFar();
    QElapsedTimer timer;
    timer.start();
    Run run;
    std::vector<pid_t> running;
    // Waits for one given process and books its memory and exit status. The process is removed
    // from the list even if the wait fails, as otherwise the loop that drains the list at the end
    // would never finish.
    const auto reap = [&run, &running](pid_t child) {
        int status = 0;
        rusage usage {};
        if (wait4(child, &status, 0, &usage) == child) {
            run.peakMegabytes = std::max(run.peakMegabytes, usage.ru_maxrss / 1024.0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                ++run.failures;
            }
        }
        running.erase(std::remove(running.begin(), running.end(), child), running.end());
    };
    for (int i = 0; i < files.size(); ++i) {
        if (int(running.size()) >= threads) {
            int status = 0;
            rusage usage {};
            // With all places taken, waits for whichever child ends first, so a slow file does not
            // hold up the free place of a quick one. As -1 stands for any child, this process must
            // have no other children at this time.
            const pid_t done = wait4(-1, &status, 0, &usage);
            if (done > 0) {
                run.peakMegabytes = std::max(run.peakMegabytes, usage.ru_maxrss / 1024.0);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                    ++run.failures;
                }
                running.erase(std::remove(running.begin(), running.end(), done), running.end());
            }
        }
        // The output is named after the file's index, 0.png, 1.png and so on, so equal base names
        // could not overwrite each other.
        std::vector<std::string> arguments { "gdk-pixbuf-thumbnailer", "-s", "256", files[i].toStdString(),
            QStringLiteral("%1/%2.png").arg(outputFolder).arg(i).toStdString() };
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        pid_t child = 0;
        if (posix_spawnp(&child, "gdk-pixbuf-thumbnailer", nullptr, nullptr, argv.data(), environ) == 0) {
            running.push_back(child);
        } else {
            ++run.failures;
        }
    }
    while (!running.empty()) {
        reap(running.front());
    }
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.images = int(QDir(outputFolder).entryList({ QStringLiteral("*.png") }, QDir::Files).size());
    run.megabytesRead = (bytesReadSoFar() - readBefore) / 1e6;
    return run;
}

// Receives the finished thumbnails of all items of one run and counts them. The counters are plain
// numbers because the deliveries arrive on the main thread, where runItems also reads them.
class CountingDelegate : public GalleryItemDelegate {
public:
    void didLoadThumbnail(const std::shared_ptr<GalleryItem>&, const QImage& thumbnail) override
    {
        ++delivered;
        pixels += thumbnail.width() * thumbnail.height();
    }
    int delivered = 0;
    qint64 pixels = 0;
};

// Gallery items for the files (repeated up to `count` items), each asked for its thumbnail at once,
// as a gallery showing them would; timed until every thumbnail has arrived on the main thread.
Run runItems(const QStringList& files, int count)
{
    // Must come before any item is made, so that the peak read at the end belongs to this run.
    resetPeak();
    const double readBefore = bytesReadSoFar();
    // Declared before the items, so it is destroyed after them and their pointer to it stays valid
    // for as long as they live.
    CountingDelegate cell;
    std::vector<std::shared_ptr<GalleryItem>> items;
    items.reserve(size_t(count));
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        // The remainder repeats the files in turn: with 320 files, item 320 uses file 0 again, and
        // 10000 items go through the list 31 times and then take its first 80 files. The list must
        // not be empty.
        items.push_back(std::make_shared<GalleryItem>(QUrl::fromLocalFile(files[i % files.size()]), nullptr));
        // The delegate is set before loading starts, so a thumbnail that arrives early still finds
        // it.
        items.back()->setDelegate(&cell);
        items.back()->loadThumbnail();
    }
    // The main thread sleeps until an event comes, as the program's event loop does; the timer
    // wakes it now and then to notice work that ended without a thumbnail.
    QTimer wake;
    wake.start(50);
    while (cell.delivered < count) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // An idle pool does not yet mean that work failed, since results may still be waiting in
        // the event queue. They are delivered first and then both conditions are checked again; if
        // thumbnails are still missing with no thread at work, they will not come, and the loop
        // gives up.
        if (GalleryItemThumbnailQueue::pool().activeThreadCount() == 0) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (cell.delivered < count && GalleryItemThumbnailQueue::pool().activeThreadCount() == 0) {
                break;
            }
        }
    }
    Run run;
    run.seconds = timer.nsecsElapsed() / 1e9;
    run.images = cell.delivered;
    // Items do not report errors here; whatever was not delivered counts as failed.
    run.failures = count - cell.delivered;
    run.peakMegabytes = statusMegabytes("VmHWM");
    // Read while the items are still alive, since they hold the thumbnails being measured.
    run.thumbnailMegabytes = GalleryItem::thumbnailMemoryInUse() / 1048576.0;
    run.megabytesRead = (bytesReadSoFar() - readBefore) / 1e6;
    return run;
}

void printRun(const char* name, const Run& run)
{
    // The temporary string behind the failure text lives until printf has returned, so its pointer
    // is valid there.
    std::printf("%-34s %6d images %8.2f s %9.1f images/s   peak %7.1f MB   read %8.1f MB%s\n", name, run.images,
        run.seconds, run.imagesPerSecond(), run.peakMegabytes, run.megabytesRead,
        run.failures > 0 ? qPrintable(QStringLiteral("   FAILURES: %1").arg(run.failures)) : "");
}

// The caller decides whether the goal is met; the operation is printed text only and must agree
// with that comparison.
void printGoal(const char* name, double measured, const char* operation, double target, bool met, const char* unit)
{
    std::printf(
        "goal %s: %.2f%s %s %.2f%s -> %s\n", name, measured, unit, operation, target, unit, met ? "met" : "missed");
}

}

int main(int argc, char* argv[])
{
    // The shared thumbnail caches of this run live in a folder of their own.
    QTemporaryDir cacheHome;
    // Set before the application object exists, because Qt picks its platform while constructing
    // it. No display is needed this way.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const Options options = parseOptions(application.arguments());

    const std::optional<Folder> folder = prepareFolder(options);
    if (!folder) {
        std::fprintf(stderr, "could not generate the images in %s\n", qPrintable(options.folder));
        return 1;
    }
    const QStringList all = folder->jpegs + folder->tiffs;
    warmPageCache(all);
    // Gives the gallery items as many threads as the peers get processes.
    GalleryItemThumbnailQueue::pool().setMaxThreadCount(options.threads);
    std::printf("threads: %d; thumbnail %dx%d; files in the page cache\n", options.threads,
        Settings::gallery().thumbnailDimension, Settings::gallery().thumbnailDimension);

    QTemporaryDir vipsOut;
    struct Kind {
        const char* name;
        QStringList files;
        Run vips;
        Run gdk;
        Run cold;
        Run warm;
    };
    std::vector<Kind> kinds { { "JPEG 12 MP", folder->jpegs, {}, {}, {}, {} },
        { "TIFF 16-bit scan", folder->tiffs, {}, {}, {}, {} } };
    // Taken after the images are generated and before the first measured run, to show whether the
    // machine was busy already.
    const double loadAtStart = loadAverage();
    // The first result is taken as it is; a later one must be faster and have no more failures. A
    // run of 3.5 s with one failure does not replace one of 4.0 s with none, as skipped work would
    // look like speed.
    const auto keepBest = [](Run& best, const Run& run) {
        if (best.images == 0 || (run.failures <= best.failures && run.seconds < best.seconds)) {
            best = run;
        }
    };
    for (int round = 0; round < options.rounds; ++round) {
        // Every round has its own subfolder, round-0, round-1 and so on, so the cold runs do not
        // find entries stored in the round before.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome.filePath(QStringLiteral("round-%1").arg(round))));
        for (Kind& kind : kinds) {
            if (kind.files.isEmpty()) {
                continue;
            }
            QDir(vipsOut.path()).removeRecursively();
            QDir().mkpath(vipsOut.path());
            keepBest(kind.vips, runVips(kind.files, options.threads, vipsOut.path()));
            QDir(vipsOut.path()).removeRecursively();
            QDir().mkpath(vipsOut.path());
            keepBest(kind.gdk, runGdkPixbuf(kind.files, options.threads, vipsOut.path()));
            // The same call twice: the first finds no entries for these files and stores them, the
            // second reads them. Swapping the lines or putting a new cache folder between them
            // would make the warm figure meaningless.
            keepBest(kind.cold, runItems(kind.files, int(kind.files.size())));
            keepBest(kind.warm, runItems(kind.files, int(kind.files.size())));
        }
    }
    Run coldTotal;
    Run warmTotal;
    bool complete = true;
    for (const Kind& kind : kinds) {
        if (kind.files.isEmpty()) {
            continue;
        }
        std::printf("\n%s (%d files), best of %d rounds\n", kind.name, int(kind.files.size()), options.rounds);
        printRun("  vipsthumbnail", kind.vips);
        printRun("  gdk-pixbuf-thumbnailer", kind.gdk);
        printRun("  gallery items, cold cache", kind.cold);
        printRun("  gallery items, warm cache", kind.warm);
        // Each pair holds a pointer to a total and a copy of a run, so the loop writes into
        // coldTotal and warmTotal. Times and counts add up, but the peak is the larger of the two,
        // because the kinds ran one after the other.
        for (auto [total, run] : { std::pair { &coldTotal, kind.cold }, { &warmTotal, kind.warm } }) {
            total->seconds += run.seconds;
            total->images += run.images;
            total->failures += run.failures;
            total->megabytesRead += run.megabytesRead;
            total->peakMegabytes = std::max(total->peakMegabytes, run.peakMegabytes);
        }
        // Failures of gdk-pixbuf-thumbnailer do not make the run incomplete; it is left out of the
        // comparison below instead.
        complete = complete && kind.vips.failures == 0 && kind.cold.failures == 0 && kind.warm.failures == 0;
    }
    std::printf("\nAll %d files\n", int(all.size()));
    printRun("  gallery items, cold cache", coldTotal);
    printRun("  gallery items, warm cache", warmTotal);
    std::printf("  (cold gallery items also store the shared cache's 512-pixel entry of each file)\n");
    Run many;
    if (options.items > 0) {
        // The environment still names the last round's cache folder, so every file already has its
        // entry from that round.
        many = runItems(all, options.items);
        std::printf("\n%d gallery items over these files, warm cache\n", options.items);
        printRun("  gallery items", many);
        std::printf("  thumbnails held by items: %.1f MB (limit %.1f MB)\n", many.thumbnailMegabytes,
            GalleryItem::thumbnailMemoryLimit() / 1048576.0);
        complete = complete && many.failures == 0;
    }
    std::printf("\nload average: %.2f at the start, %.2f at the end; threads %d\n", loadAtStart, loadAverage(),
        options.threads);
    const Kind& jpeg = kinds[0];
    // A peer that failed on some files is no measure of the fastest.
    const bool gdkCounts = jpeg.gdk.failures == 0 && jpeg.gdk.images > 0;
    const double fastestJpegPeer = gdkCounts ? std::min(jpeg.vips.seconds, jpeg.gdk.seconds) : jpeg.vips.seconds;
    // Below 1 the gallery items are faster: 2.7 s against 3.0 s gives 0.9, which just meets the
    // goal.
    const double jpegRatio = jpeg.cold.seconds / fastestJpegPeer;
    printGoal("cold_jpeg_time_vs_fastest_peer", jpegRatio, "<=", 0.9, complete && jpegRatio <= 0.9, "x");
    if (!kinds[1].files.isEmpty()) {
        const Kind& tiff = kinds[1];
        // Sums the sizes on disk, so that 100% below means as many bytes read as the scans hold.
        double tiffMegabytes = 0;
        for (const QString& path : tiff.files) {
            tiffMegabytes += QFileInfo(path).size() / 1e6;
        }
        // Both read every row of the scans; the program also filters to the cache's 512-pixel entry.
        std::printf(
            "TIFF files hold %.1f MB: cold gallery items read %.1f MB (%.0f%%), vipsthumbnail %.1f MB (%.0f%%)\n",
            tiffMegabytes, tiff.cold.megabytesRead, 100 * tiff.cold.megabytesRead / tiffMegabytes,
            tiff.vips.megabytesRead, 100 * tiff.vips.megabytesRead / tiffMegabytes);
        const double tiffRatio = tiff.cold.seconds / tiff.vips.seconds;
        printGoal("cold_tiff_time_vs_vipsthumbnail", tiffRatio, "<=", 0.9, complete && tiffRatio <= 0.9, "x");
    }
    // Both totals cover the same files, so with no failures this is cold time over warm time: 320
    // images in 40 s and then in 2 s are 8 and 160 images a second, a speedup of 20.
    const double warmSpeedup = warmTotal.imagesPerSecond() / coldTotal.imagesPerSecond();
    printGoal("warm_speedup_over_cold", warmSpeedup, ">=", 20.0, complete && warmSpeedup >= 20.0, "x");
    if (options.items > 0) {
        printGoal(
            "peak_memory_many_items", many.peakMegabytes, "<=", 256.0, complete && many.peakMegabytes <= 256.0, " MB");
    }
    // The exit code tells whether the runs were complete. A missed goal is printed but still ends
    // with 0.
    return complete ? 0 : 1;
}
