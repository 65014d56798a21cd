/*
 * Tests the path of an interface command from the reduction to its effects: a pure function
 * computes the new state and names the effects, the services carry them out, and a presenter swaps
 * the windows. The fixture runs the program's own wiring with recording windows registered in the
 * storyboard, while later tests take the services, the reduction and the presenter one by one.
 * Recorded calls land in ordered lists, so the checks cover the sequence as well as the result.
 * Storyboard items, analytics sink, desktop handlers and preview provider are replaced outside the
 * test objects and have to be put back, or later tests would meet them.
 */
#include "AppLogic/Reducers/InterfaceReducer.h"
#include "AppLogic/Actions/Event.h"
#include "AppLogic/Data/Storyboard.h"
#include "AppLogic/Services/WindowPresenter.h"
#include "base/Analytics.h"
#include "base/Console.h"
#include "base/PreviewPanel.h"
#include "base/Workspace.h"
#include "config/Settings.h"
#include "shell/Stores.h"

#include "CapturedOutput.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Records what the reducer does with the windows, in order.
std::vector<QString>& windowCalls()
{
    // Static, because the window makers registered by the fixture capture nothing and still have
    // to reach the same list. It outlives each test, so the set-up empties it.
    static std::vector<QString> calls;
    return calls;
}

// Writes its name behind the verb, so an entry such as "dismiss WindowController" tells which
// window was meant.
class RecordingWindowController : public WindowController {
public:
    explicit RecordingWindowController(QString name)
        : name_(std::move(name))
    {
    }
    void present() override { windowCalls().push_back(QStringLiteral("present ") + name_); }
    void dismiss() override { windowCalls().push_back(QStringLiteral("dismiss ") + name_); }

private:
    QString name_;
};

// Content for a splash window and not a window itself, which also makes it a fitting wrong kind
// where a main window is expected.
class SplashContent : public ViewController {
public:
    QString className() const override { return QStringLiteral("Splash"); }
};

// Keeps what the splash window maker was asked for, so that a test can check content, screen and
// size afterwards.
struct SplashWindowRequest {
    std::shared_ptr<ViewController> content;
    QScreen* screen = nullptr;
    QSize size;
};

// Registers recording windows under the storyboard identifiers for the length of a test.
class InterfaceReducerTest : public testing::Test {
protected:
    // Also called by hand from one test to start each of its cases anew, so it must overwrite
    // every registration such a case may have removed or replaced.
    void SetUp() override
    {
        windowCalls().clear();
        Storyboard::replaceItem(main, splashIdentifier, [] { return std::make_shared<SplashContent>(); });
        Storyboard::replaceItem(main, mainIdentifier,
            [] { return std::make_shared<RecordingWindowController>(QStringLiteral("MainWindowController")); });
        // The maker holds a pointer to this fixture, so it must be unregistered before the fixture
        // is destroyed; the tear-down does that.
        Storyboard::replaceSplashWindowMaker(
            [this](std::shared_ptr<ViewController> content, QScreen* screen, QSize size) {
                splashRequests.push_back({ std::move(content), screen, size });
                return std::make_shared<RecordingWindowController>(QStringLiteral("SplashWindowController"));
            });
        state = InterfaceState { std::make_shared<const ShownWindow>(WindowKind::plain),
            std::make_shared<const WindowInterface>(UIScene::flipImage, false),
            std::make_shared<const GalleryInterface>(150) };
    }

    // A null maker takes the registration away. The later test of the shared store counts on
    // finding no windows registered.
    void TearDown() override
    {
        Storyboard::replaceItem(main, splashIdentifier, nullptr);
        Storyboard::replaceItem(main, mainIdentifier, nullptr);
        Storyboard::replaceSplashWindowMaker(nullptr);
        PreviewPanel::setProvider(nullptr);
    }

    // Stores the result back into the fixture's state, so calls in a row build on one another. The
    // printed lines are captured and dropped to keep the test output short.
    InterfaceState reduce(const InterfaceAction& action)
    {
        testing::internal::CaptureStdout();
        state = reducer(action, state);
        testing::internal::GetCapturedStdout();
        return state;
    }

