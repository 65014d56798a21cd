#pragma once

#include <QUrl>

#include <functional>

// The desktop's file manager and default applications. Main thread only.
class Workspace {
public:
    struct Handlers {
        // Shows the file selected in the file manager; returns without waiting for it.
        std::function<void(const QUrl& url)> reveal;
        // Opens the URL: a web page in the default browser, a file in its default application.
        std::function<void(const QUrl& url)> open;
    };

    Workspace() = delete;

    static void revealInFileManager(const QUrl& url);
    static void open(const QUrl& url);

    // Puts `handlers` in place of the desktop's and returns the ones they replace.
    static Handlers replaceHandlers(Handlers handlers);
};
