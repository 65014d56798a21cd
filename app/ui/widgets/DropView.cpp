/*
 * Takes one local file from a drag and hands it to the delegate. Entering asks the delegate and
 * turns the highlight on; leaving or dropping turns it off. The drop itself is answered at once,
 * but the delegate hears of it through onNextTurn(), after the event handler has returned.
 */
#include "ui/widgets/DropView.h"

#include "view/NextTurn.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

DropView::DropView(QWidget* parent)
    : QWidget(parent)
{
    setAcceptDrops(true);
}

std::optional<QUrl> DropView::firstFileOfDrag(const QMimeData* mimeData)
{
    if (mimeData == nullptr || !mimeData->hasUrls()) {
        return std::nullopt;
    }
    const QList<QUrl> urls = mimeData->urls();
    // Only the first URL counts: a list that starts with a web address gives none, even if a local
    // file follows.
    if (urls.isEmpty() || !urls.first().isLocalFile()) {
        return std::nullopt;
    }
    return urls.first();
}

void DropView::dragEnterEvent(QDragEnterEvent* event)
{
    const std::optional<QUrl> url = firstFileOfDrag(event->mimeData());
    if (!url || delegate_ == nullptr) {
        event->ignore();
        return;
    }
    if (!delegate_->canAcceptFile(*url)) {
        delegate_->didRefuseFile(*url, this);
        event->ignore();
        return;
    }
    event->setDropAction(Qt::LinkAction);
    event->accept();
    setHighlighted(true);
}

void DropView::dragMoveEvent(QDragMoveEvent* event)
{
    // Moves follow only an accepted entry, so the delegate is not asked again.
    event->setDropAction(Qt::LinkAction);
    event->accept();
}

void DropView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setHighlighted(false);
    QWidget::dragLeaveEvent(event);
}

void DropView::dropEvent(QDropEvent* event)
{
    // A drop brings no leave event, so the highlight must be cleared here too.
    setHighlighted(false);
    const std::optional<QUrl> url = firstFileOfDrag(event->mimeData());
    if (!url) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::LinkAction);
    event->accept();
    const QUrl dropped = *url;
    onNextTurn(this, [this, dropped] {
        // Stored before the call, so that the delegate already finds the file in fileURL().
        fileURL_ = dropped;
        if (delegate_ != nullptr) {
            delegate_->didDropFile(dropped, this);
        }
    });
}

void DropView::setHighlighted(bool highlighted)
{
    if (highlighted_ != highlighted) {
        highlighted_ = highlighted;
        update();
    }
}

void DropView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!highlighted_) {
        return;
    }
    QPainter painter(this);
    QPen pen(palette().color(QPalette::Highlight), 3);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A pen three pixels wide reaches one pixel to each side of its line; the inset keeps the
    // whole frame inside the widget.
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}