    const QString main = QStringLiteral("Main");
    const QString splashIdentifier = QStringLiteral("SplashScreenViewController");
    const QString mainIdentifier = QStringLiteral("MainWindowController");
    std::vector<SplashWindowRequest> splashRequests;
    InterfaceState state;
    // The windows of the storyboard, the first one standing for the plain window.
    WindowPresenter presenter { programWindowMakers(),
        std::make_shared<RecordingWindowController>(QStringLiteral("WindowController")) };
    // Declared after the presenter because its services work through it: members are initialised
    // in order of declaration and destroyed in reverse, so the presenter is there for the
    // reducer's whole life.
    const InterfaceStore::Reducer reducer = makeInterfaceReducer(programInterfaceServices(presenter));
};

}

TEST_F(InterfaceReducerTest, SceneChangesAlwaysMakeANewWindowInterfaceAndKeepTheOtherParts)
{
    const InterfaceState before = state;
    reduce(InterfaceActions::UpdateScreen { UIScene::flipImage });
    // Pointers are compared here. Even asking for the scene already shown gives a new object,
    // while the two parts that are not concerned keep theirs.
    EXPECT_NE(state.mainWindow, before.mainWindow);
    EXPECT_EQ(state.mainWindow->activeScene(), UIScene::flipImage);
    EXPECT_EQ(state.currentController, before.currentController);
    EXPECT_EQ(state.gallery, before.gallery);

    reduce(InterfaceActions::UpdateScreen { UIScene::places });
    EXPECT_EQ(state.mainWindow->activeScene(), UIScene::places);
    EXPECT_FALSE(state.mainWindow->sidebarHidden());
}

TEST_F(InterfaceReducerTest, TogglingTheSidebarTwiceRestoresTheFlagInAThirdObject)
{
    reduce(InterfaceActions::UpdateScreen { UIScene::people });
    const auto first = state.mainWindow;
    reduce(InterfaceActions::ToggleSidebar {});
    const auto second = state.mainWindow;
    EXPECT_TRUE(second->sidebarHidden());
    EXPECT_EQ(second->activeScene(), UIScene::people);
    reduce(InterfaceActions::ToggleSidebar {});
    EXPECT_FALSE(state.mainWindow->sidebarHidden());
    EXPECT_EQ(state.mainWindow->activeScene(), UIScene::people);
    // The values equal those of the first object, but the object is another one. Holding the first
    // two in variables keeps their addresses from being used again, which would spoil the
    // comparison.
    EXPECT_NE(state.mainWindow, first);
    EXPECT_NE(state.mainWindow, second);

    // The scene keeps the hidden sidebar.
    reduce(InterfaceActions::ToggleSidebar {});
    reduce(InterfaceActions::UpdateScreen { UIScene::gedcom });
    EXPECT_TRUE(state.mainWindow->sidebarHidden());
}

TEST_F(InterfaceReducerTest, GridItemSizeIsStoredWithoutBounds)
{
    const InterfaceState before = state;
    // Zero, a negative number and large sizes are all taken as given. The reducer applies no
    // limits, so code that needs a range has to keep it elsewhere.
    for (const int size : { 0, 99, 201, -5 }) {
        reduce(InterfaceActions::Gallery { GalleryInterfaceActions::ChangeGridItem { size } });
        EXPECT_EQ(state.gallery->gridItemSize(), size);
    }
    EXPECT_EQ(state.mainWindow, before.mainWindow);
    EXPECT_EQ(state.currentController, before.currentController);
}

