/*
 * Turns a request message into a KDSoap call and its reply back into a plain message.
 * submitRequest() uses the host, port and action stored at that moment and builds a separate
 * client and watcher for each call, kept together in `calls`. When the watcher finishes, the reply
 * is converted, the record is dropped and responseReady() is emitted. Parallel calls share one
 * `response`, so a receiver has to read getResponse() before the next answer overwrites it.
 */
#include "SoapTransport.h"

#include <Log.h>

#include <KDSoapClient/KDSoapClientInterface.h>
#include <KDSoapClient/KDSoapMessage.h>
#include <KDSoapClient/KDSoapPendingCall.h>
#include <KDSoapClient/KDSoapPendingCallWatcher.h>
#include <KDSoapClient/KDSoapSslHandler.h>

#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtNetwork/QSslError>

#include <vector>

void CSoapMessage::setMethod(const QString &name, const QString &namespaceUri)
{
    m_methodName = name;
    m_namespace = namespaceUri;
}

void CSoapMessage::addMethodArgument(const QString &name, const QString &value)
{
    m_arguments.append(qMakePair(name, value));
}

bool CSoapMessage::hasArgument(const QString &name) const
{
    for (const auto &argument : m_arguments)
        if (argument.first == name)
            return true;
    return false;
}

// The first match wins when a name repeats. An absent name and an empty value look alike here;
// hasArgument() tells them apart.
QString CSoapMessage::argument(const QString &name) const
{
    for (const auto &argument : m_arguments)
        if (argument.first == name)
            return argument.second;
    return QString();
}

void CSoapMessage::setFault(const QString &code, const QString &text)
{
    m_fault = true;
    m_faultCode = code;
    m_faultString = text;
}

// A qualified code such as `soap:Server` does not parse as a number and gives 0, while the code
// "3" gives 3.
int CSoapMessage::transportError() const
{
    bool ok = false;
    const int error = m_fault ? m_faultCode.toInt(&ok) : 0;
    return ok ? error : 0;
}

QString CSoapMessage::toXmlString() const
{
    if (m_fault) {
        // The two-value arg() fills both places in one pass, so a `%1` inside the fault code is
        // not taken for a placeholder.
        return QStringLiteral("<Fault><faultcode>%1</faultcode><faultstring>%2</faultstring></Fault>")
            .arg(m_faultCode.toHtmlEscaped(), m_faultString.toHtmlEscaped());
    }
    QString text = QStringLiteral("<%1 xmlns=\"%2\">").arg(m_methodName, m_namespace.toHtmlEscaped());
    for (const auto &argument : m_arguments)
        text += QStringLiteral("<%1>%2</%1>").arg(argument.first, argument.second.toHtmlEscaped());
    return text + QStringLiteral("</%1>").arg(m_methodName);
}

namespace {

// KDSoap reports a failed transfer as a fault whose code is the network
// error's number; a fault sent by a service has a qualified name as its code.
CSoapMessage fromKDSoap(const KDSoapMessage &message)
{
    CSoapMessage result;
    if (message.isFault()) {
        const KDSoapValueList &children = message.childValues();
        QString code = children.child(QStringLiteral("faultcode")).value().toString();
        QString text = children.child(QStringLiteral("faultstring")).value().toString();
        if (code.isEmpty() && text.isEmpty()) {
            // SOAP 1.2 layout, or a fault KDSoap could not split.
            text = message.faultAsString();
        }
        bool transport = false;
        code.toInt(&transport);
        if (transport)
            text = QStringLiteral("Network transport error (%1): %2").arg(code, text);
        result.setFault(code, text);
        return result;
    }
    result.setMethod(message.name(), message.namespaceUri());
    // Only direct children are copied, in order, each flattened to text.
    for (const KDSoapValue &child : message.childValues())
        result.addMethodArgument(child.name(), child.value().toString());
    return result;
}

} // namespace

struct CSoapTransport::Private
{
    struct Call
    {
        std::shared_ptr<KDSoapClientInterface> client;
        QPointer<KDSoapPendingCallWatcher> watcher;
    };

    QString host;
    bool secure = true;
    int port = 0;
    QString action;
    CSoapMessage response;
    // Oldest first; abort() drops the last.
    std::vector<Call> calls;

