/*
 * Answers SOAP calls from one script shared by reference and logs what came in.
 * createServerObject() gives KDSoap an object bound to that script, and both of its entry points
 * end in processRequestWithPath(), so a test can change the answer between calls and read `seen`
 * afterwards.
 */
#include "ScriptedSoapServer.h"

#include <KDSoapClient/KDSoapMessage.h>
#include <KDSoapServer/KDSoapServerObjectInterface.h>

namespace {

class ScriptedSoapObject : public QObject, public KDSoapServerObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(KDSoapServerObjectInterface)
public:
    ScriptedSoapObject(SoapScript &script, const QString &ownPath) : m_script(script), m_ownPath(ownPath) {}

    // KDSoap calls this one for the server's own path, the next for others.
    void processRequest(const KDSoapMessage &request, KDSoapMessage &response, const QByteArray &soapAction) override
    {
        processRequestWithPath(request, response, soapAction, m_ownPath);
    }
    void processRequestWithPath(const KDSoapMessage &request, KDSoapMessage &response, const QByteArray &soapAction,
                                const QString &path) override
    {
        SoapRequestSeen seen;
        seen.path = path;
        seen.action = soapAction;
        seen.method = request.name();
        seen.methodNamespace = request.namespaceUri();
        for (const KDSoapValue &child : request.childValues()) {
            seen.arguments.append(qMakePair(child.name(), child.value().toString()));
            // Sticky: one argument with a namespace is enough to set it for the whole request.
            seen.argumentsQualified = seen.argumentsQualified || !child.namespaceUri().isEmpty();
        }
        // Recorded before the fault branch, so requests answered with a fault are logged too.
        m_script.seen.append(seen);
        // The flag is not cleared here; requests keep failing until the test resets it.
        if (m_script.fault) {
            response.createFaultMessage(QStringLiteral("soap:Server"), QStringLiteral("Service down for upkeep"),
                                        KDSoap::SOAP1_1);
            return;
        }
        for (const auto &pair : m_script.answer)
            response.addArgument(pair.first, pair.second);
    }

private:
    // No lock guards the script, so requests must be processed on the thread that reads it.
    SoapScript &m_script;
    const QString m_ownPath;
};

} // namespace

ScriptedSoapServer::ScriptedSoapServer(SoapScript &script, QObject *parent) : KDSoapServer(parent), m_script(script) {}

QObject *ScriptedSoapServer::createServerObject()
{
    return new ScriptedSoapObject(m_script, path());
}

#include "ScriptedSoapServer.moc"