TEST_F(InterfaceReducerTest, ReportsTheCommandThenPrintsItAndTheNewState)
{
    std::vector<AnalyticsEvent> events;
    // The sink is swapped before the tracker is activated, so that the event lands in the local
    // list and not in the former sink.
    const auto previousSink
        = AnalyticsTracker::replaceSink([&](const AnalyticsEvent& event, const QString&) { events.push_back(event); });
    AnalyticsTracker::activate(QStringLiteral("UA-TEST"));

    // Calls the reducer directly, since the fixture's helper would throw away the very output that
    // is tested here.
    const std::string output
        = capturedOutput([&] { state = reducer(InterfaceActions::UpdateScreen { UIScene::places }, state); });

    // Put back before the first ASSERT: a failed one leaves the test at once, and the sink refers
    // to a list that ends with it.
    AnalyticsTracker::deactivate();
    AnalyticsTracker::replaceSink(previousSink);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (AnalyticsEvent { "<Interface>", "updateScreen", "places", 0 }));
    // Built after the reduction, because it needs the printed form of the new state. Only the end
    // of the output is compared with it, so earlier lines are left open.
    const std::string expectedEnd = "==========================\n"
                                    "received interface action: updateScreen(forScene: Pelmora.UIScene.places)\n"
                                    "got state: "
        + printedForm(state).toStdString() + "\n";
    // The sizes are unsigned. With a shorter output the subtraction below would wrap round to a
    // huge position.
    ASSERT_GE(output.size(), expectedEnd.size());
    EXPECT_EQ(output.substr(output.size() - expectedEnd.size()), expectedEnd);
    // The address differs from run to run, so the check stops at its first characters.
    EXPECT_NE(output.find("got state: InterfaceState(currentController: <WindowController: 0x"), std::string::npos);
}

TEST_F(InterfaceReducerTest, ToolbarButtonsLeadToTheirSceneOrBackToFlipPhotos)
{
    // Each button is tried with each of the seven scenes. The places button leads to places while
    // people is shown, and back to the flip photos while places is shown.
    const std::pair<ToolbarButton, UIScene> buttons[] = {
        { ToolbarButton::relationships, UIScene::relationships },
        { ToolbarButton::people, UIScene::people },
        { ToolbarButton::gedcom, UIScene::gedcom },
        { ToolbarButton::places, UIScene::places },
        { ToolbarButton::settings, UIScene::settings },
    };
    const UIScene scenes[] = { UIScene::gallery, UIScene::people, UIScene::gedcom, UIScene::relationships,
        UIScene::places, UIScene::settings, UIScene::flipImage };
    for (const auto& [button, buttonScene] : buttons) {
        for (const UIScene shown : scenes) {
            const InterfaceAction action = sceneActionForToolbarButton(button, shown);
            const auto* update = std::get_if<InterfaceActions::UpdateScreen>(&action);
            ASSERT_NE(update, nullptr) << caseName(button);
            EXPECT_EQ(update->forScene, shown == buttonScene ? UIScene::flipImage : buttonScene)
                << caseName(button) << " while " << caseName(shown);
        }
    }
    for (const UIScene shown : scenes) {
        // The sidebar button stands apart from the table: it changes no scene and gives the same
        // command whichever one is shown.
        const InterfaceAction action = sceneActionForToolbarButton(ToolbarButton::sidebar, shown);
        EXPECT_TRUE(std::holds_alternative<InterfaceActions::ToggleSidebar>(action)) << caseName(shown);
    }
}

TEST_F(InterfaceReducerTest, SplashScreenReplacesTheCurrentWindowOnTheMainScreen)
{
    const InterfaceState before = state;
    reduce(InterfaceActions::DisplaySplashScreen {});

    ASSERT_EQ(splashRequests.size(), 1u);
    EXPECT_EQ(splashRequests[0].content->className(), "Splash");
    EXPECT_EQ(splashRequests[0].screen, QGuiApplication::primaryScreen());
    EXPECT_EQ(splashRequests[0].size, QSize(900, 600));
    // The old window is dismissed before the new one is presented, and the order of the list
    // checks just that.
    EXPECT_EQ(windowCalls(), (std::vector<QString> { "dismiss WindowController", "present SplashWindowController" }));
    EXPECT_EQ(state.currentController->className(), "SplashWindowController");
    EXPECT_EQ(state.mainWindow, before.mainWindow);
    EXPECT_EQ(state.gallery, before.gallery);
}

