/*
 * Keeps two exiftool co-processes ready and exchanges tags with them. A caller gets a session from
 * `acquire`, locks its `use` mutex, checks that the child lives and only then queues or sends.
 * `m_mutex` guards the published sessions and the state, while `use` guards one exchange.
 * `restartIfCurrent` takes `m_mutex` with `use` already held, so nothing may wait for `use` while
 * it holds `m_mutex`. Starts and warm-ups share the thread `m_starter`, which must be joined
 * before it is assigned again.
 */
#include "metadata/TestExif.h"

#include "base/MainQueue.h"
#include "base/ProgramData.h"
#include "metadata/ExifTool.h"
#include "metadata/FileManager.h"
#include "metadata/MetadataFields.h"
#include "metadata/TagInfo.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <tiffio.h>

#include <array>
#include <chrono>
#include <cstdio>

namespace {

// One argument per line. `-n` asks for unconverted values, which `tagForKey` can turn into
// numbers, and `-e` leaves out composite tags, so that only stored tags are answered.
constexpr std::string_view readOptions = "-s\n-n\n-e\n-iptc:all\n-exif:all\n-xmp:all";
// IPTC text in UTF-8, with the record that says so, so that every script can be written and
// every reader decodes it.
constexpr std::string_view writeOptions = "-m\n-overwrite_original\n-charset\niptc=UTF8";
// The added record is itself a tag assignment, so it goes only with a list that has tags. With an
// empty list it would turn a command without values into a write.
constexpr std::string_view writeOptionsWithValues
    = "-m\n-overwrite_original\n-charset\niptc=UTF8\n-CodedCharacterSet=UTF8";

// Marks a start or warm-up thread's end; told without m_mutex, which a restart holds while it
// waits for the thread.
struct ThreadOver {
    std::atomic<bool>& over;
    // Runs on every way out of the thread, early returns included. The store has to precede the
    // notification: a woken waiter looks at the value again and would sleep on if it still read
    // false.
    ~ThreadOver()
    {
        over = true;
        over.notify_all();
    }
};

// Callers bring their own line end. The flush makes the line appear at once even when stdout is a
// pipe or a file.
void logLine(const QString& line)
{
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// A path as one log line: line breaks shown as "\n" and "\r".
QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\r'), QStringLiteral("\\r"));
}

QString secondsText(double seconds)
{
    // Six significant digits without trailing zeros: 60.0 gives "60", 0.25 gives "0.25".
    return QString::number(seconds, 'g', 6);
}

// An 8 by 8 grey TIFF.
bool writeSmallTiff(const QString& path)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (tiff == nullptr) {
        return false;
    }
    // `TIFFSetField` is variadic and converts nothing, so each value must have the type libtiff
    // reads for its tag: 32 bits for sizes, 16 bits for the sample fields.
    constexpr uint32_t side = 8;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, side);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, side);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, side);
    // One row is 8 samples of 8 bits, so 8 bytes; the same zeroed row is written eight times.
    std::array<unsigned char, side> row {};
    bool written = true;
    for (uint32_t y = 0; y < side && written; ++y) {
        written = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
    }
    TIFFClose(tiff);
    return written;
}

// Strict check made before decoding, because `QString::fromUtf8` replaces bad bytes silently
// instead of failing. Example: C3 A9 has lead bits 3, then 3 << 6 | 0x29 gives 0xE9. Empty input
// is valid.
bool isValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        size_t extra = 0;
        uint32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // C0 and C1 are no leads, as they could only code values below 0x80, which fit one
            // byte. The overlong test further down therefore needs no two-byte case.
            extra = 1;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            codePoint = lead & 0x07;
        } else {
            // A continuation byte without a lead (80 to BF), C0, C1, or F5 and above.
            return false;
        }
        // `i + extra` is the index of the sequence's last byte, so a sequence cut off by the end
        // is refused before any byte behind it is read.
        if (i + extra >= bytes.size()) {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        // E0 80 AF would give 0x2F, which is overlong; ED A0 80 gives the surrogate 0xD800; F4 90
        // 80 80 gives 0x110000, beyond the last code point.
        const bool overlong = (extra == 2 && codePoint < 0x800) || (extra == 3 && codePoint < 0x10000);
        if (overlong || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
            return false;
        }
        i += extra + 1;
    }
    return true;
}

