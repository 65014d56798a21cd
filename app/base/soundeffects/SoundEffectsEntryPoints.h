#pragma once

// The library that plays the program's short sounds. It links the multimedia module and the sound
// server's client with their codecs, so the program loads it only when it first plays a sound
// (see NamedSound.cpp). Its entry point has a C name.

#include <QString>
#include <QUrl>

#define PELMORA_SOUND_EFFECTS_EXPORT __attribute__((visibility("default")))

extern "C" {
// Starts playing the sound of that name from the URL and returns at once. Main thread, with an
// application object.
PELMORA_SOUND_EFFECTS_EXPORT void pelmoraPlaySoundEffect(const QString& name, const QUrl& url);
}
