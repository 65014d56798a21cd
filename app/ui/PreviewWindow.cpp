/*
 * Shows one image of a list at a time and decodes it on a single worker thread. `reload` takes the
 * list, `showItem` picks an index, and `decodeCurrent` queues the decode, whose result comes back
 * through `MainQueue` and is painted. Each decode carries a request number; stepping on, resizing
 * or ending the preview raises the number, which makes older work stale. `Panel` drives the window
 * from outside and deletes it in the end.
 */
#include "ui/PreviewWindow.h"

#include "base/MainQueue.h"
#include "view/WidgetServices.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPainter>
#include <QRunnable>
#include <QThreadPool>

#include <utility>

namespace {

// Decoding of previews: one at a time is enough, and never on the main thread.
QThreadPool& decodingPool()
{
    // Made on first use and never deleted, so no pool destructor waits for a running decode when
    // the program exits.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("PreviewDecoding"));
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

QImage decodedToFit(const QString& path, QSize area)
{
    std::optional<ScaledImage> decoded = decodeScaledImage(path, [area](QSize full) {
        // Only shrinks: for an area of 900 x 700, a 6000 x 4000 image is decoded at 900 x 600,
        // while a 300 x 200 one keeps its size and is enlarged when painted.
        return full.width() <= area.width() && full.height() <= area.height() ? full
                                                                              : full.scaled(area, Qt::KeepAspectRatio);
    });
    return decoded ? decoded->image : QImage();
}

}

PreviewWindow::PreviewWindow(ItemsSource items, Decoder decode, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , itemsSource_(std::move(items))
    , decode_(decode ? std::move(decode) : Decoder(decodedToFit))
    , newestRequest_(std::make_shared<std::atomic<quint64>>(0))
{
    setObjectName(QStringLiteral("previewWindow"));
    setAccessibleName(tr("Preview"));
    setWindowTitle(tr("Preview"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    resize(900, 700);
}

void PreviewWindow::reload()
{
    items_ = itemsSource_ ? itemsSource_() : GalleryItemList {};
    // `showItem` does nothing for the index already on view, so without this reset a new list
    // would not replace the first image of the old one.
    current_ = -1;
    showItem(0);
}

void PreviewWindow::endPreview()
{
    // Taken before the list is cleared, as `currentItem` looks it up there. The signal goes out
    // last, when the window has already let the list go.
    const GalleryItemRef viewed = currentItem();
    items_.clear();
    current_ = -1;
    image_ = QImage();
    // Makes both a decode still waiting in the pool and a result on its way back stale.
    newestRequest_->store(++request_);
    if (viewed) {
        Q_EMIT lastViewed(viewed);
    }
}

GalleryItemRef PreviewWindow::currentItem() const
{
    return current_ >= 0 && current_ < int(items_.size()) ? items_[size_t(current_)] : nullptr;
}

void PreviewWindow::showItem(int index)
{
    // The arrow keys pass the current index plus or minus one unchecked; at either end of the list
    // this keeps the present image.
    if (index < 0 || index >= int(items_.size())) {
        if (items_.empty()) {
            setWindowTitle(tr("Preview"));
            update();
        }
        return;
    }
    if (index == current_) {
        return;
    }
    current_ = index;
    setWindowTitle(QFileInfo(items_[size_t(index)]->imageUrl().toLocalFile()).fileName());
    decodeCurrent();
}

void PreviewWindow::decodeCurrent()
{
    const GalleryItemRef item = currentItem();
    if (!item) {
        return;
    }
    // The old image goes at once, and with `failed_` cleared the window paints only its background
    // until the new one arrives.
    image_ = QImage();
    failed_ = false;
    update();
    const quint64 request = ++request_;
    newestRequest_->store(request);
    const int index = current_;
    // Path, area and decoder are collected here so that the worker need not touch the widget.
    const QString path = item->imageUrl().toLocalFile();
    const qreal scale = devicePixelRatioF();
    // In device pixels: 900 x 700 at a scale of 2 asks for 1800 x 1400. The lower bound of 1 x 1
    // keeps the area from being empty.
    const QSize area = (size() * scale).expandedTo(QSize(1, 1));
    const QPointer<PreviewWindow> window(this);
    decodingPool().start(
        QRunnable::create([decode = decode_, newest = newestRequest_, path, area, window, request, index] {
            // Stepping on past an image leaves its decode undone.
            if (newest->load() != request) {
                return;
            }
            QImage image = decode(path, area);
            MainQueue::async([window, request, index, image = std::move(image)] {
                // Checked again because the window may have been destroyed, or another request
                // made, while the decode ran.
                if (!window || window->request_ != request) {
                    return;
                }
                window->image_ = image;
                window->failed_ = image.isNull();
                window->update();
                Q_EMIT window->imageShown(index);
            });
        }));
}

void PreviewWindow::keyPressEvent(QKeyEvent* event)
{
    const bool commandHeld = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (event->key()) {
    case Qt::Key_Space:
        // Space with Control, Alt or Meta is left to the base class; Escape and the arrows work
        // with modifiers too.
        if (commandHeld) {
            break;
        }
        Q_EMIT closeRequested();
        return;
    case Qt::Key_Escape:
        Q_EMIT closeRequested();
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        showItem(current_ - 1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        showItem(current_ + 1);
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    // An ignored close event leaves the window open, so a receiver of `closeRequested` has to hide
    // it. `hide` sends no close event and does not lead back here.
    event->ignore();
    Q_EMIT closeRequested();
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const qreal scale = devicePixelRatioF();
    // Decodes anew only when the image falls short in both directions. A 900 x 600 image at scale
    // 1 stays when the window becomes 900 x 800, where it still spans the width, but not at 1000 x
    // 800. A shrunken window just scales the image down in painting.
    if (!image_.isNull() && (image_.width() < width() * scale && image_.height() < height() * scale)) {
        decodeCurrent();
    }
}

void PreviewWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (image_.isNull()) {
        if (failed_ || items_.empty()) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(rect(), Qt::AlignCenter, failed_ ? tr("This image can't be shown.") : tr("No images"));
        }
        return;
    }
    const QSizeF shown = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    // Centred, with the spare room split between two sides: 900 x 600 in a 900 x 700 window starts
    // 50 below the top.
    const QRectF target((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown.width(), shown.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image_);
}

PreviewWindow::Panel::Panel(PreviewWindow* window)
    : window_(window)
{
}

PreviewWindow::Panel::~Panel()
{
    // The pointer is null if the window was already destroyed, for instance by its parent, and
    // deleting null does nothing.
    delete window_.data();
}

bool PreviewWindow::Panel::isVisible() const
{
    return window_ && window_->isVisible();
}

void PreviewWindow::Panel::makeKeyAndOrderFront()
{
    if (!window_) {
        return;
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->setFocus();
}

void PreviewWindow::Panel::reloadData()
{
    if (window_) {
        window_->reload();
    }
}

void PreviewWindow::Panel::orderOut()
{
    if (window_) {
        // Unlike `close`, this keeps the list and the current image and reports no last viewed
        // item.
        window_->hide();
    }
}

void PreviewWindow::Panel::close()
{
    if (window_) {
        window_->hide();
        window_->endPreview();
    }
}
