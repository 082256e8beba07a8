/*
 * Holds the file items in two owning lists, received ones waiting under a lock and approved ones
 * in row order, and finds them through weak indexes by key and by path. An index entry does not
 * keep its item alive, so a lookup can come back null. Pairing runs over the path index: clue()
 * gathers files with the same folder and base name, clueScore() ranks them and tryToClue() links
 * one raw item with one plain item. Erasing undoes all this and then looks for a new twin for the
 * partner left behind. The approved list has no lock and belongs to the owner's thread.
 */
#include "FileItemsWideList.h"

#include "FileItemAttributesProvider.h"
#include "FilePathKey.h"
#include "FilesCollectionList.h"
#include "ItemLocks.h"

#include <CESupportedFileFormat.h>
#include <FileUtils.h>
#include <Log.h>

using namespace ORVANE_NAMESPACE;

#include <OrvaneFramework/Image.h>

#include <QtCore/QDebug>
#include <QtCore/QThread>

#include <algorithm>

namespace {

constexpr int kReservedIndexEntries = 1000;
constexpr int kReservedReceivedItems = 500;
constexpr int kReservedApprovedItems = 1000;

bool isRawKind(int kind)
{
    return kind == CAbstractFileItem::ikRaw || kind == CAbstractFileItem::ikRawExtraFrames;
}

// A missing or non-numeric format becomes -1, because a plain toInt() would give 0, which is a
// real format.
int formatOf(const CFileItem *item)
{
    bool ok = false;
    const int format = item->attribute(CAbstractFileItem::faFileFormat).toInt(&ok);
    return ok ? format : -1;
}

bool onOwnerThread(const CFilesCollectionList *owner)
{
    return !owner || QThread::currentThread() == owner->thread();
}

// Every spelling of an extension's letters, so that ".jpg" finds "IMG.JPG"
// in a path index whose keys keep their case.
QStringList caseVariants(const QString &extension)
{
    // The empty string is the seed that each letter extends; with an empty list nothing would ever
    // be appended. Each letter with two cases doubles the list, while the dot does not, so ".jpg"
    // gives 8 spellings and ".tiff" 16.
    QStringList variants{QString()};
    for (const QChar c : extension) {
        const QChar lower = c.toLower();
        const QChar upper = c.toUpper();
        QStringList next;
        for (const QString &v : qAsConst(variants)) {
            next.append(v + lower);
            if (upper != lower)
                next.append(v + upper);
        }
        variants = next;
    }
    return variants;
}

} // namespace

// The extension lists are built once here because clue() walks one of them for each item it tries
// to pair.
CFileItemsWideList::CFileItemsWideList(CFilesCollectionList *owner)
    : m_pOwner(owner), m_rawPartnerExtensions(partnerExtensions(true)),
      m_jpegPartnerExtensions(partnerExtensions(false))
{
    reserveDefaults();
}

CFileItemsWideList::~CFileItemsWideList()
{
    // Items are shared and may outlive this list, so they must not keep the owner as a receiver.
    // Approved items are the ones that got it, in refreshNewReceivedData().
    for (const CFileItemPtr &item : qAsConst(m_approvedItems)) {
        ASSERT(item);
        if (item)
            item->removeReceiver(m_pOwner);
    }
}

void CFileItemsWideList::reserveDefaults()
{
    {
        // Each lock has a scope of its own, so no two are held together and no lock order arises
        // here.
        CTsanWriteLocker locker(&m_itemsByKeyLock);
        m_itemsByKey.reserve(kReservedIndexEntries);
    }
    {
        CTsanWriteLocker locker(&m_itemsBySourcePathLock);
        m_itemsBySourcePath.reserve(kReservedIndexEntries);
    }
    {
        CTsanWriteLocker locker(&m_receivedItemsLock);
        m_receivedItems.reserve(kReservedReceivedItems);
    }
    m_approvedItems.reserve(kReservedApprovedItems);
}

CFileItemSmartWeakPtr CFileItemsWideList::weakItemBySourcePath(const QFileInfo &file) const
{
    const QString key = filePathKey(file.absoluteFilePath());
    if (key.isEmpty())
        return CFileItemSmartWeakPtr();
    CTsanReadLocker locker(&m_itemsBySourcePathLock);
    return m_itemsBySourcePath.value(key);
}

CFileItemPtr CFileItemsWideList::smartItemBySourcePath(const QFileInfo &file) const
{
    return weakItemBySourcePath(file).toStrongRef();
}

