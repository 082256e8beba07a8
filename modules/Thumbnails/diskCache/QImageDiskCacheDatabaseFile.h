#pragma once

// The image file of the disk cache: fixed-size slots, no header. A slot holds
// one encoded thumbnail from its first byte.

#include "DiskCacheFile.h"

#include <QtGui/QImage>

namespace DiskCache {

class CQImageDiskCacheDatabaseFile : public CDiskCacheFile
{
    Q_OBJECT
public:
    CQImageDiskCacheDatabaseFile(const QFileInfo &file, bool readOnly, qint64 capacity, qint64 slotSize);

    qint64 capacity() const { return m_capacity; }
    qint64 slotSize() const { return m_slotSize; }

    // The bytes stored at offset, 0 on failure (also when the encoding does
    // not fit one slot: then nothing of it is written). crc gets their CRC-32,
    // or 0.
    qint64 writeImage(qint64 offset, const QImage &image, const char *format, int quality, quint32 &crc);
    // Null when nothing could be read; damaged tells the caller to drop the
    // entry (out of the file, unmappable, CRC mismatch).
    QImage readImage(qint64 offset, qint64 length, quint32 crc, const char *format, bool &damaged);

private:
    qint64 m_capacity;
    qint64 m_slotSize;
};

} // namespace DiskCache
