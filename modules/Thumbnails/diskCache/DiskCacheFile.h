#pragma once

// The two files of the thumbnail disk cache: an index file and an image file
// of fixed-size slots, both hidden in the cache folder. Not thread-safe on
// their own; the cache calls them under its lock.

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QObject>

namespace DiskCache {

// Sees every write of the image encoder into a slot.
class IDiskCacheFileWriteHandler
{
public:
    virtual ~IDiskCacheFileWriteHandler() = default;
    virtual bool canWrite(qint64 length) = 0;
    virtual void dataWritten(const char *data, qint64 requested, qint64 written) = 0;
};

// CRC-32 of IEEE 802.3 and zlib.
quint32 crc32(const char *data, qint64 length, quint32 running = 0xFFFFFFFFu);
inline quint32 crc32Final(quint32 running) { return running ^ 0xFFFFFFFFu; }
inline quint32 crc32Of(const QByteArray &bytes)
{
    return crc32Final(crc32(bytes.constData(), bytes.size()));
}

// Owner-only permissions: thumbnails show the user's private photographs.
constexpr QFileDevice::Permissions kReadWritePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ReadUser | QFileDevice::WriteUser;
constexpr QFileDevice::Permissions kReadOnlyPermissions = QFileDevice::ReadOwner | QFileDevice::ReadUser;

class CDiskCacheFile : public QObject
{
public:
    class CDiskCacheRawFile : public QFile
    {
    public:
        explicit CDiskCacheRawFile(const QString &path) : QFile(path) {}
        // Not owned; set only during a slot write.
        void setWriteHandler(IDiskCacheFileWriteHandler *handler) { m_handler = handler; }

    protected:
        qint64 writeData(const char *data, qint64 length) override;

    private:
        IDiskCacheFileWriteHandler *m_handler = nullptr;
    };

    // Opens read-write (falling back to read-only), or read-only.
    CDiskCacheFile(const QFileInfo &file, bool readOnly);
    ~CDiskCacheFile() override;

    virtual bool isValid() const { return m_raw != nullptr; }
    bool hasData() const { return m_hasData; }
    bool isWritable() const { return m_raw && m_raw->isWritable(); }
    CDiskCacheRawFile *rawFile() const { return m_raw; }
    QString path() const { return m_path; }

private:
    void openReadOnly(bool setPermissions);

    QString m_path;
    CDiskCacheRawFile *m_raw = nullptr;
    bool m_hasData = false;
};

} // namespace DiskCache
