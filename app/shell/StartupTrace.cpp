/*
 * Appends timed marks to the file named by an environment variable, and can time the moment when
 * the tag tool has answered. The variable is read again for each mark and the file is opened and
 * closed each time, so no state is kept between marks.
 */
#include "shell/StartupTrace.h"

#include "base/MainQueue.h"
#include "metadata/TestExif.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QThreadPool>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace StartupTrace {

bool isEnabled()
{
    return !qEnvironmentVariableIsEmpty("PELMORA_STARTUP_TRACE");
}

void mark(const char* name)
{
    const QByteArray path = qgetenv("PELMORA_STARTUP_TRACE");
    if (path.isEmpty()) {
        return;
    }
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[160];
    // Seconds and nanoseconds are joined as whole microseconds: 12 s and 345678900 ns give
    // 12345678.
    const int length = std::snprintf(
        line, sizeof line, "%s %lld\n", name, static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    const int descriptor = open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return;
    }
    if (length > 0 && write(descriptor, line, static_cast<size_t>(length)) < 0) {
        std::perror("startup trace");
    }
    close(descriptor);
}

void markWhenTagToolAnswers()
{
    const QString file = QCoreApplication::applicationFilePath();
    // The main queue read is posted only after the worker's read has returned, so the mark follows
    // both. The caller does not wait.
    QThreadPool::globalInstance()->start([file] {
        TestExif::shared().readTagsForKeys(TestExif::imageMetadataKeys(), file);
        MainQueue::async([file] {
            TestExif::shared().readTagsForKeys(TestExif::imageMetadataKeys(), file);
            mark("exiftool sessions ready");
        });
    });
}

}
