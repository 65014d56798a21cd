/*
 * Installs the build into a temporary prefix and checks the result as a user would meet it. The
 * installation runs once for the whole suite, and each test stops at once if it failed. The tests
 * look at the installed files, then ask the dynamic linker which libraries it finds, and at last
 * start the program on a virtual screen, open its manual and quit it. The environment is cleared
 * of the library path first, so that libraries from elsewhere cannot hide a fault in the
 * installation.
 */
#include "ProgramOnScreen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Starts the installed program on a virtual screen; once its main window is shown, presses F1
// (the manual opens through the desktop's opener, here a script that notes what it was given),
// then Ctrl+Q, and waits for the program to end by itself.
const char* const script = R"(
start_program "$PREFIX/bin/Pelmora"
wait_for "main window shown" "$PELMORA_STARTUP_TRACE"
sleep 0.5
xdotool mousemove 720 450
xdotool key F1
wait_for "manual" "$RUN/opened"
xdotool key ctrl+q
wait_gone
wait $program
echo "exit status $?"
)";

// Runs the command and answers its merged output; the exit status goes to `status`.
QString run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment, int& status)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(240000)) {
        process.kill();
        // The killed process must have ended before its last output is read and the QProcess
        // object goes out of scope.
        process.waitForFinished();
        status = -1;
        return QString::fromUtf8(process.readAll()) + "\n(timed out)";
    }
    // The exit code means nothing after a crash, so a crash is reported as -1 and cannot pass for
    // success.
    status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAll());
}

// The environment of a user who has only the installed program: no library path of the build.
QProcessEnvironment plainEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("LD_LIBRARY_PATH");
    return environment;
}

// Holds the one installation that the tests share. Its members are static because SetUpTestSuite
// runs before any test object exists.
class InstallTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come first, since prefix() is a path inside this folder.
        run_ = new QTemporaryDir();
        int status = 0;
        const QString output = run(QStringLiteral(PELMORA_CMAKE),
            { "--install", PELMORA_BUILD_DIR, "--prefix", prefix() }, plainEnvironment(), status);
        // The outcome is only stored here, together with the output; SetUp turns a failure into a
        // failed assertion for each test.
        installed_ = status == 0;
        installOutput_ = new QString(output);
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the folder from the disk, with the installed
        // prefix and the files of the run.
        delete run_;
        delete installOutput_;
    }
    void SetUp() override { ASSERT_TRUE(installed_) << installOutput_->toStdString(); }

    // The spaces are deliberate: they show that the program and its libraries also work from a
    // path that needs quoting or encoding.
    static QString prefix() { return run_->filePath("prefix with space"); }
    // The folder is relative to the prefix. An empty name gives the folder itself, with a slash at
    // the end.
    static QString inPrefix(const char* folder, const QString& name)
    {
        return prefix() + '/' + QLatin1String(folder) + '/' + name;
    }
    static QString runFolder() { return run_->path(); }

private:
    static QTemporaryDir* run_;
    static QString* installOutput_;
    static bool installed_;
};

QTemporaryDir* InstallTest::run_ = nullptr;
QString* InstallTest::installOutput_ = nullptr;
bool InstallTest::installed_ = false;

}

TEST_F(InstallTest, InstallsTheProgramItsLibrariesItsManualADesktopEntryAndAnIcon)
{
    EXPECT_TRUE(QFileInfo(inPrefix(PELMORA_BINDIR, "Pelmora")).isExecutable());
    for (const char* library : { "libTarnvel.so", "libVXGeocoder.so", "libVXConversions.so", "libVXKit.so",
             "libPelmoraMarbleMap.so", "libPelmoraAddressBooks.so", "libPelmoraSoundEffects.so" }) {
        // The trailing star also matches names with a version after ".so".
        EXPECT_FALSE(QDir(inPrefix(PELMORA_LIBDIR, {})).entryList({ QString::fromLatin1(library) + "*" }).isEmpty())
            << library;
    }
    EXPECT_TRUE(QFileInfo(inPrefix(PELMORA_LIBEXECDIR, "pelmora/pelmora-exiftool-watchdog")).isExecutable());
    const QString manual = inPrefix(PELMORA_DATADIR, "pelmora/manual/index.html");
    EXPECT_TRUE(QFileInfo::exists(manual));
    for (const char* section : { "tutorials", "whats-new", "support", "feedback" }) {
        EXPECT_TRUE(QFileInfo::exists(QFileInfo(manual).dir().filePath(QLatin1String(section) + ".html"))) << section;
    }
    // Every picture the manual shows is installed with it.
    const QString html = readTextFile(manual);
    // Captures what stands between the quotes of src; the loop resolves each one against the
    // manual's folder.
    const QRegularExpression image(QStringLiteral("<img[^>]*src=\"([^\"]+)\""));
    for (auto match = image.globalMatch(html); match.hasNext();) {
        const QString source = match.next().captured(1);
        EXPECT_TRUE(QFileInfo::exists(QFileInfo(manual).dir().filePath(source))) << source.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(inPrefix(PELMORA_DATADIR, "icons/hicolor/scalable/apps/pelmora.svg")));

    // The entry starts the program and claims no files: the program opens none given to it.
    const QString entry = readTextFile(inPrefix(PELMORA_DATADIR, "applications/pelmora.desktop"));
    // The line breaks on both sides make this match the whole line, so an argument after the
    // program name would fail the test.
    EXPECT_TRUE(entry.contains("\nExec=Pelmora\n")) << entry.toStdString();
    EXPECT_FALSE(entry.contains("MimeType")) << entry.toStdString();
    EXPECT_FALSE(entry.contains("%F")) << entry.toStdString();
    EXPECT_FALSE(entry.contains("%U")) << entry.toStdString();
}

