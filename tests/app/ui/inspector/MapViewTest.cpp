#include "ui/map/MapView.h"
#include "ui/map/marble/MarbleMapEngine.h"

#include "PanelTestSupport.h"

#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWheelEvent>

#include <marble/AbstractFloatItem.h>
#include <marble/MarbleMap.h>
#include <marble/MarbleModel.h>
#include <marble/RenderPlugin.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

const MapPin paris { 48.8566, 2.3522, QStringLiteral("Paris") };
const MapPin london { 51.5074, -0.1278, QStringLiteral("London") };

QWidget* pinOf(MapView& map)
{
    return map.findChild<QWidget*>(QStringLiteral("mapPin"));
}

QWidget* calloutOf(MapView& map)
{
    return map.findChild<QWidget*>(QStringLiteral("mapPinCallout"));
}

QPushButton* applyButtonOf(MapView& map)
{
    return map.findChild<QPushButton*>(QStringLiteral("mapPinApplyButton"));
}

QPoint pinTip(MapView& map)
{
    return pinOf(map)->geometry().center() + QPoint(0, pinOf(map)->height() / 2);
}

void showPinNow(MapView& map, const MapPin& pin)
{
    map.showPin(pin, false);
    ASSERT_TRUE(QTest::qWaitFor([&map] { return pinOf(map)->isVisible(); }));
}

TEST(MapView, UsesTheThemeTheEnvironmentChooses)
{
    MapView map;
    EXPECT_EQ(map.themeId(), QStringLiteral("earth/plain/plain.dgml"));
    EXPECT_EQ(qEnvironmentVariable("PELMORA_MAP_THEME"), map.themeId());
    // The theme's own choice does not bring the coordinate grid back.
    EXPECT_FALSE(marbleMapOf(*map.engine())->showGrid());
    EXPECT_FALSE(marbleMapOf(*map.engine())->showCrosshairs());
}

TEST(MapView, ShowsOnePinCentredAndNoneAfterRemoval)
{
    MapView map;
    ASSERT_TRUE(showActive(map, { 400, 300 }));
    EXPECT_FALSE(pinOf(map)->isVisible());

    map.showPin(paris, false);
    showPinNow(map, london);
    EXPECT_EQ(map.findChildren<QWidget*>(QStringLiteral("mapPin")).size(), 1);
    ASSERT_TRUE(map.pin());
    EXPECT_EQ(map.pin()->title, QStringLiteral("London"));
    EXPECT_DOUBLE_EQ(map.mapOpacity(), 1.0);
    EXPECT_LE((pinTip(map) - map.rect().center()).manhattanLength(), 12) << "the pin stands where the map is centred";
    EXPECT_NEAR(map.centerLatitude(), 51.5074, 0.01);
    waitForMapDrawn(map);
    saveScreenshot(map, QStringLiteral("map-pin"));

    map.removeAllPins();
    EXPECT_FALSE(pinOf(map)->isVisible());
    EXPECT_FALSE(map.pin());
    EXPECT_NEAR(map.centerLatitude(), 51.5074, 0.01) << "the map stays where the pin was";
    map.setMapOpacity(0.3);
    EXPECT_DOUBLE_EQ(map.mapOpacity(), 0.3);
}

// A map made without a place shows the whole world, never the sea at 0, 0 close up: the world
// fills the map once, every longitude in sight when the map is wider than tall, every latitude of
// the map when it is taller than wide.
TEST(MapView, WithoutAPlaceShowsTheWholeWorld)
{
    for (const QSize size : { QSize(400, 300), QSize(360, 160), QSize(300, 600) }) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        MapView map;
        ASSERT_TRUE(showActive(map, size));
        EXPECT_EQ(4 * map.radius(), std::max(size.width(), size.height()));
        EXPECT_TRUE(map.screenPosition(40.7, -74.0)) << "New York";
        EXPECT_TRUE(map.screenPosition(-33.9, 18.4)) << "Cape Town";
        if (size.width() >= size.height()) {
            EXPECT_TRUE(map.screenPosition(35.7, 139.7)) << "Tokyo";
            EXPECT_TRUE(map.screenPosition(-17.7, 178.1)) << "Fiji";
        } else {
            EXPECT_TRUE(map.screenPosition(84, 0));
            EXPECT_TRUE(map.screenPosition(-84, 0));
        }
        waitForMapDrawn(map);
        saveScreenshot(map, QStringLiteral("map-world-%1x%2").arg(size.width()).arg(size.height()));
    }
}

