/*
 * Runs ExifTool sessions against real processes. Some tests use the installed ExifTool to write
 * tags and read them back; others put a small shell script in its place to act out silence, wrong
 * markers or broken output. The common path is to queue values, send a command, keep its number
 * and wait for that number. The process tests check what the co-process inherits and that the
 * watchdog ends it when the program vanishes. Tests that change signals, the watchdog switch or
 * the subreaper setting put them back, since the whole test process shares them.
 */
#include "ExifTestSupport.h"

#include "metadata/ExifTool.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <pthread.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One option per line, as the argument stream needs. -n turns off ExifTool's print conversion, so
// a latitude written as 51.5 reads back as 51.5 and not as degrees and minutes.
constexpr std::string_view readOptions = "-s\n-n\n-e\n-iptc:all\n-exif:all\n-xmp:all";
// Seconds. It only bounds a hang; a command that finishes returns sooner.
constexpr double patience = 60.0;

// If a name occurs twice, the later record wins. A null list gives an empty map, and "<absent>"
// keeps a missing value apart from an empty one.
std::map<std::string, std::string> valuesByName(const TagInfo* list)
{
    std::map<std::string, std::string> values;
    for (const TagInfo* record = list; record != nullptr; record = record->next.get()) {
        values[record->name] = record->value.value_or("<absent>");
    }
    return values;
}

class ExifToolSession : public testing::Test {
protected:
    // Without a folder every path would be wrong, so the test body is not run then.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    std::string path(const QString& name) const { return folder.filePath(name).toStdString(); }

    QTemporaryDir folder;
};

TEST_F(ExifToolSession, writesTagsIntoAJpegAndATiffAndReadsThemBack)
{
    ExifTool tool;
    ASSERT_TRUE(tool.isChildAlive());
    for (const char* format : { "JPG", "TIFF" }) {
        SCOPED_TRACE(format);
        const std::string file = path(QStringLiteral("photo.") + QString::fromLatin1(format).toLower());
        ASSERT_TRUE(makeImage(QString::fromStdString(file), format));

        // One session serves both formats. Without this, the deletion queued at the end of the JPG
        // pass would still be there for TIFF and the counts below would start at 2.
        tool.clearNewValues();
        // The line feed, the "&" and the final carriage return would all be damaged by an
        // unescaped argument line. The result is the number of values now queued.
        EXPECT_EQ(tool.queueNewValue("ImageDescription", "line one\nline two & three\r"), 1);
        EXPECT_EQ(tool.queueNewValue("Keywords", "Anna, Ben"), 2);
        EXPECT_EQ(tool.queueNewValue("GPSLatitude", "51.5"), 3);
        EXPECT_EQ(tool.queueNewValue("DateTimeOriginal", "2001:02:03 04:05:06"), 4);
        const int write = tool.writeQueuedValues(file, "-m\n-overwrite_original");
        ASSERT_GT(write, 0);
        // Success is the command's own number; 0 would mean that time ran out.
        EXPECT_EQ(tool.waitForCommand(write, patience), write);
        // The replacement text keeps a missing response from passing as an empty one.
        EXPECT_EQ(tool.errorResponse().value_or("<none>"), "");
        EXPECT_NE(tool.outputResponse().value_or("").find("1 image files updated"), std::string_view::npos);

        auto list = tool.requestImageInfo(file, readOptions, patience);
        ASSERT_TRUE(list);
        // The file's own record heads the list, before the tags.
        EXPECT_EQ(list->name, "SourceFile");
        EXPECT_EQ(list->value, file);
        auto values = valuesByName(list.get());
        EXPECT_EQ(values["ImageDescription"], "line one\nline two & three\r");
        EXPECT_EQ(values["Keywords"], "Anna, Ben");
        EXPECT_EQ(values["GPSLatitude"], "51.5");
        EXPECT_EQ(values["DateTimeOriginal"], "2001:02:03 04:05:06");

        // Without this the four earlier values would be sent again along with the deletion.
        tool.clearNewValues();
        // An empty value deletes the tag. Keywords, which is not named in this command, has to
        // survive.
        tool.queueNewValue("ImageDescription", "");
        const int deletion = tool.writeQueuedValues(file, "-m\n-overwrite_original");
        EXPECT_EQ(tool.waitForCommand(deletion, patience), deletion);
        list = tool.requestImageInfo(file, readOptions, patience);
        values = valuesByName(list.get());
        // Looking the name up with [] would add it to the map, so count is used.
        EXPECT_EQ(values.count("ImageDescription"), 0u);
        EXPECT_EQ(values["Keywords"], "Anna, Ben");
    }
}

