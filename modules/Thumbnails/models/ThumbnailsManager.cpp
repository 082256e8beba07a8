/*
 * Serves thumbnails in two stages, a quick one and then a good one, and tracks the progress of
 * each key as a state stored with its pixmap. requestPixmap returns at once what the caches hold,
 * moves the state one step on and pushes a loader task; the on... slots later file the result or
 * step the state back, and mostly announce the row. Both paths write through storePixmap, which
 * keeps a key in one cache at a time. Whoever removes tasks from a job must also revert their
 * states, or those keys would stay requested and never be loaded again.
 */
#include "ThumbnailsManager.h"

#include "ExifImageLoaderTask.h"
#include "FileBrowserThumbnailPixmapCache.h"
#include "FileItemsWideList.h"
#include "FilesCollectionList.h"
#include "HiResImageLoaderTask.h"
#include "ProcessEngineJob.h"
#include "QImageDiskCache.h"
#include "TasksListPredicate.h"

#include "ApplicationTypes.h"
#include "DelayedCall.h"
#include "DisplayColour.h"
#include "DisplayProfileWatcher.h"
#include "Log.h"
#include "Scripting.h"
#include "Settings.h"
#include "Singleton.h"

namespace {

// Matches every task the inner predicate matches (all without one) and
// collects their keys.
class ClearPendingsPredicate : public ITasksListPredicate
{
public:
    ClearPendingsPredicate(const ITasksListPredicate *inner, QStringList *keys) : m_inner(inner), m_keys(keys) {}
    bool matches(CBaseTask *task, const QVariant &callerData) const override
    {
        // The inner predicate decides first, so that the collected keys are those of matched tasks
        // only; the caller needs exactly these to revert their states.
        if (m_inner && !m_inner->matches(task, callerData))
            return false;
        if (m_keys)
            m_keys->append(callerData.toString());
        return true;
    }

private:
    const ITasksListPredicate *m_inner;
    QStringList *m_keys;
};

class CStorageIdPredicate : public ITasksListPredicate
{
public:
    explicit CStorageIdPredicate(const QStringList &keys, bool include = true) : m_keys(keys), m_include(include)
    {
        ASSERT_X(!keys.isEmpty(), QStringLiteral("no keys to match"));
    }
    bool matches(CBaseTask * /*task*/, const QVariant &callerData) const override
    {
        // With m_include false the match is inverted: for the key "a", a task of "B" matches and
        // one of "A" does not. An empty list matches nothing in either mode.
        return !m_keys.isEmpty() && m_keys.contains(callerData.toString(), Qt::CaseInsensitive) == m_include;
    }

private:
    QStringList m_keys;
    bool m_include;
};

// Short names for the public states, as plain int values to compare with an entry's state. kNoItem
// is added for a null item and is not a state that storePixmap accepts.
enum State {
    kNoItem = 0,
    kNone = CAbstractThumbnailsManager::ThumbnailNone,
    kLowResRequested = CAbstractThumbnailsManager::ThumbnailLowResRequested,
    kHiResRequested = CAbstractThumbnailsManager::ThumbnailHiResRequested,
    kLowResLoaded = CAbstractThumbnailsManager::ThumbnailLowResLoaded,
    kHiResLoaded = CAbstractThumbnailsManager::ThumbnailHiResLoaded,
    kInvalidFormat = CAbstractThumbnailsManager::ThumbnailInvalidFormat,
    kOutdated = CAbstractThumbnailsManager::ThumbnailOutdated
};

// The usual way is kNone, kLowResRequested, kLowResLoaded, kHiResRequested, kHiResLoaded. An
// outdated entry starts again at the quick load, and states without a next step come back
// unchanged.
int requestStep(int state)
{
    switch (state) {
    case kNone:
    case kOutdated:
        return kLowResRequested;
    case kLowResRequested:
        return kLowResLoaded;
    case kHiResRequested:
        return kHiResLoaded;
    case kLowResLoaded:
        return kHiResRequested;
    default:
        return state;
    }
}

// Goes back to the last state that needs no running task: a quick request to kNone, a good one to
// kLowResLoaded, whose pixmap is still there to show.
int revertStep(int state)
{
    switch (state) {
    case kLowResRequested:
        return kNone;
    case kHiResRequested:
    case kHiResLoaded:
        return kLowResLoaded;
    default:
        return state;
    }
}

// The range test relies on the numeric order of the states. kNone is not expected here;
// invalidateItem skips such entries before calling.
int outdateStep(int state)
{
    if (state >= kLowResRequested && state <= kOutdated)
        return kOutdated;
    ASSERT(false);
    return state;
}

} // namespace

