/*
 * Shows a map that can be dragged, zoomed and flown to a pin. Changes of view end in lookAt, which
 * limits radius and centre, sets them on the painter and calls mapChanged; that marks the frame
 * stale, and the next paintEvent reuses a kept picture or has drawFrame draw a new one. Painter
 * and picture outlive the view: the destructor leaves them in a single spare slot for the next
 * constructor to take. One probe per run decides whether maps on the online theme must turn to the
 * offline one.
 */
#include "ui/map/MapView.h"

#include "ui/widgets/FocusFrame.h"
#include "view/WidgetServices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The stretch of longitude and latitude, in degrees, that pinViewpoint fits into the view around a
// pin.
constexpr double pinSpanDegrees = 0.005;
constexpr int pinWidth = 22;
constexpr int pinHeight = 34;
constexpr int tileProbeMilliseconds = 8000;
constexpr int flightMilliseconds = 400;
// One notch of the wheel, or one key press, doubles or halves the scale.
constexpr double zoomStep = 2.0;
// Without a place the world is shown a little north of the equator, where most land lies.
constexpr double worldLatitude = 20.0;
// A theme's zoom levels are 200 times the natural logarithm of the globe's radius in pixels.
constexpr double zoomPerLogRadius = 200.0;
// The pin's colour is the one colour the map names.
const QColor pinColour(220, 30, 30);

// "plain" stands for "earth/plain/plain.dgml".
QString themeIdFromSetting(const QString& setting)
{
    if (setting.contains(QLatin1Char('/'))) {
        return setting;
    }
    return QStringLiteral("earth/%1/%1.dgml").arg(setting);
}

// The map is drawn in the Mercator projection: 360 degrees of longitude are four radii wide, and
// the map ends where its height equals its width (85.05 degrees north and south).
namespace Mercator {

    constexpr double edgeY = M_PI;

    double pixelsPerRadian(double radius)
    {
        // 2π radians of longitude span four radii, so one radian takes 2r/π pixels: about 63.7 at
        // radius 100.
        return 2 * radius / M_PI;
    }

    double yOfLatitude(double latitude)
    {
        // The clamp keeps the tangent and logarithm finite at the poles.
        const double limited = std::clamp(latitude, -89.9, 89.9) * M_PI / 180;
        return std::log(std::tan(M_PI / 4 + limited / 2));
    }

    double latitudeOfY(double y)
    {
        return (2 * std::atan(std::exp(y)) - M_PI / 2) * 180 / M_PI;
    }

    double wrappedLongitude(double longitude)
    {
        // The remainder lies from -180 to 180, so 190 becomes -170. Turning -180 into 180 gives
        // that meridian a single value.
        const double wrapped = std::remainder(longitude, 360.0);
        return wrapped == -180 ? 180 : wrapped;
    }

    // The latitude nearest the given one at which a view of that height stays on the map.
    double latitudeInView(double latitude, double radius, int viewHeight)
    {
        // How far the centre may lie from the equator, in Mercator units. At radius 100 the map is
        // 400 pixels high; a view of 200 leaves a reach of π/2, about 66.5 degrees. A view as high
        // as the map or higher is centred on the equator.
        const double reach = edgeY - viewHeight / 2.0 / pixelsPerRadian(radius);
        if (reach <= 0) {
            return 0;
        }
        return latitudeOfY(std::clamp(yOfLatitude(latitude), -reach, reach));
    }

}

// Making a map painter (its model, its plugins) and painting it the first time is slow, so a map
// that goes away leaves its painter to the next. One is kept for that; it goes before the
// application does, with the picture kept beside it (`MapView::sparePicture`).
MapEngine*& spareEngine()
{
    // A raw pointer, so that the painter's end is set by the routine registered in keepSpareEngine
    // and not by the destruction of statics.
    static MapEngine* spare = nullptr;
    return spare;
}