TEST_F(InterfaceReducerTest, MainScreenReplacesTheSplashOnceAndStays)
{
    reduce(InterfaceActions::DisplaySplashScreen {});
    // Drops the entries of the splash, so that the next check sees the switch to the main window
    // alone.
    windowCalls().clear();

    reduce(InterfaceActions::DisplayMainScreen {});
    EXPECT_EQ(
        windowCalls(), (std::vector<QString> { "dismiss SplashWindowController", "present MainWindowController" }));
    const auto mainWindow = state.currentController;
    EXPECT_EQ(mainWindow->className(), "MainWindowController");

    // The splash's button and the start-up's delayed command both ask for the main window.
    windowCalls().clear();
    const InterfaceState before = state;
    reduce(InterfaceActions::DisplayMainScreen {});
    // The main window is already on screen, so the command must neither dismiss nor present
    // anything and the state keeps the same object.
    EXPECT_TRUE(windowCalls().empty());
    EXPECT_EQ(state.currentController, mainWindow);
    EXPECT_EQ(state.mainWindow, before.mainWindow);

    // From the menu the splash comes back, and its button builds a new main window.
    reduce(InterfaceActions::DisplaySplashScreen {});
    reduce(InterfaceActions::DisplayMainScreen {});
    // Going through the splash ends the first main window. The variable still holds the old
    // object, so being different means being newly made.
    EXPECT_NE(state.currentController, mainWindow);
    EXPECT_EQ(state.currentController->className(), "MainWindowController");
}

TEST_F(InterfaceReducerTest, WindowsThatCannotBeMadeLeaveTheStateAlone)
{
    // Each case breaks one registration and then sends the command that depends on it. Missing
    // makers and makers of the wrong type must end alike.
    struct Case {
        const char* what;
        std::function<void()> breakIt;
        InterfaceAction action;
    };
    const Case cases[] = {
        { "no splash content", [&] { Storyboard::replaceItem(main, splashIdentifier, nullptr); },
            InterfaceActions::DisplaySplashScreen {} },
        { "splash content of the wrong kind",
            [&] {
                Storyboard::replaceItem(main, splashIdentifier,
                    [] { return std::make_shared<RecordingWindowController>(QStringLiteral("Other")); });
            },
            InterfaceActions::DisplaySplashScreen {} },
        { "no splash window", [&] { Storyboard::replaceSplashWindowMaker(nullptr); },
            InterfaceActions::DisplaySplashScreen {} },
        { "no main window", [&] { Storyboard::replaceItem(main, mainIdentifier, nullptr); },
            InterfaceActions::DisplayMainScreen {} },
        { "main window of the wrong kind",
            [&] { Storyboard::replaceItem(main, mainIdentifier, [] { return std::make_shared<SplashContent>(); }); },
            InterfaceActions::DisplayMainScreen {} },
    };
    for (const Case& c : cases) {
        // The framework runs the set-up once per test, so it is repeated here to restore what the
        // case before broke and to reset the state and the call list.
        SetUp();
        c.breakIt();
        const InterfaceState before = state;
        reduce(c.action);
        // An empty list means that the old window was not dismissed either: if the new one cannot
        // be made, the user keeps the window on screen.
        EXPECT_TRUE(windowCalls().empty()) << c.what;
        EXPECT_EQ(state.currentController, before.currentController) << c.what;
        EXPECT_EQ(state.mainWindow, before.mainWindow) << c.what;
        EXPECT_EQ(state.gallery, before.gallery) << c.what;
    }
}

TEST_F(InterfaceReducerTest, FileAndWebCommandsGoToTheDesktopAndKeepTheState)
{
    std::vector<std::pair<QString, QUrl>> calls;
    // The handlers stand in for the desktop, so no file manager or browser opens. They refer to
    // the local list and are therefore put back before the test ends.
    const Workspace::Handlers previous = Workspace::replaceHandlers({
        [&](const QUrl& url) { calls.emplace_back("reveal", url); },
        [&](const QUrl& url) { calls.emplace_back("open", url); },
    });
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/photos/front 1.tif"));
    const QUrl page(QStringLiteral("https://example.org/manual"));
    const InterfaceState before = state;
    reduce(InterfaceActions::App { AppActions::ShowInFinder { file } });
    reduce(InterfaceActions::App { AppActions::OpenUrl { page } });
    Workspace::replaceHandlers(previous);

    // Each command reaches its own handler once, in the order sent, with the URL unchanged,
    // including the space in the file name.
    EXPECT_EQ(calls, (std::vector<std::pair<QString, QUrl>> { { "reveal", file }, { "open", page } }));
    EXPECT_EQ(state.currentController, before.currentController);
    EXPECT_EQ(state.mainWindow, before.mainWindow);
    EXPECT_EQ(state.gallery, before.gallery);
}