TEST_F(ExifToolSession, queueCountsValuesAndNoNameEmptiesIt)
{
    ExifTool tool;
    EXPECT_EQ(tool.queueNewValue("Make", "a"), 1);
    // The queue counts a name of 101 characters although the command text leaves such a name out,
    // so the count is not the number of tags written.
    EXPECT_EQ(tool.queueNewValue(std::string(101, 'L'), "b"), 2);
    // An absent name empties the queue, and counting starts again at 1.
    EXPECT_EQ(tool.queueNewValue(std::nullopt, std::nullopt), 0);
    EXPECT_EQ(tool.queueNewValue("Model", "c"), 1);
}

TEST_F(ExifToolSession, refusesAPathWithALineBreakAndSendsNothing)
{
    ExifTool tool;
    const std::string file = path(QStringLiteral("a.jpg"));
    ASSERT_TRUE(makeImage(QString::fromStdString(file), "JPG"));
    const QByteArray before = fileBytes(QString::fromStdString(file));
    tool.queueNewValue("ImageDescription", "injected");
    // Sent as it is, the path would become three arguments, with "-o" naming an output file. It is
    // refused as a whole and not cut at the line feed.
    EXPECT_EQ(
        tool.writeQueuedValues(file + "\n-o\n" + path(QStringLiteral("copy.jpg")), std::nullopt), ExifTool::unsafePath);
    EXPECT_EQ(tool.sendInfoRequest(file + "\n-FileName=" + path(QStringLiteral("moved.jpg")), std::nullopt),
        ExifTool::unsafePath);
    // No path at all has its own result, distinct from a refused one.
    EXPECT_EQ(tool.writeQueuedValues(std::nullopt, std::nullopt), ExifTool::noFile);
    // The refusals used up no command number, so nothing was framed for sending.
    EXPECT_EQ(tool.lastCommandNumber(), 0);
    EXPECT_EQ(fileBytes(QString::fromStdString(file)), before);
    // Neither copy.jpg nor moved.jpg may have appeared.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList { QStringLiteral("a.jpg") });
}

TEST_F(ExifToolSession, noticesAKilledCoProcess)
{
    ExifTool tool;
    // The id is kept from before the kill because the test needs it to look in /proc.
    const pid_t child = tool.childProcessId();
    tool.killChild();
    // A signal takes effect some time after it is sent, so the checks below would race without
    // this wait.
    ASSERT_TRUE(waitUntilDead(child));
    EXPECT_FALSE(tool.isChildAlive());
    // With the co-process gone, sending reports it at once and a read gives no list, without using
    // up the patience.
    EXPECT_EQ(tool.sendCommand("-ver"), ExifTool::notRunning);
    EXPECT_FALSE(tool.requestImageInfo(path(QStringLiteral("a.jpg")), readOptions, patience));
}

TEST_F(ExifToolSession, watchdogLivesAsLongAsTheSession)
{
    // A static switch that sessions created afterwards go by. It is turned off again below so that
    // later tests count only their own processes.
    ExifTool::setWatchdogEnabled(true);
    {
        ExifTool tool;
        EXPECT_GT(tool.watchdogProcessId(), 0);
        // The co-process and its watchdog. The inner block then ends the session, so that the
        // check after it sees what the destructor left.
        EXPECT_EQ(childProcesses().size(), 2u);
    }
    ExifTool::setWatchdogEnabled(false);
    expectNoChildProcesses();
}

// A line of /proc/<pid>/status or /proc/<pid>/limits that starts with the label, without it.
std::string procLine(pid_t pid, const char* file, std::string_view label)
{
    std::ifstream lines("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(lines, line)) {
        // Searching backwards from position 0 can only match at the start of the line, which makes
        // this a prefix test.
        if (line.rfind(label, 0) == 0) {
            return line.substr(label.size());
        }
    }
    return {};
}

