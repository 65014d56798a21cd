/*
 * Replaces Qt's process-wide message handler for an object's lifetime; messages of other types are
 * dropped meanwhile.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the warnings logged while it lives.
class CapturedWarnings {
public:
    CapturedWarnings()
    {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtWarningMsg) {
                lines().append(message);
            }
        });
    }
    ~CapturedWarnings() { qInstallMessageHandler(previous_); }
    CapturedWarnings(const CapturedWarnings&) = delete;
    CapturedWarnings& operator=(const CapturedWarnings&) = delete;

    // Static because the handler is a plain function pointer and cannot capture an object; the
    // list stays readable until the next construction clears it.
    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }

private:
    QtMessageHandler previous_;
};
