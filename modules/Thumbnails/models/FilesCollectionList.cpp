/*
 * Takes scanned files in as items, pairs them with their twins and removes them again. A scanner
 * thread enters through receiveFileItem(), which refreshes the item known for the path or builds a
 * new one for acceptNewItem(); both ways lead through clueItem(), which throws out the items that
 * pairing displaced. Rows belong to the collection's own thread, so removals that start elsewhere
 * are posted to it and look up their row only when they run. removeAt() is where rows are erased
 * and announced.
 */
#include "FilesCollectionList.h"

#include "FileItemAttributesProvider.h"
#include "FilePathKey.h"
#include "FilesCollectionListPrivate.h"
#include "ItemLocks.h"

#include <CESupportedFileFormat.h>
#include <Log.h>
#include <OrvaneImageWrapper.h>

#include <QtCore/QMetaObject>
#include <QtCore/QThread>

#include <memory>

CFilesCollectionListPrivate::CFilesCollectionListPrivate(CFilesCollectionList *owner,
                                                         CFileItemAttributesProvider *provider)
    : m_pAttributesProvider(provider), m_items(owner)
{
}

CFilesCollectionListPrivate::~CFilesCollectionListPrivate() = default;

// The indexes are locked one after the other, not together, so this cannot deadlock with code that
// holds one lock and wants the other.
void CFilesCollectionListPrivate::squeezeIndexes()
{
    {
        CTsanWriteLocker locker(&m_items.m_itemsByKeyLock);
        m_items.m_itemsByKey.squeeze();
    }
    CTsanWriteLocker locker(&m_items.m_itemsBySourcePathLock);
    m_items.m_itemsBySourcePath.squeeze();
}

CFilesCollectionList::CFilesCollectionList(CFileItemAttributesProvider *provider, QObject *parent)
    : QObject(parent), d(new CFilesCollectionListPrivate(this, provider))
{
    qRegisterMetaType<CFileItem *>("CFileItem*");
    // The posted removeBySourcePath() call carries a QFileInfo, and Qt queues only argument types
    // its meta-type system knows.
    qRegisterMetaType<QFileInfo>("QFileInfo");
}

CFilesCollectionList::~CFilesCollectionList() = default;

CFileItemsWideList &CFilesCollectionList::items()
{
    return d->m_items;
}

const CFileItemsWideList &CFilesCollectionList::items() const
{
    return d->m_items;
}

CFileItemAttributesProvider *CFilesCollectionList::attributesProvider() const
{
    return d->m_pAttributesProvider;
}

bool CFilesCollectionList::receiveFileItem(const QFileInfo &file)
{
    const int format = CESupportedFileFormat::fileFormat(file, true);
    // A path without a supported format loses its item, so true here means a removal done or
    // posted, not a file taken in.
    if (format == -1)
        return removeBySourcePath(file, true);

    CFileItemsWideList &items = d->m_items;
    if (const CFileItemPtr existing = items.smartItemBySourcePath(file)) {
        const int row = items.rowOf(existing.data());
        if (row != -1)
            emit beginUpdateItem(row);
        existing->clearFileAttributes();
        existing->refreshFileInfo();
        const QFileInfo current = existing->fileInfo();
        // A failed open does not end the refresh as it does for a new file: init() gets the null
        // image, and the kind it leaves decides whether the item stays.
        std::unique_ptr<COrvaneImageWrapper> image(CFileItem::openImageInfo(current, format));
        existing->init(current, format, d->m_pAttributesProvider, image.get());
        image.reset();
        bool result = true;
        if (existing->kind() != CAbstractFileItem::ikInvalid) {
            clueItem(existing);
            existing->setAttribute(CAbstractFileItem::faNeedsRefresh, true, true);
        } else {
            result = removeBySourcePath(file, true);
        }
        if (row != -1)
            emit endUpdateItem(row);
        return result;
    }

    std::unique_ptr<COrvaneImageWrapper> image(CFileItem::openImageInfo(file, format));
    if (!image)
        return false;
    CFileItemPtr item(new CFileItem);
    item->init(file, format, d->m_pAttributesProvider, image.get());
    image.reset();
    if (item->kind() == CAbstractFileItem::ikInvalid)
        return false;
    return acceptNewItem(item);
}

bool CFilesCollectionList::acceptNewItem(const CFileItemPtr &item)
{
    if (!item || item->kind() == CAbstractFileItem::ikInvalid || clueItem(item) == 2)
        return false;
    CFileItemsWideList &items = d->m_items;
    {
        // The list comes before the indexes: a removal that finds the item by its path must also
        // find it among the received items, or it would remove nothing.
        CTsanWriteLocker locker(&items.m_receivedItemsLock);
        items.m_receivedItems.append(item);
    }
    items.insertIntoIndexes(item);
    return true;
}

