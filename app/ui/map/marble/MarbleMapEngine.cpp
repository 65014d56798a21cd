#include "ui/map/marble/MarbleMapEngine.h"

#include <marble/AbstractFloatItem.h>
#include <marble/GeoPainter.h>
#include <marble/MarbleDirs.h>
#include <marble/MarbleMap.h>
#include <marble/MarbleModel.h>
#include <marble/RenderPlugin.h>
#include <marble/ViewportParams.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>

#include <utility>

namespace {

// The Marble plugins our maps use: the attribution, and the readers of the files the installed
// map themes draw from (placemark caches, polygon and point files, KML, OpenStreetMap vector
// tiles). Marble would otherwise load each of its sixty or so plugins, with the libraries they
// link, for every map: online services, routing, positioning, satellites and tools that a map of
// ours never shows.
constexpr const char* usedPlugins[] = { "License", "CachePlugin", "Pn2Plugin", "PntPlugin", "KmlPlugin", "OsmPlugin" };

// Whether the folder holds a link to each used plugin that is installed.
bool linksAllUsedPlugins(const QDir& folder, const QDir& installed)
{
    for (const char* plugin : usedPlugins) {
        const QString file = QStringLiteral("%1.so").arg(QLatin1String(plugin));
        if (installed.exists(file)
            && QDir::cleanPath(QFileInfo(folder.filePath(file)).symLinkTarget())
                != QDir::cleanPath(installed.filePath(file))) {
            return false;
        }
    }
    return true;
}

// Points Marble at a folder of links to the used plugins alone, kept in the user's cache and made
// anew when the installed plugins moved. A new folder is made beside it and renamed into place, so
// that programs starting at once never see one half made. Where no such folder can be had, Marble
// loads all its plugins.
void loadOnlyUsedPlugins()
{
    const QDir installed(Marble::MarbleDirs::pluginSystemPath());
    if (!std::any_of(std::begin(usedPlugins), std::end(usedPlugins), [&installed](const char* plugin) {
            return installed.exists(QStringLiteral("%1.so").arg(QLatin1String(plugin)));
        })) {
        return;
    }
    const QString cache
        = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/pelmora");
    const QDir folder(cache + QStringLiteral("/map-plugins"));
    if (!linksAllUsedPlugins(folder, installed)) {
        QDir().mkpath(cache);
        QTemporaryDir made(cache + QStringLiteral("/map-plugins-XXXXXX"));
        bool linked = made.isValid();
        for (const char* plugin : usedPlugins) {
            const QString file = QStringLiteral("%1.so").arg(QLatin1String(plugin));
            linked = linked && (!installed.exists(file) || QFile::link(installed.filePath(file), made.filePath(file)));
        }
        if (linked) {
            QDir(folder).removeRecursively();
            if (QDir().rename(made.path(), folder.path())) {
                made.setAutoRemove(false);
            }
        }
    }
    if (!linksAllUsedPlugins(folder, installed)) {
        qWarning().noquote() << "No folder of the map's plugins could be made in" << cache
                             << "; the map loads all of Marble's plugins";
        return;
    }
    Marble::MarbleDirs::setMarblePluginPath(folder.path());
}

void prepareMarble()
{
    static const bool prepared = [] {
        loadOnlyUsedPlugins();
        return true;
    }();
    static_cast<void>(prepared);
}

class MarbleMapEngine final : public MapEngine {
public:
    MarbleMapEngine()
    {
        map_.setProjection(Marble::Mercator);
        map_.setMapQualityForViewContext(Marble::HighQuality, Marble::Still);
        map_.setMapQualityForViewContext(Marble::LowQuality, Marble::Animation);
        for (Marble::RenderPlugin* plugin : map_.renderPlugins()) {
            // The year's eclipses, which the first paint would work out, have nothing to do with a
            // photo's place.
            if (plugin->nameId() == QLatin1String("eclipses")) {
                plugin->setEnabled(false);
            }
        }
        // What the map says while its view is being changed here is no news to the caller.
        QObject::connect(&map_, &Marble::MarbleMap::repaintNeeded, [this] {
            if (repaintNeeded_ && !changingView_) {
                repaintNeeded_();
            }
        });
    }