// A map loads only the Marble plugins it draws with, and with them still draws the land, the
// places' names (read from Marble's placemark files) and the attribution.
TEST(MapView, LoadsOnlyThePluginsItDrawsWith)
{
    MapView map;
    ASSERT_TRUE(showActive(map, { 400, 300 }));
    waitForMapDrawn(map);
    Marble::MarbleMap* marble = marbleMapOf(*map.engine());
    ASSERT_NE(marble, nullptr);
    QStringList plugins;
    for (const Marble::RenderPlugin* plugin : marble->renderPlugins()) {
        plugins.append(plugin->nameId());
    }
    EXPECT_EQ(plugins, QStringList { QStringLiteral("license") });
    const QList<Marble::AbstractFloatItem*> items = marble->floatItems();
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const Marble::AbstractFloatItem* item) {
        return item->nameId() == QLatin1String("license") && item->visible();
    }));
    // The cities alone are over twenty thousand.
    EXPECT_TRUE(QTest::qWaitFor([marble] { return marble->model()->placemarkModel()->rowCount() > 20000; }, 10000))
        << marble->model()->placemarkModel()->rowCount() << " places";

    const std::optional<QPointF> brazil = map.screenPosition(-10, -55);
    const std::optional<QPointF> southAtlantic = map.screenPosition(-30, -20);
    ASSERT_TRUE(brazil && southAtlantic);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QImage shown = map.grab().toImage();
            return shown.pixelColor(brazil->toPoint()) != shown.pixelColor(southAtlantic->toPoint());
        },
        10000))
        << "land is drawn apart from the sea";
    saveScreenshot(map, QStringLiteral("map-world-plugins-used"));
}

// The callout shows the pin's title, and the Apply button only where the map offers it.
TEST(MapView, ThePinsCalloutShowsItsTitleAndApplyWhereOffered)
{
    for (const bool offered : { true, false }) {
        SCOPED_TRACE(offered ? "Apply offered" : "no Apply");
        MapView map;
        map.setApplyOffered(offered);
        ASSERT_TRUE(showActive(map, { 400, 300 }));
        QSignalSpy applied(&map, &MapView::applyClicked);
        showPinNow(map, paris);
        EXPECT_FALSE(calloutOf(map)->isVisible());
        QTest::mouseClick(pinOf(map), Qt::LeftButton);
        ASSERT_TRUE(calloutOf(map)->isVisible());
        EXPECT_EQ(map.findChild<QLabel*>(QStringLiteral("mapPinTitle"))->text(), QStringLiteral("Paris"));
        EXPECT_EQ(applyButtonOf(map)->isVisible(), offered);
        EXPECT_LT(calloutOf(map)->geometry().bottom(), pinOf(map)->geometry().top()) << "above the pin";
        saveScreenshot(map, offered ? QStringLiteral("map-callout") : QStringLiteral("map-callout-title"));
        if (offered) {
            QTest::mouseClick(applyButtonOf(map), Qt::LeftButton);
        }
        EXPECT_EQ(applied.count(), offered ? 1 : 0);
        QTest::mouseClick(pinOf(map), Qt::LeftButton);
        EXPECT_FALSE(calloutOf(map)->isVisible()) << "a second click closes it";
    }
}