// Signal n is bit n - 1: SIGTERM is 15, so it is blocked in the mask "0000000000004000". The text
// must not be empty, since stoull throws on it; callers check that first.
bool signalInMask(const std::string& hexadecimalMask, int signalNumber)
{
    return ((std::stoull(hexadecimalMask, nullptr, 16) >> (signalNumber - 1)) & 1) != 0;
}

// The co-process gets the session's memory limit, none of the program's other descriptors, an
// empty signal mask and the default handling of the signals the program ignores or blocks.
TEST_F(ExifToolSession, coProcessStartsWithTheSessionLimitAndNothingOfTheProgram)
{
    const std::string marker = path(QStringLiteral("marker"));
    // Opened without O_CLOEXEC, so the descriptor would pass through exec into the co-process
    // unless it is closed there.
    const int inherited = open(marker.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(inherited, 0);
    // An ignored signal and a blocked one both stay so across fork and exec. They are set before
    // the session starts, so the co-process has them unless they are reset for it.
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction previousInterrupt { };
    sigaction(SIGINT, &ignore, &previousInterrupt);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);

    ExifTool tool;
    const pid_t child = tool.childProcessId();

    // Put back as soon as the child exists and before the next ASSERT, which could leave the test
    // and pass the changed signals on to later ones.
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    sigaction(SIGINT, &previousInterrupt, nullptr);
    close(inherited);
    ASSERT_GT(child, 0);
    ASSERT_TRUE(tool.isChildAlive());

    std::istringstream limit(procLine(child, "limits", "Max address space"));
    unsigned long long soft = 0;
    unsigned long long hard = 0;
    // The line holds the soft limit and then the hard one. The word "unlimited" is no number and
    // leaves 0, so the comparison fails as it should.
    limit >> soft >> hard;
    EXPECT_EQ(soft, ExifTool::memoryLimitBytes);
    EXPECT_EQ(hard, ExifTool::memoryLimitBytes);

    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/fd", error)) {
        // The path behind each descriptor is compared, not its number, because the child may use
        // the same number for something else.
        EXPECT_NE(std::filesystem::read_symlink(entry.path(), error).string(), marker) << entry.path();
    }
    ASSERT_FALSE(error) << error.message();

    const std::string blockedInChild = procLine(child, "status", "SigBlk:\t");
    const std::string ignoredInChild = procLine(child, "status", "SigIgn:\t");
    ASSERT_FALSE(blockedInChild.empty());
    ASSERT_FALSE(ignoredInChild.empty());
    EXPECT_FALSE(signalInMask(blockedInChild, SIGTERM)) << blockedInChild;
    EXPECT_FALSE(signalInMask(ignoredInChild, SIGINT)) << ignoredInChild;

    // A real command shows that ExifTool still works under the limit.
    const int version = tool.sendCommand("-ver");
    ASSERT_GT(version, 0);
    EXPECT_EQ(tool.waitForCommand(version, patience), version);
}

