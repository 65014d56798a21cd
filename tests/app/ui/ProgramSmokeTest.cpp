#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Starts the program on a virtual screen, photographs the screen once the splash is painted and
// again once the main window is, then ends the program.
const char* const script = R"(
"$PELMORA" >"$RUN/output.txt" 2>&1 &
program=$!
wait_for() {
    tries=0
    until grep -q "$1" "$PELMORA_STARTUP_TRACE" 2>/dev/null; do
        tries=$((tries + 1))
        if [ $tries -gt 400 ]; then echo "no $1"; kill $program; exit 1; fi
        sleep 0.05
    done
}
wait_for "splash shown"
sleep 0.3
import -window root "$RUN/splash.png"
wait_for "main window shown"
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

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}

TEST(Program, ShowsTheSplashThenTheMainWindowOnAScreen)
{
    QTemporaryDir run;
    const QString home = run.filePath("home");
    for (const char* folder : { "home/.local/share", "home/.local/state", "home/.cache", "home/.config" }) {
        ASSERT_TRUE(QDir(run.path()).mkpath(folder));
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("PELMORA_HOME", home);
    environment.insert("XDG_DATA_HOME", home + "/.local/share");
    environment.insert("XDG_STATE_HOME", home + "/.local/state");
    environment.insert("XDG_CACHE_HOME", home + "/.cache");
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_RUNTIME_DIR", run.path());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("PELMORA", PELMORA_PROGRAM);
    environment.insert("RUN", run.path());
    environment.insert("PELMORA_STARTUP_TRACE", run.filePath("trace"));

    QProcess screen;
    screen.setProcessEnvironment(environment);
    screen.setProcessChannelMode(QProcess::MergedChannels);
    screen.start("xvfb-run", { "-a", "-s", "-screen 0 1440x900x24", "sh", "-c", script });
    ASSERT_TRUE(screen.waitForFinished(120000));
    const QString screenOutput = QString::fromUtf8(screen.readAll());
    ASSERT_EQ(screen.exitCode(), 0) << screenOutput.toStdString() << readAll(run.filePath("output.txt")).toStdString();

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
    const QDir logs(home + "/.local/state/Pelmora/Logs");
    const QStringList dayFiles = logs.entryList({ "Pelmora_*.txt" }, QDir::Files);
    ASSERT_EQ(dayFiles.size(), 1);
    const QString log = readAll(logs.filePath(dayFiles[0]));
    const int integrations = log.indexOf("Failed to read Google Analytics identifier");
    const int splashCommand = log.indexOf("received interface action: displaySplashScreen");
    const int mainCommand = log.indexOf("received interface action: displayMainScreen");
    EXPECT_GE(integrations, 0);
    EXPECT_GT(splashCommand, integrations);
    EXPECT_GT(mainCommand, splashCommand);
    EXPECT_EQ(log.count("received interface action: displayMainScreen"), 1);
    EXPECT_TRUE(QFile::exists(logs.filePath("Pelmora.log")));
    // The tag tool started before logging, so its lines went to the program's own output.
    EXPECT_TRUE(readAll(run.filePath("output.txt")).contains("Exiftool: Prepare daemon exec"));
}
