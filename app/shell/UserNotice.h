#pragma once

#include <QString>

#include <functional>

// A plain message for the user. It is always printed to the log; the widgets layer puts a handler
// in place at start-up that also shows it in the program's window. Main thread only.
class UserNotice {
public:
    using Handler = std::function<void(const QString& text)>;

    UserNotice() = delete;

    static void show(const QString& text);

    // Puts `handler` in place of the current one and returns the one it replaces.
    static Handler replaceHandler(Handler handler);
};