CThumbnailsManager::CThumbnailsManager(CFilesCollectionList *collection, QObject *parent)
    : CAbstractThumbnailsManager(parent),
      m_collection(collection),
      m_lowResJob(new CProcessEngineJob(this)),
      m_lowResCache(new CFileBrowserThumbnailPixmapCache(cacheSizeForLevel(LowResQueue))),
      m_hiResJob(new CProcessEngineJob(this)),
      m_hiResCache(new CFileBrowserThumbnailPixmapCache(cacheSizeForLevel(HiResQueue))),
      m_displayProfile(DisplayColour::displayProfile())
{
    // The loader results arrive through queued slot calls, and Qt can only queue argument types
    // known to its meta-type system.
    CImageLoaderResult::registerMetaType();
    // Without a watcher, a profile change is still noticed in storeLoaded, when a result comes in
    // under another profile.
    if (CDisplayProfileWatcher *watcher = CDisplayProfileWatcher::instance())
        connect(watcher, &CDisplayProfileWatcher::displayProfileChanged, this,
                &CThumbnailsManager::onDisplayProfileChanged);
}

CThumbnailsManager::~CThumbnailsManager()
{
    // Set before the waits below, so that results delivered from here on are ignored by the slots.
    m_stopping = true;
    CDelayedCall::discard(this);
    stopQueue(LowResQueue, RemoveQueued | WaitUntilStopped, nullptr);
    stopQueue(HiResQueue, RemoveQueued | WaitUntilStopped, nullptr);
    // The jobs must go before the caches. Left to the member order, each cache would be destroyed
    // before the job declared ahead of it.
    m_lowResJob.reset();
    m_hiResJob.reset();
}

// Gives null without a collection or for an empty key. The slots take null to mean that the item
// has gone, and drop the result.
CFileItemPtr CThumbnailsManager::itemOfKey(const QString &key) const
{
    return m_collection && !key.isEmpty() ? m_collection->items().itemByKey(key) : CFileItemPtr();
}

// Returns a copy: a change to it takes effect only once it is passed to storePixmap.
CFileBrowserThumbnailPixmap CThumbnailsManager::currentEntry(const QString &key) const
{
    if (const CFileBrowserThumbnailPixmap *entry = m_hiResCache->find(key))
        return *entry;
    if (const CFileBrowserThumbnailPixmap *entry = m_lowResCache->find(key))
        return *entry;
    return CFileBrowserThumbnailPixmap();
}

bool CThumbnailsManager::hasEntry(const QString &key) const
{
    return m_hiResCache->find(key) || m_lowResCache->find(key);
}

int CThumbnailsManager::thumbnailState(CFileItem *item) const
{
    return item ? currentEntry(item->key()).state : kNoItem;
}

CFileBrowserThumbnailPixmap CThumbnailsManager::storePixmap(const QString &key, const CFileBrowserThumbnailPixmap &entry)
{
    const int state = entry.state;
    if (key.isEmpty() || state <= kNoItem || state > kOutdated) {
        ASSERT(false);
        return CFileBrowserThumbnailPixmap();
    }
    // The state picks the cache, and the key is taken out of the other one, so that currentEntry
    // cannot find a stale twin. An entry in kHiResRequested already lives in the high-resolution
    // cache, though its pixmap is still the quick one.
    if (state == kHiResRequested || state == kHiResLoaded || state == kInvalidFormat) {
        m_lowResCache->take(key);
        return m_hiResCache->insert(key, entry);
    }
    m_hiResCache->take(key);
    return m_lowResCache->insert(key, entry);
}

CImageLoaderTask *CThumbnailsManager::createLoaderTask(const CFileItemPtr &item, bool highResolution) const
{
    if (!item)
        return nullptr;
    if (highResolution)
        return new CHiResImageLoaderTask(item, m_diskCache);
    return new CExifImageLoaderTask(item, m_diskCache);
}

