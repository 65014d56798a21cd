#pragma once

#include <QMessageBox>

// A plain message for the user over the program's window; it does not block the window's event
// loop and goes away when dismissed.
class UserNoticeBox : public QMessageBox {
    Q_OBJECT
public:
    UserNoticeBox(const QString& text, QWidget* parent);

    // Shows the text over the active window, else over the main window when it is shown.
    static UserNoticeBox* showOverProgramWindow(const QString& text);
};
