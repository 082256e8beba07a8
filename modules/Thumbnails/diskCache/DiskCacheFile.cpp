/*
 * Opens a cache file with the best access it can get and lets a handler watch the bytes written to
 * it. The constructor tries read-write first and falls back to openReadOnly; if that fails too,
 * the raw file stays null and the object is invalid. The checksum function stands alone and can
 * run over data in pieces.
 */
#include "DiskCacheFile.h"

#include <array>

namespace DiskCache {

namespace {

std::array<quint32, 256> makeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        // The table for the bit-reversed polynomial, low bit first: 128 is shifted seven times
        // down to 1, and the eighth step gives 0xEDB88320.
        table[i] = c;
    }
    return table;
}

} // namespace

// To checksum data in pieces, pass each result back as running and apply crc32Final once, after
// the last piece.
quint32 crc32(const char *data, qint64 length, quint32 running)
{
    static const std::array<quint32, 256> table = makeCrcTable();
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    for (qint64 i = 0; i < length; ++i)
        running = table[(running ^ bytes[i]) & 0xFFu] ^ (running >> 8);
    return running;
}

qint64 CDiskCacheFile::CDiskCacheRawFile::writeData(const char *data, qint64 length)
{
    // A refusal by the handler and a device error both come back as 0 bytes, never as a negative
    // count.
    if (m_handler && !m_handler->canWrite(length))
        return 0;
    qint64 written = QFile::writeData(data, length);
    if (written < 0)
        written = 0;
    if (m_handler && written > 0)
        m_handler->dataWritten(data, length, written);
    return written;
}

CDiskCacheFile::CDiskCacheFile(const QFileInfo &file, bool readOnly) : m_path(file.absoluteFilePath())
{
    if (readOnly) {
        // Asked for by a second instance: the files stay as their owner left them.
        openReadOnly(false);
        return;
    }
    const bool existed = QFile::exists(m_path);
    // Set early so that the read-only fallbacks below still report data; a successful read-write
    // open replaces it by the size test.
    m_hasData = existed;
    if (existed && !QFile::setPermissions(m_path, kReadWritePermissions)) {
        openReadOnly(true);
        return;
    }
    m_raw = new CDiskCacheRawFile(m_path);
    // Unbuffered, so the count returned by writeData is what the system accepted, not what waits
    // in Qt's buffer.
    if (!m_raw->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        delete m_raw;
        m_raw = nullptr;
        openReadOnly(true);
        return;
    }
    if (!existed && !m_raw->setPermissions(kReadWritePermissions)) {
        delete m_raw;
        m_raw = nullptr;
        openReadOnly(true);
        return;
    }
    m_hasData = m_raw->size() > 0;
}

CDiskCacheFile::~CDiskCacheFile()
{
    delete m_raw;
}

void CDiskCacheFile::openReadOnly(bool setPermissions)
{
    if (!QFile::exists(m_path))
        return;
    if (setPermissions && !QFile::setPermissions(m_path, kReadOnlyPermissions))
        return;
    auto *raw = new CDiskCacheRawFile(m_path);
    if (!raw->open(QIODevice::ReadOnly)) {
        delete raw;
        return;
    }
    m_raw = raw;
}

} // namespace DiskCache
