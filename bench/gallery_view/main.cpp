// The gallery grid over a generated folder of 10,000 small JPEGs, on the offscreen platform:
// the time from a folder's activation to the first painted grid, the main thread's worst stall
// while every thumbnail streams in (the lateness of a 1 ms timer), the paint time of full-window
// scroll steps, the time from a jump to the grid's end until every visible cell shows its
// thumbnail, and the peak memory. Thumbnails are first cold (an empty thumbnail cache), then warm.
// The floor, measured in the same run, is the fastest first paint of the same folder by a bare
// QListView: the folder's JPEG names, read from the folder and sorted in the plainest order,
// as text items told that they share one size (as a list, as a grid, as a grid laid out in
// batches). The first grid, which lists the folder too, is set against it as the median of
// several rounds that take turns with the floor, so that a moment of load on the machine does
// not decide the ratio.

#include "AppLogic/Services/FolderFiles.h"
#include "MachineFigures.h"
#include "Model/GalleryItemThumbnailQueue.h"
#include "config/Settings.h"
#include "ui/panels/GalleryPanel.h"
#include "view/GalleryViewModel.h"
#include "view/ViewContext.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr int imageCount = 10000;
constexpr int firstGridRounds = 7;
constexpr QSize windowSize(1280, 800);

// The states the panel reads, published as the bench sets them.
struct BenchStores {
    ObservableVariable<DataState> data;
    ObservableVariable<InterfaceState> interface {
        initialInterfaceState()
    };
    ObservableVariable<InterfaceStatelessAction> stateless { InterfaceStatelessAction::initial };

    explicit BenchStores(DataState initial)
        : data(std::move(initial))
    {
    }

    ViewContext context()
    {
        return ViewContext { readerOf(data), readerOf(interface), readerOf(stateless), [](const UserAction&) {},
            [](const InterfaceAction&) {}, [](const QString&) {}, std::make_shared<ListDrafts>(), programViewServices(),
            [](const QString&, const QStringList&) {} };
    }

    void publish(DataState state) { data.set(std::move(state)); }
};

DataState emptyState()
{
    return DataState(std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}),
        std::make_shared<const GalleryData>(GalleryItemSet {}),
        std::make_shared<const GlobalImagesData>(true, GalleryItemSet {}), ActiveData::empty(),
        std::make_shared<const PlacesData>(std::vector<PlaceRef> {}),
        std::make_shared<const PeopleData>(QStringList {}, QStringList {}, QStringList {}, QStringList {}),
        SettingsData::defaults());
}

// Counts the paints of a widget and keeps the time of the first one after `arm`.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    void arm(std::function<bool()> ready)
    {
        ready_ = std::move(ready);
        painted_ = false;
    }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted_ && ready_ && ready_()) {
            painted_ = true;
        }
        return false;
    }

private:
    std::function<bool()> ready_;
    bool painted_ = false;
};

// The worst lateness of a 1 ms timer on the main thread.
class StallWatch {
public:
    StallWatch()
    {
        timer_.setInterval(1);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            worst_ = std::max(worst_, (now - last_) / 1e6 - 1.0);
            last_ = now;
        });
    }
    void start()
    {
        worst_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    double stop()
    {
        timer_.stop();
        return worst_;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    double worst_ = 0;
};

void runUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 120000)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size() - 1) + 0.5))];
}

// The main thread's processor time: what a paint costs, without the time the thread waited for a core.
double threadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

bool visibleCellsHaveThumbnails(QListView* grid)
{
    const QRect area = grid->viewport()->rect();
    const QModelIndex first = grid->indexAt(area.topLeft() + QPoint(4, 4));
    if (!first.isValid()) {
        return false;
    }
    for (int row = first.row(); row < grid->model()->rowCount(); ++row) {
        const QModelIndex index = grid->model()->index(row, 0);
        if (!grid->visualRect(index).intersects(area)) {
            break;
        }
        if (!index.data(GalleryItemModel::ThumbnailRole).isValid()) {
            return false;
        }
    }
    return true;
}

struct OpenResult {
    double scan = 0;
    double state = 0;
    double firstGrid = 0;
    double worstStall = 0;
    double medianStep = 0;
    double p99Step = 0;
    double medianStepCpu = 0;
    double p99StepCpu = 0;
    double jumpVisible = 0;
};

void line(const char* name, double measured, const char* op, double target, bool met)
{
    std::printf("goal %s: %.2f %s %g -> %s\n", name, measured, op, target, met ? "met" : "missed");
}

enum class AfterFirstGrid { scrollThrough, jumpToEnd, stop };

