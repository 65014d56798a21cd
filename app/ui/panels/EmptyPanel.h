#pragma once

#include <QString>
#include <QWidget>

// A panel with nothing in it, found by its identifier (object and accessible name).
class EmptyPanel : public QWidget {
    Q_OBJECT
public:
    explicit EmptyPanel(const QString& identifier, QWidget* parent = nullptr);
};