// Absent and invalid bytes both give none, so a damaged text counts as missing and does not reach
// a tag half decoded.
std::optional<QString> decodeUtf8(const std::optional<std::string>& bytes)
{
    if (!bytes || !isValidUtf8(*bytes)) {
        return std::nullopt;
    }
    return QString::fromUtf8(bytes->data(), static_cast<int>(bytes->size()));
}

// The view owns nothing: callers keep the QByteArray in a named variable until the call that uses
// the view has returned.
std::string_view view(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Lenient, unlike `decodeUtf8`: bad bytes become replacement characters, which is enough for
// logging and for matching the summary lines.
QString textOf(const std::optional<std::string_view>& bytes)
{
    return bytes ? QString::fromUtf8(bytes->data(), static_cast<int>(bytes->size())) : QString();
}

}

bool TestExif::writeSucceeded(const QString& output, const QString& errors)
{
    // The summary of a write: "    1 image files updated", "    1 image files unchanged" or
    // "    1 files weren't updated due to errors".
    static const QRegularExpression done(
        QStringLiteral("^\\s*[1-9]\\d* image files (updated|unchanged)\\s*$"), QRegularExpression::MultilineOption);
    // Both lines can stand in one answer, so a success line alone does not decide. The leading
    // [1-9] keeps "0 image files updated" from counting as success.
    static const QRegularExpression notDone(
        QStringLiteral("^\\s*[1-9]\\d* files? weren't updated"), QRegularExpression::MultilineOption);
    return done.match(output).hasMatch() && !notDone.match(output).hasMatch() && !hasErrorLine(errors);
}

bool TestExif::hasErrorLine(const QString& errors)
{
    // Looks at line starts only, so a warning that mentions an error further along does not match.
    // The word boundary accepts "Error:" but not "Errors".
    static const QRegularExpression error(QStringLiteral("^Error\\b"), QRegularExpression::MultilineOption);
    return error.match(errors).hasMatch();
}

// One co-process with the lock for its exchanges. Ownership is shared so that a restart can drop
// the published pointer while a caller is still in an exchange; the caller's copy keeps the
// session alive until it is done.
struct TestExif::Session {
    explicit Session(const std::optional<std::string>& path)
        : tool(path)
    {
    }
    // Timed because `warmWriter` waits in short slices and looks at the call-off flag between
    // them; a plain lock could not be given up.
    std::timed_mutex use;
    ExifTool tool;
};

TestExif::TestExif()
    : TestExif(Options())
{
}

TestExif::TestExif(Options options)
    : m_options(std::move(options))
{
}

TestExif::~TestExif()
{
    // A warm-up waiting for a busy session sees this within about 20 ms and returns, so the join
    // below does not wait for that session's user.
    m_warmUpCalledOff = true;
    if (m_starter.joinable()) {
        // Joined before `m_mutex` is taken: a start under way needs that mutex to publish its
        // sessions and would never finish otherwise.
        m_starter.join();
    }
    std::shared_ptr<Session> session1;
    std::shared_ptr<Session> session2;
    {
        std::lock_guard lock(m_mutex);
        // Moved out under the lock and released after it, so that ending the co-processes does not
        // happen with `m_mutex` held.
        session1 = std::move(m_session1);
        session2 = std::move(m_session2);
        m_state = State::stopped;
    }
    session1.reset();
    session2.reset();
}

TestExif& TestExif::shared()
{
    static TestExif instance;
    return instance;
}

std::optional<std::string> TestExif::bundledExecutable()
{
    return ExifTool::locateExecutable((ProgramData::folder() + QStringLiteral("/ExifTool/exiftool")).toStdString());
}

const QStringList& TestExif::imageMetadataKeys()
{
    return requestedTagNames();
}

void TestExif::createTool()
{
    guardTool();
}

