/*
 * Runs a file logger on a temporary folder and checks which file of the day it appends to, when it
 * moves to the next number, how older text files turn into archives and which permissions result.
 * The fixture hands the logger two descriptors and a frozen clock; tests write through those
 * descriptors and read the text back from the folder. Archiving ends some time after a check, so
 * tests wait on the main queue before they look at its result. The two redirect tests start a
 * separate probe program, because they need a process whose own standard streams may be replaced.
 */
#include "shell/FileLogger.h"

#include "MainQueueWait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The date decides which file names count as the current day's: Pelmora_2026-12-17 with or without
// a number. Files dated the 15th or 16th are older days.
const QDateTime kNow(QDate(2026, 12, 17), QTime(10, 30));

// A logger on a temporary logs folder whose output goes to two descriptors of the test's own,
// so the test's standard streams stay where they are.
class FileLoggerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Any writable target will do at first; startLogging makes these same descriptor numbers
        // lead to the log file.
        for (int& descriptor : outputs_) {
            descriptor = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        }
    }
    void TearDown() override
    {
        for (int descriptor : outputs_) {
            ::close(descriptor);
        }
    }

    // The time is copied into the clock function, so the logger sees the same moment at each call
    // and the day cannot change during a test.
    std::unique_ptr<FileLogger> makeLogger(QDateTime now = kNow)
    {
        FileLogger::Options options;
        options.logsFolder = folder_.path();
        options.outputDescriptors = { outputs_[0], outputs_[1] };
        options.now = [now] { return now; };
        // One hour, 3,600,000 milliseconds, keeps timed checks out of a test. The checks that do
        // happen come from startLogging or from an explicit checkSizeOfLogFile call.
        options.checkIntervalMilliseconds = 3600 * 1000;
        return std::make_unique<FileLogger>(options);
    }

    // Replaces a file that already exists. The default content lets a test tell earlier text from
    // newly logged text. A failed assertion here returns from this helper alone; the calling test
    // goes on.
    void writeFile(const QString& name, const QByteArray& content = "old\n") const
    {
        QFile file(folder_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Sets the length directly, so a test can place a file one byte below the limit or exactly on
    // it.
    void resize(const QString& name, qint64 size) const { ASSERT_TRUE(QFile::resize(folder_.filePath(name), size)); }

    // Each call leaves the text twice in the active file, once per descriptor, which is why the
    // expected contents repeat it.
    void writeToOutputs(const char* text) const
    {
        for (int descriptor : outputs_) {
            ASSERT_EQ(::write(descriptor, text, std::strlen(text)), static_cast<ssize_t>(std::strlen(text)));
        }
    }

    // A file that is missing or cannot be opened gives the same empty result as an empty file.
    QByteArray contentOf(const QString& name) const
    {
        QFile file(folder_.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Reads the folder anew at each call, so it can serve as a wait condition. Folders are left
    // out, even one whose name ends in .zip.
    QStringList names() const { return QDir(folder_.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir folder_;
    int outputs_[2] = { -1, -1 };
};

}

TEST_F(FileLoggerTest, StartPicksTheDaysFileToAppendTo)
{
    struct Case {
        const char* name;
        QStringList existing;
        QString active;
    };
    // With the plain file and number 1 present, number 1 is continued; number 4 belongs to the
    // 16th and does not count. An archive of the 17th occupies the unnumbered place, so the text
    // file beside it gets number 1.
    const Case cases[] = {
        { "empty folder", {}, "Pelmora_2026-12-17.txt" },
        { "highest text file of the day",
            { "Pelmora_2026-12-17.txt", "Pelmora_2026-12-17.1.txt", "Pelmora_2026-12-16.4.txt" },
            "Pelmora_2026-12-17.1.txt" },
        { "archived file of the day", { "Pelmora_2026-12-17.zip" }, "Pelmora_2026-12-17.1.txt" },
        { "other days only", { "Pelmora_2026-12-16.txt" }, "Pelmora_2026-12-17.txt" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty folder, as files left by the previous one would change the
        // choice.
        QDir(folder_.path()).removeRecursively();
        QDir().mkpath(folder_.path());
        for (const QString& name : c.existing) {
            writeFile(name);
        }
        auto logger = makeLogger();
        logger->startLogging();
        ASSERT_TRUE(logger->activeLogFile().has_value());
        EXPECT_EQ(logger->activeLogFile()->fileName, c.active);
        writeToOutputs("new line\n");
        const QByteArray content = contentOf(c.active);
        EXPECT_TRUE(content.endsWith("new line\nnew line\n")) << content.constData();
        // Where the chosen file existed before, its old line must still come first, which shows
        // that the logger appends and does not truncate.
        if (c.existing.contains(c.active)) {
            EXPECT_TRUE(content.startsWith("old\n"));
        }
    }
}

TEST_F(FileLoggerTest, FileNamesUseTheCalendarYear)
{
    // By ISO week numbering this Monday already belongs to week 1 of 2025, so a file name built
    // from the week-based year would say 2025.
    auto logger = makeLogger(QDateTime(QDate(2024, 12, 30), QTime(23, 0)));
    logger->startLogging();
    ASSERT_TRUE(logger->activeLogFile().has_value());
    EXPECT_EQ(logger->activeLogFile()->fileName, "Pelmora_2024-12-30.txt");
}

TEST_F(FileLoggerTest, OnlyLogFileNamesAreTakenUp)
{
    // Each name breaks the pattern in one place: a suffix that is no number, no date, another
    // extension, no prefix, two numbers, or text after the extension.
    const QStringList foreign = { "Pelmora_2019-03-04.x.txt", "Pelmora_notes", "Pelmora_2019-03-04.tar.gz", "notes.txt",
        "Pelmora_2019-03-04.1.2.txt", "Pelmora_2019-03-04.txt.bak" };
    for (const QString& name : foreign) {
        writeFile(name);
    }
    writeFile("Pelmora_2019-03-04.2.txt");
    auto logger = makeLogger();
    logger->startLogging();
    // The two entries are the valid file from 2019 and the file just started for the current day.
    ASSERT_EQ(logger->logFiles().size(), 2u);
    EXPECT_EQ(logger->logFiles()[0].fileName, "Pelmora_2019-03-04.2.txt");
    EXPECT_EQ(logger->logFiles()[0].number, 2);
    // One check archives one file, so the repeated checks would give a foreign file wrongly taken
    // up its turn as well.
    for (int check = 0; check < 3; ++check) {
        logger->checkSizeOfLogFile();
        waitOnMainQueue([&] { return logger->logFiles()[0].archived; }, 5000);
    }
    for (const QString& name : foreign) {
        EXPECT_TRUE(names().contains(name)) << qPrintable(name);
    }
    EXPECT_FALSE(names().contains("Pelmora_2019-03-04.2.txt"));
    EXPECT_TRUE(names().contains("Pelmora_2019-03-04.2.zip"));
}

TEST_F(FileLoggerTest, SizeLimitStartsTheNextNumberOfTheDay)
{
    writeFile("Pelmora_2026-12-17.txt");
    writeFile("Pelmora_2026-12-17.1.txt");
    auto logger = makeLogger();
    logger->startLogging();
    ASSERT_EQ(logger->activeLogFile()->number, 1);

    // The limit itself is already too large: maxFileSize - 1 keeps number 1, while maxFileSize
    // starts number 2.
    resize("Pelmora_2026-12-17.1.txt", FileLogger::maxFileSize - 1);
    EXPECT_TRUE(logger->isValidSizeOfLogFile(folder_.filePath("Pelmora_2026-12-17.1.txt")));
    logger->checkSizeOfLogFile();
    EXPECT_EQ(logger->activeLogFile()->number, 1);

    resize("Pelmora_2026-12-17.1.txt", FileLogger::maxFileSize);
    EXPECT_FALSE(logger->isValidSizeOfLogFile(folder_.filePath("Pelmora_2026-12-17.1.txt")));
    logger->checkSizeOfLogFile();
    ASSERT_TRUE(logger->activeLogFile().has_value());
    EXPECT_EQ(logger->activeLogFile()->fileName, "Pelmora_2026-12-17.2.txt");
    // The descriptors must follow the change of file. The new file holds just these two lines,
    // nothing from its predecessor.
    writeToOutputs("after rotation\n");
    EXPECT_EQ(contentOf("Pelmora_2026-12-17.2.txt"), "after rotation\nafter rotation\n");
}

TEST_F(FileLoggerTest, OlderFilesAreZippedOneACheckOldestFirst)
{
    // The files are created out of order on purpose. Sorting by plain file name would also put
    // 16.1.txt before 16.txt, because the character 1 precedes t; the expected order goes by date
    // and then number.
    writeFile("Pelmora_2026-12-15.txt", "fifteen\n");
    writeFile("Pelmora_2026-12-16.1.txt", "sixteen one\n");
    writeFile("Pelmora_2026-12-16.txt", "sixteen\n");
    auto logger = makeLogger();
    logger->startLogging();
    const QStringList expectedOrder = { "Pelmora_2026-12-15", "Pelmora_2026-12-16", "Pelmora_2026-12-16.1" };

    // The start itself runs one check.
    ASSERT_TRUE(waitOnMainQueue([&] { return !names().contains("Pelmora_2026-12-15.txt"); }, 5000));
    // The next file is still text, which shows that a single check took only the oldest one.
    EXPECT_TRUE(names().contains("Pelmora_2026-12-16.txt"));
    // Begins at 1 because the check made at the start has dealt with the first entry.
    for (int i = 1; i < expectedOrder.size(); ++i) {
        logger->checkSizeOfLogFile();
        const QString text = expectedOrder[i] + ".txt";
        ASSERT_TRUE(waitOnMainQueue([&] { return !names().contains(text); }, 5000)) << qPrintable(text);
    }
    for (const QString& base : expectedOrder) {
        EXPECT_TRUE(names().contains(base + ".zip")) << qPrintable(base);
    }
    EXPECT_TRUE(names().contains("Pelmora_2026-12-17.txt"));
    for (const LogFile& file : logger->logFiles()) {
        EXPECT_EQ(file.archived, file.date != "2026-12-17") << qPrintable(file.fileName);
    }

    QProcess unzip;
    // Python's zipfile reads the archive independently of the logger's own code. It prints the
    // first entry's name and then its content, so both are compared at once.
    unzip.start("python3",
        { "-c",
            "import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); print(z.namelist()[0]); "
            "sys.stdout.write(z.read(z.namelist()[0]).decode())",
            folder_.filePath("Pelmora_2026-12-16.1.zip") });
    ASSERT_TRUE(unzip.waitForFinished(-1));
    EXPECT_EQ(unzip.readAllStandardOutput(), "Pelmora_2026-12-16.1.txt\nsixteen one\n");
}

TEST_F(FileLoggerTest, FailedZipKeepsTheTextFile)
{
    writeFile("Pelmora_2026-12-15.txt", "fifteen\n");
    // A folder in the archive's place makes the archive impossible to write.
    QDir(folder_.path()).mkdir("Pelmora_2026-12-15.zip");
    auto logger = makeLogger();
    logger->startLogging();
    // The flag goes back to false when the attempt is over, whether or not it succeeded; the
    // outcome itself is read from archived.
    ASSERT_TRUE(waitOnMainQueue([&] { return !logger->logFiles()[0].archieving; }, 5000));
    EXPECT_FALSE(logger->logFiles()[0].archived);
    EXPECT_EQ(contentOf("Pelmora_2026-12-15.txt"), "fifteen\n");
}

TEST_F(FileLoggerTest, LogsAreReadableByTheUserAlone)
{
    // The mask drops the file type bits. A failed stat returns 07777, which matches none of the
    // expected modes, so a missing file fails the test.
    const auto modeOf = [](const QString& path) {
        struct stat attributes { };
        return ::stat(QFile::encodeName(path).constData(), &attributes) == 0 ? attributes.st_mode & 07777 : 07777;
    };
    // Under this mask a new file would normally be readable by group and others, so modes 0600 and
    // 0700 must come from the logger. The mask belongs to the whole process, hence the saved
    // value.
    const mode_t previousMask = ::umask(022);
    writeFile("Pelmora_2026-12-15.txt", "fifteen\n");
    ASSERT_TRUE(QFile::setPermissions(folder_.filePath("Pelmora_2026-12-15.txt"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    writeFile("Pelmora_2026-12-17.txt", "today\n");
    ASSERT_TRUE(QFile::setPermissions(folder_.filePath("Pelmora_2026-12-17.txt"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QFile::setPermissions(folder_.path(),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
            | QFile::ExeOther));

    // None of these three nested folders exists yet, so the logger has to create the whole path.
    const QString created = folder_.filePath("state/Pelmora/Logs");
    FileLogger::Options options;
    options.logsFolder = created;
    options.outputDescriptors = { outputs_[0], outputs_[1] };
    options.now = [] { return kNow; };
    options.checkIntervalMilliseconds = 3600 * 1000;
    FileLogger fresh(options);
    fresh.startLogging();
    EXPECT_EQ(modeOf(created), 0700u);
    EXPECT_EQ(modeOf(created + "/Pelmora_2026-12-17.txt"), 0600u);

    // An existing folder and the files of earlier runs are closed to others too.
    auto logger = makeLogger();
    logger->startLogging();
    EXPECT_EQ(modeOf(folder_.path()), 0700u);
    EXPECT_EQ(modeOf(folder_.filePath("Pelmora_2026-12-17.txt")), 0600u);
    // Waits for the archive and for the end of the attempt, so that the mode is read from a
    // finished archive.
    ASSERT_TRUE(waitOnMainQueue(
        [&] { return names().contains("Pelmora_2026-12-15.zip") && !logger->logFiles()[0].archieving; }, 5000));
    EXPECT_EQ(modeOf(folder_.filePath("Pelmora_2026-12-15.zip")), 0600u);
    ::umask(previousMask);
}

TEST_F(FileLoggerTest, ARemovedActiveFileIsStartedAgainAtTheNextCheck)
{
    auto logger = makeLogger();
    logger->startLogging();
    writeToOutputs("first\n");
    // On Unix the descriptors stay open on the removed file, so text would go on flowing into a
    // file without a name until a check opens a new one.
    ASSERT_TRUE(QFile::remove(folder_.filePath("Pelmora_2026-12-17.txt")));
    logger->checkSizeOfLogFile();
    writeToOutputs("after removal\n");
    EXPECT_EQ(contentOf("Pelmora_2026-12-17.txt"), "after removal\nafter removal\n");

    // The whole folder, too.
    ASSERT_TRUE(QDir(folder_.path()).removeRecursively());
    logger->checkSizeOfLogFile();
    writeToOutputs("after the folder\n");
    EXPECT_EQ(contentOf("Pelmora_2026-12-17.txt"), "after the folder\nafter the folder\n");
    // Starting again keeps the name: a lost file does not use up a number as the size limit does.
    EXPECT_EQ(logger->activeLogFile()->fileName, "Pelmora_2026-12-17.txt");
}

TEST(FileLoggerZip, ReportsAnArchiveThatCannotBeCreated)
{
    QTemporaryDir folder;
    QFile source(folder.filePath("a.txt"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.close();
    // A folder of that name blocks the archive while the source stays readable.
    QDir(folder.path()).mkdir("a.zip");
    const std::optional<QString> error = FileLoggerZip::writeArchive(folder.filePath("a.txt"));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->startsWith("Failed to ")) << qPrintable(*error);
    EXPECT_TRUE(error->endsWith(folder.filePath("a.zip"))) << qPrintable(*error);
}

// The redirection of the real standard streams, in a child process.
TEST(FileLoggerRedirect, StandardStreamsGoToTheDaysFile)
{
    QTemporaryDir folder;
    QProcess probe;
    probe.start(QStringLiteral(LOG_PROBE_PATH), { folder.filePath("Logs") });
    ASSERT_TRUE(probe.waitForFinished(-1));
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(probe.readAllStandardOutput(), "");
    EXPECT_EQ(probe.readAllStandardError(), "");
    const QStringList files = QDir(folder.filePath("Logs")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The probe sets no clock, so the date in the name is the real one and only the prefix can be
    // compared.
    EXPECT_TRUE(files[0].startsWith("Pelmora_")) << qPrintable(files[0]);
    QFile log(folder.filePath("Logs/" + files[0]));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The probe flushes after each line, which fixes the order of the two streams in the file.
    EXPECT_EQ(log.readAll(), "to standard output\nto standard error\n");
}

TEST(FileLoggerRedirect, AnUnusableLogsFolderKeepsTheStreams)
{
    QTemporaryDir folder;
    QFile blocker(folder.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QProcess probe;
    // The path leads through a regular file, so creating the folder fails with ENOTDIR.
    probe.start(QStringLiteral(LOG_PROBE_PATH), { folder.filePath("file/Logs") });
    ASSERT_TRUE(probe.waitForFinished(-1));
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_EQ(probe.readAllStandardOutput(), "to standard output\n");
    const QByteArray errors = probe.readAllStandardError();
    EXPECT_TRUE(errors.endsWith("to standard error\n"));
    // The reason is given.
    EXPECT_TRUE(errors.contains("Could not create the logs folder " + QFile::encodeName(folder.filePath("file/Logs"))
        + ": " + QByteArray(std::strerror(ENOTDIR))))
        << errors.constData();
}