int CFilesCollectionList::clueItem(const CFileItemPtr &item)
{
    if (!item)
        return 2;
    CFileItemsWideList &items = d->m_items;
    QList<CFileItemPtr> displaced;
    const int result = items.clue(item, &displaced);
    if (result == 2)
        displaced.append(item);
    const bool onOwnThread = QThread::currentThread() == thread();
    for (const CFileItemPtr &entry : qAsConst(displaced)) {
        if (!entry || entry == item)
            continue;
        if (d->m_pAttributesProvider && d->m_pAttributesProvider->keepDisplacedItem(entry.data()))
            continue;
        // A received item has no row yet, so taking it off that list is enough and no signal is
        // due.
        if (items.removeFromReceived(entry.data()))
            continue;
        if (onOwnThread) {
            removeAt(items.rowOf(entry.data()), 1, false);
        } else {
            // Leaves the indexes at once, so that lookups stop finding the item while its row
            // waits for the posted call.
            items.removeFromIndexes(entry.data());
            // A weak reference: the item may be gone by the time the call runs.
            const CFileItemSmartWeakPtr weak = entry;
            QMetaObject::invokeMethod(
                this,
                [this, weak] {
                    if (const CFileItemPtr alive = weak.toStrongRef())
                        doRemoveFromApproved(alive.data(), false);
                },
                Qt::QueuedConnection);
        }
    }
    return result;
}

bool CFilesCollectionList::removeAt(int nLineIndex, int nCount, bool bEraseItemsFromDiskCache)
{
    CFileItemsWideList &items = d->m_items;
    const int size = items.m_approvedItems.size();
    // Refused before the first signal, so a begin is not left without its end. Row -1 ends here
    // too, which lets callers pass the result of rowOf() unchecked.
    if (nLineIndex < 0 || nLineIndex >= size || nCount < 0 || nLineIndex + nCount > size)
        return false;
    emit beginRemoveItems(nLineIndex, nLineIndex + nCount - 1, bEraseItemsFromDiskCache);
    for (int n = 0; n < nCount && nLineIndex < items.m_approvedItems.size(); ++n) {
        const CFileItemPtr item = items.m_approvedItems.at(nLineIndex);
        if (!item) {
            ASSERT_X(false, QStringLiteral("an empty row in the collection"));
            continue;
        }
        if (d->m_pAttributesProvider)
            d->m_pAttributesProvider->itemRemoved(item.data());
        // The rows behind are renumbered, then the row is erased and the next item slides into
        // nLineIndex. With 5 rows, removeAt(1, 2) announces 1 to 2; the first pass turns rows 2,
        // 3, 4 into 1, 2, 3, and the second erases what is now row 1.
        for (int j = nLineIndex + 1; j < items.m_approvedItems.size(); ++j)
            items.m_approvedItems.at(j)->setAttribute(CAbstractFileItem::faLineIndex, j - 1, false);
        items.eraseAt(nLineIndex, items.m_approvedItems);
    }
    emit endRemoveItems();
    return true;
}

bool CFilesCollectionList::removeBySourcePath(QFileInfo source, bool bEraseItemsFromDiskCache)
{
    const CFileItemPtr item = d->m_items.smartItemBySourcePath(source);
    if (!item)
        return false;
    if (QThread::currentThread() != thread()) {
        // Never wait for the GUI thread: it may be waiting for this scanner.
        return QMetaObject::invokeMethod(this, "removeBySourcePath", Qt::QueuedConnection, Q_ARG(QFileInfo, source),
                                         Q_ARG(bool, bEraseItemsFromDiskCache));
    }
    // An item without a row fails here and is then looked for among the received ones.
    if (removeAt(d->m_items.rowOf(item.data()), 1, bEraseItemsFromDiskCache))
        return true;
    return d->m_items.removeFromReceived(item.data());
}

bool CFilesCollectionList::doRemoveFromApproved(CFileItem *pItm, bool bEraseItemsFromDiskCache)
{
    return removeAt(d->m_items.rowOf(pItm), 1, bEraseItemsFromDiskCache);
}

// Turns a key into a row for the signal of the same name; a key without a row is dropped, since
// there is no row to update.
void CFilesCollectionList::itemAttributeChanged(QString strKey, int nAttribute)
{
    const int row = d->m_items.rowOfKey(strKey);
    if (row != -1)
        emit itemAttributeChanged(row, nAttribute);
}