CFileItemPtr CFileItemsWideList::itemByKey(const QString &key) const
{
    if (key.isEmpty())
        return CFileItemPtr();
    CTsanReadLocker locker(&m_itemsByKeyLock);
    return m_itemsByKey.value(key).toStrongRef();
}

// Trusts the stored row number first. A stored -1, set by eraseAt(), also counts as an answer and
// ends the lookup; an item that was never numbered goes on to the search. Whoever shifts rows must
// therefore renumber the items.
int CFileItemsWideList::rowOf(CFileItem *item) const
{
    if (!item)
        return -1;
    bool ok = false;
    const int row = item->attribute(CAbstractFileItem::faLineIndex).toInt(&ok);
    if (ok)
        return row;
    // Only the GUI thread changes the approved list, so only it may search it.
    if (!onOwnerThread(m_pOwner))
        return -1;
    for (int i = 0; i < m_approvedItems.size(); ++i) {
        if (m_approvedItems.at(i).data() == item)
            return i;
    }
    return -1;
}

int CFileItemsWideList::rowOfKey(const QString &key) const
{
    if (key.isEmpty())
        return -1;
    return rowOf(itemByKey(key).data());
}

CFileItemPtr CFileItemsWideList::approvedAt(int row) const
{
    return row >= 0 && row < m_approvedItems.size() ? m_approvedItems.at(row) : CFileItemPtr();
}

bool CFileItemsWideList::removeFromReceived(CFileItem *item)
{
    if (!item)
        return false;
    CTsanWriteLocker locker(&m_receivedItemsLock);
    for (int i = 0; i < m_receivedItems.size(); ++i) {
        if (m_receivedItems.at(i).data() == item) {
            // eraseAt() takes the index locks while the received list is still locked. Code that
            // holds an index lock must not wait for this one, or two threads could block each
            // other.
            eraseAt(i, m_receivedItems);
            return true;
        }
    }
    return false;
}

// Takes an item out of the given list and out of everything that refers to it. Items behind it
// keep their stored row numbers, so renumbering is left to the caller.
void CFileItemsWideList::eraseAt(int index, QList<CFileItemPtr> &list)
{
    if (index < 0 || index >= list.size())
        return;
    // This copy keeps the item alive after the list has dropped it.
    const CFileItemPtr item = list.at(index);
    ASSERT_X_RETURN(item, QStringLiteral("an empty entry in the item list"));
    // The twin is fetched before the link is cut, as afterwards there is no way back to it. Both
    // sides are then cleared, so neither points at a partner that no longer points back.
    const CFileItemPtr partner = item->linkedFileItem();
    item->setLinkedItem(CFileItemSmartWeakPtr());
    QString partnerKey;
    if (partner) {
        partner->setLinkedItem(CFileItemSmartWeakPtr());
        partnerKey = partner->key();
    }
    item->setAttribute(CAbstractFileItem::faLineIndex, -1, false);
    // This has to come before the new pairing below, or clue() could find the erased item again as
    // a candidate.
    removeFromIndexes(item.data());
    list.removeAt(index);
    if (!partnerKey.isEmpty()) {
        // The orphaned twin may pair with another file.
        if (const CFileItemPtr survivor = itemByKey(partnerKey))
            clue(smartItemBySourcePath(survivor->fileInfo()), nullptr);
    }
}

void CFileItemsWideList::removeFromIndexes(CFileItem *item)
{
    if (!item)
        return;
    {
        CTsanWriteLocker locker(&m_itemsByKeyLock);
        m_itemsByKey.remove(item->key());
    }
    CTsanWriteLocker locker(&m_itemsBySourcePathLock);
    // The key is built from the file info here but from the source path attribute in
    // insertIntoIndexes(). Both must name the same file, which is why renameEntry() changes them
    // together; otherwise the entry would stay behind.
    m_itemsBySourcePath.remove(filePathKey(item->fileInfo().absoluteFilePath()));
}

void CFileItemsWideList::insertIntoIndexes(const CFileItemPtr &item)
{
    {
        CTsanWriteLocker locker(&m_itemsByKeyLock);
        m_itemsByKey.insert(item->key(), item);
    }
    CTsanWriteLocker locker(&m_itemsBySourcePathLock);
    m_itemsBySourcePath.insert(filePathKey(item->attribute(CAbstractFileItem::faSourcePath).toString()), item);
}