// The last picture the kept painter drew, if any.
std::optional<MapPicture>& sparePicture()
{
    static std::optional<MapPicture> picture;
    return picture;
}

std::unique_ptr<MapEngine> takeSpareEngine()
{
    // The slot is emptied in the same step, so two maps cannot share one painter.
    return std::unique_ptr<MapEngine>(std::exchange(spareEngine(), nullptr));
}

std::optional<MapPicture> takeSparePicture()
{
    return std::exchange(sparePicture(), std::nullopt);
}

MapViewpoint viewpointOf(const MapEngine& map)
{
    return { map.centerLongitude(), map.centerLatitude(), static_cast<double>(map.radius()) };
}

// Draws the kept painter's picture again, as it would look now.
void redrawSparePicture()
{
    MapEngine* spare = spareEngine();
    if (spare == nullptr) {
        return;
    }
    // There is no widget here to ask for the pixel ratio, so the one of the last picture is kept,
    // or 1 without a picture.
    const qreal ratio = sparePicture() ? sparePicture()->image.devicePixelRatio() : 1.0;
    QImage image((QSizeF(spare->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    spare->paint(image, QRect(QPoint(0, 0), spare->size()));
    sparePicture() = MapPicture { image, spare->themeId(), viewpointOf(*spare), true };
}

void keepSpareEngine(std::unique_ptr<MapEngine> map, std::optional<MapPicture> picture)
{
    // The slot holds one painter. When it is taken, the one passed in is destroyed on return
    // together with its picture.
    if (spareEngine() != nullptr) {
        return;
    }
    // Initialising the static registers the clean-up once, however many painters pass through the
    // slot.
    static const bool deletedAtTheEnd = [] {
        qAddPostRoutine([] {
            sparePicture().reset();
            delete std::exchange(spareEngine(), nullptr);
        });
        return true;
    }();
    static_cast<void>(deletedAtTheEnd);
    spareEngine() = map.release();
    sparePicture() = std::move(picture);
    // Without a picture there is nothing to keep current, so the painter stays without a callback.
    if (!sparePicture()) {
        return;
    }
    // Data that arrives while it is kept (tiles, places) changes its picture: drawn again once the
    // turn's arrivals are in.
    spareEngine()->setRepaintNeeded([] {
        if (sparePicture()) {
            sparePicture()->upToDate = false;
        }
        static bool redrawDue = false;
        // The first arrival queues one redraw and later ones join it until it runs.
        if (!std::exchange(redrawDue, true)) {
            QTimer::singleShot(0, qApp, [] {
                redrawDue = false;
                // A new map may have taken painter and picture since the redraw was queued; then
                // there is nothing to draw.
                if (sparePicture()) {
                    redrawSparePicture();
                }
            });
        }
    });
}

// Only the online theme may download; everything else stays on this machine.
void applyTheme(MapEngine& map, const QString& themeId)
{
    map.useTheme(themeId, themeId == MapView::onlineThemeId());
}

// The kept map turns to the offline theme too, and is drawn once with it, so that the next map
// opens without loading and drawing that theme first.
void useOfflineThemeForSpareMap()
{
    MapEngine* spare = spareEngine();
    // Only a painter on the online theme has to change; one on another theme keeps its picture.
    if (spare == nullptr || spare->themeId() != MapView::onlineThemeId()) {
        return;
    }
    applyTheme(*spare, MapView::offlineThemeId());
    redrawSparePicture();
}

// Asks the tile server once per run whether tiles can be had; maps that use the online theme
// switch to the offline one when it does not answer.
class TileServerProbe : public QObject {
    Q_OBJECT
public:
    static TileServerProbe& shared()
    {
        // Never deleted, so the `this` held by the callback below stays valid whenever the answer
        // comes.
        static auto* probe = new TileServerProbe;
        return *probe;
    }

    bool hasFailed() const { return unavailable_; }

    void start()
    {
        // Later maps call this too; the flag keeps it to one request per run, whatever the answer.
        if (started_) {
            return;
        }
        started_ = true;
        MapEngineLibrary::probeTileServer(QUrl(QStringLiteral("https://tile.openstreetmap.org/0/0/0.png")),
            QStringLiteral("Pelmora/" PELMORA_VERSION), tileProbeMilliseconds,
            [this](const std::optional<QString>& error) {
                if (!error) {
                    return;
                }
                qInfo().noquote() << "Map tiles cannot be had (" + *error + "); using the offline map";
                // Set before the signal: maps made from now on read the flag, maps already there
                // get the signal. The spare painter has no view to receive it and is switched
                // directly.
                unavailable_ = true;
                useOfflineThemeForSpareMap();
                Q_EMIT tilesUnavailable();
            });
    }

Q_SIGNALS:
    void tilesUnavailable();

private:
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
        // The pin is reached with the Tab key; a mouse click does not move the focus to it.
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The head is a circle of 18 pixels in the widget of 22 by 34. The outline starts at the
        // tip (11, 33), goes up to the lower left of the head, runs clockwise over the top from
        // 215 to -35 degrees and closes back to the tip.
        const QRectF head(2, 1, width() - 4, width() - 4);
        QPainterPath shape;
        shape.moveTo(width() / 2.0, height() - 1);
        shape.lineTo(head.left() + 3, head.center().y() + head.height() / 3);
        shape.arcTo(head, 215, -250);
        shape.closeSubpath();
        // With the keyboard focus the pin is outlined in the highlight colour.
        painter.setPen(hasFocus() ? QPen(palette().color(QPalette::Highlight), 2) : QPen(pinColour.darker(150), 1));
        painter.setBrush(pinColour);
        painter.drawPath(shape);
        painter.setBrush(Qt::white);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(head.center(), head.width() / 6, head.width() / 6);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // A press on the pin is the pin's, not the start of a drag of the map below.
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the pin does not count, so a press can be taken back by moving away
        // first.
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
        // The base class ignores the key, which passes it to the map: the arrows still move the
        // map while the pin has the focus.
        QWidget::keyPressEvent(event);
    }

private:
    std::function<void()> clicked_;
};

}

MapView::MapView(QWidget* parent)
    : QWidget(parent)
    , flight_(new QVariantAnimation(this))
{
    // The map made ahead has no parent; the first one with a parent is the first scene's.
    static bool firstForAWindow = true;
    // The flag comes last in the condition, so that a map without a parent, or a run without
    // tracing, does not use it up.
    tracesFirstFrame_ = parent != nullptr && StartupTrace::isEnabled() && std::exchange(firstForAWindow, false);
    if (tracesFirstFrame_) {
        StartupTrace::mark("first map making");
    }
    // Painter and picture are taken together: the picture shows this painter's last view and may
    // serve as the first frame.
    map_ = takeSpareEngine();
    earlier_ = takeSparePicture();
    if (!map_) {
        map_ = MapEngineLibrary::make();
    }
    setObjectName(QStringLiteral("mapView"));
    setAccessibleName(tr("Map"));
    setFocusPolicy(Qt::WheelFocus);
    setCursor(Qt::OpenHandCursor);

    // Pin and callout must exist before the first useTheme and frame() below, since both reach
    // placePin, which uses them.
    pinMarker_ = new PinMarker(this, [this] { toggleCallout(); });
    pinMarker_->hide();

    callout_ = new QFrame(this);
    callout_->setObjectName(QStringLiteral("mapPinCallout"));
    callout_->setFrameShape(QFrame::StyledPanel);
    callout_->setAutoFillBackground(true);
    callout_->setCursor(Qt::ArrowCursor);
    auto* calloutLayout = new QVBoxLayout(callout_);
    calloutLayout->setContentsMargins(6, 4, 6, 4);
    auto* title = new QLabel(callout_);
    title->setObjectName(QStringLiteral("mapPinTitle"));
    applyButton_ = new QPushButton(tr("Apply"), callout_);
    applyButton_->setObjectName(QStringLiteral("mapPinApplyButton"));
    applyButton_->hide();
    calloutLayout->addWidget(title);
    calloutLayout->addWidget(applyButton_);
    callout_->hide();
    connect(applyButton_, &QPushButton::clicked, this, &MapView::applyClicked);

    flight_->setDuration(flightMilliseconds);
    flight_->setEasingCurve(QEasingCurve::InOutQuad);
    flight_->setStartValue(0.0);
    flight_->setEndValue(1.0);
    connect(flight_, &QVariantAnimation::valueChanged, this,
        [this](const QVariant& progress) { fly(progress.toDouble()); });
    // Sent only when the flight reaches its end. A flight cut short by stopFlight does the same
    // steps there.
    connect(flight_, &QVariantAnimation::finished, this, [this] {
        map_->setMotion(MapEngine::Motion::still);
        mapChanged();
    });

    // Replaces the callback the painter had while it was kept. It holds `this`, so the destructor
    // has to clear it. Both pictures lose their mark, so neither passes for current any more.
    map_->setRepaintNeeded([this] {
        frameStale_ = true;
        frame_.upToDate = false;
        if (earlier_) {
            earlier_->upToDate = false;
        }
        update();
    });

    map_->setSize(size());
    const QString chosen = chosenThemeId();
    // After a failed probe, a new map starts on the offline theme at once and does not connect to
    // the probe.
    const bool online = chosen == onlineThemeId() && !TileServerProbe::shared().hasFailed();
    useTheme(chosen == onlineThemeId() && !online ? offlineThemeId() : chosen);
    if (online) {
        TileServerProbe& probe = TileServerProbe::shared();
        connect(&probe, &TileServerProbe::tilesUnavailable, this, [this] { useTheme(offlineThemeId()); });
        // Started after connecting, because without the map library the answer comes during this
        // very call.
        probe.start();
    }
    frame();
    if (tracesFirstFrame_) {
        StartupTrace::mark("first map made");
    }
}

const MapEngine* MapView::spareMap()
{
    return spareEngine();
}

const MapPicture* MapView::sparePicture()
{
    const std::optional<MapPicture>& picture = ::sparePicture();
    return picture ? &*picture : nullptr;
}

void MapView::prepareSpareMap()
{
    // A painter already waiting makes this call needless, as the slot would not accept another.
    if (spareEngine() != nullptr) {
        return;
    }
    // A view that is never shown: rendering it once makes the painter load and draw, and its
    // destructor at the end of this function puts painter and picture into the spare slot.
    MapView map;
    map.resize(400, 300);
    QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
    map.render(&image);
}

MapView::~MapView()
{
    flight_->stop();
    // The painter lives on after this view, so the callback holding `this` must go before it is
    // handed over.
    map_->setRepaintNeeded({});
    map_->setMotion(MapEngine::Motion::still);
    std::optional<MapPicture> picture;
    // Only a picture still marked current is passed on: the shown frame first, else the earlier
    // one. Otherwise the painter goes alone.
    if (frame_.upToDate) {
        picture = std::move(frame_);
    } else if (earlier_ && earlier_->upToDate) {
        picture = std::move(earlier_);
    }
    keepSpareEngine(std::move(map_), std::move(picture));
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
    // Without the map library no theme is found, so a named theme then leads to the offline one.
    if (!MapEngineLibrary::hasTheme(themeId)) {
        qWarning().noquote() << "Map theme" << setting << "not found; using the offline map";
        return offlineThemeId();
    }
    return themeId;
}

QString MapView::themeId() const
{
    return map_->themeId();
}

qreal MapView::centerLongitude() const
{
    return map_->centerLongitude();
}

qreal MapView::centerLatitude() const
{
    return map_->centerLatitude();
}

int MapView::radius() const
{
    return map_->radius();
}

std::optional<QPointF> MapView::screenPosition(double latitude, double longitude) const
{
    // The painter takes longitude first, this method latitude first. A place outside the widget's
    // rectangle counts as not shown.
    const std::optional<QPointF> position = map_->screenPosition(longitude, latitude);
    if (!position || !QRectF(rect()).contains(*position)) {
        return std::nullopt;
    }
    return position;
}

void MapView::useTheme(const QString& themeId)
{
    applyTheme(*map_, themeId);
    mapChanged();
}

void MapView::lookAt(double longitude, double latitude, double radius)
{
    // The map is four radii wide and high, so a quarter of the longer side is the least that fills
    // the view: 100 for 400 by 300. A requested radius of 0 therefore shows the world as small as
    // allowed.
    const double smallest = std::max(1.0, std::max(width(), height()) / 4.0);
    // Turns the theme's deepest level back into a radius: level 2000 gives e^10, about 22026
    // pixels.
    const double largest = std::max(smallest, std::exp(map_->maximumZoom() / zoomPerLogRadius));
    // The radius comes first because the latitude limit on the next line depends on the rounded
    // value.
    map_->setRadius(qRound(std::clamp(radius, smallest, largest)));
    map_->centerOn(Mercator::wrappedLongitude(longitude), Mercator::latitudeInView(latitude, map_->radius(), height()));
    mapChanged();
}

MapView::Viewpoint MapView::viewpoint() const
{
    return viewpointOf(*map_);
}

MapView::Viewpoint MapView::pinViewpoint(const MapPin& pin) const
{
    const double half = pinSpanDegrees / 2;
    const double spanY = Mercator::yOfLatitude(pin.latitude + half) - Mercator::yOfLatitude(pin.latitude - half);
    // A span of s degrees takes 4r · s/360 pixels, so the width is filled at r = 90 · width / s:
    // 7,200,000 for 400 pixels. The height is worked out the same way in Mercator units, and the
    // smaller radius shows the whole span both ways.
    const double fitsWidth = 90.0 * width() / pinSpanDegrees;
    const double fitsHeight = M_PI * height() / (2 * spanY);
    return { pin.longitude, pin.latitude, std::min(fitsWidth, fitsHeight) };
}

void MapView::frame()
{
    switch (framing_) {
    case Framing::world:
        lookAt(0, worldLatitude, 0);
        break;
    case Framing::pin:
        if (pin_) {
            const Viewpoint target = pinViewpoint(*pin_);
            lookAt(target.longitude, target.latitude, target.radius);
        }
        break;
    case Framing::user:
        // Place and scale stay as the user left them; going through lookAt applies the limits for
        // the current size.
        lookAt(map_->centerLongitude(), map_->centerLatitude(), map_->radius());
        break;
    }
}

void MapView::panBy(QPointF offset)
{
    stopFlight();
    framing_ = Framing::user;
    const double perRadian = Mercator::pixelsPerRadian(map_->radius());
    // The map follows the offset, so the centre moves the other way: at radius 100, 63.7 pixels to
    // the right take it about 57.3 degrees west. Screen y grows downwards and Mercator y
    // northwards, hence the plus below.
    const double longitude = map_->centerLongitude() - offset.x() / perRadian * 180 / M_PI;
    const double y = Mercator::yOfLatitude(map_->centerLatitude()) + offset.y() / perRadian;
    lookAt(longitude, Mercator::latitudeOfY(y), map_->radius());
}

void MapView::zoomBy(double factor, QPointF fixedPoint)
{
    stopFlight();
    framing_ = Framing::user;
    // The place under the fixed point stays there.
    const QPointF fromCentre = fixedPoint - QPointF(width() / 2.0, height() / 2.0);
    const double before = Mercator::pixelsPerRadian(map_->radius());
    // The place under the fixed point, worked out at the old scale. At radius 100, a point 100
    // pixels right of the centre lies 90 degrees east of it.
    const double longitude = map_->centerLongitude() + fromCentre.x() / before * 180 / M_PI;
    const double y = Mercator::yOfLatitude(map_->centerLatitude()) - fromCentre.y() / before;
    lookAt(map_->centerLongitude(), map_->centerLatitude(), map_->radius() * factor);
    // Read back from the painter, since lookAt may have limited the zoom. At radius 200 the same
    // 100 pixels are 45 degrees, so the centre moves 45 degrees east. Near the map's upper and
    // lower edges the latitude limit takes precedence over the fixed point.
    const double after = Mercator::pixelsPerRadian(map_->radius());
    lookAt(longitude - fromCentre.x() / after * 180 / M_PI, Mercator::latitudeOfY(y + fromCentre.y() / after),
        map_->radius());
}

void MapView::fly(double progress)
{
    // Wrapping picks the shorter way round: from 170 to -170 the flight goes 20 degrees east, not
    // 340 west.
    const double turn = Mercator::wrappedLongitude(flightTo_.longitude - flightFrom_.longitude);
    // The radius grows by equal factors, so the zoom looks even: halfway from 100 to 10000 it is
    // 1000.
    lookAt(flightFrom_.longitude + progress * turn,
        flightFrom_.latitude + progress * (flightTo_.latitude - flightFrom_.latitude),
        flightFrom_.radius * std::pow(flightTo_.radius / flightFrom_.radius, progress));
}

void MapView::stopFlight()
{
    if (flight_->state() == QAbstractAnimation::Running) {
        // Stopping does not send finished, so the return to full quality and the redraw are done
        // here.
        flight_->stop();
        map_->setMotion(MapEngine::Motion::still);
        mapChanged();
    }
}

void MapView::showPin(const MapPin& pin, bool animated)
{
    // Comes first, since it ends a running flight and clears the pin and its framing, both set
    // anew below.
    removeAllPins();
    pin_ = pin;
    framing_ = Framing::pin;
    setMapOpacity(1.0);
    pinMarker_->setToolTip(pin.title);
    pinMarker_->setAccessibleName(pin.title);
    auto* title = callout_->findChild<QLabel*>(QStringLiteral("mapPinTitle"));
    title->setText(pin.title);
    title->setHidden(pin.title.trimmed().isEmpty());
    // A hidden map jumps straight to the pin.
    if (animated && isVisible()) {
        flightFrom_ = viewpoint();
        flightTo_ = pinViewpoint(pin);
        map_->setMotion(MapEngine::Motion::moving);
        flight_->start();
    } else {
        frame();
    }
}

void MapView::removeAllPins()
{
    stopFlight();
    pin_.reset();
    if (framing_ == Framing::pin) {
        // There is no pin left to frame, so a later resize keeps the place now in view.
        framing_ = Framing::user;
    }
    pinMarker_->hide();
    callout_->hide();
}

void MapView::setApplyOffered(bool offered)
{
    applyButton_->setVisible(offered);
    callout_->adjustSize();
}

void MapView::setMapOpacity(qreal opacity)
{
    if (opacity_ != opacity) {
        opacity_ = opacity;
        // The opacity is applied when the frame is put on screen, so the map itself need not be
        // drawn again.
        update();
    }
}

void MapView::mapChanged()
{
    // The drawing waits for the next paint event, so several changes in one turn cost one drawing.
    // The pin is a widget of its own and is moved at once.
    frameStale_ = true;
    update();
    placePin();
}

void MapView::drawFrame()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    const Viewpoint now = viewpoint();
    // The mark tells only that no data arrived since the drawing, so a marked frame can belong to
    // an earlier view or theme. Such a frame is kept, so that going back needs no drawing; one of
    // the same view is simply replaced.
    if (frame_.upToDate && !(frame_.viewpoint == now && frame_.themeId == map_->themeId())) {
        earlier_ = std::move(frame_);
    }
    QImage image
        = frame_.image.size() == pixels ? std::move(frame_.image) : QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    map_->paint(image, rect());
    // A frame drawn during a flight or drag has the lower quality, so it is not marked current and
    // will not be kept for reuse.
    const bool still = flight_->state() != QAbstractAnimation::Running && !dragFrom_;
    frame_ = MapPicture { std::move(image), map_->themeId(), now, still };
    frameStale_ = false;
}

