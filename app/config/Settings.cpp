/*
 * Holds the settings structures in function-local statics: the first call builds a value, and
 * later calls return a reference to the same object. The screen scale, folders and language found
 * at that first call therefore stay for the whole run. The version and name come from Bundle
 * instead.
 */
#include "config/Settings.h"

#include "base/Bundle.h"
#include "base/Paths.h"

#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

// The cast drops the fraction: a scale of 1.333 gives 266.6 and so 266.
int GallerySettings::thumbnailDimensionForScale(double scaleFactor)
{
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
        // primaryScreen() needs a GUI application. The cast gives null both without an application
        // and with a console one, and the scale is then 1 for good, even if a screen turns up
        // later.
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
        program.settingsFolder = QUrl::fromLocalFile(Paths::settingsFolder());
        const QString documents = Paths::documents();
        // Without a documents folder the optional stays empty, rather than naming a path at the
        // file system's root.
        if (!documents.isEmpty()) {
            program.defaultBackupFolder = QUrl::fromLocalFile(documents + QStringLiteral("/Dunvale/Backups/"));
        }
        program.defaultImageTypes = { ImageType::tiff, ImageType::png, ImageType::jpeg };
        // value(0) yields an empty string for an empty language list, where at(0) would be out of
        // range.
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
    return Bundle::shortVersion();
}

const QString& Settings::bundleName()
{
    return Bundle::name();
}