QStringList CFileItemsWideList::partnerExtensions(bool rawFormats)
{
    if (!rawFormats)
        return CESupportedFileFormat::extensions(0);
    // Apart from "no format", these are the same formats that the mask in
    // CFileDataModelProxyFilter hides for paired items. A change to one list needs the same change
    // in the other, or both twins or neither could be shown.
    static const QList<Orvane::FileFormat> excluded{0, 1, 17, 22, 23};
    QList<Orvane::FileFormat> formats;
    for (const Orvane::FileFormat format : CESupportedFileFormat::supportedFormats(CESupportedFileFormat::ForOpen)) {
        if (!excluded.contains(format))
            formats.append(format);
    }
    return CESupportedFileFormat::extensionList(formats);
}

// A raw item needs a supported format, and a plain one must have format 0. Other plain images stay
// single.
bool CFileItemsWideList::isEligibleForPairing(CFileItem *item) const
{
    const int kind = item->kind();
    const int format = formatOf(item);
    if (isRawKind(kind))
        return format != -1 && CESupportedFileFormat::isFormatSupported(format);
    return kind == CAbstractFileItem::ikPlain && format == 0;
}

// Returns 0 when a link was made, 1 when none was made and 2 for a null item. A result of 1 does
// not mean that the item is single, since an existing pair may have been kept. On return,
// displaced holds the items that lost their twin to the new link.
int CFileItemsWideList::clue(const CFileItemPtr &item, QList<CFileItemPtr> *displaced)
{
    if (displaced)
        displaced->clear();
    if (!item)
        return 2;
    // The lock is held until the end, through the linking too, so nothing called from here may
    // lock the path index for writing.
    CTsanReadLocker locker(&m_itemsBySourcePathLock);
    const bool eligible = isEligibleForPairing(item.data());
    QList<CFileItemSmartWeakPtr> candidates;
    if (eligible && !m_itemsBySourcePath.isEmpty()) {
        const QFileInfo file = item->fileInfo();
        // Only the last suffix is cut off, so "/d/a.b.jpg" searches for partners of "/d/a.b".
        const QString stem = file.absolutePath() + QLatin1Char('/') + file.completeBaseName();
        const QStringList &extensions = isRawKind(item->kind()) ? m_jpegPartnerExtensions : m_rawPartnerExtensions;
        for (const QString &extension : extensions) {
            ASSERT_X(!extension.isEmpty(), QStringLiteral("an empty partner extension"));
            QStringList paths;
            for (const QString &variant : caseVariants(extension)) {
                const QString path = filePathKey(stem + variant);
                if (m_itemsBySourcePath.contains(path))
                    paths.append(path);
            }
            // Sorting fixes the order among spellings of one name: "IMG.JPG" comes before
            // "IMG.jpg". The order matters because the earlier candidate wins a tie.
            std::sort(paths.begin(), paths.end());
            for (const QString &path : qAsConst(paths)) {
                const CFileItemSmartWeakPtr weak = m_itemsBySourcePath.value(path);
                const CFileItemPtr candidate = weak.toStrongRef();
                if (!candidate || candidate == item)
                    continue;
                const QFileInfo candidateFile = candidate->fileInfo();
                if (candidateFile == file || !isEqualFileOrDirNames(file, candidateFile, ComparePathWithoutSuffix))
                    continue;
                candidates.append(weak);
            }
        }
    }
    if (displaced)
        displaced->clear();
    if (!eligible)
        return 1;

    // A single candidate needs no score. Among several the highest wins and a tie keeps the first,
    // so scores 3, 5, 5 choose index 1.
    int best = candidates.isEmpty() ? -1 : 0;
    if (candidates.size() > 1) {
        quint64 bestScore = 0;
        best = -1;
        for (int i = 0; i < candidates.size(); ++i) {
            const quint64 score = clueScore(item.data(), candidates.at(i).toStrongRef().data());
            if (best == -1 || score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
        ASSERT(best != -1);
    }
    // With no candidate the call still matters: a null reference makes tryToClue() dissolve the
    // item's present pair, for example after a rename has left the twin with another name.
    int result = tryToClue(item, best == -1 ? CFileItemSmartWeakPtr() : candidates.at(best), displaced);
    // If the best candidate is refused, for instance because it has a better twin, the others are
    // tried in list order, not by score, until one links.
    for (int i = 0; result != 0 && i < candidates.size(); ++i) {
        if (i != best)
            result = tryToClue(item, candidates.at(i), displaced);
    }
    return result;
}

int CFileItemsWideList::tryToClue(const CFileItemPtr &item, const CFileItemSmartWeakPtr &candidateRef,
                                  QList<CFileItemPtr> *displaced)
{
    if (displaced)
        displaced->clear();
    if (!item)
        return 2;
    const CFileItemPtr candidate = candidateRef.toStrongRef();
    if (candidate) {
        qDebug() << "try to clue" << item->attribute(CAbstractFileItem::faSourcePath).toString()
                 << candidate->attribute(CAbstractFileItem::faSourcePath).toString();
        // A candidate that is already paired is won over only by a strictly higher score: against
        // an old score of 4, a new 4 is refused and a new 5 goes on to the next checks.
        if (!candidate->attribute(CAbstractFileItem::faLinkedItem).value<CFileItemSmartWeakPtr>().isNull()) {
            const quint64 newScore = clueScore(item.data(), candidate.data());
            const CFileItemPtr candidateTwin = candidate->linkedFileItem();
            quint64 oldScore = 0;
            if (candidateTwin) {
                oldScore = clueScore(candidate.data(), candidateTwin.data());
            } else if (const CFileItemPtr ownTwin = item->linkedFileItem()) {
                oldScore = clueScore(item.data(), ownTwin.data());
            }
            if (!(oldScore < newScore))
                return 1;
        }
        // A pair needs one raw item; anything else leaves every link as it is.
        if (isRawKind(item->kind()) == isRawKind(candidate->kind()))
            return 1;
        // A run again for a paired item never trades its twin for a worse match.
        const CFileItemPtr ownTwin = item->linkedFileItem();
        if (ownTwin && ownTwin != candidate &&
            clueScore(item.data(), candidate.data()) <= clueScore(item.data(), ownTwin.data()))
            return 1;
    }

    // Old pairs are dissolved on both sides before the new one is made. If A-B and C-D exist and A
    // takes C, then B and D are collected, all four links are cleared, A-C is linked and B and D
    // are reported as displaced.
    QList<CFileItemPtr> broken;
    if (const CFileItemPtr ownTwin = item->linkedFileItem())
        broken.append(ownTwin);
    if (candidate) {
        if (const CFileItemPtr candidateTwin = candidate->linkedFileItem())
            broken.append(candidateTwin);
    }
    for (const CFileItemPtr &entry : qAsConst(broken)) {
        const CFileItemPtr twin = entry->linkedFileItem();
        entry->setLinkedItem(CFileItemSmartWeakPtr());
        if (twin)
            twin->setLinkedItem(CFileItemSmartWeakPtr());
    }
    // The new pair's own members are not displaced.
    broken.removeAll(item);
    if (candidate)
        broken.removeAll(candidate);

    item->setLinkedItem(candidate);
    int result = 1;
    if (candidate) {
        candidate->setLinkedItem(item);
        qDebug() << "clue is OK!";
        result = 0;
    }
    if (displaced && !broken.isEmpty())
        displaced->append(broken);
    return result;
}

// Rates b as a twin for a: one point for a preferred format of b and one for each attribute that
// both have with equal values. A raw item and a format 0 file that agree on two attributes score 1
// + 2 = 3. The format point depends on b alone, so swapping the arguments can change the result.
quint64 CFileItemsWideList::clueScore(CFileItem *a, CFileItem *b)
{
    if (!a || !b)
        return 0;
    if (a == b || isRawKind(a->kind()) == isRawKind(b->kind())) {
        ASSERT_X(false, QStringLiteral("a twin score of one item or of two items of one kind"));
        return 0;
    }
    static const QList<int> rawPreferred{0};
    static const QList<int> plainPreferred{24, 3, 4};
    const QList<int> &preferred = isRawKind(a->kind()) ? rawPreferred : plainPreferred;
    const QByteArray path = b->attribute(CAbstractFileItem::faSourcePath).toString().toUtf8();
    quint64 score = preferred.contains(Orvane::GetFileFormatFromPath(path.constData())) ? 1 : 0;
    for (int id = 0; id < CAbstractFileItem::kFirstBookkeepingAttribute; ++id) {
        // A value missing on either side neither adds nor costs a point, so items whose attributes
        // are not filled in yet can still be compared.
        const QVariant va = a->attribute(id);
        if (!va.isValid())
            continue;
        const QVariant vb = b->attribute(id);
        if (vb.isValid() && va == vb)
            ++score;
    }
    return score;
}
