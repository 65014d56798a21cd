#include "ui/map/MapView.h"

#include <marble/AbstractFloatItem.h>
#include <marble/GeoDataCoordinates.h>
#include <marble/GeoDataLatLonBox.h>
#include <marble/MarbleDirs.h>
#include <marble/MarbleModel.h>
#include <marble/MarbleWidget.h>
#include <marble/RenderPlugin.h>

#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr double pinSpanDegrees = 0.005;
constexpr int pinWidth = 22;
constexpr int pinHeight = 34;
constexpr int tileProbeMilliseconds = 8000;
// The pin's colour is the one colour the map names.
const QColor pinColour(220, 30, 30);

bool themeExists(const QString& themeId)
{
    return !Marble::MarbleDirs::path(QStringLiteral("maps/") + themeId).isEmpty();
}

// "plain" stands for "earth/plain/plain.dgml".
QString themeIdFromSetting(const QString& setting)
{
    if (setting.contains(QLatin1Char('/'))) {
        return setting;
    }
    return QStringLiteral("earth/%1/%1.dgml").arg(setting);
}

// Marble widgets are costly to make and to paint for the first time (their model, their plugins,
// a web view for Marble's own popups), so a map that goes away leaves its widget to the next map.
// One widget is kept for that; it goes before the application does.
QPointer<Marble::MarbleWidget>& spareMarbleWidget()
{
    static QPointer<Marble::MarbleWidget> spare;
    return spare;
}

// Where a new widget looks first; a kept widget is put back there.
struct MarbleViewpoint {
    qreal longitude = 0;
    qreal latitude = 0;
    int radius = 0;
};

std::optional<MarbleViewpoint>& newMarbleViewpoint()
{
    static std::optional<MarbleViewpoint> viewpoint;
    return viewpoint;
}

Marble::MarbleWidget* makeMarbleWidget(QWidget* parent)
{
    auto* marble = new Marble::MarbleWidget(parent);
    for (Marble::RenderPlugin* plugin : marble->renderPlugins()) {
        // The year's eclipses, which the first paint would work out, have nothing to do with a photo's place.
        if (plugin->nameId() == QLatin1String("eclipses")) {
            plugin->setEnabled(false);
        }
    }
    return marble;
}

Marble::MarbleWidget* takeSpareMarbleWidget(QWidget* parent)
{
    QPointer<Marble::MarbleWidget>& spare = spareMarbleWidget();
    Marble::MarbleWidget* marble = spare;
    spare = nullptr;
    if (marble) {
        marble->setParent(parent);
        marble->show();
    }
    return marble;
}

void keepSpareMarbleWidget(Marble::MarbleWidget* marble)
{
    marble->hide();
    marble->setParent(nullptr);
    QPointer<Marble::MarbleWidget>& spare = spareMarbleWidget();
    if (spare) {
        delete marble;
        return;
    }
    // Post routines run last added first: added after the first Marble widget was made, this one
    // runs before the web engine behind Marble's popups closes down.
    static const bool deletedAtTheEnd = [] {
        qAddPostRoutine([] { delete spareMarbleWidget().data(); });
        return true;
    }();
    static_cast<void>(deletedAtTheEnd);
    spare = marble;
}

// Asks the tile server once per run whether tiles can be had; maps that use the online theme
// switch to the offline one when it does not answer.
class TileServerProbe : public QObject {
    Q_OBJECT
public:
    static TileServerProbe& shared()
    {
        static auto* probe = new TileServerProbe;
        return *probe;
    }

    bool hasFailed() const { return unavailable_; }

    void start()
    {
        if (started_) {
            return;
        }
        started_ = true;
        QNetworkRequest request(QUrl(QStringLiteral("https://tile.openstreetmap.org/0/0/0.png")));
        request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Pelmora/" PELMORA_VERSION));
        request.setTransferTimeout(tileProbeMilliseconds);
        QNetworkReply* reply = network_.head(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError) {
                qInfo().noquote() << "Map tiles cannot be had (" + reply->errorString() + "); using the offline map";
                unavailable_ = true;
                Q_EMIT tilesUnavailable();
            }
        });
    }

Q_SIGNALS:
    void tilesUnavailable();

private:
    QNetworkAccessManager network_;
    bool started_ = false;
    bool unavailable_ = false;
};

// The red pin; a click on it opens or closes the callout.
class PinMarker : public QWidget {
public:
    PinMarker(QWidget* parent, std::function<void()> clicked)
        : QWidget(parent)
        , clicked_(std::move(clicked))
    {
        setObjectName(QStringLiteral("mapPin"));
        setFixedSize(pinWidth, pinHeight);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF head(2, 1, width() - 4, width() - 4);
        QPainterPath shape;
        shape.moveTo(width() / 2.0, height() - 1);
        shape.lineTo(head.left() + 3, head.center().y() + head.height() / 3);
        shape.arcTo(head, 215, -250);
        shape.closeSubpath();
        painter.setPen(QPen(pinColour.darker(150), 1));
        painter.setBrush(pinColour);
        painter.drawPath(shape);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(head.center(), head.width() / 6, head.width() / 6);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->pos())) {
            clicked_();
        }
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            clicked_();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> clicked_;
};

}

