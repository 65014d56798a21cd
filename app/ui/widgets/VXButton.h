#pragma once

#include <QColor>
#include <QPushButton>

#include <optional>

// A flat button whose title is drawn in its own colour when one is set; otherwise it looks like
// any button of the system style. A checkable one shows its state.
class VXButton : public QPushButton {
    Q_OBJECT
public:
    explicit VXButton(const QString& title = {}, QWidget* parent = nullptr);

    const std::optional<QColor>& textColor() const { return textColor_; }
    void setTextColor(std::optional<QColor> color);

private:
    void updateAttributedTitle();

    std::optional<QColor> textColor_;
};
