/*
 * Runs CExcludeUserInpuEventLoop and checks the code each run returns and what it leaves behind.
 * Because exec() blocks, whatever ends a run is scheduled beforehand, as a delayed call on the
 * loop's own slots or a zero timer, and fires once the loop turns. A positive argument to exec()
 * is a time-out in milliseconds, and 0 sets none. One object can be run several times, so nothing
 * pending from an earlier run may reach a later one.
 */
#include "DelayedCall.h"
#include "ExcludeUserInpuEventLoop.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {
// How early a coarse timer may fire: 5 % of its interval.
constexpr double kCoarseSlack = 0.95;
} // namespace

class TestExcludeUserInpuEventLoop : public QObject
{
    Q_OBJECT
private slots:
    void timeOutEndsTheRunWithZero()
    {
        CExcludeUserInpuEventLoop loop(qApp);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(loop.exec(500), 0);
        QVERIFY(clock.elapsed() >= qint64(500 * kCoarseSlack));
        // No delayed quit() may stay pending on the loop, or it would end its next run.
        QVERIFY(!CDelayedCall::isActive(&loop, "quit"));
    }

    void endingSlotsGiveTheirCodes_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<int>("expected");
        QTest::newRow("quit") << QByteArray("quit") << QVariant() << 0;
        QTest::newRow("failedQuit") << QByteArray("failedQuit") << QVariant() << 1;
        QTest::newRow("exit()") << QByteArray("exit") << QVariant() << 0;
        QTest::newRow("exit(7)") << QByteArray("exit") << QVariant(7) << 7;
    }

    void endingSlotsGiveTheirCodes()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QVariant, argument);
        QFETCH(int, expected);
        CExcludeUserInpuEventLoop loop(qApp);
        if (argument.isValid())
            CDelayedCall::invokeWithArgs(10, &loop, slot.constData(), argument, true);
        else
            CDelayedCall::invoke(10, &loop, slot.constData(), true);
        QCOMPARE(loop.exec(0), expected);
    }

    void staleTimeOutNeverEndsALaterRun()
    {
        CExcludeUserInpuEventLoop loop(qApp);
        CDelayedCall::invokeWithArgs(0, &loop, "exit", QVariant(5), true);
        QCOMPARE(loop.exec(100), 5);
        // Had the first run's time-out survived, it would end this run with 0.
        CDelayedCall::invokeWithArgs(400, &loop, "exit", QVariant(7), true);
        // The 400 ms call is due well after the first run's 100 ms limit, so a surviving time-out
        // would get here first.
        QCOMPARE(loop.exec(0), 7);
    }

    void endingALoopThatIsNotRunningDoesNothing()
    {
        CExcludeUserInpuEventLoop loop(qApp);
        loop.quit();
        loop.failedQuit();
        loop.exit(3);
        CDelayedCall::invokeWithArgs(20, &loop, "exit", QVariant(9), true);
        // A remembered exit(3) would surface here; only the call made during the run counts.
        QCOMPARE(loop.exec(), 9);
    }

    void execDuringARunReturnsMinusOne()
    {
        CExcludeUserInpuEventLoop loop(nullptr);
        int nested = 0;
        QTimer::singleShot(0, this, [&] {
            // The nested call returns at once and leaves the outer run going, which exit(2) then
            // ends.
            nested = loop.exec(0);
            loop.exit(2);
        });
        QCOMPARE(loop.exec(0), 2);
        QCOMPARE(nested, -1);
    }

    void closeRequestDuringARunIsSwallowed()
    {
        QWidget window;
        window.show();
        QVERIFY(window.isVisible());
        CExcludeUserInpuEventLoop loop(qApp);
        // A zero timer fires only when events are processed, so close() falls inside the run.
        QTimer::singleShot(0, this, [&] {
            window.close();
            loop.quit();
        });
        QCOMPARE(loop.exec(0), 0);
        QVERIFY(window.isVisible());
        // Without the run the window closes.
        window.close();
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(TestExcludeUserInpuEventLoop)
#include "tst_excludeUserInpuEventLoop.moc"
