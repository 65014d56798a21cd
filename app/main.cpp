#include "shell/AppDelegate.h"
#include "shell/StartupTrace.h"
#include "shell/Stores.h"
#include "ui/ContactsAccessQuestion.h"
#include "ui/WindowControllers.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Nothing here draws with OpenGL. Marble's library (loaded with the first map) links the web
    // engine, which would otherwise make an OpenGL context for the application: under X a software
    // renderer loaded and set up for nothing, a large part of the start-up's time and memory.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelmora"));
    QApplication::setApplicationVersion(QStringLiteral(PELMORA_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("pelmora"));
    prepareInterface();
    useContactsAccessQuestion(contactsAccessQuestion());

    AppDelegate delegate;
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();
    if (StartupTrace::isEnabled()) {
        StartupTrace::markWhenTagToolAnswers();
    }
    QApplication::exec();
    return 0;
}
