/*
 * Colours its text by source and asks the owner's handler whenever an edit ends, by Return or by a
 * real loss of focus. Both ways go through endEditing(), and without a handler any text is taken.
 */
#include "ui/widgets/SourceLineEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTimer>

SourceLineEdit::SourceLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    applyLook();
}

void SourceLineEdit::setSource(std::optional<DataSource> source)
{
    look_ = sourceLook(source);
    applyLook();
}

void SourceLineEdit::applyLook()
{
    QPalette colours = QApplication::palette(this);
    colours.setColor(QPalette::Text, sourceLookColor(look_, QApplication::palette(this)));
    setPalette(colours);
    setFont(sourceLookFont(look_, QApplication::font(this)));
}

bool SourceLineEdit::endEditing()
{
    return !editEndHandler_ || editEndHandler_(text());
}

void SourceLineEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A menu or another window taking the focus for a while does not end the edit.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason) {
        return;
    }
    if (!endEditing()) {
        // The focus is still moving during this event, so it is taken back from the event loop;
        // the timer is dropped if the field is destroyed first.
        QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
    }
}

void SourceLineEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (endEditing()) {
            selectAll();
        }
        // Accepted, so that Return does not also press a dialog's default button.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SourceLineEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ApplicationFontChange) {
        applyLook();
    }
}
