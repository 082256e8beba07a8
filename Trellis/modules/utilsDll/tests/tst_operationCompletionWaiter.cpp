/*
 * Exercises waiters that hold up the caller until a signal arrives or the time runs out. The
 * waiter is built on the sender before the operation starts, so a signal that comes before
 * startWaiting() is not lost. The result of startWaiting() says only whether a completion came;
 * whether the operation succeeded is asked separately.
 */
#include "DelayedCall.h"
#include "OperationCompletionWaiter.h"

#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

#include <memory>

using namespace ORVANE_NAMESPACE;

namespace {

// Generous: only a broken waiter comes near it.
constexpr int kSafetyTimeoutMs = 20000;

// Has signals and no behaviour, so each test decides when the operation ends and with what result.
class COperation : public QObject
{
    Q_OBJECT
signals:
    void completed();
    void fileSaveCompleted(bool ok);
};

} // namespace

class TestOperationCompletionWaiter : public QObject
{
    Q_OBJECT
private slots:
    void signalBeforeTheWaitCompletesAtOnce_data()
    {
        QTest::addColumn<bool>("success");
        QTest::newRow("success") << true;
        QTest::newRow("failure") << false;
    }

    void signalBeforeTheWaitCompletesAtOnce()
    {
        QFETCH(bool, success);
        COperation operation;
        COperationCompletionWaiterWithResult waiter(&operation, SIGNAL(fileSaveCompleted(bool)));
        emit operation.fileSaveCompleted(success);
        bool otherEventRan = false;
        // A zero timer fires on the next pass of an event loop, which makes it a probe for whether
        // startWaiting() ran one.
        QTimer::singleShot(0, this, [&otherEventRan] { otherEventRan = true; });
        QVERIFY(waiter.startWaiting(kSafetyTimeoutMs));
        // No loop ran: the queued timer is still pending.
        QVERIFY(!otherEventRan);
        // A failed operation has completed too: the wait above returns true in both rows, and only
        // this value differs.
        QCOMPARE(waiter.isOperationSuccess(), success);
        QVERIFY(!waiter.isTimedOut());
        // Lets the timer fire while the variable that its lambda refers to still exists.
        QTRY_VERIFY(otherEventRan);
    }

    void laterSignalEndsTheWait()
    {
        COperation operation;
        // The leading 2 is what the SIGNAL macro puts before a signature, so this text means the
        // same as SIGNAL(fileSaveCompleted(bool)).
        COperationCompletionWaiterWithResult waiter(&operation, "2fileSaveCompleted(bool)");
        CDelayedCall::invokeWithArgs(20, &operation, "fileSaveCompleted", QVariant(true), true);
        QVERIFY(waiter.startWaiting(kSafetyTimeoutMs));
        QVERIFY(waiter.isOperationSuccess());
    }

    void signalFromAnotherThreadArrivesQueued()
    {
        COperation operation;
        COperationCompletionWaiter waiter(&operation, SIGNAL(completed()));
        std::unique_ptr<QThread> thread(QThread::create([&operation] { emit operation.completed(); }));
        thread->start();
        QVERIFY(waiter.startWaiting(kSafetyTimeoutMs));
        QVERIFY(waiter.isCompleted());
        // The thread has to end before its QThread object is destroyed; destroying one that still
        // runs aborts the program.
        QVERIFY(thread->wait(10000));
    }

    void plainWaiterOnATimer()
    {
        QTimer timer;
        timer.setSingleShot(true);
        // Connected before the timer starts, so the timeout can't come too early to be noticed.
        COperationCompletionWaiter waiter(&timer, "2timeout()");
        timer.start(10);
        QVERIFY(waiter.startWaiting());
        QVERIFY(waiter.isCompleted());
    }

    void timeOutReportsFailure()
    {
        COperation silent;
        COperationCompletionWaiterWithResult waiter(&silent, SIGNAL(fileSaveCompleted(bool)));
        QVERIFY(!waiter.startWaiting(50));
        QVERIFY(waiter.isTimedOut());
        QVERIFY(!waiter.isCompleted());
        QVERIFY(!waiter.isOperationSuccess());

        // A completion that comes after all is still taken by a new wait.
        emit silent.fileSaveCompleted(true);
        // The signal arrived while no wait was running. The new wait finds it and also clears the
        // timed-out state that the first wait left.
        QVERIFY(waiter.startWaiting(50));
        QVERIFY(!waiter.isTimedOut());
        QVERIFY(waiter.isOperationSuccess());
    }

    void waiterWithoutSenderCompletesThroughItsSlot()
    {
        COperationCompletionWaiter waiter;
        // With no sender to connect to, the completion is delivered by calling the waiter's slot
        // by name from the event loop.
        CDelayedCall::invoke(10, &waiter, "onOperationCompleted", true);
        QVERIFY(waiter.startWaiting(kSafetyTimeoutMs));
    }
};

QTEST_GUILESS_MAIN(TestOperationCompletionWaiter)
#include "tst_operationCompletionWaiter.moc"
