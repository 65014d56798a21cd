/*
 * Runs the real program on a virtual screen and judges its layout from outside. A shell script
 * starts it and waits on the trace file that the program writes. The first test's script also
 * clicks through the toolbar, using button positions from that trace. Once the script has ended,
 * readTrace turns the same file into one block per scene, and the tests compare the blocks with
 * the expected layout and load the screenshots taken on the way. The script's steps, its picture
 * names and the expected scenes must therefore agree in order.
 */
#include "AppLogic/Data/InterfaceState.h"
#include "ProgramOnScreen.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Starts the program on a virtual screen and, once its main window has laid out the flip-photo
// scene, clicks the toolbar buttons one after the other, photographing the screen after each
// scene has been laid out; the last click, on the lit settings button, returns to the flip photos.
// The program writes a scene's end line once its layout has settled and is on the screen.
const char* const script = R"(
start_program "$PELMORA"
shoot() {
    import -window root "$SHOTS/$1.png" || fail "no screenshot of $1"
}
wait_for "^end 1$" "$PELMORA_SCENE_TRACE"
shoot flipImage
scene=1
for step in peopleButton:people treeButton:gedcom relationshipsButton:relationships placesButton:places \
        settingsButton:settings settingsButton:flipImage-again; do
    button=${step%%:*}
    name=${step#*:}
    set -- $(grep "^button $button " "$PELMORA_SCENE_TRACE" | tail -n 1)
    [ $# -eq 7 ] || fail "no button $button"
    xdotool mousemove $(($3 + $5 / 2)) $(($4 + $6 / 2)) click 1
    scene=$((scene + 1))
    wait_for "^end $scene$" "$PELMORA_SCENE_TRACE"
    shoot "$name"
done
kill $program
wait $program
exit 0
)";

// One "pane" or "sidebar" line of the trace, which share a form: slot, panel, x, y, width, height
// and a final 1 when shown.
struct PaneLine {
    QString slot;
    QString panel;
    QRect area;
    bool shown = false;
};

// What the trace says between one "scene" line and the next. A fact the trace leaves out keeps its
// empty default, so the tests check counts and sizes before relying on it.
struct SceneBlock {
    QString scene;
    // Keyed by the button's object name; if a button is written twice in one block, the later line
    // wins.
    QMap<QString, bool> buttonsLit;
    QRect toolbar;
    QSize window;
    std::vector<PaneLine> panes;
    std::vector<PaneLine> sidebar;
    // The panes whose panel needs a sideways scroll to be seen whole.
    QSet<QString> sideways;
    // The object name of the control with the keyboard focus, "none" without one.
    QString focus;
};

// Reads x, y, width and height from four words starting at first. The caller must have checked the
// word count, and a word that is no number becomes 0. In "pane right imageInspector 800 40 353 680
// 1" the rectangle starts at word 3.
QRect rectFrom(const QStringList& words, int first)
{
    return QRect(words[first].toInt(), words[first + 1].toInt(), words[first + 2].toInt(), words[first + 3].toInt());
}

// Words are told apart by the first one and by their count, so a line that is cut short or unknown
// is skipped instead of being read past its end. A file that can't be opened gives no blocks,
// which the tests' count checks then report.
std::vector<SceneBlock> readTrace(const QString& path)
{
    std::vector<SceneBlock> blocks;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return blocks;
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList words = line.split(' ');
        if (words[0] == "scene" && words.size() == 3) {
            // The initialisers follow the field order of SceneBlock, so a new or moved field has
            // to be matched here. The scene's number, words[1], is dropped: position in the vector
            // takes its place.
            blocks.push_back({ words[2], {}, {}, {}, {}, {}, {}, {} });
        } else if (blocks.empty()) {
            // Without a scene line before it, a fact has no block to go into, and blocks.back()
            // would be undefined on an empty vector.
            continue;
        } else if (words[0] == "button" && words.size() == 7) {
            // The script reads the same line by position: name is $2, x and y are $3 and $4, width
            // and height $5 and $6. A change to the form must be made in both places.
            blocks.back().buttonsLit[words[1]] = words[6] == "1";
        } else if (words[0] == "window" && words.size() == 3) {
            blocks.back().window = QSize(words[1].toInt(), words[2].toInt());
        } else if (words[0] == "sidebar" && words.size() == 8) {
            blocks.back().sidebar.push_back({ words[1], words[2], rectFrom(words, 3), words[7] == "1" });
        } else if (words[0] == "toolbar" && words.size() == 5) {
            blocks.back().toolbar = rectFrom(words, 1);
        } else if (words[0] == "sideways" && words.size() == 3) {
            if (words[2] == "1") {
                blocks.back().sideways.insert(words[1]);
            }
        } else if (words[0] == "focus" && words.size() >= 2) {
            // Further words are accepted and ignored.
            blocks.back().focus = words[1];
        } else if (words[0] == "pane" && words.size() == 8) {
            blocks.back().panes.push_back({ words[1], words[2], rectFrom(words, 3), words[7] == "1" });
        }
    }
    return blocks;
}

