#include "base/NamedSound.h"

#include "base/ProgramLibrary.h"
#include "base/soundeffects/SoundEffectsEntryPoints.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>

// Outside any namespace, as the resource initializer must be.
static void initSoundResources()
{
    static const bool initialized = [] {
        Q_INIT_RESOURCE(Sounds);
        return true;
    }();
    (void)initialized;
}

namespace {

using PlaySoundEffect = void (*)(const QString&, const QUrl&);

// The sounds are played by a library of their own, loaded with the first sound; null when it
// cannot be loaded, which is told once.
PlaySoundEffect soundEffectPlayer()
{
    static const PlaySoundEffect player = [] {
        static ProgramLibrary library(QStringLiteral(PELMORA_SOUND_EFFECTS_LIBRARY));
        const auto entry = reinterpret_cast<PlaySoundEffect>(library.resolve("pelmoraPlaySoundEffect"));
        if (entry == nullptr) {
            qWarning().noquote() << "The sound library could not be loaded ("
                    + (library.error().isEmpty() ? QStringLiteral("its entry point is missing") : library.error())
                    + ")";
        }
        return entry;
    }();
    return player;
}

}

std::optional<QUrl> NamedSound::soundUrl(const QString& name)
{
    initSoundResources();
    const QString path = QStringLiteral(":/sounds/") + name + QStringLiteral(".wav");
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || !QFile::exists(path)) {
        return std::nullopt;
    }
    return QUrl(QStringLiteral("qrc") + path);
}

bool NamedSound::play(const QString& name)
{
    const std::optional<QUrl> url = soundUrl(name);
    if (!url) {
        return false;
    }
    if (QCoreApplication::instance() == nullptr) {
        return true;
    }
    if (const PlaySoundEffect player = soundEffectPlayer()) {
        player(name, *url);
    }
    return true;
}