// The process's executable, as the kernel names it.
std::string executableOf(pid_t pid)
{
    std::error_code error;
    // Gives empty text when the process is gone or the link can't be read, so a caller can poll
    // it.
    return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

// Waits, up to a minute, for the child to end; its wait status, or none.
std::optional<int> waitForEnd(pid_t pid)
{
    for (int waited = 0; waited < 60000; waited += 10) {
        int status = 0;
        // A result of 0 means still running. Success also reaps the child, so each id can be
        // waited for only once.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        usleep(10000);
    }
    return std::nullopt;
}

// A session's watchdog interrupts the co-process once the program that started it has gone
// without ending the session, and then ends: run as the small watchdog program, which holds
// nothing of the program's memory, or, where that program cannot be run, as a copy of the program.
TEST_F(ExifToolSession, watchdogInterruptsTheCoProcessOnceTheProgramIsGone)
{
    struct Case {
        const char* name;
        std::string program;
        bool runsTheWatchdogProgram;
    };
    const Case cases[] = {
        { "the watchdog program", PELMORA_WATCHDOG_PROGRAM, true },
        { "a watchdog program that is missing", path(QStringLiteral("missing-watchdog")), false },
    };
    // The orphans of the program forked below come to this process, which reaps them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The first pipe carries the two process ids to the test; the second holds the forked
        // program until the test lets it go.
        int report[2];
        int goes[2];
        ASSERT_EQ(pipe(report), 0);
        ASSERT_EQ(pipe(goes), 0);
        const pid_t program = fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            close(report[0]);
            // The program's own copy of the write end would keep its read below from ever seeing
            // the end of the pipe.
            close(goes[1]);
            ExifTool::setWatchdogEnabled(true);
            // Set after the fork, so only the forked copy of these static settings changes.
            ExifTool::setWatchdogProgram(test.program);
            // Never ended: the program goes without a word once the test lets it.
            const auto* tool = new ExifTool;
            const pid_t ids[2] = { tool->childProcessId(), tool->watchdogProcessId() };
            const bool written = write(report[1], ids, sizeof ids) == sizeof ids;
            char letGo = 0;
            // Blocks until the test closes its end; nothing is ever written to this pipe.
            [[maybe_unused]] const ssize_t ended = read(goes[0], &letGo, 1);
            // Leaves without running destructors or the rest of the test run, so the session is
            // not ended and only the watchdog can stop the co-process.
            _exit(written ? 0 : 1);
        }
        // With this copy open, the read below could wait forever for a program that died before it
        // reported.
        close(report[1]);
        close(goes[0]);
        pid_t ids[2] = { 0, 0 };
        const bool reported = read(report[0], ids, sizeof ids) == sizeof ids;
        close(report[0]);
        const auto [coProcess, watchdog] = ids;

        // While the program lives, its watchdog waits as the small program.
        if (reported && test.runsTheWatchdogProgram) {
            const std::string expected = std::filesystem::canonical(test.program).string();
            QElapsedTimer waited;
            waited.start();
            // After the fork the watchdog still shows the test's executable until it has run the
            // small program, so the link is polled.
            while (executableOf(watchdog) != expected && waited.elapsed() < 60000) {
                usleep(10000);
            }
            EXPECT_EQ(executableOf(watchdog), expected);
        }
        // Done before the results are asserted, so a program whose report failed is let go as
        // well.
        close(goes[1]);
        // The program has to end first: only then do its children pass to this process, where
        // waitpid can reach them.
        const std::optional<int> programEnd = waitForEnd(program);
        ASSERT_TRUE(reported && programEnd && WIFEXITED(*programEnd) && WEXITSTATUS(*programEnd) == 0);
        ASSERT_GT(coProcess, 0);
        ASSERT_GT(watchdog, 0);

        // The watchdog ends once it has seen the program gone and interrupted the co-process.
        const std::optional<int> watchdogEnd = waitForEnd(watchdog);
        ASSERT_TRUE(watchdogEnd);
        EXPECT_TRUE(WIFEXITED(*watchdogEnd) && WEXITSTATUS(*watchdogEnd) == 0) << *watchdogEnd;
        // How it ended does not matter, since an interrupted process may exit or die by the
        // signal.
        EXPECT_TRUE(waitForEnd(coProcess)) << "the co-process runs on without its program";
    }
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
    expectNoChildProcesses();
}

TEST_F(ExifToolSession, commandNumbersRunTo99999AndStartAgainAt1)
{
    // The script reads everything and answers nothing. Its input pipe keeps draining, and since
    // sending does not wait for an answer, the loop can run through every number.
    ExifTool tool(writeScript(folder.path(), QStringLiteral("silent"), "exec cat >/dev/null\n").toStdString());
    int number = 0;
    for (int i = 0; i < 99999; ++i) {
        number = tool.sendCommand("-ver");
        ASSERT_GT(number, 0);
    }
    EXPECT_EQ(number, 99999);
    // The number after 99999 is 1, as nextCommandNumber gives it, here through a live session.
    EXPECT_EQ(tool.sendCommand("-ver"), 1);
}

