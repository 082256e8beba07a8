#pragma once

// The index of the thumbnail disk cache and the file that keeps it: one Qt
// data stream of version 17, big-endian, no header.

#include "DiskCacheFile.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QMultiMap>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include <memory>

namespace DiskCache {

struct IndexEntry
{
    qint64 offset = 0;
    qint64 length = 0;
    qint64 sourceModified = 0; // ms since the epoch, UTC
    qint64 stamp = 0;          // ms since the epoch: the age for eviction
    quint32 crc = 0;
    QVariant info;             // a CachedImageInfo
};

struct IndexData
{
    qint64 endOffset = 0;
    QHash<QString, IndexEntry> entries;
    // stamp -> key; several entries may share a stamp, all stay reachable.
    QMultiMap<qint64, QString> ageIndex;
    QVector<qint64> freeSlots;
    int quality = -1;
    QByteArray format;
    int slotCount = 1;
    int thumbnailBound = 32;
    qint64 slotSize = 0;
    qint64 capacity = 0;

    // Sets the parameters by the cache's rule: slot count at least 1, bound
    // at least 32, slot size bound x bound x 3 + 100 when not given.
    void setParameters(int count, int bound, qint64 size);
    void clearEntries();
};

// The index as stored. Every count and length is checked against the bytes
// left before anything is allocated, and every entry against the slot grid;
// anything out of line leaves data untouched and answers false.
bool parseIndex(const QByteArray &bytes, IndexData *data);
QByteArray serializeIndex(const IndexData &data);
// The nested stream of one entry's info.
QByteArray serializeInfo(const QVariant &info);

class CDiskCacheIndexFile : public CDiskCacheFile
{
public:
    CDiskCacheIndexFile(const QFileInfo &file, bool readOnly);
    ~CDiskCacheIndexFile() override;

    bool isValid() const override { return CDiskCacheFile::isValid() && m_data; }

    IndexData *indexData() const { return m_data.get(); }
    void setIndexData(std::unique_ptr<IndexData> data) { m_data = std::move(data); }

    // A file that does not parse leaves the index empty; answers whether the
    // stored index was taken.
    bool readIndex();
    // Through a temporary file in the same folder and a rename, so that a
    // crash leaves the old index or the new one, never half of one.
    bool writeIndex();

private:
    std::unique_ptr<IndexData> m_data;
};

} // namespace DiskCache
