#pragma once

#include "Model/ImageType.h"
#include "eventtext/VXTextRecognitionConfig.h"

#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

struct SplashScreen {
    QSize size { 900, 600 };
    double duration = 2.0;
};

struct GallerySettings {
    int minGridItemSize = 100;
    int maxGridItemSize = 200;
    int defaultGridItemSize = 150;
    // The main screen's scale factor times 200, truncated; a scale of 1 without a screen.
    int thumbnailDimension = 200;

    static int thumbnailDimensionForScale(double scaleFactor);
};

struct Program {
    QUrl settingsFolder;                     // <data home>/Dunvale/Settings/
    std::optional<QUrl> defaultBackupFolder; // <Documents>/Dunvale/Backups/
    std::vector<ImageType> defaultImageTypes;
    // For the user's first preferred language; none without one.
    std::shared_ptr<VXTextRecognitionConfig> textRecognitionConfig;

    // The user's home folder as the user database records it.
    static QUrl realHomeDirectory();
};

struct PlacesSettings {
    QString fileName = QStringLiteral("Locations.txt");
};

struct PeopleSettings {
    QString peopleFileName = QStringLiteral("Names.txt");
    QString relationshipsFileName = QStringLiteral("Relationships.txt");
    QString gedcomFileName = QStringLiteral("GEDCOM.txt");
};

// The fixed values of the program, each made once on its first read.
class Settings {
public:
    Settings() = delete;

    static const SplashScreen& splashScreen();
    static const GallerySettings& gallery();
    static const Program& program();
    static const PlacesSettings& places();
    static const PeopleSettings& people();
    static const QString& bundleShortVersion();
    static const QString& bundleName();
};
