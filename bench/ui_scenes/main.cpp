// The time of a scene change of the main window: a click on a toolbar button until the panels of
// the new scene are in place, laid out and painted, over every ordered pair of the six scenes the
// toolbar reaches, on the offscreen platform. The baseline is a repaint of the same window without
// a scene change, measured in the same run.
#include "AppLogic/Data/SettingsData.h"
#include "AppLogic/Reducers/DataStore.h"
#include "AppLogic/Reducers/InterfaceReducer.h"
#include "MachineFigures.h"
#include "shell/Stores.h"
#include "ui/MainWindow.h"
#include "ui/PanelFactory.h"
#include "ui/map/MapView.h"
#include "ui/panels/ToolbarPanel.h"
#include "view/MainWindowViewModel.h"
#include "view/ViewContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Drives a real main window through scene changes by clicking its toolbar buttons, and prints the
// median and 95th percentile of the times beside those of plain repaints. A click becomes a user
// action, the context's handler turns it into an interface action, the store reduces it, and the
// window answers with sceneLaidOut, which a counter records. Each measurement waits for that
// counter to rise and then repaints. The starting scene of a pair is set directly through the
// store, outside the measured time.
constexpr int rounds = 8;
constexpr double medianGoalMilliseconds = 16;
constexpr double p95GoalMilliseconds = 33;

// A state without folders, images, places or people, so the times are those of the panels
// themselves and not of loading their contents.
DataState emptyState()
{
    return DataState(std::make_shared<const FoldersData>(std::vector<FolderItemRef> {}),
        std::make_shared<const GalleryData>(GalleryItemSet {}),
        std::make_shared<const GlobalImagesData>(true, GalleryItemSet {}), ActiveData::empty(),
        std::make_shared<const PlacesData>(std::vector<PlaceRef> {}),
        std::make_shared<const PeopleData>(QStringList {}, QStringList {}, QStringList {}, QStringList {}),
        SettingsData::defaults());
}

// Changes the scene only, as the interface reducer does, without its printing.
InterfaceState reduceScenes(const InterfaceAction& action, const InterfaceState& state)
{
    // Works on a copy; any action other than UpdateScreen returns the state unchanged. The window
    // part is a shared constant object, so it is replaced by a new one that carries over whether
    // the sidebar is hidden.
    InterfaceState next = state;
    if (const auto* update = std::get_if<InterfaceActions::UpdateScreen>(&action)) {
        next.mainWindow = std::make_shared<const WindowInterface>(update->forScene, state.mainWindow->sidebarHidden());
    }
    return next;
}

// Picks the nearest actual value without interpolating. For 240 values and 0.95 this is 0.95 * 239
// + 0.5 = 227.55, cut to index 227, the 228th smallest. The values are passed by copy, so sorting
// leaves the caller's order alone. The list must not be empty.
double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

}

