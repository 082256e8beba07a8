#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace IPC {

// The per-start secret of a listening endpoint, kept in the per-user
// settings store (0600 in a 0700 folder) beside its port. A connecting side
// proves with it that it may read the user's files. Never log it. Both live
// in the store itself, never in a scripted run's overlay: the peer process
// has no overlay and must find them.
namespace TcpSessionSecret {

constexpr int kSecretBytes = 32;
constexpr int kHandshakeBytes = 8 + kSecretBytes;

QString portKey(const QString &endpointName);
QString secretKey(const QString &endpointName);
// 10505 for the main program's endpoint, 10506 for any other name.
int defaultPort(const QString &endpointName);
// A stored port outside 1024..32767 gives the default.
int storedPort(const QString &endpointName);
// The stored secret, or empty when none or not 64 hex characters.
QByteArray storedSecret(const QString &endpointName);
// Draws a new secret and stores it with the port, in one sync.
QByteArray storeNewSecret(const QString &endpointName, int port);

QByteArray handshakePayload(const QByteArray &secret);
// Constant-time comparison with the expected secret.
bool isValidHandshake(const QByteArray &payload, const QByteArray &secret);

} // namespace TcpSessionSecret
} // namespace IPC