// Passes the length along because a string_view need not end in a null character.
QString caseText(std::string_view name)
{
    return QString::fromLatin1(name.data(), static_cast<int>(name.size()));
}

// Looks at every fourth pixel in both directions, which is enough to tell a drawn window from a
// blank screen: a 1440x900 picture gives 360 x 225 = 81000 samples. A blank picture counts 1, a
// null image 0.
int distinctColours(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            colours.insert(image.pixel(x, y));
        }
    }
    return colours.size();
}

}

// Visits seven scenes in one run of the program: the opening one and six reached by clicks.
// Checking the flip photos twice shows that the layout comes back intact after the others.
TEST(ProgramScenes, TheToolbarReachesEveryScenePanelsInPlaceWithoutOverlap)
{
    // Holds the trace and the program's output and is removed with the test; the screenshots go to
    // a lasting folder instead, so they can be looked at afterwards.
    QTemporaryDir run;
    const QString shots = QStringLiteral(PELMORA_SCREENSHOTS);
    ASSERT_TRUE(QDir().mkpath(shots));
    QProcessEnvironment environment = programEnvironment(run.path());
    environment.insert("PELMORA", PELMORA_PROGRAM);
    environment.insert("SHOTS", shots);
    // The program and the script both get this path from the environment, and the test reads the
    // file once the script has ended.
    environment.insert("PELMORA_SCENE_TRACE", run.filePath("scenes"));

    const ScreenRun screen = runOnVirtualScreen(script, environment, "1440x900", 400000);
    ASSERT_EQ(screen.status, 0) << screen.output.toStdString()
                                << readTextFile(run.filePath("output.txt")).toStdString();

    const std::vector<SceneBlock> blocks = readTrace(run.filePath("scenes"));
    // In the order of the script's steps, with the names under which the script saves its
    // pictures. A step added there needs its entry here.
    const std::vector<std::pair<UIScene, QString>> expected {
        { UIScene::flipImage, "flipImage" },
        { UIScene::people, "people" },
        { UIScene::gedcom, "gedcom" },
        { UIScene::relationships, "relationships" },
        { UIScene::places, "places" },
        { UIScene::settings, "settings" },
        { UIScene::flipImage, "flipImage-again" },
    };
    // The flip photos have no entry because no toolbar button stands for them; value() then
    // returns an empty string, which equals no button's name, so all buttons are expected to be
    // dark.
    const QMap<UIScene, QString> litButton {
        { UIScene::people, "peopleButton" },
        { UIScene::gedcom, "treeButton" },
        { UIScene::relationships, "relationshipsButton" },
        { UIScene::places, "placesButton" },
        { UIScene::settings, "settingsButton" },
    };
    // Stops the test here on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(blocks.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const auto& [scene, shotName] = expected[index];
        const SceneBlock& block = blocks[index];
        SCOPED_TRACE(shotName.toStdString());
        EXPECT_EQ(block.scene, caseText(caseName(scene)));

        // Every pane holds the panel of the scene's layout, shown; all but the empty one have room.
        const auto layout = panelsStateForScene(scene);
        // Taken from the program's own scene table, so a changed layout is followed here without
        // editing the test.
        const QMap<QString, Panel> wanted { { "centerTop", layout->centerTop() },
            { "centerBottom", layout->centerBottom() }, { "right", layout->right() } };
        ASSERT_EQ(block.panes.size(), 3u);
        for (const PaneLine& pane : block.panes) {
            ASSERT_TRUE(wanted.contains(pane.slot)) << pane.slot.toStdString();
            EXPECT_EQ(pane.panel, caseText(caseName(wanted[pane.slot]))) << pane.slot.toStdString();
            EXPECT_TRUE(pane.shown) << pane.slot.toStdString();
            // An empty pane may be collapsed to nothing, so the minimum size applies only to panes
            // with a real panel.
            if (wanted[pane.slot] != Panel::none) {
                EXPECT_GE(pane.area.width(), 100) << pane.slot.toStdString();
                EXPECT_GE(pane.area.height(), 100) << pane.slot.toStdString();
            }
            EXPECT_FALSE(pane.area.intersects(block.toolbar)) << pane.slot.toStdString();
            // Areas are in the window's coordinates, starting at 0, 0. contains() is false for a
            // null rectangle, so a collapsed pane is let through by the second half.
            EXPECT_TRUE(QRect(QPoint(0, 0), block.window).contains(pane.area) || pane.area.isEmpty())
                << pane.slot.toStdString();
        }
        // The screen has room for the sidebar: the window is wider by it, and the scene keeps its 1164.
        EXPECT_GT(block.window.width(), 1164 + 180);
        EXPECT_EQ(block.window.height(), 736);
        ASSERT_EQ(block.sidebar.size(), 2u);
        EXPECT_EQ(block.sidebar[0].panel, "folders");
        EXPECT_EQ(block.sidebar[1].panel, "gallery");
        for (const PaneLine& side : block.sidebar) {
            EXPECT_TRUE(side.shown) << side.slot.toStdString();
            EXPECT_GE(side.area.width(), 180) << side.slot.toStdString();
            EXPECT_GE(side.area.height(), 150) << side.slot.toStdString();
            EXPECT_FALSE(side.area.intersects(block.toolbar)) << side.slot.toStdString();
            for (const PaneLine& pane : block.panes) {
                EXPECT_FALSE(side.area.intersects(pane.area))
                    << side.slot.toStdString() << " overlaps " << pane.slot.toStdString();
            }
        }
        // bottom() is the last row inside the rectangle, so touching panels pass: a list from 0
        // with height 300 has bottom 299, and the gallery may start at 300.
        EXPECT_LT(block.sidebar[0].area.bottom(), block.sidebar[1].area.top()) << "the folders above the gallery";
        // Starting second after first compares each pair once, and no pane with itself: 0-1, 0-2
        // and 1-2.
        for (std::size_t first = 0; first < block.panes.size(); ++first) {
            for (std::size_t second = first + 1; second < block.panes.size(); ++second) {
                EXPECT_FALSE(block.panes[first].area.intersects(block.panes[second].area))
                    << block.panes[first].slot.toStdString() << " overlaps " << block.panes[second].slot.toStdString();
            }
        }
        // Only the active scene's button is lit.
        for (auto button = block.buttonsLit.cbegin(); button != block.buttonsLit.cend(); ++button) {
            // Compares two truth values, so it fails both for a dark button that should be lit and
            // for a lit one that should be dark.
            EXPECT_EQ(button.value(), litButton.value(scene) == button.key()) << button.key().toStdString();
        }
        // The loop above would pass on an empty map; the count makes sure that all five buttons
        // were reported.
        EXPECT_EQ(block.buttonsLit.size(), 5);

        const QImage shot(QDir(shots).filePath(shotName + ".png"));
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.size(), QSize(1440, 900));
        // A picture of an empty screen has the right size too; more than two colours show that
        // something was drawn.
        EXPECT_GT(distinctColours(shot), 2);
    }
}

