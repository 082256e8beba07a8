// The usage events against a loopback HTTP responder: the request layout,
// the consent gate, the session-start events and the module event.
#include "MixpanelStatisticHandler.h"

#include "HardwareCollector.h"
#include "HttpResponder.h"
#include "RecordingLogger.h"

#include "ApplicationTypes.h"
#include "IApplicationInterface.h"
#include "PhotoshopClientDataStructure.h"
#include "Settings.h"
#include "SharedUtils.h"
#include "storageLocation.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QSettings>
#include <QtGui/QGuiApplication>
#include <QtNetwork/QNetworkReply>
#include <QtTest/QtTest>

namespace {

const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");

void setPreference(const QString &key, const QString &value)
{
    QSettings preferences(ORVANE_NAMESPACE::CStorageLocation::getPreferencesFilePath(), QSettings::IniFormat);
    preferences.setValue(key, value);
}

class FakeApplication : public IApplicationInterface
{
public:
    int mode = Standalone;
    QString previous = ORVANE_NAMESPACE::g_appFinished;
    QDateTime start = QDateTime::currentDateTime();
    bool withFiles = false;
    ORVANE_NAMESPACE::PhotoshopClientDataStructure photoshop;

    int applicationMode() const override { return mode; }
    IProcessEngine *processEngine() override { return nullptr; }
    QMainWindow *mainWindow() const override { return nullptr; }
    bool isMainWindowActive() const override { return false; }
    QByteArray saveApplicationState() override { return {}; }
    void restoreApplicationState(const QByteArray &) override {}
    QString hostDisplayName() const override { return mode == Photoshop ? "Photoshop" : "Standalone"; }
    ORVANE_NAMESPACE::PhotoshopClientDataStructure *photoshopData() override { return &photoshop; }
    QDateTime startTime() const override { return start; }
    bool startedWithFiles() const override { return withFiles; }
    QString previousRunState() const override { return previous; }
};

// The product's two events, as the product handler sends them.
class TestHandler : public MixpanelStatisticHandler
{
public:
    using MixpanelStatisticHandler::MixpanelStatisticHandler;
    void sendImageSavedStatistics(QString format) override
    {
        if (ORVANE_NAMESPACE::isStatisticSent())
            sender()->sendEvent(QStringLiteral("Image saved"), {{QStringLiteral("Format"), format}}, true);
    }
    void sendAbnormalTerminationStatistics(QString instanceName, QString reason) override
    {
        if (ORVANE_NAMESPACE::isStatisticSent())
            sender()->sendEvent(QStringLiteral("Abnormal termination"),
                                {{QStringLiteral("Reason"), reason}, {QStringLiteral("Process"), instanceName}}, false);
    }
};

// The event JSON of one tracking request; null when the query does not decode.
QJsonObject eventOf(const HttpResponder::Request &request, QByteArray *json = nullptr)
{
    const QByteArray prefix = "/track/?ip=1&data=";
    if (!request.target.startsWith(prefix))
        return QJsonObject();
    const QByteArray data = QByteArray::fromPercentEncoding(request.target.mid(prefix.size()));
    const QByteArray text = QByteArray::fromBase64(data, QByteArray::AbortOnBase64DecodingErrors);
    if (json)
        *json = text;
    return QJsonDocument::fromJson(text).object();
}

} // namespace

class tst_statistics : public QObject
{
    Q_OBJECT

private:
    HttpResponder m_responder;
    CRecordingLogger m_logger;
    FakeApplication m_app;

    QList<QJsonObject> events() const
    {
        QList<QJsonObject> result;
        for (const auto &request : m_responder.requests())
            result.append(eventOf(request));
        return result;
    }

    // Lets the requests that were sent without waiting reach the responder.
    void settle(int expected)
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_responder.requests().size(), expected, 10000);
        QTest::qWait(100);
    }

