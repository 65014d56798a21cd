/*
 * Asks the tag service for the image metadata keys of a local file, prints the answer and hands it
 * on as readable metadata. No answer gives null, unlike an answer without tags, which is still
 * turned into metadata.
 */
#include "AppLogic/Services/TagReads.h"

#include "base/Console.h"
#include "metadata/FileManager.h"
#include "metadata/TestExif.h"

ReadableMetadataRef readImageMetadata(const QUrl& url)
{
    const std::optional<std::map<QString, ETag>> tags
        = TestExif::shared().readTagsForKeys(TestExif::imageMetadataKeys(), FileManager::localPath(url));
    if (!tags) {
        return nullptr;
    }
    const MetadataRef metadata = Metadata::fromTags(*tags);
    printLine(QStringLiteral("*** exif metadata:"));
    printLine(QStringLiteral("Optional(") + metadata->description() + QLatin1Char(')'));
    return ReadableMetadata::fromFile(metadata);
}
