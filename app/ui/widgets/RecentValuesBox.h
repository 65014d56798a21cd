#pragma once

#include <QComboBox>

// A pop-up of recent values whose only way to choose is the opened list: the wheel and the
// keys that would step through the items of a closed box pass it by, so a value changes only
// by a deliberate choice. Space, F4 and Alt+Down still open the list.
class RecentValuesBox : public QComboBox {
    Q_OBJECT
public:
    explicit RecentValuesBox(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
