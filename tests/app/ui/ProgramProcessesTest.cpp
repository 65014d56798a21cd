#include "ProgramOnScreen.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Starts the program on a virtual screen with nothing set for it beyond its folders and notes its
// processes every tenth of a second until its main window has drawn its first map and both exiftool
// sessions have answered; then notes them once more with its memory map, and ends it, which it
// must not have done by itself.
const char* const script = R"(
start_program "$PELMORA"
echo "$program" > "$RUN/program.pid"
snapshot() {
    echo snapshot
    ps -e -o pid=,ppid=,comm=
}
(while kill -0 "$program" 2>/dev/null; do snapshot; sleep 0.1; done) >> "$RUN/processes.txt" &
watcher=$!
wait_for "first map drawn" "$PELMORA_STARTUP_TRACE"
wait_for "map made ahead" "$PELMORA_STARTUP_TRACE"
wait_for "exiftool sessions ready" "$PELMORA_STARTUP_TRACE"
kill $watcher
wait $watcher
snapshot > "$RUN/last-processes.txt"
cat "/proc/$program/maps" > "$RUN/maps.txt"
kill -0 "$program" || fail "the program ended by itself"
kill $program
wait $program
exit 0
)";

struct Process {
    int parent = 0;
    QString name;
};

// The names of the program's descendants in each snapshot of `ps`.
std::vector<QStringList> descendantsPerSnapshot(const QString& listing, int program)
{
    std::vector<QStringList> snapshots;
    QMap<int, Process> processes;
    const auto finish = [&] {
        if (processes.isEmpty()) {
            return;
        }
        QStringList names;
        QSet<int> tree { program };
        bool grew = true;
        while (grew) {
            grew = false;
            for (auto process = processes.cbegin(); process != processes.cend(); ++process) {
                if (!tree.contains(process.key()) && tree.contains(process->parent)) {
                    tree.insert(process.key());
                    names << process->name;
                    grew = true;
                }
            }
        }
        snapshots.push_back(names);
        processes.clear();
    };
    for (const QString& line : listing.split('\n', Qt::SkipEmptyParts)) {
        if (line == "snapshot") {
            finish();
            continue;
        }
        const QStringList words = line.simplified().split(' ');
        if (words.size() >= 3) {
            processes.insert(words[0].toInt(), { words[1].toInt(), words.mid(2).join(' ') });
        }
    }
    finish();
    return snapshots;
}

}

// The map draws itself: the program starts no web engine process, and needs no setting to start,
// also as root (as the tests run). Nothing draws with OpenGL, so no OpenGL driver is loaded either.
TEST(ProgramProcesses, TheProgramStartsNoWebEngineAndNeedsNoSetting)
{
    QTemporaryDir run;
    QProcessEnvironment environment = programEnvironment(run.path());
    for (const char* setting :
        { "QTWEBENGINE_DISABLE_SANDBOX", "QT_QUICK_BACKEND", "QT_XCB_GL_INTEGRATION", "PELMORA_MAP_THEME" }) {
        environment.remove(setting);
    }
    environment.insert("PELMORA", PELMORA_PROGRAM);
    environment.insert("PELMORA_STARTUP_TRACE", run.filePath("trace"));

    const ScreenRun screen = runOnVirtualScreen(script, environment, "1440x900", 400000);
    ASSERT_EQ(screen.status, 0) << "running as " << (geteuid() == 0 ? "root" : "a user") << "\n"
                                << screen.output.toStdString()
                                << readTextFile(run.filePath("output.txt")).toStdString();

    const int program = readTextFile(run.filePath("program.pid")).trimmed().toInt();
    ASSERT_GT(program, 0);
    std::vector<QStringList> snapshots = descendantsPerSnapshot(readTextFile(run.filePath("processes.txt")), program);
    const std::vector<QStringList> last
        = descendantsPerSnapshot(readTextFile(run.filePath("last-processes.txt")), program);
    ASSERT_EQ(last.size(), 1u);
    // Two exiftool sessions, each with its watchdog, and nothing else.
    EXPECT_EQ(last.front().size(), 4) << last.front().join(", ").toStdString();
    snapshots.push_back(last.front());
    for (const QStringList& names : snapshots) {
        for (const QString& name : names) {
            EXPECT_FALSE(name.startsWith("QtWebEngine")) << names.join(", ").toStdString();
        }
    }
    const QString maps = readTextFile(run.filePath("maps.txt"));
    ASSERT_FALSE(maps.isEmpty());
    EXPECT_TRUE(maps.contains("/libPelmoraMarbleMap.so")) << "the maps are drawn by the map library";
    for (const QString& line : maps.split('\n')) {
        EXPECT_FALSE(line.contains("_dri.so") || line.contains("libGLX_mesa") || line.contains("libLLVM"))
            << line.toStdString();
    }
}

// The program itself links neither Marble, the web engine Marble links and the network module,
// nor the address-book service's client and the vCard parser, nor the multimedia module with the
// sound server's client, nor the HTTP client with its TLS libraries, nor the zip library with the
// crypto library, nor the raw decoder with the OpenMP runtime: they load with the program's map
// library when the first map is made, after the splash has been shown, with its address-book
// library when contacts are first read, with its sound library when it first plays a sound, with
// the geocoder's first request, with the first log archive and with the first raw file.
TEST(ProgramProcesses, TheProgramStartsWithoutTheLibrariesItLoadsWhenFirstNeeded)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), { QStringLiteral(PELMORA_PROGRAM) });
    ASSERT_TRUE(ldd.waitForFinished(60000));
    ASSERT_EQ(ldd.exitCode(), 0);
    const QString libraries = QString::fromLocal8Bit(ldd.readAllStandardOutput());
    ASSERT_TRUE(libraries.contains("libQt5Widgets")) << libraries.toStdString();
    for (const char* library :
        { "libmarblewidget", "libQt5WebEngine", "libPelmoraMarbleMap", "libebook", "libedataserver", "libKF5Contacts",
            "libPelmoraAddressBooks", "libQt5Multimedia", "libpulse", "libPelmoraSoundEffects", "libcurl", "libgnutls",
            "libssl", "libzip", "libcrypto.so", "libQt5Network", "libkrb5", "libraw", "libgomp" }) {
        EXPECT_FALSE(libraries.contains(QLatin1String(library))) << library;
    }
}
