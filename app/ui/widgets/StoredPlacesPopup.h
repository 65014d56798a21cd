#pragma once

#include <QFrame>
#include <QStringList>

class QListWidget;

// The stored places in a small borderless tool window directly below its anchor (300 by 100).
// A click on a row, or Return on the current row, chooses that place; the arrow keys only move
// through the list. Its owner closes it.
class StoredPlacesPopup : public QFrame {
    Q_OBJECT
public:
    StoredPlacesPopup(QWidget* anchor, const QStringList& titles);

    QListWidget* list() const { return list_; }

Q_SIGNALS:
    void placeChosen(int row);
    // Escape was pressed: the owner closes the popup.
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* list_;
};
