// libFuzzer target of the thumbnail disk cache's index reader: any bytes
// either parse into an index that keeps the cache's invariants or are refused.

#include "CachedImageInfo.h"
#include "DiskCacheIndexFile.h"

#include <QtCore/QSet>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CachedImageInfo::registerMetaType();
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    DiskCache::IndexData index;
    if (!DiskCache::parseIndex(bytes, &index))
        return 0;
    QSet<qint64> usedSlots;
    for (const DiskCache::IndexEntry &e : index.entries) {
        if (e.offset % index.slotSize != 0 || e.offset + e.length > index.capacity || e.length <= 0
            || e.length > index.slotSize || usedSlots.contains(e.offset))
            std::abort();
        usedSlots.insert(e.offset);
    }
    if (index.ageIndex.size() != index.entries.size())
        std::abort();
    // What was read writes back to the same index.
    DiskCache::IndexData again;
    if (!DiskCache::parseIndex(DiskCache::serializeIndex(index), &again) || again.entries.size() != index.entries.size())
        std::abort();
    return 0;
}
