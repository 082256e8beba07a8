/*
 * Keeps an endpoint's port and secret in the settings store under keys made from its name, and
 * builds and checks the handshake that carries the secret. The listening side calls
 * storeNewSecret() with its port; the connecting side reads both values back and sends
 * handshakePayload(). The secret is stored as hex text, 64 characters for 32 bytes.
 */
#include "TcpSessionSecret.h"

#include "Settings.h"

#include <QtCore/QRandomGenerator>

#include <cstring>

namespace IPC {
namespace TcpSessionSecret {

namespace {
const char kHandshakeMagic[] = "LNV3AUTH";
constexpr int kMagicBytes = 8;
constexpr int kLowestPort = 1024;
constexpr int kHighestPort = 32767;
} // namespace

QString portKey(const QString &endpointName)
{
    return QStringLiteral("server_port_") + endpointName;
}

QString secretKey(const QString &endpointName)
{
    return QStringLiteral("server_secret_") + endpointName;
}

int defaultPort(const QString &endpointName)
{
    return endpointName == QLatin1String("Orvane Lineavo 3") ? 10505 : 10506;
}

int storedPort(const QString &endpointName)
{
    // Written by the peer: read as it is on disk.
    bool ok = false;
    const int port = OrvaneUtils::CSettings::valueOnDisk(portKey(endpointName)).toInt(&ok);
    // A missing value or text that is no number clears ok and gives the default as well.
    return ok && port >= kLowestPort && port <= kHighestPort ? port : defaultPort(endpointName);
}

QByteArray storedSecret(const QString &endpointName)
{
    const QByteArray hex = OrvaneUtils::CSettings::valueOnDisk(secretKey(endpointName)).toString().toLatin1();
    if (hex.size() != 2 * kSecretBytes)
        return QByteArray();
    // fromHex() skips characters that are not hex, so damaged text would otherwise give a shorter
    // secret instead of none.
    for (const char c : hex) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return QByteArray();
    }
    return QByteArray::fromHex(hex);
}

QByteArray storeNewSecret(const QString &endpointName, int port)
{
    QByteArray secret(kSecretBytes, Qt::Uninitialized);
    // The two pointers span 8 quint32 values, which fill all 32 bytes; kSecretBytes must stay a
    // multiple of 4.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32 *>(secret.data()),
                                         reinterpret_cast<quint32 *>(secret.data() + kSecretBytes));
    // One object and one sync: a reader never sees the new secret beside the old port.
    OrvaneUtils::CSettings settings(nullptr, true);
    settings.setValue(portKey(endpointName), port);
    settings.setValue(secretKey(endpointName), QString::fromLatin1(secret.toHex()));
    settings.sync();
    return secret;
}

QByteArray handshakePayload(const QByteArray &secret)
{
    return QByteArray(kHandshakeMagic, kMagicBytes) + secret;
}

bool isValidHandshake(const QByteArray &payload, const QByteArray &secret)
{
    // The sizes keep the indexing below in range, and an empty expected secret matches no payload.
    if (payload.size() != kHandshakeBytes || secret.size() != kSecretBytes)
        return false;
    if (std::memcmp(payload.constData(), kHandshakeMagic, kMagicBytes) != 0)
        return false;
    unsigned char difference = 0;
    for (int i = 0; i < kSecretBytes; ++i)
        difference |= static_cast<unsigned char>(payload[kMagicBytes + i] ^ secret[i]);
    return difference == 0;
}

} // namespace TcpSessionSecret
} // namespace IPC