CFileBrowserThumbnailPixmap CThumbnailsManager::requestPixmap(CFileItem *item)
{
    if (!item)
        return CFileBrowserThumbnailPixmap();
    const QString key = item->key();
    CFileBrowserThumbnailPixmap entry = currentEntry(key);
    // Conversion is put off until a pixmap is asked for, so a profile change costs nothing for
    // rows that are not shown. Storing the result with its new profile keeps the next request from
    // converting again.
    if (!entry.isNull() && entry.profile != m_displayProfile) {
        const QImage shown = DisplayColour::convert(entry.toImage(), entry.profile, m_displayProfile);
        // Assigns the QPixmap base alone, which leaves the entry's state untouched.
        static_cast<QPixmap &>(entry) = QPixmap::fromImage(shown);
        entry.profile = m_displayProfile;
        entry = storePixmap(key, entry);
    }
    if (entry.state == kHiResLoaded)
        return entry;
    if (entry.state == kLowResLoaded) {
        if (!(m_permissions & 2u))
            return entry;
        // Created before the state moves on: if the item has left the collection there is no task,
        // and the stored entry must not claim a request.
        CImageLoaderTask *task = createLoaderTask(itemOfKey(key), true);
        ASSERT_X_RETURN_VALUE(task, QStringLiteral("no loader task"), entry);
        entry.state = requestStep(entry.state);
        ASSERT(entry.state == kHiResRequested);
        const CFileBrowserThumbnailPixmap stored = storePixmap(key, entry);
        // Good loads give way to quick ones, so the task is only deferred while the quick job has
        // anything running or queued.
        const bool lowResBusy = m_lowResJob->isTaskRunning() || m_lowResJob->hasQueuedTasks();
        m_hiResJob->pushTask(task, key, lowResBusy ? CProcessEngineJob::PushDeferred : CProcessEngineJob::PushAsync);
        return stored;
    }
    if (entry.state == kNone || entry.state == kOutdated) {
        if (!(m_permissions & 1u))
            return entry;
        CImageLoaderTask *task = createLoaderTask(itemOfKey(key), false);
        ASSERT_X_RETURN_VALUE(task, QStringLiteral("no loader task"), entry);
        if (m_permissions & 2u) {
            // Permissions 3 become 1 here, so further quick requests within the delay skip this
            // block and do not push the resume back. The delayed call must be set up second,
            // because enableHiResQuery discards a waiting one.
            enableHiResQuery(false, false, StopFlags());
            CDelayedCall::invokeWithArgs(kHiResResumeDelayMs, this, "enableHiResQuery", QVariant(true), true);
        }
        // Quick thumbnails first: the good queue waits (a running task goes on).
        QStringList keys;
        ClearPendingsPredicate all(nullptr, &keys);
        m_hiResJob->removePendingTasks(&all);
        // The test matters: an empty list would make revertStoppedRequests revert every good
        // request, including that of a task still running.
        if (!keys.isEmpty())
            revertStoppedRequests(HiResQueue, keys);
        entry.state = requestStep(entry.state);
        ASSERT(entry.state == kLowResRequested);
        const CFileBrowserThumbnailPixmap stored = storePixmap(key, entry);
        m_lowResJob->pushTask(task, key, CProcessEngineJob::PushAsync);
        return stored;
    }
    return entry;
}

// Value 1 in permissions allows quick loads and value 2 good ones; 3 allows both. Taking a
// permission away only keeps requestPixmap from starting new loads, unless RemoveQueued also asks
// for the job to be stopped. Returns false when nothing changes.
bool CThumbnailsManager::setProcessingPermissions(unsigned permissions, StopFlags f, bool bEmitSignal)
{
    if (permissions == m_permissions)
        return false;
    // An explicit setting overrides a delayed resume, which could otherwise undo it later.
    if ((permissions | m_permissions) & 2u)
        CDelayedCall::discard(this, "enableHiResQuery");
    if ((permissions | m_permissions) & 1u)
        CDelayedCall::discard(this, "enableLowResQuery");
    m_permissions = permissions;
    const bool wait = f.testFlag(RemoveQueued) && f.testFlag(WaitUntilStopped);
    if (f.testFlag(RemoveQueued) && !(permissions & 1u)) {
        m_lowResJob->stop(wait);
        // The whole job was stopped, so the empty list is meant here: it reverts all the requests
        // of this level.
        revertStoppedRequests(LowResQueue, QStringList());
    }
    if (f.testFlag(RemoveQueued) && !(permissions & 2u)) {
        m_hiResJob->stop(wait);
        revertStoppedRequests(HiResQueue, QStringList());
    }
    if (bEmitSignal)
        emit processingPermissionsHasChanged();
    return true;
}

