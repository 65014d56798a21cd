#pragma once

// Running the real program from a benchmark: its environment in a fresh home folder, its start in
// a process group of its own, the marks it writes, the processes it makes and their memory, and
// its files put out of the page cache for a cold start. Plain C++ and POSIX, no Qt.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace ProgramRuns {

inline double nowMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

inline double loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double load = 0;
    file >> load;
    return load;
}

inline double median(std::vector<double> values)
{
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// When no X server is named, starts this benchmark again under `xvfb-run -a` on a screen of the
// size ("1920x1080"); returns only when there is a display.
inline void runOnAnXServer(int argc, char* argv[], const std::string& screen)
{
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') {
        return;
    }
    const std::string serverArguments = "-screen 0 " + screen + "x24";
    std::vector<char*> arguments { const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
        const_cast<char*>(serverArguments.c_str()) };
    arguments.insert(arguments.end(), argv, argv + argc);
    arguments.push_back(nullptr);
    execvp("xvfb-run", arguments.data());
    std::fprintf(stderr, "no DISPLAY, and xvfb-run could not be started: %s\n", std::strerror(errno));
    std::exit(1);
}

// This process's environment with the settings replaced or added and the names in `removed` left out.
inline std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& settings, const std::set<std::string>& removed = {})
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        const bool replaced
            = std::any_of(settings.begin(), settings.end(), [&](const auto& setting) { return setting.first == name; });
        if (!replaced && removed.count(name) == 0) {
            entries.push_back(text);
        }
    }
    for (const auto& [name, value] : settings) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// Starts the command in a process group of its own, its output into `output` (or discarded).
inline pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
    const std::string& output = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const char* target = output.empty() ? "/dev/null" : output.c_str();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, target, O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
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

// Runs a command to its end; its exit status, or -1.
inline int run(const std::vector<std::string>& arguments, const std::string& output = {})
{
    const pid_t pid = spawn(arguments, environmentWith({}), output);
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Ends the program's process group and waits for the program.
inline void stop(pid_t program)
{
    kill(-program, SIGTERM);
    waitpid(program, nullptr, 0);
}

// A fresh home folder for one run of the program, removed at the end.
class ProgramHome {
public:
    ProgramHome()
    {
        char folderTemplate[] = "/tmp/pelmora-bench-XXXXXX";
        const char* folder = mkdtemp(folderTemplate);
        path_ = folder != nullptr ? folder : "";
    }
    ~ProgramHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;

    bool isValid() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // The settings for the program: its home and XDG folders in here, the X platform, and the
    // trace files named by the caller.
    std::vector<std::pair<std::string, std::string>> settings() const
    {
        return {
            { "HOME", path_ },
            { "PELMORA_HOME", path_ },
            { "XDG_DATA_HOME", path_ + "/data" },
            { "XDG_STATE_HOME", path_ + "/state" },
            { "XDG_CACHE_HOME", path_ + "/cache" },
            { "XDG_CONFIG_HOME", path_ + "/config" },
            { "XDG_RUNTIME_DIR", path_ },
            { "QT_QPA_PLATFORM", "xcb" },
        };
    }

private:
    std::string path_;
};

// The value of the first line of the trace that starts with the mark.
inline std::optional<double> markIn(const std::string& traceFile, const std::string& mark)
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

inline bool fileHasLine(const std::string& file, const std::string& line)
{
    std::ifstream text(file);
    std::string read;
    while (std::getline(text, read)) {
        if (read == line) {
            return true;
        }
    }
    return false;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The process and all its descendants, from the parent of each process in /proc.
inline std::vector<pid_t> processTree(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = opendir("/proc")) {
        while (const dirent* entry = readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0) {
                continue;
            }
            const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
            // The parent is the second field after the command name, which ends with the last ')'.
            const std::size_t end = stat.rfind(')');
            if (end == std::string::npos) {
                continue;
            }
            std::istringstream fields(stat.substr(end + 1));
            std::string state;
            pid_t parent = 0;
            fields >> state >> parent;
            children.emplace(parent, pid);
        }
        closedir(proc);
    }
    std::vector<pid_t> tree { root };
    for (std::size_t index = 0; index < tree.size(); ++index) {
        const auto [first, last] = children.equal_range(tree[index]);
        for (auto child = first; child != last; ++child) {
            tree.push_back(child->second);
        }
    }
    return tree;
}

