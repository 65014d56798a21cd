#include "ui/map/MapView.h"

#include "PanelTestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <marble/MarbleWidget.h>

#include <gtest/gtest.h>

namespace {

QWidget* pinOf(MapView& map)
{
    return map.findChild<QWidget*>(QStringLiteral("mapPin"));
}

TEST(MapView, UsesTheThemeTheEnvironmentChooses)
{
    MapView map;
    EXPECT_EQ(map.themeId(), QStringLiteral("earth/plain/plain.dgml"));
    EXPECT_EQ(qEnvironmentVariable("PELMORA_MAP_THEME"), map.themeId());
    // The theme's own choice does not bring the coordinate grid back.
    EXPECT_FALSE(map.marbleWidget()->showGrid());
    EXPECT_FALSE(map.marbleWidget()->showCrosshairs());
}

TEST(MapView, ShowsOnePinCentredAndNoneAfterRemoval)
{
    MapView map;
    ASSERT_TRUE(showActive(map, { 400, 300 }));
    EXPECT_FALSE(pinOf(map)->isVisible());

    map.showPin({ 48.8566, 2.3522, QStringLiteral("Paris") }, false);
    map.showPin({ 51.5074, -0.1278, QStringLiteral("London") }, false);
    ASSERT_TRUE(QTest::qWaitFor([&map] { return pinOf(map)->isVisible(); }));
    EXPECT_EQ(map.findChildren<QWidget*>(QStringLiteral("mapPin")).size(), 1);
    ASSERT_TRUE(map.pin());
    EXPECT_EQ(map.pin()->title, QStringLiteral("London"));
    EXPECT_DOUBLE_EQ(map.mapOpacity(), 1.0);
    const QPoint tip = pinOf(map)->geometry().center() + QPoint(0, pinOf(map)->height() / 2);
    const QPoint centre = map.marbleWidget()->rect().center();
    EXPECT_LE((tip - centre).manhattanLength(), 12) << "the pin stands where the map is centred";
    EXPECT_NEAR(map.marbleWidget()->centerLatitude(), 51.5074, 0.01);
    waitForMapDrawn(map);
    saveScreenshot(map, QStringLiteral("map-pin"));

    map.removeAllPins();
    EXPECT_FALSE(pinOf(map)->isVisible());
    EXPECT_FALSE(map.pin());
    map.setMapOpacity(0.3);
    EXPECT_DOUBLE_EQ(map.mapOpacity(), 0.3);
}

TEST(MapView, ThePinsCalloutAppliesThePlace)
{
    MapView map;
    ASSERT_TRUE(showActive(map, { 400, 300 }));
    QSignalSpy applied(&map, &MapView::applyClicked);
    map.showPin({ 48.8566, 2.3522, QStringLiteral("Paris") }, false);
    ASSERT_TRUE(QTest::qWaitFor([&map] { return pinOf(map)->isVisible(); }));
    QTest::mouseClick(pinOf(map), Qt::LeftButton);
    auto* callout = map.findChild<QWidget*>(QStringLiteral("mapPinCallout"));
    ASSERT_TRUE(callout);
    EXPECT_TRUE(callout->isVisible());
    saveScreenshot(map, QStringLiteral("map-callout"));
    QTest::mouseClick(map.findChild<QPushButton*>(QStringLiteral("mapPinApplyButton")), Qt::LeftButton);
    EXPECT_EQ(applied.count(), 1);
}

}

namespace {

struct Viewpoint {
    qreal longitude;
    qreal latitude;
    int radius;
};

Viewpoint viewpointOf(MapView& map)
{
    const Marble::MarbleWidget* marble = map.marbleWidget();
    return { marble->centerLongitude(), marble->centerLatitude(), marble->radius() };
}

}

