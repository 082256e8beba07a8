/*
 * Converts the cache's index between memory and a byte stream, and loads and saves it as a file.
 * serializeIndex and parseIndex must agree on the order: format, end offset, slot count, bound,
 * entries, age nodes, free slots and last the slot size. parseIndex first reads all records
 * through CheckedReader, then checks how they fit together, and touches the caller's data only on
 * success. readIndex falls back to an empty index when parsing fails, and writeIndex replaces the
 * file as a whole.
 */
#include "DiskCacheIndexFile.h"

#include "CachedImageInfo.h"

#include <QtCore/QBuffer>
#include <QtCore/QDataStream>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>

#include <sys/stat.h>

namespace DiskCache {

namespace {

// Fixed because the byte counts below, and the index files already written, depend on the encoding
// it selects.
constexpr int kStreamVersion = 17;
constexpr quint32 kNullLength = 0xFFFFFFFFu;
// The nested info: user-type marker, not-null, the counted type name, then
// bool + two qint32.
constexpr int kInfoBytes = 34;
// 4 bytes of marker, 1 null flag, 4 of length and 16 for "CachedImageInfo" with its terminating
// zero make 25; the record's 1 + 4 + 4 bytes bring the total to 34.
constexpr int kInfoPrefixBytes = 25;
// Least bytes a record can take: an entry (empty key, four qint64, the info
// array, the crc), an age node (stamp, empty key), a free slot.
constexpr qint64 kMinEntryBytes = 4 + 32 + 4 + kInfoBytes + 4;
constexpr qint64 kMinAgeNodeBytes = 8 + 4;
constexpr qint64 kFreeSlotBytes = 8;
// Far above any real cache; below them the slot and capacity sums fit their
// types (a bound's slot in 32 bits, capacity plus a slot in 64).
constexpr int kMaxThumbnailBound = 16384;
constexpr qint64 kMaxSlotSize = qint64(1) << 30;

// Taken from a real serialized record. The first 25 bytes are the same for every CachedImageInfo,
// since its field values start after them.
const QByteArray &infoPrefix()
{
    static const QByteArray prefix = serializeInfo(QVariant::fromValue(CachedImageInfo())).left(kInfoPrefixBytes);
    return prefix;
}

// Reads from an in-memory index with every length checked first.
class CheckedReader
{
public:
    // Keeps a reference to the bytes, so the array must outlive the reader.
    explicit CheckedReader(const QByteArray &bytes) : m_bytes(bytes), m_stream(bytes)
    {
        m_stream.setVersion(kStreamVersion);
    }
    qint64 left() const { return m_bytes.size() - m_stream.device()->pos(); }
    bool ok() const { return m_stream.status() == QDataStream::Ok; }

