#pragma once

#include <QColor>
#include <QPlainTextEdit>

#include <functional>
#include <optional>

// A plain-text view with a configurable font size, text colour and border. Return (and Enter)
// without a modifier is offered to `returnHandler` first; the handler answers whether it took
// the key, and a key it did not take inserts the line break as usual. While it has the focus its
// frame is drawn in the palette's highlight colour, so that the focus shows beside the cursor.
class VXTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit VXTextView(QWidget* parent = nullptr);

    // Applies the font size, text colour and border set below.
    void applyAppearance();

    qreal fontSize = 24;
    std::optional<QColor> fontColor;
    std::optional<QColor> borderColor;
    int borderWidth = 0;
    int cornerRadius = 0;

    std::function<bool()> returnHandler;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
