// A byte stream as the listening side meets it: frames, the first one the
// handshake, the others envelopes holding messages.

#include "JSonProtocolData.h"
#include "TcpFrameParser.h"
#include "TcpSessionSecret.h"
#include "TransportGate.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QByteArray secret = QByteArray::fromHex(
        "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    const char *bytes = reinterpret_cast<const char *>(data);
    // Two segments, split where the first byte says: the parser must reassemble.
    const size_t split = size ? data[0] % (size + 1) : 0;
    IPC::CTcpFrameParser parser;
    QList<QByteArray> frames;
    parser.feed(bytes, qint64(split), frames);
    parser.feed(bytes + split, qint64(size - split), frames);
    for (int i = 0; i < frames.size(); ++i) {
        if (i == 0) {
            IPC::TcpSessionSecret::isValidHandshake(frames.at(i), secret);
            continue;
        }
        QString sender;
        QByteArray message;
        IPC::CTransportGate::readEnvelope(frames.at(i), &sender, &message);
        const std::unique_ptr<IPC::CProtocolData> decoded(IPC::CJSonProtocolData::fromByteArray(message));
        if (!decoded)
            continue;
        for (const QString &key : decoded->keys())
            decoded->value(key);
    }
    return 0;
}