bool CThumbnailsManager::enableHiResQuery(bool bEnable, bool bEmitSignal, StopFlags f)
{
    // Discarded even if the permission already has the wanted value, so that a direct call always
    // replaces the delayed one.
    CDelayedCall::discard(this, "enableHiResQuery");
    if (bool(m_permissions & 2u) == bEnable)
        return false;
    return setProcessingPermissions(bEnable ? (m_permissions | 2u) : (m_permissions & ~2u), f, bEmitSignal);
}

bool CThumbnailsManager::enableLowResQuery(bool bEnable, bool bEmitSignal, StopFlags f)
{
    CDelayedCall::discard(this, "enableLowResQuery");
    if (bool(m_permissions & 1u) == bEnable)
        return false;
    return setProcessingPermissions(bEnable ? (m_permissions | 1u) : (m_permissions & ~1u), f, bEmitSignal);
}

void CThumbnailsManager::clearAndStopAllRequests(bool bEraseMemCache, bool bWaitUntilStopped)
{
    // Waiting is a modifier of RemoveQueued: stopQueue looks at WaitUntilStopped only when that
    // flag is set too.
    const StopFlags f = bWaitUntilStopped ? (RemoveQueued | WaitUntilStopped) : StopFlags(RemoveQueued);
    stopQueue(LowResQueue, f, nullptr);
    stopQueue(HiResQueue, f, nullptr);
    if (bEraseMemCache)
        clearMemoryCaches();
}

void CThumbnailsManager::stopQueue(int level, StopFlags f, const ITasksListPredicate *filter)
{
    if (level != LowResQueue && level != HiResQueue) {
        ASSERT(false);
        return;
    }
    CProcessEngineJob *job = level == LowResQueue ? m_lowResJob.get() : m_hiResJob.get();
    QStringList keys;
    ClearPendingsPredicate predicate(filter, &keys);
    // Waiting tasks are dropped with or without RemoveQueued. Without it a running task goes on,
    // and its key is not collected, so its state stays requested until its slot is called.
    if (f.testFlag(RemoveQueued))
        job->removeTasks(&predicate, f.testFlag(WaitUntilStopped));
    else
        job->removePendingTasks(&predicate);
    // No key means that no task was removed. Passing the empty list on would revert the whole
    // level instead of nothing.
    if (!keys.isEmpty())
        revertStoppedRequests(level, keys);
}

// Steps the requested entries of a level back after their tasks were removed. An empty list of
// keys stands for all entries of the level; entries in other states are left alone.
void CThumbnailsManager::revertStoppedRequests(int level, const QStringList &keys)
{
    if (level != LowResQueue && level != HiResQueue) {
        ASSERT(false);
        level = LowResQueue;
    }
    if (level == LowResQueue) {
        if (keys.isEmpty())
            m_lowResCache->revertStates(kLowResRequested, nullptr);
        for (const QString &key : keys)
            m_lowResCache->revertState(key, kLowResRequested);
        return;
    }
    QStringList reverted;
    if (keys.isEmpty()) {
        m_hiResCache->revertStates(kHiResRequested, &reverted);
    } else {
        for (const QString &key : keys) {
            if (m_hiResCache->revertState(key, kHiResRequested))
                reverted.append(key);
        }
    }
    // A reverted good request is a loaded quick thumbnail again, and those belong in the
    // low-resolution cache, as in storePixmap. The move waits until the high-resolution cache has
    // been gone through.
    for (const QString &key : qAsConst(reverted)) {
        const CFileBrowserThumbnailPixmap entry = m_hiResCache->take(key);
        m_lowResCache->insert(key, entry);
    }
}

void CThumbnailsManager::clearAndStopRequests(const QStringList &keys, StopFlags flags)
{
    // Must come before the predicate, which asserts that it has keys.
    if (keys.isEmpty())
        return;
    CStorageIdPredicate filter(keys);
    stopQueue(LowResQueue, flags, &filter);
    stopQueue(HiResQueue, flags, &filter);
}

void CThumbnailsManager::clearAndStopItemRequests(CFileItem *item, StopFlags flags)
{
    if (item)
        clearAndStopRequests(item->keys(), flags);
}

void CThumbnailsManager::stopLoadsOfKeys(const QStringList &keys)
{
    // Without flags, only the waiting tasks of these keys are dropped; a running one may finish
    // and file its result.
    clearAndStopRequests(keys, StopFlags());
}

