#pragma once

// The containers of a files collection and their locks: received items (not
// yet rows), approved items (row i is entry i), a key index and a path index.
// Only the two lists hold strong references.
//
// Threads: the scanner's threads append received items and use both indexes
// under their locks; the approved list belongs to the GUI thread alone.

#include "FileItem.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QReadWriteLock>
#include <QtCore/QStringList>

class CFilesCollectionList;

class CFileItemsWideList
{
public:
    explicit CFileItemsWideList(CFilesCollectionList *owner);
    ~CFileItemsWideList();

    CFileItemSmartWeakPtr weakItemBySourcePath(const QFileInfo &file) const;
    CFileItemPtr smartItemBySourcePath(const QFileInfo &file) const;
    // A strong reference, or null when no living item has that key.
    CFileItemPtr itemByKey(const QString &key) const;
    // Off the GUI thread the row comes from the item's row attribute only.
    int rowOf(CFileItem *item) const;
    int rowOfKey(const QString &key) const;
    CFileItemPtr approvedAt(int row) const;

    bool removeFromReceived(CFileItem *item);
    // The caller holds the list's lock where it has one.
    void eraseAt(int index, QList<CFileItemPtr> &list);
    void removeFromIndexes(CFileItem *item);
    void insertIntoIndexes(const CFileItemPtr &item);
    void reserveDefaults();

    // Twin pairing. Results: 0 linked, 1 no link made, 2 no item.
    static QStringList partnerExtensions(bool rawFormats);
    int clue(const CFileItemPtr &item, QList<CFileItemPtr> *displaced);
    int tryToClue(const CFileItemPtr &item, const CFileItemSmartWeakPtr &candidate,
                  QList<CFileItemPtr> *displaced);
    static quint64 clueScore(CFileItem *a, CFileItem *b);

    CFilesCollectionList *m_pOwner;
    QStringList m_rawPartnerExtensions;
    QStringList m_jpegPartnerExtensions;
    QHash<QString, CFileItemSmartWeakPtr> m_itemsByKey;
    mutable QReadWriteLock m_itemsByKeyLock{QReadWriteLock::Recursive};
    QHash<QString, CFileItemSmartWeakPtr> m_itemsBySourcePath;
    mutable QReadWriteLock m_itemsBySourcePathLock{QReadWriteLock::Recursive};
    QList<CFileItemPtr> m_receivedItems;
    mutable QReadWriteLock m_receivedItemsLock{QReadWriteLock::Recursive};
    QList<CFileItemPtr> m_approvedItems;

private:
    bool isEligibleForPairing(CFileItem *item) const;
};
