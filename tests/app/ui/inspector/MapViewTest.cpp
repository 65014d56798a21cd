#include "ui/map/MapView.h"

#include "PanelTestSupport.h"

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
}

TEST(MapView, ShowsOnePinCentredAndNoneAfterRemoval)
{
    MapView map;
    ASSERT_TRUE(showActive(map, { 400, 300 }));
    EXPECT_FALSE(pinOf(map)->isVisible());

    map.showPin({ 48.8566, 2.3522, QStringLiteral("Paris") }, false);
    map.showPin({ 51.5074, -0.1278, QStringLiteral("London") }, false);
    QTRY_VERIFY(pinOf(map)->isVisible());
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
    QTRY_VERIFY(pinOf(map)->isVisible());
    QTest::mouseClick(pinOf(map), Qt::LeftButton);
    auto* callout = map.findChild<QWidget*>(QStringLiteral("mapPinCallout"));
    ASSERT_TRUE(callout);
    EXPECT_TRUE(callout->isVisible());
    saveScreenshot(map, QStringLiteral("map-callout"));
    QTest::mouseClick(map.findChild<QPushButton*>(QStringLiteral("mapPinApplyButton")), Qt::LeftButton);
    EXPECT_EQ(applied.count(), 1);
}

}
