/*
 * Draws a chevron and recolours images by their alpha, each time into an image of its own, so the
 * caller's image is left unchanged.
 */
#include "ui/widgets/TintedImage.h"

#include <QPainter>
#include <QPainterPath>

QImage tintedImage(const QColor& color, const QImage& image)
{
    if (image.isNull()) {
        return image;
    }
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&tinted);
    // SourceIn keeps the alpha of each pixel and replaces its colour: a half-transparent black
    // pixel becomes half-transparent in the new colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), color);
    painter.end();
    tinted.setDevicePixelRatio(image.devicePixelRatio());
    return tinted;
}

QImage chevronBottomImage(int side, qreal devicePixelRatio)
{
    // Side 12 at ratio 2 gives 24 pixels and a pen about 3.4 wide.
    const int pixels = qMax(1, qRound(side * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, qMax(1.5, pixels / 7.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath path;
    path.moveTo(pixels * 0.2, pixels * 0.35);
    path.lineTo(pixels * 0.5, pixels * 0.65);
    path.lineTo(pixels * 0.8, pixels * 0.35);
    painter.drawPath(path);
    painter.end();
    // Set after painting, because the path is in pixels and the ratio would scale it again.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}
