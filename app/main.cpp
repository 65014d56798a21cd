#include "shell/AppDelegate.h"
#include "shell/StartupTrace.h"
#include "ui/ContactsAccessQuestion.h"
#include "ui/WindowControllers.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    QApplication::setApplicationVersion(QStringLiteral(PELMORA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("pelmora"));
    prepareInterface();
    installContactsAccessQuestion();

    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    if (StartupTrace::isEnabled()) {
        StartupTrace::markWhenTagToolAnswers();
    }
    QApplication::exec();
    return 0;
}