MapView::MapView(QWidget* parent)
    : QWidget(parent)
    , marble_(takeSpareMarbleWidget(this))
    , opacity_(new QGraphicsOpacityEffect(this))
{
    const bool reused = marble_ != nullptr;
    if (!reused) {
        marble_ = makeMarbleWidget(this);
    }
    setObjectName(QStringLiteral("mapView"));
    marble_->setObjectName(QStringLiteral("marbleMap"));
    marble_->setProjection(Marble::Mercator);
    marble_->setGraphicsEffect(opacity_);
    marble_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(marble_);

    pinMarker_ = new PinMarker(marble_, [this] { toggleCallout(); });
    pinMarker_->hide();

    callout_ = new QFrame(marble_);
    callout_->setObjectName(QStringLiteral("mapPinCallout"));
    callout_->setFrameShape(QFrame::StyledPanel);
    callout_->setAutoFillBackground(true);
    auto* calloutLayout = new QVBoxLayout(callout_);
    calloutLayout->setContentsMargins(6, 4, 6, 4);
    auto* title = new QLabel(callout_);
    title->setObjectName(QStringLiteral("mapPinTitle"));
    auto* apply = new QPushButton(tr("Apply"), callout_);
    apply->setObjectName(QStringLiteral("mapPinApplyButton"));
    calloutLayout->addWidget(title);
    calloutLayout->addWidget(apply);
    callout_->hide();
    connect(apply, &QPushButton::clicked, this, &MapView::applyClicked);

    connect(marble_, &Marble::MarbleWidget::visibleLatLonAltBoxChanged, this, [this] { placePin(); });

    useTheme(chosenThemeId());
    if (themeId() == onlineThemeId()) {
        TileServerProbe& probe = TileServerProbe::shared();
        if (probe.hasFailed()) {
            useTheme(offlineThemeId());
        } else {
            connect(&probe, &TileServerProbe::tilesUnavailable, this, [this] { useTheme(offlineThemeId()); });
            probe.start();
        }
    }

    std::optional<MarbleViewpoint>& viewpoint = newMarbleViewpoint();
    if (!viewpoint) {
        viewpoint = MarbleViewpoint { marble_->centerLongitude(), marble_->centerLatitude(), marble_->radius() };
    } else if (reused) {
        marble_->centerOn(viewpoint->longitude, viewpoint->latitude);
        marble_->setRadius(viewpoint->radius);
    }
}

void MapView::prepareSpareWidget()
{
    if (spareMarbleWidget()) {
        return;
    }
    MapView map;
    map.resize(400, 300);
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
    map.render(&image);
}

MapView::~MapView()
{
    disconnect(marble_, nullptr, this, nullptr);
    marble_->removeEventFilter(this);
    delete pinMarker_;
    delete callout_;
    marble_->setGraphicsEffect(nullptr);
    keepSpareMarbleWidget(marble_);
}

QString MapView::onlineThemeId()
{
    return QStringLiteral("earth/openstreetmap/openstreetmap.dgml");
}

QString MapView::offlineThemeId()
{
    return QStringLiteral("earth/plain/plain.dgml");
}

QString MapView::chosenThemeId()
{
    const QString setting = qEnvironmentVariable("PELMORA_MAP_THEME");
    if (setting.isEmpty()) {
        return onlineThemeId();
    }
    const QString themeId = themeIdFromSetting(setting);
    if (!themeExists(themeId)) {
        qWarning().noquote() << "Map theme" << setting << "not found; using the offline map";
        return offlineThemeId();
    }
    return themeId;
}

QString MapView::themeId() const
{
    return marble_->mapThemeId();
}

void MapView::useTheme(const QString& themeId)
{
    // Only the online theme may download; everything else stays on this machine.
    marble_->model()->setWorkOffline(themeId != onlineThemeId());
    marble_->setMapThemeId(themeId);
    // A theme brings its own choice of these; the map has none of them.
    marble_->setShowOverviewMap(false);
    marble_->setShowScaleBar(false);
    marble_->setShowCompass(false);
    marble_->setShowCrosshairs(false);
    marble_->setShowGrid(false);
    for (Marble::AbstractFloatItem* item : marble_->floatItems()) {
        item->setVisible(item->nameId() == QLatin1String("license"));
    }
    placePin();
}

void MapView::showPin(const MapPin& pin, bool animated)
{
    removeAllPins();
    pin_ = pin;
    setMapOpacity(1.0);
    const double half = pinSpanDegrees / 2;
    marble_->centerOn(Marble::GeoDataLatLonBox(pin.latitude + half, pin.latitude - half, pin.longitude + half,
                          pin.longitude - half, Marble::GeoDataCoordinates::Degree),
        animated);
    pinMarker_->setToolTip(pin.title);
    pinMarker_->setAccessibleName(pin.title);
    callout_->findChild<QLabel*>(QStringLiteral("mapPinTitle"))->setText(pin.title);
    placePin();
}

void MapView::removeAllPins()
{
    pin_.reset();
    pinMarker_->hide();
    callout_->hide();
}

void MapView::setMapOpacity(qreal opacity)
{
    opacity_->setOpacity(opacity);
}

qreal MapView::mapOpacity() const
{
    return opacity_->opacity();
}

void MapView::placePin()
{
    qreal x = 0;
    qreal y = 0;
    if (!pin_ || !marble_->screenCoordinates(pin_->longitude, pin_->latitude, x, y)) {
        pinMarker_->hide();
        callout_->hide();
        return;
    }
    pinMarker_->move(qRound(x) - pinWidth / 2, qRound(y) - pinHeight);
    pinMarker_->show();
    pinMarker_->raise();
    callout_->adjustSize();
    callout_->move(qRound(x) - callout_->width() / 2, std::max(0, qRound(y) - pinHeight - callout_->height() - 2));
}

void MapView::toggleCallout()
{
    if (callout_->isVisible()) {
        callout_->hide();
        return;
    }
    placePin();
    callout_->show();
    callout_->raise();
}

bool MapView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == marble_ && event->type() == QEvent::Resize) {
        placePin();
    }
    return QWidget::eventFilter(watched, event);
}

#include "MapView.moc"
