// The crash report on its own: report.xml, the archive's entries, the reply
// handling against KDSoap's server on loopback, and what destruction deletes.
#include "ZipCrashReport.h"

#include "BaseCrashParser.h"
#include "RecordingLogger.h"
#include "SoapTransport.h"
#include "storageLocation.h"

#include <KDSoapClient/KDSoapMessage.h>
#include <KDSoapServer/KDSoapServer.h>
#include <KDSoapServer/KDSoapServerObjectInterface.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QtCore/QDir>
#include <QtXml/QDomDocument>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using ORVANE_NAMESPACE::CStorageLocation;
using ORVANE_NAMESPACE::CZipCrashReport;

namespace {

const QString kPath = QStringLiteral("/CollectDumpInfo/WSCollectDump.asmx");
// The arguments of the next reply, in order. A test fills it before it submits the request, and
// ServiceObject reads it when the request arrives.
QList<QPair<QString, QString>> g_answer;

// Makes the missing parent folders first and reports a short write as a failure, so callers can
// wrap it in QVERIFY.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Turns "*.crash" files into "*.txt" ones, as the real parser does.
class TextParser : public CBaseCrashParser
{
public:
    QString convertToText(const QString &reportPath) override
    {
        // Logs and report.xml pass through under their own path, so prepareReport() packs them as
        // they are.
        if (!reportPath.endsWith(QLatin1String(".crash")))
            return reportPath;
        QFile in(reportPath);
        if (!in.open(QIODevice::ReadOnly))
            return reportPath;
        // Cuts the six characters of ".crash": "saver-1.crash" becomes "saver-1.txt".
        const QString text = reportPath.left(reportPath.size() - 6) + QStringLiteral(".txt");
        writeFile(text, "converted: " + in.readAll());
        in.close();
        // prepareReport() deletes only the paths it was given back, so an original left here would
        // remain in the temporary folder and fail the check that it is empty.
        QFile::remove(reportPath);
        return text;
    }
    QString reportFileExtension() const override { return QStringLiteral(".crash"); }
};

// Maps entry names to contents. An archive that cannot be opened gives an empty map, which the
// callers' comparisons then report. QMap sorts its keys, so the order of entries inside the zip
// does not matter.
QMap<QString, QByteArray> archiveEntries(const QString &path)
{
    QMap<QString, QByteArray> entries;
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        return entries;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        if (file.open(QIODevice::ReadOnly))
            entries.insert(zip.getCurrentFileName(), file.readAll());
    }
    return entries;
}

} // namespace

// Answers any request with the pairs in g_answer, whatever method or arguments it carries. KDSoap
// finds the interface through qobject_cast, which is why Q_INTERFACES is needed.
class ServiceObject : public QObject, public KDSoapServerObjectInterface
{
    Q_OBJECT
    Q_INTERFACES(KDSoapServerObjectInterface)
public:
    void processRequest(const KDSoapMessage &, KDSoapMessage &response, const QByteArray &) override
    {
        for (const auto &pair : g_answer)
            response.addArgument(pair.first, pair.second);
    }
};

class ServiceServer : public KDSoapServer
{
    Q_OBJECT
public:
    QObject *createServerObject() override { return new ServiceObject; }
};

class tst_zipCrashReport : public QObject
{
    Q_OBJECT

private:
    CRecordingLogger m_logger;
    TextParser m_parser;

private slots:
    // Runs before each test and data row. Leftover files in the temporary folder would be packed
    // into the next archive and change its entries. The CStorageLocation getters create a missing
    // folder when asked, so removing one here does not hinder the report.
    void init()
    {
        m_logger.clear();
        QDir(CStorageLocation::crashTempFilesPath()).removeRecursively();
        QDir(CStorageLocation::crashFilesPath()).removeRecursively();
        QDir(CStorageLocation::loggerFilesPath()).removeRecursively();
        QDir().mkpath(CStorageLocation::crashFilesPath());
    }