// A fresh panel on the folder: the time to the first grid, then either every thumbnail streamed
// in by scrolling through page by page, or a jump to the end, or nothing more.
OpenResult openFolder(const FolderItemRef& folder, AfterFirstGrid then)
{
    OpenResult result;
    BenchStores stores(emptyState());
    const std::unique_ptr<GalleryViewModel> viewModel(GalleryViewModel::make(stores.context()));
    GalleryPanel panel(viewModel.get());
    panel.resize(windowSize);
    panel.show();
    runUntil([&] { return panel.isVisible(); }, 5000);
    QCoreApplication::processEvents();
    QListView* grid = panel.grid();
    PaintWatch paints(grid->viewport());

    QElapsedTimer clock;
    clock.start();
    paints.arm([&] { return grid->model()->rowCount() == imageCount; });
    const GalleryItemListRef items = FolderFiles::scanGalleryItems(folder, { QStringLiteral("jpg") });
    result.scan = clock.nsecsElapsed() / 1e6;
    stores.publish(stores.data.value().copyWith({ .gallery = std::make_shared<const GalleryData>(items),
        .active = std::make_shared<const ActiveData>(folder, GalleryItemSet {}, nullptr, nullptr, nullptr) }));
    result.state = clock.nsecsElapsed() / 1e6 - result.scan;
    runUntil([&] { return paints.painted(); });
    result.firstGrid = clock.nsecsElapsed() / 1e6;
    if (then == AfterFirstGrid::stop) {
        GalleryItemThumbnailQueue::pool().clear();
        GalleryItemThumbnailQueue::pool().waitForDone();
        QCoreApplication::processEvents();
        return result;
    }

    // The grid lays its cells out in batches after the first paint; scrolling waits for the end.
    const QModelIndex last = grid->model()->index(imageCount - 1, 0);
    runUntil([&] {
        return grid->visualRect(last).isValid()
            && grid->visualRect(last).bottom() <= grid->viewport()->height() + grid->verticalScrollBar()->maximum();
    });

    StallWatch stalls;
    if (then == AfterFirstGrid::scrollThrough) {
        stalls.start();
        QScrollBar* bar = grid->verticalScrollBar();
        std::vector<double> steps;
        std::vector<double> stepsCpu;
        while (true) {
            QElapsedTimer step;
            const double cpuStart = threadCpuMilliseconds();
            step.start();
            grid->viewport()->repaint();
            steps.push_back(step.nsecsElapsed() / 1e6);
            stepsCpu.push_back(threadCpuMilliseconds() - cpuStart);
            QCoreApplication::processEvents();
            if (bar->value() >= bar->maximum()) {
                break;
            }
            bar->setValue(bar->value() + bar->pageStep());
        }
        runUntil([&] {
            return GalleryItemThumbnailQueue::pool().activeThreadCount() == 0 && visibleCellsHaveThumbnails(grid);
        });
        result.worstStall = stalls.stop();
        result.medianStep = percentile(steps, 0.5);
        result.p99Step = percentile(steps, 0.99);
        result.medianStepCpu = percentile(stepsCpu, 0.5);
        result.p99StepCpu = percentile(stepsCpu, 0.99);
    } else {
        QElapsedTimer jump;
        jump.start();
        grid->scrollToBottom();
        runUntil([&] { return visibleCellsHaveThumbnails(grid); });
        result.jumpVisible = jump.nsecsElapsed() / 1e6;
    }
    GalleryItemThumbnailQueue::pool().clear();
    GalleryItemThumbnailQueue::pool().waitForDone();
    QCoreApplication::processEvents();
    return result;
}

// Ways a bare QListView can show the folder's names, each told that its items share one size.
enum class FloorLayout { list, grid, batchedGrid };

double floorFirstPaint(const QString& folder, FloorLayout layout)
{
    QListView view;
    view.setUniformItemSizes(true);
    if (layout != FloorLayout::list) {
        const int cell = Settings::gallery().defaultGridItemSize;
        view.setViewMode(QListView::IconMode);
        view.setMovement(QListView::Static);
        view.setResizeMode(QListView::Adjust);
        view.setWrapping(true);
        view.setGridSize(QSize(cell, cell));
        if (layout == FloorLayout::batchedGrid) {
            view.setLayoutMode(QListView::Batched);
            view.setBatchSize(500);
        }
    }
    view.resize(windowSize);
    view.show();
    QCoreApplication::processEvents();
    PaintWatch paints(view.viewport());
    QStringListModel model;
    QElapsedTimer clock;
    clock.start();
    paints.arm([&] { return model.rowCount() == imageCount; });
    QStringList texts;
    texts.reserve(imageCount);
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(opendir(QFile::encodeName(folder).constData()), &closedir);
    while (const dirent* entry = entries ? readdir(entries.get()) : nullptr) {
        if (entry->d_type == DT_REG && std::string_view(entry->d_name).ends_with(".jpg")) {
            texts << QFile::decodeName(entry->d_name);
        }
    }
    std::sort(texts.begin(), texts.end());
    model.setStringList(texts);
    view.setModel(&model);
    runUntil([&] { return paints.painted(); });
    return clock.nsecsElapsed() / 1e6;
}

// The floor: the fastest of those ways, in this round.
struct Floor {
    double list = 0;
    double grid = 0;
    double batchedGrid = 0;
    double fastest() const { return std::min({ list, grid, batchedGrid }); }
};

