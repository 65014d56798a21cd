// Reads the tags of a set of generated 12-megapixel JPEGs four ways and compares the times:
// (a) one session of the tag service, (f) the same command stream piped into one exiftool by
// hand (the floor of the protocol), (b) one exiftool process per file, (c) one exiftool run
// over the whole set.

#include "metadata/ExifTool.h"
#include "metadata/TestExif.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Times exiftool tag reads over one generated set of images and prints the figures, their ratios
// and one goal. The images come first, then a single process reads the whole set, and only then do
// the two long-lived sessions start and take one untimed read each. The timed rounds alternate
// between those sessions file by file, and the slow pass with one process per file comes last.
// Each reader returns seconds, which main turns into milliseconds per file. The raw stream builds
// its requests with the framing functions of ExifTool and waits for a numbered marker, so request
// and answer stay in step.
extern char** environ;

namespace {

constexpr int fileCount = 200;
constexpr int rounds = 5;
// One argument per line, because exiftool takes each line of an argument stream as one argument.
// The one-shot runs pass the same selection as separate arguments.
const char* const readOptions = "-s\n-n\n-e\n-iptc:all\n-exif:all\n-xmp:all";

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs a program to its end; returns its exit status and collects its standard output.
int run(const std::vector<std::string>& arguments, std::string* output = nullptr)
{
    // The pointers borrow the text of the caller's strings, which outlive the spawn. The list must
    // end in a null pointer, as for any exec call.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    int ends[2];
    // With O_CLOEXEC neither original end survives into the child; the copy that dup2 puts on
    // standard output does not carry the flag and stays open there.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end, or the read loop below would never see the end
    // of the stream.
    close(ends[1]);
    char buffer[65536];
    ssize_t got;
    // The pipe is emptied before waiting for the child: a child that fills the pipe blocks in its
    // write and would never exit. The bytes are therefore read even when the caller wants no
    // output.
    while ((got = read(ends[0], buffer, sizeof buffer)) > 0) {
        if (output) {
            output->append(buffer, static_cast<size_t>(got));
        }
    }
    close(ends[0]);
    // After a failed spawn there is no child to wait for. The loop above has then already ended,
    // since no write end was left open.
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and counts as -1, like a failed start.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Draws, compresses and tags a single base image, then copies it, so the costly steps happen once.
// A last exiftool run gives each copy its own description, and the returned paths leave out the
// base image.
std::vector<std::string> makeImages(const QString& folder)
{
    std::printf("generating %d JPEGs of 4000 x 3000 pixels in %s\n", fileCount, qPrintable(folder));
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, QColor(180, 150, 110));
    gradient.setColorAt(1, QColor(60, 40, 30));
    painter.fillRect(image.rect(), gradient);
    for (int i = 0; i < 400; ++i) {
        // Multiplying by fixed numbers and taking the remainder scatters the ellipses the same way
        // in each run. For i = 1 the centre is (3919, 2729) with radii 21 and 11.
        painter.setPen(QColor::fromHsv((i * 37) % 360, 120, 200));
        painter.drawEllipse(QPoint((i * 7919) % 4000, (i * 104729) % 3000), 20 + i % 200, 10 + i % 150);
    }
    painter.end();
    const QString base = QDir(folder).filePath(QStringLiteral("base.jpg"));
    image.save(base, "JPG", 90);
    // The arguments reach exiftool without a shell, so spaces, apostrophes and parentheses need no
    // quoting. Repeating a list tag such as IPTC:Keywords adds one entry each time, and
    // -overwrite_original keeps backup copies out of the folder.
    const std::vector<std::string> tagging { "exiftool", "-q", "-overwrite_original", "-Make=Epson",
        "-Model=Perfection V850", "-Software=Scan 2", "-Artist=Family archive", "-Copyright=(c) The family",
        "-DateTimeOriginal=1968:07:14 15:30:00", "-CreateDate=1968:07:14 15:30:00", "-ExposureTime=0.008", "-FNumber=8",
        "-ISO=100", "-FocalLength=50", "-GPSLatitude=50.7374", "-GPSLatitudeRef=N", "-GPSLongitude=7.0982",
        "-GPSLongitudeRef=E", "-GPSTimeStamp=15:30:00",
        "-ImageDescription=Grandma's 80th birthday in the garden, with the whole family",
        "-UserComment=Scanned from a print found in the red album", "-IPTC:Keywords=Anna", "-IPTC:Keywords=Ben",
        "-IPTC:Keywords=Clara", "-IPTC:Keywords=Dieter", "-IPTC:City=Bonn", "-IPTC:Sub-location=Poppelsdorf",
        "-IPTC:Province-State=NRW", "-IPTC:Country-PrimaryLocationName=Germany", "-IPTC:Country-PrimaryLocationCode=DE",
        "-IPTC:OriginatingProgram=Pelmora", "-IPTC:ProgramVersion=0.1", "-XMP-dc:Description=Grandma's 80th birthday",
        "-XMP-dc:Subject=Anna", "-XMP-dc:Subject=Ben", "-XMP-dc:Creator=Family archive",
        "-XMP-dc:Rights=(c) The family", "-XMP-photoshop:City=Bonn", "-XMP-photoshop:Country=Germany",
        "-XMP-iptcCore:Location=Poppelsdorf", "-XMP-xmp:Rating=4", base.toStdString() };
    if (run(tagging) != 0) {
        std::printf("tagging the base image failed\n");
    }
    std::vector<std::string> files;
    for (int i = 0; i < fileCount; ++i) {
        // The number is padded to three digits, so i = 7 gives scan-007.jpg.
        const QString path = QDir(folder).filePath(QStringLiteral("scan-%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        QFile::copy(base, path);
        files.push_back(path.toStdString());
    }
    // The < sign makes exiftool fill in the text for each file: scan-007.jpg gets "Print
    // scan-007.jpg, scanned at 600 dpi". One process handles the whole list.
    std::vector<std::string> varying { "exiftool", "-q", "-overwrite_original",
        "-ImageDescription<Print ${FileName}, scanned at 600 dpi" };
    varying.insert(varying.end(), files.begin(), files.end());
    run(varying);
    return files;
}

// (a): one read through the tag service.
double readThroughService(TestExif& service, const std::string& file)
{
    const auto start = Clock::now();
    const auto read = service.readTagsForKeys(TestExif::imageMetadataKeys(), QString::fromStdString(file));
    // The time is taken before the result is checked, so neither the check nor a printed message
    // counts. A wrong result is reported, and its time is still returned.
    const double seconds = secondsSince(start);
    if (!read || read->size() != 17) {
        std::printf("  (a) read %zu tags of %s, expected 17\n", read ? read->size() : 0, file.c_str());
    }
    return seconds;
}

// (f): one exiftool fed the same requests by hand, each answered before the next is sent.
class RawStream {
public:
    // Starts exiftool with its three standard streams on pipes. O_CLOEXEC matters for the input
    // pipe: a child that inherited the write end would hold its own input open.
    RawStream()
    {
        int input[2];
        int output[2];
        int error[2];
        pipe2(input, O_CLOEXEC);
        pipe2(output, O_CLOEXEC);
        pipe2(error, O_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
        // The argument "-@ -" makes exiftool take its arguments from standard input, and
        // -stay_open keeps the process alive between requests.
        char* argv[] = { const_cast<char*>("exiftool"), const_cast<char*>("-stay_open"), const_cast<char*>("true"),
            const_cast<char*>("-@"), const_cast<char*>("-"), nullptr };
        posix_spawnp(&m_pid, "exiftool", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(input[0]);
        close(output[1]);
        close(error[1]);
        // The parent keeps the opposite end of each pipe: it writes requests to one and reads
        // answers and messages from the other two.
        m_input = input[1];
        m_output = output[0];
        m_error = error[0];
    }
    ~RawStream()
    {
        // These two lines tell exiftool to leave its stay-open mode. They must be sent before
        // waitpid, which returns only once the process has ended.
        const std::string stop = "-stay_open\nfalse\n";
        write(m_input, stop.data(), stop.size());
        close(m_input);
        close(m_output);
        close(m_error);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    // The read request for a file, sent and answered on both pipes.
    double read(const std::string& file)
    {
        // The same number goes into the marker and into the framed command, so the wait below ends
        // on the answer to this request.
        m_number = ExifTool::nextCommandNumber(m_number);
        // Number 42 gives {ready00042}, 12 characters and the closing null. The buffer has room
        // for numbers of up to eight digits.
        char marker[16];
        std::snprintf(marker, sizeof marker, "{ready%05d}", m_number);
        // The request is built before the clock starts, so the time covers only sending it and
        // waiting for both markers.
        const std::string bytes = ExifTool::frameCommand(*ExifTool::infoRequestCommand(file, readOptions), m_number);
        const auto start = Clock::now();
        ::write(m_input, bytes.data(), bytes.size());
        readUntil(m_output, marker, m_outputText);
        readUntil(m_error, marker, m_errorText);
        return secondsSince(start);
    }

private:
    static void readUntil(int descriptor, const char* marker, std::string& text)
    {
        text.clear();
        char buffer[65536];
        // The search runs over all text gathered so far, because a marker can be split between two
        // reads, as in "{ready000" followed by "42}".
        while (text.find(marker) == std::string::npos) {
            const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
            // An ended stream or a read error stops the wait, leaving the text without its marker.
            if (got <= 0) {
                break;
            }
            text.append(buffer, static_cast<size_t>(got));
        }
    }

    pid_t m_pid = -1;
    int m_input = -1;
    int m_output = -1;
    int m_error = -1;
    int m_number = 0;
    // The texts are members so that the memory one answer needed can serve the next.
    std::string m_outputText;
    std::string m_errorText;
};

// Shared by the two one-shot measurements, so both ask exiftool for the same work and differ only
// in the number of processes.
std::vector<std::string> oneShotArguments()
{
    return { "exiftool", "-php", "-l", "-G:0:1:2:4", "-D", "-sep", ", ", "-s", "-n", "-e", "-iptc:all", "-exif:all",
        "-xmp:all" };
}

// (b): one exiftool process per file.
double readOneProcessPerFile(const std::vector<std::string>& files)
{
    const auto start = Clock::now();
    for (const std::string& file : files) {
        std::vector<std::string> arguments = oneShotArguments();
        arguments.push_back(file);
        // The output is collected and dropped, so the time includes carrying it through the pipe,
        // as it does for the single run.
        std::string output;
        run(arguments, &output);
    }
    return secondsSince(start);
}

// (c): one exiftool run over the whole set.
double readInOneRun(const std::vector<std::string>& files)
{
    std::vector<std::string> arguments = oneShotArguments();
    arguments.insert(arguments.end(), files.begin(), files.end());
    const auto start = Clock::now();
    std::string output;
    run(arguments, &output);
    return secondsSince(start);
}

void goal(const char* name, double measured, const char* op, double target)
{
    // An op of "<=" means at most the target and other text means at least: 1.05 against "<=" 1.10
    // is met.
    const bool met = std::strcmp(op, "<=") == 0 ? measured <= target : measured >= target;
    std::printf("goal %s: %.3f %s %.2f -> %s\n", name, measured, op, target, met ? "met" : "missed");
}

}

int main(int argc, char* argv[])
{
    // Qt picks its platform plugin while the application object is built, so the variable has to
    // be set before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    // Declared before the service and the stream, so the folder is removed only after both have
    // been destroyed.
    QTemporaryDir folder;
    const std::vector<std::string> files = makeImages(folder.path());
    // Turns the seconds of a whole pass into milliseconds per file: with 200 files the factor is
    // 5, so 0.4 s becomes 2 ms.
    const double perFile = 1000.0 / files.size();

    const double oneRun = readInOneRun(files);

    TestExif::Options options;
    options.executable = "exiftool";
    TestExif service(options);
    service.createTool();
    RawStream stream;
    // One untimed read on each session keeps exiftool's start-up and first-use work out of the
    // rounds.
    readThroughService(service, files.front());
    stream.read(files.front());

    // Both ways read each file in turn, in alternating order, several rounds; each file counts
    // with its best time, so that load from other programs on the machine drops out.
    std::vector<double> serviceBest(files.size(), 1e9);
    // The start value is far above a real read time, so the first round replaces it.
    std::vector<double> floorBest(files.size(), 1e9);
    std::vector<double> serviceRoundSums;
    for (int round = 0; round < rounds; ++round) {
        double serviceSum = 0;
        double floorSum = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            // The second reader finds the file just read by the first, so the order flips from
            // file to file and from round to round. File 0 starts with the service in round 0 and
            // with the raw stream in round 1.
            const bool serviceFirst = (round + i) % 2 == 0;
            const double first = serviceFirst ? readThroughService(service, files[i]) : stream.read(files[i]);
            const double second = serviceFirst ? stream.read(files[i]) : readThroughService(service, files[i]);
            const double serviceSeconds = serviceFirst ? first : second;
            const double floorSeconds = serviceFirst ? second : first;
            serviceBest[i] = std::min(serviceBest[i], serviceSeconds);
            floorBest[i] = std::min(floorBest[i], floorSeconds);
            serviceSum += serviceSeconds;
            floorSum += floorSeconds;
        }
        serviceRoundSums.push_back(serviceSum);
        std::printf(
            "round %d: (a) %.3f ms/file, (f) %.3f ms/file\n", round + 1, serviceSum * perFile, floorSum * perFile);
    }
    double serviceBestSum = 0;
    double floorBestSum = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        // Each file may take its best time from a different round, so this sum can be lower than
        // the total of the fastest single pass.
        serviceBestSum += serviceBest[i];
        floorBestSum += floorBest[i];
    }
    // One process per file is too slow to repeat per file, so it is set against the service's
    // plain passes over the set: the median of its rounds, the same statistic on both sides.
    std::sort(serviceRoundSums.begin(), serviceRoundSums.end());
    // With five rounds this is index 2 of the sorted sums, the middle one. An even number of
    // rounds would give the upper of the two middle values.
    const double serviceMedianPass = serviceRoundSums[serviceRoundSums.size() / 2];
    const double perProcess = readOneProcessPerFile(files);

    std::printf("\nfiles: %zu JPEGs, 4000 x 3000, EXIF + IPTC + XMP\n", files.size());
    std::printf(
        "(a) tag service, one session:        %8.3f ms/file (best of %d per file)\n", serviceBestSum * perFile, rounds);
    std::printf(
        "(f) raw command stream (floor):      %8.3f ms/file (best of %d per file)\n", floorBestSum * perFile, rounds);
    std::printf("(a) tag service, median pass:        %8.3f ms/file (median of %d passes)\n",
        serviceMedianPass * perFile, rounds);
    std::printf("(b) one exiftool process per file:   %8.3f ms/file (one pass)\n", perProcess * perFile);
    std::printf("(c) one exiftool run over the set:   %8.3f ms/file\n", oneRun * perFile);
    // The first ratio sets best times against best times; the other two use the median pass,
    // because their counterparts were measured in one pass only.
    std::printf("ratio a/f: %.3f   b/a: %.1f   a/c: %.2f\n\n", serviceBestSum / floorBestSum,
        perProcess / serviceMedianPass, serviceMedianPass / oneRun);
    // The service may take up to 10 percent longer than the raw stream. A missed goal is only
    // printed and does not change the exit status.
    goal("service_vs_floor", serviceBestSum / floorBestSum, "<=", 1.10);
    // Mostly exiftool's own start-up, not this program's work: a figure, not a goal.
    std::printf("one process per file vs the service: %.1fx slower\n", perProcess / serviceMedianPass);
    return 0;
}
