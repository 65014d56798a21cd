/*
 * Draws a plain-text editor whose look comes from plain fields and which marks its focus with a
 * ring around the frame. Changing a field shows nothing by itself; the text and border follow when
 * applyAppearance() runs next, as the constructor does once with the defaults. The ring is painted
 * from event(), and the two focus handlers ask for the repaint that adds or removes it.
 */
#include "ui/widgets/VXTextView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

VXTextView::VXTextView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    applyAppearance();
}

void VXTextView::applyAppearance()
{
    QFont font = this->font();
    font.setPointSizeF(fontSize);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, fontColor.value_or(QApplication::palette().color(QPalette::Text)));
    setPalette(palette);
    if (borderColor && borderWidth > 0) {
        setFrameShape(QFrame::NoFrame);
        setStyleSheet(QStringLiteral("VXTextView { border: %1px solid %2; border-radius: %3px; }")
                          .arg(borderWidth)
                          .arg(borderColor->name(QColor::HexArgb))
                          .arg(cornerRadius));
    } else {
        setStyleSheet({});
    }
}

bool VXTextView::event(QEvent* event)
{
    const bool handled = QPlainTextEdit::event(event);
    // The text colour is the system's unless one is set: it follows a new system palette.
    if (event->type() == QEvent::ApplicationPaletteChange) {
        // setPalette() fixed the text colour on this widget, so the new system colour has to be
        // copied in again.
        applyAppearance();
    }
    if (event->type() == QEvent::Paint && hasFocus()) {
        // Over the frame, outside the viewport.
        const int width = std::max(1, std::max(frameWidth(), borderColor ? borderWidth : 0));
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight), width);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A pen straddles its path, so half its width keeps the ring inside the widget: width 3
        // gives an inset of 1.5 and covers pixels 0 to 3 from the edge.
        const qreal inset = width / 2.0;
        painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
    }
    return handled;
}

void VXTextView::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    update();
}

void VXTextView::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    update();
}

void VXTextView::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries KeypadModifier, which would otherwise count as a modifier.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (isReturn && modifiers == Qt::NoModifier && returnHandler && returnHandler()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
