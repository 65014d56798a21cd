#pragma once

#include "metadata/ETag.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class ExifTool;
struct TagInfo;

// The tag service: reads tags from image files and writes tags into them through two exiftool
// sessions. Reads on the main thread and all writes use session 1; reads on other threads use
// session 2. Each exchange holds its session, so a session is never used by two threads at
// once. A dead, hung or failed session is ended and both are restarted; the call that found it
// fails and later calls use the new sessions.
//
// The program uses `shared()`; tests make their own instances. Destroying an instance ends its
// co-processes and watchdogs.
class TestExif {
public:
    struct Options {
        // The exiftool executable; none: the bundled one when installed, else "exiftool" along
        // the search path.
        std::optional<std::string> executable;
        // How long a read or a write may take before its co-process is ended.
        double readTimeoutSeconds = 60.0;
        double writeTimeoutSeconds = 300.0;
    };

    TestExif();
    explicit TestExif(Options options);
    TestExif(const TestExif&) = delete;
    TestExif& operator=(const TestExif&) = delete;
    ~TestExif();

    // The program's instance, made on first use (safe from any thread), ended at exit.
    static TestExif& shared();

    // Starts the sessions and waits for the first; called once at launch.
    void createTool();
    // True when session 1 exists and its co-process runs; starts or restarts the sessions
    // otherwise (waiting for a start under way).
    bool guardTool();
    // Waits until the start or the warm-up under way is over.
    void waitUntilStarted();
    // Has session 1 write tags into a small file of its own on a thread of its own, so that
    // exiftool has its writing code loaded before the first real write; returns at once. From
    // the first call on, every start of the sessions ends with that warm-up.
    void prepareWriter();
    // Ends both sessions and starts new ones on a thread of their own; returns at once.
    void restartDaemon();
    // The line that said exiftool could not be found, while it cannot; none otherwise.
    std::optional<QString> unavailableLine();

    // The tags named in `keys` that the file holds, by name; none when no session runs (or the
    // path cannot be passed to exiftool). A failed read gives an empty map.
    std::optional<std::map<QString, ETag>> readTagsForKeys(const QStringList& keys, const QString& imagePath);
    // Writes the tags into the file in place; an empty or absent text value deletes the tag.
    bool writeTags(const QList<ETag>& tags, const QString& imagePath);

    // Whether a write command's answer reports the file written: its summary counts the file as
    // updated or unchanged and no line of its errors begins with "Error". Warnings do not count.
    static bool writeSucceeded(const QString& output, const QString& errors);
    static bool hasErrorLine(const QString& errors);

    // The 17 tag names read from images, as the field table asks for them.
    static const QStringList& imageMetadataKeys();
    // The tag for one record: numeric text as a number ("C" locale), texts as UTF-8; none when
    // it has neither a text nor a number.
    static std::optional<ETag> tagForKey(const QString& key, const TagInfo& info);

    // The bundled exiftool (ExifTool/exiftool in the program's data folder) when present, else none.
    static std::optional<std::string> bundledExecutable();

private:
    struct Session;
    enum class State { stopped, starting, running, unavailable };

    std::shared_ptr<Session> acquire(int index);
    bool ensureRunning(const std::shared_ptr<Session>& session, int index);
    void restartLocked(std::unique_lock<std::mutex>& lock);
    void restartIfCurrent(const std::shared_ptr<Session>& session, int index);
    void startDaemonUsing(std::optional<std::string> path);
    void warmWriter(const std::shared_ptr<Session>& session);

    Options m_options;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::stopped;
    std::optional<QString> m_unavailableLine;
    std::shared_ptr<Session> m_session1;
    std::shared_ptr<Session> m_session2;
    std::thread m_starter;
    // False while a start or warm-up thread works.
    std::atomic<bool> m_startOver = true;
    // Set by the first prepareWriter; every start after it warms the writer.
    bool m_writerWanted = false;
    // Set while a restart or the destructor waits for the start thread.
    std::atomic<bool> m_warmUpCalledOff = false;
};
