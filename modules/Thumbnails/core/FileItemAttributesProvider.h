#pragma once

// Fills a file item's attributes from its file and the image opened at
// information level. Keeps no state; runs on whatever thread sets the item up.

#include <QtCore/QObject>

class CAbstractFileItem;
class COrvaneImageWrapper;
class QFileInfo;

class CFileItemAttributesProvider : public QObject
{
public:
    explicit CFileItemAttributesProvider(QObject *parent = nullptr);

    virtual void fillAttributes(CAbstractFileItem *item, const QFileInfo &file, bool notify,
                                COrvaneImageWrapper *image);
    // Told of each item the model turns into a row.
    virtual void onItemApproved(CAbstractFileItem *item);
    // Told of each item the collection removes from its rows.
    virtual void itemRemoved(CAbstractFileItem *item);
    // Whether an item whose twin a pairing run took stays in the collection.
    virtual bool keepDisplacedItem(CAbstractFileItem *item);
};
