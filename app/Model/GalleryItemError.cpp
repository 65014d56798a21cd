/*
 * Builds the error for a thumbnail that could not be drawn, and its one-line text.
 */
#include "Model/GalleryItemError.h"

#include <utility>

GalleryItemError GalleryItemError::failedImageSource(QString desc)
{
    return { Case::failedImageSource, std::move(desc) };
}

QString GalleryItemError::printedForm() const
{
    // Backslashes go first, or those added before quotes would be doubled too.
    QString escaped = desc;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    switch (kind) {
    case Case::failedImageSource:
        return QStringLiteral("failedImageSource(desc: \"") + escaped + QStringLiteral("\")");
    }
    return {};
}
