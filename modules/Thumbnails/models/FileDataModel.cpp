/*
 * Presents a collection of image files to Qt views as a flat list. The scanner is set up on the
 * collection, whose signals, like those of the thumbnails manager, are turned into model
 * notifications here. In the other direction views pull texts, metadata and pixmaps through
 * data(), and asking for a pixmap may start its load. Edits arrive through setData(), which
 * renames files on disk before the entries follow. Scanner, manager and delayed calls all refer to
 * this object or its collection, so clearing and destruction stop them in a fixed order.
 */
#include "FileDataModel.h"

#include "FileItemAttributesProvider.h"
#include "FilePathKey.h"
#include "FilesCollectionListPrivate.h"
#include "ItemLocks.h"
#include "ThumbnailsManager.h"

#include <DelayedCall.h>
#include <FileUtils.h>
#include <Log.h>

using namespace ORVANE_NAMESPACE;
#include <MessageBox.h>
#include <Singleton.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QSize>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <cmath>

namespace {

constexpr int kMessageBoxHeight = 165;
// The delegate's validator refuses longer names.
constexpr int kMaxFileNameLength = 200;

// What the rename editor's validator lets through, checked again here.
bool isAcceptableNewName(const QString &name)
{
    // "." and ".." name directories, so they are refused although their characters are allowed.
    if (name.isEmpty() || name.size() > kMaxFileNameLength || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return false;
    // Path separators, the drive colon, wildcards and the other characters that Windows does not
    // allow in file names.
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    for (const QChar c : name) {
        if (forbidden.contains(c) || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

qlonglong fileSizeOf(const CAbstractFileItem &item)
{
    bool ok = false;
    // An attribute that is missing or no number counts as size 0, which FileSizesRole leaves out.
    const qlonglong size = item.attribute(CAbstractFileItem::faFileSize).toLongLong(&ok);
    return ok ? size : 0;
}

QString exposureText(double t)
{
    // 0 stands for an unknown exposure time and gives no text.
    if (t == 0.0)
        return QString();
    const QChar secondsMark(0x22);
    if (t >= 1.0)
        return QString::asprintf("%.2f", t) + secondsMark;
    // Rounds the reciprocal to the nearest whole number: 0.004 s gives 1/250 and 0.3 s gives 1/3,
    // each followed by the seconds mark. Times from 1 s up are shown as decimals instead, 2.5 s as
    // 2.50.
    return QStringLiteral("1/%1").arg(qint64(std::floor(1.0 / t + 0.5))) + secondsMark;
}

QString fileTypeLabel(const CAbstractFileItem &item)
{
    bool ok = false;
    int format = item.attribute(CAbstractFileItem::faFileFormat).toInt(&ok);
    if (!ok)
        format = -1;
    if (format == -1)
        return QString();
    // Tested before the single formats, so that a pair gets the joint label whichever of its files
    // this item stands for.
    if (item.stackType() == 1)
        return QStringLiteral("RAW+JPG");
    if (format == 1)
        return QStringLiteral("TIFF");
    if (format == 0)
        return QStringLiteral("JPG");
    // These formats get no label; they have to be sorted out here because whatever reaches the end
    // is called RAW.
    if (format == 17 || format == 22 || format == 23)
        return QString();
    return QStringLiteral("RAW");
}

QWidget *messageParent()
{
    return QApplication::activeWindow();
}

} // namespace

// The collection is built from the provider and the scanner from the collection, so the class must
// declare these members in that order. A null provider is replaced by a new one.
CFileDataModel::CFileDataModel(CFileItemAttributesProvider *pProvider, QObject *parent)
    : QAbstractListModel(parent),
      m_pAttributesProvider(pProvider ? pProvider : new CFileItemAttributesProvider),
      m_filesCollection(m_pAttributesProvider),
      m_filesScanner(INT_MAX, &m_filesCollection)
{
    Singleton<CDelayedCall>::instance();
    // Registered by name so that signals carrying these types can pass through queued connections.
    qRegisterMetaType<QFileInfo>("QFileInfo");
    qRegisterMetaType<QFileInfoList>("QFileInfoList");
    connect(&m_filesCollection, qOverload<int, int>(&CFilesCollectionList::itemAttributeChanged), this,
            &CFileDataModel::onItemAttributeChanged);
    connect(&m_filesCollection, &CFilesCollectionList::beginRemoveItems, this, &CFileDataModel::onBeginRemoveItems);
    connect(&m_filesCollection, &CFilesCollectionList::endRemoveItems, this, &CFileDataModel::onEndRemoveItems);
    connect(&m_filesCollection, &CFilesCollectionList::beginUpdateItem, this, &CFileDataModel::onBeginUpdateItem);
    connect(&m_filesCollection, &CFilesCollectionList::endUpdateItem, this, &CFileDataModel::onEndUpdateItem);
    connect(&m_filesScanner, &CFilesScanner::scanningStarted, this, &CFileDataModel::onEnumerationWasStarted);
    connect(&m_filesScanner, &CFilesScanner::scanningFinished, this, &CFileDataModel::onEnumerationWasFinished);
    // As a QObject child the provider is deleted in the base class destructor, after the
    // collection that uses it, which is a member.
    m_pAttributesProvider->setParent(this);
    setThumbnailsManager(new CThumbnailsManager(&m_filesCollection));
}

CFileDataModel::~CFileDataModel()
{
    // Pending delayed calls go first, as they would reach a dying model. The scanner and then the
    // manager are ended while the collection they work on still exists.
    CDelayedCall::discard(this);
    m_removedFiles.clear();
    m_filesScanner.stop();
    m_thumbnailsManager.reset();
}

void CFileDataModel::setThumbnailsManager(CAbstractThumbnailsManager *manager)
{
    // Replacing the manager deletes the former one, which also ends its connections. Null is
    // accepted and leaves the model without thumbnails; the methods below test for it.
    m_thumbnailsManager.reset(manager);
    if (!manager)
        return;
    connect(manager, &CAbstractThumbnailsManager::pixmapLoaded, this, &CFileDataModel::onPixmapLoaded);
    connect(manager, &CAbstractThumbnailsManager::allPixmapsChanged, this, [this] {
        // One range over all rows makes the views ask for the pixmaps again. An empty model has no
        // valid index to report.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {Qt::DecorationRole});
    });
    connect(manager, &CAbstractThumbnailsManager::processingPermissionsHasChanged, this,
            &CFileDataModel::thumbnailProcessingPermissionsHasChanged);
}

CAbstractThumbnailsManager *CFileDataModel::thumbnailsManager() const
{
    return m_thumbnailsManager.get();
}

CFilesCollectionList &CFileDataModel::filesCollection()
{
    return m_filesCollection;
}

CFilesScanner &CFileDataModel::filesScanner()
{
    return m_filesScanner;
}

CFileItemPtr CFileDataModel::itemAt(int row) const
{
    // Callers must test the result for null before using it.
    return m_filesCollection.items().approvedAt(row);
}

int CFileDataModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, as views and proxies expect.
    if (parent.isValid())
        return 0;
    // Only approved items are rows; received ones are kept in a separate list and do not count.
    return m_filesCollection.items().m_approvedItems.size();
}

QVariant CFileDataModel::data(const QModelIndex &index, int role) const
{
    const CFileItemPtr item = itemAt(index.row());
    if (!item)
        return QVariant();
    using A = CAbstractFileItem;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: return item->attribute(A::faBaseName);
    case Qt::DecorationRole:
        // An item without a key cannot be looked up in the thumbnail caches, so it gets an empty
        // pixmap and no load is requested.
        if (item->key().isEmpty() || !m_thumbnailsManager)
            return QPixmap();
        // More than a read: this may queue a load. When the load is done, pixmapLoaded leads to
        // onPixmapLoaded, whose dataChanged brings the view back here for the new pixmap.
        return m_thumbnailsManager->requestItemPixmap(item.data());
    case Qt::ToolTipRole:
        if (m_thumbnailsManager &&
            m_thumbnailsManager->thumbnailState(item.data()) == CAbstractThumbnailsManager::ThumbnailInvalidFormat)
            return tr("Invalid file format");
        return item->attribute(A::faFileName);
    case Qt::TextAlignmentRole: return int(Qt::AlignCenter);
    case SourcePathRole: return item->attribute(A::faSourcePath).toString();
    // Falls back to the item's own path when it has no partner, so the role yields a path for
    // single files too.
    case PartnerPathRole: {
        const auto partner = item->linkedItem();
        return (partner ? partner : item)->attribute(A::faSourcePath).toString();
    }
    // Gives the item's own path, not the partner's, and an invalid value for an item without a
    // partner. That lets a caller tell pairs from single files.
    case PairedSourcePathRole:
        return item->linkedItem() ? QVariant(item->attribute(A::faSourcePath).toString()) : QVariant();
    case ExistingFilePathRole: {
        const QFileInfo existing = item->firstExistingSource();
        return existing.filePath().isEmpty() ? QString() : existing.absoluteFilePath();
    }
    case FileFormatRole: {
        bool ok = false;
        const int format = item->attribute(A::faFileFormat).toInt(&ok);
        return ok ? format : -1;
    }
    case FileTypeLabelRole: return fileTypeLabel(*item);
    case HasPartnerRole: return item->stackType() != 0;
    case HasExtraFramesRole: return item->kind() == A::ikRawExtraFrames;
    case ImageSizeRole: return item->attribute(A::faFullImageSize);
    case LastModifiedRole: return item->attribute(A::faModifiedDateTime);
    case FileItemRole: {
        static const int id = qRegisterMetaType<CAbstractFileItemPtr>("CAbstractFileItemPtr");
        Q_UNUSED(id);
        // Hands out a strong reference, so a caller that keeps the variant keeps the item alive
        // even after its row is gone.
        return QVariant::fromValue(CAbstractFileItemPtr(item));
    }
    case ThumbnailStateRole:
        return m_thumbnailsManager ? m_thumbnailsManager->thumbnailState(item.data())
                                   : int(CAbstractThumbnailsManager::ThumbnailNone);
    case ShootOrCreationDateRole: return item->attribute(A::faDateTime).toDateTime();
    case ShootDateTextRole: {
        const QDateTime shot = item->attribute(A::faShootDateTime).toDateTime();
        return shot.isValid() ? shot.toString(QStringLiteral("dd MMM yyyy hh:mm:ss")) : QString();
    }
    case IsoRole: return item->attribute(A::faIsoLevel);
    case IsoTextRole: {
        const uint iso = item->attribute(A::faIsoLevel).toUInt();
        return iso == 0 ? QString() : QStringLiteral("ISO %1").arg(iso);
    }
    case ExposureTimeRole: return item->attribute(A::faExposureTime);
    case ExposureTimeTextRole: return exposureText(item->attribute(A::faExposureTime).toDouble());
    case ApertureRole: return item->attribute(A::faAperture);
    case ApertureTextRole: {
        const double aperture = item->attribute(A::faAperture).toDouble();
        return aperture == 0.0 ? QString() : QString::asprintf("f/%.1f", aperture);
    }
    // The own size comes first, then the partner's, and sizes of 0 are left out. A pair of
    // 25,000,000 and 4,000,000 bytes gives both; if the own size is unknown, the single entry is
    // the partner's.
    case FileSizesRole: {
        static const int id = qRegisterMetaType<QList<qlonglong>>();
        Q_UNUSED(id);
        QList<qlonglong> sizes;
        if (const qlonglong own = fileSizeOf(*item); own > 0)
            sizes.append(own);
        if (const auto partner = item->linkedItem()) {
            if (const qlonglong other = fileSizeOf(*partner); other > 0)
                sizes.append(other);
        }
        return QVariant::fromValue(sizes);
    }
    case ItemKeyRole: return item->key();
    default: return QVariant();
    }
}

bool CFileDataModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // A row reported as no longer visible drops its pending loads, including those already in the
    // task pool, but does not wait for a running one. The base class stores nothing and returns
    // false, so the result does not tell whether loads were dropped.
    if (role == VisibleRole) {
        const CFileItemPtr item = itemAt(index.row());
        if (item && !value.toBool() && m_thumbnailsManager)
            m_thumbnailsManager->clearAndStopItemRequests(item.data(), CAbstractThumbnailsManager::RemoveQueued);
        return QAbstractListModel::setData(index, value, role);
    }
    if (role == Qt::EditRole)
        return renameFromEditor(index, value.toString());
    return QAbstractListModel::setData(index, value, role);
}

bool CFileDataModel::renameFromEditor(const QModelIndex &index, const QString &newName)
{
    if (newName.isEmpty())
        return false;
    const CFileItemPtr item = itemAt(index.row());
    if (!item)
        return false;
    // The name is user text that becomes a path: refuse separators and the
    // like here, whatever the editor let through.
    if (!isAcceptableNewName(newName.trimmed()))
        return false;
    const QFileInfo itemFile = item->fileInfo();
    // The first path is the item's target and the last the partner's; without a partner both are
    // the same element.
    QStringList paths{targetFilePath(newName, itemFile)};
    // An empty path means that the item's file is not there to rename; an equal one means that the
    // name has not changed.
    if (paths.first().isEmpty() || isEqualFileOrDirNames(QFileInfo(paths.first()), itemFile, ComparePath))
        return false;
    const CFileItemPtr partner = item->linkedFileItem();
    QFileInfo partnerFile;
    if (partner) {
        partnerFile = partner->fileInfo();
        paths.append(targetFilePath(newName, partnerFile));
        ASSERT(!isEqualFileOrDirNames(QFileInfo(paths.last()), partnerFile, ComparePath));
    }
    // All targets are checked before the first rename, so a name taken for the partner alone stops
    // the operation while both files are still untouched. Renaming IMG_1.CR2 and IMG_1.JPG to
    // Beach needs Beach.CR2 and Beach.JPG to be free.
    for (const QString &path : qAsConst(paths)) {
        if (QFile::exists(path)) {
            CMessageBox::warning(messageParent(), tr("A file with the same name already exists in this folder"),
                                 kMessageBoxHeight);
            return false;
        }
    }
    // Read before the rename, as it is the path to go back to if the partner's rename fails.
    const QString oldItemPath = item->attribute(CAbstractFileItem::faSourcePath).toString();
    bool ok = renameItemFile(item.data(), paths.first());
    if (ok && partner && !renameItemFile(partner.data(), paths.last())) {
        // Put the item back, so that the pair keeps one name.
        ok = false;
        const bool restored = renameItemFile(item.data(), QDir::cleanPath(QDir::fromNativeSeparators(oldItemPath)));
        ASSERT_X(restored, QStringLiteral("%1 keeps its new name").arg(oldItemPath));
    }
    if (ok) {
        // Without a role list this stands for all roles, since name, paths and tooltip change
        // together.
        emit dataChanged(index, index);
        return true;
    }
    CMessageBox::warning(messageParent(), tr("This file cannot currently be modified"), kMessageBoxHeight);
    return false;
}

QString CFileDataModel::targetFilePath(const QString &newName, const QFileInfo &file) const
{
    if (newName.isEmpty())
        return QString();
    if (!file.isFile()) {
        ASSERT_X(false, QStringLiteral("a rename target for %1, which is no file").arg(file.filePath()));
        return QString();
    }
    // Keeps the folder and the suffix and replaces the rest: " b " for C:/pics/a.JPG gives
    // C:/pics/b.JPG. The user's text is the base name alone, so a typed suffix is kept in front of
    // the real one, as in b.JPG.JPG.
    return QDir::cleanPath(file.absolutePath() + QDir::separator() + newName.trimmed() + QLatin1Char('.') +
                           file.suffix());
}

bool CFileDataModel::renameItemFile(CFileItem *item, const QString &newPath)
{
    if (!item)
        return false;
    const QString oldPath = QDir::fromNativeSeparators(item->attribute(CAbstractFileItem::faSourcePath).toString());
    // The disk comes first: if the rename fails, the entry still describes the file as it is.
    if (!renameFile(oldPath, newPath))
        return false;
    renameEntry(item->fileInfo(), QFileInfo(newPath));
    return true;
}

bool CFileDataModel::removeRows(int row, int count, const QModelIndex &)
{
    // The rows are announced through the collection's beginRemoveItems and endRemoveItems,
    // connected in the constructor, so this method must not announce them itself.
    return m_filesCollection.removeAt(row, count, false);
}

Qt::ItemFlags CFileDataModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractListModel::flags(index);
    if (!index.isValid())
        return result;
    if (!itemAt(index.row()))
        result &= ~(Qt::ItemIsSelectable | Qt::ItemIsEditable);
    return result | Qt::ItemIsEditable;
}

