#pragma once

#include <QProcessEnvironment>
#include <QString>

// Running the program (or a script that starts it) as a separate process on a virtual X screen,
// for tests that drive the real executable.

// The environment for the program: `base` with HOME, PELMORA_HOME and the XDG folders inside
// `run`/home (made here), the runtime folder `run`, RUN naming `run`, and the X platform at the
// default scale.
QProcessEnvironment programEnvironment(
    const QString& run, QProcessEnvironment base = QProcessEnvironment::systemEnvironment());

struct ScreenRun {
    // The script's exit status; -1 when it crashed or did not end in time.
    int status = -1;
    // Its standard output and error, merged.
    QString output;
};

// Runs the shell script under xvfb-run on a screen of the size ("1440x900"). The script may use:
//   start_program COMMAND  starts the command in the background, its output into $RUN/output.txt;
//                          its process id is in $program
//   fail MESSAGE           prints the message, ends the program started and exits with 1
//   wait_for PATTERN FILE  waits (up to a minute) until a line of the file matches the pattern,
//                          else fails
//   wait_gone              waits (up to a minute) until the program started has ended, else fails
ScreenRun runOnVirtualScreen(
    const QString& script, const QProcessEnvironment& environment, const QString& screenSize, int timeoutMilliseconds);

// The whole file as UTF-8 text; empty when it cannot be read.
QString readTextFile(const QString& path);
