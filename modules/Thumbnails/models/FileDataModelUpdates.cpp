// The model's updates: received items into rows, removals, renames and
// attribute changes (the rest of CFileDataModel is in FileDataModel.cpp).

#include "FileDataModel.h"

#include "FileItemAttributesProvider.h"
#include "FilePathKey.h"
#include "FilesCollectionListPrivate.h"
#include "ItemLocks.h"

#include <CESupportedFileFormat.h>
#include <DelayedCall.h>
#include <FileUtils.h>
#include <Log.h>

using namespace ORVANE_NAMESPACE;

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <set>

namespace {

constexpr int kRefreshPeriodMs = 100;
const char *const kRefreshSlot = "refreshNewReceivedData";

// Translates an attribute id into the roles whose values depend on it. An id without a case gives
// an empty list, which Qt's dataChanged() takes as "any role may have changed", so such a change
// still refreshes the whole row.
QVector<int> rolesOfAttribute(int attribute)
{
    using M = CFileDataModel;
    switch (attribute) {
    case 0:
    case 2: return {Qt::DisplayRole, Qt::ToolTipRole};
    case 3: return {M::FileSizesRole};
    case 4: return {M::LastModifiedRole};
    case 5:
    case 6:
    case 7: return {M::ShootOrCreationDateRole, M::ShootDateTextRole};
    case 8: return {M::IsoRole, M::IsoTextRole};
    case 9: return {M::ExposureTimeRole, M::ExposureTimeTextRole};
    case 11: return {M::ApertureRole, M::ApertureTextRole};
    case 20: return {M::PartnerPathRole, M::PairedSourcePathRole, M::ExistingFilePathRole};
    case 21: return {M::FileFormatRole};
    case 200:
        return {M::FileSizesRole, M::PartnerPathRole, M::PairedSourcePathRole, M::ExistingFilePathRole,
                M::HasPartnerRole, Qt::DecorationRole, Qt::DisplayRole, Qt::ToolTipRole};
    case 201:
        return {M::ImageSizeRole,      M::FileSizesRole,  M::PartnerPathRole, M::PairedSourcePathRole,
                M::ExistingFilePathRole, M::HasPartnerRole, Qt::DecorationRole, Qt::DisplayRole,
                Qt::ToolTipRole};
    case 203:
        return {Qt::DecorationRole, M::FileSizesRole,       M::ShootOrCreationDateRole, M::ShootDateTextRole,
                M::IsoRole,         M::IsoTextRole,         M::ExposureTimeRole,        M::ExposureTimeTextRole,
                M::ApertureRole,    M::ApertureTextRole,    M::FileFormatRole,          M::ImageSizeRole};
    default: return {};
    }
}

} // namespace

// Extends the last run while rows follow each other, so 2, 3, 4, 7 gives (2, 4) and (7, 7). The
// input has to be free of duplicates as well as ascending: a repeated row would open a second,
// overlapping run. The callers here pass the content of a std::set, which meets both conditions.
QList<QPair<int, int>> CFileDataModel::rowRanges(const QList<int> &sortedRows)
{
    QList<QPair<int, int>> ranges;
    for (const int row : sortedRows) {
        if (!ranges.isEmpty() && ranges.last().second + 1 == row)
            ranges.last().second = row;
        else
            ranges.append({row, row});
    }
    return ranges;
}

void CFileDataModel::onEnumerationWasStarted()
{
    // A repeated start is ignored, so one scan announces itself once and sets up its refreshes
    // once.
    if (m_bScanning)
        return;
    m_bScanning = true;
    emit scanningWasStarted();
    CDelayedCall::invoke(kRefreshPeriodMs, this, kRefreshSlot, false);
    // The queued call runs as soon as control is back in the event loop, so the first items need
    // not wait for the delayed refresh.
    QMetaObject::invokeMethod(this, kRefreshSlot, Qt::QueuedConnection);
}

