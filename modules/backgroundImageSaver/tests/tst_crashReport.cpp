// After the image saver has gone: the upload of its crash report to a KDSoap
// service on loopback and the abnormal-end statistics, with the real
// lnvo3_saver beside this program.

#include "BackgroundSaver.h"
#include "DataExchangeClientSide.h"
#include "RecordingStatistics.h"

#include <DrawnPhoto.h>
#include <Settings.h>
#include <ZipCompression.h>
#include <storageLocation.h>

#include <KDSoapClient/KDSoapMessage.h>
#include <KDSoapServer/KDSoapServer.h>
#include <KDSoapServer/KDSoapServerObjectInterface.h>

#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <csignal>
#include <memory>

namespace {

// Upper limit for the save and for the saver's exit. The QTRY macros return as soon as their
// condition holds, so only a failing run waits this long.
constexpr int kWaitMs = 60000;
const QString kPath = QStringLiteral("/CollectDumpInfo/WSCollectDump.asmx");

struct Request
{
    QString method;
    QByteArray action;
    QMap<QString, QString> arguments;
};
// Requests in order of arrival. The list is global because KDSoap creates the service through
// createServerObject() and the tests get no pointer to it. init() empties it, so counts are per
// test.
QList<Request> g_requests;

class ReportService : public QObject, public KDSoapServerObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(KDSoapServerObjectInterface)
public:
    // Flattens the top-level arguments to text. A repeated name would keep only its last value.
    // The reply is the same for each call, so the sender is always told that its report was
    // accepted.
    void processRequest(const KDSoapMessage &request, KDSoapMessage &response, const QByteArray &soapAction) override
    {
        Request seen;
        seen.method = request.name();
        seen.action = soapAction;
        for (const KDSoapValue &child : request.childValues())
            seen.arguments.insert(child.name(), child.value().toString());
        g_requests.append(seen);
        response.addArgument(QStringLiteral("ReportCrashResult"), QStringLiteral("NoError"));
        response.addArgument(QStringLiteral("identifier"), QStringLiteral("uid-1"));
    }
};

class ReportServer : public KDSoapServer
{
    Q_OBJECT
public:
    QObject *createServerObject() override { return new ReportService; }
};

// The sync() writes the value to the file at once, so that a reader with its own settings object
// or in another process finds it.
void setReportHost(const QString &host)
{
    QSettings preferences(ORVANE_NAMESPACE::CStorageLocation::getPreferencesFilePath(), QSettings::IniFormat);
    preferences.setValue(QStringLiteral("ReportCourier/HostName"), host);
    preferences.sync();
}

void allowCrashReports(bool allowed)
{
    ORVANE_NAMESPACE::CSettings settings;
    settings.setValue(QStringLiteral("OrvaneSentCrashReport"), allowed ? QStringLiteral("1") : QStringLiteral("0"));
    settings.sync();
}

} // namespace

// Each test runs a real save first, ends the saver in its own way, then compares what reached
// g_requests and m_statistics. The server lasts for the whole run, while the folder and the saver
// object are new for each test.
class TestCrashReport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void crashIsUploadedOnceAndCountedAsCrashed();
    void killedSaverIsAHangupWithoutUpload();
    void withoutConsentNothingIsUploaded();
    void aHostWithoutSchemeIsSpokenToOverTls();

private:
    void saveOne(const QString &name);
    void crashTheSaver();

    ReportServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CBackgroundSaver> m_saver;
    // Handed to the saver as a plain pointer. cleanup() destroys the saver after each test, so
    // this object outlives it.
    CRecordingStatistics m_statistics;
};

void TestCrashReport::initTestCase()
{
    const QString link = Orvane_IPC_Protocol::CDataExchangeClientSide::saverProgram();
    // QFile::link() fails if the name exists, so a link left by an earlier run has to go first.
    QFile::remove(link);
    QVERIFY(QFile::link(QStringLiteral(LNVO3_SAVER), link));
    m_server.setPath(kPath);
    // Port 0 lets the system choose a free port, which init() reads back for the host setting.
    QVERIFY(m_server.listen(QHostAddress::LocalHost, 0));
}

void TestCrashReport::init()
{
    g_requests.clear();
    m_statistics.events.clear();
    // Written for each test, because the TLS test points the host elsewhere. The explicit http
    // scheme matters: this server speaks plain HTTP.
    setReportHost(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
    allowCrashReports(true);
    m_dir = std::make_unique<QTemporaryDir>();
    m_saver = std::make_unique<CBackgroundSaver>();
    m_saver->setStatisticHandler(&m_statistics);
}

void TestCrashReport::cleanup()
{
    m_saver.reset();
    m_dir.reset();
}

// A timeout here returns from this helper only; the calling test carries on with the failure
// already recorded.
void TestCrashReport::saveOne(const QString &name)
{
    const QString input = m_dir->filePath(name);
    drawnPhoto(200, 100).save(input, "JPEG");
    // The spy has to exist before the command is sent, or an early completion signal would be
    // missed.
    QSignalSpy done(m_saver.get(), &CBackgroundSaver::imageSaveCompleated);
    m_saver->sendFileProcessCommand(input, m_dir->filePath(QStringLiteral("out_") + name), Orvane::Dictionary(), 90,
                                    false, false, QString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, kWaitMs);
}

void TestCrashReport::crashTheSaver()
{
    // The finished save shows that a saver is running, so there is a process to crash.
    saveOne(QStringLiteral("a.jpg"));
    m_saver->crashDaemon();
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->client()->isSaverAlive(), kWaitMs);
}