TEST_F(ExifToolSession, keepsOutputThePipeDoesNotTakeYet)
{
    // sleep never reads its input. The 300000 bytes exceed the 65536 a Linux pipe holds by
    // default, so the session must keep the rest and return without blocking.
    ExifTool tool(writeScript(folder.path(), QStringLiteral("deaf"), "exec sleep 100\n").toStdString());
    const int number = tool.sendCommand(std::string(300000, 'x'));
    EXPECT_EQ(number, 1);
    // Without a command no number is used up: the answer is still 1 and the next command gets 2.
    EXPECT_EQ(tool.sendCommand(std::nullopt), 1);
    EXPECT_EQ(tool.sendCommand("-ver"), 2);
}

// timeout is in seconds and goes to waitForCommand, where result is expected; atMostSeconds bounds
// the whole case, including start and end of the session.
struct MisbehaviourCase {
    const char* what;
    QByteArray script;
    double timeout;
    int result;
    double atMostSeconds;
};

TEST_F(ExifToolSession, boundsEveryWaitOnAMisbehavingCoProcess)
{
    // A result of 0 means the time ran out. For command 1 only {ready00001} counts, so a wrong
    // number, a letter among the digits or a single digit is passed over. When the marker comes on
    // standard output only, the wait must end with errorMarkerMissing well before its 30 seconds.
    const MisbehaviourCase cases[] = {
        { "exits at once", "exit 3\n", 30, ExifTool::notRunning, 5 },
        { "never answers", "exec sleep 100\n", 0.3, 0, 3 },
        { "answers with marker numbers it was not given",
            "while IFS= read -r line; do case \"$line\" in -execute*) printf "
            "'{ready00000}\\n{ready0000x}\\n{ready1}\\n'; esac; done\n",
            0.3, 0, 3 },
        { "answers on standard output only",
            "while IFS= read -r line; do case \"$line\" in -execute*) printf '{ready%s}\\n' \"${line#-execute}\"; "
            "esac; done\n",
            30, ExifTool::errorMarkerMissing, 5 },
        { "closes its output and lingers", "exec >&- 2>&-; exec sleep 100\n", 0.5, 0, 3 },
    };
    for (const MisbehaviourCase& test : cases) {
        SCOPED_TRACE(test.what);
        QElapsedTimer timer;
        timer.start();
        {
            ExifTool tool(writeScript(folder.path(), QStringLiteral("misbehaving"), test.script).toStdString());
            const int number = tool.sendCommand("-ver");
            // The script that exits at once may be gone before or after the command is sent, so
            // the number is not fixed in that case.
            if (test.result != ExifTool::notRunning) {
                EXPECT_EQ(number, 1);
            }
            // A failed send gives a negative code, which is replaced by 0 here.
            EXPECT_EQ(tool.waitForCommand(number > 0 ? number : 0, test.timeout), test.result);
            EXPECT_FALSE(tool.readImageInfo(-1, 0));
        }
        // Read after the session's destructor, so ending a stubborn child is bounded too. The
        // extra 2500 ms allow for process overhead: a case with 3 seconds may take 5500 ms.
        EXPECT_LT(timer.elapsed(), test.atMostSeconds * 1000 + 2500);
        expectNoChildProcesses();
    }
}

TEST_F(ExifToolSession, parsesWhatItCanOfAGarbledListing)
{
    // The listing holds a complete Make, then a key with no closing quote, then Model. Parsing
    // stops at the broken key, so Make is kept and Model never reached. The marker goes to both
    // outputs so that the command itself counts as finished.
    ExifTool tool(writeScript(folder.path(), QStringLiteral("garbled"),
        "while IFS= read -r line; do case \"$line\" in -execute*) n=\"${line#-execute}\";"
        " printf 'Array(\\n  \"EXIF:IFD0:Image::Make\" => Array(\\n    \"val\" => \"Cam\"\\n  ),\\n  \"broken\\n"
        "  \"EXIF:IFD0:Image::Model\" => Array(\\n{ready%s}\\n' \"$n\"; printf '{ready%s}\\n' \"$n\" >&2;;"
        " esac; done\n")
                      .toStdString());
    // The script never looks at the path, so the file need not exist.
    const auto list = tool.requestImageInfo("/any.jpg", readOptions, patience);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->name, "Make");
    EXPECT_EQ(list->value, "Cam");
    EXPECT_FALSE(list->next);
}

}
