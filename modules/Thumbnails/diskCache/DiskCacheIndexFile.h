#pragma once

// The index of the thumbnail disk cache and the file that keeps it: one Qt
// data stream of version 17, big-endian, no header.

#include "DiskCacheFile.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QVariant>
#include <QtCore/QVector>

#include <map>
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

// stamp -> key, oldest first. Entries of one stamp stay reachable, in the
// order they were stored, so each has its own node.
class AgeIndex
{
public:
    using Map = std::multimap<qint64, QString>;

    int size() const { return int(m_map.size()); }
    bool isEmpty() const { return m_map.empty(); }
    void clear() { m_map.clear(); }
    // The oldest; the caller checks isEmpty first.
    const QString &first() const { return m_map.begin()->second; }
    // After the nodes of the same stamp.
    void append(qint64 stamp, const QString &key) { m_map.emplace(stamp, key); }
    // Before the nodes of the same stamp (reading newest first).
    void prepend(qint64 stamp, const QString &key) { m_map.emplace_hint(m_map.lower_bound(stamp), stamp, key); }
    Map::iterator find(qint64 stamp, const QString &key)
    {
        auto range = m_map.equal_range(stamp);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == key)
                return it;
        }
        return m_map.end();
    }
    bool contains(qint64 stamp, const QString &key) const
    {
        return const_cast<AgeIndex *>(this)->find(stamp, key) != m_map.end();
    }
    int count(qint64 stamp, const QString &key) const
    {
        int n = 0;
        auto range = m_map.equal_range(stamp);
        for (auto it = range.first; it != range.second; ++it)
            n += it->second == key;
        return n;
    }
    // Removes the entry's own node only.
    bool remove(qint64 stamp, const QString &key)
    {
        auto it = find(stamp, key);
        if (it == m_map.end())
            return false;
        m_map.erase(it);
        return true;
    }
    bool rename(qint64 stamp, const QString &from, const QString &to)
    {
        auto it = find(stamp, from);
        if (it == m_map.end())
            return false;
        it->second = to;
        return true;
    }
    Map::iterator end() { return m_map.end(); }
    const Map &nodes() const { return m_map; }

private:
    Map m_map;
};

struct IndexData
{
    qint64 endOffset = 0;
    QHash<QString, IndexEntry> entries;
    AgeIndex ageIndex;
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
