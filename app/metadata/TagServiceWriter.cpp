/*
 * Hands tag lists, converted to ETags, to the one shared exiftool service.
 */
#include "metadata/MultiPageTiffWriter.h"

#include "metadata/TestExif.h"

TagWriter tagServiceWriter()
{
    return [](const std::vector<TagText>& tags, const QString& imagePath) {
        return TestExif::shared().writeTags(etagsOf(tags), imagePath);
    };
}