bool CFileDataModel::clear(bool bForce)
{
    // The order matters. With the scanner stopped, calls already queued for the collection are
    // delivered now, so they cannot add items after the clearing. Delayed calls are discarded
    // after that, which also catches those scheduled during delivery.
    m_filesScanner.stop();
    QCoreApplication::sendPostedEvents(&m_filesCollection, QEvent::MetaCall);
    onEnumerationWasFinished();
    CDelayedCall::discard(this);
    return clearItems(bForce);
}

bool CFileDataModel::clearItems(bool)
{
    if (rowCount() == 0)
        return false;
    beginResetModel();
    CFileItemsWideList &items = m_filesCollection.items();
    QHash<QString, CFileItemSmartWeakPtr> keys;
    QHash<QString, CFileItemSmartWeakPtr> paths;
    QList<CFileItemPtr> received;
    {
        // Each lock is held just for a swap with an empty container. The old contents are released
        // later, outside the locks, so item destructors do not run under them.
        CTsanWriteLocker locker(&items.m_itemsByKeyLock);
        keys.swap(items.m_itemsByKey);
    }
    {
        CTsanWriteLocker locker(&items.m_itemsBySourcePathLock);
        paths.swap(items.m_itemsBySourcePath);
    }
    {
        CTsanWriteLocker locker(&items.m_receivedItemsLock);
        received.swap(items.m_receivedItems);
    }
    QList<CFileItemPtr> approved;
    approved.swap(items.m_approvedItems);
    // An item can outlive the model's lists when others hold strong references. Detached here, it
    // no longer reports to the collection.
    for (const CFileItemPtr &item : qAsConst(approved))
        item->removeReceiver(&m_filesCollection);
    // Drops the strong references before the queues are stopped; loader tasks hold their items
    // weakly and do not keep them alive.
    received.clear();
    approved.clear();
    items.reserveDefaults();
    if (m_thumbnailsManager) {
        // Does not wait, so a task that is already running may still end after the reset. Both
        // queues are stopped before the memory caches are emptied.
        m_thumbnailsManager->stopQueue(CAbstractThumbnailsManager::LowResQueue, CAbstractThumbnailsManager::RemoveQueued);
        m_thumbnailsManager->stopQueue(CAbstractThumbnailsManager::HiResQueue, CAbstractThumbnailsManager::RemoveQueued);
        m_thumbnailsManager->clearMemoryCaches();
    }
    endResetModel();
    return true;
}

