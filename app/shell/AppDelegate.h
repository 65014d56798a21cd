#pragma once

class FileLogger;
enum class MenuCommand;
struct UserAction;

// Brings the program up: the tag tool before launching finishes; then logging, the log
// destinations, the integrations, the splash window and, after the splash's time, the main window.
class AppDelegate {
public:
    AppDelegate();
    explicit AppDelegate(FileLogger& logger);

    // Starts the tag tool's sessions; returns once the first one runs.
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();

    // The application menu's commands. The web pages, the logs folder and the update check go
    // through the intent dispatcher; all but the logs folder then report their menu item's usage event.
    void openManual();
    void openNew();
    void openLogsFolder();
    void openTutorials();
    void openProductSupportAndFeedback();
    void checkForUpdates();
    // Shows the splash window; it stays until its close button asks for the main window.
    void displaySplashScreen();

private:
    void perform(const UserAction& intent);
    void performMenu(MenuCommand command);

    FileLogger& logger_;
};