void sendWheel(QWidget* widget, QPoint position, int angle)
{
    QWheelEvent wheel(position, widget->mapToGlobal(position), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

// A drag carries the map with the pointer, the pin with it; the wheel zooms about the pointer,
// the place under it staying there; zooming out stops at the whole world.
TEST(MapView, DragsAndWheelsMoveTheMap)
{
    MapView map;
    ASSERT_TRUE(showActive(map, { 400, 300 }));
    showPinNow(map, paris);
    const QPoint tip = pinTip(map);
    const int streetLevel = map.radius();

    // Pressed and moved through the window, as the platform delivers them, the button held.
    const QPoint from(150, 200);
    QTest::mousePress(map.windowHandle(), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(map.windowHandle(), from + QPoint(30, -20));
    QTest::mouseMove(map.windowHandle(), from + QPoint(60, -40));
    QTest::mouseRelease(map.windowHandle(), Qt::LeftButton, Qt::NoModifier, from + QPoint(60, -40));
    ASSERT_TRUE(map.screenPosition(paris.latitude, paris.longitude));
    EXPECT_LE(
        (map.screenPosition(paris.latitude, paris.longitude)->toPoint() - (tip + QPoint(60, -40))).manhattanLength(),
        2);
    EXPECT_LE((pinTip(map) - (tip + QPoint(60, -40))).manhattanLength(), 2) << "the pin moves with the map";
    EXPECT_EQ(map.radius(), streetLevel);

    const QPoint pointer(100, 100);
    const auto placeUnderPointer = [&map, pointer] {
        const QPointF centre(map.width() / 2.0, map.height() / 2.0);
        const double perDegree = 4.0 * map.radius() / 360;
        return map.centerLongitude() + (pointer.x() - centre.x()) / perDegree;
    };
    const double longitudeBefore = placeUnderPointer();
    sendWheel(&map, pointer, -120);
    EXPECT_NEAR(map.radius(), streetLevel / 2.0, 1);
    EXPECT_NEAR(placeUnderPointer(), longitudeBefore, 1e-6);
    for (int notch = 0; notch < 40; ++notch) {
        sendWheel(&map, pointer, -120);
    }
    EXPECT_EQ(4 * map.radius(), std::max(map.width(), map.height())) << "no smaller than the whole world";
    saveScreenshot(map, QStringLiteral("map-zoomed-out"));
}

// The keyboard alone: + and - zoom about the centre, the arrows move the view a quarter of the map.
TEST(MapView, KeysZoomAndPanTheMap)
{
    struct KeyCase {
        Qt::Key key;
        double radiusFactor;
        int east;
        int north;
    };
    const KeyCase cases[] = {
        { Qt::Key_Plus, 2, 0, 0 },
        { Qt::Key_Minus, 0.5, 0, 0 },
        { Qt::Key_Left, 1, -1, 0 },
        { Qt::Key_Right, 1, 1, 0 },
        { Qt::Key_Up, 1, 0, 1 },
        { Qt::Key_Down, 1, 0, -1 },
    };
    MapView map;
    ASSERT_TRUE(showActive(map, { 400, 300 }));
    showPinNow(map, paris);
    map.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&map] { return map.hasFocus(); }));
    QTest::keyClick(&map, Qt::Key_Minus);
    QTest::keyClick(&map, Qt::Key_Minus);
    for (const KeyCase& keyCase : cases) {
        SCOPED_TRACE(QKeySequence(keyCase.key).toString().toStdString());
        const int radius = map.radius();
        const double longitude = map.centerLongitude();
        const double latitude = map.centerLatitude();
        QTest::keyClick(&map, keyCase.key);
        EXPECT_NEAR(map.radius(), radius * keyCase.radiusFactor, 1);
        const double movedEast = map.centerLongitude() - longitude;
        const double movedNorth = map.centerLatitude() - latitude;
        EXPECT_EQ((movedEast > 1e-9) - (movedEast < -1e-9), keyCase.east);
        EXPECT_EQ((movedNorth > 1e-9) - (movedNorth < -1e-9), keyCase.north);
        if (keyCase.east != 0) {
            EXPECT_NEAR(std::abs(movedEast) * 4.0 * map.radius() / 360, map.width() / 4.0, 1);
        }
    }
}