namespace {

// A window that notes when it is presented and dismissed.
class RecordingWindow : public WindowController {
public:
    RecordingWindow(QString name, std::vector<QString>& calls)
        : name_(std::move(name))
        , calls_(calls)
    {
    }
    void present() override { calls_.push_back("present " + name_); }
    void dismiss() override { calls_.push_back("dismiss " + name_); }

private:
    QString name_;
    std::vector<QString>& calls_;
};

// Remembers whether it is shown, because closing depends on the answer. Only bringing it to the
// front and ordering it out change that; reloading and closing are just noted.
class RecordingPreviewPanel : public PreviewPanel {
public:
    explicit RecordingPreviewPanel(std::vector<QString>& calls)
        : calls_(calls)
    {
    }
    bool isVisible() const override { return visible_; }
    void makeKeyAndOrderFront() override
    {
        visible_ = true;
        calls_.push_back("front");
    }
    void reloadData() override { calls_.push_back("reload"); }
    void orderOut() override
    {
        visible_ = false;
        calls_.push_back("out");
    }
    void close() override { calls_.push_back("close"); }

private:
    std::vector<QString>& calls_;
    bool visible_ = false;
};

}

TEST_F(InterfaceReducerTest, PreviewIsClosedOnlyWhenItIsOpen)
{
    std::vector<QString> calls;
    int panelsMade = 0;
    // Counts the panels made, which shows when the first one is created and whether it is used
    // again.
    PreviewPanel::setProvider([&] {
        ++panelsMade;
        return std::make_unique<RecordingPreviewPanel>(calls);
    });

    reduce(InterfaceActions::App { AppActions::ClosePreview {} });
    // Closing must not create a panel just to find out that none is open.
    EXPECT_EQ(panelsMade, 0);
    EXPECT_TRUE(calls.empty());

    reduce(InterfaceActions::App { AppActions::OpenPreview {} });
    reduce(InterfaceActions::App { AppActions::ClosePreview {} });
    reduce(InterfaceActions::App { AppActions::ClosePreview {} });
    EXPECT_EQ(panelsMade, 1);
    // Opening brings the panel to the front and then reloads it; closing orders it out and then
    // closes it. The second close finds it hidden and adds no entry.
    EXPECT_EQ(calls, (std::vector<QString> { "front", "reload", "out", "close" }));

    // Without a panel the commands do nothing.
    PreviewPanel::setProvider(nullptr);
    reduce(InterfaceActions::App { AppActions::OpenPreview {} });
    reduce(InterfaceActions::App { AppActions::ClosePreview {} });
}

