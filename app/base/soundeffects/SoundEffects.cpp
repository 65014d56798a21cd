#include "base/soundeffects/SoundEffectsEntryPoints.h"

#include <QHash>
#include <QSoundEffect>

namespace {

// One effect per sound, made on first use and never destroyed: an effect's destructor waits for
// its loader, and ending the program must not wait on a sound.
QSoundEffect* effectFor(const QString& name, const QUrl& url)
{
    static auto* const effects = new QHash<QString, QSoundEffect*>();
    QSoundEffect*& effect = (*effects)[name];
    if (!effect) {
        effect = new QSoundEffect();
        effect->setSource(url);
    }
    return effect;
}

}

void pelmoraPlaySoundEffect(const QString& name, const QUrl& url)
{
    effectFor(name, url)->play();
}