    template <typename T> bool read(T &value)
    {
        // Works for the fixed-width integers read here, whose size in memory equals their size in
        // the stream.
        if (left() < qint64(sizeof(T)))
            return false;
        m_stream >> value;
        return ok();
    }
    bool readBytes(QByteArray &out, bool allowNull)
    {
        quint32 length = 0;
        if (!read(length))
            return false;
        if (length == kNullLength) {
            out = QByteArray();
            // A null array is accepted for the cache format but refused for an entry's info.
            return allowNull;
        }
        if (qint64(length) > left())
            return false;
        out = m_bytes.mid(int(m_stream.device()->pos()), int(length));
        return m_stream.skipRawData(int(length)) == int(length);
    }
    bool readString(QString &out)
    {
        quint32 length = 0;
        if (!read(length))
            return false;
        if (length == kNullLength) {
            out = QString();
            return true;
        }
        // The length counts bytes and each character takes two, so an odd length is malformed.
        if ((length & 1u) || qint64(length) > left())
            return false;
        const int pos = int(m_stream.device()->pos());
        out.resize(int(length / 2));
        const auto *src = reinterpret_cast<const uchar *>(m_bytes.constData() + pos);
        // Characters are stored high byte first: 0x00 0x41 becomes "A".
        for (int i = 0; i < out.size(); ++i)
            out[i] = QChar(ushort((src[2 * i] << 8) | src[2 * i + 1]));
        return m_stream.skipRawData(int(length)) == int(length);
    }
    // A count whose records cannot all fit in what is left is refused before
    // anything is reserved.
    bool readCount(quint32 &count, qint64 minRecordBytes)
    {
        // Dividing what is left avoids an overflowing product. An entry takes at least 78 bytes,
        // so 780 remaining bytes allow a count of up to 10.
        return read(count) && qint64(count) <= left() / minRecordBytes;
    }

private:
    const QByteArray &m_bytes;
    QDataStream m_stream;
};

bool decodeInfo(const QByteArray &bytes, QVariant *info)
{
    // The prefix is compared before QVariant sees the bytes, so a record naming another type is
    // never handed to that type's stream operator.
    if (bytes.size() != kInfoBytes || !bytes.startsWith(infoPrefix()))
        return false;
    QDataStream stream(bytes);
    stream.setVersion(kStreamVersion);
    QVariant value;
    stream >> value;
    if (stream.status() != QDataStream::Ok || value.userType() != qMetaTypeId<CachedImageInfo>())
        return false;
    *info = value;
    return true;
}

} // namespace

void IndexData::setParameters(int count, int bound, qint64 size)
{
    slotCount = count > 0 ? count : 1;
    thumbnailBound = qBound(32, bound, kMaxThumbnailBound);
    // Without a given size a slot has room for three bytes per pixel plus 100: a bound of 128
    // gives 128 * 128 * 3 + 100 = 49252. At the largest bound the result is 805306468, which still
    // fits an int.
    slotSize = size > 0 ? qMin(size, kMaxSlotSize) : qint64(qint32(thumbnailBound * thumbnailBound * 3 + 100));
    capacity = qint64(slotCount) * slotSize;
}

void IndexData::clearEntries()
{
    entries.clear();
    ageIndex.clear();
    freeSlots.clear();
    endOffset = 0;
}

QByteArray serializeInfo(const QVariant &info)
{
    // Streaming a QVariant of a custom type needs its stream operators registered first.
    CachedImageInfo::registerMetaType();
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << info;
    return bytes;
}

QByteArray serializeIndex(const IndexData &data)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kStreamVersion);
    stream << data.format << data.endOffset << qint32(data.slotCount) << qint32(data.thumbnailBound);
    stream << quint32(data.entries.size());
    for (auto it = data.entries.cbegin(); it != data.entries.cend(); ++it) {
        const IndexEntry &e = it.value();
        stream << it.key() << e.offset << e.length << e.sourceModified << e.stamp << serializeInfo(e.info)
               << qint32(e.crc);
    }
    stream << quint32(data.ageIndex.size());
    // Written from the back, because parseIndex puts each node in front of its equals. Two nodes
    // A, B with the same stamp are stored as B, A and come back as A, B.
    for (auto it = data.ageIndex.nodes().crbegin(); it != data.ageIndex.nodes().crend(); ++it)
        stream << it->first << it->second;
    stream << quint32(data.freeSlots.size());
    for (qint64 offset : data.freeSlots)
        stream << offset;
    stream << data.slotSize;
    return bytes;
}