// The reducer needs nothing but its services: the windows it switches and the desktop effects
// come from them, in order, between the printed command and the printed state.
TEST(InterfaceReducerServices, EffectsRunThroughTheServicesBeforeTheStateIsPrinted)
{
    // Declared before the windows, the presenter and the services, because all of them write to it
    // by reference.
    std::vector<QString> calls;
    const auto window = [&calls](QString name) { return std::make_shared<RecordingWindow>(std::move(name), calls); };
    WindowPresenter presenter({ .splash = [&] { return window("SplashWindowController"); },
                                  .main = [&] { return window("MainWindowController"); } },
        window("WindowController"));
    const InterfaceStore::Reducer reducer = makeInterfaceReducer({
        .trackAction = [](const InterfaceAction& action) { Event::trackAction(action); },
        .switchWindow = [&](const InterfaceEffects::SwitchWindow& change) { return presenter.switchWindow(change); },
        .revealInFileManager =
            [&](const QUrl& url) {
                calls.push_back("reveal " + url.toString());
                // Prints a line of its own, so that the moment of the effect can be found between
                // the reducer's lines.
                printLine("revealing " + url.toString());
            },
        .openUrl = [&](const QUrl& url) { calls.push_back("open " + url.toString()); },
        .openPreview = [&] { calls.push_back("open preview"); },
        .closePreview = [&] { calls.push_back("close preview"); },
    });
    InterfaceState state { std::make_shared<const ShownWindow>(WindowKind::plain),
        std::make_shared<const WindowInterface>(UIScene::flipImage, false),
        std::make_shared<const GalleryInterface>(150) };
    const auto step = [&](const InterfaceAction& action) {
        return capturedOutput([&] {
            // Marks the start of each command in the list, which ties every later entry to the
            // command that caused it.
            calls.push_back("before");
            state = reducer(action, state);
        });
    };
    step(InterfaceActions::DisplaySplashScreen {});
    step(InterfaceActions::DisplayMainScreen {});
    step(InterfaceActions::DisplayMainScreen {});
    const std::string output
        = step(InterfaceActions::App { AppActions::ShowInFinder { QUrl::fromLocalFile("/photos/a.tif") } });
    const size_t received = output.find("received interface action: ");
    const size_t revealing = output.find("revealing file:///photos/a.tif");
    const size_t printed = output.find("got state: ");
    // A text that is not found gives npos, the largest value. The rising order together with the
    // last check, that the third is not npos, proves that all three lines are there.
    EXPECT_LT(received, revealing);
    EXPECT_LT(revealing, printed);
    EXPECT_NE(printed, std::string::npos);
    step(InterfaceActions::App { AppActions::OpenUrl { QUrl("https://example.org/manual") } });
    step(InterfaceActions::App { AppActions::OpenPreview {} });
    step(InterfaceActions::App { AppActions::ClosePreview {} });
    // The two markers in a row belong to the repeated command for the main window, which had no
    // effect. The preview commands go to their services every time; whether a panel is open is not
    // the reducer's concern.
    EXPECT_EQ(calls,
        (std::vector<QString> { "before", "dismiss WindowController", "present SplashWindowController", "before",
            "dismiss SplashWindowController", "present MainWindowController", "before", "before",
            "reveal file:///photos/a.tif", "before", "open https://example.org/manual", "before", "open preview",
            "before", "close preview" }));
    EXPECT_EQ(state.currentController->className(), "MainWindowController");
}

// Works on the one store shared by the process, so the first checks hold only while no earlier
// test has sent it a command. The fixture's tests keep their own state and leave it alone.
TEST(InterfaceStore, StartsWithAPlainControllerOnTheFlipPhotoSceneAndPublishesEveryCommand)
{
    InterfaceStore& store = interfaceStore();
    EXPECT_EQ(&store, &interfaceStore());
    const InterfaceState& initial = store.state();
    EXPECT_EQ(initial.currentController->className(), "WindowController");
    EXPECT_EQ(initial.mainWindow->activeScene(), UIScene::flipImage);
    EXPECT_FALSE(initial.mainWindow->sidebarHidden());
    EXPECT_EQ(initial.gallery->gridItemSize(), Settings::gallery().defaultGridItemSize);

    std::vector<InterfaceState> seen;
    // The subscriber is given the present state at once, and then one state after each command.
    Disposable subscription = store.subscribe([&](const InterfaceState& state) { seen.push_back(state); });
    capturedOutput([&] {
        store.dispatch(InterfaceActions::ToggleSidebar {});
        // No windows are registered here: the state stays, and is published again.
        store.dispatch(InterfaceActions::DisplayMainScreen {});
    });
    // One state from subscribing and two from the commands. The second command changes nothing and
    // is still published.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[1].mainWindow->sidebarHidden());
    EXPECT_EQ(seen[2].mainWindow, seen[1].mainWindow);
    EXPECT_EQ(seen[2].currentController, seen[0].currentController);
}