    void archiveHoldsDescriptionLogsAndConvertedReports()
    {
        QVERIFY(writeFile(CStorageLocation::loggerFilesPath() + "/lnvo3.log", "log line\n"));
        QVERIFY(writeFile(CStorageLocation::loggerFilesPath() + "/.lnvo3.log.swp", "hidden"));
        // Put straight into the temporary folder, where prepareReport() expects crash reports to
        // be waiting; only the logs are copied there.
        QVERIFY(writeFile(CStorageLocation::crashTempFilesPath() + "/saver-1.crash", "stack"));
        CZipCrashReport report(QStringLiteral("LNCore"), &m_parser, QString(), QString());
        report.prepareReport();
        const QMap<QString, QByteArray> entries = archiveEntries(report.zipFilePath());
        // A hidden entry of the log folder is neither copied nor packed.
        QCOMPARE(entries.keys(), (QStringList{"lnvo3.log", "report.xml", "saver-1.txt"}));
        QCOMPARE(entries.value("lnvo3.log"), QByteArray("log line\n"));
        QCOMPARE(entries.value("saver-1.txt"), QByteArray("converted: stack"));

        const QByteArray xml = entries.value("report.xml");
        // The file must start with the XML declaration itself, without a UTF-8 byte order mark.
        QVERIFY(!xml.startsWith("\xEF\xBB\xBF"));
        QVERIFY(xml.endsWith("</OrvaneCrashReport>\n"));
        const QList<QByteArray> lines = xml.split('\n');
        // Splitting at the line ends gives a tenth, empty piece after the last one.
        QCOMPARE(lines.size(), 10); // nine lines, each ended
        QCOMPARE(lines.at(0), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"));
        QCOMPARE(lines.at(2), QByteArray("<Product>LNCore</Product>"));
        QCOMPARE(lines.at(3), QByteArray("<Version>3.1.251.0</Version>"));
        QCOMPARE(lines.at(6), QByteArray("<Email></Email>"));
        QCOMPARE(lines.at(7), QByteArray("<Comments></Comments>"));
        // The temporary folder is emptied once the archive is written, and nothing hidden was left in it.
        QVERIFY(QDir(CStorageLocation::crashTempFilesPath())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
    }

    // Values with markup or line breaks keep the file well formed and nine lines long.
    void valuesAreEscaped()
    {
        // The product has each character that toHtmlEscaped replaces, and the comment has a line
        // break and a closing tag that would end its element early.
        CZipCrashReport report(QStringLiteral("A<B>&\"C\""), &m_parser, QStringLiteral("me@example.org"),
                               QStringLiteral("first line\nsecond </Comments>"));
        report.prepareReport();
        const QByteArray xml = archiveEntries(report.zipFilePath()).value("report.xml");
        const QList<QByteArray> lines = xml.split('\n');
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines.at(2), QByteArray("<Product>A&lt;B&gt;&amp;&quot;C&quot;</Product>"));
        QCOMPARE(lines.at(7), QByteArray("<Comments>first line&#10;second &lt;/Comments&gt;</Comments>"));
        QDomDocument document;
        QVERIFY(document.setContent(xml));
        // The parser turns "&#10;" and the entities back, so a reader of the file gets the comment
        // as it was typed.
        QCOMPARE(document.documentElement().firstChildElement("Comments").text(),
                 QStringLiteral("first line\nsecond </Comments>"));
    }

    void replyGivesResult_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("withIdentifier");
        QTest::addColumn<bool>("sent");
        // The identifier is optional: without it the report still counts as sent, and the log line
        // ends after "UID ".
        QTest::newRow("NoError, no identifier") << "NoError" << false << true;
        QTest::newRow("NoError with identifier") << "NoError" << true << true;
        // The result code is compared with case, so this reply counts as not sent although it has
        // an identifier.
        QTest::newRow("case differs") << "noerror" << true << false;
        QTest::newRow("other code") << "Rejected" << true << false;
    }
    void replyGivesResult()
    {
        QFETCH(QString, result);
        QFETCH(bool, withIdentifier);
        QFETCH(bool, sent);
        ServiceServer server;
        server.setPath(kPath);
        // Port 0 lets the system pick a free one, which serverPort() gives to the transport below.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        g_answer = {{QStringLiteral("ReportCrashResult"), result}};
        if (withIdentifier)
            g_answer.append({QStringLiteral("identifier"), QStringLiteral("R-42")});

        // Made with new because the report deletes itself after the reply; the QPointer turns null
        // when that happens.
        QPointer<CZipCrashReport> report =
            new CZipCrashReport(QStringLiteral("LNCore"), &m_parser, QString(), QString());
        report->prepareReport();
        // The spy has to exist before the request goes out, or it could miss the signal.
        QSignalSpy outcome(report.data(), &CZipCrashReport::resultOfSend);
        CSoapMessage message;
        message.setMethod(QStringLiteral("ReportCrash"), QStringLiteral("http://services.example/CollectDump"));
        message.addMethodArgument(QStringLiteral("data"), QStringLiteral("AAAA"));
        report->transport().setHost(QStringLiteral("127.0.0.1"), false, server.serverPort());
        report->transport().submitRequest(message, kPath);
        QVERIFY(outcome.wait(10000));
        QCOMPARE(outcome.first().first().toBool(), sent);
        // Exactly one UID line for an accepted reply and none for a refused one, even if that
        // reply has an identifier.
        QCOMPARE(m_logger.count(QStringLiteral("Crash Report UID ") + (withIdentifier ? "R-42" : "")), sent ? 1 : 0);
        // The deletion is deferred to the event loop, so the report may still exist right after
        // the signal.
        QTRY_VERIFY(report.isNull()); // deletes itself after the result
    }

    // Destruction deletes this class's archives and leaves the courier's queue.
    void destructionKeepsOtherArchives()
    {
        const QString folder = CStorageLocation::crashFilesPath();
        const QString queued = folder + "/crash-20261217055500-4242-1.zip";
        // Has the prefix and ending of this class's archives, so it goes too, although another
        // report would have made it; the queued name starts with "crash-" and stays.
        const QString older = folder + "/CrashReport_20261216010101.zip";
        QVERIFY(writeFile(queued, "queued"));
        QVERIFY(writeFile(older, "older"));
        QString own;
        {
            CZipCrashReport report(QStringLiteral("LNCore"), &m_parser, QString(), QString());
            report.prepareReport();
            // The path is copied out while the report exists, and the check below proves there was
            // an archive to delete. The end of this block runs the destructor.
            own = report.zipFilePath();
            QVERIFY(QFile::exists(own));
        }
        QVERIFY(!QFile::exists(own));
        QVERIFY(!QFile::exists(older));
        QVERIFY(QFile::exists(queued));
    }
};

// Runs under a QCoreApplication: the loopback server and the deferred deletion need an event loop,
// but no display.
QTEST_GUILESS_MAIN(tst_zipCrashReport)
#include "tst_zipCrashReport.moc"
