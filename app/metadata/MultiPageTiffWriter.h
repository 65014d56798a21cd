#pragma once

#include "Model/ImageType.h"
#include "Model/ScanFileCheck.h"
#include "metadata/Metadata.h"

#include <QDateTime>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Writes the tags into the image file in place; true on success. A save calls it on a thread
// of its own while it writes the later pages.
using TagWriter = std::function<bool(const std::vector<TagText>& tags, const QString& imagePath)>;

// The tag service's write, which every writer uses unless given another.
TagWriter tagServiceWriter();

// Makes the one new file of a flip-photo save: a TIFF with the front scan as its first page and
// the back scan as its second, tagged with the edited metadata. The picked files are only read.
class MultiPageTiffWriter {
public:
    static inline const QString kDestinationFileExtention = QStringLiteral("tif");
    static inline const QString kFileNameSuffix = QStringLiteral("MultiPage");

    // No writer without metadata.
    static std::unique_ptr<MultiPageTiffWriter> make(std::vector<QUrl> images, const MetadataRef& metadata,
        std::optional<QDateTime> renameDate, SaveLocation saveLocation, TagWriter writeTags = tagServiceWriter(),
        int64_t scanPixelLimit = kDefaultScanPixelLimit);

    MultiPageTiffWriter(std::vector<QUrl> images, std::vector<TagText> tags, std::optional<QDateTime> renameDate,
        SaveLocation saveLocation, TagWriter writeTags, int64_t scanPixelLimit = kDefaultScanPixelLimit);
    virtual ~MultiPageTiffWriter() = default;

    // Where the file is meant to go; a taken name is made free when writing.
    virtual std::optional<QUrl> destinationUrl() const;
    // True only when both pages and the tags were written and the file is in place.
    virtual bool write();

    const std::vector<QUrl>& images() const { return images_; }
    const std::vector<TagText>& tags() const { return tags_; }
    // "(yyyy-MM-dd)" of the rename date, made on first use.
    const std::optional<QString>& formattedDateString() const;
    // Where the last successful write put the file.
    const std::optional<QUrl>& writtenUrl() const { return writtenUrl_; }

private:
    std::vector<QUrl> images_;
    std::vector<TagText> tags_;
    std::optional<QDateTime> renameDate_;
    SaveLocation saveLocation_;
    TagWriter writeTags_;
    int64_t scanPixelLimit_;
    mutable std::optional<std::optional<QString>> formattedDateString_;
    std::optional<QUrl> writtenUrl_;
};

// "(yyyy-MM-dd)" of the date's calendar day, Gregorian, ASCII digits.
QString fileNameDateText(const QDateTime& date);
// The base name, shortened by whole characters when needed so that base + tail, and the "-N"
// that a taken name gains, fit in a file name.
QString baseNameFitting(QString base, const QString& tail);
// The pages carry their sources' own tags; the metadata's tags win over them. The tags with an
// empty value added for every tag a field is read from that the metadata does not write, so that
// none of the front's own comes back in its place (the country code too, and UserComment when
// there is no description).
std::vector<TagText> overrulingCarriedTags(std::vector<TagText> tags);
// The milliseconds of the current time as three digits.
QString currentMillisecondsText();
