// The SOAP client against KDSoap's own server on loopback, and the host
// setting rule every online service reads its host with.

#include "ServiceHost.h"
#include "ScriptedSoapServer.h"
#include "SelfSignedTls.h"
#include "SoapTransport.h"

#include <RecordingLogger.h>
#include <storageLocation.h>

#include <KDSoapClient/KDSoapMessage.h>

#include <QtCore/QSettings>

#include <QtNetwork/QSslConfiguration>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

const QString kNamespace = QStringLiteral("http://service.example/CheckForUpdates");
const QString kPath = QStringLiteral("/CheckForUpdates/WSCheckForUpdates.asmx");

// The fixture's server and the TLS server of one test are both built on this object. A test sets
// the answer or the fault here before it submits, and reads the requests that arrived from `seen`
// afterwards.
SoapScript g_script;

} // namespace

class tst_soapTransport : public QObject
{
    Q_OBJECT

private:
    ScriptedSoapServer m_server{g_script};

    // requestAndAnswer() compares the names of these arguments in this order and reads the product
    // by its index 1, so adding or moving an argument here means changing that test too.
    CSoapMessage updateRequest() const
    {
        CSoapMessage message;
        message.setMethod(QStringLiteral("FindUpdateWithNotes"), kNamespace);
        message.addMethodArgument(QStringLiteral("locale"), QStringLiteral("fr"));
        message.addMethodArgument(QStringLiteral("product"), QStringLiteral("Orvane Lineavo 3"));
        message.addMethodArgument(QStringLiteral("platform"), QStringLiteral("Mac"));
        message.addMethodArgument(QStringLiteral("version"), QStringLiteral("3.1.251.0"));
        return message;
    }

    // Sends over plain HTTP, since the second argument of setHost() is false. The action is the
    // namespace, a slash and the method name, and has to match the method set in updateRequest().
    // The answer comes later through responseReady, so callers create their spy before calling
    // this.
    void submit(CSoapTransport &transport, const QString &host, int port)
    {
        transport.setHost(host, false, port);
        transport.setAction(kNamespace + QStringLiteral("/FindUpdateWithNotes"));
        transport.submitRequest(updateRequest(), kPath);
    }

private slots:
    void initTestCase()
    {
        m_server.setPath(kPath);
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the tests ask
        // serverPort() for the real one.
        QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
    }

    // Qt Test runs this before every test function and every data row. Without it the fault set by
    // faults() would reach the tests after it, and `seen` would still hold earlier requests,
    // breaking the checks on its size.
    void init() { g_script = SoapScript(); }

    void requestAndAnswer()
    {
        // The tags and the ampersand in the notes are special characters in XML: they must be
        // escaped on the way out and come back as the same text, which the comparison further down
        // proves.
        g_script.answer = {{QStringLiteral("FindUpdateWithNotesResult"), QStringLiteral("NoError")},
                           {QStringLiteral("version"), QStringLiteral("3.2.0.0")},
                           {QStringLiteral("releaseNotes"), QStringLiteral("<b>Faster</b> & better")}};
        CSoapTransport transport;
        QSignalSpy ready(&transport, &CSoapTransport::responseReady);
        submit(transport, QStringLiteral("127.0.0.1"), m_server.serverPort());
        // Runs the event loop until the signal arrives or ten seconds pass. On a timeout QVERIFY
        // leaves the test, so the lines below can rely on an answer being there.
        QVERIFY(ready.wait(10000));

        QCOMPARE(g_script.seen.size(), 1);
        const SoapRequestSeen &seen = g_script.seen.first();
        QCOMPARE(seen.path, kPath);
        // A SOAPAction header may carry its value in double quotes. One surrounding pair is
        // removed so that the quoted and the bare form compare equal.
        QByteArray action = seen.action;
        if (action.startsWith('"') && action.endsWith('"'))
            action = action.mid(1, action.size() - 2);
        QCOMPARE(action, (kNamespace + QStringLiteral("/FindUpdateWithNotes")).toUtf8());
        QCOMPARE(seen.method, QStringLiteral("FindUpdateWithNotes"));
        QCOMPARE(seen.methodNamespace, kNamespace);
        // Collected into a list, not a set, so the comparison also fails on a changed order, a
        // duplicate or an extra argument.
        QStringList names;
        for (const auto &pair : seen.arguments)
            names << pair.first;
        QCOMPARE(names, (QStringList{QStringLiteral("locale"), QStringLiteral("product"),
                                     QStringLiteral("platform"), QStringLiteral("version")}));
        QCOMPARE(seen.arguments.at(1).second, QStringLiteral("Orvane Lineavo 3"));
        QVERIFY(!seen.argumentsQualified);

        const CSoapMessage &response = transport.getResponse();
        QVERIFY(!response.isFault());
        QCOMPARE(response.argument(QStringLiteral("FindUpdateWithNotesResult")), QStringLiteral("NoError"));
        QCOMPARE(response.argument(QStringLiteral("releaseNotes")), QStringLiteral("<b>Faster</b> & better"));
        // The scripted answer has no argument of this name, so asking for it must give false and
        // not match the similar FindUpdateWithNotesResult.
        QVERIFY(!response.hasArgument(QStringLiteral("FindUpdateResult")));
        QVERIFY(!transport.hasPendingRequest());
    }