// Gives false also when it found a dead child and has just begun a restart; the next call waits
// for the new session.
bool TestExif::guardTool()
{
    const std::shared_ptr<Session> session = acquire(1);
    if (!session) {
        return false;
    }
    // Declared after `session`, so the mutex is unlocked before the last pointer to the session
    // can destroy it. The other exchanges keep the same order.
    std::lock_guard use(session->use);
    return ensureRunning(session, 1);
}

void TestExif::waitUntilStarted()
{
    // Blocks only while the flag is false; before the first start it is true and the call returns
    // at once.
    m_startOver.wait(false);
}

// A start under way warms the writer at its end; a start that is over has left the warm-up to
// a thread of its own.
void TestExif::prepareWriter()
{
    std::lock_guard lock(m_mutex);
    if (m_writerWanted) {
        return;
    }
    // Set under the mutex that `startDaemonUsing` holds when it sets `running` and reads this
    // flag. So either that start does the warm-up or the code below does, never both and never
    // neither.
    m_writerWanted = true;
    if (m_state != State::running) {
        return;
    }
    if (m_starter.joinable()) {
        // Cannot deadlock with `m_mutex` held: in state `running` the start thread is past its
        // last use of the mutex. Assigning to a thread that is still joinable would end the
        // program.
        m_starter.join();
    }
    // Cleared before the thread exists, so that `waitUntilStarted` called right after this method
    // really waits.
    m_startOver = false;
    m_starter = std::thread([this, session = m_session1] {
        const ThreadOver warmUpOver { m_startOver };
        warmWriter(session);
    });
}

std::optional<QString> TestExif::unavailableLine()
{
    std::lock_guard lock(m_mutex);
    return m_state == State::unavailable ? m_unavailableLine : std::nullopt;
}

void TestExif::restartDaemon()
{
    std::unique_lock lock(m_mutex);
    // A start under way already gives new sessions. `unavailable` is kept for the life of the
    // instance: neither this method, `acquire` nor `restartIfCurrent` starts from it.
    if (m_state == State::starting || m_state == State::unavailable) {
        return;
    }
    restartLocked(lock);
}

// Waits while a start is under way; a session that is still missing after it is none.
std::shared_ptr<TestExif::Session> TestExif::acquire(int index)
{
    std::unique_lock lock(m_mutex);
    if (m_state == State::stopped) {
        restartLocked(lock);
    }
    while (true) {
        // Looked up anew in each round. Session 1 is published before the start is complete, so a
        // caller for it goes on while one for session 2 still waits.
        const std::shared_ptr<Session>& session = index == 1 ? m_session1 : m_session2;
        if (session) {
            return session;
        }
        if (m_state != State::starting) {
            return nullptr;
        }
        logLine(QStringLiteral("Exiftool: Waiting for daemon to start\n"));
        // Waiting releases `m_mutex`, which the start thread needs to publish. The timeout only
        // brings another log line; the loop ends on a session or a change of state.
        m_changed.wait_for(lock, std::chrono::seconds(1));
    }
}

// The caller holds the session's use lock.
bool TestExif::ensureRunning(const std::shared_ptr<Session>& session, int index)
{
    if (session->tool.isChildAlive()) {
        return true;
    }
    logLine(QStringLiteral("Exiftool: Daemon presents but not running! applying restart!\n"));
    restartIfCurrent(session, index);
    return false;
}

// Restarts only when `session` is still the published one, so that callers that found the same
// dead session start one new pair between them.
void TestExif::restartIfCurrent(const std::shared_ptr<Session>& session, int index)
{
    std::unique_lock lock(m_mutex);
    const std::shared_ptr<Session>& current = index == 1 ? m_session1 : m_session2;
    // The state matters too: session 1 may be published while the start still runs.
    // `restartLocked` would then join, with `m_mutex` held, a thread that needs `m_mutex` to
    // publish session 2.
    if (current != session || m_state != State::running) {
        return;
    }
    restartLocked(lock);
}