void CFileDataModel::addEntry(QFileInfo entrySrc, FilesScannerOptions opts)
{
    // Folders and paths that do not exist are ignored.
    if (!entrySrc.isFile())
        return;
    // A file that is added again must no longer be listed as removed.
    removeFileInfosOfPath(m_removedFiles, entrySrc);
    m_filesScanner.addFile(entrySrc, opts);
}

bool CFileDataModel::removeEntryBySourcePath(QFileInfo fi, bool bEraseEntryFromDiskCache)
{
    // Sent before the removal, while the entry can still be found, and also for a file that so far
    // is known to the scanner alone.
    if (!m_filesCollection.items().weakItemBySourcePath(fi).isNull() || m_filesScanner.contains(fi))
        emit fileWillBeRemoved(fi);
    return m_filesCollection.removeBySourcePath(fi, bEraseEntryFromDiskCache);
}

void CFileDataModel::clearAndStopAllThumbnailRequests(bool bWaitUntilStopped)
{
    if (!m_thumbnailsManager)
        return;
    // With WaitUntilStopped the call blocks the GUI thread until a running task has ended.
    const CAbstractThumbnailsManager::StopFlags flags =
        bWaitUntilStopped ? CAbstractThumbnailsManager::RemoveQueued | CAbstractThumbnailsManager::WaitUntilStopped
                          : CAbstractThumbnailsManager::StopFlags(CAbstractThumbnailsManager::RemoveQueued);
    m_thumbnailsManager->stopQueue(CAbstractThumbnailsManager::LowResQueue, flags);
    m_thumbnailsManager->stopQueue(CAbstractThumbnailsManager::HiResQueue, flags);
}

