// Where engine log records go for each pair of thresholds, and the engine
// shutdown with and without a running engine.

#include "CEutilsEngine.h"
#include "TestLogger.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtTest/QtTest>

#include <cstdarg>

namespace {

// Sends records through the engine's log callback and checks which of two targets receives them:
// Qt's message handler, captured in s_console, or the logger, captured in m_logger. Two thresholds
// held by CEutils decide the route, and they keep their values between tests, so the routing tests
// set both before logging. The last tests shut the engine down, first when it was never started
// and then while it runs, and check the state value and the logged line.
QStringList s_console;

void captureConsole(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Indexed by QtMsgType, whose numeric order puts info last, after fatal; sorting this table by
    // severity would mislabel the messages.
    static const char *const kinds[] = {"debug", "warning", "critical", "fatal", "info"};
    s_console.append(QString::fromLatin1(kinds[type]) + QLatin1Char(' ') + message);
}

// The callback takes a va_list, so this wrapper packs ordinary arguments the way a variadic caller
// would.
void engineLog(Orvane::LogLevel level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    CEutils::engineLogCallback("test", level, format, args);
    va_end(args);
}

} // namespace

class TestEngineLogBridge : public QObject
{
    Q_OBJECT

private slots:
    // The handler is process-wide, so the previous one is kept and put back once all tests are
    // done.
    void initTestCase() { m_previousHandler = qInstallMessageHandler(captureConsole); }
    void cleanupTestCase() { qInstallMessageHandler(m_previousHandler); }
    void init()
    {
        m_logger.clear();
        s_console.clear();
    }

    // Has to stay the first test: Qt Test runs slots in declaration order, and the later ones
    // change these thresholds.
    void initialThresholds()
    {
        QCOMPARE(CEutils::fileLogLevel().get(), 4);
        QCOMPARE(CEutils::consoleLogLevel().get(), 5);
        QCOMPARE(CEutils::engineLogLevel(), 4);
        QCOMPARE(CEutils::engineState().get(), 0);
    }

    // A target takes a record whose level is at least its threshold. With file 4 and console 1, a
    // debug record of level 1 reaches the console only, while an error of level 4 reaches both. A
    // threshold of 5 lies above error and turns the target off.
    void routing_data()
    {
        QTest::addColumn<int>("fileLevel");
        QTest::addColumn<int>("consoleLevel");
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("console");
        QTest::addColumn<QStringList>("logger");
        QTest::newRow("defaults: error everywhere")
            << 4 << 4 << 4 << QStringList{"critical CE ERROR: disk 7"} << QStringList{"E CE ERROR: disk 7"};
        QTest::newRow("defaults: warning dropped") << 4 << 4 << 3 << QStringList() << QStringList();
        QTest::newRow("console off: logger only")
            << 4 << 5 << 4 << QStringList() << QStringList{"E CE ERROR: disk 7"};
        QTest::newRow("console 1: debug to console only")
            << 4 << 1 << 1 << QStringList{"debug CE DEBUG: disk 7"} << QStringList();
        QTest::newRow("console 1: error to both")
            << 4 << 1 << 4 << QStringList{"critical CE ERROR: disk 7"} << QStringList{"E CE ERROR: disk 7"};
        QTest::newRow("file 2: info") << 2 << 5 << 2 << QStringList() << QStringList{"I CE INFO: disk 7"};
        QTest::newRow("file 3: warning") << 3 << 3 << 3 << QStringList{"warning CE WARNING: disk 7"}
                                         << QStringList{"W CE WARNING: disk 7"};
        // Level 9 would pass both thresholds by number, yet a level without a known name is
        // dropped.
        QTest::newRow("unknown level: nowhere") << 1 << 1 << 9 << QStringList() << QStringList();
    }
    void routing()
    {
        QFETCH(int, fileLevel);
        QFETCH(int, consoleLevel);
        QFETCH(int, level);
        QFETCH(QStringList, console);
        QFETCH(QStringList, logger);
        CEutils::fileLogLevel().set(fileLevel);
        CEutils::consoleLogLevel().set(consoleLevel);
        engineLog(level, "disk %d", 7);
        QCOMPARE(s_console, console);
        QCOMPARE(m_logger.lines(), logger);
    }

    void textIsNotExpandedAgainAndIsCut()
    {
        CEutils::fileLogLevel().set(4);
        CEutils::consoleLogLevel().set(5);
        // The percent signs arrive as an argument, so they must come out unchanged; formatting the
        // finished text once more would replace or consume them.
        engineLog(Orvane::kLogLevelError, "%s", "100%1 %2 done");
        QCOMPARE(m_logger.lines(), QStringList{"E CE ERROR: 100%1 %2 done"});

        m_logger.clear();
        // Of the 6000 characters 5000 remain. The prefix is not counted in that limit.
        const QByteArray longText(6000, 'x');
        engineLog(Orvane::kLogLevelError, "%s", longText.constData());
        QCOMPARE(m_logger.lines().size(), 1);
        QCOMPARE(m_logger.lines().first(), QStringLiteral("E CE ERROR: ") + QString(5000, QLatin1Char('x')));
    }

    void shutdownWithoutEngine()
    {
        // The second round shows that shutdown may be repeated: the state stays 0 and the line is
        // logged each time.
        for (int i = 0; i < 2; ++i) {
            CEutils::shutdownCorrectionEngine();
            QCOMPARE(CEutils::engineState().get(), 0);
        }
        QCOMPARE(m_logger.lines(), (QStringList{"D CE uninitialized", "D CE uninitialized"}));
    }

    void shutdownOfRunningEngine()
    {
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        // The engine was started directly rather than through CEutils, so the state is set by hand
        // to match before the shutdown.
        CEutils::engineState().set(1);
        CEutils::shutdownCorrectionEngine();
        QVERIFY(!Orvane::Engine::IsInitialized());
        QCOMPARE(CEutils::engineState().get(), 0);
        QCOMPARE(m_logger.count(QStringLiteral("D CE uninitialized")), 1);
    }

private:
    CTestLogger m_logger;
    QtMessageHandler m_previousHandler = nullptr;
};

QTEST_GUILESS_MAIN(TestEngineLogBridge)
#include "tst_engineLogBridge.moc"
