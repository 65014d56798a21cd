#include "ProgramOnScreen.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Starts the program on a virtual screen, photographs the screen once the splash is painted and
// again once the main window is, waits for the map made ahead while the splash showed, then ends
// the program.
const char* const script = R"(
start_program "$PELMORA"
wait_for "splash shown" "$PELMORA_STARTUP_TRACE"
sleep 0.3
import -window root "$RUN/splash.png"
wait_for "main window shown" "$PELMORA_STARTUP_TRACE"
wait_for "map made ahead" "$PELMORA_STARTUP_TRACE"
# The trace marks the start of the window's first paint; photograph until the screen has it.
tries=0
until import -window root "$RUN/main.png" && light=$(convert "$RUN/main.png" -format '%[fx:mean>0.2]' info:) \
        && [ "$light" = 1 ]; do
    tries=$((tries + 1))
    if [ $tries -gt 300 ]; then break; fi
    sleep 0.1
done
kill $program
wait $program
exit 0
)";

int distinctColours(const QImage& image, const QRect& area)
{
    QSet<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            colours.insert(image.pixel(x, y));
        }
    }
    return colours.size();
}

int brightPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); y += 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            count += QColor(image.pixel(x, y)).lightness() > 200 ? 1 : 0;
        }
    }
    return count;
}

}

TEST(Program, ShowsTheSplashThenTheMainWindowOnAScreen)
{
    QTemporaryDir run;
    QProcessEnvironment environment = programEnvironment(run.path());
    environment.insert("PELMORA", PELMORA_PROGRAM);
    environment.insert("PELMORA_STARTUP_TRACE", run.filePath("trace"));

    const ScreenRun screen = runOnVirtualScreen(script, environment, "1440x900", 120000);
    ASSERT_EQ(screen.status, 0) << screen.output.toStdString()
                                << readTextFile(run.filePath("output.txt")).toStdString();

    const QImage splash(run.filePath("splash.png"));
    const QImage main(run.filePath("main.png"));
    ASSERT_FALSE(splash.isNull());
    ASSERT_FALSE(main.isNull());
    ASSERT_EQ(splash.size(), QSize(1440, 900));
    // The splash is black with light text, in the middle of the screen.
    const QRect splashFrame(270, 150, 900, 600);
    EXPECT_GT(distinctColours(splash, splashFrame), 2);
    EXPECT_GT(brightPixels(splash, splashFrame), 50);
    EXPECT_LT(QColor(splash.pixel(280, 160)).lightness(), 40);
    // The main window is light and covers the middle.
    EXPECT_GT(distinctColours(main, main.rect()), 1);
    EXPECT_GT(QColor(main.pixel(720, 450)).lightness(), 150);

    // Integrations, then the splash, then one main window, all in the day's log file.
    const QDir logs(run.filePath("home/.local/state/Pelmora/Logs"));
    const QStringList dayFiles = logs.entryList({ "Pelmora_*.txt" }, QDir::Files);
    ASSERT_EQ(dayFiles.size(), 1);
    const QString log = readTextFile(logs.filePath(dayFiles[0]));
    const int integrations = log.indexOf("Failed to read Google Analytics identifier");
    const int splashCommand = log.indexOf("received interface action: displaySplashScreen");
    const int mainCommand = log.indexOf("received interface action: displayMainScreen");
    EXPECT_GE(integrations, 0);
    EXPECT_GT(splashCommand, integrations);
    EXPECT_GT(mainCommand, splashCommand);
    EXPECT_EQ(log.count("received interface action: displayMainScreen"), 1);
    EXPECT_TRUE(QFile::exists(logs.filePath("Pelmora.log")));
    // The tag tool started before logging, so its lines went to the program's own output.
    EXPECT_TRUE(readTextFile(run.filePath("output.txt")).contains("Exiftool: Prepare daemon exec"));
}

// Without exiftool the program still starts, and the day's log file, where the manual sends the
// user, says why tags can be neither read nor written.
TEST(Program, LogsAMissingExiftoolInTheDaysLogFile)
{
    QTemporaryDir run;
    QProcessEnvironment environment = programEnvironment(run.path());
    environment.insert("PELMORA", PELMORA_PROGRAM);
    environment.insert("PELMORA_STARTUP_TRACE", run.filePath("trace"));
    const char* const withoutExiftool = R"(
start_program env PATH=/nonexistent "$PELMORA"
wait_for "main window shown" "$PELMORA_STARTUP_TRACE"
kill $program
wait $program
exit 0
)";
    const ScreenRun screen = runOnVirtualScreen(withoutExiftool, environment, "1440x900", 120000);
    ASSERT_EQ(screen.status, 0) << screen.output.toStdString()
                                << readTextFile(run.filePath("output.txt")).toStdString();

    const QDir logs(run.filePath("home/.local/state/Pelmora/Logs"));
    const QStringList dayFiles = logs.entryList({ "Pelmora_*.txt" }, QDir::Files);
    ASSERT_EQ(dayFiles.size(), 1);
    const QString log = readTextFile(logs.filePath(dayFiles[0]));
    EXPECT_TRUE(log.contains("Exiftool: exiftool not found (not on the search path); tags can be neither read nor "
                             "written\n"))
        << log.left(2000).toStdString();
}
