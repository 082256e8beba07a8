/*
 * Tests how the bridge chooses the logger behind the global g_logger: one handed over by the
 * caller, one loaded from the logger library, or none when logging is off. The loaded logger is
 * judged by the log file it writes, the handed-over one by a recorder that notes each call.
 * Because the bridge keeps a logger once it is set, init() clears the pointer before each test.
 */
#include "Log.h"
#include "LoggerBridge.h"
#include "SharedUtils.h"
#include "storageLocation.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>

using namespace ORVANE_NAMESPACE;

namespace {

// Sets the caller's flag while it lives and clears it when destroyed. The flag must outlive the
// probe.
class CTraceProbe : public ILoggerTrace
{
public:
    explicit CTraceProbe(bool *alive) : m_alive(alive) { *m_alive = true; }
    ~CTraceProbe() override { *m_alive = false; }

private:
    bool *m_alive;
};

// Records what the bridge does with a handed-over logger.
class CRecordingLogger : public ILoggerInterface
{
public:
    void flush() override {}
    void init(const std::string &, const std::string &, char) override { ++m_initCalls; }
    // The level goes in front of the text, the same form that logTexts() gives for files.
    void write(char level, const char *text) override { m_lines << QString(QLatin1Char(level)) + QString::fromUtf8(text); }
    // Keeps no reference of its own: the caller's pointer is the only owner.
    QSharedPointer<ILoggerTrace> trace(const char *, const char *, int) override
    {
        return QSharedPointer<ILoggerTrace>(new CTraceProbe(&m_traceAlive));
    }

    int m_initCalls = 0;
    bool m_traceAlive = false;
    QStringList m_lines;
};

// Text of the records of a log file written by the logger library.
QStringList logTexts(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A record is a time ending in Z, a number in brackets, one level letter and the text. A line
    // ending in "[12] E kept" gives "Ekept"; lines of another form are skipped.
    static const QRegularExpression record(QStringLiteral(R"(^\S+Z \[\d+\] (.) (.*)$)"));
    QStringList texts;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QRegularExpressionMatch match = record.match(QString::fromUtf8(line));
        if (match.hasMatch())
            texts << match.captured(1) + match.captured(2);
    }
    return texts;
}

} // namespace

class TestLoggerBridge : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A logger left from an earlier test would be returned again instead of a new one.
        g_logger = nullptr;
        setLoggerEnabled(true);
        setLogLevel(QStringLiteral("D"));
    }
    void cleanup() { g_logger = nullptr; }

    void loadsTheLoggerLibraryAndWritesTheHeader()
    {
        // One second of slack, because the time in the log may carry no fraction and so lie
        // slightly before the real moment.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        ILoggerInterface *logger = initLoggerForUtilsDll(nullptr, QStringLiteral("bridge"));
        QVERIFY(logger);
        QCOMPARE(g_logger, logger);
        logInfo(QStringLiteral("after the header"));
        ASSERT_X(false, QStringLiteral("checked"));

        const QStringList texts = logTexts(CStorageLocation::loggerFilesPath() + QStringLiteral("bridge.log"));
        // Four header lines and the two messages written above.
        QCOMPARE(texts.size(), 6);
        QVERIFY(texts[0].startsWith(QStringLiteral("DCurrent time (UTC): ")));
        // 21 is the length of "DCurrent time (UTC): ", level letter included, so the rest is the
        // bare time.
        const QDateTime stamp = QDateTime::fromString(texts[0].mid(21), Qt::ISODate);
        QVERIFY2(stamp.isValid() && stamp.timeSpec() == Qt::UTC, qPrintable(texts[0]));
        QVERIFY(stamp >= before && stamp <= QDateTime::currentDateTimeUtc().addSecs(1));
        QCOMPARE(texts[1], QStringLiteral("DOrvane Lineavo 3 Version: 3.1.251.0"));
        // The id itself never reaches the log.
        QCOMPARE(texts[2], QStringLiteral("DUID: ")
                               + QString::fromLatin1(QCryptographicHash::hash(getUserID().toUtf8(),
                                                                              QCryptographicHash::Sha256)
                                                         .toHex()
                                                         .left(16)));
        // The header holds only the first 16 hex digits of the hash, and the id must not appear in
        // any other line either.
        QVERIFY(!texts.join(QString()).contains(getUserID()));
        // The prefix is 13 characters long, so a larger size means that a version really follows
        // it.
        QVERIFY(texts[3].startsWith(QStringLiteral("DCE version: ")) && texts[3].size() > 13);
        QCOMPARE(texts[4], QStringLiteral("Dafter the header"));
        QVERIFY(texts[5].startsWith(QStringLiteral("EASSERT_X in ")) && texts[5].endsWith(QStringLiteral(": checked")));
    }

    void loadedLoggerTakesTheLevelSetting()
    {
        setLogLevel(QStringLiteral("Error"));
        QVERIFY(initLoggerForUtilsDll(nullptr, QStringLiteral("errors-only")));
        logInfo(QStringLiteral("dropped"));
        logError(QStringLiteral("kept"));
        // The header is written at level D, so it is dropped too and one record remains.
        QCOMPARE(logTexts(CStorageLocation::loggerFilesPath() + QStringLiteral("errors-only.log")),
                 QStringList{QStringLiteral("Ekept")});
    }

    void handedOverLoggerIsStoredAsItIs()
    {
        CRecordingLogger first;
        CRecordingLogger second;
        QCOMPARE(initLoggerForUtilsDll(&first, QStringLiteral("main")), &first);
        // The first logger wins: a later one is ignored, and so is a null pointer, which does not
        // load the library either.
        QCOMPARE(initLoggerForUtilsDll(&second, QStringLiteral("other")), &first);
        QCOMPARE(initLoggerForUtilsDll(nullptr, QStringLiteral("other")), &first);
        QCOMPARE(g_logger, &first);
        // A handed-over logger is taken as already set up, so the bridge neither initialises it
        // nor writes the header to it.
        QCOMPARE(first.m_initCalls + second.m_initCalls, 0);
        QVERIFY(first.m_lines.isEmpty() && second.m_lines.isEmpty());
    }

    void disabledLoggingSetsNoLogger()
    {
        setLoggerEnabled(false);
        CRecordingLogger logger;
        // The setting outranks the argument: even a logger handed over is not stored.
        QCOMPARE(initLoggerForUtilsDll(&logger, QStringLiteral("main")), nullptr);
        QCOMPARE(initLoggerForUtilsDll(nullptr, QStringLiteral("main")), nullptr);
        QCOMPARE(g_logger, nullptr);
        ASSERT(false);
        logError(QStringLiteral("nowhere"));
        QVERIFY(logger.m_lines.isEmpty());
    }

    void traceObjectLivesAsLongAsTheCallerHoldsIt()
    {
        // Without a logger there is no trace object, and the call must cope with that.
        QVERIFY(!logTrace(__FILE__, Q_FUNC_INFO, __LINE__));

        CRecordingLogger logger;
        QVERIFY(initLoggerForUtilsDll(&logger, QStringLiteral("main")));
        QSharedPointer<ILoggerTrace> trace = logTrace(__FILE__, Q_FUNC_INFO, __LINE__);
        QVERIFY(trace);
        QVERIFY(logger.m_traceAlive);
        trace.reset();
        // Resetting the last pointer destroys the probe, so the bridge must not keep a copy of it.
        QVERIFY(!logger.m_traceAlive);
    }
};

QTEST_GUILESS_MAIN(TestLoggerBridge)
#include "tst_loggerBridge.moc"
