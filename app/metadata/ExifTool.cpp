/*
 * Keeps one exiftool process running and talks to it over three pipes. start() launches it;
 * sendCommand() numbers each command, queues it in m_pending and writes as much as the pipe takes.
 * waitForCompletion() then reads the output pipe until a response ends and the error pipe until
 * the same number appears there, after which readImageInfo() can parse the response. Leftover
 * bytes move just when a send or wait method is called, so a caller must keep calling one. Nothing
 * here locks the pending bytes or the value queue, so calls on one object must not overlap.
 */
#include "metadata/ExifTool.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Starts at -1, becomes 0 once the handler is installed or -2 if that fails, and 1 when a SIGPIPE
// arrives.
std::atomic<int> brokenPipeStatus { -1 };
std::atomic<bool> watchdogEnabled { false };
// Guards watchdogProgram, which start() copies under this lock before using it.
std::mutex watchdogProgramMutex;
std::optional<std::string> watchdogProgram;
std::once_flag brokenPipeOnce;

void onBrokenPipe(int)
{
    brokenPipeStatus.store(1);
}

// A write into a co-process that has gone away then fails with EPIPE instead of ending the
// program. A handler (not SIG_IGN) is reset to the default in exec'd children.
void installBrokenPipeHandler()
{
    // Signal handling belongs to the whole process, so it is set up once, however many ExifTool
    // objects are made.
    std::call_once(brokenPipeOnce, [] {
        struct sigaction action { };
        action.sa_handler = onBrokenPipe;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        brokenPipeStatus.store(sigaction(SIGPIPE, &action, nullptr) == 0 ? 0 : -2);
    });
}

void logLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    // The forked watchdog writes to descriptor 1 directly, past this buffer; flushing at once
    // keeps the lines in order.
    std::fflush(stdout);
}

std::string decimal(long value)
{
    char digits[24];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
    return std::string(digits, result.ptr);
}

using Clock = std::chrono::steady_clock;

// Negative once the deadline has passed.
double secondsUntil(Clock::time_point deadline)
{
    return std::chrono::duration<double>(deadline - Clock::now()).count();
}

Clock::time_point deadlineAfter(double seconds)
{
    // Far-off time-outs are clamped so the addition cannot overflow.
    const double clamped = seconds < 0 ? 0 : (seconds > 1.0e8 ? 1.0e8 : seconds);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(clamped));
}

// Starts the program with its standard descriptors taken from `descriptors` (none: this
// process's own), every other descriptor closed, an empty signal mask and the default handling of
// the signals this process catches; its process id, or -1 when it could not be started. The
// child shares this process's memory until it executes the program, as with vfork.
pid_t spawnProcess(const char* path, char* const argv[], std::optional<std::array<int, 3>> descriptors = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (descriptors) {
        for (int target = 0; target < 3; ++target) {
            // These copies do not carry the close-on-exec flag of the pipe2() originals, so they
            // stay open in the new program.
            posix_spawn_file_actions_adddup2(&actions, (*descriptors)[target], target);
        }
    }
    // File actions run in the order they were added, so this must follow the copies or it would
    // close their sources. It also keeps the child from holding pipe ends of other co-processes,
    // which would hide an end of file from them.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // Executing a program resets caught signals by itself but leaves ignored ones ignored; listing
    // them here covers both cases.
    for (int signalNumber : { SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD }) {
        sigaddset(&defaults, signalNumber);
    }
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, path, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? pid : -1;
}

// Everything below runs in the forked watchdog and is async-signal-safe.

struct ChildText {
    // A fixed buffer, because the forked child must not allocate memory. Text beyond 160 bytes is
    // dropped.
    char bytes[160];
    size_t length = 0;

    void append(const char* text)
    {
        while (*text != '\0' && length < sizeof bytes) {
            bytes[length++] = *text++;
        }
    }
    void appendNumber(long value)
    {
        char reversed[24];
        size_t count = 0;
        // Negating as unsigned avoids the overflow that the smallest long would cause. Digits come
        // out lowest first: -305 is collected as "503" and copied backwards after the sign.
        unsigned long magnitude
            = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        do {
            reversed[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0 && count < sizeof reversed);
        if (value < 0 && length < sizeof bytes) {
            bytes[length++] = '-';
        }
        while (count > 0 && length < sizeof bytes) {
            bytes[length++] = reversed[--count];
        }
    }
    void write(int descriptor) const
    {
        size_t done = 0;
        while (done < length) {
            // A pipe or terminal may take part of the line, so the loop goes on from there and
            // gives up on errors other than an interruption.
            const ssize_t wrote = ::write(descriptor, bytes + done, length - done);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                return;
            }
            done += static_cast<size_t>(wrote);
        }
    }
};

