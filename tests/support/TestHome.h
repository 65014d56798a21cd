#pragma once

#include <QString>
#include <QTemporaryDir>

// Points HOME, PELMORA_HOME and the XDG folders at a fresh temporary folder for its lifetime,
// with Desktop and Documents folders made inside it, so no test touches the real home folder.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const;

private:
    QTemporaryDir folder_;
};
