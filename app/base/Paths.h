#pragma once

#include <QString>

#include <optional>

// Every folder the program derives from the user's environment comes from here, so that a test
// can point the whole program at a temporary folder by setting HOME, PELMORA_HOME and the XDG
// variables.
class Paths {
public:
    // $HOME when set and non-empty, else the real home folder.
    static QString home();
    // $HOME when set and non-empty; none otherwise.
    static std::optional<QString> homeVariable();
    // The home folder as the user database records it for the current user.
    // PELMORA_HOME, when set and non-empty, stands in for it; when the user database has no
    // entry, $HOME is used, and "/" when even that is missing.
    static QString realHome();

    // XDG base folders: the variable when it holds an absolute path, else the standard default
    // below home().
    static QString dataHome();
    static QString configHome();
    static QString cacheHome();
    static QString stateHome();
    // The program's settings folder below dataHome(), with a trailing slash: the database and
    // the list files live there.
    static QString settingsFolder();

    // The user's Desktop and Documents folders (XDG user folders); empty when there is none.
    static QString desktop();
    static QString documents();
};
