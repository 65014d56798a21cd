#pragma once

#include <QColor>
#include <QPushButton>

#include <optional>

// A flat button whose title is drawn in its own colour when one is set; otherwise it looks like
// any button of the system style. A checkable one shows its state; a flat one with the keyboard
// focus is framed in the highlight colour, which the style leaves out on flat buttons.
class VXButton : public QPushButton {
    Q_OBJECT
public:
    explicit VXButton(const QString& title = {}, QWidget* parent = nullptr);

    const std::optional<QColor>& textColor() const { return textColor_; }
    void setTextColor(std::optional<QColor> color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateAttributedTitle();

    std::optional<QColor> textColor_;
};
