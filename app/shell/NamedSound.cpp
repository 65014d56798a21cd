#include "shell/NamedSound.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSoundEffect>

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

// One effect per sound, made on first use and never destroyed: an effect's destructor waits for
// its loader, and ending the program must not wait on a sound.
QHash<QString, QSoundEffect*>& effects()
{
    static auto* const made = new QHash<QString, QSoundEffect*>();
    return *made;
}

QSoundEffect* effectFor(const QString& name, const QUrl& url)
{
    QSoundEffect*& effect = effects()[name];
    if (!effect && QCoreApplication::instance()) {
        effect = new QSoundEffect();
        effect->setSource(url);
    }
    return effect;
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
    if (QSoundEffect* effect = effectFor(name, *url)) {
        effect->play();
    }
    return true;
}