// The old sessions end when their last user lets go of them (here, unless one is in use).
void TestExif::restartLocked(std::unique_lock<std::mutex>& lock)
{
    std::shared_ptr<Session> old1 = std::move(m_session1);
    std::shared_ptr<Session> old2 = std::move(m_session2);
    // Set before the lock is released below, so that other callers wait or return instead of
    // beginning a second restart.
    m_state = State::starting;
    // The caller may hold the `use` lock that a warm-up is waiting for. Without this flag the join
    // would wait for the warm-up and the warm-up for the caller. It is reset after the join, or
    // the next warm-up would be called off as well.
    m_warmUpCalledOff = true;
    if (m_starter.joinable()) {
        m_starter.join();
    }
    m_warmUpCalledOff = false;
    m_startOver = false;
    // Ending the old sessions and looking for the executable happen unlocked, so that others can
    // read the state meanwhile.
    lock.unlock();
    old2.reset();
    old1.reset();
    const std::optional<std::string> path = m_options.executable ? m_options.executable : bundledExecutable();
    logLine(QStringLiteral("Exiftool: Prepare daemon exec using path: %1\n")
                .arg(path ? QString::fromStdString(*path) : QStringLiteral("(null)")));
    // Locked again for the assignment to `m_starter` and for the caller, since `acquire` goes on
    // to wait with this lock.
    lock.lock();
    m_starter = std::thread([this, path] { startDaemonUsing(path); });
}

void TestExif::startDaemonUsing(std::optional<std::string> path)
{
    // Declared first and so destroyed last: waiters are released only after everything else in
    // this thread, warm-up included, is over.
    const ThreadOver startOver { m_startOver };
    logLine(QStringLiteral("Exiftool: Initiate daemon\n"));
    ExifTool::setWatchdogEnabled(true);
    const QString watchdog = ProgramData::helperProgram(QStringLiteral("pelmora-exiftool-watchdog"));
    ExifTool::setWatchdogProgram(
        watchdog.isEmpty() ? std::nullopt : std::optional<std::string>(QFile::encodeName(watchdog).toStdString()));
    // Without a path the bare name is looked up along the search path.
    if (!ExifTool::locateExecutable(path.value_or("exiftool"))) {
        const QString line = QStringLiteral("Exiftool: exiftool not found (%1); tags can be neither read nor written\n")
                                 .arg(path ? QString::fromStdString(*path) : QStringLiteral("not on the search path"));
        logLine(line);
        std::lock_guard lock(m_mutex);
        m_unavailableLine = line;
        m_state = State::unavailable;
        m_changed.notify_all();
        return;
    }
    // Built outside the lock and published on its own, so that callers of session 1 need not wait
    // for the second co-process.
    auto session1 = std::make_shared<Session>(path);
    {
        std::lock_guard lock(m_mutex);
        m_session1 = std::move(session1);
        m_changed.notify_all();
    }
    auto session2 = std::make_shared<Session>(path);
    std::shared_ptr<Session> writer;
    {
        std::lock_guard lock(m_mutex);
        m_session2 = std::move(session2);
        m_state = State::running;
        m_changed.notify_all();
        // Only a copy is taken here; the warm-up follows after the lock is released, as it can
        // last as long as a write.
        if (m_writerWanted) {
            writer = m_session1;
        }
    }
    if (writer) {
        warmWriter(writer);
    }
}

