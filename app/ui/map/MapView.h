#pragma once

#include "ui/map/MapEngine.h"
#include "view/MapPin.h"

#include <QImage>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QFrame;
class QPushButton;
class QVariantAnimation;

// Where a map looks: its centre in degrees and the radius of the globe in pixels.
struct MapViewpoint {
    double longitude = 0;
    double latitude = 0;
    double radius = 0;
};

inline bool operator==(const MapViewpoint& one, const MapViewpoint& other)
{
    return one.longitude == other.longitude && one.latitude == other.latitude && one.radius == other.radius;
}

// A picture of a map in a theme, drawn from a viewpoint; up to date while it shows all the map's
// painter has (no data arrived since) at full quality.
struct MapPicture {
    QImage image;
    QString themeId;
    MapViewpoint viewpoint;
    bool upToDate = false;
};

// Our one way to a map: a map painter (MapEngine: Marble's map) drawn into a widget of ours, which
// shows at most one titled red pin, centred with a span of 0.005 degrees each way (street level),
// and can be dimmed.
// A drag pans the map, the wheel and the + and - keys zoom it, the arrow keys pan it. A click on
// the pin opens its callout with the pin's title and, where the map offers it, an "Apply" button
// (a pin with a blank title and without Apply has no callout). Without a pin a new map shows the
// whole world; a map whose pin goes stays where it was.
//
// The map theme: PELMORA_MAP_THEME when set (a theme id such as "earth/plain/plain.dgml", or a
// theme folder name such as "plain"), else OpenStreetMap with its attribution shown; when no tile
// server answers, the offline theme. The offline theme never goes to the network.
//
// A map that goes away leaves its painter to the next map made, which takes it over as new
// (making one and painting it the first time is slow); one such painter is kept, with the last
// picture it drew. The next map shows that picture as its first frame: as it is when it is up to
// date and of the same view, else moved and scaled to its own view, drawing itself in full in the
// turn after. A map keeps the picture of its view before the last change of view too, and shows it
// again when it comes back to that view with nothing new to draw (a pane that changes its width
// with the scene and back). The first map made loads the painter's library; without it a map
// shows the sea alone.
class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget* parent = nullptr);
    ~MapView() override;

    // Replaces any pin by this one, centres the map on it and makes the map opaque.
    void showPin(const MapPin& pin, bool animated);
    void removeAllPins();
    const OptionalMapPin& pin() const { return pin_; }

    // Whether the pin's callout has the "Apply" button (applyClicked); without it the callout
    // shows the title alone. Off until set.
    void setApplyOffered(bool offered);

    void setMapOpacity(qreal opacity);
    qreal mapOpacity() const { return opacity_; }

    QString themeId() const;
    // Where the map looks: its centre in degrees and the radius of the globe in pixels.
    qreal centerLongitude() const;
    qreal centerLatitude() const;
    int radius() const;
    // Where a place is drawn in the widget; none when it is out of sight.
    std::optional<QPointF> screenPosition(double latitude, double longitude) const;
    MapEngine* engine() const { return map_.get(); }

    static QString onlineThemeId();
    static QString offlineThemeId();
    // The theme a new map starts with.
    static QString chosenThemeId();
    // Makes a map and draws it once off screen, then keeps it for the next map, which then opens
    // without the wait; nothing when a map is kept already.
    static void prepareSpareMap();
    // The painter kept for the next map, if any.
    static const MapEngine* spareMap();
    // The last picture that painter drew, as it would look now once the current turn's data is in.
    static const MapPicture* sparePicture();

Q_SIGNALS:
    // The callout's Apply button was clicked.
    void applyClicked();

protected:
    QSize sizeHint() const override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the map keeps in view as its size changes: the whole world, the pin, or where the
    // user moved it.
    enum class Framing { world, pin, user };
    using Viewpoint = MapViewpoint;

    void useTheme(const QString& themeId);
    // Centres the map there at that radius, within the world's bounds and the theme's zoom.
    void lookAt(double longitude, double latitude, double radius);
    Viewpoint viewpoint() const;
    Viewpoint pinViewpoint(const MapPin& pin) const;
    void frame();
    void panBy(QPointF offset);
    void zoomBy(double factor, QPointF fixedPoint);
    void fly(double progress);
    void stopFlight();
    void mapChanged();
    void drawFrame();
    // Makes the earlier picture the frame where it shows this view as it is; for the first frame,
    // one moved and scaled to this view, the map in full following. False when there is none.
    bool useEarlierPicture();
    bool fitsThisView(const MapPicture& picture) const;
    void placePin();
    void toggleCallout();

    std::unique_ptr<MapEngine> map_;
    // The map as last drawn, shown at the map's opacity.
    MapPicture frame_;
    bool frameStale_ = true;
    // The frame before the last change of view, or the picture the painter came with.
    std::optional<MapPicture> earlier_;
    bool firstFrame_ = true;
    qreal opacity_ = 1.0;
    Framing framing_ = Framing::world;
    std::optional<QPointF> dragFrom_;
    QVariantAnimation* flight_;
    // The start-up trace notes the first frame of the first map made for a window.
    bool tracesFirstFrame_ = false;
    Viewpoint flightFrom_;
    Viewpoint flightTo_;
    QWidget* pinMarker_;
    QFrame* callout_;
    QPushButton* applyButton_;
    OptionalMapPin pin_;
};
