#pragma once

#include "metadata/Metadata.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// What a test TIFF is made of; the pixels are a fixed pattern that differs per sample and row.
struct TestTiff {
    uint32_t width = 64;
    uint32_t height = 48;
    uint16_t bitsPerSample = 8;
    uint16_t samples = 3;
    uint16_t photometric = 2; // RGB
    uint16_t compression = 1; // none
    uint16_t planar = 1;      // contiguous
    uint32_t rowsPerStrip = 16;
    uint32_t tileSize = 0; // tiled when not 0
    std::optional<float> dpi;
    QByteArray iccProfile;
    bool bigEndian = false;
};

void writeTestTiff(const QString& path, const TestTiff& spec);

// A linear DNG that LibRaw can develop; false when it cannot be made here.
bool writeTestDng(const QString& path, uint32_t width, uint32_t height);

// One directory of a TIFF file, with its pixels decoded strip by strip (or tile by tile).
struct TiffPage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitsPerSample = 0;
    uint16_t samples = 0;
    uint16_t photometric = 0;
    uint16_t compression = 0;
    uint16_t planar = 0;
    uint16_t resolutionUnit = 0;
    float xResolution = 0;
    float yResolution = 0;
    QByteArray iccProfile;
    std::vector<uint8_t> pixels;
};

std::vector<TiffPage> readTiffPages(const QString& path);

// Makes the one strip of a little-endian TIFF claim more bytes than the file holds.
bool claimMissingPixels(const QString& path);
// Moves the one strip of a little-endian TIFF so that it runs past the end of the file.
bool moveStripPastTheEnd(const QString& path);

QByteArray fileBytes(const QString& path);

// Runs the exiftool program with the arguments; its standard output, or none when it failed.
std::optional<QString> runExiftool(const QStringList& arguments);

// Writes the tags the way the tag service does (one list item per assignment, IPTC as UTF-8,
// minor errors ignored, in place), with the exiftool program.
bool writeTagsWithExiftool(const std::vector<TagText>& tags, const QString& path);

// The IPTC, EXIF and XMP tags of the file as exiftool reports them in JSON (numbers unconverted).
QJsonObject readTagsWithExiftool(const QString& path);

// The same tags as texts, list items joined by ", " as the tag service reads them.
QHash<QString, QString> tagTextsWithExiftool(const QString& path);