// Default signal handling and an empty signal mask, whatever the forking thread had.
void resetSignalsInChild()
{
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : { SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD }) {
        sigaction(signalNumber, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool isSafePath(std::string_view path)
{
    // exiftool reads one argument per line, so a line break would split the path in two. The
    // explicit length 3 keeps the NUL in the set, which a plain literal would cut off.
    return path.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos;
}

// A relative path that exiftool would take for an option, a comment or trimmed white space
// gets "./" in front.
std::string argumentForPath(std::string_view path)
{
    // front() needs a non-empty path; both callers check that first. "-a.jpg" becomes "./-a.jpg",
    // while an absolute path starts with "/" and stays unchanged.
    const char first = path.front();
    const bool needsPrefix
        = first == '-' || first == '#' || first == ' ' || first == '\t' || first == '\f' || first == '\v';
    std::string argument = needsPrefix ? "./" : "";
    argument.append(path);
    return argument;
}

bool isSafeName(std::string_view name)
{
    // An empty name is refused. Characters such as "=", ":" or a line break are refused too, since
    // they would change the meaning of the argument the name is put into.
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        const bool ok
            = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

constexpr size_t maximumNameLength = 100;

}

ExifTool::ExifTool(std::optional<std::string> executable, std::optional<std::string> extraArgument)
{
    // A failed start is not reported here: m_child stays empty and sendCommand() then returns
    // notRunning.
    start(executable, extraArgument);
}

void ExifTool::setWatchdogEnabled(bool enabled)
{
    // Read in start(), so a change affects objects constructed later, not running ones.
    watchdogEnabled.store(enabled);
}

void ExifTool::setWatchdogProgram(std::optional<std::string> program)
{
    std::lock_guard lock(watchdogProgramMutex);
    watchdogProgram = std::move(program);
}

std::optional<std::string> ExifTool::locateExecutable(std::string_view name)
{
    auto isExecutableFile = [](const std::string& path) {
        struct stat info { };
        // The regular-file test is needed because access() also grants execute permission on
        // folders.
        return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
    };
    if (name.empty()) {
        return std::nullopt;
    }
    // As in a shell, a name with a slash is taken as a path and PATH is not searched.
    if (name.find('/') != std::string_view::npos) {
        std::string path(name);
        return isExecutableFile(path) ? std::optional<std::string>(path) : std::nullopt;
    }
    const char* searchPath = std::getenv("PATH");
    std::string_view folders = searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        // An empty PATH entry means the current folder: "/usr/bin::/bin" tries "./name" second.
        std::string candidate = folder.empty() ? std::string(".") : std::string(folder);
        candidate += '/';
        candidate += name;
        if (isExecutableFile(candidate)) {
            return candidate;
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        folders.remove_prefix(colon + 1);
    }
}

void ExifTool::start(const std::optional<std::string>& executable, const std::optional<std::string>& extraArgument)
{
    const std::string name = executable.value_or("exiftool");
    // posix_spawn() does not search PATH, hence the lookup here. When it finds nothing, the name
    // itself is tried as a path.
    const std::string path = locateExecutable(name).value_or(name);
    std::vector<std::string> arguments { name };
    // The extra argument goes first, as exiftool requires of options such as -config.
    if (extraArgument) {
        arguments.push_back(*extraArgument);
    }
    // These make exiftool read its arguments from standard input and stay running between
    // commands.
    for (const char* argument : { "-stay_open", "true", "-@", "-" }) {
        arguments.emplace_back(argument);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        // The pointers refer into the strings of `arguments`, which must not be changed until the
        // process has been spawned.
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    installBrokenPipeHandler();

    int input[2] = { -1, -1 };
    int output[2] = { -1, -1 };
    int error[2] = { -1, -1 };
    // Close-on-exec keeps programs started by other threads from inheriting these ends. If a pipe
    // fails, the ones already made are closed and the rest are still -1.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0) {
        for (int descriptor : { input[0], input[1], output[0], output[1], error[0], error[1] }) {
            if (descriptor >= 0) {
                close(descriptor);
            }
        }
        return;
    }

    // Spawned without copying this process (a fork of it costs milliseconds and stalls its other
    // threads' allocations); the child's line is printed here, as the child would have.
    const pid_t pid = spawnProcess(path.c_str(), argv.data(), std::array { input[0], output[1], error[1] });
    if (pid > 0) {
        logLine("Exiftool: create exiftool thread " + decimal(pid) + "\n");
        const rlimit memory { memoryLimitBytes, memoryLimitBytes };
        // The limit is set from outside because the spawn attributes have no field for it, so it
        // takes effect just after the child has started.
        prlimit(pid, RLIMIT_AS, &memory, nullptr);
    }

    logLine("Exiftool: encountered working thread " + decimal(getpid()) + "\n");
    // The child's ends must be closed here; with a write end still open in this process, the
    // readers would never see the end of file after exiftool exits.
    close(input[0]);
    close(output[1]);
    close(error[1]);
    if (pid < 0) {
        close(input[1]);
        close(output[0]);
        close(error[0]);
        return;
    }
    m_child = std::make_shared<ChildProcess>(pid);
    m_output.attach(output[0], m_child, 65536);
    m_error.attach(error[0], m_child, 4096);
    m_input = input[1];
    const int flags = fcntl(m_input, F_GETFL);
    if (flags >= 0) {
        // With a blocking pipe, a long command could stall this process while exiftool itself
        // waits for its full output pipe to be read. Non-blocking writes leave the rest in
        // m_pending, so reading can go on.
        fcntl(m_input, F_SETFL, flags | O_NONBLOCK);
    }

    if (!watchdogEnabled.load()) {
        return;
    }
    const pid_t parent = getpid();
    // The watchdog's program and its arguments are made before the fork: the child only calls
    // async-signal-safe functions.
    std::optional<std::string> program;
    {
        std::lock_guard lock(watchdogProgramMutex);
        program = watchdogProgram;
    }
    std::string parentText = decimal(parent);
    std::string childText = decimal(pid);
    std::vector<char*> programArguments;
    if (program) {
        programArguments = { program->data(), parentText.data(), childText.data(), nullptr };
    }
    // A configured program is started with the parent's and exiftool's process ids as arguments.
    // If there is none, or it cannot be started, this process forks instead.
    pid_t watchdog = programArguments.empty() ? -1 : spawnProcess(programArguments.front(), programArguments.data());
    if (watchdog > 0) {
        logLine(
            "Exiftool: created watchdog thread " + decimal(watchdog) + " to look for presents of " + parentText + "\n");
    } else {
        watchdog = fork();
    }
    // Only the fork can give 0 here, because spawnProcess() returns a positive id or -1.
    if (watchdog == 0) {
        resetSignalsInChild();
        // The watchdog inherits the write end of exiftool's input. Keeping it would deny exiftool
        // the end of file when the parent closes its own end or dies.
        close_range(3, ~0U, 0);
        ChildText line;
        line.append("Exiftool: created watchdog thread ");
        line.appendNumber(getpid());
        line.append(" to look for presents of ");
        line.appendNumber(parent);
        line.append("\n");
        line.write(STDOUT_FILENO);
        // When the parent ends, this process is handed to another one and getppid() changes. The
        // check runs every ten seconds, so exiftool may outlive the parent by about that long.
        while (getppid() == parent) {
            sleep(10);
        }
        kill(pid, SIGINT);
        // Unlike exit(), this skips the exit handlers and unflushed output buffers copied from the
        // parent.
        _exit(0);
    }
    if (watchdog > 0) {
        m_watchdog = std::make_unique<ChildProcess>(watchdog);
    }
}

ExifTool::~ExifTool()
{
    m_queue.reset();
    m_pending.clear();
    if (m_child && m_child->pid() > 0) {
        // Asks exiftool to finish; closing the pipe below adds an end of file on its input.
        sendCommand("-stay_open\nfalse\n");
        if (m_input >= 0) {
            close(m_input);
            m_input = -1;
        }
        // Remaining responses are read for up to two seconds, so that exiftool is not held up by a
        // full pipe. After that it is interrupted and given one more second.
        const auto deadline = deadlineAfter(2.0);
        while (!m_child->hasExited()) {
            const double remaining = secondsUntil(deadline);
            if (remaining <= 0 || waitForCompletion(remaining) < 0) {
                break;
            }
            // Without the short pause, responses that are already waiting would make this loop
            // spin.
            const timespec pause { 0, 100000 };
            nanosleep(&pause, nullptr);
        }
        if (!m_child->hasExited()) {
            m_child->signal(SIGINT);
            m_child->reap(1.0);
        }
    }
    if (m_input >= 0) {
        close(m_input);
        m_input = -1;
    }
    // The watchdog is stopped after exiftool, so it still covers the shutdown above.
    if (m_watchdog) {
        m_watchdog->signal(SIGINT);
        m_watchdog->reap(1.0);
    }
    m_output.release();
    m_error.release();
}

int ExifTool::nextCommandNumber(int last)
{
    // Numbers run from 1 to 99999 to fit the five digits of the frame. 0 is left out because
    // sendCommand() returns it for "nothing pending" and waitForCommand() takes it as "any
    // command".
    return last >= 99999 ? 1 : last + 1;
}

std::string ExifTool::frameCommand(std::string_view command, int number)
{
    char digits[5];
    int value = number;
    // Filled from the last digit with leading zeros: 42 becomes "00042".
    for (int i = 4; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    const std::string_view five(digits, 5);
    std::string framed;
    // The frame adds 35 bytes, so 40 spare bytes avoid a second allocation.
    framed.reserve(command.size() + 40);
    framed.append(command);
    // -echo4 prints the marker to the error stream after the command is processed, and -execute
    // with the number prints it to the output stream. For 42 both streams end with {ready00042},
    // which lets waitForCompletion() pair them.
    framed.append("\n-echo4\n{ready");
    framed.append(five);
    framed.append("}\n-execute");
    framed.append(five);
    framed.append("\n");
    return framed;
}

int ExifTool::pushPendingOutput()
{
    size_t written = 0;
    while (written < m_pending.size()) {
        const ssize_t wrote = write(m_input, m_pending.data() + written, m_pending.size() - written);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The pipe is full, which is no failure: the unsent rest stays in m_pending and the
            // result is still 0.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            }
            return pipeFailed;
        }
        written += static_cast<size_t>(wrote);
    }
    m_pending.erase(0, written);
    if (m_pending.empty()) {
        // Gives back the memory that a large command may have taken.
        m_pending.shrink_to_fit();
    }
    return 0;
}

bool ExifTool::isWritableTagName(std::string_view name)
{
    return name.size() <= maximumNameLength && isSafeName(name);
}

int ExifTool::sendCommand(std::optional<std::string_view> command)
{
    if (!m_child || m_child->pid() <= 0 || m_child->hasExited()) {
        return notRunning;
    }
    // Older bytes go first, so a broken pipe shows up before a new command is added.
    if (pushPendingOutput() < 0) {
        return pipeFailed;
    }
    if (!command) {
        // Without a command this is just a flush: 0 means all is written, a positive number that
        // bytes are still waiting.
        return m_pending.empty() ? 0 : m_lastCommandNumber;
    }
    const int number = nextCommandNumber(m_lastCommandNumber);
    m_pending += frameCommand(*command, number);
    if (pushPendingOutput() < 0) {
        return pipeFailed;
    }
    // The number is used up once the push has not failed. A positive return does not mean that the
    // whole command has left; the wait methods send the rest.
    m_lastCommandNumber = number;
    return number;
}

bool ExifTool::isChildAlive()
{
    return m_child && !m_child->hasExited();
}

void ExifTool::killChild()
{
    if (m_child) {
        m_child->signal(SIGKILL);
    }
}

// Sleeps until the reader's pipe has bytes (or pending output can move), at most `seconds`.
void ExifTool::waitForReader(const ResponsePipe& reader, double seconds)
{
    // One sleep lasts a second at most, and callers loop for longer waits. Adding 1 keeps a
    // remainder such as 0.0004 s from becoming a zero time-out and a busy loop.
    const int milliseconds = seconds >= 1.0 ? 1000 : static_cast<int>(seconds * 1000.0) + 1;
    if (reader.atEnd() || reader.descriptor() < 0) {
        // A closed pipe polls readable at once; wait for the child's exit to become visible.
        const timespec pause { 0, 1000000 };
        nanosleep(&pause, nullptr);
        return;
    }
    pollfd descriptors[2] = { { reader.descriptor(), POLLIN, 0 }, { m_input, POLLOUT, 0 } };
    // The input pipe is watched only while bytes are pending; being writable most of the time, it
    // would otherwise end the sleep at once.
    const nfds_t count = (!m_pending.empty() && m_input >= 0) ? 2 : 1;
    poll(descriptors, count, milliseconds);
}

int ExifTool::waitForCompletion(double timeoutSeconds)
{
    if (!m_pending.empty()) {
        sendCommand(std::nullopt);
    }
    const auto deadline = deadlineAfter(timeoutSeconds);
    // The first read comes before the deadline check, so a time-out of 0 still picks up a response
    // that has already arrived.
    int result = m_output.readResponse();
    while (result == 0) {
        const double remaining = secondsUntil(deadline);
        if (remaining <= 0) {
            break;
        }
        if (!m_pending.empty()) {
            sendCommand(std::nullopt);
        }
        waitForReader(m_output, remaining);
        result = m_output.readResponse();
    }
    if (result > 0) {
        const int number = result;
        // The output part is complete, so the matching error part gets a second of its own, even
        // if the caller's time-out is used up.
        const auto errorDeadline = deadlineAfter(1.0);
        while (true) {
            const int errorResult = m_error.readResponse();
            if (errorResult == number) {
                break;
            }
            if (errorResult < 0) {
                result = errorResult;
                break;
            }
            if (errorResult > 0) {
                // A different number is left from an earlier command whose error part was not
                // read. If the output said 7, a 6 here is skipped and reading continues.
                continue;
            }
            const double remaining = secondsUntil(errorDeadline);
            if (remaining <= 0) {
                result = errorMarkerMissing;
                break;
            }
            waitForReader(m_error, remaining);
        }
    }
    // Kept for readImageInfo(), which checks it when called with a negative command number.
    m_lastResult = result;
    return result;
}

int ExifTool::waitForCommand(int commandNumber, double timeoutSeconds)
{
    // One deadline covers all rounds. Responses to other commands are read and dropped: waiting
    // for 7 while 5 and 6 are outstanding discards those two.
    const auto deadline = deadlineAfter(timeoutSeconds);
    while (true) {
        const int result = waitForCompletion(secondsUntil(deadline));
        if (result <= 0 || commandNumber == 0 || result == commandNumber) {
            return result;
        }
        if (secondsUntil(deadline) <= 0) {
            // The response last read belongs to another command, so it must not count as a result
            // for readImageInfo().
            m_lastResult = 0;
            return 0;
        }
    }
}

std::optional<std::string> ExifTool::infoRequestCommand(std::string_view file, std::optional<std::string_view> options)
{
    if (file.empty() || !isSafePath(file)) {
        return std::nullopt;
    }
    std::string command = argumentForPath(file);
    // Each line is one argument. The options are appended unchanged, so they must already be
    // separated by line breaks.
    command.append("\n-php\n-l\n-G:0:1:2:4\n-D\n-sep\n, \n");
    if (options) {
        command.append(*options);
        command.push_back('\n');
    }
    return command;
}

int ExifTool::sendInfoRequest(std::optional<std::string_view> file, std::optional<std::string_view> options)
{
    // Tested here because infoRequestCommand() returns nothing for an empty path and for a refused
    // one alike, and callers get different codes.
    if (!file || file->empty()) {
        return noFile;
    }
    const std::optional<std::string> command = infoRequestCommand(*file, options);
    if (!command) {
        return unsafePath;
    }
    return sendCommand(*command);
}

std::unique_ptr<TagInfo> ExifTool::readImageInfo(int commandNumber, double timeoutSeconds)
{
    // 0 takes the next response of any command. A negative number does not wait but uses the
    // response that an earlier wait has read.
    if (commandNumber >= 0) {
        if (waitForCommand(commandNumber, timeoutSeconds) <= 0) {
            return nullptr;
        }
    } else if (m_lastResult <= 0) {
        return nullptr;
    }
    const std::optional<std::string_view> response = m_output.response();
    if (!response) {
        return nullptr;
    }
    return parseImageInfo(*response);
}

std::unique_ptr<TagInfo> ExifTool::requestImageInfo(
    std::optional<std::string_view> file, std::optional<std::string_view> options, double timeoutSeconds)
{
    const int number = sendInfoRequest(file, options);
    if (number <= 0) {
        return nullptr;
    }
    return readImageInfo(number, timeoutSeconds);
}

int ExifTool::queueNewValue(std::optional<std::string_view> name, std::optional<std::string_view> value)
{
    // A missing name empties the queue and returns 0; otherwise the result is the record's
    // position, counted from 1.
    if (!name) {
        clearNewValues();
        return 0;
    }
    auto record = std::make_unique<TagInfo>();
    record->name = std::string(*name);
    // An empty value is stored as absent, which writeCommand() turns into "-Name=", exiftool's
    // form for deleting a tag.
    if (value && !value->empty()) {
        record->value = std::string(*value);
    }
    int position = 1;
    TagInfo* last = m_queue.get();
    if (!last) {
        m_queue = std::move(record);
        return position;
    }
    ++position;
    while (last->next) {
        last = last->next.get();
        ++position;
    }
    last->next = std::move(record);
    return position;
}

void ExifTool::clearNewValues()
{
    m_queue.reset();
}

std::optional<std::string> ExifTool::writeCommand(
    std::string_view file, std::optional<std::string_view> options, const TagInfo* values)
{
    if (file.empty() || !isSafePath(file)) {
        return std::nullopt;
    }
    std::string command;
    command.reserve(65536);
    command.append(argumentForPath(file));
    command.push_back('\n');
    bool escaped = false;
    for (const TagInfo* record = values; record != nullptr; record = record->next.get()) {
        // SourceFile is exiftool's entry for the path, not a tag to write. Refused records are
        // skipped without an error, and the others are still sent.
        if (record->name == "SourceFile" || !isWritableTagName(record->name)) {
            continue;
        }
        std::string qualified;
        bool safeGroups = true;
        for (size_t family = 0; family < record->groups.size(); ++family) {
            const std::optional<std::string>& group = record->groups[family];
            // A group contributes its family digit and name: "IFD0" in family 1 gives "1IFD0:". An
            // absent or overlong group is left out, whereas a refused character in a shorter one
            // drops the whole record.
            if (group && group->size() < maximumNameLength) {
                safeGroups = safeGroups && isSafeName(*group);
                qualified.push_back(static_cast<char>('0' + family));
                qualified.append(*group);
                qualified.push_back(':');
            }
        }
        if (!safeGroups) {
            continue;
        }
        qualified.append(record->name);
        const std::string* value = nullptr;
        if (record->value) {
            value = &*record->value;
        } else if (record->num) {
            value = &*record->num;
            // "#" makes exiftool take the value as the raw number instead of converting it from
            // its printed form. The text value wins when both are present.
            qualified.push_back('#');
        }
        command.push_back('-');
        command.append(qualified);
        command.push_back('=');
        if (value) {
            // The argument reader trims blanks at both ends of a line: those are sent escaped.
            const size_t firstKept = value->find_first_not_of(" \t");
            const size_t lastKept = value->find_last_not_of(" \t");
            for (size_t at = 0; at < value->size(); ++at) {
                const char c = (*value)[at];
                // " a b " becomes "&#32;a b&#32;": inner blanks stay. A value of blanks alone has
                // no first kept character, so all of it is escaped.
                if ((c == ' ' || c == '\t') && (firstKept == std::string::npos || at < firstKept || at > lastKept)) {
                    command.append(c == ' ' ? "&#32;" : "&#09;");
                    escaped = true;
                    continue;
                }
                switch (c) {
                case '\0':
                    command.append("&#00;");
                    escaped = true;
                    break;
                // Once -ex is given, exiftool decodes entities in the values, so a literal
                // ampersand must be escaped as well.
                case '&':
                    command.append("&amp;");
                    escaped = true;
                    break;
                // A raw line break would end the argument and make the rest of the value a new
                // one.
                case '\n':
                    command.append("&#10;");
                    escaped = true;
                    break;
                case '\r':
                    command.append("&#13;");
                    escaped = true;
                    break;
                default:
                    command.push_back(c);
                    break;
                }
            }
        }
        command.push_back('\n');
    }
    if (escaped) {
        // Tells exiftool that the values are XML-escaped; it is left out when nothing was escaped.
        command.append("-ex\n");
    }
    if (options) {
        command.append(*options);
        command.push_back('\n');
    }
    return command;
}

int ExifTool::writeQueuedValues(
    std::optional<std::string_view> file, std::optional<std::string_view> options, const TagInfo* values)
{
    if (!file || file->empty()) {
        return noFile;
    }
    // Values passed in replace the queue for this call. The queue is not emptied by sending, so
    // without clearNewValues() the next call writes the same values again.
    const std::optional<std::string> command = writeCommand(*file, options, values ? values : m_queue.get());
    if (!command) {
        return unsafePath;
    }
    return sendCommand(*command);
}
