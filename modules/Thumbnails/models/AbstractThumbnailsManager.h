#pragma once

// What the file data model asks of its thumbnails manager: the thumbnails of
// a row, their state, and the stopping and forgetting of an item's loads and
// cached thumbnails. CThumbnailsManager implements it; the model owns one.
// GUI thread only.

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtGui/QPixmap>

class CFileItem;
class QFileInfo;

class CAbstractThumbnailsManager : public QObject
{
    Q_OBJECT
public:
    // States of a row's thumbnail; 0 means no item.
    enum ThumbnailState {
        ThumbnailNone = 1,
        ThumbnailLowResRequested = 2,
        ThumbnailHiResRequested = 3,
        ThumbnailLowResLoaded = 4,
        ThumbnailHiResLoaded = 5,
        ThumbnailInvalidFormat = 6,
        ThumbnailOutdated = 7
    };
    // Stop flags of the loader queues; 0 touches only requests not yet queued.
    enum StopFlag {
        RemoveQueued = 1,     // also remove tasks already queued in the task pool
        WaitUntilStopped = 2  // also wait until a running task has ended
    };
    Q_DECLARE_FLAGS(StopFlags, StopFlag)
    // Queues of stopQueue.
    enum Queue { LowResQueue = 0, HiResQueue = 1 };

    explicit CAbstractThumbnailsManager(QObject *parent = nullptr) : QObject(parent) {}
    ~CAbstractThumbnailsManager() override = default;

    // The item's current pixmap; may queue a load.
    virtual QPixmap requestItemPixmap(CFileItem *item) = 0;
    virtual int thumbnailState(CFileItem *item) const = 0;
    // A queue's requests, all of them.
    virtual void stopQueue(int queue, StopFlags flags) = 0;
    // The requests addressed by these item keys, in both queues.
    virtual void clearAndStopRequests(const QStringList &keys, StopFlags flags) = 0;
    virtual void clearAndStopItemRequests(CFileItem *item, StopFlags flags) = 0;
    // Removes the loads of these storage keys from both queues and both loader
    // jobs without waiting (rows being removed).
    virtual void stopLoadsOfKeys(const QStringList &keys) = 0;
    // The item leaves both memory caches, and the disk cache when asked.
    virtual void forgetItemThumbnails(CFileItem *item, bool eraseFromDiskCache) = 0;
    // Marks the item's thumbnails outdated so that they are loaded again.
    virtual void invalidateItem(CFileItem *item) = 0;
    // Empties the low-resolution and then the high-resolution memory cache.
    virtual void clearMemoryCaches() = 0;
    // Moves the disk-cache entry of a renamed file, when there is a disk cache.
    virtual void renameDiskCacheEntry(const QFileInfo &oldFile, const QFileInfo &newFile) = 0;

signals:
    void pixmapLoaded(int nLineIndex);
    // Every row's pixmap changed (the display's colour profile did).
    void allPixmapsChanged();
    void processingPermissionsHasChanged();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CAbstractThumbnailsManager::StopFlags)
