/*
 * Lists the titles and reports a choice as a row number, which is the index into the titles given.
 * Clicks come from the list's signal, Return and Escape from an event filter on it; neither closes
 * the popup.
 */
#include "ui/widgets/StoredPlacesPopup.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

constexpr int popupWidth = 300;
constexpr int popupHeight = 100;

}

StoredPlacesPopup::StoredPlacesPopup(QWidget* anchor, const QStringList& titles)
    : QFrame(anchor, Qt::Tool | Qt::FramelessWindowHint)
    , list_(new QListWidget(this))
{
    setObjectName(QStringLiteral("storedPlacesPopup"));
    setFrameShape(QFrame::Box);
    // Closing deletes the popup, so its owner must not use the pointer afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    list_->setObjectName(QStringLiteral("storedPlacesList"));
    list_->setAccessibleName(tr("Stored places"));
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->addItems(titles);
    // With a current row from the start, Return works before an arrow key is pressed.
    if (list_->count() > 0) {
        list_->setCurrentRow(0);
    }
    list_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(list_);
    setFocusProxy(list_);

    connect(list_, &QListWidget::itemClicked, this,
        [this](QListWidgetItem* item) { Q_EMIT placeChosen(list_->row(item)); });

    setFixedSize(popupWidth, popupHeight);
    // A tool window is placed in screen coordinates, even though it has a parent.
    move(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

bool StoredPlacesPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // An empty list has current row -1, so Return chooses nothing there.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_->currentRow() >= 0) {
            Q_EMIT placeChosen(list_->currentRow());
            return true;
        }
        if (key == Qt::Key_Escape) {
            Q_EMIT dismissed();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}
