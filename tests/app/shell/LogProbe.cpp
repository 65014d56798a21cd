#include "shell/FileLogger.h"

#include <QCoreApplication>

#include <cstdio>

// Starts file logging on the folder given as argument, then prints one line to each stream.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        return 2;
    }
    FileLogger::Options options;
    options.logsFolder = QString::fromLocal8Bit(argv[1]);
    FileLogger logger(options);
    logger.startLogging();
    std::printf("to standard output\n");
    std::fflush(stdout);
    std::fprintf(stderr, "to standard error\n");
    std::fflush(stderr);
    return 0;
}
