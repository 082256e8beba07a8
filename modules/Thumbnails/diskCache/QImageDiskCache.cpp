/*
 * Keeps encoded thumbnails in fixed-size slots of one file and an in-memory index from source path
 * to slot, which a second file stores with a delay. The constructor opens the pair for writing if
 * it gets the lock file, otherwise read-only, and leaves d null when neither works. A store looks
 * up a slot, writes the bytes and then claims that slot, so the two slot methods must agree. Reads
 * check the bytes against the entry's CRC. Eviction goes by the time of storing; reading an entry
 * does not renew it.
 */
#include "QImageDiskCache.h"

#include "CachedImageInfo.h"
#include "DiskCacheIndexFile.h"
#include "QImageDiskCacheDatabaseFile.h"

#include "storageLocation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QLockFile>
#include <QtCore/QReadWriteLock>
#include <QtCore/QTimer>

#include <functional>

namespace DiskCache {

namespace {

// Writes the index a while after the last change, on the cache's own thread.
class IndexWriter : public QObject
{
public:
    explicit IndexWriter(std::function<void()> write) : m_write(std::move(write))
    {
        // Starting a running timer restarts it: changes at 0 s and 3 s lead to one write at 8 s.
        m_timer.setSingleShot(true);
        m_timer.setInterval(CQImageDiskCache::kIndexWriteDelayMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { m_write(); });
    }
    // Any thread.
    void schedule()
    {
        // A QTimer must be started from its own thread, so the start is queued to the thread that
        // built this object.
        QMetaObject::invokeMethod(this, [this] { m_timer.start(); }, Qt::QueuedConnection);
    }

private:
    std::function<void()> m_write;
    QTimer m_timer;
};

} // namespace

// The state behind an open cache. d is set after both files have opened, so the methods here use
// them unchecked. Apart from writeIndex they leave locking to the caller.
class CQImageDiskCachePrivate
{
public:
    QDir folder;
    std::unique_ptr<CDiskCacheIndexFile> indexFile;
    std::unique_ptr<CQImageDiskCacheDatabaseFile> imageFile;
    mutable QReadWriteLock lock;
    std::unique_ptr<QLockFile> instanceLock;
    // Null when the index is read-only. Declared last and so destroyed first: its timer cannot
    // reach members already gone.
    std::unique_ptr<IndexWriter> writer;

    IndexData &data() const { return *indexFile->indexData(); }
    bool indexWritable() const { return indexFile->isWritable(); }
    bool writable() const { return indexFile->isWritable() && imageFile->isWritable(); }

