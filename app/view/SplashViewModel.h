#pragma once

#include "AppLogic/Actions/InterfaceAction.h"
#include "AppLogic/Data/InterfaceState.h"
#include "view/StateReader.h"

#include <QObject>
#include <QString>

#include <functional>

// The splash's way to the main window. The splash is up before the data store exists, so this
// takes only the interface state, the sink of interface commands and the usage reporter, not a
// whole view context.
class SplashViewModel : public QObject {
    Q_OBJECT
public:
    // A main window on screen now is the one a close of the splash goes back to; without one, that
    // close quits through `quitProgram`.
    SplashViewModel(const StateReader<InterfaceState>& interface,
        std::function<void(const InterfaceAction& command)> sendInterface,
        std::function<void(const QString& eventName)> reportUsage, std::function<void()> quitProgram,
        QObject* parent = nullptr);

    // The program's name and short version, as the splash shows them.
    static QString programName();
    static QString programVersion();

    // Asks for the main window, then reports "Splash-CloseSplash".
    void backMain();
    // The window system closed the splash: back to the main window, or quits when none was shown.
    void splashClosed();

private:
    std::function<void(const InterfaceAction& command)> sendInterface_;
    std::function<void(const QString& eventName)> reportUsage_;
    std::function<void()> quitProgram_;
    bool mainWindowBehind_;
};
