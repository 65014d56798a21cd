/*
 * Shows a notice over whichever program window is at hand and returns without waiting for it to be
 * dismissed.
 */
#include "ui/UserNoticeBox.h"

#include <QApplication>

namespace {

QWidget* programWindow()
{
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("MainWindow") && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

}

UserNoticeBox::UserNoticeBox(const QString& text, QWidget* parent)
    : QMessageBox(QMessageBox::Information, QStringLiteral("Pelmora"), text, QMessageBox::Ok, parent)
{
    setObjectName(QStringLiteral("UserNoticeBox"));
    // The box deletes itself when closed, so a pointer from showOverProgramWindow must not be used
    // after that.
    setAttribute(Qt::WA_DeleteOnClose);
}

UserNoticeBox* UserNoticeBox::showOverProgramWindow(const QString& text)
{
    auto* box = new UserNoticeBox(text, programWindow());
    box->open();
    return box;
}
