#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The short sounds that come with the program, looked up by name ("ToggleDown").
class NamedSound {
public:
    NamedSound() = delete;

    // Where the sound of that name is; none when the program has no such sound.
    static std::optional<QUrl> soundUrl(const QString& name);
    // Starts playing the sound and returns at once; false when there is no such sound.
    // Main thread.
    static bool play(const QString& name);
};
