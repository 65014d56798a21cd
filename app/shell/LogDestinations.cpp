/*
 * Builds a logger with at most one file sink and installs it as the default logger.
 */
#include "shell/LogDestinations.h"

#include "base/Console.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

bool configureLogDestinations(const QString& logsFolder)
{
    auto logger = std::make_shared<spdlog::logger>("Pelmora");
    // Trace is the lowest level, so each message is flushed as it is logged and the last lines
    // survive a crash.
    logger->flush_on(spdlog::level::trace);
    bool added = false;
    if (QFileInfo(logsFolder).isDir() || QDir().mkpath(logsFolder)) {
        const QString path = QDir(logsFolder).filePath(QString::fromLatin1(logDestinationFileName));
        // The sink opens its file while being constructed and throws when that fails.
        try {
            logger->sinks().push_back(
                std::make_shared<spdlog::sinks::basic_file_sink_mt>(QFile::encodeName(path).toStdString()));
            added = true;
        } catch (const spdlog::spdlog_ex& error) {
            printLine(QStringLiteral("Could not open the log file ") + path + QStringLiteral(": ")
                + QString::fromLocal8Bit(error.what()));
        }
    } else {
        printLine(QStringLiteral("Could not create the logs folder ") + logsFolder);
    }
    // This runs on failure too: a logger without sinks then replaces the previous default.
    spdlog::set_default_logger(std::move(logger));
    return added;
}