void CFileDataModel::onEnumerationWasFinished()
{
    if (!m_bScanning)
        return;
    m_bScanning = false;
    refreshNewReceivedData();
    CDelayedCall::discard(this, kRefreshSlot);
    m_filesCollection.d_func()->squeezeIndexes();
    emit scanningWasFinished();
}

// Moves the received items behind the existing rows in one insertion. With 10 rows and 3 received
// items, the new rows are 10 to 12.
void CFileDataModel::refreshNewReceivedData()
{
    // Delivers the calls already queued for the collection now, so that their effects are in place
    // before rows are counted and numbered.
    QCoreApplication::sendPostedEvents(&m_filesCollection, QEvent::MetaCall);
    CFileItemsWideList &items = m_filesCollection.items();
    // Never wait for a scanner thread: the next call tries again.
    if (!items.m_receivedItemsLock.tryLockForWrite())
        return;
    OrvaneTsanAcquire(&items.m_receivedItemsLock);
    // The count is read and announced under the lock. If a scanner thread could add an item
    // between beginInsertRows() and the swap, the announced range would no longer match the items
    // taken.
    const int n = items.m_receivedItems.size();
    const int r = rowCount();
    if (n > 0)
        beginInsertRows(QModelIndex(), r, r + n - 1);
    // The swap leaves an empty list behind, so scanner threads can go on delivering while this
    // thread numbers and approves its private batch.
    QList<CFileItemPtr> taken;
    taken.swap(items.m_receivedItems);
    OrvaneTsanRelease(&items.m_receivedItemsLock);
    items.m_receivedItemsLock.unlock();

    CFileItemAttributesProvider *provider = m_filesCollection.attributesProvider();
    int row = r;
    for (const CFileItemPtr &item : qAsConst(taken)) {
        // The number must equal the position the item gets in the approved list, because rowOf()
        // trusts it without searching. The collection becomes a receiver only after the number is
        // set and the provider has seen the item.
        item->setAttribute(CAbstractFileItem::faLineIndex, row++, false);
        if (provider)
            provider->onItemApproved(item.data());
        item->addReceiver(&m_filesCollection);
        items.m_approvedItems.append(item);
    }
    ASSERT(taken.size() == n);
    if (n > 0)
        endInsertRows();
}

// Works in two passes. Entries without a row, such as items still in the received list or files
// known only to the scanner, are removed at once; entries with a row are collected first, so the
// row numbers found stay usable until the whole list has been looked up. The result counts both
// kinds.
int CFileDataModel::removeEntriesBySourcePath(QFileInfoList entries, bool bEraseEntryFromDiskCache)
{
    if (entries.isEmpty())
        return 0;
    CFileItemsWideList &items = m_filesCollection.items();
    std::set<int> rows;
    int count = 0;
    for (const QFileInfo &fi : qAsConst(entries)) {
        const CFileItemPtr item = items.smartItemBySourcePath(fi);
        const int row = items.rowOf(item.data());
        if (row != -1) {
            // The set sorts the rows and folds an entry given twice into one row, as rowRanges()
            // needs.
            rows.insert(row);
            emit fileWillBeRemoved(fi);
            continue;
        }
        if (item || m_filesScanner.contains(fi))
            emit fileWillBeRemoved(fi);
        if (m_filesCollection.removeBySourcePath(fi, bEraseEntryFromDiskCache))
            ++count;
    }
    if (rows.empty())
        return count;
    int removed = 0;
    for (const auto &range : rowRanges(QList<int>(rows.begin(), rows.end()))) {
        // Runs are removed from the top down, so each later run has moved up by the rows already
        // gone. Rows 2, 3 and 7 give (2, 3) and (7, 7); after the first removal the second starts
        // at 7 - 2 = 5. A run that fails adds nothing to the offset, because the rows below it did
        // not move.
        const int first = range.first - removed;
        const int last = range.second - removed;
        ASSERT(first >= 0 && first < rowCount());
        ASSERT(last >= 0 && last < rowCount());
        if (m_filesCollection.removeAt(first, last - first + 1, bEraseEntryFromDiskCache))
            removed += last - first + 1;
        else
            ASSERT_X(false, QStringLiteral("rows %1 to %2 could not be removed").arg(first).arg(last));
    }
    return count + removed;
}