    // One failure is reported by the server and the other arises in the client before any server
    // is reached. Both must come through responseReady as a fault, so a caller needs a single
    // error path.
    void faults_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("expectedStart");
        QTest::newRow("service fault") << true << QStringLiteral("Service down for upkeep");
        QTest::newRow("nothing listening") << false << QStringLiteral("Network transport error (");
    }
    void faults()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, expectedStart);
        // Set for both rows, but it matters only for the reachable one; in the other row no
        // request gets to the server.
        g_script.fault = true;
        CSoapTransport transport;
        QSignalSpy ready(&transport, &CSoapTransport::responseReady);
        // Port 1 on loopback stands for a port without a listener, so the connection is refused.
        submit(transport, QStringLiteral("127.0.0.1"), reachable ? m_server.serverPort() : 1);
        QVERIFY(ready.wait(10000));
        const CSoapMessage &response = transport.getResponse();
        QVERIFY(response.isFault());
        QVERIFY2(response.faultString().startsWith(expectedStart), qPrintable(response.faultString()));
        // The client's own error text has the shape "Network transport error (...): ...", so
        // besides the start, the closing bracket and colon are checked. A service fault carries
        // the server's text alone.
        if (!reachable)
            QVERIFY(response.faultString().contains(QStringLiteral("): ")));
    }

    void abortedRequestDeliversNothing()
    {
        CSoapTransport transport;
        QSignalSpy ready(&transport, &CSoapTransport::responseReady);
        submit(transport, QStringLiteral("127.0.0.1"), m_server.serverPort());
        QVERIFY(transport.hasPendingRequest());
        transport.abort();
        QVERIFY(!transport.hasPendingRequest());
        // Here the timeout is the success: the server is up and could answer, yet no signal may
        // arrive within 300 ms of the abort.
        QVERIFY(!ready.wait(300));
        // The transport stays usable.
        submit(transport, QStringLiteral("127.0.0.1"), m_server.serverPort());
        QVERIFY(ready.wait(10000));
        // The spy has counted since before the first submit, so exactly one signal means the
        // second request answered and the aborted one never did.
        QCOMPARE(ready.count(), 1);
    }

    // A certificate the client cannot verify fails the request; nothing in the
    // client can turn the check off.
    void selfSignedCertificateFails()
    {
        QSslConfiguration tls;
        if (!makeSelfSignedTls(&tls))
            QSKIP("openssl could not make a test certificate");

        // A second server is needed because the fixture's one is already listening without TLS. It
        // shares the script, so a request that got through would show up in `seen`.
        ScriptedSoapServer tlsServer(g_script);
        tlsServer.setPath(kPath);
        tlsServer.setFeatures(KDSoapServer::Ssl);
        tlsServer.setSslConfiguration(tls);
        QVERIFY(tlsServer.listen(QHostAddress::LocalHost, 0));

        CSoapTransport transport;
        QSignalSpy ready(&transport, &CSoapTransport::responseReady);
        // The submit() helper always asks for an unencrypted connection, so the steps are repeated
        // here with the secure flag set.
        transport.setHost(QStringLiteral("127.0.0.1"), true, tlsServer.serverPort());
        transport.setAction(kNamespace + QStringLiteral("/FindUpdateWithNotes"));
        transport.submitRequest(updateRequest(), kPath);
        QVERIFY(ready.wait(10000));
        QVERIFY(transport.getResponse().isFault());
        QVERIFY2(transport.getResponse().faultString().startsWith(QStringLiteral("Network transport error (")),
                 qPrintable(transport.getResponse().faultString()));
        // A refused connection would give the same start of the message; the mention of SSL shows
        // that the request failed for the intended reason.
        QVERIFY(transport.getResponse().faultString().contains(QStringLiteral("SSL"), Qt::CaseInsensitive));
        // The handshake has to fail before the request is sent, so the server must not have seen
        // any of its content.
        QVERIFY(g_script.seen.isEmpty());
    }

    void hostSettings_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("secureByDefault");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("secure");
        QTest::newRow("bare host, https default") << "updates.example.com" << true << "updates.example.com" << 0 << true;
        QTest::newRow("bare host, http default") << "updates.example.com" << false << "updates.example.com" << 0 << false;
        QTest::newRow("host:port") << "127.0.0.1:8080" << true << "127.0.0.1" << 8080 << true;
        QTest::newRow("http url wins") << "http://127.0.0.1:1" << true << "127.0.0.1" << 1 << false;
        QTest::newRow("https url wins") << "HTTPS://h.example/" << false << "h.example" << 0 << true;
        QTest::newRow("path dropped") << "http://h.example:81/some/path" << true << "h.example" << 81 << false;
        QTest::newRow("ipv6") << "[::1]:9000" << true << "::1" << 9000 << true;
        QTest::newRow("empty") << "" << true << "" << 0 << true;
        QTest::newRow("scheme only") << "https://" << true << "" << 0 << true;
        QTest::newRow("bad port") << "h.example:99999" << true << "" << 0 << true;
        QTest::newRow("user info refused") << "http://user@h.example" << true << "" << 0 << true;
    }
    void hostSettings()
    {
        QFETCH(QString, setting);
        QFETCH(bool, secureByDefault);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, secure);
        const CServiceHost parsed = CServiceHost::parse(setting, secureByDefault);
        QCOMPARE(parsed.host, host);
        QCOMPARE(parsed.isValid(), !host.isEmpty());
        // For an invalid setting only the host is defined by this test; the port and secure
        // columns of those rows are fillers and are not compared.
        if (!parsed.isValid())
            return;
        QCOMPARE(parsed.port, port);
        QCOMPARE(parsed.secure, secure);
    }

    // A host an administrator set but mistyped turns the service off (an
    // invalid host, which every service takes as off) and says so, naming
    // the key but not the value, which may hold credentials; only a key
    // left out means the built-in host.
    void mistypedHostSettingIsRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("host");
        QTest::newRow("missing") << "CheckForUpdate/HostName" << QVariant() << "builtin.example";
        // An empty value counts as not set and falls back to the built-in host without a log line,
        // whereas CServiceHost::parse() given an empty text yields an invalid host.
        QTest::newRow("empty") << "Statistics/TrackingHost" << QVariant("") << "builtin.example";
        QTest::newRow("good") << "CAF/CafModuleHost" << QVariant("http://cache.local:8080") << "cache.local";
        QTest::newRow("space in the host") << "CheckForUpdate/HostName" << QVariant("http://intranet host:8080") << "";
        QTest::newRow("user info") << "CAF/CafDownloadHost" << QVariant("http://admin@cache.local:8080") << "";
        QTest::newRow("port over 65535") << "Statistics/TrackingHost" << QVariant("cache.local:65536") << "";
        QTest::newRow("scheme only") << "ReportCourier/HostName" << QVariant("https://") << "";
        QTest::newRow("not a number") << "Web/BaseHost" << QVariant("cache.local:http") << "";
    }
    void mistypedHostSettingIsRefused()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, host);
        {
            // The inner block destroys the QSettings object before the host is read, which writes
            // the pending changes to the file.
            QSettings preferences(ORVANE_NAMESPACE::CStorageLocation::getPreferencesFilePath(), QSettings::IniFormat);
            // Removes the key left by the row before, so each row sees its own value only.
            preferences.clear();
            // The "missing" row has an invalid QVariant and writes nothing, while QVariant("") is
            // valid and stores an empty value, which keeps these two cases apart.
            if (value.isValid())
                preferences.setValue(key, value);
        }
        CRecordingLogger logger;
        const CServiceHost parsed = CServiceHost::fromPreferences(key, QStringLiteral("builtin.example"), true);
        QCOMPARE(parsed.host, host);
        QCOMPARE(parsed.isValid(), !host.isEmpty());
        // Compares the whole log, so a refused value must give exactly this one line, without the
        // value in it, and an accepted or absent one must log nothing.
        const QStringList expected = host.isEmpty()
            ? QStringList{QStringLiteral("E The host setting %1 cannot be read: the service is off").arg(key)}
            : QStringList();
        QCOMPARE(logger.lines(), expected);
    }
};

QTEST_GUILESS_MAIN(tst_soapTransport)
#include "tst_soapTransport.moc"
