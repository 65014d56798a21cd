#pragma once

class FileLogger;

// Brings the program up: the tag tool before launching finishes; then logging, the log
// destinations, the integrations, the splash window and, after the splash's time, the main window.
class AppDelegate {
public:
    AppDelegate();
    explicit AppDelegate(FileLogger& logger);

    // Starts the tag tool's sessions; returns once the first one runs.
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();

private:
    FileLogger& logger_;
};