    Marble::MarbleMap& map() { return map_; }

    QString themeId() const override { return map_.mapThemeId(); }

    void useTheme(const QString& themeId, bool online) override
    {
        if (map_.mapThemeId() == themeId) {
            return;
        }
        const QScopedValueRollback<bool> changing(changingView_, true);
        map_.model()->setWorkOffline(!online);
        map_.setMapThemeId(themeId);
        // A theme brings its own choice of these; the map has none of them.
        map_.setShowOverviewMap(false);
        map_.setShowScaleBar(false);
        map_.setShowCompass(false);
        map_.setShowCrosshairs(false);
        map_.setShowGrid(false);
        for (Marble::AbstractFloatItem* item : map_.floatItems()) {
            item->setVisible(item->nameId() == QLatin1String("license"));
        }
    }

    void setSize(QSize size) override
    {
        const QScopedValueRollback<bool> changing(changingView_, true);
        map_.setSize(size);
    }
    QSize size() const override { return map_.size(); }
    void setRadius(int radius) override
    {
        const QScopedValueRollback<bool> changing(changingView_, true);
        map_.setRadius(radius);
    }
    int radius() const override { return map_.radius(); }
    void centerOn(double longitude, double latitude) override
    {
        const QScopedValueRollback<bool> changing(changingView_, true);
        map_.centerOn(longitude, latitude);
    }
    double centerLongitude() const override { return map_.centerLongitude(); }
    double centerLatitude() const override { return map_.centerLatitude(); }
    double maximumZoom() const override { return map_.maximumZoom(); }

    std::optional<QPointF> screenPosition(double longitude, double latitude) const override
    {
        qreal x = 0;
        qreal y = 0;
        if (!map_.screenCoordinates(longitude, latitude, x, y)) {
            return std::nullopt;
        }
        return QPointF(x, y);
    }

    void setMotion(Motion motion) override
    {
        const QScopedValueRollback<bool> changing(changingView_, true);
        map_.setViewContext(motion == Motion::moving ? Marble::Animation : Marble::Still);
    }

    void paint(QImage& image, const QRect& area) override
    {
        Marble::GeoPainter painter(&image, map_.viewport(), map_.mapQuality());
        map_.paint(painter, area);
    }

    void setRepaintNeeded(std::function<void()> needed) override { repaintNeeded_ = std::move(needed); }

private:
    Marble::MarbleMap map_;
    // Set while the view is being changed.
    bool changingView_ = false;
    std::function<void()> repaintNeeded_;
};

}

MapEngine* pelmoraMakeMapEngine()
{
    prepareMarble();
    return new MarbleMapEngine;
}

bool pelmoraMapThemeExists(const QString& themeId)
{
    prepareMarble();
    return !Marble::MarbleDirs::path(QStringLiteral("maps/") + themeId).isEmpty();
}

void pelmoraProbeTileServer(const QUrl& url, const QString& userAgent, int timeoutMilliseconds,
    std::function<void(const std::optional<QString>& error)> done)
{
    // Made once and never destroyed, as the maps it serves.
    static auto* const network = new QNetworkAccessManager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent);
    request.setTransferTimeout(timeoutMilliseconds);
    QNetworkReply* reply = network->head(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
        reply->deleteLater();
        done(reply->error() == QNetworkReply::NoError ? std::nullopt : std::optional<QString>(reply->errorString()));
    });
}

Marble::MarbleMap* marbleMapOf(MapEngine& engine)
{
    auto* marble = dynamic_cast<MarbleMapEngine*>(&engine);
    return marble != nullptr ? &marble->map() : nullptr;
}
