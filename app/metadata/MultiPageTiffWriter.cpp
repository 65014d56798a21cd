/*
 * Builds one tagged TIFF out of the picked images and puts it in the folder of the save location.
 * The tag list is settled when the writer is made, with empty-valued entries added to overrule
 * tags carried over from the source pages. A write works out the destination, makes its folder,
 * checks that the images are local files and hands the page and tag work to saveMultiPageTiff,
 * which picks the final free name. The location it reports is therefore the one to use afterwards,
 * not the planned destination.
 */
#include "metadata/MultiPageTiffWriter.h"

#include "metadata/FileManager.h"
#include "metadata/TiffPages.h"
#include "metadata/WallClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cstdio>

QString fileNameDateText(const QDateTime& date)
{
    return QLocale::c().toString(wallClockOf(date), QStringLiteral("(yyyy-MM-dd)"));
}

QString currentMillisecondsText()
{
    // Padded with zeros to a fixed width: 1700000000042 leaves 42, which becomes "042".
    return QStringLiteral("%1").arg(QDateTime::currentMSecsSinceEpoch() % 1000, 3, 10, QLatin1Char('0'));
}

QString baseNameFitting(QString base, const QString& tail)
{
    // A file name holds at most 255 bytes, and a taken name gains up to 8 ("-1000000").
    constexpr int longest = 255 - 8;
    // The size is counted in encoded bytes, not characters, since accented letters take more than
    // one in UTF-8. With the tail " MultiPage.tif" of 14 bytes, 247 - 14 leaves 233 for the base,
    // so 240 plain letters lose 7.
    while (!base.isEmpty() && QFile::encodeName(base + tail).size() > longest) {
        base.chop(1);
        // A character stored as a surrogate pair loses its low half first; the high half left
        // behind has to go with it, or the name would end in a broken character.
        if (!base.isEmpty() && QChar(base.back()).isHighSurrogate()) {
            base.chop(1);
        }
    }
    return base;
}

std::vector<TagText> overrulingCarriedTags(std::vector<TagText> tags)
{
    std::vector<TagText> deletions;
    // Every name a field is read from, unless the metadata writes it: one that the metadata leaves
    // out would otherwise come back from the front's own tags. A name read after one that the
    // metadata fills is never read, so the front's own stays there.
    for (const FieldTags& row : metadataFields()) {
        // Starts anew for each field, as a filled name only hides the later names of its own row.
        bool filledBefore = false;
        for (const FieldTag& field : row.names()) {
            if (!field.isRead()) {
                continue;
            }
            const QString name = field.text();
            bool written = false;
            bool filled = false;
            for (const TagText& tag : tags) {
                if (tag.name == name) {
                    written = true;
                    // One non-empty entry is enough when a name occurs more than once; an entry
                    // with an empty value counts as written but not as filled.
                    filled = filled || !tag.value.isEmpty();
                }
            }
            // Suppose ImageDescription is filled: UserComment comes after it in the row and gets
            // no deletion. If the description names are written with empty values, nothing is
            // filled before UserComment, so it is deleted.
            if (!written && !filledBefore) {
                deletions.push_back({ name, QString() });
            }
            filledBefore = filledBefore || filled;
        }
    }
    tags.insert(tags.end(), deletions.begin(), deletions.end());
    return tags;
}

std::unique_ptr<MultiPageTiffWriter> MultiPageTiffWriter::make(std::vector<QUrl> images, const MetadataRef& metadata,
    std::optional<QDateTime> renameDate, SaveLocation saveLocation, TagWriter writeTags, int64_t scanPixelLimit)
{
    if (!metadata) {
        return nullptr;
    }
    // The overruling entries are added only on this path; the constructor takes its tags exactly
    // as given.
    return std::make_unique<MultiPageTiffWriter>(std::move(images),
        overrulingCarriedTags(metadata->tagTextsForWriting()), std::move(renameDate), saveLocation,
        std::move(writeTags), scanPixelLimit);
}