private slots:
    void initTestCase()
    {
        m_responder.setAnswer("/track/", HttpResponder::Answer{200, "1"});
        setPreference(g_statisticsTrackingHostKey, m_responder.hostSetting());
        setPreference(g_statisticsProjectTokenKey, kToken);
    }

    void init()
    {
        ORVANE_NAMESPACE::setStatisticSent(true);
        m_app = FakeApplication();
        m_logger.clear();
        m_responder.clearRequests();
    }

    void requestLayout()
    {
        TestHandler handler(nullptr);
        handler.setApplication(&m_app);
        handler.sendSessionStartedStatistics();
        settle(1);
        const HttpResponder::Request request = m_responder.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(request.body.isEmpty());
        QByteArray json;
        const QJsonObject root = eventOf(request, &json);
        QVERIFY2(!root.isEmpty(), request.target.constData());
        // Indented by four spaces, names sorted, a line feed at the end.
        QCOMPARE(json, QJsonDocument(root).toJson(QJsonDocument::Indented));
        QVERIFY(json.startsWith("{\n    \"event\": \"Session Started\",\n    \"properties\": {\n        \""));
        QVERIFY(json.endsWith("}\n"));

        const QJsonObject properties = root.value(QStringLiteral("properties")).toObject();
        QCOMPARE(properties.value(QStringLiteral("Build Number")), QJsonValue(251));
        const QJsonValue time = properties.value(QStringLiteral("time"));
        QVERIFY(time.isDouble());
        QCOMPARE(time.toDouble(), std::floor(time.toDouble()));
        QVERIFY(qAbs(time.toDouble() - QDateTime::currentMSecsSinceEpoch()) < 60000);
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            if (it.key() != QLatin1String("Build Number") && it.key() != QLatin1String("time"))
                QVERIFY2(it.value().isString(), qPrintable(it.key()));
        }
        QCOMPARE(properties.value(QStringLiteral("token")).toString(), kToken);
        QCOMPARE(properties.value(QStringLiteral("Product Version")).toString(), QStringLiteral("3.1.4"));
        QCOMPARE(properties.value(QStringLiteral("Product Name")).toString(), QStringLiteral("Orvane Lineavo 3"));
        QCOMPARE(properties.value(QStringLiteral("Platform")).toString(), QStringLiteral("Linux"));
        QCOMPARE(properties.value(QStringLiteral("Instance")).toString(), QStringLiteral("Standalone"));
        QCOMPARE(properties.value(QStringLiteral("distinct_id")).toString(), ORVANE_NAMESPACE::getUserID());
        QCOMPARE(properties.value(QStringLiteral("Orvane User ID")).toString(), ORVANE_NAMESPACE::getUserID());
        QCOMPARE(properties.value(QStringLiteral("Method")).toString(), QStringLiteral("Direct launch"));
        QCOMPARE(properties.value(QStringLiteral("CPU architecture")).toString(), QStringLiteral("64-bit"));
        QCOMPARE(properties.value(QStringLiteral("Display count")).toString(), QStringLiteral("1"));
        QVERIFY(properties.contains(QStringLiteral("Display1 width")));
        QVERIFY(!properties.contains(QStringLiteral("Display2 width")));
        QVERIFY(!properties.contains(QStringLiteral("Host app version")));
        const QString memory = properties.value(QStringLiteral("Memory size")).toString();
        QVERIFY2(memory.endsWith(QLatin1String(".0")), qPrintable(memory));

        // Once per process.
        handler.sendSessionStartedStatistics();
        QTest::qWait(300);
        QCOMPARE(m_responder.requests().size(), 1);
    }

    void previousRunReported_data()
    {
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("reason");
        QTest::newRow("finished") << "finished" << "";
        QTest::newRow("started") << "started" << "Hangout";
        QTest::newRow("crashed") << "crashed" << "Crashed";
        QTest::newRow("empty") << "" << "";
    }
    void previousRunReported()
    {
        QFETCH(QString, previous);
        QFETCH(QString, reason);
        m_app.previous = previous;
        TestHandler handler(nullptr);
        handler.setApplication(&m_app);
        handler.sendSessionStartedStatistics();
        settle(reason.isEmpty() ? 1 : 2);
        QList<QJsonObject> sent = events();
        std::sort(sent.begin(), sent.end(), [](const QJsonObject &a, const QJsonObject &b) {
            return a.value("event").toString() > b.value("event").toString();
        });
        QCOMPARE(sent.first().value("event").toString(), QStringLiteral("Session Started"));
        if (!reason.isEmpty()) {
            const QJsonObject properties = sent.at(1).value("properties").toObject();
            QCOMPARE(sent.at(1).value("event").toString(), QStringLiteral("Abnormal termination"));
            QCOMPARE(properties.value("Reason").toString(), reason);
            QCOMPARE(properties.value("Process").toString(), QStringLiteral("Main app"));
        }
    }

    void sessionProperties_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("withFiles");
        QTest::addColumn<int>("startedMsAgo");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("startup");
        QTest::addColumn<QString>("hostVersion");
        // Each start lies a little later than the round figure, so a slow
        // machine's delay before the event cannot tip the rounding.
        QTest::newRow("direct, 2.3 s") << int(Standalone) << false << 2260 << "Direct launch" << "2.3" << "";
        QTest::newRow("open with, 12 ms") << int(Standalone) << true << 12 << "Open with" << "0.0" << "";
        QTest::newRow("photoshop plugin") << int(Photoshop) << false << 960 << "Plugin" << "1.0" << "24.1.0";
    }
    void sessionProperties()
    {
        QFETCH(int, mode);
        QFETCH(bool, withFiles);
        QFETCH(int, startedMsAgo);
        QFETCH(QString, method);
        QFETCH(QString, startup);
        QFETCH(QString, hostVersion);
        m_app.mode = mode;
        m_app.withFiles = withFiles;
        m_app.photoshop.setValue("HostAppVersion", std::string("24.1.0"));
        m_app.start = QDateTime::currentDateTime().addMSecs(-startedMsAgo);
        TestHandler handler(nullptr);
        handler.setApplication(&m_app);
        handler.sendSessionStartedStatistics();
        settle(1);
        const QJsonObject properties = events().first().value("properties").toObject();
        QCOMPARE(properties.value("Method").toString(), method);
        QCOMPARE(properties.value("Startup time").toString(), startup);
        QCOMPARE(properties.value("Host app version").toString(), hostVersion);
    }

    void consentGate()
    {
        ORVANE_NAMESPACE::setStatisticSent(false);
        TestHandler handler(nullptr);
        handler.setApplication(&m_app);
        handler.sendSessionStartedStatistics();
        handler.sendNewModuleInstalledStatistics({"C1", "Maker", "Model", "Lens", 1});
        handler.sendAbnormalTerminationStatistics("LNCore", "Crashed");
        QTest::qWait(300);
        QVERIFY(m_responder.requests().isEmpty());
        QVERIFY(!handler.existingSender());

        // Consent given while running: the next event goes out.
        ORVANE_NAMESPACE::setStatisticSent(true);
        handler.sendAbnormalTerminationStatistics("LNCore", "Crashed");
        settle(1);
        QCOMPARE(events().first().value("properties").toObject().value("Process").toString(), QStringLiteral("LNCore"));
    }

    void moduleInstalled_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown") << 0 << "";
        QTest::newRow("auto") << 1 << "Auto download";
        QTest::newRow("ambiguity") << 2 << "With ambiguity";
        QTest::newRow("upgrade") << 3 << "";
    }
    void moduleInstalled()
    {
        QFETCH(int, method);
        QFETCH(QString, text);
        TestHandler handler(nullptr);
        handler.setApplication(&m_app);
        // The event waits for its reply: the responder has it on return.
        QVERIFY(QMetaObject::invokeMethod(&handler, "sendNewModuleInstalledStatistics",
                                          Q_ARG(DownloadedModuleData,
                                                (DownloadedModuleData{"C100a_000", "TestCam", "Model 7", "Lens 5", method}))));
        if (text.isEmpty()) {
            QVERIFY(m_responder.requests().isEmpty());
            return;
        }
        QCOMPARE(m_responder.requests().size(), 1);
        const QJsonObject root = events().first();
        QCOMPARE(root.value("event").toString(), QStringLiteral("New module installed"));
        const QJsonObject properties = root.value("properties").toObject();
        QCOMPARE(properties.value("Method").toString(), text);
        QCOMPARE(properties.value("CAF ID").toString(), QStringLiteral("C100a_000"));
        QCOMPARE(properties.value("Lens").toString(), QStringLiteral("Lens 5"));
    }

    // "+" and "/" of the Base64 text survive the query.
    void base64SignsArriveIntact()
    {
        TestHandler handler(nullptr);
        handler.setApplication(&m_app);
        bool sawPlus = false;
        for (int pad = 0; pad < 3; ++pad) {
            const QString format = QString(pad, QLatin1Char('a')) + QStringLiteral("~~~~~~~~~~~~??>>>");
            handler.sendImageSavedStatistics(format);
            const HttpResponder::Request request = m_responder.requests().last();
            sawPlus = sawPlus || request.target.contains("%2B");
            QVERIFY(!request.target.contains('+'));
            QCOMPARE(eventOf(request).value("properties").toObject().value("Format").toString(), format);
        }
        QVERIFY(sawPlus);
    }

    void waitingEventEndsAtLimit()
    {
        HttpResponder silent;
        HttpResponder::Answer never;
        never.silent = true;
        silent.setAnswer("/track/", never);
        setPreference(g_statisticsTrackingHostKey, silent.hostSetting());
        TestHandler handler(nullptr);
        handler.setApplication(&m_app);
        handler.sendImageSavedStatistics(QStringLiteral("JPEG"));
        handler.existingSender()->setReplyTimeout(200);
        QCOMPARE(handler.existingSender()->replyTimeout(), 200);
        handler.sendImageSavedStatistics(QStringLiteral("TIFF"));
        QCOMPARE(m_logger.count(QStringLiteral("No answer to the usage event \"Image saved\" in time")), 2);
        QCOMPARE(silent.requests().size(), 2);
        setPreference(g_statisticsTrackingHostKey, m_responder.hostSetting());
    }

    // No answer recorded yet, or a mistyped host: the events are dropped,
    // nothing is kept for later.
    void unsetConsentOrMistypedHostSendsNothing()
    {
        ORVANE_NAMESPACE::CSettings().remove(QStringLiteral("OrvaneSendStat"));
        QVERIFY(!ORVANE_NAMESPACE::isStatisticConsentRecorded());
        {
            TestHandler handler(nullptr);
            handler.setApplication(&m_app);
            handler.sendSessionStartedStatistics();
            handler.sendAbnormalTerminationStatistics("LNCore", "Crashed");
            QVERIFY(!handler.existingSender());
        }

        ORVANE_NAMESPACE::setStatisticSent(true);
        setPreference(g_statisticsTrackingHostKey, QStringLiteral("http://intranet host:8080"));
        TestHandler handler(nullptr);
        handler.setApplication(&m_app);
        handler.sendAbnormalTerminationStatistics("LNCore", "Crashed");
        handler.sendImageSavedStatistics(QStringLiteral("JPEG"));
        QVERIFY(handler.existingSender());
        QCOMPARE(handler.existingSender()->trackingUrl(), QString());
        QVERIFY(handler.existingSender()->findChildren<QNetworkReply *>().isEmpty());
        QCOMPARE(m_logger.count(QStringLiteral("The host setting Statistics/TrackingHost cannot be read")), 1);
        setPreference(g_statisticsTrackingHostKey, m_responder.hostSetting());
        QVERIFY(m_responder.requests().isEmpty());
    }

    void builtInDefaults()
    {
        // Compared as text; nothing is sent.
        setPreference(g_statisticsTrackingHostKey, QString());
        setPreference(g_statisticsProjectTokenKey, QString());
        CMixpanelStatisticSender sender(CMixpanelStatisticSender::projectToken(), QStringLiteral("Standalone"), nullptr);
        QCOMPARE(sender.trackingUrl(), QStringLiteral("https://api.mixpanel.com/track/?ip=1&data="));
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(CMixpanelStatisticSender::projectToken()).hasMatch());
        QCOMPARE(sender.replyTimeout(), 10000);
        setPreference(g_statisticsTrackingHostKey, m_responder.hostSetting());
        setPreference(g_statisticsProjectTokenKey, kToken);
    }
};

int main(int argc, char *argv[])
{
    QGuiApplication application(argc, argv);
    tst_statistics test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_statistics.moc"