void CThumbnailsManager::forgetItemThumbnails(CFileItem *item, bool eraseFromDiskCache)
{
    if (!item)
        return;
    // Only the item's current key is forgotten, whereas invalidateItem goes through all of its
    // keys. Tasks are not stopped here.
    m_lowResCache->take(item->key());
    m_hiResCache->take(item->key());
    if (!eraseFromDiskCache || !m_diskCache)
        return;
    // The disk cache is addressed by the file noted on the item; without such an attribute nothing
    // is removed from it.
    const QVariant file = item->attribute(CAbstractFileItem::faDiskCacheFile);
    if (file.canConvert<QFileInfo>())
        m_diskCache->remove(file.value<QFileInfo>());
}

void CThumbnailsManager::invalidateItem(CFileItem *item)
{
    if (!item)
        return;
    const QStringList keys = item->keys();
    if (!keys.isEmpty()) {
        CStorageIdPredicate filter(keys);
        // The loads are stopped first, as they may be reading the old contents, and so that their
        // requests are reverted before the states below are marked.
        stopQueue(LowResQueue, RemoveQueued, &filter);
        stopQueue(HiResQueue, RemoveQueued, &filter);
    }
    if (m_diskCache) {
        for (const QString &path : item->sourcePaths(true))
            m_diskCache->remove(QFileInfo(path));
    }
    for (const QString &key : keys) {
        if (!hasEntry(key))
            continue;
        CFileBrowserThumbnailPixmap entry = currentEntry(key);
        if (entry.state == kNone)
            continue;
        // The old pixmap is kept to be shown meanwhile. For example, kHiResLoaded becomes
        // kOutdated, storePixmap moves the entry to the low-resolution cache, and the next
        // requestPixmap starts over with a quick load.
        entry.state = outdateStep(entry.state);
        storePixmap(key, entry);
    }
}

void CThumbnailsManager::clearMemoryCaches()
{
    m_lowResCache->clear();
    m_hiResCache->clear();
}

void CThumbnailsManager::renameDiskCacheEntry(const QFileInfo &oldFile, const QFileInfo &newFile)
{
    if (m_diskCache)
        m_diskCache->rename(oldFile, newFile);
}

void CThumbnailsManager::notifyPixmapLoaded(const QString &key)
{
    const CFileItemPtr item = itemOfKey(key);
    if (!item)
        return;
    const int row = m_collection->items().rowOf(item.data());
    ASSERT(row != -1);
    emit pixmapLoaded(row);
}

// Returns true only if a request was really pending. A late or repeated report finds another state
// and changes nothing.
bool CThumbnailsManager::revertRequest(const QString &key)
{
    const CFileItemPtr item = itemOfKey(key);
    if (!item)
        return false;
    ASSERT(item->key() == key);
    if (!hasEntry(key))
        return false;
    CFileBrowserThumbnailPixmap entry = currentEntry(key);
    if (entry.state != kLowResRequested && entry.state != kHiResRequested)
        return false;
    entry.state = revertStep(entry.state);
    storePixmap(key, entry);
    return true;
}

// The row is not announced: its pixmap has not changed, and the next request for it starts the
// load anew.
void CThumbnailsManager::onLoadingCancelled(QFileInfo, QString strKey)
{
    if (!m_stopping)
        revertRequest(strKey);
}

void CThumbnailsManager::onRestartQuery(QFileInfo, QString strKey)
{
    // Unlike a cancelled load, this one is announced, so that the view can ask for the pixmap
    // again and thereby restart it.
    if (!m_stopping && revertRequest(strKey))
        notifyPixmapLoaded(strKey);
}

void CThumbnailsManager::onExifImageLoaded(CImageLoaderResult info)
{
    if (m_stopping)
        return;
    const QString key = info.itemKey();
    const CFileItemPtr item = itemOfKey(key);
    if (!item)
        return;
    ASSERT(item->key() == key);
    // Starts from the stored entry and replaces its state, pixmap and, in storeLoaded, its
    // profile. If the caches were cleared meanwhile, it starts from an empty entry and the result
    // is still filed.
    CFileBrowserThumbnailPixmap entry = currentEntry(key);
    entry.state = kLowResLoaded;
    static_cast<QPixmap &>(entry) = QPixmap::fromImage(info.image());
    storeLoaded(key, entry, info.displayProfile());
    notifyPixmapLoaded(key);
}