// The program and the libraries that link each other find their libraries beside themselves, in
// the prefix, whatever the prefix is.
TEST_F(InstallTest, TheProgramAndItsLibrariesFindTheInstalledLibraries)
{
    QStringList objects { inPrefix(PELMORA_BINDIR, "Pelmora") };
    const QDir libraries(inPrefix(PELMORA_LIBDIR, {}));
    for (const QString& name : libraries.entryList({ "*.so" }, QDir::Files)) {
        objects << libraries.filePath(name);
    }
    // The program alone makes one entry, so an empty or wrong library folder fails here and does
    // not leave the loop with almost nothing to check.
    ASSERT_GE(objects.size(), 5);
    // Matches a line of ldd such as "libTarnvel.so.1 => /some/lib/libTarnvel.so.1 (0x7f00)", with
    // the name in the first group and the path in the second. System libraries do not match and
    // may lie anywhere. The multiline option lets the pattern begin and end at each line of the
    // output.
    const QRegularExpression ownLibrary(
        QStringLiteral("^\\s*(lib(?:Tarnvel|VX\\w+)\\.so\\S*) => (.+) \\(0x[0-9a-f]+\\)$"),
        QRegularExpression::MultilineOption);
    for (const QString& object : objects) {
        SCOPED_TRACE(object.toStdString());
        int status = 0;
        const QString output = run(QStringLiteral("ldd"), { object }, plainEnvironment(), status);
        ASSERT_EQ(status, 0) << output.toStdString();
        EXPECT_FALSE(output.contains("not found")) << output.toStdString();
        for (auto match = ownLibrary.globalMatch(output); match.hasNext();) {
            const auto found = match.next();
            // Both sides have their symbolic links resolved, so a linked temporary folder does not
            // make equal places look different.
            EXPECT_EQ(QFileInfo(found.captured(2)).canonicalPath(), QFileInfo(libraries.path()).canonicalFilePath())
                << found.captured(1).toStdString();
        }
    }
}

TEST_F(InstallTest, TheInstalledProgramStartsOpensItsOwnManualAndQuitsWithCtrlQ)
{
    // From here on the name means the folder and hides the function run() inside this test.
    const QString run = runFolder();
    ASSERT_TRUE(QDir().mkpath(run + "/bin"));
    // The desktop's opener: notes the address it was asked to open.
    const QString opener = run + "/bin/xdg-open";
    {
        // The file is closed at the end of this block, so the script is fully written before
        // anything can start it.
        QFile file(opener);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >>\"$RUN/opened\"\n");
    }
    ASSERT_TRUE(QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    QProcessEnvironment environment = programEnvironment(run, plainEnvironment());
    // The folder goes to the front of the path, so this xdg-open is found before one of the
    // system.
    environment.insert("PATH", run + "/bin:" + environment.value("PATH"));
    // Values that the caller's environment may hold are taken out, so they cannot influence which
    // address is opened or by what.
    environment.remove("PELMORA_USER_MANUAL_URL");
    environment.remove("BROWSER");
    environment.remove("DEFAULT_BROWSER");
    environment.insert("PREFIX", prefix());
    // The script waits for the line "main window shown" in this file before it presses a key.
    environment.insert("PELMORA_STARTUP_TRACE", run + "/trace");

    // The script moves the pointer to 720, 450, the middle of this screen, so the two must be
    // changed together.
    const ScreenRun screen = runOnVirtualScreen(script, environment, "1440x900", 240000);
    ASSERT_EQ(screen.status, 0) << screen.output.toStdString() << readTextFile(run + "/output.txt").toStdString();
    // The script ends with an echo, so its own status says nothing about how the program ended;
    // that is read from the printed line.
    EXPECT_TRUE(screen.output.contains("exit status 0"))
        << screen.output.toStdString() << readTextFile(run + "/output.txt").toStdString();

    const QString manual = inPrefix(PELMORA_DATADIR, "pelmora/manual/index.html");
    // The address must be encoded, so "prefix with space" appears in it as
    // "prefix%20with%20space". The opener appends a line for each call, so a second call would
    // also make this comparison fail.
    EXPECT_EQ(readTextFile(run + "/opened").trimmed(), QString::fromUtf8(QUrl::fromLocalFile(manual).toEncoded()));
}
