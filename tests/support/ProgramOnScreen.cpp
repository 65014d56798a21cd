/*
 * Prepares an isolated environment and runs a shell script in it under xvfb-run, returning its
 * status and merged output. The script and the test share the run folder: start_program writes
 * output.txt there, and readTextFile can read such files afterwards.
 */
#include "ProgramOnScreen.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Put in front of each script. The functions rely on RUN, which programEnvironment sets. Both
// waits poll every 0.05 seconds and give up after 1200 tries, about 60 seconds, not counting the
// time the checks take.
const char* const scriptFunctions = R"(
start_program() {
    "$@" >"$RUN/output.txt" 2>&1 &
    program=$!
}
fail() {
    echo "$1"
    if [ -n "${program:-}" ]; then kill "$program" 2>/dev/null; fi
    exit 1
}
wait_for() {
    tries=0
    until grep -q "$1" "$2" 2>/dev/null; do
        tries=$((tries + 1))
        if [ $tries -gt 1200 ]; then fail "no $1 in $2"; fi
        sleep 0.05
    done
}
wait_gone() {
    tries=0
    while kill -0 "$program" 2>/dev/null; do
        tries=$((tries + 1))
        if [ $tries -gt 1200 ]; then fail "the program did not end"; fi
        sleep 0.05
    done
}
)";

}

QProcessEnvironment programEnvironment(const QString& run, QProcessEnvironment base)
{
    const QString home = run + "/home";
    for (const char* folder : { "/.local/share", "/.local/state", "/.cache", "/.config" }) {
        QDir().mkpath(home + folder);
    }
    base.insert("HOME", home);
    base.insert("PELMORA_HOME", home);
    base.insert("XDG_DATA_HOME", home + "/.local/share");
    base.insert("XDG_STATE_HOME", home + "/.local/state");
    base.insert("XDG_CACHE_HOME", home + "/.cache");
    base.insert("XDG_CONFIG_HOME", home + "/.config");
    base.insert("XDG_RUNTIME_DIR", run);
    base.insert("QT_QPA_PLATFORM", "xcb");
    base.remove("QT_SCALE_FACTOR");
    base.insert("RUN", run);
    return base;
}

ScreenRun runOnVirtualScreen(
    const QString& script, const QProcessEnvironment& environment, const QString& screenSize, int timeoutMilliseconds)
{
    QProcess screen;
    screen.setProcessEnvironment(environment);
    screen.setProcessChannelMode(QProcess::MergedChannels);
    // -a picks a free display number, so runs can go side by side. A size of "1440x900" becomes
    // "-screen 0 1440x900x24", the last part being the colour depth.
    screen.start("xvfb-run",
        { "-a", "-s", "-screen 0 " + screenSize + "x24", "sh", "-c", QString::fromLatin1(scriptFunctions) + script });
    ScreenRun result;
    if (!screen.waitForFinished(timeoutMilliseconds)) {
        screen.kill();
        screen.waitForFinished();
        // The status keeps its initial -1 here, and the output so far is kept to show how far the
        // script came.
        result.output = QString::fromUtf8(screen.readAll()) + "\n(timed out)";
        return result;
    }
    result.status = screen.exitStatus() == QProcess::NormalExit ? screen.exitCode() : -1;
    result.output = QString::fromUtf8(screen.readAll());
    return result;
}

QString readTextFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