void CThumbnailsManager::onHiResImageLoaded(CImageLoaderResult info)
{
    if (m_stopping)
        return;
    const QString key = info.itemKey();
    const CFileItemPtr item = itemOfKey(key);
    if (!item)
        return;
    ASSERT(item->key() == key);
    if (!info.image().isNull()) {
        CFileBrowserThumbnailPixmap entry = currentEntry(key);
        static_cast<QPixmap &>(entry) = QPixmap::fromImage(info.image());
        entry.state = kHiResLoaded;
        storeLoaded(key, entry, info.displayProfile());
        notifyPixmapLoaded(key);
        return;
    }
    CFileBrowserThumbnailPixmap kept = m_lowResCache->take(key);
    ASSERT(!kept.isNull());
    kept.state = kHiResLoaded;
    storePixmap(key, kept);
}

void CThumbnailsManager::storeLoaded(const QString &key, CFileBrowserThumbnailPixmap entry, const QByteArray &profile)
{
    // The entry keeps the profile it was really made under, which lets requestPixmap convert it if
    // that is not the current one.
    entry.profile = profile;
    storePixmap(key, entry);
    // The profile is read afresh there. If it turns out unchanged, the pixmap was merely made
    // under an earlier profile, and no signal is sent.
    if (profile != m_displayProfile)
        onDisplayProfileChanged();
}

void CThumbnailsManager::onDisplayProfileChanged()
{
    const QByteArray profile = DisplayColour::displayProfile();
    if (m_stopping || profile == m_displayProfile)
        return;
    // Updated before the signal, since requests made in answer to it convert to this profile.
    m_displayProfile = profile;
    // The rows shown ask for their pixmaps again, which brings them into it.
    emit allPixmapsChanged();
}

void CThumbnailsManager::onImageLoadFatalError(QFileInfo fi, QString strErr, QString strKey)
{
    ORVANE_NAMESPACE::logLine('D', QStringLiteral("Unable to load of %1: %2").arg(fi.absoluteFilePath(), strErr));
    if (m_stopping)
        return;
    const CFileItemPtr item = itemOfKey(strKey);
    if (!item || !hasEntry(strKey))
        return;
    CFileBrowserThumbnailPixmap entry = currentEntry(strKey);
    if (entry.state != kLowResRequested && entry.state != kHiResRequested)
        return;
    // A file that exists but cannot be loaded is marked kInvalidFormat, for which requestPixmap
    // starts no further load. If the file is gone, the request is just stepped back.
    if (QFileInfo::exists(fi.absoluteFilePath())) {
        entry.state = kInvalidFormat;
        // Clears both memory caches and the disk cache of the item. The entry is a copy, so it
        // survives this and is stored again below with its new state.
        forgetItemThumbnails(item.data(), true);
    } else {
        entry.state = revertStep(entry.state);
    }
    storePixmap(strKey, entry);
    notifyPixmapLoaded(strKey);
}

qulonglong CThumbnailsManager::defaultCacheSize(int level)
{
    if (level == LowResQueue)
        return 67108864ull;
    if (level == HiResQueue)
        return 201326592ull;
    ASSERT(false);
    return 0;
}

// Reads the size of a level's cache from the settings. Outside scripting mode the setting can only
// raise the default: for the quick level 1000 gives 67108864, while 100000000 is taken as it is.
qulonglong CThumbnailsManager::cacheSizeForLevel(int level)
{
    if (level != LowResQueue && level != HiResQueue) {
        ASSERT(false);
        return 0;
    }
    ORVANE_NAMESPACE::CSettings settings;
    const QVariant value = settings.value(level == LowResQueue ? ORVANE_NAMESPACE::g_exifImagesCacheSize : ORVANE_NAMESPACE::g_hiResImagesCacheSize);
    if (!value.isValid() || !value.canConvert<qulonglong>())
        return defaultCacheSize(level);
    bool ok = false;
    qulonglong size = value.toULongLong(&ok);
    // A value that is present but not a number, such as a word, ends up at the lower limit below.
    if (!ok)
        size = 0;
    const bool scripting = Singleton<ORVANE_NAMESPACE::CScripting>::instance().isScriptingMode();
    // Scripting mode lowers the limit to 3072, so that small configured sizes take effect there.
    const qulonglong floor = scripting ? 3072ull : defaultCacheSize(level);
    return qMax(floor, size);
}
