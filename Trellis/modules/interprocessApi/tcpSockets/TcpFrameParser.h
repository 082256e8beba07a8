#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>

namespace IPC {

// Frames on a byte stream: a 4-byte payload length in host order, then the
// payload. Fed with bytes as they come; gives whole frames or an error.
class CTcpFrameParser
{
public:
    // Frames above this, in either direction, are refused before anything is allocated.
    static constexpr quint32 kMaxFrameBytes = 16u * 1024 * 1024;
    // Frames of this size or more are allowed but logged.
    static constexpr qint64 kLargeFrameBytes = 10 * 1024 * 1024;

    // Appends every whole frame completed by `bytes` to `frames` (length-0
    // frames give none). False once a length above the cap was seen: the
    // stream is then unusable and everything fed afterwards is ignored.
    bool feed(const QByteArray &bytes, QList<QByteArray> &frames);
    bool feed(const char *bytes, qint64 count, QList<QByteArray> &frames);

    bool hasFailed() const { return m_failed; }
    // Bytes held of the frame not yet complete.
    qint64 pendingBytes() const { return m_header.size() + m_payload.size(); }

    static QByteArray frame(const QByteArray &payload);
    static quint32 readLength(const char *fourBytes);

private:
    QByteArray m_header;
    QByteArray m_payload;
    quint32 m_expected = 0;
    bool m_haveLength = false;
    bool m_failed = false;
};

} // namespace IPC
