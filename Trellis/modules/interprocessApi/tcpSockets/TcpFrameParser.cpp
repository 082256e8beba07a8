/*
 * Splits a byte stream into length-prefixed payloads and builds such frames. feed() works as a
 * small state machine: it gathers the four header bytes, then the payload, and keeps both in
 * members, so a frame may arrive in any number of pieces. A failed parser stays failed, since
 * nothing resets m_failed.
 */
#include "TcpFrameParser.h"

#include <cstring>

namespace IPC {

quint32 CTcpFrameParser::readLength(const char *fourBytes)
{
    // Host order: both processes run on the same machine.
    quint32 length = 0;
    std::memcpy(&length, fourBytes, sizeof length);
    return length;
}

QByteArray CTcpFrameParser::frame(const QByteArray &payload)
{
    const qint32 length = payload.size();
    QByteArray bytes(reinterpret_cast<const char *>(&length), sizeof length);
    bytes.append(payload);
    return bytes;
}

bool CTcpFrameParser::feed(const QByteArray &bytes, QList<QByteArray> &frames)
{
    return feed(bytes.constData(), bytes.size(), frames);
}

bool CTcpFrameParser::feed(const char *bytes, qint64 count, QList<QByteArray> &frames)
{
    while (!m_failed && count > 0) {
        if (!m_haveLength) {
            // Takes only what the header still lacks: with 3 bytes held and 10 given, 1 goes here
            // and 9 are left for the payload.
            const qint64 take = qMin<qint64>(4 - m_header.size(), count);
            m_header.append(bytes, int(take));
            bytes += take;
            count -= take;
            if (m_header.size() < 4)
                break;
            m_expected = readLength(m_header.constData());
            m_header.clear();
            if (m_expected > kMaxFrameBytes) {
                m_failed = true;
                break;
            }
            if (m_expected == 0)
                continue;
            m_haveLength = true;
        }
        const qint64 take = qMin<qint64>(qint64(m_expected) - m_payload.size(), count);
        m_payload.append(bytes, int(take));
        bytes += take;
        count -= take;
        if (m_payload.size() == qint64(m_expected)) {
            frames.append(m_payload);
            m_payload = QByteArray();
            m_haveLength = false;
        }
    }
    return !m_failed;
}

} // namespace IPC
