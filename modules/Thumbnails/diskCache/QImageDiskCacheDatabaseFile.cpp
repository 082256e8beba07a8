/*
 * Writes and reads single encoded thumbnails at offsets chosen by the caller, who also keeps each
 * one's length and CRC. Writing encodes in memory, then sends the bytes through a handler that
 * limits them to one slot and sums their CRC. Reading maps the stored range and compares the CRC
 * before decoding.
 */
#include "QImageDiskCacheDatabaseFile.h"

#include <QtCore/QBuffer>

namespace DiskCache {

namespace {

// Keeps every write inside one slot and sums up the CRC of what was written.
class DbCrcHandler
{
public:
    quint32 running = 0xFFFFFFFFu;
};

class DbFileWriteHandler : public DbCrcHandler, public IDiskCacheFileWriteHandler
{
public:
    explicit DbFileWriteHandler(qint64 limitBytes) : limit(limitBytes) {}
    // Counts from the handler's creation, so each image needs a new one. With a limit of 100 and
    // 80 written, 20 more pass and 21 do not.
    bool canWrite(qint64 length) override { return written + length <= limit; }
    void dataWritten(const char *data, qint64 /*requested*/, qint64 n) override
    {
        written += n;
        running = crc32(data, n, running);
    }
    qint64 limit;
    qint64 written = 0;
};

} // namespace

CQImageDiskCacheDatabaseFile::CQImageDiskCacheDatabaseFile(const QFileInfo &file, bool readOnly, qint64 capacity,
                                                           qint64 slotSize)
    : CDiskCacheFile(file, readOnly), m_capacity(capacity), m_slotSize(slotSize)
{
}

qint64 CQImageDiskCacheDatabaseFile::writeImage(qint64 offset, const QImage &image, const char *format, int quality,
                                                quint32 &crc)
{
    crc = 0;
    CDiskCacheRawFile *raw = rawFile();
    // The whole slot must fit, however short the encoding: with 100-byte slots and a capacity of
    // 300, offset 200 passes and 201 fails.
    if (!isValid() || !raw->isWritable() || image.isNull() || offset < 0 || offset + m_slotSize > m_capacity)
        return 0;
    // Encoded in memory first: an encoding that does not fit must not touch
    // the slot, whose old bytes may still belong to a live entry.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality) || bytes.isEmpty() || bytes.size() > m_slotSize)
        return 0;
    if (!raw->seek(offset))
        return 0;
    DbFileWriteHandler handler(m_slotSize);
    raw->setWriteHandler(&handler);
    const qint64 n = raw->write(bytes);
    // The handler lives on this stack frame, so it must be detached before any return.
    raw->setWriteHandler(nullptr);
    if (n != bytes.size() || handler.written != n || raw->error() != QFileDevice::NoError) {
        raw->unsetError();
        return 0;
    }
    crc = crc32Final(handler.running);
    return handler.written;
}

QImage CQImageDiskCacheDatabaseFile::readImage(qint64 offset, qint64 length, quint32 crc, const char *format,
                                               bool &damaged)
{
    // Assumed until the CRC matches, so the early returns below report damage.
    damaged = true;
    CDiskCacheRawFile *raw = rawFile();
    if (length <= 0 || length > m_slotSize || offset < 0 || !isValid() || offset + length > raw->size())
        return QImage();
    uchar *mapped = raw->map(offset, length);
    if (!mapped)
        return QImage();
    if (crc32Final(crc32(reinterpret_cast<const char *>(mapped), length)) != crc) {
        raw->unmap(mapped);
        return QImage();
    }
    // Set before decoding: a decoding failure gives a null image but does not count as damage.
    damaged = false;
    QImage image = QImage::fromData(mapped, int(length), format);
    raw->unmap(mapped);
    return image;
}

} // namespace DiskCache