// A map made ahead leaves one hidden widget, which the next map takes over.
TEST(MapView, APreparedWidgetIsTheOneTheNextMapTakesOver)
{
    const auto marbleWidgets = [] {
        std::vector<Marble::MarbleWidget*> found;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* marble = qobject_cast<Marble::MarbleWidget*>(widget)) {
                found.push_back(marble);
            }
        }
        return found;
    };
    Marble::MarbleWidget* prepared = nullptr;
    {
        // It takes over whatever widget an earlier map left.
        MapView onScreen;
        MapView::prepareSpareWidget();
        MapView::prepareSpareWidget();
        const std::vector<Marble::MarbleWidget*> made = marbleWidgets();
        ASSERT_EQ(made.size(), 2u);
        prepared = made.front() == onScreen.marbleWidget() ? made.back() : made.front();
        EXPECT_FALSE(prepared->isVisible());
        EXPECT_EQ(prepared->parentWidget(), nullptr);
    }
    EXPECT_EQ(marbleWidgets().size(), 1u);
    MapView map;
    EXPECT_EQ(map.marbleWidget(), prepared);
    EXPECT_EQ(marbleWidgets().size(), 1u);
}

// Maps hand their Marble widget on: the next map takes it over with nothing of the last one's
// place, pin, callout or dimming, and works as a map of its own.
TEST(MapView, TheNextMapTakesOverTheWidgetOfOneGoneClean)
{
    Marble::MarbleWidget* leftBehind = nullptr;
    Viewpoint start {};
    qreal startOpacity = 0;
    {
        MapView first;
        start = viewpointOf(first);
        startOpacity = first.mapOpacity();
        ASSERT_TRUE(showActive(first, { 400, 300 }));
        first.showPin({ 48.8566, 2.3522, QStringLiteral("Paris") }, false);
        ASSERT_TRUE(QTest::qWaitFor([&first] { return pinOf(first)->isVisible(); }));
        QTest::mouseClick(pinOf(first), Qt::LeftButton);
        first.setMapOpacity(0.3);
        leftBehind = first.marbleWidget();
    }

    MapView second;
    EXPECT_EQ(second.marbleWidget(), leftBehind);
    const Viewpoint taken = viewpointOf(second);
    EXPECT_DOUBLE_EQ(taken.longitude, start.longitude);
    EXPECT_DOUBLE_EQ(taken.latitude, start.latitude);
    EXPECT_EQ(taken.radius, start.radius);
    ASSERT_TRUE(showActive(second, { 400, 300 }));
    EXPECT_FALSE(second.pin());
    EXPECT_EQ(second.findChildren<QWidget*>(QStringLiteral("mapPin")).size(), 1);
    EXPECT_EQ(second.findChildren<QWidget*>(QStringLiteral("mapPinCallout")).size(), 1);
    EXPECT_FALSE(pinOf(second)->isVisible());
    EXPECT_FALSE(second.findChild<QWidget*>(QStringLiteral("mapPinCallout"))->isVisible());
    EXPECT_DOUBLE_EQ(second.mapOpacity(), startOpacity);
    EXPECT_EQ(second.themeId(), QStringLiteral("earth/plain/plain.dgml"));
    EXPECT_FALSE(second.marbleWidget()->showGrid());
    // Empty and dimmed, it is still drawn, as a new map is.
    second.setMapOpacity(0.3);
    const QColor background = second.palette().color(QPalette::Window);
    EXPECT_TRUE(QTest::qWaitFor(
        [&second, background] { return second.grab().toImage().pixelColor(2, 2) != background; }, 5000));
    saveScreenshot(second, QStringLiteral("map-taken-over-empty"));

    QSignalSpy applied(&second, &MapView::applyClicked);
    second.showPin({ 51.5074, -0.1278, QStringLiteral("London") }, false);
    ASSERT_TRUE(QTest::qWaitFor([&second] { return pinOf(second)->isVisible(); }));
    EXPECT_NEAR(second.marbleWidget()->centerLatitude(), 51.5074, 0.01);
    QTest::mouseClick(pinOf(second), Qt::LeftButton);
    EXPECT_EQ(second.findChild<QLabel*>(QStringLiteral("mapPinTitle"))->text(), QStringLiteral("London"));
    QTest::mouseClick(second.findChild<QPushButton*>(QStringLiteral("mapPinApplyButton")), Qt::LeftButton);
    EXPECT_EQ(applied.count(), 1);
    waitForMapDrawn(second);
    saveScreenshot(second, QStringLiteral("map-taken-over"));

    // A map made while the other is still there has a widget of its own.
    MapView third;
    EXPECT_NE(third.marbleWidget(), second.marbleWidget());
}