    void drop(KDSoapPendingCallWatcher *watcher)
    {
        for (auto it = calls.begin(); it != calls.end(); ++it) {
            if (it->watcher == watcher) {
                // The watcher holds the pending call; releasing it aborts the
                // transfer. The client must outlive it, so it goes with the
                // watcher's own destruction.
                if (it->watcher) {
                    // This must come before the `destroyed` connection, which it would otherwise
                    // remove as well; it also silences a `finished` still to come.
                    QObject::disconnect(it->watcher.data(), nullptr, nullptr, nullptr);
                    std::shared_ptr<KDSoapClientInterface> client = it->client;
                    QObject::connect(it->watcher.data(), &QObject::destroyed, [client]() {});
                    // deleteLater() rather than delete, because the finished handler calls drop()
                    // from within this watcher's own signal.
                    it->watcher->deleteLater();
                }
                calls.erase(it);
                return;
            }
        }
    }
};

CSoapTransport::CSoapTransport(QObject *parent) : QObject(parent), d(new Private)
{
}

CSoapTransport::~CSoapTransport()
{
    // Pending watchers are children of this object and would otherwise be deleted after `d`, hence
    // after their clients; deleting them here lets each client outlive its watcher.
    for (auto &call : d->calls)
        delete call.watcher.data();
    d->calls.clear();
}

void CSoapTransport::setHost(const QString &host, bool secure, int port)
{
    d->host = host;
    d->secure = secure;
    d->port = port;
}

void CSoapTransport::setAction(const QString &action)
{
    d->action = action;
}

void CSoapTransport::submitRequest(const CSoapMessage &message, const QString &path)
{
    QUrl endPoint;
    endPoint.setScheme(d->secure ? QStringLiteral("https") : QStringLiteral("http"));
    endPoint.setHost(d->host);
    if (d->port > 0)
        endPoint.setPort(d->port);
    // The path needs a leading slash, because QUrl treats a relative path behind a host as
    // invalid.
    endPoint.setPath(path);

    Private::Call call;
    call.client.reset(new KDSoapClientInterface(endPoint.toString(), message.methodNamespace()));
    call.client->setSoapVersion(KDSoapClientInterface::SOAP1_1);
    // Certificate errors are logged and left unignored, so the request fails.
    auto certificateRejected = std::make_shared<bool>(false);
    connect(call.client->sslHandler(), &KDSoapSslHandler::sslErrors, this,
            [certificateRejected](KDSoapSslHandler *, const QList<QSslError> &errors) {
                *certificateRejected = *certificateRejected || !errors.isEmpty();
                for (const QSslError &error : errors)
                    ORVANE_NAMESPACE::logInfo(QStringLiteral("SSL error: ") + error.errorString());
            });

    KDSoapMessage request;
    for (const auto &argument : message.arguments())
        request.addArgument(argument.first, argument.second);
    KDSoapPendingCall pending = call.client->asyncCall(message.methodName(), request, d->action);
    call.watcher = new KDSoapPendingCallWatcher(pending, this);
    connect(call.watcher.data(), &KDSoapPendingCallWatcher::finished, this,
            [this, certificateRejected](KDSoapPendingCallWatcher *watcher) {
                d->response = fromKDSoap(watcher->returnMessage());
                // Only a fault may carry the flag. It is held by shared pointer because both
                // lambdas outlive this function.
                d->response.setCertificateRejected(d->response.isFault() && *certificateRejected);
                // Dropped before the signal, so a receiver finds this call gone from
                // hasPendingRequest() and may submit the next one at once.
                d->drop(watcher);
                emit responseReady();
            });
    d->calls.push_back(std::move(call));
}

// With A submitted before B, this drops B and A still answers. With nothing pending it does
// nothing.
void CSoapTransport::abort()
{
    if (!d->calls.empty())
        d->drop(d->calls.back().watcher);
}

bool CSoapTransport::hasPendingRequest() const
{
    return !d->calls.empty();
}

// The reference follows the stored answer, so copy the message to keep it past the next one.
const CSoapMessage &CSoapTransport::getResponse() const
{
    return d->response;
}