namespace {

// Needs no window at all: the state holds just a value that says which kind is shown. Each call
// makes new objects, so states from two calls never share parts.
InterfaceState stateShowing(WindowKind kind)
{
    return InterfaceState { std::make_shared<const ShownWindow>(kind),
        std::make_shared<const WindowInterface>(UIScene::people, false),
        std::make_shared<const GalleryInterface>(150) };
}

}

// The window commands compute which window is to be shown, as a new value, and name the switch to
// it; the reduction itself makes no window.
TEST(InterfaceReduction, WindowCommandsNameTheNewWindowAndTheSwitchToIt)
{
    struct Case {
        const char* what;
        WindowKind onScreen;
        InterfaceAction action;
        // None: the state stays and nothing is to be done.
        std::optional<WindowKind> switchedTo;
    };
    // The two repeats differ: a splash over the splash is a switch to a new window, while a main
    // window over the main window does nothing.
    const Case cases[] = {
        { "splash at launch", WindowKind::plain, InterfaceActions::DisplaySplashScreen {}, WindowKind::splash },
        { "main window at launch", WindowKind::plain, InterfaceActions::DisplayMainScreen {}, WindowKind::main },
        { "main window from the splash", WindowKind::splash, InterfaceActions::DisplayMainScreen {}, WindowKind::main },
        { "splash from the menu", WindowKind::main, InterfaceActions::DisplaySplashScreen {}, WindowKind::splash },
        { "splash over the splash", WindowKind::splash, InterfaceActions::DisplaySplashScreen {}, WindowKind::splash },
        { "main window over the main window", WindowKind::main, InterfaceActions::DisplayMainScreen {}, std::nullopt },
    };
    for (const Case& c : cases) {
        // Adds the name of the case to each failure in this round, so the checks need no text of
        // their own.
        SCOPED_TRACE(c.what);
        const InterfaceState state = stateShowing(c.onScreen);
        const InterfaceReduction reduction = reduceInterface(c.action, state);
        EXPECT_EQ(reduction.state.mainWindow, state.mainWindow);
        EXPECT_EQ(reduction.state.gallery, state.gallery);
        // Without a switch the old window object stays in the state and no effect is named. The
        // round ends here because the lines below read the value that is not there.
        if (!c.switchedTo) {
            EXPECT_EQ(reduction.state.currentController, state.currentController);
            EXPECT_TRUE(reduction.effects.empty());
            continue;
        }
        ASSERT_NE(reduction.state.currentController, state.currentController);
        EXPECT_EQ(reduction.state.currentController->kind(), *c.switchedTo);
        ASSERT_EQ(reduction.effects.size(), 1u);
        const auto* change = std::get_if<InterfaceEffects::SwitchWindow>(&reduction.effects[0]);
        ASSERT_NE(change, nullptr);
        // The effect carries the very objects of the old and the new state, so what the presenter
        // shows can be compared with what the state says.
        EXPECT_EQ(change->dismissed, state.currentController);
        EXPECT_EQ(change->presented, reduction.state.currentController);
        // The same command again names another window.
        EXPECT_NE(reduceInterface(c.action, state).state.currentController, reduction.state.currentController);
    }
}