bool MapView::fitsThisView(const MapPicture& picture) const
{
    return picture.upToDate && picture.themeId == map_->themeId() && picture.viewpoint == viewpoint()
        && picture.image.size() == (QSizeF(size()) * devicePixelRatioF()).toSize()
        && picture.image.devicePixelRatio() == devicePixelRatioF();
}

bool MapView::useEarlierPicture()
{
    const bool first = std::exchange(firstFrame_, false);
    if (!earlier_) {
        return false;
    }
    if (fitsThisView(*earlier_)) {
        // The frame just replaced becomes the earlier picture, so switching between two views can
        // go on without drawing. It is dropped when it was not current.
        std::swap(frame_, *earlier_);
        if (!earlier_->upToDate) {
            earlier_.reset();
        }
        frameStale_ = false;
        return true;
    }
    if (!first) {
        return false;
    }
    const MapPicture picture = *std::exchange(earlier_, std::nullopt);
    const Viewpoint now = viewpoint();
    const double scale = now.radius / picture.viewpoint.radius;
    const qreal ratio = devicePixelRatioF();
    if (picture.themeId != map_->themeId() || picture.image.isNull() || scale < 0.5 || scale > 2
        || picture.image.devicePixelRatio() != ratio) {
        return false;
    }
    // In the Mercator projection a change of view moves and scales the picture.
    const double perRadian = Mercator::pixelsPerRadian(now.radius);
    const QSizeF pictureSize = QSizeF(picture.image.size()) / ratio;
    const QPointF centre(width() / 2.0, height() / 2.0);
    // Where the picture's centre lies from the view's centre, in pixels. Longitude is wrapped so
    // that views on both sides of the 180th meridian count as close; latitudes are subtracted the
    // other way round because screen y grows downwards.
    const QPointF shift(
        Mercator::wrappedLongitude(picture.viewpoint.longitude - now.longitude) * M_PI / 180 * perRadian,
        (Mercator::yOfLatitude(now.latitude) - Mercator::yOfLatitude(picture.viewpoint.latitude)) * perRadian);
    // The picture is scaled about its own centre: one of 400 by 300 made at radius 100 covers 600
    // by 450 at radius 150.
    const QRectF target(
        centre + shift - QPointF(pictureSize.width(), pictureSize.height()) * scale / 2, pictureSize * scale);
    QImage image((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture.image);
    painter.end();
    // Not marked current, so neither drawFrame nor the destructor keeps the stretched picture.
    frame_ = MapPicture { std::move(image), map_->themeId(), now, false };
    // The map in full follows in the next turn.
    QTimer::singleShot(0, this, [this] {
        frameStale_ = true;
        update();
    });
    return true;
}

void MapView::paintEvent(QPaintEvent*)
{
    const bool traced = tracesFirstFrame_ && isVisible();
    if (traced) {
        StartupTrace::mark("first map drawing");
    }
    // A repaint for focus or opacity alone reuses the frame. A changed size or pixel ratio makes
    // it unfit even when it was not marked stale.
    if ((frameStale_ || frame_.image.size() != (QSizeF(size()) * devicePixelRatioF()).toSize())
        && !useEarlierPicture()) {
        drawFrame();
    }
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.drawImage(QPointF(0, 0), frame_.image);
    if (hasFocus()) {
        // The keys move and zoom the map while it has the focus: its edge shows it.
        drawFocusFrame(painter, rect(), palette().color(QPalette::Highlight));
    }
    if (traced) {
        // Ended before the mark, so that the time covers the whole drawing.
        painter.end();
        StartupTrace::mark("first map drawn");
        tracesFirstFrame_ = false;
    }
}

void MapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    map_->setSize(size());
    // Applies the framing again for the new size: the world fills the view, a pin keeps its span
    // in view, and the user's own place is held to the new limits.
    frame();
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Presses the callout does not use itself arrive here as well and must not start a drag of the
    // map.
    if (callout_->isVisible() && callout_->geometry().contains(event->pos())) {
        return;
    }
    dragFrom_ = event->localPos();
    map_->setMotion(MapEngine::Motion::moving);
    setCursor(Qt::ClosedHandCursor);
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragFrom_ || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    panBy(event->localPos() - *dragFrom_);
    // panBy takes a step and not the whole way, so the next step is measured from here.
    dragFrom_ = event->localPos();
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !dragFrom_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // With the drag over, the next frame can be marked current again; the redraw below replaces
    // the last one drawn in motion.
    dragFrom_.reset();
    setCursor(Qt::OpenHandCursor);
    map_->setMotion(MapEngine::Motion::still);
    mapChanged();
}