// Loading exiftool's writing code costs it more processor time than a whole later write, and the
// first write usually comes with a flip-photo save that keeps every core busy. A caller using the
// session is waited for, unless a restart or the end of the instance calls the warm-up off; a
// failed warm-up changes nothing, and a co-process that does not answer is ended, for the next
// call to restart.
void TestExif::warmWriter(const std::shared_ptr<Session>& session)
{
    std::unique_lock use(session->use, std::defer_lock);
    while (!use.try_lock_for(std::chrono::milliseconds(20))) {
        if (m_warmUpCalledOff) {
            return;
        }
    }
    // The child may have died during the wait. No restart from here: `restartLocked` joins
    // `m_starter`, which is this very thread.
    if (!session->tool.isChildAlive()) {
        return;
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("warm.tif"));
    if (!folder.isValid() || !writeSmallTiff(path)) {
        return;
    }
    ExifTool& tool = session->tool;
    tool.clearNewValues();
    // One tag of each kind the program writes: EXIF, GPS, IPTC and XMP.
    for (const auto& [name, value] : { std::pair { "DateTimeOriginal", "2000:01:01 00:00:00" },
             std::pair { "GPSLatitude", "1" }, std::pair { "GPSLatitudeRef", "N" }, std::pair { "Keywords", "a" },
             std::pair { "Subject", "a" }, std::pair { "City", "a" } }) {
        tool.queueNewValue(name, std::string_view(value));
    }
    const QByteArray file = FileManager::nativePath(path);
    const int number = tool.writeQueuedValues(view(file), writeOptionsWithValues);
    if (number > 0 && tool.waitForCommand(number, m_options.writeTimeoutSeconds) == 0) {
        logLine(QStringLiteral("Exiftool: no answer to the first write within %1 seconds; ending exiftool\n")
                    .arg(secondsText(m_options.writeTimeoutSeconds)));
        tool.killChild();
    }
    // Otherwise these sample values would stay queued for the next use of the session.
    tool.clearNewValues();
}

std::optional<ETag> TestExif::tagForKey(const QString& key, const TagInfo& info)
{
    const std::optional<double> numeric = info.num ? numberFromText(*info.num) : std::nullopt;
    return ETag::tagUsingName(key, decodeUtf8(info.desc), decodeUtf8(info.id), decodeUtf8(info.value), numeric);
}

std::optional<std::map<QString, ETag>> TestExif::readTagsForKeys(const QStringList& keys, const QString& imagePath)
{
    // Separate sessions keep a read on the main thread from waiting for reads on other threads.
    const int index = MainQueue::isMainThread() ? 1 : 2;
    const std::shared_ptr<Session> session = acquire(index);
    if (!session) {
        return std::nullopt;
    }
    std::lock_guard use(session->use);
    if (!ensureRunning(session, index)) {
        return std::nullopt;
    }
    ExifTool& tool = session->tool;
    const QByteArray file = FileManager::nativePath(imagePath);
    const int number = tool.sendInfoRequest(view(file), readOptions);
    // Tested before the general failure: a refused path says nothing about the session's health,
    // so nothing is restarted.
    if (number == ExifTool::unsafePath) {
        logLine(QStringLiteral("Exiftool: refused to read a file path holding a line break or zero byte: %1\n")
                    .arg(oneLine(imagePath)));
        return std::nullopt;
    }
    std::map<QString, ETag> tags;
    if (number <= 0) {
        std::fputs("Error executing exiftool!\n", stderr);
        restartIfCurrent(session, index);
        return tags;
    }
    const std::unique_ptr<TagInfo> list = tool.readImageInfo(number, m_options.readTimeoutSeconds);
    if (!list) {
        // A positive result without records is a complete answer from a healthy session, so it
        // gives an empty map and no restart. Below 0 the exchange failed, at 0 it timed out.
        if (tool.lastResult() <= 0) {
            std::fputs("Error executing exiftool!\n", stderr);
            if (tool.lastResult() < 0 && !tool.isChildAlive()) {
                logLine(QStringLiteral("Exiftool: exiftool ended while reading %1 (as it does when the file's tags "
                                       "need more than its memory limit of %2 MB); restarting exiftool, the file's "
                                       "own tags are not read\n")
                            .arg(oneLine(imagePath))
                            .arg(ExifTool::memoryLimitBytes >> 20));
            }
            if (tool.lastResult() == 0) {
                logLine(QStringLiteral("Exiftool: no answer within %1 seconds; ending exiftool and restarting\n")
                            .arg(secondsText(m_options.readTimeoutSeconds)));
                // Ended explicitly, because this caller still owns the session and the restart
                // alone would leave the hung process running until it returns.
                tool.killChild();
            }
            restartIfCurrent(session, index);
        }
        return tags;
    }
    const QSet<QString> wanted(keys.begin(), keys.end());
    for (const TagInfo* record = list.get(); record != nullptr; record = record->next.get()) {
        const QString name = QString::fromUtf8(record->name.data(), static_cast<int>(record->name.size()));
        if (!wanted.contains(name)) {
            continue;
        }
        if (std::optional<ETag> tag = tagForKey(name, *record)) {
            // Records come in response order, so the last usable one of a name wins; a later
            // record that yields no tag leaves the earlier one in place.
            tags.insert_or_assign(name, std::move(*tag));
        }
    }
    return tags;
}