// The other commands keep the window; the desktop commands are named as effects of their own.
TEST(InterfaceReduction, OtherCommandsKeepTheWindowAndNameOnlyTheirDesktopEffect)
{
    // These four touch only the desktop: the state keeps its window and scene, and the single
    // effect is the command itself.
    const AppAction desktop[] = {
        AppActions::ShowInFinder { QUrl::fromLocalFile("/photos/a.tif") },
        AppActions::OpenUrl { QUrl("https://example.org/manual") },
        AppActions::OpenPreview {},
        AppActions::ClosePreview {},
    };
    for (const AppAction& action : desktop) {
        const InterfaceAction command = InterfaceActions::App { action };
        SCOPED_TRACE(printedForm(command).toStdString());
        const InterfaceState state = stateShowing(WindowKind::main);
        const InterfaceReduction reduction = reduceInterface(command, state);
        EXPECT_EQ(reduction.state.currentController, state.currentController);
        EXPECT_EQ(reduction.state.mainWindow, state.mainWindow);
        ASSERT_EQ(reduction.effects.size(), 1u);
        const auto* named = std::get_if<AppAction>(&reduction.effects[0]);
        ASSERT_NE(named, nullptr);
        // The printed forms include the URLs, so equal text means that the effect kept both the
        // command and its argument.
        EXPECT_EQ(printedForm(InterfaceActions::App { *named }), printedForm(command));
    }
    // These change the state and nothing else, so there must be no effect for the services to
    // carry out.
    const InterfaceAction stateOnly[] = {
        InterfaceActions::UpdateScreen { UIScene::places },
        InterfaceActions::ToggleSidebar {},
        InterfaceActions::Gallery { GalleryInterfaceActions::ChangeGridItem { 90 } },
    };
    for (const InterfaceAction& command : stateOnly) {
        SCOPED_TRACE(printedForm(command).toStdString());
        const InterfaceState state = stateShowing(WindowKind::splash);
        const InterfaceReduction reduction = reduceInterface(command, state);
        EXPECT_EQ(reduction.state.currentController, state.currentController);
        EXPECT_TRUE(reduction.effects.empty());
    }
}

// The presenter keeps the controller of the window on screen and no other: a switch lets the one
// it replaces go, and a window that cannot be made leaves the one on screen shown and kept.
TEST(WindowPresenter, KeepsOnlyTheControllerOnScreenAndLeavesItWhenNoWindowCanBeMade)
{
    std::vector<QString> calls;
    // Read by the maker at each call, so turning it off later makes the next attempt fail.
    bool mainWindowsCanBeMade = true;
    int mainWindowsMade = 0;
    WindowPresenter presenter({ .splash = [&] { return std::make_shared<RecordingWindow>("splash", calls); },
        .main = [&]() -> std::shared_ptr<WindowController> {
            if (!mainWindowsCanBeMade) {
                return nullptr;
            }
            // The counter rises only when a window is really made, because the refusal returns
            // before it. The windows are thus "main 1" and "main 2".
            return std::make_shared<RecordingWindow>("main " + QString::number(++mainWindowsMade), calls);
        } });
    // Names the window now shown as the one to dismiss, and returns both the presenter's answer
    // and the value it was asked to show, for comparison with what it shows afterwards.
    const auto switchTo = [&presenter](WindowKind kind) {
        const InterfaceEffects::SwitchWindow change { presenter.shown(), std::make_shared<const ShownWindow>(kind) };
        return std::make_pair(presenter.switchWindow(change), change.presented);
    };

    ASSERT_TRUE(switchTo(WindowKind::main).first);
    // A weak pointer watches the window without keeping it alive; a shared one would hold it and
    // hide whether the presenter let it go.
    const std::weak_ptr<WindowController> first = presenter.controller();
    ASSERT_TRUE(switchTo(WindowKind::splash).first);
    EXPECT_TRUE(first.expired());
    const auto [switched, secondMain] = switchTo(WindowKind::main);
    ASSERT_TRUE(switched);
    // After a successful switch the presenter shows the same object that the request named, not a
    // copy of it.
    EXPECT_EQ(presenter.shown(), secondMain);

    mainWindowsCanBeMade = false;
    const std::weak_ptr<WindowController> onScreen = presenter.controller();
    // Emptied so that any dismissal or presentation during the two failing switches would stand
    // out.
    calls.clear();
    EXPECT_FALSE(switchTo(WindowKind::main).first);
    // There is a maker for the splash and one for the main window but none for the plain kind, so
    // a switch to it fails like one whose maker returns null.
    EXPECT_FALSE(switchTo(WindowKind::plain).first);
    // Nothing was dismissed, so the new window has to be made before the old one is touched.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(presenter.controller(), onScreen.lock());
    EXPECT_EQ(presenter.shown(), secondMain);
    // Three switches to a main window were tried and two succeeded; the refused one did not count.
    EXPECT_EQ(mainWindowsMade, 2);
}
