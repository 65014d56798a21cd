#pragma once

#include "view/MapPin.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QFrame;
class QGraphicsOpacityEffect;

namespace Marble {
class MarbleWidget;
}

// Our one way to a map: a Marble map widget that shows at most one titled red pin, centred with a
// span of 0.005 degrees each way (street level), and can be dimmed. A click on the pin opens its
// callout with the pin's title and an "Apply" button.
//
// The map theme: PELMORA_MAP_THEME when set (a theme id such as "earth/plain/plain.dgml", or a
// theme folder name such as "plain"), else OpenStreetMap with its attribution shown; when no tile
// server answers, the offline theme. The offline theme never goes to the network.
//
// A map that goes away leaves its Marble widget to the next map made, which takes it over as new
// (making one and painting it the first time is slow); one such widget is kept.
class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);
    ~MapView() override;

    // Replaces any pin by this one, centres the map on it and makes the map opaque.
    void showPin(const MapPin& pin, bool animated);
    void removeAllPins();
    const OptionalMapPin& pin() const { return pin_; }

    void setMapOpacity(qreal opacity);
    qreal mapOpacity() const;

    QString themeId() const;
    Marble::MarbleWidget* marbleWidget() const { return marble_; }

    static QString onlineThemeId();
    static QString offlineThemeId();
    // The theme a new map starts with.
    static QString chosenThemeId();
    // Makes a map and draws it once off screen, then keeps its widget for the next map, which then
    // opens without the wait; nothing when a widget is kept already.
    static void prepareSpareWidget();

Q_SIGNALS:
    // The callout's Apply button was clicked.
    void applyClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void useTheme(const QString& themeId);
    void placePin();
    void toggleCallout();

    Marble::MarbleWidget* marble_;
    QGraphicsOpacityEffect* opacity_;
    QWidget* pinMarker_;
    QFrame* callout_;
    OptionalMapPin pin_;
};
