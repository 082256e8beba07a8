#pragma once

// The thumbnails of one file data model: two pixmap memory caches (the entry
// of a key carries its thumbnail state), two loader jobs of the task pool
// (quick thumbnails at priority 900, good ones at 905), and the filing of
// their results. Quick loads have precedence: each quick request empties the
// good queue, and the first one suspends good requests for 200 ms.
// GUI thread only; the loader tasks report through queued slot calls.

#include "AbstractThumbnailsManager.h"
#include "FileBrowserThumbnailPixmap.h"
#include "FileItem.h"
#include "ImageLoaderResult.h"

#include <QtCore/QFileInfo>

#include <memory>

class CFileBrowserThumbnailPixmapCache;
class CFilesCollectionList;
class CImageLoaderTask;
class CProcessEngineJob;
class ITasksListPredicate;
namespace DiskCache {
class CQImageDiskCache;
}

class CThumbnailsManager : public CAbstractThumbnailsManager
{
    Q_OBJECT
public:
    // Delay before good requests are allowed again after a quick one.
    static constexpr int kHiResResumeDelayMs = 200;

    // The collection is the model's and outlives the manager.
    explicit CThumbnailsManager(CFilesCollectionList *collection, QObject *parent = nullptr);
    ~CThumbnailsManager() override;

    // Not owned; may stay null (no persistent thumbnails).
    void setDiskCache(DiskCache::CQImageDiskCache *cache) { m_diskCache = cache; }
    DiskCache::CQImageDiskCache *diskCache() const { return m_diskCache; }

    CFileBrowserThumbnailPixmap requestPixmap(CFileItem *item);
    CFileBrowserThumbnailPixmap storePixmap(const QString &key, const CFileBrowserThumbnailPixmap &entry);
    bool setProcessingPermissions(unsigned permissions, StopFlags f, bool bEmitSignal);
    unsigned processingPermissions() const { return m_permissions; }
    void stopQueue(int level, StopFlags f, const ITasksListPredicate *filter);
    CImageLoaderTask *createLoaderTask(const CFileItemPtr &item, bool highResolution) const;
    bool revertRequest(const QString &key);

    static qulonglong cacheSizeForLevel(int level);
    static qulonglong defaultCacheSize(int level);

    // CAbstractThumbnailsManager
    QPixmap requestItemPixmap(CFileItem *item) override { return requestPixmap(item); }
    int thumbnailState(CFileItem *item) const override;
    void stopQueue(int queue, StopFlags flags) override { stopQueue(queue, flags, nullptr); }
    void clearAndStopRequests(const QStringList &keys, StopFlags flags) override;
    void clearAndStopItemRequests(CFileItem *item, StopFlags flags) override;
    void stopLoadsOfKeys(const QStringList &keys) override;
    void forgetItemThumbnails(CFileItem *item, bool eraseFromDiskCache) override;
    void invalidateItem(CFileItem *item) override;
    void clearMemoryCaches() override;
    void renameDiskCacheEntry(const QFileInfo &oldFile, const QFileInfo &newFile) override;

public slots:
    void clearAndStopAllRequests(bool bEraseMemCache = false, bool bWaitUntilStopped = true);
    bool enableHiResQuery(bool bEnable = true, bool bEmitSignal = true, StopFlags f = StopFlags());
    bool enableLowResQuery(bool bEnable = true, bool bEmitSignal = true, StopFlags f = StopFlags());

private slots:
    void onLoadingCancelled(QFileInfo, QString strKey);
    void onRestartQuery(QFileInfo, QString strKey);
    void onExifImageLoaded(CImageLoaderResult info);
    void onHiResImageLoaded(CImageLoaderResult info);
    void onImageLoadFatalError(QFileInfo fi, QString strErr, QString strKey);
    void onDisplayProfileChanged();

private:
    void revertStoppedRequests(int level, const QStringList &keys);
    void notifyPixmapLoaded(const QString &key);
    CFileItemPtr itemOfKey(const QString &key) const;
    // High-resolution cache first; a null pixmap in state 1 when none holds the key.
    CFileBrowserThumbnailPixmap currentEntry(const QString &key) const;
    bool hasEntry(const QString &key) const;
    // Stores a loaded pixmap; one made under another display profile than
    // the one known here tells of a change not yet signalled.
    void storeLoaded(const QString &key, CFileBrowserThumbnailPixmap entry, const QByteArray &profile);

    CFilesCollectionList *m_collection;
    DiskCache::CQImageDiskCache *m_diskCache = nullptr;
    unsigned m_permissions = 3;
    std::unique_ptr<CProcessEngineJob> m_lowResJob;
    std::unique_ptr<CFileBrowserThumbnailPixmapCache> m_lowResCache;
    std::unique_ptr<CProcessEngineJob> m_hiResJob;
    std::unique_ptr<CFileBrowserThumbnailPixmapCache> m_hiResCache;
    bool m_stopping = false;
    // The display profile the pixmaps are shown in (empty: sRGB). A pixmap
    // made under an earlier one is converted when it is next asked for.
    QByteArray m_displayProfile;
};
