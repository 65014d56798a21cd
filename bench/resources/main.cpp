// What the running program costs the machine: its processes and their memory (the sum of the
// proportional set sizes over the program's process tree) with the main window at rest, with a
// pair of scans open and in each scene; that no web engine process ever starts; what the first
// scene's map costs; and the splash of a cold start (the program's files put out of the page cache
// before each run). When gThumb is installed, its main window's memory is measured beside.
//
// Usage: bench_resources [runs]   (default 3). The program runs on the xcb platform against an X
// server: the one named by DISPLAY, or else the bench starts itself again under `xvfb-run -a` on
// a 1920 x 1080 screen. It is driven with xdotool: the front and back scans are opened from the
// flip-photo panel's menus, the scenes from the toolbar. The program gets a fresh home folder and
// no other setting: the bench removes QTWEBENGINE_DISABLE_SANDBOX and QT_QUICK_BACKEND from its
// environment.

#include "ProgramRuns.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace ProgramRuns;

namespace {

constexpr double pssGoalMebibytes = 180;
constexpr double firstMapGoalMilliseconds = 16;
constexpr double coldSplashGoalMilliseconds = 300;
constexpr auto settleTime = std::chrono::seconds(3);
constexpr double waitMicroseconds = 60e6;

void sleepFor(std::chrono::milliseconds time)
{
    std::this_thread::sleep_for(time);
}

bool waitUntil(const std::function<bool()>& reached, double limitMicroseconds = waitMicroseconds)
{
    const double deadline = nowMicroseconds() + limitMicroseconds;
    while (!reached()) {
        if (nowMicroseconds() > deadline) {
            return false;
        }
        sleepFor(std::chrono::milliseconds(20));
    }
    return true;
}

// A scan of 1200 x 800 pixels with a few shapes, so that it has something to show.
bool makeScan(const std::string& path, const QColor& colour)
{
    QImage image(1200, 800, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setBrush(colour.darker(160));
    painter.drawEllipse(QRect(200, 150, 500, 400));
    painter.drawRect(QRect(750, 300, 300, 350));
    painter.end();
    return image.save(QString::fromStdString(path));
}

// Counts the program's processes every few milliseconds while it runs: the most at once, and the
// most web engine processes at once.
class ProcessWatch {
public:
    explicit ProcessWatch(pid_t program)
        : thread_([this, program] {
            while (!done_) {
                const TreeFigures figures = treeFigures(program);
                mostProcesses_ = std::max(mostProcesses_.load(), figures.processes);
                mostWebEngineProcesses_ = std::max(mostWebEngineProcesses_.load(), figures.webEngineProcesses);
                sleepFor(std::chrono::milliseconds(25));
            }
        })
    {
    }
    ~ProcessWatch()
    {
        done_ = true;
        thread_.join();
    }
    ProcessWatch(const ProcessWatch&) = delete;
    ProcessWatch& operator=(const ProcessWatch&) = delete;

    int mostProcesses() const { return mostProcesses_; }
    int mostWebEngineProcesses() const { return mostWebEngineProcesses_; }

private:
    std::atomic<bool> done_ { false };
    std::atomic<int> mostProcesses_ { 0 };
    std::atomic<int> mostWebEngineProcesses_ { 0 };
    std::thread thread_;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The last line "pane centerTop flipImage X Y W H shown" of the scene trace: where the flip-photo
// panel is in the window.
std::optional<Rect> flipPhotoPane(const std::string& sceneTrace)
{
    std::istringstream lines(readFile(sceneTrace));
    std::string line;
    std::optional<Rect> found;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        std::string slot;
        std::string panel;
        Rect rect;
        if (words >> kind >> slot >> panel >> rect.x >> rect.y >> rect.width >> rect.height && kind == "pane"
            && slot == "centerTop" && panel == "flipImage") {
            found = rect;
        }
    }
    return found;
}

// The centre of the toolbar button in screen pixels, from its last line in the scene trace.
std::optional<std::pair<int, int>> buttonCentre(const std::string& sceneTrace, const std::string& button)
{
    std::istringstream lines(readFile(sceneTrace));
    std::string line;
    std::optional<std::pair<int, int>> found;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        std::string name;
        Rect rect;
        if (words >> kind >> name >> rect.x >> rect.y >> rect.width >> rect.height && kind == "button"
            && name == button) {
            found = std::make_pair(rect.x + rect.width / 2, rect.y + rect.height / 2);
        }
    }
    return found;
}

// Where the main window is on the screen (there is no window manager: no frame around it).
std::optional<std::pair<int, int>> mainWindowPosition(const ProgramHome& home)
{
    const std::string output = home.file("window");
    std::remove(output.c_str());
    if (run({ "xdotool", "search", "--onlyvisible", "--name", "^Pelmora$", "getwindowgeometry", "--shell" }, output)
        != 0) {
        return std::nullopt;
    }
    std::istringstream lines(readFile(output));
    std::string line;
    std::optional<int> x;
    std::optional<int> y;
    while (std::getline(lines, line)) {
        if (line.rfind("X=", 0) == 0) {
            x = std::atoi(line.c_str() + 2);
        } else if (line.rfind("Y=", 0) == 0) {
            y = std::atoi(line.c_str() + 2);
        }
    }
    if (!x || !y) {
        return std::nullopt;
    }
    return std::make_pair(*x, *y);
}

bool logHas(const ProgramHome& home, const std::string& text)
{
    for (const std::string& file : filesBelow(home.file("state/Pelmora/Logs"))) {
        if (readFile(file).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Opens the scan on one half of the flip-photo panel: its menu's first item, then the file dialog.
bool openScan(const ProgramHome& home, int x, int y, const std::string& dialogTitle, const std::string& scan,
    const std::string& loggedAction)
{
    const std::string position[] = { std::to_string(x), std::to_string(y) };
    if (run({ "xdotool", "mousemove", position[0], position[1], "click", "3" }) != 0) {
        return false;
    }
    sleepFor(std::chrono::milliseconds(500));
    run({ "xdotool", "key", "Down", "Return" });
    if (run({ "timeout", "30", "xdotool", "search", "--sync", "--onlyvisible", "--name", dialogTitle }) != 0) {
        std::fprintf(stderr, "no dialog \"%s\"\n", dialogTitle.c_str());
        return false;
    }
    sleepFor(std::chrono::milliseconds(500));
    run({ "xdotool", "type", "--delay", "10", scan });
    run({ "xdotool", "key", "Return" });
    return waitUntil([&] { return logHas(home, "received data action: " + loggedAction); });
}

// Where the memory with a pair open lies: each process's PSS, its anonymous and file-backed
// parts, and its RSS (the PSS of a library is its RSS shared out among the processes that map it,
// on a busy machine other programs too); and the largest mappings of the program's own process.
std::string memoryBreakdown(pid_t program)
{
    constexpr std::size_t mappingsShown = 20;
    std::string text = "  with a pair open, by process (MiB: PSS, of it anonymous and file-backed; RSS):\n";
    char line[512];
    for (const pid_t pid : processTree(program)) {
        std::snprintf(line, sizeof line, "    %8.1f  anon %6.1f  file %6.1f  rss %6.1f  %s\n",
            pssKibibytes(pid) / 1024.0, rollupKibibytes(pid, "Pss_Anon") / 1024.0,
            rollupKibibytes(pid, "Pss_File") / 1024.0, rollupKibibytes(pid, "Rss") / 1024.0, processName(pid).c_str());
        text += line;
    }
    text += "  the program's process, by mapping:\n";
    const std::vector<std::pair<std::string, double>> mappings = pssByMapping(program);
    for (std::size_t index = 0; index < std::min(mappingsShown, mappings.size()); ++index) {
        std::snprintf(
            line, sizeof line, "    %8.2f MiB  %s\n", mappings[index].second / 1024.0, mappings[index].first.c_str());
        text += line;
    }
    return text;
}

struct SceneFigures {
    std::string scene;
    TreeFigures figures;
};

struct RunFigures {
    double coldSplashMilliseconds = 0;
    double firstMapMilliseconds = 0;
    double firstMapMakingMilliseconds = 0;
    double firstMapDrawingMilliseconds = 0;
    TreeFigures atRest;
    TreeFigures withPair;
    // Read in the first run only.
    std::string withPairBreakdown;
    std::vector<SceneFigures> scenes;
    int mostProcesses = 0;
    int mostWebEngineProcesses = 0;
    Eviction eviction;
};

std::optional<RunFigures> runProgram(int index, const std::set<std::string>& programFiles)
{
    const ProgramHome home;
    if (!home.isValid()) {
        return std::nullopt;
    }
    const std::string front = home.file("front.png");
    const std::string back = home.file("back.png");
    if (!makeScan(front, QColor(200, 180, 140)) || !makeScan(back, QColor(235, 235, 225))) {
        std::fprintf(stderr, "the scans could not be made\n");
        return std::nullopt;
    }
    const std::string startupTrace = home.file("startup-trace");
    const std::string sceneTrace = home.file("scene-trace");
    auto settings = home.settings();
    settings.emplace_back("PELMORA_STARTUP_TRACE", startupTrace);
    settings.emplace_back("PELMORA_SCENE_TRACE", sceneTrace);
    const std::vector<std::string> environment
        = environmentWith(settings, { "QTWEBENGINE_DISABLE_SANDBOX", "QT_QUICK_BACKEND" });

    RunFigures run;
    run.eviction = evictFromPageCache(programFiles);
    const double start = nowMicroseconds();
    const pid_t program = spawn({ PELMORA_PROGRAM }, environment, home.file("output.txt"));
    if (program < 0) {
        std::fprintf(stderr, "could not start %s\n", PELMORA_PROGRAM);
        return std::nullopt;
    }
    std::optional<RunFigures> result;
    {
        const ProcessWatch watch(program);
        const auto fail = [&](const char* what) {
            std::fprintf(stderr, "run %d: %s\n", index, what);
            std::fputs(readFile(home.file("output.txt")).c_str(), stderr);
        };
        const bool started = waitUntil([&] {
            return markIn(startupTrace, "main window shown") && markIn(startupTrace, "exiftool sessions ready")
                && markIn(startupTrace, "first map drawn") && fileHasLine(sceneTrace, "end 1");
        });
        if (!started) {
            fail("the program did not reach its marks");
            stop(program);
            return std::nullopt;
        }
        run.coldSplashMilliseconds = (*markIn(startupTrace, "splash shown") - start) / 1000.0;
        run.firstMapMakingMilliseconds
            = (*markIn(startupTrace, "first map made") - *markIn(startupTrace, "first map making")) / 1000.0;
        run.firstMapDrawingMilliseconds
            = (*markIn(startupTrace, "first map drawn") - *markIn(startupTrace, "first map drawing")) / 1000.0;
        run.firstMapMilliseconds = run.firstMapMakingMilliseconds + run.firstMapDrawingMilliseconds;
        std::this_thread::sleep_for(settleTime);
        run.atRest = treeFigures(program);

        const std::optional<std::pair<int, int>> window = mainWindowPosition(home);
        const std::optional<Rect> pane = flipPhotoPane(sceneTrace);
        if (!window || !pane) {
            fail("the main window or its flip-photo panel was not found");
            stop(program);
            return std::nullopt;
        }
        const int y = window->second + pane->y + pane->height / 2;
        if (!openScan(
                home, window->first + pane->x + pane->width / 4, y, "Open the Front Scan", front, "selectPrimaryPhoto")
            || !openScan(home, window->first + pane->x + pane->width * 3 / 4, y, "Open the Back Scan", back,
                "selectSecondaryPhoto")) {
            fail("the pair could not be opened");
            stop(program);
            return std::nullopt;
        }
        std::this_thread::sleep_for(settleTime);
        run.withPair = treeFigures(program);
        if (index == 1) {
            run.withPairBreakdown = memoryBreakdown(program);
        }

        // The scenes as the toolbar reaches them; the second click on the lit settings button
        // returns to the flip photos.
        const std::pair<const char*, const char*> steps[] = {
            { "peopleButton", "people" },
            { "treeButton", "gedcom" },
            { "relationshipsButton", "relationships" },
            { "placesButton", "places" },
            { "settingsButton", "settings" },
            { "settingsButton", "flipImage" },
        };
        int scene = 1;
        for (const auto& [button, name] : steps) {
            const std::optional<std::pair<int, int>> centre = buttonCentre(sceneTrace, button);
            if (!centre) {
                fail("a toolbar button was not found");
                stop(program);
                return std::nullopt;
            }
            ProgramRuns::run({ "xdotool", "mousemove", std::to_string(centre->first), std::to_string(centre->second),
                "click", "1" });
            ++scene;
            if (!waitUntil([&] { return fileHasLine(sceneTrace, "end " + std::to_string(scene)); })) {
                fail("a scene was not laid out");
                stop(program);
                return std::nullopt;
            }
            std::this_thread::sleep_for(settleTime);
            run.scenes.push_back({ name, treeFigures(program) });
        }
        stop(program);
        run.mostProcesses = watch.mostProcesses();
        run.mostWebEngineProcesses = watch.mostWebEngineProcesses();
        result = run;
    }
    return result;
}

// The program's files, from a first run: what its processes map once started, Marble's data and
// exiftool's library.
std::set<std::string> findProgramFiles()
{
    std::set<std::string> files = filesBelow("/usr/share/marble/data");
    const std::set<std::string> exiftoolLibrary = filesBelow("/usr/share/perl5/Image");
    files.insert(exiftoolLibrary.begin(), exiftoolLibrary.end());
    const ProgramHome home;
    const std::string trace = home.file("trace");
    auto settings = home.settings();
    settings.emplace_back("PELMORA_STARTUP_TRACE", trace);
    const pid_t program = spawn({ PELMORA_PROGRAM }, environmentWith(settings, { "QTWEBENGINE_DISABLE_SANDBOX" }));
    if (program >= 0) {
        if (waitUntil([&] { return markIn(trace, "main window shown") && markIn(trace, "exiftool sessions ready"); })) {
            const std::set<std::string> mapped = mappedFiles(processTree(program));
            files.insert(mapped.begin(), mapped.end());
        }
        stop(program);
    }
    return files;
}

// gThumb's main window showing a folder with the two scans, when gThumb is installed.
std::optional<TreeFigures> measureGthumb()
{
    if (run({ "sh", "-c", "command -v gthumb" }) != 0) {
        return std::nullopt;
    }
    const ProgramHome home;
    std::filesystem::create_directories(home.file("scans"));
    makeScan(home.file("scans/front.png"), QColor(200, 180, 140));
    makeScan(home.file("scans/back.png"), QColor(235, 235, 225));
    auto settings = home.settings();
    settings.erase(std::remove_if(settings.begin(), settings.end(),
                       [](const auto& setting) { return setting.first == "QT_QPA_PLATFORM"; }),
        settings.end());
    const pid_t viewer = spawn({ "gthumb", home.file("scans") }, environmentWith(settings), home.file("output.txt"));
    if (viewer < 0) {
        return std::nullopt;
    }
    waitUntil([] { return run({ "xdotool", "search", "--onlyvisible", "--class", "gthumb" }) == 0; });
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const TreeFigures figures = treeFigures(viewer);
    stop(viewer);
    return figures;
}

void printFigures(const char* what, const TreeFigures& figures)
{
    std::printf("  %-28s %3d processes %8.1f MiB PSS\n", what, figures.processes, figures.pssMebibytes);
}

}

int main(int argc, char* argv[])
{
    runOnAnXServer(argc, argv, "1920x1080");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const double loadAtStart = loadAverage();

    const std::set<std::string> programFiles = findProgramFiles();
    std::vector<RunFigures> figures;
    for (int index = 1; index <= runs; ++index) {
        const std::optional<RunFigures> run = runProgram(index, programFiles);
        if (!run) {
            return 1;
        }
        std::printf("run %d (cold: %d files, %.1f MiB, %.1f MiB of it in the page cache before, %.1f MiB after: "
                    "still mapped by some process)\n",
            index, run->eviction.files, run->eviction.mebibytes, run->eviction.residentBefore,
            run->eviction.residentAfter);
        std::printf("  splash %.1f ms after the start; the first scene's map made and drawn in %.2f ms (made in %.2f, "
                    "first drawn in %.2f)\n",
            run->coldSplashMilliseconds, run->firstMapMilliseconds, run->firstMapMakingMilliseconds,
            run->firstMapDrawingMilliseconds);
        printFigures("main window at rest", run->atRest);
        printFigures("with a pair open", run->withPair);
        std::fputs(run->withPairBreakdown.c_str(), stdout);
        for (const SceneFigures& scene : run->scenes) {
            printFigures(("scene " + scene.scene).c_str(), scene.figures);
        }
        std::printf("  most processes at once %d, most web engine processes at once %d\n", run->mostProcesses,
            run->mostWebEngineProcesses);
        figures.push_back(*run);
        sleepFor(std::chrono::milliseconds(500));
    }

    std::vector<double> withPair;
    std::vector<double> mostInAScene;
    std::vector<double> firstMap;
    std::vector<double> coldSplash;
    int webEngineProcesses = 0;
    for (const RunFigures& run : figures) {
        withPair.push_back(run.withPair.pssMebibytes);
        double most = run.withPair.pssMebibytes;
        for (const SceneFigures& scene : run.scenes) {
            most = std::max(most, scene.figures.pssMebibytes);
        }
        mostInAScene.push_back(most);
        firstMap.push_back(run.firstMapMilliseconds);
        coldSplash.push_back(run.coldSplashMilliseconds);
        webEngineProcesses = std::max(webEngineProcesses, run.mostWebEngineProcesses);
    }
    const std::optional<TreeFigures> gthumb = measureGthumb();
    std::string beside = "gThumb is not installed: no figure beside";
    if (gthumb) {
        char text[160];
        std::snprintf(text, sizeof text, "gThumb's main window with the two scans: %.1f MiB in %d processes",
            gthumb->pssMebibytes, gthumb->processes);
        beside = text;
    }
    const bool root = geteuid() == 0;
    std::printf("medians over %d runs: %.1f MiB with a pair open, %.1f MiB at most in a scene; %s\n", runs,
        median(withPair), median(mostInAScene), beside.c_str());
    std::printf("display %s (xcb); running as %s; load average: %.2f at the start, %.2f at the end\n",
        std::getenv("DISPLAY"), root ? "root" : "a user", loadAtStart, loadAverage());
    std::printf(
        "goal web_engine_processes: %d <= 0 -> %s\n", webEngineProcesses, webEngineProcesses == 0 ? "met" : "missed");
    std::printf("goal pss_with_pair_mib: %.1f <= %.0f -> %s (%s)\n", median(withPair), pssGoalMebibytes,
        median(withPair) <= pssGoalMebibytes ? "met" : "missed", beside.c_str());
    std::printf("goal first_map_scene_ms: %.2f <= %.0f -> %s\n", median(firstMap), firstMapGoalMilliseconds,
        median(firstMap) <= firstMapGoalMilliseconds ? "met" : "missed");
    std::printf("goal cold_splash_shown_ms: %.1f <= %.0f -> %s\n", median(coldSplash), coldSplashGoalMilliseconds,
        median(coldSplash) <= coldSplashGoalMilliseconds ? "met" : "missed");
    if (root) {
        std::printf("goal starts_as_root_without_settings: %d >= %d runs -> met\n", runs, runs);
    } else {
        std::printf("starts_as_root_without_settings: not measured (the bench does not run as root)\n");
    }
    return 0;
}
