#pragma once
// A TLS server configuration with a fresh self-signed certificate for
// 127.0.0.1, made by the openssl program. Clients cannot verify it.

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtNetwork/QSslKey>

// False when openssl is missing or fails; the test then skips.
inline bool makeSelfSignedTls(QSslConfiguration *tls)
{
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return false;
    QFile keyFile(key);
    QFile certFile(cert);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
        return false;
    *tls = QSslConfiguration::defaultConfiguration();
    tls->setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    tls->setLocalCertificate(QSslCertificate(certFile.readAll()));
    return !tls->privateKey().isNull() && !tls->localCertificate().isNull();
}
