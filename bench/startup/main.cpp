// Start-up time of the program: from the start of its process to the splash window's first frame
// flushed to the display and to both exiftool sessions answering, against `exiftool -ver` run in
// the same loop.
//
// Usage: bench_startup [runs]   (default 5). The program runs on the xcb platform against an X
// server: the one named by DISPLAY, or else the bench starts itself again under `xvfb-run -a`.
// Its home and XDG folders are in a temporary folder; it writes its start-up marks into the file
// named by PELMORA_STARTUP_TRACE.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double splashGoalMilliseconds = 300.0;

double nowMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& settings)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        const bool replaced
            = std::any_of(settings.begin(), settings.end(), [&](const auto& setting) { return setting.first == name; });
        if (!replaced) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : settings) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// Starts the program in a process group of its own, output discarded.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);

    pid_t pid = -1;
    const int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return result == 0 ? pid : -1;
}

std::optional<double> markIn(const std::string& traceFile, const std::string& mark)
{
    std::ifstream trace(traceFile);
    std::string line;
    while (std::getline(trace, line)) {
        if (line.rfind(mark + " ", 0) == 0) {
            return std::strtod(line.c_str() + mark.size() + 1, nullptr);
        }
    }
    return std::nullopt;
}

struct ProgramRun {
    double splashMilliseconds = 0;
    double sessionsMilliseconds = 0;
};

std::optional<ProgramRun> runProgram(int index)
{
    char folderTemplate[] = "/tmp/pelmora-startup-XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    if (folder == nullptr) {
        return std::nullopt;
    }
    const std::string home = folder;
    const std::string trace = home + "/trace";
    const std::vector<std::string> environment = environmentWith({
        { "HOME", home },
        { "PELMORA_HOME", home },
        { "XDG_DATA_HOME", home + "/data" },
        { "XDG_STATE_HOME", home + "/state" },
        { "XDG_CACHE_HOME", home + "/cache" },
        { "XDG_CONFIG_HOME", home + "/config" },
        { "XDG_RUNTIME_DIR", home },
        { "QT_QPA_PLATFORM", "xcb" },
        { "PELMORA_STARTUP_TRACE", trace },
    });

    const double start = nowMicroseconds();
    const pid_t program = spawn({ PELMORA_PROGRAM }, environment);
    if (program < 0) {
        std::fprintf(stderr, "could not start %s\n", PELMORA_PROGRAM);
        return std::nullopt;
    }
    std::optional<double> splash;
    std::optional<double> sessions;
    const double deadline = start + 30e6;
    while ((!splash || !sessions) && nowMicroseconds() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        splash = markIn(trace, "splash shown");
        sessions = markIn(trace, "exiftool sessions ready");
    }
    kill(-program, SIGTERM);
    waitpid(program, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    if (!splash || !sessions) {
        std::fprintf(stderr, "run %d: the program did not reach its marks\n", index);
        return std::nullopt;
    }
    return ProgramRun { (*splash - start) / 1000.0, (*sessions - start) / 1000.0 };
}

std::optional<double> runExiftoolVersion()
{
    const double start = nowMicroseconds();
    const pid_t tool = spawn({ "exiftool", "-ver" }, environmentWith({}));
    if (tool < 0) {
        return std::nullopt;
    }
    int status = 0;
    waitpid(tool, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return (nowMicroseconds() - start) / 1000.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}

}

int main(int argc, char* argv[])
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::vector<char*> arguments { const_cast<char*>("xvfb-run"), const_cast<char*>("-a") };
        arguments.insert(arguments.end(), argv, argv + argc);
        arguments.push_back(nullptr);
        execvp("xvfb-run", arguments.data());
        std::fprintf(stderr, "no DISPLAY, and xvfb-run could not be started: %s\n", std::strerror(errno));
        return 1;
    }
    const double loadAtStart = loadAverage();
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::vector<double> splash;
    std::vector<double> sessions;
    std::vector<double> exiftool;
    std::printf("%-5s %12s %16s %16s\n", "run", "splash ms", "sessions ms", "exiftool -ver ms");
    for (int run = 1; run <= runs; ++run) {
        const std::optional<ProgramRun> program = runProgram(run);
        const std::optional<double> version = runExiftoolVersion();
        if (!program || !version) {
            std::fprintf(stderr, "run %d failed\n", run);
            return 1;
        }
        splash.push_back(program->splashMilliseconds);
        sessions.push_back(program->sessionsMilliseconds);
        exiftool.push_back(*version);
        std::printf(
            "%-5d %12.1f %16.1f %16.1f\n", run, program->splashMilliseconds, program->sessionsMilliseconds, *version);
        // Let the ended program's co-processes go before the next run.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const double splashMedian = median(splash);
    const double sessionsMedian = median(sessions);
    const double exiftoolMedian = median(exiftool);
    std::printf("median: splash %.1f ms, both sessions ready %.1f ms, exiftool -ver %.1f ms\n", splashMedian,
        sessionsMedian, exiftoolMedian);
    std::printf("ratio: splash / exiftool -ver = %.2f, sessions ready / exiftool -ver = %.2f\n",
        splashMedian / exiftoolMedian, sessionsMedian / exiftoolMedian);
    std::printf(
        "display %s (xcb); load average: %.2f at the start, %.2f at the end\n", display, loadAtStart, loadAverage());
    std::printf("goal splash_shown_ms: %.1f <= %.0f -> %s\n", splashMedian, splashGoalMilliseconds,
        splashMedian <= splashGoalMilliseconds ? "met" : "missed");
    return 0;
}
