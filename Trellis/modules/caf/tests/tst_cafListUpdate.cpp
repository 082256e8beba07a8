// The daily module-list query against a SOAP service on loopback, the list
// download from a loopback HTTP server, and the checked swap of the list.
#include "CafTestSupport.h"

#include "HttpResponder.h"
#include "RecordingLogger.h"
#include "ScriptedSoapServer.h"
#include "Settings.h"
#include "storageLocation.h"

#include <KDSoapClient/KDSoapMessage.h>

#include <QtCore/QSettings>
#include <QtTest/QSignalSpy>

using namespace CafTest;

namespace {

// The preferences written in initTestCase hold only scheme, host and port, so a request that
// arrives with this path got it from the manager.
const QString kPath = QStringLiteral("/CheckForUpdates/WSCheckForUpdates.asmx");

// Shared by the service, which answers from it and adds the requests to seen, and the tests, which
// assign a fresh script before init so that counts start at 0.
SoapScript g_script;

// A missing key reads as an empty string, which the tests take as "flag not set".
QString setting(const char *key)
{
    return ORVANE_NAMESPACE::CSettings().value(QLatin1String(key)).toString();
}

// Writes the preferences file, a store apart from the CSettings that setting() reads. The local
// QSettings flushes to disk when it is destroyed on return.
void setPreference(const QString &key, const QString &value)
{
    QSettings preferences(ORVANE_NAMESPACE::CStorageLocation::getPreferencesFilePath(), QSettings::IniFormat);
    preferences.setValue(key, value);
}

CafWriter::List listOfVersion(const std::string &version)
{
    CafWriter::List list;
    list.version = version;
    list.modules = {module("C100a_000", "TestCam", "Model 7")};
    return list;
}

// Builds the list as a real file and returns its bytes. A failure gives an empty array, since
// QVERIFY cannot be used in a function that returns a value. The file object is destroyed before
// the folder that holds it.
QByteArray listBytes(const std::string &version)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("served.db"));
    if (!writeList(listOfVersion(version), path))
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the slots in declared order on one manager, whose open list, stamp and flag outlive
// a test. A test therefore sets up what it depends on before it calls init.
class TestCafListUpdate : public QObject
{
    Q_OBJECT

    ScriptedSoapServer m_service{g_script};
    // Its request log grows over the whole run, so tests compare the count with one taken
    // beforehand instead of with 0.
    HttpResponder m_files;
    QTemporaryDir m_photos;

    // Opens the list of that version with no stamp, so that init queries.
    void startWithList(const std::string &version, const QList<QPair<QString, QString>> &answer)
    {
        CAFModulesManager &m = manager();
        // The list is closed before its file is replaced; init then opens the new one.
        m.unloadCafList();
        QFile::remove(CAFModulesManager::downloadedCafListFilePath());
        QFile::setPermissions(CAFModulesManager::cafListFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(writeList(listOfVersion(version)));
        ORVANE_NAMESPACE::CSettings settings;
        settings.remove(QLatin1String(CAFModulesManager::kLastCheckKey));
        // A flag left from an earlier test, with the download just removed, would send init down
        // the path that aPendingFlagWithoutADownload covers.
        settings.remove(QLatin1String(CAFModulesManager::kReplaceRequestKey));
        g_script = SoapScript();
        g_script.answer = answer;
        m.init();
        // Init must leave the old list open; callers then wait for the effect of the service's
        // answer. A failed check here returns only from this helper, not from the test.
        QCOMPARE(m.cafListVersion(), QString::fromStdString(version));
    }

    // Version and address are independent: a test can offer a version that is not newer together
    // with an address that would work.
    QList<QPair<QString, QString>> newer(const QString &version, const QString &url)
    {
        return {{QStringLiteral("FindUpdateResult"), QStringLiteral("NoError")},
                {QStringLiteral("newVersion"), version},
                {QStringLiteral("downloadURL"), url}};
    }

    COrvaneImageWrapperPtr openSomeImage()
    {
        const QString path = m_photos.filePath(QStringLiteral("open.jpg"));
        if (!QFile::exists(path))
            drawnPhoto(64, 64).save(path, "JPEG");
        return openImage(path);
    }

private slots:
    void initTestCase()
    {
        m_service.setPath(kPath);
        // Port 0 lets the system pick a free port, so the host preference can be written only
        // after listen has succeeded.
        QVERIFY(m_service.listen(QHostAddress::LocalHost, 0));
        setPreference(QLatin1String(CAFModulesManager::kModuleHostKey),
                      QStringLiteral("http://127.0.0.1:%1").arg(m_service.serverPort()));
        setPreference(QLatin1String(CAFModulesManager::kDownloadHostKey), m_files.hostSetting());
        QDir().mkpath(CAFModulesManager::modulesFolder());
    }

    // Also runs after each data row. A download that does not open stays pending even so, which is
    // why startWithList clears the flag and the file itself.
    void cleanup() { manager().applyPendingCafListReplacement(); }

    void theQueryAndItsStamp()
    {
        // The stamp is stored in whole seconds. One taken at 10:00:00.700 reads back as 10:00:00
        // and would seem older than the start of the test without this second of slack.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        startWithList("1.0.9.0", {{QStringLiteral("FindUpdateResult"), QStringLiteral("NoUpdate")}});
        QTRY_COMPARE(g_script.seen.size(), 1);
        const SoapRequestSeen &seen = g_script.seen.first();
        QCOMPARE(seen.path, kPath);
        QCOMPARE(seen.method, QStringLiteral("FindUpdate"));
        QCOMPARE(seen.methodNamespace, QStringLiteral("http://updates.orvanelabs.com/CheckForUpdates"));
        // A list of pairs, not a map, so the order of the arguments is checked as well as their
        // values. The version is that of the open list.
        const QList<QPair<QString, QString>> expected{{QStringLiteral("product"), QStringLiteral("CAFList1010")},
                                                      {QStringLiteral("platform"), QStringLiteral("Mac")},
                                                      {QStringLiteral("version"), QStringLiteral("1.0.9.0")}};
        QCOMPARE(seen.arguments, expected);
        const QDateTime stamp = QDateTime::fromString(setting(CAFModulesManager::kLastCheckKey), Qt::ISODate);
        QVERIFY(stamp.isValid());
        QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTime());
    }