inline std::string processName(pid_t pid)
{
    std::string name = readFile("/proc/" + std::to_string(pid) + "/comm");
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

// A figure of the process's memory summary in kibibytes ("Pss", "Rss", "Pss_Anon", ...), 0 when
// the process is gone.
inline double rollupKibibytes(pid_t pid, const std::string& name)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    const std::string prefix = name + ":";
    while (std::getline(rollup, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::strtod(line.c_str() + prefix.size(), nullptr);
        }
    }
    return 0;
}

// The proportional set size of the process in kibibytes, 0 when it is gone.
inline double pssKibibytes(pid_t pid)
{
    return rollupKibibytes(pid, "Pss");
}

struct TreeFigures {
    int processes = 0;
    int webEngineProcesses = 0;
    double pssMebibytes = 0;
};

inline TreeFigures treeFigures(pid_t root)
{
    TreeFigures figures;
    for (const pid_t pid : processTree(root)) {
        ++figures.processes;
        // The kernel keeps 15 characters of the name: "QtWebEngineProc".
        if (processName(pid).rfind("QtWebEngine", 0) == 0) {
            ++figures.webEngineProcesses;
        }
        figures.pssMebibytes += pssKibibytes(pid) / 1024.0;
    }
    return figures;
}

// Where a process's proportional set size lies, in kibibytes, by what is mapped: a file's path, or
// the kernel's name of an unnamed mapping ("[heap]", "[anon]" for the rest, "[anon:...]").
inline std::vector<std::pair<std::string, double>> pssByMapping(pid_t pid)
{
    std::map<std::string, double> sizes;
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    std::string mapping;
    while (std::getline(smaps, line)) {
        if (line.rfind("Pss:", 0) == 0) {
            sizes[mapping] += std::strtod(line.c_str() + 4, nullptr);
            continue;
        }
        // A mapping's first line: "start-end perms offset device inode [name]".
        std::istringstream words(line);
        std::string range;
        std::string fields[4];
        if (!(words >> range >> fields[0] >> fields[1] >> fields[2] >> fields[3])
            || range.find('-') == std::string::npos || range.back() == ':') {
            continue;
        }
        std::string name;
        std::getline(words >> std::ws, name);
        mapping = name.empty() ? "[anon]" : name;
    }
    std::vector<std::pair<std::string, double>> sorted(sizes.begin(), sizes.end());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return sorted;
}

// The regular files the processes have mapped (their programs and libraries, fonts, caches).
inline std::set<std::string> mappedFiles(const std::vector<pid_t>& processes)
{
    std::set<std::string> files;
    for (const pid_t pid : processes) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        std::string line;
        while (std::getline(maps, line)) {
            const std::size_t slash = line.find('/');
            if (slash == std::string::npos || line.find(" (deleted)") != std::string::npos) {
                continue;
            }
            files.insert(line.substr(slash));
        }
    }
    return files;
}

// Every regular file below the folder.
inline std::set<std::string> filesBelow(const std::string& folder)
{
    std::set<std::string> files;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
        if (entry->is_regular_file(error)) {
            files.insert(entry->path().string());
        }
    }
    return files;
}

struct Eviction {
    int files = 0;
    double mebibytes = 0;
    double residentBefore = 0;
    double residentAfter = 0;
};

// How many bytes of the open file are in the page cache.
inline double residentBytes(int descriptor, off_t size)
{
    if (size <= 0) {
        return 0;
    }
    void* mapped = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED) {
        return 0;
    }
    const long page = sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> pages((static_cast<size_t>(size) + static_cast<size_t>(page) - 1) / page);
    double resident = 0;
    if (mincore(mapped, static_cast<size_t>(size), pages.data()) == 0) {
        for (const unsigned char flags : pages) {
            resident += (flags & 1) != 0 ? static_cast<double>(page) : 0;
        }
    }
    munmap(mapped, static_cast<size_t>(size));
    return resident;
}

// Asks the kernel to drop the files' pages from the page cache (POSIX_FADV_DONTNEED): what a
// process still has mapped, this one or any other on the machine, stays.
inline Eviction evictFromPageCache(const std::set<std::string>& files)
{
    Eviction eviction;
    for (const std::string& path : files) {
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0) {
            continue;
        }
        struct stat status { };
        if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
            ++eviction.files;
            eviction.mebibytes += static_cast<double>(status.st_size) / 1048576.0;
            eviction.residentBefore += residentBytes(descriptor, status.st_size) / 1048576.0;
            posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
            eviction.residentAfter += residentBytes(descriptor, status.st_size) / 1048576.0;
        }
        close(descriptor);
    }
    return eviction;
}

}