int main(int argc, char* argv[])
{
    // A platform chosen from outside is respected. The variable must be set before the application
    // object is made, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The maps as the tests have them: the offline theme.
    if (qEnvironmentVariableIsEmpty("PELMORA_MAP_THEME")) {
        qputenv("PELMORA_MAP_THEME", "earth/plain/plain.dgml");
    }
    QApplication application(argc, argv);

    // This reducer returns the state it was given, so the data stays empty whatever is dispatched.
    DataStore data([](const DataAction&, const DataState& state) { return state; }, emptyState());
    InterfaceStore interface(reduceScenes, initialInterfaceState());
    ObservableVariable<InterfaceStatelessAction> stateless(InterfaceStatelessAction::initial);
    const ViewContext context { readerOf(data), readerOf(interface), readerOf(stateless),
        [&interface](const UserAction& intent) {
            // Toolbar clicks are the only user actions with an effect here. The active scene is
            // passed along because the result of a click depends on it: the lit button leads back
            // to the flip photos.
            if (const auto* toolbar = std::get_if<UserActions::Toolbar>(&intent)) {
                const auto& clicked = std::get<ToolbarUserActions::Clicked>(toolbar->action);
                interface.dispatch(
                    sceneActionForToolbarButton(clicked.button, interface.state().mainWindow->activeScene()));
            }
        },
        [&interface](const InterfaceAction& command) { interface.dispatch(command); }, [](const QString&) {},
        std::make_shared<ListDrafts>(), programViewServices(), [](const QString&, const QStringList&) {} };

    MainWindow window(MainWindowViewModel::make(context), PanelFactoy::maker(context));
    int laidOut = 0;
    // Connected before the window is shown, so the first layout is counted too.
    QObject::connect(&window, &MainWindow::sceneLaidOut, [&laidOut] { ++laidOut; });
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }
    // The count is the total since the start, not a number of further layouts. Events are
    // processed without sleeping, so no wake-up delay enters the measured time; after 5 seconds
    // without the layout it gives up and returns false.
    const auto waitForLayout = [&laidOut](int count) {
        QElapsedTimer limit;
        limit.start();
        while (laidOut < count && limit.elapsed() < 5000) {
            QCoreApplication::processEvents();
        }
        return laidOut >= count;
    };
    if (!waitForLayout(1)) {
        std::fprintf(stderr, "the first scene was not laid out\n");
        return 1;
    }
    // The program makes its first map while the splash shows.
    MapView::prepareSpareMap();
    const double startMegabytes = statusMegabytes("VmRSS");

    // The flip photos have no button and are reached by clicking the lit button of the scene
    // before. Since pairs of equal scenes are skipped, at most one side lacks a button, so
    // fromButton is set whenever toButton is empty.
    const std::pair<UIScene, std::optional<ToolbarButton>> scenes[] = {
        { UIScene::flipImage, std::nullopt },
        { UIScene::people, ToolbarButton::people },
        { UIScene::gedcom, ToolbarButton::gedcom },
        { UIScene::relationships, ToolbarButton::relationships },
        { UIScene::places, ToolbarButton::places },
        { UIScene::settings, ToolbarButton::settings },
    };
    std::vector<double> changes;
    double firstPlacesVisit = 0;
    double slowest = 0;
    std::string slowestChange;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [from, fromButton] : scenes) {
            for (const auto& [to, toButton] : scenes) {
                if (from == to) {
                    continue;
                }
                interface.dispatch(InterfaceActions::UpdateScreen { from });
                if (!waitForLayout(laidOut + 1)) {
                    std::fprintf(stderr, "no layout for %s\n", caseName(from).data());
                    return 1;
                }
                // Paints the starting scene completely before the timer starts, so its pending
                // painting is not charged to the change.
                window.repaint();
                // A second click on the lit button returns to the flip photos.
                QToolButton* button = window.toolbar()->button(toButton ? *toButton : *fromButton);
                // Taken before the click, because the layout may already be done when mouseClick
                // returns; counting from afterwards would then wait for one that never comes.
                const int before = laidOut;
                QElapsedTimer timer;
                timer.start();
                QTest::mouseClick(button, Qt::LeftButton);
                if (!waitForLayout(before + 1)) {
                    std::fprintf(stderr, "no layout for %s\n", caseName(to).data());
                    return 1;
                }
                // repaint paints at once instead of queuing a request, so the measured time
                // includes the painting.
                window.repaint();
                changes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
                if (changes.back() > slowest) {
                    slowest = changes.back();
                    slowestChange = std::string(caseName(from)) + " to " + std::string(caseName(to)) + " in round "
                        + std::to_string(round + 1);
                }
                // The value 0 means not visited yet. This first visit is kept apart for the report
                // but also stays among the changes.
                if (to == UIScene::places && firstPlacesVisit == 0) {
                    firstPlacesVisit = changes.back();
                }
            }
        }
    }

    // Takes as many repaints as there were changes, 8 * 30 = 240. They show the scene the last
    // pair leads to, places.
    std::vector<double> repaints;
    for (int index = 0; index < static_cast<int>(changes.size()); ++index) {
        QElapsedTimer timer;
        timer.start();
        window.repaint();
        repaints.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    const double median = percentile(changes, 0.5);
    const double p95 = percentile(changes, 0.95);
    const double baseline = percentile(repaints, 0.5);
    std::printf("scene changes: %zu over %d rounds of the 30 scene pairs; load average now %.1f\n", changes.size(),
        rounds, loadAverage());
    std::printf("scene change median %.2f ms, p95 %.2f ms; repaint without a change (baseline) %.2f ms; "
                "ratio median/baseline %.1f, p95/baseline %.1f\n",
        median, p95, baseline, median / baseline, p95 / baseline);
    std::printf("slowest change %.2f ms (%s); the first visit to the places scene %.2f ms\n", slowest,
        slowestChange.c_str(), firstPlacesVisit);
    std::printf("memory: %.1f MB with the first scene in place, %.1f MB at the end, peak %.1f MB\n", startMegabytes,
        statusMegabytes("VmRSS"), statusMegabytes("VmHWM"));
    std::printf("goal scene_change_median_ms: %.2f <= %.0f -> %s\n", median, medianGoalMilliseconds,
        median <= medianGoalMilliseconds ? "met" : "missed");
    std::printf("goal scene_change_p95_ms: %.2f <= %.0f -> %s\n", p95, p95GoalMilliseconds,
        p95 <= p95GoalMilliseconds ? "met" : "missed");
    // Missed goals are printed but do not change the exit code; 1 is returned only when the window
    // or a layout fails to appear.
    return 0;
}
