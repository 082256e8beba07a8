#pragma once

// The store of file items behind the file data model. The scanner hands it
// files on its threads (receiveFileItem); the model approves received items
// into rows; removals and refreshes are announced in brackets of signals,
// always on the GUI thread for removals.

#include "FileItemReceiverInterface.h"
#include "FileItem.h"

#include <QtCore/QFileInfo>
#include <QtCore/QObject>

#include <memory>

class CFileItemAttributesProvider;
class CFileItemsWideList;
class CFilesCollectionListPrivate;

class CFilesCollectionList : public QObject, public IFileItemReceiverInterface
{
    Q_OBJECT
public:
    // The provider is not owned and may be null.
    explicit CFilesCollectionList(CFileItemAttributesProvider *provider, QObject *parent = nullptr);
    ~CFilesCollectionList() override;

    // Any thread.
    bool receiveFileItem(const QFileInfo &file) override;
    // A new item set up by the caller joins the received items, paired first.
    // receiveFileItem() ends here; tests put in items the program cannot open
    // (raw files) this way.
    bool acceptNewItem(const CFileItemPtr &item);
    // Pairs the item with its twin and removes the items the run displaced.
    int clueItem(const CFileItemPtr &item);

    CFileItemsWideList &items();
    const CFileItemsWideList &items() const;
    CFileItemAttributesProvider *attributesProvider() const;
    CFilesCollectionListPrivate *d_func() const { return d.get(); }

signals:
    void beginRemoveItems(int first, int last, bool bEraseItemsFromDiskCache);
    void endRemoveItems();
    void beginUpdateItem(int nLineIndex);
    void endUpdateItem(int nLineIndex);
    void itemAttributeChanged(int nLineIndex, int nAttribute);

public slots:
    bool removeAt(int nLineIndex, int nCount, bool bEraseItemsFromDiskCache = true);
    // From a worker thread it posts the removal to the GUI thread and answers
    // whether it could be posted; it never waits for the GUI thread.
    bool removeBySourcePath(QFileInfo source, bool bEraseItemsFromDiskCache = true);

private slots:
    bool doRemoveFromApproved(CFileItem *pItm, bool bEraseItemsFromDiskCache);
    void itemAttributeChanged(QString strKey, int nAttribute);

private:
    friend class CFilesCollectionListPrivate;
    std::unique_ptr<CFilesCollectionListPrivate> d;
};
