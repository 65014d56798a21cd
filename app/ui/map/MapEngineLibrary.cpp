/*
 * Gives the program its map painters and keeps the library behind them out of memory until one of
 * the calls here first needs it. Each call fetches the same table of entry points, filled once by
 * load. The table is either complete or empty. When it is empty, make hands out a plain
 * sea-coloured map, hasTheme finds nothing and probeTileServer reports an error.
 */
#include "ui/map/MapEngine.h"

#include "base/ProgramLibrary.h"

#include <QDebug>
#include <QImage>

namespace {

// The map without its library: the sea, and no place on it.
class BlankMapEngine final : public MapEngine {
public:
    // The setters only store their values, so that a view reading back its centre, radius or theme
    // gets what it set.
    QString themeId() const override { return themeId_; }
    void useTheme(const QString& themeId, bool) override { themeId_ = themeId; }
    void setSize(QSize size) override { size_ = size; }
    QSize size() const override { return size_; }
    void setRadius(int radius) override { radius_ = radius; }
    int radius() const override { return radius_; }
    void centerOn(double longitude, double latitude) override
    {
        longitude_ = longitude;
        latitude_ = latitude;
    }
    double centerLongitude() const override { return longitude_; }
    double centerLatitude() const override { return latitude_; }
    // In MapView::lookAt zero gives a largest radius of e^0 = 1, which is raised to the smallest
    // one, so this map cannot be zoomed.
    double maximumZoom() const override { return 0; }
    // With no position for any place, the view keeps its pin hidden.
    std::optional<QPointF> screenPosition(double, double) const override { return std::nullopt; }
    void setMotion(Motion) override { }
    void paint(QImage& image, const QRect&) override { image.fill(QColor(0x99, 0xb3, 0xcc)); }
    void setRepaintNeeded(std::function<void()>) override { }

private:
    QString themeId_;
    QSize size_;
    int radius_ = 1;
    double longitude_ = 0;
    double latitude_ = 0;
};

struct LoadedLibrary {
    MakeMapEngineFunction make = nullptr;
    MapThemeExistsFunction themeExists = nullptr;
    ProbeTileServerFunction probeTileServer = nullptr;
};

LoadedLibrary load()
{
    static ProgramLibrary library(QStringLiteral(PELMORA_MAP_LIBRARY));
    const LoadedLibrary loaded { reinterpret_cast<MakeMapEngineFunction>(library.resolve("pelmoraMakeMapEngine")),
        reinterpret_cast<MapThemeExistsFunction>(library.resolve("pelmoraMapThemeExists")),
        reinterpret_cast<ProbeTileServerFunction>(library.resolve("pelmoraProbeTileServer")) };
    // One missing entry point discards all three, so a caller may test just the pointer it is
    // about to use.
    if (loaded.make == nullptr || loaded.themeExists == nullptr || loaded.probeTileServer == nullptr) {
        qWarning().noquote() << "The map library could not be loaded ("
                + (library.error().isEmpty() ? QStringLiteral("its entry points are missing") : library.error())
                + "); maps show no land";
        return {};
    }
    return loaded;
}

const LoadedLibrary& library()
{
    // The static is set on the first call and keeps a failure too: loading is not tried again and
    // the warning appears once.
    static const LoadedLibrary loaded = load();
    return loaded;
}

}

namespace MapEngineLibrary {

std::unique_ptr<MapEngine> make()
{
    const LoadedLibrary& loaded = library();
    if (loaded.make == nullptr) {
        return std::make_unique<BlankMapEngine>();
    }
    // The library hands over a raw pointer; from here the caller owns the painter.
    return std::unique_ptr<MapEngine>(loaded.make());
}

bool hasTheme(const QString& themeId)
{
    const LoadedLibrary& loaded = library();
    return loaded.themeExists != nullptr && loaded.themeExists(themeId);
}

void probeTileServer(const QUrl& url, const QString& userAgent, int timeoutMilliseconds,
    std::function<void(const std::optional<QString>& error)> done)
{
    const LoadedLibrary& loaded = library();
    if (loaded.probeTileServer == nullptr) {
        // Here `done` runs before this function returns, so a caller must be ready for the answer
        // when it makes the call.
        done(QStringLiteral("the map library could not be loaded"));
        return;
    }
    loaded.probeTileServer(url, userAgent, timeoutMilliseconds, std::move(done));
}

}
