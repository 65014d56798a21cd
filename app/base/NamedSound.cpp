#include "base/NamedSound.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPointer>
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

// One effect per sound, owned by the application object so that it goes before Qt does.
QSoundEffect* effectFor(const QString& name, const QUrl& url)
{
    static QHash<QString, QPointer<QSoundEffect>> effects;
    QPointer<QSoundEffect>& effect = effects[name];
    if (!effect && QCoreApplication::instance()) {
        effect = new QSoundEffect(QCoreApplication::instance());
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