void TestCrashReport::crashIsUploadedOnceAndCountedAsCrashed()
{
    crashTheSaver();
    // The saver's exit does not mean that the report has arrived, hence a second wait.
    QTRY_COMPARE_WITH_TIMEOUT(g_requests.size(), 1, 10000);
    QCOMPARE(m_statistics.events, QStringList{QStringLiteral("LNCore Crashed")});
    const Request &request = g_requests.first();
    QCOMPARE(request.method, QStringLiteral("ReportCrash"));
    QVERIFY(request.action.endsWith("/CollectDump/ReportCrash"));
    QCOMPARE(request.arguments.value(QStringLiteral("platform")), QStringLiteral("Mac"));
    QCOMPARE(request.arguments.value(QStringLiteral("product")), QStringLiteral("Orvane Lineavo 3"));
    QCOMPARE(request.arguments.value(QStringLiteral("version")), QStringLiteral("3.1.251.0"));

    const QString zip = m_dir->filePath(QStringLiteral("sent.zip"));
    {
        // The inner block closes the file, and so flushes it, before it is unpacked.
        QFile file(zip);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromBase64(request.arguments.value(QStringLiteral("data")).toLatin1()));
    }
    const QString unpacked = m_dir->filePath(QStringLiteral("unpacked"));
    ORVANE_NAMESPACE::DecompressFiles(zip, unpacked);
    QFile description(unpacked + QStringLiteral("/report.xml"));
    QVERIFY(description.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = description.readAll().split('\n');
    QCOMPARE(lines.size(), 10); // nine lines, each ended
    QCOMPARE(lines.at(2), QByteArray("<Product>LNCore</Product>"));
    const QStringList names = QDir(unpacked).entryList(QDir::Files);
    // "x.crash.txt" matches this pattern but not the next, which needs the name to end in
    // ".crash". The report must be packed under its text name only.
    QVERIFY2(names.filter(QRegularExpression(QStringLiteral("\\.crash\\.txt$"))).size() == 1,
             qPrintable(names.join(QLatin1String(", "))));
    QVERIFY(names.filter(QRegularExpression(QStringLiteral("\\.crash$"))).isEmpty());

    // The next ordinary end of a saver sends nothing.
    saveOne(QStringLiteral("b.jpg"));
    m_saver->closeDaemon();
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->client()->isSaverAlive(), kWaitMs);
    // Absence can't be waited for, so the event loop runs a while to let a stray upload arrive.
    // The totals below still include the crash above.
    QTest::qWait(300);
    QCOMPARE(g_requests.size(), 1);
    QCOMPARE(m_statistics.events.size(), 1);
}

void TestCrashReport::killedSaverIsAHangupWithoutUpload()
{
    saveOne(QStringLiteral("k.jpg"));
    ::kill(pid_t(m_saver->client()->lastSaverPid()), SIGKILL);
    // SIGKILL can't be caught, so the saver had no chance to handle its own end.
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->client()->isSaverAlive(), kWaitMs);
    QCOMPARE(m_statistics.events, QStringList{QStringLiteral("LNCore Hangout")});
    QTest::qWait(300);
    QVERIFY(g_requests.isEmpty());
}

void TestCrashReport::withoutConsentNothingIsUploaded()
{
    // Overrides the consent given by init(), and must do so before the crash.
    allowCrashReports(false);
    crashTheSaver();
    QTest::qWait(500);
    QVERIFY(g_requests.isEmpty());
    // Without consent the saver's crash leaves its run "started".
    QCOMPARE(m_statistics.events, QStringList{QStringLiteral("LNCore Hangout")});
    // Whatever the crash left behind stays for a later consent.
    allowCrashReports(true);
}

void TestCrashReport::aHostWithoutSchemeIsSpokenToOverTls()
{
    // A listener that only records what arrives first.
    QTcpServer raw;
    QVERIFY(raw.listen(QHostAddress::LocalHost, 0));
    QByteArray first;
    connect(&raw, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = raw.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, [&, socket] {
            if (first.isEmpty())
                first = socket->readAll();
            // Closing after the first bytes ends the handshake, so no upload can complete here.
            // Later connections leave the recorded bytes alone.
            socket->close();
        });
    });
    // Possible only after listen(), when the port is known. The missing scheme is the case under
    // test.
    setReportHost(QStringLiteral("127.0.0.1:%1").arg(raw.serverPort()));
    crashTheSaver();
    QTRY_VERIFY_WITH_TIMEOUT(!first.isEmpty(), 10000);
    // A TLS handshake record, not an HTTP request.
    QCOMPARE(quint8(first.at(0)), quint8(0x16));
    QVERIFY(!first.startsWith("POST"));
    QVERIFY(g_requests.isEmpty());
}

QTEST_MAIN(TestCrashReport)
#include "tst_crashReport.moc"
