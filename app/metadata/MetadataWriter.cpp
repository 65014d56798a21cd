/*
 * Tags one image in place through a chain of steps that can each end it: the backup copy first,
 * then the tag write, then the rename. A failed copy or tag write yields no location, while a
 * failed rename still yields the old one, because the tags are already in the file by then.
 */
#include "metadata/MetadataWriter.h"

#include "metadata/FileManager.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

MetadataWriter::MetadataWriter(std::vector<TagText> tags, std::shared_ptr<FolderItem> copyToFolder,
    std::optional<QDateTime> renameDate, TagWriter writeTags)
    : tags_(std::move(tags))
    , copyToFolder_(std::move(copyToFolder))
    , renameDate_(std::move(renameDate))
    , writeTags_(std::move(writeTags))
{
}

const std::optional<QString>& MetadataWriter::formattedDateString() const
{
    // The outer optional records that the text has been worked out, the inner one is empty when
    // there is no rename date, so a missing date is remembered too.
    if (!formattedDateString_) {
        formattedDateString_ = renameDate_ ? std::optional<QString>(fileNameDateText(*renameDate_)) : std::nullopt;
    }
    return *formattedDateString_;
}

bool MetadataWriter::keepCopy(const QUrl& image) const
{
    // The copy is tried even when access is refused; only access that was granted is given back.
    const bool access = copyToFolder_->requestAccess();
    const bool copied = FileManager::makeImageCopy(image, copyToFolder_->resolvedUrl());
    if (access) {
        copyToFolder_->stopAccess();
    }
    return copied;
}

QUrl MetadataWriter::renamed(const QUrl& image) const
{
    const QUrl wanted = FileManager::renamedUrl(image, formattedDateString(), currentMillisecondsText());
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(image.toLocalFile()).absolutePath());
    QString error;
    std::optional<QUrl> target = wanted;
    // A taken name is never replaced: the file goes to the next free name beside it.
    for (int attempt = 0; attempt < 16 && target; ++attempt) {
        if (FileManager::renameWithoutReplacing(image.toLocalFile(), target->toLocalFile())) {
            return *target;
        }
        error = QString::fromLocal8Bit(std::strerror(errno));
        // Only a taken name is worth another try; a different error would meet the next name as
        // well.
        if (errno != EEXIST) {
            break;
        }
        // The search starts again from the wanted name, and finding no free one ends the loop
        // through its condition.
        target = FileManager::uniqueUrl(wanted, folder);
    }
    std::printf(" Renaming image failed with error.\n Error: %s\n ImageUrl: %s\n RenamedImageUrl: %s\n",
        qPrintable(error), qPrintable(image.toString()), qPrintable(wanted.toString()));
    return image;
}

std::optional<QUrl> MetadataWriter::writeImage(const QUrl& image) const
{
    if (copyToFolder_ && !keepCopy(image)) {
        std::printf(
            "Skipping %s: no backup copy could be made, so it is left untouched\n", qPrintable(image.toString()));
        return std::nullopt;
    }
    if (!writeTags_ || !writeTags_(tags_, image.toLocalFile())) {
        return std::nullopt;
    }
    if (!formattedDateString()) {
        return image;
    }
    return renamed(image);
}
