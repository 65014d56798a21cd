// Start-up time of the program: from the start of its process to the splash window's first frame
// flushed to the display, to both exiftool sessions answering and to the main window's first
// paint, against `exiftool -ver` run in the same loop. Warm runs first; then cold runs, before each
// of which the program's files (what it maps, Marble's data, exiftool's library) are put out of
// the page cache with POSIX_FADV_DONTNEED.
//
// Usage: bench_startup [warm runs] [cold runs]   (default 5 and 3). The program runs on the xcb
// platform against an X server: the one named by DISPLAY, or else the bench starts itself again
// under `xvfb-run -a`. Its home and XDG folders are in a temporary folder; it writes its start-up
// marks into the file named by PELMORA_STARTUP_TRACE. The program needs nothing else from its
// environment, also when it runs as root.

#include "ProgramRuns.h"

#include <chrono>
#include <thread>

using namespace ProgramRuns;

namespace {

constexpr double splashGoalMilliseconds = 300.0;
constexpr double splashDurationMilliseconds = 2000.0;

struct ProgramRun {
    double splashMilliseconds = 0;
    double sessionsMilliseconds = 0;
    double mainWindowMilliseconds = 0;
};

// One run of the program; with `files`, what it has mapped once it has started is added to them.
std::optional<ProgramRun> runProgram(const std::string& name, std::set<std::string>* files = nullptr)
{
    const ProgramHome home;
    if (!home.isValid()) {
        return std::nullopt;
    }
    const std::string trace = home.file("trace");
    auto settings = home.settings();
    settings.emplace_back("PELMORA_STARTUP_TRACE", trace);
    const std::vector<std::string> environment = environmentWith(settings);

    const double start = nowMicroseconds();
    const pid_t program = spawn({ PELMORA_PROGRAM }, environment);
    if (program < 0) {
        std::fprintf(stderr, "could not start %s\n", PELMORA_PROGRAM);
        return std::nullopt;
    }
    std::optional<double> splash;
    std::optional<double> sessions;
    std::optional<double> mainWindow;
    const double deadline = start + 30e6;
    while ((!splash || !sessions || !mainWindow) && nowMicroseconds() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        splash = markIn(trace, "splash shown");
        sessions = markIn(trace, "exiftool sessions ready");
        mainWindow = markIn(trace, "main window shown");
    }
    if (files != nullptr) {
        const std::set<std::string> mapped = mappedFiles(processTree(program));
        files->insert(mapped.begin(), mapped.end());
    }
    stop(program);
    if (!splash || !sessions || !mainWindow) {
        std::fprintf(stderr, "%s: the program did not reach its marks (splash %s, sessions %s, main window %s)\n",
            name.c_str(), splash ? "yes" : "no", sessions ? "yes" : "no", mainWindow ? "yes" : "no");
        return std::nullopt;
    }
    return ProgramRun { (*splash - start) / 1000.0, (*sessions - start) / 1000.0, (*mainWindow - start) / 1000.0 };
}

std::optional<double> runExiftoolVersion()
{
    const double start = nowMicroseconds();
    if (run({ "exiftool", "-ver" }) != 0) {
        return std::nullopt;
    }
    return (nowMicroseconds() - start) / 1000.0;
}

struct Series {
    std::vector<double> splash;
    std::vector<double> sessions;
    std::vector<double> mainWindow;
    std::vector<double> exiftool;

    void add(const ProgramRun& program, double version)
    {
        splash.push_back(program.splashMilliseconds);
        sessions.push_back(program.sessionsMilliseconds);
        mainWindow.push_back(program.mainWindowMilliseconds);
        exiftool.push_back(version);
    }

    void printMedians(const char* kind) const
    {
        std::printf("median %s: splash %.1f ms, both sessions ready %.1f ms, main window %.1f ms (%.1f ms after "
                    "the splash, %.0f ms of it by design), exiftool -ver %.1f ms\n",
            kind, median(splash), median(sessions), median(mainWindow), median(mainWindow) - median(splash),
            splashDurationMilliseconds, median(exiftool));
        std::printf("ratio %s: splash / exiftool -ver = %.2f, sessions ready / exiftool -ver = %.2f\n", kind,
            median(splash) / median(exiftool), median(sessions) / median(exiftool));
    }
};

void printRun(const std::string& name, const ProgramRun& program, double version)
{
    std::printf("%-7s %10.1f %12.1f %14.1f %16.1f\n", name.c_str(), program.splashMilliseconds,
        program.sessionsMilliseconds, program.mainWindowMilliseconds, version);
}

void printGoal(const char* name, double measured)
{
    std::printf("goal %s: %.1f <= %.0f -> %s\n", name, measured, splashGoalMilliseconds,
        measured <= splashGoalMilliseconds ? "met" : "missed");
}

}

int main(int argc, char* argv[])
{
    runOnAnXServer(argc, argv, "1920x1080");
    const double loadAtStart = loadAverage();
    const int warmRuns = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const int coldRuns = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;

    // The program's files: what its processes map (found in the first run), Marble's data and
    // exiftool's library.
    std::set<std::string> files = filesBelow("/usr/share/marble/data");
    const std::set<std::string> exiftoolLibrary = filesBelow("/usr/share/perl5/Image");
    files.insert(exiftoolLibrary.begin(), exiftoolLibrary.end());

    std::printf("%-7s %10s %12s %14s %16s\n", "run", "splash ms", "sessions ms", "main window ms", "exiftool -ver ms");
    Series warm;
    for (int index = 1; index <= warmRuns; ++index) {
        const std::string name = "warm " + std::to_string(index);
        const std::optional<ProgramRun> program = runProgram(name, index == 1 ? &files : nullptr);
        const std::optional<double> version = runExiftoolVersion();
        if (!program || !version) {
            std::fprintf(stderr, "%s failed\n", name.c_str());
            return 1;
        }
        warm.add(*program, *version);
        printRun(name, *program, *version);
        // Let the ended program's co-processes go before the next run.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    Series cold;
    for (int index = 1; index <= coldRuns; ++index) {
        const std::string name = "cold " + std::to_string(index);
        const Eviction eviction = evictFromPageCache(files);
        std::printf("%s: %d files, %.1f MiB; in the page cache before %.1f MiB, after %.1f MiB (still mapped "
                    "by some process)\n",
            name.c_str(), eviction.files, eviction.mebibytes, eviction.residentBefore, eviction.residentAfter);
        const std::optional<ProgramRun> program = runProgram(name);
        const std::optional<double> version = runExiftoolVersion();
        if (!program || !version) {
            std::fprintf(stderr, "%s failed\n", name.c_str());
            return 1;
        }
        cold.add(*program, *version);
        printRun(name, *program, *version);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }

    warm.printMedians("warm");
    if (coldRuns > 0) {
        cold.printMedians("cold");
    }
    std::printf("display %s (xcb); running as %s; load average: %.2f at the start, %.2f at the end\n",
        std::getenv("DISPLAY"), geteuid() == 0 ? "root" : "a user", loadAtStart, loadAverage());
    printGoal("splash_shown_ms", median(warm.splash));
    if (coldRuns > 0) {
        printGoal("cold_splash_shown_ms", median(cold.splash));
    }
    return 0;
}