// Opens the remove bracket while the items can still be looked up by row and still know their
// twins. The files are noted here because onEndRemoveItems(), which announces them, no longer has
// the items.
void CFileDataModel::onBeginRemoveItems(int f, int l, bool bEraseItemsFromDiskCache)
{
    beginRemoveRows(QModelIndex(), f, l);
    m_bRemovingRows = true;
    for (int row = f; row <= l; ++row) {
        const CFileItemPtr item = itemAt(row);
        if (!item) {
            ASSERT_X(false, QStringLiteral("no item in removed row %1").arg(row));
            continue;
        }
        const QFileInfo file = item->fileInfo();
        m_filesScanner.removeFile(file);
        m_removedFiles.append(file);
        if (!m_thumbnailsManager)
            continue;
        m_thumbnailsManager->stopLoadsOfKeys(item->keys());
        m_thumbnailsManager->forgetItemThumbnails(item.data(), bEraseItemsFromDiskCache);
        // The twin's thumbnails go too, although its row may stay.
        if (const CFileItemPtr partner = item->linkedFileItem())
            m_thumbnailsManager->forgetItemThumbnails(partner.data(), bEraseItemsFromDiskCache);
    }
}

// Closes the bracket before anything else is announced, so that slots see a model whose rows and
// items agree.
void CFileDataModel::onEndRemoveItems()
{
    QList<QFileInfo> files;
    // Both lists are swapped into locals, so a slot that starts another removal fills fresh lists
    // and does not disturb the loops below.
    files.swap(m_removedFiles);
    endRemoveRows();
    // The flag has to fall before the replay; otherwise onItemAttributeChanged() would only queue
    // the changes again.
    m_bRemovingRows = false;
    QList<QPair<QString, int>> changes;
    changes.swap(m_changesDuringRemoval);
    for (const auto &change : qAsConst(changes)) {
        // Keys survive the renumbering, row numbers do not. A change of an item that was itself
        // removed finds no row and is dropped.
        const int row = m_filesCollection.items().rowOfKey(change.first);
        if (row != -1)
            onItemAttributeChanged(row, change.second);
    }
    for (const QFileInfo &file : qAsConst(files))
        emit fileWasRemoved(file);
}

void CFileDataModel::onBeginUpdateItem(int nLineIndex)
{
    const CFileItemPtr item = itemAt(nLineIndex);
    if (item && m_thumbnailsManager)
        m_thumbnailsManager->clearAndStopItemRequests(item.data(), CAbstractThumbnailsManager::RemoveQueued);
}

