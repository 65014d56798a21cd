#pragma once

#include <QLocale>
#include <QTemporaryDir>

#include <string>

// For its lifetime makes German (decimal comma) the Qt default locale and, when the system can
// build it, the C library's locale, so a test can show that machine formats ignore the locale.
class GermanLocale {
public:
    GermanLocale();
    ~GermanLocale();
    GermanLocale(const GermanLocale&) = delete;
    GermanLocale& operator=(const GermanLocale&) = delete;

    // Whether the C library's locale is German too (needs localedef and the de_DE sources).
    bool appliesToC() const { return appliesToC_; }

private:
    QLocale previousQtLocale_;
    std::string previousCLocale_;
    QTemporaryDir localeFolder_;
    bool appliesToC_ = false;
};