    // With the lock held for writing.
    bool removeKey(const QString &key, bool release)
    {
        // With release false the slot passes to the caller, who must reuse it: it is not listed as
        // free and the end is not reset.
        IndexData &index = data();
        auto it = index.entries.find(key);
        if (key.isEmpty() || it == index.entries.end())
            return false;
        // With 100-byte slots and entries at 0, 100 and 200, removing the middle one lists 100 and
        // leaves the end at 300. The last entry's slot is not listed, because the reset below
        // frees the whole file.
        if (release && index.entries.size() >= 2)
            index.freeSlots.append(it->offset);
        index.ageIndex.remove(it->stamp, key);
        index.entries.erase(it);
        if (release && index.entries.isEmpty()) {
            index.freeSlots.clear();
            index.endOffset = 0;
        }
        scheduleWrite();
        return true;
    }
    // Names the slot claimSlot would return, without changing the index, so a failed write evicts
    // nothing. Both must test in the same order: freed slot, unused space, oldest entry. -1 means
    // there is none of these.
    qint64 allocateSlot() const
    {
        const IndexData &index = data();
        if (!index.freeSlots.isEmpty())
            return index.freeSlots.first();
        // With 100-byte slots and a capacity of 300, an end of 200 gives slot 200; at 300 the sum
        // is 400 and the oldest entry must give way.
        if (index.endOffset + index.slotSize <= index.capacity)
            return index.endOffset;
        if (index.ageIndex.isEmpty())
            return -1;
        return index.entries.value(index.ageIndex.first()).offset;
    }
    // Needs the write lock under which allocateSlot answered 0 or more: the eviction path does not
    // check that there is an oldest entry.
    qint64 claimSlot()
    {
        IndexData &index = data();
        if (!index.freeSlots.isEmpty())
            return index.freeSlots.takeFirst();
        if (index.endOffset + index.slotSize <= index.capacity) {
            const qint64 slot = index.endOffset;
            index.endOffset += index.slotSize;
            return slot;
        }
        // A copy, because removeKey erases the node that holds this text.
        const QString oldest = index.ageIndex.first();
        const qint64 slot = index.entries.value(oldest).offset;
        // Releasing would offer the slot a second time, through the free list or, for a sole
        // entry, through an end reset to 0.
        removeKey(oldest, false);
        return slot;
    }
    void scheduleWrite()
    {
        if (writer)
            writer->schedule();
    }
    void writeIndex()
    {
        QReadLocker locker(&lock);
        indexFile->writeIndex();
    }
};

namespace {

// Opens both files or leaves both pointers null, so the read-only attempt can start afresh.
bool openReadWrite(CQImageDiskCachePrivate &p, const QString &indexPath, const QString &imagePath, int slotCount,
                   int bound, qint64 slotSize, const char *format, int quality)
{
    p.indexFile.reset(new CDiskCacheIndexFile(QFileInfo(indexPath), false));
    if (p.indexFile->rawFile()) {
        std::unique_ptr<IndexData> data(new IndexData);
        data->format = QByteArray(format);
        data->quality = quality;
        data->setParameters(slotCount, bound, slotSize);
        p.indexFile->setIndexData(std::move(data));
    }
    if (!p.indexFile->isValid()) {
        p.indexFile.reset();
        return false;
    }
    IndexData &data = p.data();
    bool taken = false;
    // A stored index is useless without its slots: if the image file is missing, empty or cannot
    // be opened, the cache starts empty.
    if (QFile::exists(imagePath) && QFile::setPermissions(imagePath, kReadOnlyPermissions)) {
        QFile image(imagePath);
        if (image.open(QIODevice::ReadOnly) && image.size() > 0 && p.indexFile->hasData())
            taken = p.indexFile->readIndex();
    }
    if (!taken) {
        data.format = QByteArray(format);
        data.setParameters(slotCount, bound, slotSize);
        data.clearEntries();
    }
    // Comes after the index is settled, as its capacity and slot size define the grid of the image
    // file.
    p.imageFile.reset(new CQImageDiskCacheDatabaseFile(QFileInfo(imagePath), false, data.capacity, data.slotSize));
    if (!p.imageFile->isValid()) {
        p.imageFile.reset();
        p.indexFile.reset();
        return false;
    }
    return true;
}

// Serves a further instance, and also a first one that could not open its files for writing. The
// index is read once, while another process may go on reusing slots; an old entry then fails its
// CRC check and reads as null.
bool openReadOnly(CQImageDiskCachePrivate &p, const QString &indexPath, const QString &imagePath)
{
    p.indexFile.reset(new CDiskCacheIndexFile(QFileInfo(indexPath), true));
    std::unique_ptr<IndexData> data(new IndexData);
    data->format = QByteArrayLiteral("JPG");
    data->quality = -1;
    p.indexFile->setIndexData(std::move(data));
    if (p.indexFile->isValid() && p.indexFile->rawFile()->size() > 0) {
        p.indexFile->readIndex();
        p.imageFile.reset(
            new CQImageDiskCacheDatabaseFile(QFileInfo(imagePath), true, p.data().capacity, p.data().slotSize));
        if (p.imageFile->isValid())
            return true;
    }
    p.imageFile.reset();
    p.indexFile.reset();
    return false;
}

} // namespace

CQImageDiskCache::CQImageDiskCache(const QDir &folder, int slotCount, int thumbnailBound, qint64 slotSize,
                                   const char *format, int quality)
{
    CachedImageInfo::registerMetaType();
    const QString appName = QCoreApplication::applicationName();
    const QString folderPath = folder.absolutePath();
    // Both paths are cleaned, so a trailing slash does not matter. Another folder is not created
    // and has to exist already.
    if (QDir::cleanPath(folderPath) == QDir::cleanPath(ORVANE_NAMESPACE::CStorageLocation::diskCacheLocation())) {
        QDir().mkpath(folderPath);
        QFile::setPermissions(folderPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                              | QFileDevice::ReadUser | QFileDevice::WriteUser
                                              | QFileDevice::ExeUser);
    }
    const QFileInfo folderInfo(folderPath);
    if (appName.isEmpty() || !folderInfo.isDir() || !folderInfo.isReadable())
        return;

    // Held locally until both files are open: an early return drops it and leaves d null, which
    // the other methods take as unavailable.
    std::unique_ptr<CQImageDiskCachePrivate> p(new CQImageDiskCachePrivate);
    p->folder = QDir(folderPath);
    const QString indexPath = p->folder.filePath(indexFileName(appName));
    const QString imagePath = p->folder.filePath(imageFileName(appName));
    p->instanceLock.reset(new QLockFile(p->folder.filePath(fileBaseName(appName) + QStringLiteral(".lock"))));
    // A live holder never ages into a stale one; a dead one is found by its pid.
    p->instanceLock->setStaleLockTime(0);
    const bool firstInstance = p->instanceLock->tryLock(0);
    if (!firstInstance)
        p->instanceLock.reset();
    bool opened = firstInstance
                  && openReadWrite(*p, indexPath, imagePath, slotCount, thumbnailBound, slotSize, format, quality);
    if (!opened)
        opened = openReadOnly(*p, indexPath, imagePath);
    if (!opened)
        return;
    // The image file has no say here, because removals and renames change just the index.
    if (p->indexWritable()) {
        // The object keeps its heap address when p moves into d, so the captured pointer stays
        // valid.
        CQImageDiskCachePrivate *raw = p.get();
        p->writer.reset(new IndexWriter([raw] { raw->writeIndex(); }));
    }
    d = std::move(p);
}

CQImageDiskCache::~CQImageDiskCache()
{
    if (!d)
        return;
    // Drops a pending delayed write; the direct one below saves the changes of the last seconds.
    d->writer.reset();
    d->indexFile->writeIndex();
    d.reset();
}

bool CQImageDiskCache::clear()
{
    if (!d || !d->writable())
        return false;
    const QString indexPath = d->indexFile->path();
    const QString imagePath = d->imageFile->path();
    d->writer.reset();
    d->indexFile->writeIndex();
    d.reset();
    // If the index cannot be deleted, the image file is left as well; the cache is closed either
    // way.
    return QFile::remove(indexPath) && QFile::remove(imagePath);
}

bool CQImageDiskCache::isOpen() const
{
    return d != nullptr;
}

bool CQImageDiskCache::isWritable() const
{
    return d && d->writable();
}

void CQImageDiskCache::remove(const QFileInfo &file)
{
    if (!d)
        return;
    QWriteLocker locker(&d->lock);
    // The bytes stay in the slot until a later store overwrites them.
    if (d->indexWritable())
        d->removeKey(keyOf(file), true);
}

void CQImageDiskCache::rename(const QFileInfo &from, const QFileInfo &to)
{
    if (!d)
        return;
    const QString fromKey = keyOf(from);
    const QString toKey = keyOf(to);
    QWriteLocker locker(&d->lock);
    // Equal keys must stop here, or clearing the target below would delete the entry to be
    // renamed.
    if (fromKey.isEmpty() || toKey.isEmpty() || fromKey == toKey || !d->indexWritable())
        return;
    IndexData &index = d->data();
    if (!index.entries.contains(fromKey) || !index.ageIndex.contains(index.entries.value(fromKey).stamp, fromKey))
        return;
    // Must precede taking out the source. Otherwise a target left as sole entry would reset the
    // end to 0 while the moved entry still owns its slot.
    d->removeKey(toKey, true);
    const IndexEntry entry = index.entries.take(fromKey);
    // The node keeps its place in the eviction order.
    index.ageIndex.rename(entry.stamp, fromKey, toKey);
    index.entries.insert(toKey, entry);
    d->scheduleWrite();
}

bool CQImageDiskCache::store(const QFileInfo &file, const QImage &image, const QVariant &info)
{
    const QString key = keyOf(file);
    if (!d || image.isNull() || key.isEmpty() || !d->writable())
        return false;
    {
        QWriteLocker locker(&d->lock);
        d->removeKey(key, true);
    }
    QWriteLocker locker(&d->lock);
    IndexData &index = d->data();
    // Just a lookup: if writing fails, the free list, the end and the oldest entry stay as they
    // are.
    const qint64 slot = d->allocateSlot();
    if (slot < 0)
        return false;

    QImage prepared = image;
    bool resampled = false;
    // With a bound of 128, 640 x 480 becomes 128 x 96, while 100 x 80 keeps its size.
    if (prepared.width() > index.thumbnailBound || prepared.height() > index.thumbnailBound) {
        prepared = prepared.scaled(index.thumbnailBound, index.thumbnailBound, Qt::KeepAspectRatio,
                                   Qt::SmoothTransformation);
        resampled = true;
    }
    // Three bytes a pixel, as the default slot size assumes: a bound of 128 gives 128 x 128 x 3 +
    // 100 = 49252 bytes. Transparency is lost.
    if (prepared.format() != QImage::Format_RGB888) {
        prepared = prepared.convertToFormat(QImage::Format_RGB888);
        resampled = true;
    }
    quint32 crc = 0;
    qint64 written = d->imageFile->writeImage(slot, prepared, index.format.constData(), index.quality, crc);
    // An encoding too big for the slot has written nothing, so a lower quality can be tried at the
    // same place.
    if (written == 0 && index.quality != kRetryQuality)
        written = d->imageFile->writeImage(slot, prepared, index.format.constData(), kRetryQuality, crc);
    if (written == 0)
        return false;
    if (resampled)
        qWarning() << "disk cache warning: image" << key
                   << QStringLiteral("was re-sampled (bound size = %1, image size = %2 x %3)!")
                          .arg(index.thumbnailBound)
                          .arg(image.width())
                          .arg(image.height());

    IndexEntry entry;
    // May evict the oldest entry, whose bytes were just overwritten. The lock is held since the
    // lookup, so both calls name the same slot.
    entry.offset = d->claimSlot();
    Q_ASSERT(entry.offset == slot);
    entry.length = written;
    // A QFileInfo can hold cached times; the refreshed copy asks the file system again.
    QFileInfo current(file);
    current.refresh();
    entry.sourceModified = current.lastModified().toMSecsSinceEpoch();
    entry.stamp = QDateTime::currentMSecsSinceEpoch();
    entry.crc = crc;
    entry.info = info;
    // Entry and node must carry the same stamp, because removeKey and rename find the node by it.
    index.entries.insert(key, entry);
    index.ageIndex.append(entry.stamp, key);
    d->scheduleWrite();
    return true;
}

bool CQImageDiskCache::isUpToDate(const QFileInfo &file) const
{
    const QString key = keyOf(file);
    if (!d || key.isEmpty())
        return false;
    QFileInfo current(file);
    current.refresh();
    const QDateTime modified = current.lastModified();
    QReadLocker locker(&d->lock);
    auto it = d->data().entries.constFind(key);
    // Tests for equality, so a source replaced by an older file also counts as changed. A missing
    // source has no valid time and is not up to date.
    return it != d->data().entries.cend() && modified.isValid()
           && modified.toMSecsSinceEpoch() == it->sourceModified;
}

QVariant CQImageDiskCache::cachedInfo(const QFileInfo &file) const
{
    if (!d)
        return QVariant();
    QReadLocker locker(&d->lock);
    auto it = d->data().entries.constFind(keyOf(file));
    return it != d->data().entries.cend() ? it->info : QVariant();
}

QImage CQImageDiskCache::cachedImage(const QFileInfo &file) const
{
    const QString key = keyOf(file);
    if (!d || key.isEmpty())
        return QImage();
    IndexEntry entry;
    bool damaged = false;
    QImage image;
    {
        QReadLocker locker(&d->lock);
        auto it = d->data().entries.constFind(key);
        if (it == d->data().entries.cend())
            return QImage();
        entry = *it;
        image = d->imageFile->readImage(entry.offset, entry.length, entry.crc, d->data().format.constData(), damaged);
    }
    // A read lock cannot be upgraded, so it was given up above and the entry is looked up anew.
    if (damaged) {
        QWriteLocker locker(&d->lock);
        auto it = d->data().entries.constFind(key);
        // Only the entry that was read: a store may have replaced it meanwhile.
        if (d->indexWritable() && it != d->data().entries.cend() && it->stamp == entry.stamp
            && it->offset == entry.offset)
            d->removeKey(key, true);
        return QImage();
    }
    // Can be null with the entry kept: the bytes matched their CRC but did not decode.
    return image;
}

QDateTime CQImageDiskCache::cachedSourceModified(const QFileInfo &file) const
{
    if (!d)
        return QDateTime();
    QReadLocker locker(&d->lock);
    auto it = d->data().entries.constFind(keyOf(file));
    return it != d->data().entries.cend() ? QDateTime::fromMSecsSinceEpoch(it->sourceModified) : QDateTime();
}

int CQImageDiskCache::thumbnailBound() const
{
    if (!d)
        return 0;
    QReadLocker locker(&d->lock);
    return d->data().thumbnailBound;
}

int CQImageDiskCache::entryCount() const
{
    if (!d)
        return 0;
    QReadLocker locker(&d->lock);
    return d->data().entries.size();
}

QString CQImageDiskCache::fileBaseName(const QString &applicationName)
{
    // The seed is fixed, since another name in the next run would leave the stored files unfound.
    return QStringLiteral(".") + QString::number(qHash(applicationName, 0));
}

QString CQImageDiskCache::indexFileName(const QString &applicationName)
{
    return fileBaseName(applicationName) + QStringLiteral(".idx");
}

QString CQImageDiskCache::imageFileName(const QString &applicationName)
{
    return fileBaseName(applicationName) + QStringLiteral(".idb");
}

QString CQImageDiskCache::keyOf(const QFileInfo &file)
{
    // The path is taken as given: a relative and an absolute path to one file make two keys.
    return QDir::toNativeSeparators(file.filePath());
}

} // namespace DiskCache
