#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class ThumbnailPng;

// The thumbnail cache that freedesktop.org desktops share: PNG files named by
// the MD5 of the file's URI, in one folder per size ("large" 256, "x-large" 512, "xx-large" 1024
// pixels), each holding the file's URI and modification time. Other programs read and write the
// same files. Thread-safe; entries are written by an atomic rename.
class ThumbnailCache {
public:
    // The cache below <XDG cache home>/thumbnails.
    ThumbnailCache();
    explicit ThumbnailCache(QString root);

    // The file's URI in the form the cache names entries by.
    static QByteArray uriOfFile(const QString& path);
    // Where the entry of the file is kept for a size's edge.
    QString entryPath(const QString& path, int edge) const;

    // The edge of the smallest size whose thumbnail of an image of `fullSize` has a shorter side
    // of at least `minimumShortSide` pixels (or is the image at its own size); the largest size
    // when none is.
    static int edgeFor(QSize fullSize, int minimumShortSide);
    // The size of the thumbnail of an image of `fullSize` for an edge: fitted, never enlarged.
    static QSize thumbnailSize(QSize fullSize, int edge);

    // What is made of an entry: a null image when its pixels are damaged.
    using EntryDrawing = std::function<QImage(const ThumbnailPng& entry)>;
    // A fresh entry of the file whose shorter side is at least `minimumShortSide` or which shows
    // the image at its own size, as `draw` makes it of the entry (its pixels, unless told
    // otherwise); nothing when there is none, or the file changed since.
    std::optional<QImage> find(const QString& path, int minimumShortSide, const EntryDrawing& draw = {}) const;
    // Stores the thumbnail of the file (its size fixes the folder), made from the file as it was at
    // `modified` (taken before it was read). Gives whether it was stored.
    bool store(const QString& path, qint64 modified, QSize fullSize, const QImage& thumbnail) const;

    // The file's modification time in whole seconds, as entries record it.
    static std::optional<qint64> modificationTime(const QString& path);

private:
    // Entries are named by the MD5 of the URI, the same in every folder.
    static QString entryName(const QByteArray& uri);
    QString entryPath(const QString& name, const char* folder) const;

    QString root_;
};
