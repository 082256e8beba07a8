#pragma once

// A file the browser shows: a fixed text key, typed attributes addressed by
// number, a kind (raw or not) and an optional weak link to its twin (a raw
// file and a non-raw file of one shot shown as one entry).
//
// Items are shared by the GUI thread, the scanner's threads and the thumbnail
// loader tasks; every operation is safe from any thread.

#include <QtCore/QFileInfo>
#include <QtCore/QSharedPointer>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

class QDebug;

class CAbstractFileItem
{
public:
    enum ItemKind {
        ikInvalid = 0,        // not accepted; the collection drops such an item at once
        ikPlain = 1,          // a non-raw image
        ikRaw = 2,            // a raw image
        ikRawExtraFrames = 3  // a raw image that holds extra frames
    };

    enum FileAttribute {
        faBaseName = 0,          // QString, complete base name
        faFileName = 1,          // QString
        faSuffix = 2,            // QString
        faFileSize = 3,          // qint64
        faModifiedDateTime = 4,  // QDateTime
        faCreationDateTime = 5,  // QDateTime
        faShootDateTime = 6,     // QDateTime from the EXIF record
        faDateTime = 7,          // shooting date when valid, else creation date
        faIsoLevel = 8,          // uint
        faExposureTime = 9,      // double, seconds
        faExposureBias = 10,     // double
        faAperture = 11,         // double
        faMeteringMode = 12,     // uint
        faSceneMode = 13,        // uint, 12 when missing
        faBodyMaker = 14,        // QString, trimmed
        faSoftwareCreator = 15,  // QString, trimmed
        faHasDigitalZoom = 17,   // bool, raw items only
        faExifImageWidth = 18,   // uint, with 17
        faDigitalZoom = 19,      // double
        faSourcePath = 20,       // QString, absolute path with native separators
        faFileFormat = 21,       // int, engine file format
        faRotation = 22,         // int
        faImageSize = 23,        // QSize at information level
        faLinkedItem = 200,      // CFileItemSmartWeakPtr, the twin
        faFullImageSize = 201,   // QSize of the full image, set by the thumbnail loaders
        faLineIndex = 202,       // int, row in the collection, -1 after removal
        faNeedsRefresh = 203,    // bool, the file was received again
        faDiskCacheFile = 205    // QFileInfo of the item's disk-cache entry
    };
    // Ids from here up are bookkeeping that survives a reload of the file.
    static constexpr int kFirstBookkeepingAttribute = 200;

    CAbstractFileItem();
    virtual ~CAbstractFileItem();
    CAbstractFileItem(const CAbstractFileItem &) = delete;
    CAbstractFileItem &operator=(const CAbstractFileItem &) = delete;

    // The decimal text of a process-wide counter, never reused, so that a late
    // result for a gone item can never reach a new one.
    QString key() const { return m_key; }

    virtual int kind() const = 0;
    virtual QVariant attribute(int id) const = 0;
    virtual void setAttribute(int id, const QVariant &value, bool notify) = 0;
    virtual void dump(QDebug &debug) const;
    virtual QSharedPointer<CAbstractFileItem> linkedItem() const = 0;

    // The item's key, then the twin's when there is one.
    QStringList keys() const;
    // Raw items list their twin's file first. Both lists have equal length.
    QStringList sourcePaths(bool includeSelf, QList<int> *formats = nullptr) const;
    QString linkedSourcePath() const;
    QFileInfo firstExistingSource(bool includeSelf = true, int *format = nullptr) const;
    // 0 no twin, 1 the raw side of a stack, 2 the non-raw side.
    int stackType() const;

private:
    const QString m_key;
};

using CAbstractFileItemPtr = QSharedPointer<CAbstractFileItem>;
Q_DECLARE_METATYPE(CAbstractFileItemPtr)