// The map draws itself: no web view, so no web engine process ever starts beside the tests.
TEST(MapView, StartsNoWebEngineProcess)
{
    MapView map;
    map.setApplyOffered(true);
    ASSERT_TRUE(showActive(map, { 400, 300 }));
    showPinNow(map, paris);
    QTest::mouseClick(pinOf(map), Qt::LeftButton);
    waitForMapDrawn(map);

    std::multimap<pid_t, std::pair<pid_t, std::string>> children;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const std::size_t open = text.find('(');
            const std::size_t close = text.rfind(')');
            if (pid <= 0 || open == std::string::npos || close == std::string::npos) {
                continue;
            }
            std::istringstream fields(text.substr(close + 1));
            std::string state;
            pid_t parent = 0;
            fields >> state >> parent;
            children.emplace(parent, std::make_pair(pid, text.substr(open + 1, close - open - 1)));
        }
        closedir(proc);
    }
    std::vector<pid_t> tree { getpid() };
    std::vector<std::string> names;
    for (std::size_t index = 0; index < tree.size(); ++index) {
        const auto [first, last] = children.equal_range(tree[index]);
        for (auto child = first; child != last; ++child) {
            tree.push_back(child->second.first);
            names.push_back(child->second.second);
        }
    }
    for (const std::string& name : names) {
        EXPECT_EQ(name.rfind("QtWebEngine", 0), std::string::npos) << name;
    }
}

}

// A map made ahead leaves one map painter, which the next map takes over.
TEST(MapView, APreparedMapIsTheOneTheNextMapTakesOver)
{
    MapView onScreen;
    EXPECT_EQ(MapView::spareMap(), nullptr) << "the map on screen took what an earlier map left";
    MapView::prepareSpareMap();
    const MapEngine* prepared = MapView::spareMap();
    ASSERT_NE(prepared, nullptr);
    EXPECT_NE(prepared, onScreen.engine());
    MapView::prepareSpareMap();
    EXPECT_EQ(MapView::spareMap(), prepared) << "one is kept";
    MapView map;
    EXPECT_EQ(map.engine(), prepared);
    EXPECT_EQ(MapView::spareMap(), nullptr);
}

