#pragma once

#include <QWidget>

class QPushButton;
class SplashViewModel;

// The content of the splash window: the program's name and version, and one button that leaves
// the splash for the main window.
class Splash : public QWidget {
    Q_OBJECT
public:
    // Takes the view-model over.
    explicit Splash(SplashViewModel* viewModel, QWidget* parent = nullptr);

    QPushButton* mainButton() const { return mainButton_; }

public Q_SLOTS:
    void backMain();
    // Its window was closed by the window system.
    void windowClosed();

Q_SIGNALS:
    // The first frame has reached the window.
    void firstFrameShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SplashViewModel* viewModel_;
    QPushButton* mainButton_;
    bool painted_ = false;
};
