#pragma once

// The persistent thumbnail cache of the file browser: maps a source image
// file to a thumbnail stored in two hidden files of one folder, with the
// source's modification time and a CachedImageInfo.
//
// Any thread: one read-write lock guards everything. The index is written
// back 5 s after the last change (on the thread that built the cache, which
// needs an event loop for it) and at destruction. A second process on the
// same folder opens it read-only and stores nothing.

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QVariant>
#include <QtGui/QImage>

#include <memory>

namespace DiskCache {

class CQImageDiskCachePrivate;

class CQImageDiskCache
{
public:
    // Delay of the index write after the last change.
    static constexpr int kIndexWriteDelayMs = 5000;
    // Quality of the second try of an encoding that did not fit its slot.
    static constexpr int kRetryQuality = 60;

    // The default folder (the storage location's disk-cache folder) is made
    // owner-only. Without an application name the cache stays unavailable.
    CQImageDiskCache(const QDir &folder, int slotCount, int thumbnailBound, qint64 slotSize, const char *format,
                     int quality);
    virtual ~CQImageDiskCache();
    CQImageDiskCache(const CQImageDiskCache &) = delete;
    CQImageDiskCache &operator=(const CQImageDiskCache &) = delete;

    // Closes the cache and deletes both files; the cache is unavailable after.
    virtual bool clear();

    bool isOpen() const;
    // Both files open for writing: stores are possible.
    bool isWritable() const;

    void remove(const QFileInfo &file);
    void rename(const QFileInfo &from, const QFileInfo &to);
    bool store(const QFileInfo &file, const QImage &image, const QVariant &info);
    bool isUpToDate(const QFileInfo &file) const;
    QVariant cachedInfo(const QFileInfo &file) const;
    // Null when there is none or it is damaged (a damaged entry is removed).
    QImage cachedImage(const QFileInfo &file) const;
    QDateTime cachedSourceModified(const QFileInfo &file) const;
    int thumbnailBound() const;
    int entryCount() const;

    // "." + the decimal Qt hash of the application name.
    static QString fileBaseName(const QString &applicationName);
    static QString indexFileName(const QString &applicationName);
    static QString imageFileName(const QString &applicationName);
    // The key of a source file: its path with native separators.
    static QString keyOf(const QFileInfo &file);

private:
    std::unique_ptr<CQImageDiskCachePrivate> d;
};

} // namespace DiskCache
