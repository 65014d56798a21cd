#pragma once

#include <QCache>
#include <QPair>
#include <QPixmap>
#include <QStyledItemDelegate>

// One cell of the gallery grid: the row's thumbnail cut to a square of the cell's size, or a
// placeholder until the thumbnail arrives; a blue border and full opacity while selected, 0.8
// opacity otherwise; the strip of metadata indicators when the item carries detectors. Paints
// from the row's data only, so a cell never shows a picture of an item it no longer shows.
class GalleryCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GalleryCell(QObject* parent = nullptr);

    int cellSize() const { return cellSize_; }
    void setCellSize(int size);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The colour of a selected cell's border.
    static QColor selectionColor();
    static constexpr double unselectedOpacity = 0.8;
    static constexpr int selectionBorderWidth = 4;

    // The colour of `colour` painted at `opacity` over the opaque `background`, as the painter
    // would blend it.
    static QColor blendedOver(const QColor& colour, const QColor& background, qreal opacity);

private:
    // A placeholder's fill and edge colours as they show over the grid's background.
    struct Placeholder {
        QRgb midlight = 0;
        QRgb mid = 0;
        QRgb base = 0;
        qreal opacity = -1;
        QColor fill;
        QColor edge;
    };

    QPixmap scaledThumbnail(const QImage& thumbnail, int side) const;
    void paintPlaceholder(QPainter* painter, const QRect& cell, const QPalette& palette, qreal opacity) const;
    void paintIndicators(QPainter* painter, const QRect& cell, int detectors) const;

    int cellSize_ = 150;
    mutable QCache<QPair<qint64, int>, QPixmap> scaled_;
    mutable Placeholder placeholder_;
};
