#pragma once

#include "AppLogic/Data/Stores.h"

#include <QObject>
#include <QString>

#include <functional>

// The splash's way to the main window. The splash is up before the data store exists, so this
// takes only the interface store and the usage reporter, not a whole view context.
class SplashViewModel : public QObject {
    Q_OBJECT
public:
    SplashViewModel(InterfaceStore& interfaceStore, std::function<void(const QString& eventName)> reportUsage,
        QObject* parent = nullptr);

    // The program's interface store and usage reporter.
    static SplashViewModel* makeForProgram(QObject* parent = nullptr);

    // Asks for the main window, then reports "Splash-CloseSplash".
    void backMain();

private:
    InterfaceStore& interfaceStore_;
    std::function<void(const QString& eventName)> reportUsage_;
};
