#pragma once
// A small SOAP 1.1 client over KDSoap: a message of one qualified method with
// unqualified text arguments, posted to a host and path, answered through
// responseReady(). Transport failures come back as faults whose text is
// "Network transport error (<code>): <text>". TLS certificates are always
// checked; a certificate error fails the request. GUI thread only.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>

#include <memory>

class CSoapMessage
{
public:
    void setMethod(const QString &name, const QString &namespaceUri);
    void addMethodArgument(const QString &name, const QString &value);

    QString methodName() const { return m_methodName; }
    QString methodNamespace() const { return m_namespace; }
    // Request arguments, or the response's method children, in order.
    const QList<QPair<QString, QString>> &arguments() const { return m_arguments; }
    bool hasArgument(const QString &name) const;
    QString argument(const QString &name) const;

    bool isFault() const { return m_fault; }
    QString faultCode() const { return m_faultCode; }
    QString faultString() const { return m_faultString; }
    // For a transfer that failed, its network error (a QNetworkReply::NetworkError);
    // 0 for a fault the service sent, or no fault.
    int transportError() const;
    void setFault(const QString &code, const QString &text);
    // The transfer failed because the peer's certificate was refused; other
    // TLS handshake failures (no TLS on the other end, no common protocol)
    // leave it false.
    bool certificateRejected() const { return m_certificateRejected; }
    void setCertificateRejected(bool rejected) { m_certificateRejected = rejected; }

    // Readable text of the message, for debug logs.
    QString toXmlString() const;

private:
    QString m_methodName;
    QString m_namespace;
    QList<QPair<QString, QString>> m_arguments;
    bool m_fault = false;
    QString m_faultCode;
    QString m_faultString;
    bool m_certificateRejected = false;
};

class CSoapTransport : public QObject
{
    Q_OBJECT
public:
    explicit CSoapTransport(QObject *parent = nullptr);
    ~CSoapTransport() override;

    // port 0: the scheme's default.
    void setHost(const QString &host, bool secure, int port = 0);
    void setAction(const QString &action);
    // Returns at once; each request is answered on its own through responseReady().
    void submitRequest(const CSoapMessage &message, const QString &path);
    // Drops the most recent pending request; it delivers nothing.
    void abort();
    bool hasPendingRequest() const;

    // The last answer received.
    const CSoapMessage &getResponse() const;

signals:
    void responseReady();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