    void atMostOneQueryADay_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<int>("requests");
        // The rows lie an hour to either side of a full day, so the time the tests take cannot tip
        // a verdict. A stamp in the future counts as recent, an unreadable one as no stamp.
        const QDateTime now = QDateTime::currentDateTime();
        QTest::newRow("23 hours old") << now.addSecs(-23 * 3600).toString(Qt::ISODate) << 0;
        QTest::newRow("25 hours old") << now.addSecs(-25 * 3600).toString(Qt::ISODate) << 1;
        QTest::newRow("in the future") << now.addSecs(3600).toString(Qt::ISODate) << 0;
        QTest::newRow("unreadable") << "yesterday" << 1;
    }
    void atMostOneQueryADay()
    {
        QFETCH(QString, stamp);
        QFETCH(int, requests);
        CAFModulesManager &m = manager();
        m.unloadCafList();
        g_script = SoapScript();
        ORVANE_NAMESPACE::CSettings().setValue(QLatin1String(CAFModulesManager::kLastCheckKey), stamp);
        m.init();
        // A request, when one goes out, is answered well within this.
        QTRY_COMPARE_WITH_TIMEOUT(g_script.seen.size(), requests, 5000);
        // Where 0 requests are expected, the wait above ends at once because 0 already matches.
        // This pause runs the event loop so that an unwanted request, or a second one, has time to
        // show.
        QTest::qWait(200);
        QCOMPARE(g_script.seen.size(), requests);
    }

    void aNewerListIsSwappedInAtOnce()
    {
        m_files.setAnswer("/lists/new.db", {200, listBytes("1.0.10.0")});
        startWithList("1.0.9.0", newer(QStringLiteral("1.0.10.0"), m_files.url(QStringLiteral("/lists/new.db")).toString()));
        QTRY_COMPARE(manager().cafListVersion(), QStringLiteral("1.0.10.0"));
        QVERIFY(manager().isCafListLoaded());
        // A completed swap clears the request flag and leaves no downloaded file behind.
        QVERIFY(setting(CAFModulesManager::kReplaceRequestKey).isEmpty());
        QVERIFY(!QFile::exists(CAFModulesManager::downloadedCafListFilePath()));
    }

    void aListThatIsNotNewerIsNotDownloaded()
    {
        const int before = m_files.requests().size();
        QSignalSpy detected(&manager(), &CAFModulesManager::detectedNewCafListVersion);
        startWithList("1.0.9.0", newer(QStringLiteral("1.0.9.0"), m_files.url(QStringLiteral("/lists/new.db")).toString()));
        // wait() needs a signal emitted after it starts, so the detection has to come from the
        // event loop and not from within init.
        QVERIFY(detected.wait());
        QCOMPARE(detected.first().at(0).toString(), QStringLiteral("1.0.9.0"));
        QCOMPARE(detected.first().at(1).toString(), QStringLiteral("1.0.9.0"));
        // The signal is emitted for an equal version too; only the download is left out.
        QCOMPARE(m_files.requests().size(), before);
    }

    void aListOffTheHostsIsIgnored_data()
    {
        // %1 becomes the port of the file server. The first row has the right port on a wrong
        // address, the second the right address with a wrong port, so host and port must both
        // match.
        QTest::addColumn<QString>("url");
        QTest::newRow("another host") << "http://127.0.0.2:%1/lists/new.db";
        QTest::newRow("another port") << "http://127.0.0.1:1/lists/new.db";
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("https on the port of an http host") << "ftp://127.0.0.1:%1/lists/new.db";
    }
    void aListOffTheHostsIsIgnored()
    {
        QFETCH(QString, url);
        const int before = m_files.requests().size();
        CRecordingLogger logger;
        // The offered version is newer, so the address alone can stop the download.
        startWithList("1.0.9.0", newer(QStringLiteral("1.0.10.0"), url.arg(m_files.port())));
        QTRY_COMPARE(logger.count(QStringLiteral("Ignored a module-list address off the service host")), 1);
        QCOMPARE(m_files.requests().size(), before);
        QVERIFY(!QFile::exists(CAFModulesManager::downloadedCafListFilePath()));
        QCOMPARE(manager().cafListVersion(), QStringLiteral("1.0.9.0"));
    }

    // A download that finishes under an open image waits for the next open;
    // one that does not open as a list never replaces the current one.
    void pendingReplacement_data()
    {
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<bool>("swapped");
        QTest::newRow("a valid list") << listBytes("1.0.10.0") << true;
        QTest::newRow("version of three groups") << listBytes("1.0.9") << false;
        QTest::newRow("random bytes") << QByteArray(4096, '\x5a') << false;
    }
    void pendingReplacement()
    {
        QFETCH(QByteArray, served);
        QFETCH(bool, swapped);
        m_files.setAnswer("/lists/pending.db", {200, served});
        const COrvaneImageWrapperPtr image = openSomeImage();
        QVERIFY(image);
        CAFModulesManager &m = manager();
        m.unloadCafList();
        QFile::setPermissions(CAFModulesManager::cafListFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(writeList(listOfVersion("1.0.9.0")));
        ORVANE_NAMESPACE::CSettings().remove(QLatin1String(CAFModulesManager::kLastCheckKey));
        g_script = SoapScript();
        g_script.answer = newer(QStringLiteral("1.0.10.0"), m_files.url(QStringLiteral("/lists/pending.db")).toString());
        m.init();
        // The image is set before the event loop can deliver the service's answer, so the download
        // ends with an image open. The local pointer keeps that image alive to the end of the
        // test.
        m.setCurrentImage(true, image);
        QTRY_COMPARE(setting(CAFModulesManager::kReplaceRequestKey), QStringLiteral("true"));
        QCOMPARE(m.cafListVersion(), QStringLiteral("1.0.9.0"));

        // The next open swaps before matching; a bad download stays pending.
        CRecordingLogger logger;
        // Called directly, this swaps even though the image is still current. After a bad download
        // the old list must be open again, with flag and file left in place.
        m.applyPendingCafListReplacement();
        QCOMPARE(m.cafListVersion(), swapped ? QStringLiteral("1.0.10.0") : QStringLiteral("1.0.9.0"));
        QVERIFY(m.isCafListLoaded());
        QCOMPARE(setting(CAFModulesManager::kReplaceRequestKey), swapped ? QString() : QStringLiteral("true"));
        QCOMPARE(logger.count(QStringLiteral("downloaded corrupted caf list!!!")), swapped ? 0 : 1);
        QCOMPARE(QFile::exists(CAFModulesManager::downloadedCafListFilePath()), !swapped);
    }

    void aPendingFlagWithoutADownload()
    {
        CAFModulesManager &m = manager();
        m.unloadCafList();
        QFile::remove(CAFModulesManager::downloadedCafListFilePath());
        ORVANE_NAMESPACE::CSettings().setValue(QLatin1String(CAFModulesManager::kReplaceRequestKey), QStringLiteral("true"));
        CRecordingLogger logger;
        m.init();
        QCOMPARE(logger.count(QStringLiteral("New caf list should be exists!!!")), 1);
        QVERIFY(m.isCafListLoaded());
        // Taken away before cleanup, which would otherwise find the flag with no file to go with
        // it.
        ORVANE_NAMESPACE::CSettings().remove(QLatin1String(CAFModulesManager::kReplaceRequestKey));
    }
};

LNVO3_CAF_TEST_MAIN(TestCafListUpdate)
#include "tst_cafListUpdate.moc"
