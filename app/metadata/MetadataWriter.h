#pragma once

#include "Model/FolderItem.h"
#include "metadata/Metadata.h"
#include "metadata/MultiPageTiffWriter.h"

#include <QDateTime>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

// Writes the tags of one metadata into images in place, after keeping a copy of each image in
// the backup folder when one is given, and renames each tagged image after the rename date.
class MetadataWriter {
public:
    MetadataWriter(std::vector<TagText> tags, std::shared_ptr<FolderItem> copyToFolder,
        std::optional<QDateTime> renameDate, TagWriter writeTags = tagServiceWriter());
    virtual ~MetadataWriter() = default;

    // The image's location after tagging (renamed or not); none when it was not tagged. With a
    // backup folder an image whose copy could not be made is left untouched.
    virtual std::optional<QUrl> writeImage(const QUrl& image) const;

    // A gallery item (anything with imageUrl() and folder(), made from both) after tagging:
    // the item itself, a new item for a renamed file, or none.
    template <class Item>
    std::shared_ptr<Item> writeGalleryItem(const std::shared_ptr<Item>& item) const
    {
        const std::optional<QUrl> written = writeImage(item->imageUrl());
        if (!written) {
            return nullptr;
        }
        if (*written == item->imageUrl()) {
            return item;
        }
        return std::make_shared<Item>(*written, item->folder());
    }

    // The tagged items, in order; none without items or when none was tagged.
    template <class Item>
    std::optional<std::vector<std::shared_ptr<Item>>> writeGalleryItems(
        const std::optional<std::vector<std::shared_ptr<Item>>>& items) const
    {
        if (!items) {
            return std::nullopt;
        }
        std::vector<std::shared_ptr<Item>> written;
        for (const std::shared_ptr<Item>& item : *items) {
            if (std::shared_ptr<Item> result = writeGalleryItem(item)) {
                written.push_back(std::move(result));
            }
        }
        return written.empty() ? std::nullopt : std::optional(std::move(written));
    }

    const std::vector<TagText>& tags() const { return tags_; }
    // "(yyyy-MM-dd)" of the rename date, made on first use.
    const std::optional<QString>& formattedDateString() const;

private:
    bool keepCopy(const QUrl& image) const;
    QUrl renamed(const QUrl& image) const;

    std::vector<TagText> tags_;
    std::shared_ptr<FolderItem> copyToFolder_;
    std::optional<QDateTime> renameDate_;
    TagWriter writeTags_;
    mutable std::optional<std::optional<QString>> formattedDateString_;
};