void CFileDataModel::clearAndStopThumbnailRequests(QFileInfoList sources, bool bWaitUntilStopped)
{
    CAbstractThumbnailsManager::StopFlags flags = CAbstractThumbnailsManager::RemoveQueued;
    if (bWaitUntilStopped)
        flags |= CAbstractThumbnailsManager::WaitUntilStopped;
    const CFileItemsWideList &items = m_filesCollection.items();
    QStringList keys;
    for (const QFileInfo &file : qAsConst(sources)) {
        // Goes from the path to the item, then to its row and back to the item shown there,
        // because requests are addressed by the shown item's key. A file without one is skipped
        // and the others are still stopped.
        const CFileItemPtr shown = itemAt(items.rowOf(items.smartItemBySourcePath(file).data()));
        const QString key = shown ? shown->key() : QString();
        if (key.isEmpty()) {
            ASSERT_X(false, QStringLiteral("no shown item for %1").arg(file.filePath()));
            continue;
        }
        keys.append(key);
    }
    if (m_thumbnailsManager)
        m_thumbnailsManager->clearAndStopRequests(keys, flags);
}

bool CFileDataModel::isFileInShownFolder(const QDir &dir) const
{
    const CFileItemsWideList &items = m_filesCollection.items();
    // A file may be a row, a received item or still with the scanner, so all three are asked. An
    // item's direct folder is compared; files in subfolders do not match.
    for (const CFileItemPtr &item : items.m_approvedItems) {
        if (item && item->fileInfo().dir() == dir)
            return true;
    }
    {
        // The received list needs its lock, unlike the approved list, which is read without one.
        CTsanReadLocker locker(&items.m_receivedItemsLock);
        for (const CFileItemPtr &item : items.m_receivedItems) {
            if (item && item->fileInfo().dir() == dir)
                return true;
        }
    }
    return m_filesScanner.containsFilesOfDir(dir);
}

void CFileDataModel::emitRowChanged(int nLineIndex, int role)
{
    const QModelIndex i = index(nLineIndex, 0, QModelIndex());
    // An empty role list tells views that any role may have changed, so -1 stands for the whole
    // row.
    emit dataChanged(i, i, role == -1 ? QVector<int>() : QVector<int>{role});
}

void CFileDataModel::onPixmapLoaded(int nLineIndex)
{
    // Limited to the decoration, so that views need not fetch the row's texts again for each
    // thumbnail that arrives.
    emitRowChanged(nLineIndex, Qt::DecorationRole);
}

void CFileDataModel::onEndUpdateItem(int nLineIndex)
{
    emitRowChanged(nLineIndex, -1);
}
