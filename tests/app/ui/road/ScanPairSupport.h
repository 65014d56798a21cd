#pragma once

#include "RoadSupport.h"
#include "TestImages.h"

#include <QColor>
#include <QImage>
#include <QSize>

#include <optional>

// A front and a back scan of one print, as a scanner leaves them in a folder.
struct ScanPair {
    QString front;
    QString back;
};

// A 16-bit TIFF front of `frontSize` and a JPEG back turned a quarter, made in `folder`.
inline std::optional<ScanPair> writeScanPair(const QString& folder, QSize frontSize)
{
    ScanPair scans { folder + QStringLiteral("/front.tif"), folder + QStringLiteral("/back.jpg") };
    if (!writeTiff16(scans.front,
            { TiffPage { frontSize.width(), frontSize.height(), [](int, int) { return QColor(Qt::darkCyan); } } })) {
        return std::nullopt;
    }
    QImage backImage(frontSize.transposed(), QImage::Format_RGB32);
    backImage.fill(Qt::lightGray);
    if (!backImage.save(scans.back, "JPEG")) {
        return std::nullopt;
    }
    return scans;
}

// The front dropped on the left half of the flip photos and the back on the right half.
inline bool dropScanPair(MainWindow* window, const ScanPair& scans)
{
    const bool frontTaken
        = dropFiles(window->findChild<QWidget*>(QStringLiteral("leftDropView")), { QUrl::fromLocalFile(scans.front) });
    const bool backTaken
        = dropFiles(window->findChild<QWidget*>(QStringLiteral("rightDropView")), { QUrl::fromLocalFile(scans.back) });
    return frontTaken && backTaken;
}
