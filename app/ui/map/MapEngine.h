#pragma once

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QImage;

// What the map widget needs of the map painter: a theme, a viewport (size, centre, globe radius in
// pixels), where a place lands on screen, and drawing into an image. The painter lives in a
// library of its own, loaded when the first map is made, so that starting the program does not
// load the map code and all it links.
class MapEngine {
public:
    // A moving map is drawn at a lower quality.
    enum class Motion { still, moving };

    MapEngine() = default;
    virtual ~MapEngine() = default;
    MapEngine(const MapEngine&) = delete;
    MapEngine& operator=(const MapEngine&) = delete;

    virtual QString themeId() const = 0;
    // Turns to the theme (a theme id such as "earth/plain/plain.dgml"); only a map allowed to go
    // online downloads anything.
    virtual void useTheme(const QString& themeId, bool online) = 0;
    virtual void setSize(QSize size) = 0;
    virtual QSize size() const = 0;
    virtual void setRadius(int radius) = 0;
    virtual int radius() const = 0;
    virtual void centerOn(double longitude, double latitude) = 0;
    virtual double centerLongitude() const = 0;
    virtual double centerLatitude() const = 0;
    // The theme's deepest zoom, in its own units.
    virtual double maximumZoom() const = 0;
    // Where a place is drawn in the viewport; none when it is on the far side or off the map.
    virtual std::optional<QPointF> screenPosition(double longitude, double latitude) const = 0;
    virtual void setMotion(Motion motion) = 0;
    // Draws the viewport's area into the image (which may have a device pixel ratio).
    virtual void paint(QImage& image, const QRect& area) = 0;
    // Called whenever the map would look different when drawn again (data or tiles arrived);
    // replaces the earlier callback.
    virtual void setRepaintNeeded(std::function<void()> needed) = 0;
};

// The map library, loaded on first use; none when it cannot be loaded (the reason is logged once).
namespace MapEngineLibrary {

// A new map painter.
std::unique_ptr<MapEngine> make();
// Whether a theme of that id is installed.
bool hasTheme(const QString& themeId);
// Asks the tile server at the URL for its head, giving up after the time; `done` gets none when it
// answered and why not when it did not, on the main thread. Main thread.
void probeTileServer(const QUrl& url, const QString& userAgent, int timeoutMilliseconds,
    std::function<void(const std::optional<QString>& error)> done);

}

// The entry points the library exports, with C names.
extern "C" {
using MakeMapEngineFunction = MapEngine* (*)();
using MapThemeExistsFunction = bool (*)(const QString& themeId);
using ProbeTileServerFunction = void (*)(const QUrl& url, const QString& userAgent, int timeoutMilliseconds,
    std::function<void(const std::optional<QString>& error)> done);
}
