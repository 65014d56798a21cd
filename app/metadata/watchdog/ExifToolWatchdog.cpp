// The watchdog of an exiftool session, run in place of a copy of the whole program: sleeps ten
// seconds at a time for as long as its parent is the program that started it, then interrupts
// the co-process.
//
// Usage: pelmora-exiftool-watchdog PROGRAM-PID CO-PROCESS-PID

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace {

// A process id given as plain decimal digits; 0 for anything else.
pid_t processId(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value <= 0 || static_cast<pid_t>(value) != value) {
        return 0;
    }
    return static_cast<pid_t>(value);
}

}

int main(int argc, char* argv[])
{
    if (argc != 3) {
        return 2;
    }
    const pid_t program = processId(argv[1]);
    const pid_t coProcess = processId(argv[2]);
    if (program == 0 || coProcess == 0) {
        return 2;
    }
    while (getppid() == program) {
        sleep(10);
    }
    kill(coProcess, SIGINT);
    return 0;
}
