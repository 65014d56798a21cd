/*
 * Shows one image file, decoded on a pool thread to the size of the view. setImageFile(), a
 * growing view and a change of the file each lead to decode(), whose result returns to the GUI
 * thread. generation_ ties a result to the latest request, and older ones are dropped.
 */
#include "ui/widgets/VXImageView.h"

#include "view/WidgetServices.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QThreadPool>

VXImageView::VXImageView(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Each further change restarts the 200 ms, so a file written in several steps is decoded once,
    // after it settles.
    changed_.setSingleShot(true);
    changed_.setInterval(200);
    connect(&changed_, &QTimer::timeout, this, [this] {
        // The watcher drops a file that was removed or replaced, so it is added again before
        // decoding.
        watch();
        decode();
    });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        if (path == path_) {
            changed_.start();
        }
    });
}

QSize VXImageView::sizeHint() const
{
    return { 240, 240 };
}

void VXImageView::setImageFile(const QString& path)
{
    if (path == path_) {
        return;
    }
    path_ = path;
    image_ = {};
    failed_ = false;
    decodedFor_ = {};
    // Outdates a decode still running for the old path. This matters for an empty path, where
    // decode() returns before it counts up itself.
    ++generation_;
    changed_.stop();
    watch();
    update();
    decode();
}

// Watches the shown file alone; a file replaced by another of its name is watched again.
void VXImageView::watch()
{
    if (!watcher_.files().isEmpty()) {
        watcher_.removePaths(watcher_.files());
    }
    if (!path_.isEmpty() && QFileInfo::exists(path_)) {
        watcher_.addPath(path_);
    }
}

void VXImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // In device pixels, like decodedFor_. A file that failed is not tried again on resizing, only
    // after a change or a new path.
    const QSize wanted = size() * devicePixelRatioF();
    // A view that grew beyond what was decoded decodes again; shrinking keeps the image.
    if (!path_.isEmpty() && !failed_
        && (wanted.width() > decodedFor_.width() || wanted.height() > decodedFor_.height())) {
        decode();
    }
}

void VXImageView::decode()
{
    if (path_.isEmpty()) {
        return;
    }
    // A view without a size yet decodes for its hint: 240 by 240, or 480 by 480 at ratio 2.
    const QSize wanted = (size().isEmpty() ? sizeHint() : size()) * devicePixelRatioF();
    decodedFor_ = wanted;
    const std::uint64_t generation = ++generation_;
    const QString path = path_;
    // The view may be destroyed while the worker runs, so the worker carries copies and this
    // guarded pointer, which is read only back on the GUI thread.
    const QPointer<VXImageView> view(this);
    QThreadPool::globalInstance()->start([view, path, wanted, generation] {
        // An image of 4000 by 3000 wanted at 480 by 480 becomes 480 by 360. The lower bound keeps
        // a very thin image from shrinking to zero.
        const auto fitted
            = [wanted](QSize fullSize) { return fullSize.scaled(wanted, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)); };
        std::optional<ScaledImage> decoded = decodeScaledImage(path, fitted);
        QImage image = decoded ? decoded->image : QImage();
        // Decoders may give more pixels than the view shows (PNG at full size, JPEG at the nearest
        // step of its own scaling); the view keeps no more than it can show.
        const QSize shown = fitted(image.size());
        if (image.width() > shown.width() || image.height() > shown.height()) {
            image = image.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        // Posted to the application object, which does not depend on the view still being there.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [view, generation, image = std::move(image), ok = decoded.has_value()] {
                if (view == nullptr || view->generation_ != generation) {
                    return;
                }
                view->image_ = image;
                view->failed_ = !ok;
                view->update();
                // Emitted after a failed decode too, with the image then null.
                Q_EMIT view->imageReady();
            },
            Qt::QueuedConnection);
    });
}

void VXImageView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!image_.isNull()) {
        const QSizeF logicalSize = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        const QRectF target(
            QPointF((width() - logicalSize.width()) / 2, (height() - logicalSize.height()) / 2), logicalSize);
        painter.drawImage(target, image_);
    }
    if (borderColor && borderWidth > 0) {
        painter.setPen(QPen(*borderColor, borderWidth));
        painter.setBrush(Qt::NoBrush);
        // The pen straddles its path, so moving it in by half its width keeps the whole border
        // inside the view.
        const qreal inset = borderWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), cornerRadius, cornerRadius);
    }
}
