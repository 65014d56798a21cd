/*
 * Paints a grid cell from the data of its row: thumbnail or placeholder first, then the metadata
 * strip, then the selection border or focus frame. Two caches, changed from const methods, keep
 * repainting cheap: scaled pixmaps by image and size, and one set of blended placeholder colours.
 * The opacity that paint() sets holds for the picture and the strip, and the helpers rely on it.
 */
#include "ui/widgets/GalleryCell.h"

#include "view/GalleryItemModel.h"
#include "view/WidgetValues.h"

#include <QPainter>

#include <array>

namespace {

// Scaled thumbnails kept for painting, counted in kilobytes.
constexpr int scaledCacheKilobytes = 32 * 1024;
// Left free on each side: an item 150 pixels wide has a cell of 144.
constexpr int cellMargin = 3;

// One square of the strip, shown when the item has at least one of these detectors.
struct Indicator {
    MetadataDetector detectors;
    QColor colour;
};

// Date, place, keywords and description, in the strip's order.
const std::array<Indicator, 4>& indicators()
{
    static const std::array<Indicator, 4> all { {
        { MetadataDetector::date, QColor(0xE5, 0x8E, 0x26) },
        { MetadataDetector::fullLocation | MetadataDetector::partialLocation, QColor(0x3A, 0xA6, 0x5C) },
        { MetadataDetector::keywords, QColor(0x8E, 0x5B, 0xD1) },
        { MetadataDetector::description, QColor(0xD1, 0x4B, 0x5B) },
    } };
    return all;
}

}

GalleryCell::GalleryCell(QObject* parent)
    : QStyledItemDelegate(parent)
    , scaled_(scaledCacheKilobytes)
{
}

QColor GalleryCell::selectionColor()
{
    return QColor::fromRgbF(0.16, 0.56, 0.985, 1.0);
}

void GalleryCell::setCellSize(int size)
{
    cellSize_ = size;
}

QSize GalleryCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return { cellSize_, cellSize_ };
}

// Lets a painter blend a single pixel, so the result is rounded just as the painter would round it
// on screen.
QColor GalleryCell::blendedOver(const QColor& colour, const QColor& background, qreal opacity)
{
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(background);
    QPainter painter(&pixel);
    painter.setOpacity(opacity);
    painter.fillRect(pixel.rect(), colour);
    painter.end();
    return pixel.pixelColor(0, 0);
}

// Expects the palette's Base colour behind the cell. The direct way is taken at full opacity or
// when one of the colours is itself see-through; otherwise the blended colours are worked out once
// and reused until the palette or the opacity changes.
void GalleryCell::paintPlaceholder(QPainter* painter, const QRect& cell, const QPalette& palette, qreal opacity) const
{
    const QColor midlight = palette.color(QPalette::Midlight);
    const QColor mid = palette.color(QPalette::Mid);
    const QColor base = palette.color(QPalette::Base);
    // A see-through fill of the whole grid costs more than the rest of its first paint; over the
    // grid's own opaque background the same colours come from an opaque fill.
    if (opacity >= 1.0 || base.alpha() != 255 || midlight.alpha() != 255 || mid.alpha() != 255) {
        painter->fillRect(cell, midlight);
        painter->setPen(mid);
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
        return;
    }
    Placeholder& placeholder = placeholder_;
    if (placeholder.midlight != midlight.rgba() || placeholder.mid != mid.rgba() || placeholder.base != base.rgba()
        || placeholder.opacity != opacity) {
        placeholder.midlight = midlight.rgba();
        placeholder.mid = mid.rgba();
        placeholder.base = base.rgba();
        placeholder.opacity = opacity;
        placeholder.fill = blendedOver(midlight, base, opacity);
        // The edge is drawn over the fill, so it is blended with the fill's result and not with
        // the background.
        placeholder.edge = blendedOver(mid, placeholder.fill, opacity);
    }
    const qreal painterOpacity = painter->opacity();
    // The colours already contain the opacity; leaving it on would apply it twice. It is put back
    // afterwards for the strip.
    painter->setOpacity(1.0);
    painter->fillRect(cell, placeholder.fill);
    painter->setPen(placeholder.edge);
    painter->drawRect(cell.adjusted(0, 0, -1, -1));
    painter->setOpacity(painterOpacity);
}