// Maps hand their painter on: the next map takes it over with nothing of the last one's
// place, pin, callout, Apply or dimming, shows the whole world, and works as a map of its own.
TEST(MapView, TheNextMapTakesOverTheMarbleMapOfOneGoneClean)
{
    const MapEngine* leftBehind = nullptr;
    int worldRadius = 0;
    {
        MapView first;
        first.setApplyOffered(true);
        ASSERT_TRUE(showActive(first, { 400, 300 }));
        worldRadius = first.radius();
        showPinNow(first, paris);
        QTest::mouseClick(pinOf(first), Qt::LeftButton);
        first.setMapOpacity(0.3);
        leftBehind = first.engine();
    }
    ASSERT_EQ(MapView::spareMap(), leftBehind);

    MapView second;
    EXPECT_EQ(second.engine(), leftBehind);
    ASSERT_TRUE(showActive(second, { 400, 300 }));
    EXPECT_EQ(second.radius(), worldRadius);
    EXPECT_TRUE(second.screenPosition(40.7, -74.0)) << "the whole world again";
    EXPECT_FALSE(second.pin());
    EXPECT_EQ(second.findChildren<QWidget*>(QStringLiteral("mapPin")).size(), 1);
    EXPECT_EQ(second.findChildren<QWidget*>(QStringLiteral("mapPinCallout")).size(), 1);
    EXPECT_FALSE(pinOf(second)->isVisible());
    EXPECT_FALSE(calloutOf(second)->isVisible());
    EXPECT_DOUBLE_EQ(second.mapOpacity(), 1.0);
    EXPECT_EQ(second.themeId(), QStringLiteral("earth/plain/plain.dgml"));
    EXPECT_FALSE(marbleMapOf(*second.engine())->showGrid());
    // Empty and dimmed, it is still drawn, as a new map is.
    second.setMapOpacity(0.3);
    const QColor background = second.palette().color(QPalette::Window);
    EXPECT_TRUE(QTest::qWaitFor(
        [&second, background] { return second.grab().toImage().pixelColor(2, 2) != background; }, 5000));
    saveScreenshot(second, QStringLiteral("map-taken-over-empty"));

    showPinNow(second, london);
    EXPECT_NEAR(second.centerLatitude(), 51.5074, 0.01);
    QTest::mouseClick(pinOf(second), Qt::LeftButton);
    EXPECT_EQ(second.findChild<QLabel*>(QStringLiteral("mapPinTitle"))->text(), QStringLiteral("London"));
    EXPECT_FALSE(applyButtonOf(second)->isVisible()) << "Apply is offered by each map itself";
    waitForMapDrawn(second);
    saveScreenshot(second, QStringLiteral("map-taken-over"));

    // A map made while the other is still there has a painter of its own.
    MapView third;
    EXPECT_NE(third.engine(), second.engine());
}

namespace {

// What the map draws, without the window's background or the pin: transparent where it draws
// nothing.
QImage drawnMap(MapView& map)
{
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    map.render(&image, QPoint(), QRegion(), {});
    return image;
}

// The share of pixels, among those both pictures cover, whose colours differ by more than a little.
double differingShare(const QImage& one, const QImage& other)
{
    const QImage a = one.convertToFormat(QImage::Format_ARGB32);
    const QImage b = other.convertToFormat(QImage::Format_ARGB32);
    int covered = 0;
    int differing = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (qAlpha(p) < 255 || qAlpha(q) < 255) {
                continue;
            }
            ++covered;
            const int difference
                = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            differing += difference > 60 ? 1 : 0;
        }
    }
    return covered == 0 ? 1.0 : static_cast<double>(differing) / covered;
}

}

// The map that takes over a prepared painter shows its last picture, moved and scaled to its own
// view, at once; in the next turn it draws itself in full, the picture a map draws of that view.
TEST(MapView, TheFirstFrameIsThePreparedPictureFittedAndTheNextTheFullMap)
{
    for (const QSize size : { QSize(400, 300), QSize(328, 300), QSize(600, 300), QSize(360, 160), QSize(300, 600) }) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        const MapView holder;
        ASSERT_EQ(MapView::spareMap(), nullptr);
        MapView::prepareSpareMap();
        // The kept picture follows the data that arrives for it.
        ASSERT_TRUE(QTest::qWaitFor(
            [] {
                const MapEngine* spare = MapView::spareMap();
                const MapPicture* picture = MapView::sparePicture();
                if (spare == nullptr || picture == nullptr) {
                    return false;
                }
                QImage now(picture->image.size(), QImage::Format_ARGB32_Premultiplied);
                now.fill(Qt::transparent);
                const_cast<MapEngine*>(spare)->paint(now, now.rect());
                return now == picture->image;
            },
            10000));
        MapView map;
        map.resize(size);
        const QImage first = drawnMap(map);
        QImage direct(size, QImage::Format_ARGB32_Premultiplied);
        direct.fill(Qt::transparent);
        map.engine()->paint(direct, direct.rect());
        EXPECT_LT(differingShare(first, direct), 0.05) << "the first frame shows the same world";
        QCoreApplication::processEvents();
        const QImage settled = drawnMap(map);
        direct.fill(Qt::transparent);
        map.engine()->paint(direct, direct.rect());
        EXPECT_EQ(differingShare(settled, direct), 0) << "after the first frame the map is drawn in full";
        const QString name = QStringLiteral("map-first-frame-%1x%2").arg(size.width()).arg(size.height());
        QDir().mkpath(QStringLiteral(PELMORA_SCREENSHOTS));
        first.save(QStringLiteral(PELMORA_SCREENSHOTS "/") + name + QStringLiteral(".png"));
        settled.save(QStringLiteral(PELMORA_SCREENSHOTS "/") + name + QStringLiteral("-settled.png"));
    }
}

