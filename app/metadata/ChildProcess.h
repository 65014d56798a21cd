#pragma once

#include <sys/types.h>

// A child process of this program, reaped at most once. The session and both of its pipe
// readers share one, so whichever looks first collects the exit status and the others see it.
class ChildProcess {
public:
    explicit ChildProcess(pid_t pid);
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // -1 once the child has been reaped.
    pid_t pid() const { return m_pid; }
    // Non-blocking: true when the child has exited (and is then reaped).
    bool hasExited();
    // Sends a signal while the child has not been reaped.
    void signal(int signalNumber) const;
    // Waits up to `seconds` for the child to exit; then kills and reaps it. Never returns with
    // the child unreaped.
    void reap(double seconds);

private:
    pid_t m_pid;
};