// The side is in device pixels. The image fills the whole square, so one that is not square itself
// would be stretched.
QPixmap GalleryCell::scaledThumbnail(const QImage& thumbnail, int side) const
{
    // The cache key of an image changes with its content, so a new thumbnail never meets the old
    // one's pixmap.
    const QPair<qint64, int> key(thumbnail.cacheKey(), side);
    if (const QPixmap* cached = scaled_.object(key)) {
        return *cached;
    }
    // Bilinear filtering through a painter: several times quicker than QImage::scaled's smooth
    // scaling and alike at these small reductions, which matters for cells that scroll into view.
    QImage scaled(side, side, QImage::Format_ARGB32_Premultiplied);
    scaled.fill(Qt::transparent);
    QPainter painter(&scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(scaled.rect(), thumbnail);
    painter.end();
    const QPixmap pixmap = QPixmap::fromImage(std::move(scaled));
    // The cost is four bytes a pixel in kilobytes: a side of 144 costs 81, so about 400 such
    // pixmaps fit. At least 1 is charged, as sides below 16 would round to nothing. The cache owns
    // the copy and may drop it at once, so the local pixmap is returned.
    scaled_.insert(key, new QPixmap(pixmap), std::max(1, side * side * 4 / 1024));
    return pixmap;
}

void GalleryCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect cell = option.rect.adjusted(cellMargin, cellMargin, -cellMargin, -cellMargin);
    const QPalette& palette = option.palette;

    painter->save();
    painter->setOpacity(selected ? 1.0 : unselectedOpacity);
    const QVariant thumbnail = index.data(GalleryItemModel::ThumbnailRole);
    if (thumbnail.canConvert<QImage>() && !thumbnail.value<QImage>().isNull()) {
        const qreal scale = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        // A cell 144 wide on a screen of ratio 2 needs 288 pixels; the ratio set on the pixmap
        // below brings it back to 144 when drawn.
        const int side = int(cell.width() * scale);
        QPixmap pixmap = scaledThumbnail(thumbnail.value<QImage>(), side);
        pixmap.setDevicePixelRatio(scale);
        painter->drawPixmap(cell.topLeft(), pixmap);
    } else {
        paintPlaceholder(painter, cell, palette, painter->opacity());
    }
    const QVariant detectors = index.data(GalleryItemModel::DetectorsRole);
    if (detectors.isValid()) {
        paintIndicators(painter, cell, detectors.toInt());
    }
    // The border and the focus frame are drawn at full strength, also on a cell that is not
    // selected.
    painter->setOpacity(1.0);
    if (selected) {
        QPen border(selectionColor(), selectionBorderWidth);
        border.setJoinStyle(Qt::MiterJoin);
        painter->setPen(border);
        painter->setBrush(Qt::NoBrush);
        // Half the pen's width: a border of 4 set in by 2 stays inside the cell. A selected cell
        // shows this border alone, without the dashed focus frame.
        const int inset = selectionBorderWidth / 2;
        painter->drawRect(cell.adjusted(inset, inset, -inset, -inset));
    } else if (option.state.testFlag(QStyle::State_HasFocus)) {
        painter->setPen(QPen(palette.color(QPalette::Highlight), 1, Qt::DashLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(cell.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

void GalleryCell::paintIndicators(QPainter* painter, const QRect& cell, int rawDetectors) const
{
    const MetadataDetector detectors { rawDetectors };
    // A cell 144 wide has squares of 12, starting 6 from the left and 18 apart; below a width of
    // 72 the minimum of 6 applies.
    const int side = std::max(6, cell.width() / 12);
    int x = cell.left() + side / 2;
    const int y = cell.bottom() - side - side / 2;
    for (const Indicator& indicator : indicators()) {
        // Absent kinds leave no gap: the next square moves up, so a kind is known by its colour,
        // not by its position.
        if ((detectors & indicator.detectors).isEmpty()) {
            continue;
        }
        const QRect square(x, y, side, side);
        painter->fillRect(square, indicator.colour);
        // The place square stands for both full and partial locations; the white frame marks the
        // partial one.
        if (indicator.detectors.contains(MetadataDetector::partialLocation)
            && detectors.contains(MetadataDetector::partialLocation)) {
            painter->setPen(QPen(Qt::white, 2));
            painter->drawRect(square.adjusted(1, 1, -1, -1));
        }
        x += side + side / 2;
    }
}
