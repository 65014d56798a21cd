/*
 * Switches the Qt and C library locales to German and puts both back on destruction. Qt always
 * switches; the C library does so only if setlocale accepts de_DE.UTF-8, directly or after
 * localedef has built it.
 */
#include "GermanLocale.h"

#include <QProcess>

#include <clocale>

GermanLocale::GermanLocale()
    : previousCLocale_(std::setlocale(LC_ALL, nullptr))
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
        appliesToC_ = true;
        return;
    }
    // Build the locale into a folder of our own when the system has not generated it.
    const QString target = localeFolder_.path() + QStringLiteral("/de_DE.UTF-8");
    const int exitCode = QProcess::execute(QStringLiteral("localedef"),
        { QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"), target });
    if (exitCode == 0) {
        // LOCPATH makes the C library search our folder, so it must be set before setlocale is
        // tried again.
        qputenv("LOCPATH", localeFolder_.path().toLocal8Bit());
        appliesToC_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
}

GermanLocale::~GermanLocale()
{
    std::setlocale(LC_ALL, previousCLocale_.c_str());
    qunsetenv("LOCPATH");
    QLocale::setDefault(previousQtLocale_);
}
