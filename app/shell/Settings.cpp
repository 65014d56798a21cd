/*
 * Supplies the program's fixed settings as objects built on first use and then shared by constant
 * reference. Values taken from the environment, such as screen scale, folders and interface
 * language, are therefore read once and do not follow later changes.
 */
#include "shell/Settings.h"

#include "shell/Paths.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

int GallerySettings::thumbnailDimensionForScale(double scaleFactor)
{
    // The product is cut, not rounded: scale 1.5 gives 300, and 1.333 gives 266.
    return static_cast<int>(scaleFactor * 200.0);
}

QUrl Program::realHomeDirectory()
{
    return QUrl::fromLocalFile(Paths::realHome());
}

const SplashScreen& Settings::splashScreen()
{
    static const SplashScreen value;
    return value;
}

const GallerySettings& Settings::gallery()
{
    static const GallerySettings value = [] {
        GallerySettings settings;
        // The primary screen needs a QGuiApplication. Without one, or without a screen, the scale
        // is 1.0 and the dimension 200, and a first call made that early keeps this value for the
        // whole run.
        const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
            ? QGuiApplication::primaryScreen()
            : nullptr;
        const double scale = screen != nullptr && screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
        settings.thumbnailDimension = GallerySettings::thumbnailDimensionForScale(scale);
        return settings;
    }();
    return value;
}

const Program& Settings::program()
{
    static const Program value = [] {
        Program program;
        program.settingsFolder = QUrl::fromLocalFile(Paths::dataHome() + QStringLiteral("/Dunvale/Settings/"));
        const QString documents = Paths::documents();
        // With no documents folder the backup folder stays unset; otherwise the path would begin
        // at the file system root.
        if (!documents.isEmpty()) {
            program.defaultBackupFolder = QUrl::fromLocalFile(documents + QStringLiteral("/Dunvale/Backups/"));
        }
        program.defaultImageTypes = { ImageType::tiff, ImageType::png, ImageType::jpeg };
        program.textRecognitionConfig
            = VXTextRecognitionConfig::localConfigurationUsingLanguage(QLocale::system().uiLanguages().value(0));
        return program;
    }();
    return value;
}

const PlacesSettings& Settings::places()
{
    static const PlacesSettings value;
    return value;
}

const PeopleSettings& Settings::people()
{
    static const PeopleSettings value;
    return value;
}

const QString& Settings::bundleShortVersion()
{
    static const QString value = QStringLiteral(PELMORA_VERSION);
    return value;
}

const QString& Settings::bundleName()
{
    static const QString value = QStringLiteral("Pelmora");
    return value;
}
