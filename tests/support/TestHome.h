#pragma once

#include <QString>
#include <QTemporaryDir>

#include <optional>

// Points HOME, PELMORA_HOME and the XDG folders at a fresh temporary folder for its lifetime,
// with Desktop and Documents folders made inside it, so no test touches the real home folder.
// When PELMORA_TEST_HOME names a folder, that folder is the home instead and is kept: tests run as
// separate processes one after the other (a program quit and started again) share it.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const;

private:
    std::optional<QTemporaryDir> folder_;
    QString root_;
};