bool parseIndex(const QByteArray &bytes, IndexData *out)
{
    CachedImageInfo::registerMetaType();
    CheckedReader reader(bytes);
    IndexData data;
    // The quality is not part of the stream, so the caller's value is carried over before its data
    // is replaced.
    data.quality = out->quality;
    qint32 slotCount = 0;
    qint32 bound = 0;
    if (!reader.readBytes(data.format, true) || !reader.read(data.endOffset) || !reader.read(slotCount)
        || !reader.read(bound))
        return false;

    quint32 count = 0;
    if (!reader.readCount(count, kMinEntryBytes))
        return false;
    struct Read
    {
        QString key;
        IndexEntry entry;
    };
    QVector<Read> read;
    read.reserve(int(count));
    for (quint32 i = 0; i < count; ++i) {
        Read r;
        QByteArray info;
        qint32 crc = 0;
        if (!reader.readString(r.key) || !reader.read(r.entry.offset) || !reader.read(r.entry.length)
            || !reader.read(r.entry.sourceModified) || !reader.read(r.entry.stamp) || !reader.readBytes(info, false)
            || !reader.read(crc) || !decodeInfo(info, &r.entry.info))
            return false;
        // The checksum is stored as a signed number; the cast restores the same 32 bits.
        r.entry.crc = quint32(crc);
        read.append(r);
    }
    quint32 ageCount = 0;
    if (!reader.readCount(ageCount, kMinAgeNodeBytes))
        return false;
    AgeIndex ages;
    for (quint32 i = 0; i < ageCount; ++i) {
        qint64 stamp = 0;
        QString key;
        if (!reader.read(stamp) || !reader.readString(key))
            return false;
        // Stored newest first: each node goes before the equal stamps read so far.
        ages.prepend(stamp, key);
    }
    quint32 freeCount = 0;
    if (!reader.readCount(freeCount, kFreeSlotBytes))
        return false;
    QVector<qint64> freeSlots;
    freeSlots.reserve(int(freeCount));
    for (quint32 i = 0; i < freeCount; ++i) {
        qint64 offset = 0;
        if (!reader.read(offset))
            return false;
        freeSlots.append(offset);
    }
    qint64 slotSize = 0;
    if (!reader.read(slotSize))
        return false;

    // Sizes no cache of this program writes are refused before any arithmetic.
    if (bound > kMaxThumbnailBound || slotSize > kMaxSlotSize)
        return false;
    data.setParameters(slotCount, bound, slotSize);
    // Taken after setParameters, which replaces a slot size of zero or less by the default, so the
    // remainders below never divide by zero.
    const qint64 size = data.slotSize;
    // An offset must be the start of a slot below the end. With slots of 49252 bytes and an end of
    // 98504, offsets 0 and 49252 pass and 98504 does not.
    auto onGrid = [&](qint64 offset) { return offset >= 0 && offset % size == 0 && offset < data.endOffset; };
    if (data.endOffset < 0 || data.endOffset % size != 0 || data.endOffset > data.capacity)
        return false;
    // Shared by the entries and the free list, so no slot can belong to two entries, be free
    // twice, or be both used and free.
    QSet<qint64> usedSlots;
    for (const Read &r : read) {
        const IndexEntry &e = r.entry;
        if (r.key.isEmpty() || data.entries.contains(r.key) || !onGrid(e.offset) || e.length <= 0
            || e.length > size || e.offset + e.length > data.capacity || usedSlots.contains(e.offset))
            return false;
        usedSlots.insert(e.offset);
        data.entries.insert(r.key, e);
    }
    // Every entry needs exactly its own age node, or it could never be evicted.
    if (ages.size() != data.entries.size())
        return false;
    // With equal counts, it is enough that each node occurs once and carries the stamp of an
    // existing entry: no entry can then be left without a node.
    for (const auto &node : ages.nodes()) {
        auto entry = data.entries.constFind(node.second);
        if (entry == data.entries.cend() || entry->stamp != node.first || ages.count(node.first, node.second) != 1)
            return false;
    }
    data.ageIndex = ages;
    for (qint64 offset : freeSlots) {
        if (!onGrid(offset) || usedSlots.contains(offset))
            return false;
        usedSlots.insert(offset);
    }
    data.freeSlots = freeSlots;
    // An index without entries must be in the state clearEntries leaves: no free slots and an end
    // offset of 0.
    if (data.entries.isEmpty() && (!data.freeSlots.isEmpty() || data.endOffset != 0))
        return false;
    *out = std::move(data);
    return true;
}

CDiskCacheIndexFile::CDiskCacheIndexFile(const QFileInfo &file, bool readOnly) : CDiskCacheFile(file, readOnly) {}

CDiskCacheIndexFile::~CDiskCacheIndexFile() = default;

bool CDiskCacheIndexFile::readIndex()
{
    if (!m_data || !rawFile())
        return false;
    rawFile()->seek(0);
    const QByteArray bytes = rawFile()->readAll();
    if (parseIndex(bytes, m_data.get()))
        return true;
    // A failed parse has left the data as it was, so older entries are dropped here while the slot
    // count, bound and slot size stay. An empty file takes this path too.
    m_data->clearEntries();
    return false;
}

bool CDiskCacheIndexFile::writeIndex()
{
    if (!m_data || !isWritable())
        return false;
    // QSaveFile writes to a temporary file and puts it in place on commit, so an interrupted save
    // leaves the previous index intact.
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    ::fchmod(file.handle(), S_IRUSR | S_IWUSR);
    file.write(serializeIndex(*m_data));
    // An earlier write error makes commit fail as well, which is why the result of write is not
    // tested.
    return file.commit();
}

} // namespace DiskCache