void MapView::wheelEvent(QWheelEvent* event)
{
    // Counts 120 to a notch, so 120 doubles the scale, 60 multiplies it by about 1.41 and -120
    // halves it. Purely sideways scrolling is left to the parent.
    const int notches = event->angleDelta().y();
    if (notches == 0) {
        event->ignore();
        return;
    }
    zoomBy(std::pow(zoomStep, notches / 120.0), event->position());
}

void MapView::keyPressEvent(QKeyEvent* event)
{
    const QPointF centre(width() / 2.0, height() / 2.0);
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomBy(zoomStep, centre);
        return;
    case Qt::Key_Minus:
        zoomBy(1 / zoomStep, centre);
        return;
    case Qt::Key_Left:
        // panBy moves the map and not the viewer: shifting it right by a quarter of the width
        // brings the western part into view.
        panBy(QPointF(width() / 4.0, 0));
        return;
    case Qt::Key_Right:
        panBy(QPointF(-width() / 4.0, 0));
        return;
    case Qt::Key_Up:
        panBy(QPointF(0, height() / 4.0));
        return;
    case Qt::Key_Down:
        panBy(QPointF(0, -height() / 4.0));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

QSize MapView::sizeHint() const
{
    return { 200, 300 };
}

void MapView::placePin()
{
    const std::optional<QPointF> tip = pin_ ? screenPosition(pin_->latitude, pin_->longitude) : std::nullopt;
    // Off the view the callout closes too, and it stays closed when the pin comes back until the
    // pin is clicked.
    if (!tip) {
        pinMarker_->hide();
        callout_->hide();
        return;
    }
    const QPoint point = tip->toPoint();
    // The bottom centre of the marker sits on the place: for a tip at (100, 100) its corner is at
    // (89, 66).
    pinMarker_->move(point.x() - pinWidth / 2, point.y() - pinHeight);
    pinMarker_->show();
    pinMarker_->raise();
    callout_->adjustSize();
    // The callout is centred above the pin with a gap of 2 pixels, but not beyond the top edge. It
    // is only moved here; toggleCallout shows it.
    callout_->move(point.x() - callout_->width() / 2, std::max(0, point.y() - pinHeight - callout_->height() - 2));
}

void MapView::toggleCallout()
{
    if (callout_->isVisible()) {
        callout_->hide();
        return;
    }
    // A pin with a blank title has nothing to say unless it offers Apply.
    if (!pin_ || (pin_->title.trimmed().isEmpty() && applyButton_->isHidden())) {
        return;
    }
    // Sizes and places the callout before it appears, since its title or button may have changed
    // while it was hidden.
    placePin();
    callout_->show();
    callout_->raise();
}

#include "MapView.moc"