bool TestExif::writeTags(const QList<ETag>& tags, const QString& imagePath)
{
    const std::shared_ptr<Session> session = acquire(1);
    if (!session) {
        return false;
    }
    std::lock_guard use(session->use);
    if (!ensureRunning(session, 1)) {
        return false;
    }
    ExifTool& tool = session->tool;
    const QString failed = QStringLiteral("Exiftool: failed to write metadata: ");
    const QByteArray file = FileManager::nativePath(imagePath);
    tool.clearNewValues();
    int count = 0;
    for (const ETag& tag : tags) {
        if (!tag.name()) {
            count = tool.queueNewValue(std::nullopt, std::nullopt);
            continue;
        }
        const QByteArray name = tag.name()->toUtf8();
        if (!ExifTool::isWritableTagName(view(name))) {
            logLine(failed + QStringLiteral("not a tag name: \"%1\"\n").arg(*tag.name()));
            // Nothing has been sent yet, so emptying the queue is enough and the session stays
            // usable.
            tool.clearNewValues();
            return false;
        }
        const std::optional<QString> text = tag.stringValue();
        const QByteArray value = text ? text->toUtf8() : QByteArray();
        count = tool.queueNewValue(view(name), text ? std::optional<std::string_view>(view(value)) : std::nullopt);
        if (count < 0) {
            break;
        }
    }
    // `count` is the last result of `queueNewValue`. A negative one ends the loop and fails here
    // too, while an empty list passes with 0 against 0.
    if (count != tags.size()) {
        logLine(failed + QStringLiteral("created tags count differs from count of values\n"));
        tool.clearNewValues();
        return false;
    }
    const int number = tool.writeQueuedValues(view(file), tags.isEmpty() ? writeOptions : writeOptionsWithValues);
    if (number == ExifTool::unsafePath) {
        tool.clearNewValues();
        logLine(failed
            + QStringLiteral("refused a file path holding a line break or zero byte: %1\n").arg(oneLine(imagePath)));
        return false;
    }
    // A command that could not be sent keeps its non-positive number as the result, so both kinds
    // of failure share the branch below.
    const int result = number > 0 ? tool.waitForCommand(number, m_options.writeTimeoutSeconds) : number;
    tool.clearNewValues();
    if (result <= 0) {
        if (result == 0) {
            logLine(QStringLiteral("Exiftool: no answer within %1 seconds; ending exiftool and restarting\n")
                        .arg(secondsText(m_options.writeTimeoutSeconds)));
            tool.killChild();
        }
        logLine(failed + QStringLiteral("exiftool did not complete the write (%1)\n").arg(result));
        restartIfCurrent(session, 1);
        return false;
    }
    // Warnings (and lines that a stopped and continued co-process printed while idle) are only
    // logged; the command's own summary and its errors decide.
    const QString output = textOf(tool.outputResponse());
    const QString errors = textOf(tool.errorResponse()).trimmed();
    // A command without values only reads the file and prints no summary.
    if (tags.isEmpty() ? hasErrorLine(errors) : !writeSucceeded(output, errors)) {
        // Without error text the output is logged instead, which shows what came in place of the
        // expected summary.
        logLine(failed + (errors.isEmpty() ? output.trimmed() : errors) + QStringLiteral("\n"));
        return false;
    }
    if (!errors.isEmpty()) {
        logLine(QStringLiteral("Exiftool: wrote metadata with warnings: ") + errors + QStringLiteral("\n"));
    }
    return true;
}
