#pragma once

#include <QString>
#include <QWidget>

// A panel with nothing in it, found by its identifier (object and accessible name). Until its
// panel is built, it shows the identifier faintly in its middle; the "none" panel shows nothing.
class EmptyPanel : public QWidget {
    Q_OBJECT
public:
    explicit EmptyPanel(const QString& identifier, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