// On laptop screens too narrow for the scene's 1164 beside the sidebar, at scale 1 and 2, the
// window opens as wide as the screen with the sidebar shown; the scene gives up width and, once
// the layout has settled, the inspector is whole. The first scene button has the focus.
TEST(ProgramScenes, OnNarrowScreensTheWindowOpensWithTheSidebarAndTheInspectorWhole)
{
    // Takes no clicks, so the trace ends after one scene. The picture's name comes from SHOT,
    // because the same script serves all the screen cases.
    const char* const firstScene = R"(
start_program "$PELMORA"
wait_for "^end 1$" "$PELMORA_SCENE_TRACE"
import -window root "$SHOTS/$SHOT.png" || fail "no screenshot"
kill $program
wait $program
exit 0
)";
    const QString shots = QStringLiteral(PELMORA_SCREENSHOTS);
    ASSERT_TRUE(QDir().mkpath(shots));
    // The pixels are those of the virtual screen; the program lays out in units of pixels divided
    // by scale.
    struct Screen {
        QSize pixels;
        int scale;
    };
    // The scaled cases repeat the plain ones at double density: 2560x1600 at scale 2 is again
    // 1280x800 units, and 2732x1536 is 1366x768.
    for (const Screen& screenCase : { Screen { { 1280, 800 }, 1 }, Screen { { 1366, 768 }, 1 },
             Screen { { 2560, 1600 }, 2 }, Screen { { 2732, 1536 }, 2 } }) {
        // The trace is compared with this size, not with the pixels.
        const QSize screenSize = screenCase.pixels / screenCase.scale;
        const QString sizeText = QStringLiteral("%1x%2").arg(screenCase.pixels.width()).arg(screenCase.pixels.height());
        const QString shotName = QStringLiteral("narrow-screen-%1%2")
                                     .arg(sizeText, screenCase.scale == 1 ? QString() : QStringLiteral("-scale2"));
        SCOPED_TRACE(shotName.toStdString());
        // A new folder for each case keeps one run's trace from being read as part of the next.
        QTemporaryDir run;
        QProcessEnvironment environment = programEnvironment(run.path());
        environment.insert("PELMORA", PELMORA_PROGRAM);
        environment.insert("SHOTS", shots);
        environment.insert("SHOT", shotName);
        environment.insert("PELMORA_SCENE_TRACE", run.filePath("scenes"));
        if (screenCase.scale != 1) {
            environment.insert("QT_SCALE_FACTOR", QString::number(screenCase.scale));
        }
        const ScreenRun screen = runOnVirtualScreen(firstScene, environment, sizeText, 200000);
        ASSERT_EQ(screen.status, 0) << screen.output.toStdString()
                                    << readTextFile(run.filePath("output.txt")).toStdString();

        const std::vector<SceneBlock> blocks = readTrace(run.filePath("scenes"));
        ASSERT_EQ(blocks.size(), 1u);
        const SceneBlock& block = blocks.front();
        EXPECT_EQ(block.scene, "flipImage");
        EXPECT_LE(block.window.width(), screenSize.width());
        // The window must not shrink below the scene's own width; any narrowing has to come from
        // sharing that width with the sidebar.
        EXPECT_GE(block.window.width(), 1164);
        ASSERT_EQ(block.sidebar.size(), 2u);
        for (const PaneLine& side : block.sidebar) {
            EXPECT_TRUE(side.shown) << side.slot.toStdString();
            EXPECT_GE(side.area.width(), 180) << side.slot.toStdString();
        }
        ASSERT_EQ(block.panes.size(), 3u);
        const QRect windowArea(QPoint(0, 0), block.window);
        for (const PaneLine& pane : block.panes) {
            EXPECT_TRUE(pane.shown) << pane.slot.toStdString();
            // Unlike the first test, no pane is excused here, as the flip photo scene fills all
            // three.
            EXPECT_GE(pane.area.width(), 200) << pane.slot.toStdString();
            EXPECT_TRUE(windowArea.contains(pane.area)) << pane.slot.toStdString();
            for (const PaneLine& side : block.sidebar) {
                EXPECT_FALSE(side.area.intersects(pane.area)) << pane.slot.toStdString();
            }
        }
        // On failure the message names the panes that would need scrolling.
        EXPECT_TRUE(block.sideways.isEmpty()) << block.sideways.values().join(' ').toStdString();
        EXPECT_EQ(block.focus, "relationshipsButton");
        EXPECT_FALSE(QImage(QDir(shots).filePath(shotName + ".png")).isNull());
    }
}