Floor floorFirstPaint(const QString& folder)
{
    return Floor { floorFirstPaint(folder, FloorLayout::list), floorFirstPaint(folder, FloorLayout::grid),
        floorFirstPaint(folder, FloorLayout::batchedGrid) };
}

}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache-warm")).toUtf8());
    QApplication application(argc, argv);

    const QString pictures = home.filePath(QStringLiteral("Pictures"));
    QDir().mkpath(pictures);
    for (int index = 0; index < imageCount; ++index) {
        QImage image(240, 180, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(index * 37 % 360, 160, 200));
        QPainter painter(&image);
        painter.drawText(image.rect(), Qt::AlignCenter, QString::number(index));
        painter.end();
        image.save(QStringLiteral("%1/IMG_%2.jpg").arg(pictures).arg(index), "JPEG", 85);
    }
    auto folder = std::make_shared<FolderItem>();
    folder->setPath(pictures);

    const double afterImages = statusMegabytes("VmHWM");
    const Floor firstFloor = floorFirstPaint(pictures);
    const double floor = firstFloor.fastest();
    const OpenResult cold = openFolder(folder, AfterFirstGrid::scrollThrough);
    const double afterCold = statusMegabytes("VmHWM");
    const OpenResult warm = openFolder(folder, AfterFirstGrid::scrollThrough);
    std::vector<double> floors { floor };
    std::vector<double> firstGrids;
    for (int round = 0; round < firstGridRounds; ++round) {
        firstGrids.push_back(openFolder(folder, AfterFirstGrid::stop).firstGrid);
        floors.push_back(floorFirstPaint(pictures).fastest());
    }
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache-jump")).toUtf8());
    const OpenResult jump = openFolder(folder, AfterFirstGrid::jumpToEnd);
    const double peak = statusMegabytes("VmHWM");
    const int cachedThumbnails
        = int(QDir(home.filePath(QStringLiteral("cache-warm/thumbnails/large"))).entryList(QDir::Files).size());

    std::printf("images: %d, window %dx%d, thumbnail threads: %d, cores: %d, load average now: %.1f\n", imageCount,
        windowSize.width(), windowSize.height(), GalleryItemThumbnailQueue::pool().maxThreadCount(),
        QThread::idealThreadCount(), loadAverage());
    std::printf(
        "floor (the folder's names read, sorted and shown by a bare QListView, %d text items, uniform item sizes) "
        "first paint: %.1f ms, the fastest of: "
        "list %.1f ms, grid %.1f ms, batched grid %.1f ms\n",
        imageCount, floor, firstFloor.list, firstFloor.grid, firstFloor.batchedGrid);
    for (const auto& [name, run] : { std::pair { "cold", cold }, std::pair { "warm", warm } }) {
        std::printf(
            "%s: first grid %.1f ms (%.2fx floor; folder scan %.1f ms, new state %.1f ms), worst stall %.1f ms, "
            "scroll step paint median %.2f ms, p99 %.2f ms (main thread's processor time: median %.2f ms, p99 %.2f "
            "ms)\n",
            name, run.firstGrid, run.firstGrid / floor, run.scan, run.state, run.worstStall, run.medianStep,
            run.p99Step, run.medianStepCpu, run.p99StepCpu);
        std::printf("%s: first grid from the new state to the first paint %.1f ms\n", name,
            run.firstGrid - run.scan - run.state);
    }
    std::printf("cold jump to the end: every visible thumbnail after %.1f ms\n", jump.jumpVisible);
    std::printf("peak memory after making the images %.1f MB, after the cold run %.1f MB\n", afterImages, afterCold);
    std::printf("peak memory: %.1f MB; thumbnails in the cold run's cache: %d\n", peak, cachedThumbnails);

    const double medianFloor = percentile(floors, 0.5);
    const double medianFirst = percentile(firstGrids, 0.5);
    std::printf("%d rounds taking turns: first grid median %.1f ms, floor median %.1f ms\n", firstGridRounds,
        medianFirst, medianFloor);
    const double worstFirst = std::max(cold.firstGrid, warm.firstGrid);
    line("first_grid_vs_floor_x", medianFirst / medianFloor, "<=", 1.5, medianFirst <= 1.5 * medianFloor);
    line("first_grid_ms", worstFirst, "<=", 200, worstFirst <= 200);
    const double worstStall = std::max(cold.worstStall, warm.worstStall);
    line("worst_stall_ms", worstStall, "<=", 50, worstStall <= 50);
    const double p99 = std::max(cold.p99Step, warm.p99Step);
    line("scroll_step_paint_p99_ms", p99, "<=", 16, p99 <= 16);
    line("visible_after_jump_ms", jump.jumpVisible, "<=", 1000, jump.jumpVisible <= 1000);
    line("peak_memory_mb", peak, "<=", 400, peak <= 400);
    return 0;
}
