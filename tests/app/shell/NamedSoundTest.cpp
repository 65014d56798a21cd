#include "base/NamedSound.h"

#include <QCoreApplication>
#include <QFile>
#include <QSoundEffect>

#include <gtest/gtest.h>

TEST(NamedSoundTest, findsTheBundledSoundsByName)
{
    const std::optional<QUrl> toggleDown = NamedSound::soundUrl("ToggleDown");
    ASSERT_TRUE(toggleDown);
    QFile wave(":" + toggleDown->path());
    ASSERT_TRUE(wave.open(QIODevice::ReadOnly));
    EXPECT_TRUE(wave.read(4) == "RIFF");

    for (const char* missing : { "", "ToggleUp", "../ToggleDown", "sounds/ToggleDown" }) {
        EXPECT_FALSE(NamedSound::soundUrl(missing)) << missing;
        EXPECT_FALSE(NamedSound::play(missing)) << missing;
    }
}

TEST(NamedSoundTest, endingTheProgramNeverWaitsOnASound)
{
    ASSERT_TRUE(NamedSound::play("ToggleDown"));
    ASSERT_TRUE(NamedSound::play("ToggleDown"));
    // Nothing the application object destroys on its way out is a sound effect.
    EXPECT_TRUE(QCoreApplication::instance()->findChildren<QSoundEffect*>().isEmpty());
}

// The sounds are played by the sound library, found beside the program or in its build tree.
TEST(NamedSoundTest, aSoundIsPlayedByTheSoundLibrary)
{
    ASSERT_TRUE(NamedSound::play("ToggleDown"));
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    EXPECT_TRUE(maps.readAll().contains("/libPelmoraSoundEffects.so"));
}
