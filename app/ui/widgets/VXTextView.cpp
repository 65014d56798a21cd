#include "ui/widgets/VXTextView.h"

#include <QApplication>
#include <QKeyEvent>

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

void VXTextView::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (isReturn && modifiers == Qt::NoModifier && returnHandler && returnHandler()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
