#pragma once

// The concrete file item. Every member has its own recursive read-write
// lock; notifications go out after the lock is released, by invoking the
// receivers' slot "itemAttributeChanged(QString key, int id)" by name, so a
// receiver in another thread gets them queued.

#include "AbstractFileItem.h"

#include <QtCore/QWeakPointer>

#include <memory>

class COrvaneImageWrapper;
class CFileItemAttributesProvider;
class CFileItem;
class QObject;

using CFileItemPtr = QSharedPointer<CFileItem>;
using CFileItemSmartWeakPtr = QWeakPointer<CFileItem>;

class CFileItem : public CAbstractFileItem
{
public:
    CFileItem();
    ~CFileItem() override;

    // Sets the item up, or again, from its file. The image is the file opened
    // at information level (may be null) and stays the caller's.
    void init(const QFileInfo &file, int format, CFileItemAttributesProvider *provider,
              COrvaneImageWrapper *image);
    // The file opened at information level, owned by the caller, or null.
    static COrvaneImageWrapper *openImageInfo(const QFileInfo &file, int format);

    int kind() const override;
    QVariant attribute(int id) const override;
    void setAttribute(int id, const QVariant &value, bool notify) override;
    QSharedPointer<CAbstractFileItem> linkedItem() const override;
    CFileItemPtr linkedFileItem() const;
    void setLinkedItem(const CFileItemSmartWeakPtr &item);

    // Receivers are not owned and must outlive their registration.
    void addReceiver(QObject *receiver);
    void removeReceiver(QObject *receiver);
    void notifyAttributeChanged(int id);

    QFileInfo fileInfo() const;
    void setFileInfo(const QFileInfo &file);
    // Re-reads the stored file information from the disk.
    void refreshFileInfo();
    // Removes every attribute below the bookkeeping ids, silently.
    void clearFileAttributes();

private:
    class Private;
    std::unique_ptr<Private> d;
};

Q_DECLARE_METATYPE(CFileItemSmartWeakPtr)
Q_DECLARE_METATYPE(CFileItem *)