// A map keeps the picture of its view before the last change and shows it again when it comes
// back to that view; whatever the way there, what it shows is what its painter draws of the view.
// (At street level the painter places its labels anew on the second drawing of a view, so the
// steps stay above it.)
TEST(MapView, ShowsWhatItsPainterDrawsAfterEachChangeOfView)
{
    MapView map;
    ASSERT_TRUE(showActive(map, { 400, 300 }));
    // Without the focus frame, the map alone.
    map.clearFocus();
    const auto press = [&map](Qt::Key key) { QTest::keyClick(&map, key); };
    const std::pair<const char*, std::function<void()>> steps[] = {
        { "narrower", [&map] { map.resize(380, 300); } },
        { "back to the first size", [&map] { map.resize(400, 300); } },
        { "panned", [&press] { press(Qt::Key_Right); } },
        { "panned back", [&press] { press(Qt::Key_Left); } },
        { "zoomed in", [&press] { press(Qt::Key_Plus); } },
        { "zoomed out again", [&press] { press(Qt::Key_Minus); } },
        { "taller", [&map] { map.resize(400, 320); } },
        { "back to the first size", [&map] { map.resize(400, 300); } },
    };
    drawnMap(map);
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        const QImage shown = drawnMap(map);
        QImage direct(map.size(), QImage::Format_ARGB32_Premultiplied);
        direct.fill(Qt::transparent);
        map.engine()->paint(direct, direct.rect());
        EXPECT_EQ(differingShare(shown, direct), 0);
    }
}

namespace {

// A tile server on the loopback interface that answers every request with the status line.
class LoopbackTileServer : public QTcpServer {
public:
    explicit LoopbackTileServer(QByteArray statusLine)
        : statusLine_(std::move(statusLine))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                // The answer follows the request's empty line.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    while (socket->canReadLine()) {
                        if (socket->readLine() == "\r\n") {
                            socket->write(statusLine_ + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                            socket->disconnectFromHost();
                            return;
                        }
                    }
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }

private:
    QByteArray statusLine_;
};

}

// The map library asks the tile server for its head: an answer is none, a failed answer or no
// server is its reason.
TEST(MapView, TheTileServerProbeTellsWhetherTilesCanBeHad)
{
    struct Case {
        const char* name;
        QByteArray statusLine;
        bool serverRuns;
        bool answered;
    };
    for (const Case& probeCase : { Case { "an answering server", "HTTP/1.1 200 OK", true, true },
             Case { "a server without tiles", "HTTP/1.1 404 Not Found", true, false },
             Case { "no server", {}, false, false } }) {
        SCOPED_TRACE(probeCase.name);
        LoopbackTileServer server(probeCase.statusLine);
        ASSERT_TRUE(server.isListening());
        const quint16 port = server.serverPort();
        if (!probeCase.serverRuns) {
            server.close();
        }
        std::optional<std::optional<QString>> result;
        MapEngineLibrary::probeTileServer(QUrl(QStringLiteral("http://127.0.0.1:%1/0/0/0.png").arg(port)),
            QStringLiteral("probe test"), 30000, [&result](const std::optional<QString>& error) { result = error; });
        ASSERT_TRUE(QTest::qWaitFor([&result] { return result.has_value(); }, 60000));
        EXPECT_EQ(!result->has_value(), probeCase.answered) << result->value_or(QString()).toStdString();
    }
}