// Renames the item in place, so that it keeps its row and key. The order is: path index and
// attributes together, then pairing, then disk cache, then the signal.
int CFileDataModel::renameEntry(const QFileInfo &oldFilePath, const QFileInfo &newFilePath)
{
    CFileItemsWideList &items = m_filesCollection.items();
    const CFileItemPtr found = items.smartItemBySourcePath(oldFilePath);
    const int row = items.rowOf(found.data());
    if (row == -1 || !itemAt(row))
        return 1;
    if (CESupportedFileFormat::fileFormat(newFilePath, false) == -1) {
        if (found || m_filesScanner.contains(oldFilePath))
            emit fileWillBeRemoved(oldFilePath);
        m_filesCollection.removeBySourcePath(oldFilePath, true);
        return 2;
    }
    if (found->key().isEmpty())
        return 1;
    const CFileItemPtr item = items.itemByKey(found->key());
    if (!item)
        return 1;

    bool changed = false;
    {
        // Taking the old entry, changing the item and inserting the new entry happen under one
        // write lock, so a lookup from another thread never falls into the gap between the two
        // paths. clue() takes the same lock for reading, so pairing has to wait until this block
        // has ended.
        CTsanWriteLocker locker(&items.m_itemsBySourcePathLock);
        // The old key comes from the item's own attribute, since that is what insertIntoIndexes()
        // used, and not from the path passed in.
        const QString oldKey = filePathKey(item->attribute(CAbstractFileItem::faSourcePath).toString());
        if (!items.m_itemsBySourcePath.contains(oldKey)) {
            ASSERT_X(false, QStringLiteral("%1 is not in the path index").arg(oldKey));
            return 1;
        }
        const CFileItemSmartWeakPtr entry = items.m_itemsBySourcePath.take(oldKey);
        ASSERT(entry.toStrongRef() == item);
        if (!isEqualFileOrDirNames(item->fileInfo(), newFilePath, ComparePath)) {
            item->setFileInfo(newFilePath);
            item->setAttribute(CAbstractFileItem::faBaseName, newFilePath.completeBaseName(), false);
            item->setAttribute(CAbstractFileItem::faFileName, newFilePath.fileName(), false);
            item->setAttribute(CAbstractFileItem::faSuffix, newFilePath.suffix(), false);
            item->setAttribute(CAbstractFileItem::faSourcePath,
                               QDir::toNativeSeparators(newFilePath.absoluteFilePath()), true);
            changed = true;
        }
        // This runs for an unchanged path too, which puts the entry taken above back under its old
        // key.
        items.m_itemsBySourcePath.insert(filePathKey(item->attribute(CAbstractFileItem::faSourcePath).toString()),
                                         entry);
    }
    if (!changed)
        return 1;
    // Twins share folder and base name, so a new name can end the old pair or make a new one.
    if (itemAt(items.rowOfKey(item->key())))
        m_filesCollection.clueItem(item);
    else
        ASSERT_X(false, QStringLiteral("a renamed item without row"));
    // An old path left in this list would later be announced as removed, although the file lives
    // on under its new name.
    removeFileInfosOfPath(m_removedFiles, oldFilePath);
    if (m_thumbnailsManager)
        m_thumbnailsManager->renameDiskCacheEntry(oldFilePath, newFilePath);
    emit fileWasRenamed(oldFilePath, newFilePath);
    return 0;
}

// Turns an attribute change into dataChanged() for the item's row and for its twin's, as a row
// also shows data of the partner.
void CFileDataModel::onItemAttributeChanged(int nLineIndex, int nAttribute)
{
    const CFileItemPtr item = itemAt(nLineIndex);
    if (!item)
        return;
    if (m_bRemovingRows) {
        m_changesDuringRemoval.append({item->key(), nAttribute});
        return;
    }
    const QVector<int> roles = rolesOfAttribute(nAttribute);
    if (nAttribute == CAbstractFileItem::faLinkedItem && m_thumbnailsManager)
        m_thumbnailsManager->invalidateItem(item.data());
    if (nAttribute == CAbstractFileItem::faNeedsRefresh && item->attribute(nAttribute).toBool()) {
        // The request is cleared before it is served, so one request leads to one invalidation.
        item->setAttribute(nAttribute, QVariant(), false);
        if (m_thumbnailsManager)
            m_thumbnailsManager->invalidateItem(item.data());
    }
    const CFileItemPtr partner = item->linkedFileItem();
    if (!partner) {
        const QModelIndex i = index(nLineIndex);
        emit dataChanged(i, i, roles);
        return;
    }
    std::set<int> rows{nLineIndex};
    // A twin that has no row yet is left out. Twins in rows 4 and 5 share one signal for 4 to 5;
    // in rows 4 and 9 they get one each.
    const int partnerRow = m_filesCollection.items().rowOf(partner.data());
    if (partnerRow != -1)
        rows.insert(partnerRow);
    for (const auto &range : rowRanges(QList<int>(rows.begin(), rows.end()))) {
        const QModelIndex first = index(range.first);
        const QModelIndex last = index(range.second);
        ASSERT(first.isValid() && last.isValid());
        emit dataChanged(first, last, roles);
    }
}
