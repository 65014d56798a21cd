/*
 * Collects one child's exit with waitpid and sets m_pid to -1 once that is done, so that later
 * calls neither wait for nor signal a process number the system may have given to another process.
 */
#include "metadata/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/wait.h>

ChildProcess::ChildProcess(pid_t pid)
    : m_pid(pid)
{
}

bool ChildProcess::hasExited()
{
    if (m_pid <= 0) {
        return true;
    }
    int status = 0;
    pid_t result;
    do {
        result = waitpid(m_pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0) {
        return false;
    }
    // Also reached when waitpid fails, for instance because no such child is left.
    m_pid = -1;
    return true;
}

void ChildProcess::signal(int signalNumber) const
{
    // kill with 0 or -1 would reach many processes at once.
    if (m_pid > 0) {
        kill(m_pid, signalNumber);
    }
}

void ChildProcess::reap(double seconds)
{
    const timespec step { 0, 1000000 };
    for (double waited = 0; waited < seconds; waited += 0.001) {
        if (hasExited()) {
            return;
        }
        nanosleep(&step, nullptr);
    }
    if (m_pid <= 0) {
        return;
    }
    kill(m_pid, SIGKILL);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    m_pid = -1;
}