MultiPageTiffWriter::MultiPageTiffWriter(std::vector<QUrl> images, std::vector<TagText> tags,
    std::optional<QDateTime> renameDate, SaveLocation saveLocation, TagWriter writeTags, int64_t scanPixelLimit)
    : images_(std::move(images))
    , tags_(std::move(tags))
    , renameDate_(std::move(renameDate))
    , saveLocation_(saveLocation)
    , writeTags_(std::move(writeTags))
    , scanPixelLimit_(scanPixelLimit)
{
}

const std::optional<QString>& MultiPageTiffWriter::formattedDateString() const
{
    if (!formattedDateString_) {
        formattedDateString_ = renameDate_ ? std::optional<QString>(fileNameDateText(*renameDate_)) : std::nullopt;
    }
    return *formattedDateString_;
}

std::optional<QUrl> MultiPageTiffWriter::destinationUrl() const
{
    if (images_.empty()) {
        return std::nullopt;
    }
    const std::optional<QString> folder = folderPath(saveLocation_);
    if (!folder) {
        return std::nullopt;
    }
    const QString tail = QLatin1Char(' ') + kFileNameSuffix + QLatin1Char('.') + kDestinationFileExtention;
    // A dated name looks like "(2024-05-01) 042 MultiPage.tif" and is short enough to need no
    // fitting. Otherwise only the last extension is dropped, so "scan.v2.jpg" gives "scan.v2
    // MultiPage.tif". The milliseconds are read on each call, so two calls can give different
    // dated names.
    const QString name = formattedDateString()
        ? *formattedDateString() + QLatin1Char(' ') + currentMillisecondsText() + tail
        : baseNameFitting(QFileInfo(images_.front().toLocalFile()).completeBaseName(), tail) + tail;
    return QUrl::fromLocalFile(QDir(*folder).filePath(name));
}

bool MultiPageTiffWriter::write()
{
    // Cleared first, so that a failed write does not leave the location of an earlier one.
    writtenUrl_.reset();
    if (images_.empty()) {
        return false;
    }
    const std::optional<QUrl> destination = destinationUrl();
    if (!destination) {
        return false;
    }
    const QString folder = QFileInfo(destination->toLocalFile()).absolutePath();
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder)) {
        std::printf("Couldn't create %s directory\n", qPrintable(folder));
        return false;
    }
    // The result is only printed; it does not decide whether the save goes on.
    const bool access = QFileInfo(folder).isReadable();
    std::printf(
        "request access %s to folder: \"%s\"\n", access ? "succeed" : "failed", qPrintable(destination->toString()));

    std::vector<QString> sources;
    for (const QUrl& image : images_) {
        if (!image.isLocalFile()) {
            std::printf("Couldn't save the flip photo: %s is not a local file\n", qPrintable(image.toString()));
            return false;
        }
        sources.push_back(FileManager::localPath(image));
    }
    QString error;
    const std::optional<QString> saved = saveMultiPageTiff(
        sources, destination->toLocalFile(),
        [this](const QString& path) {
            if (writeTags_ && writeTags_(tags_, path)) {
                return true;
            }
            // The tag tool writes beside the file under this name; a write cut short may leave it.
            QFile::remove(path + QLatin1String("_exiftool_tmp"));
            return false;
        },
        &error, scanPixelLimit_);
    if (!saved) {
        std::printf("Couldn't save the flip photo: %s\n", qPrintable(error));
        return false;
    }
    writtenUrl_ = QUrl::fromLocalFile(*saved);
    const QString frontName = QFileInfo(images_.front().toLocalFile()).completeBaseName();
    // A shortened base no longer begins with the whole front name followed by a space, which is
    // how the cut is noticed here. It is only reported; the save still succeeds.
    if (!formattedDateString() && !QFileInfo(*saved).fileName().startsWith(frontName + QLatin1Char(' '))) {
        std::printf("The name of %s is too long for the saved file; it is saved as \"%s\"\n",
            qPrintable(images_.front().toLocalFile()), qPrintable(QFileInfo(*saved).fileName()));
    }
    return true;
}
