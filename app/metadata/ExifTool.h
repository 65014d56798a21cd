#pragma once

#include "metadata/ChildProcess.h"
#include "metadata/ResponsePipe.h"
#include "metadata/TagInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>

// One exiftool co-process in "-stay_open" mode, within a memory limit, with a watchdog process
// that interrupts it when this program is gone. Commands are numbered 1..99999 (then 1 again);
// each response ends with a ready marker carrying that number on standard output and on
// standard error.
//
// Result codes: > 0 a command number; 0 nothing yet (or the time-out passed); the negative
// codes below. Not safe for concurrent use: one thread at a time.
class ExifTool {
public:
    static constexpr int notRunning = -1;
    static constexpr int pipeFailed = -2;
    static constexpr int errorMarkerMissing = -4;
    static constexpr int noFile = -5;
    // The file path holds a line feed, a carriage return or a zero byte and cannot be passed.
    static constexpr int unsafePath = -6;

    // Starts `executable` (none: "exiftool" along the search path) with the optional extra
    // argument, then "-stay_open true -@ -", and the watchdog when it is switched on.
    explicit ExifTool(
        std::optional<std::string> executable = std::nullopt, std::optional<std::string> extraArgument = std::nullopt);
    ExifTool(const ExifTool&) = delete;
    ExifTool& operator=(const ExifTool&) = delete;
    // Ends the co-process ("-stay_open false", then signals after a grace time) and the
    // watchdog, and reaps both.
    virtual ~ExifTool();

    // The address space each co-process may take: a file whose metadata inflates beyond it ends
    // the co-process instead of this computer's memory.
    static constexpr rlim_t memoryLimitBytes = rlim_t(1) << 30;

    // Process-wide: whether new sessions start a watchdog.
    static void setWatchdogEnabled(bool enabled);
    // Process-wide: the small program a new session's watchdog runs, given the process id of this
    // program and of the co-process, so that it does not keep a copy of this program's memory.
    // Without one, or when it cannot be run, the watchdog watches as a copy of this process.
    static void setWatchdogProgram(std::optional<std::string> program);

    // Sends a command and returns its number; with no text, only pushes pending output and
    // returns the last command number while output is still pending, else 0.
    int sendCommand(std::optional<std::string_view> command);
    bool isChildAlive();
    // Waits for the next complete response on both pipes and returns its number.
    int waitForCompletion(double timeoutSeconds);
    // Waits, up to the time-out in all, for the response to `commandNumber` (0: any), passing
    // over the responses to other commands.
    int waitForCommand(int commandNumber, double timeoutSeconds);

    // A read request followed by the wait for its answer; none when sending failed or no
    // answer came. The caller owns the list.
    std::unique_ptr<TagInfo> requestImageInfo(
        std::optional<std::string_view> file, std::optional<std::string_view> options, double timeoutSeconds);
    int sendInfoRequest(std::optional<std::string_view> file, std::optional<std::string_view> options);
    // Waits for `commandNumber` (0: any; negative: no wait, use the current response) and
    // parses the standard-output response.
    std::unique_ptr<TagInfo> readImageInfo(int commandNumber, double timeoutSeconds);

    // Appends a new value to the queue and returns its position (from 1); no name deletes the
    // queue and returns 0. An empty or absent value deletes the tag when written.
    int queueNewValue(std::optional<std::string_view> name, std::optional<std::string_view> value);
    void clearNewValues();
    // Sends the write command for `values` (none: the queue). The queue is kept.
    int writeQueuedValues(
        std::optional<std::string_view> file, std::optional<std::string_view> options, const TagInfo* values = nullptr);

    // The executable a name stands for: a path with a slash when it is an executable file,
    // else the first match along the search path; none when there is none.
    static std::optional<std::string> locateExecutable(std::string_view name);

    // Ends the co-process at once (SIGKILL); for one that no longer answers.
    void killChild();

    int lastResult() const { return m_lastResult; }
    int lastCommandNumber() const { return m_lastCommandNumber; }
    std::optional<std::string_view> outputResponse() const { return m_output.response(); }
    std::optional<std::string_view> errorResponse() const { return m_error.response(); }
    pid_t childProcessId() const { return m_child ? m_child->pid() : -1; }
    pid_t watchdogProcessId() const { return m_watchdog ? m_watchdog->pid() : -1; }

    // The protocol's byte forms, exposed for checking.
    // Command text + "\n-echo4\n{readyNNNNN}\n-executeNNNNN\n".
    static std::string frameCommand(std::string_view command, int number);
    // The next number after `last`: 1..99999, then 1 again.
    static int nextCommandNumber(int last);
    // A tag or group name that can stand in a write command: letters, digits, "_" and "-", at
    // most 100 bytes.
    static bool isWritableTagName(std::string_view name);
    // The read request for a file; none when the path cannot be passed safely.
    static std::optional<std::string> infoRequestCommand(
        std::string_view file, std::optional<std::string_view> options);
    // The write command for a file and a list of new values; none when the path cannot be
    // passed safely. Values are never split into list items: each assignment of a list tag
    // adds one item.
    static std::optional<std::string> writeCommand(
        std::string_view file, std::optional<std::string_view> options, const TagInfo* values);

private:
    void start(const std::optional<std::string>& executable, const std::optional<std::string>& extraArgument);
    int pushPendingOutput();
    void waitForReader(const ResponsePipe& reader, double seconds);

    ResponsePipe m_output;
    ResponsePipe m_error;
    int m_input = -1;
    std::shared_ptr<ChildProcess> m_child;
    std::unique_ptr<ChildProcess> m_watchdog;
    std::unique_ptr<TagInfo> m_queue;
    std::string m_pending;
    int m_lastResult = 0;
    int m_lastCommandNumber = 0;
};
