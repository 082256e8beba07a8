/*
 * Exercises the delayed slot calls of CDelayedCall: one pending call per target and slot name,
 * kept separately for each thread that schedules. Tests schedule by slot name, let the event loop
 * turn through the QTRY macros or waitPast(), and read what CTarget recorded. To show that
 * something did not happen, waitPast() schedules a later sentinel call and waits for it, which
 * gives an unwanted call its chance first. CProbeThread repeats this with an object living in a
 * worker thread, where scheduling and queries are sent over with blocking calls. Nothing fires
 * until the scheduling thread returns to its event loop.
 */
#include "DelayedCall.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

#include <atomic>
#include <cstring>

namespace {

// How early a coarse timer may fire: 5 % of its interval.
constexpr double kCoarseSlack = 0.95;

// Records what its slots receive, in plain members without locking, since each target is scheduled
// and read on the test's own thread. Slots are found by name, so they have to stay under public
// slots for the meta-object to know them.
class CTarget : public QObject
{
    Q_OBJECT
public:
    int hits = 0;
    int ticks = 0;
    // ticks is raised from 0 before it is compared, so -1 is not reached and tick() does not
    // cancel itself unless a test sets a limit.
    int tickLimit = -1;
    // Starts as true so that the check for an inactive call passes only if hit() has run and found
    // it so.
    bool activeDuringHit = true;
    bool rescheduleOnHit = false;
    qint64 lastHitMs = -1;
    QElapsedTimer *clock = nullptr;
    QList<QVariant> received;
    QStringList order;

public slots:
    void hit()
    {
        ++hits;
        order << QStringLiteral("hit");
        activeDuringHit = CDelayedCall::isActive(this, "hit");
        if (clock)
            lastHitMs = clock->elapsed();
        if (rescheduleOnHit) {
            // Cleared first so that only one hit reschedules. The new call is due in 10 seconds,
            // long enough to be still pending when the test looks for it.
            rescheduleOnHit = false;
            CDelayedCall::invoke(10000, this, "hit", true);
        }
    }
    void other() { order << QStringLiteral("other"); }
    void tick()
    {
        ++ticks;
        // Discarding from inside the running slot is the case under test: with a limit of 3, the
        // third tick is the last.
        if (ticks == tickLimit)
            CDelayedCall::discard(this, "tick");
    }
    void withInt(int value) { received = {value}; }
    void withIntAndText(int value, const QString &text) { received = {value, text}; }
};

// Lives in a worker thread; schedules and records calls there.
class CThreadProbe : public QObject
{
    Q_OBJECT
public:
    std::atomic<int> fired{0};
    std::atomic<QThread *> firedOn{nullptr};

public slots:
    void schedule(int nMsec) { CDelayedCall::invoke(nMsec, this, "fire", true); }
    bool active() { return CDelayedCall::isActive(this, "fire"); }
    void fire()
    {
        ++fired;
        firedOn = QThread::currentThread();
    }
};

// A running worker thread with a probe living in it.
struct CProbeThread
{
    // Declared before probe and therefore destroyed after it; the destructor body has by then
    // ended the thread through stop().
    QThread thread;
    CThreadProbe probe;

    CProbeThread()
    {
        thread.start();
        probe.moveToThread(&thread);
    }
    ~CProbeThread() { stop(); }

    void schedule(int nMsec)
    {
        // Blocks until the worker has run schedule(), so the call is already pending there on
        // return. Calling this from the worker itself would deadlock.
        QMetaObject::invokeMethod(&probe, "schedule", Qt::BlockingQueuedConnection, Q_ARG(int, nMsec));
    }

    // Ends the thread; the probe stays usable from here.
    bool stop()
    {
        if (!thread.isRunning())
            return true;
        // An object can be moved only from the thread it lives in, so the worker does it. With no
        // thread, the probe gets no more events, and it can be destroyed after the worker has
        // gone.
        QMetaObject::invokeMethod(&probe, [this] { probe.moveToThread(nullptr); },
                                  Qt::BlockingQueuedConnection);
        thread.quit();
        return thread.wait(10000);
    }
};

// Waits until a fresh call of `delay` ms has fired on this thread: every call
// due earlier has had its turn by then.
void waitPast(int delay)
{
    CTarget sentinel;
    CDelayedCall::invoke(delay, &sentinel, "hit", true);
    QTRY_COMPARE_WITH_TIMEOUT(sentinel.hits, 1, 10000);
}

} // namespace

class TestDelayedCall : public QObject
{
    Q_OBJECT
private slots:
    // The requests are made without turning the event loop, so no call can fire between them
    // however slow the machine; together they span more than the delay, so only a delay
    // restarted by the last request passes the lower bound.
    void burstGivesOneCallAfterTheLastRequest()
    {
        constexpr int delay = 200;
        constexpr int requests = 5;
        CTarget target;
        QElapsedTimer clock;
        clock.start();
        target.clock = &clock;
        for (int i = 0; i < requests; ++i) {
            // Four pauses of 60 ms make 240 ms. A call timed from the first request would be due
            // at 200 ms and run as soon as the loop turns, well below the lower bound of last +
            // 190 ms.
            if (i)
                QThread::msleep(60);
            CDelayedCall::invoke(delay, &target, "hit", true);
        }
        const qint64 last = clock.elapsed();
        QVERIFY(last >= 4 * 60);
        QTRY_VERIFY_WITH_TIMEOUT(target.hits >= 1 && !CDelayedCall::isActive(&target, "hit"), 20000);
        waitPast(delay);
        QCOMPARE(target.hits, 1);
        QVERIFY(target.lastHitMs >= last + qint64(delay * kCoarseSlack));
    }

    void zeroDelayRunsAtTheNextPass()
    {
        CTarget target;
        CDelayedCall::invoke(0, &target, "hit", true);
        QCOMPARE(target.hits, 0);
        QVERIFY(CDelayedCall::isActive(&target, "hit"));
        QTRY_COMPARE(target.hits, 1);
    }

    void discardedCallsNeverRun_data()
    {
        QTest::addColumn<QByteArray>("discarded");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one slot") << QByteArray("hit") << QStringList{QStringLiteral("other")};
        QTest::newRow("every slot (null name)") << QByteArray() << QStringList();
    }

    void discardedCallsNeverRun()
    {
        QFETCH(QByteArray, discarded);
        QFETCH(QStringList, expected);
        CTarget target;
        CDelayedCall::invoke(0, &target, "hit", true);
        CDelayedCall::invoke(0, &target, "other", true);
        // constData() of a null QByteArray points to an empty string, so the null name must be
        // passed as an explicit nullptr.
        CDelayedCall::discard(&target, discarded.isNull() ? nullptr : discarded.constData());
        waitPast(50);
        QCOMPARE(target.order, expected);
        QVERIFY(!CDelayedCall::isActive(&target, "hit"));
    }

    void slotNameIsCopiedAndComparedByText()
    {
        CTarget target;
        char name[] = "hit";
        CDelayedCall::invoke(0, &target, name, true);
        std::strcpy(name, "xyz");
        // A separate buffer with the same text has to match, while the overwritten one, at the
        // address first passed, must not.
        QVERIFY(CDelayedCall::isActive(&target, QByteArray("hit").constData()));
        QVERIFY(!CDelayedCall::isActive(&target, name));
        QTRY_COMPARE(target.hits, 1);
    }

    void singleShotIsInactiveWhileItsSlotRuns()
    {
        CTarget target;
        target.rescheduleOnHit = true;
        CDelayedCall::invoke(0, &target, "hit", true);
        QTRY_COMPARE(target.hits, 1);
        QVERIFY(!target.activeDuringHit);
        QVERIFY(CDelayedCall::isActive(&target, "hit"));
        CDelayedCall::discard(&target, "hit");
        QVERIFY(!CDelayedCall::isActive(&target, "hit"));
    }

    void repeatingCallRunsUntilDiscarded()
    {
        CTarget target;
        CDelayedCall::invoke(5, &target, "tick", false);
        QTRY_VERIFY(target.ticks >= 3);
        QVERIFY(CDelayedCall::isActive(&target, "tick"));
        CDelayedCall::discard(&target, "tick");
        // No event loop runs between the discard and this reading, so any later increase would
        // come from a call that outlived it.
        const int ticks = target.ticks;
        waitPast(50);
        QCOMPARE(target.ticks, ticks);
    }

    void repeatingCallMayCancelItself()
    {
        CTarget target;
        target.tickLimit = 3;
        CDelayedCall::invoke(5, &target, "tick", false);
        QTRY_COMPARE(target.ticks, 3);
        waitPast(50);
        QCOMPARE(target.ticks, 3);
        QVERIFY(!CDelayedCall::isActive(&target, "tick"));
    }

    void reschedulingReplacesDelayAndKind()
    {
        CTarget target;
        CDelayedCall::invoke(5, &target, "tick", false);
        CDelayedCall::invoke(0, &target, "tick", true);
        QTRY_COMPARE(target.ticks, 1);
        QVERIFY(!CDelayedCall::isActive(&target, "tick"));
        waitPast(50);
        QCOMPARE(target.ticks, 1);
    }

    void negativeDelayCancelsAndSchedulesNothing()
    {
        CTarget target;
        CDelayedCall::invoke(0, &target, "hit", true);
        // Must be set up before the call that warns; the test also fails if no warning containing
        // "negative" arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("negative")));
        CDelayedCall::invoke(-1, &target, "hit", true);
        QVERIFY(!CDelayedCall::isActive(&target, "hit"));
        waitPast(20);
        QCOMPARE(target.hits, 0);
    }

    void nullTargetOrNameDoesNothing()
    {
        CTarget target;
        CDelayedCall::invoke(0, nullptr, "hit", true);
        CDelayedCall::invoke(0, &target, nullptr, true);
        QVERIFY(!CDelayedCall::isActive(nullptr, "hit"));
        QVERIFY(!CDelayedCall::isActive(&target, nullptr));
        CDelayedCall::discard(nullptr, nullptr);
        waitPast(10);
        QCOMPARE(target.hits, 0);
    }

    void argumentsMatchTheSlotByType_data()
    {
        QTest::addColumn<QByteArray>("slot");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QVariantList>("expected");
        QTest::newRow("int") << QByteArray("withInt") << QVariantList{42} << QVariantList{42};
        QTest::newRow("int and text") << QByteArray("withIntAndText")
                                      << QVariantList{7, QStringLiteral("seven")}
                                      << QVariantList{7, QStringLiteral("seven")};
        // An invalid value ends the list: the slot is looked up with one int.
        QTest::newRow("invalid ends the list") << QByteArray("withInt") << QVariantList{5, QVariant()}
                                               << QVariantList{5};
    }

    void argumentsMatchTheSlotByType()
    {
        QFETCH(QByteArray, slot);
        QFETCH(QVariantList, arguments);
        QFETCH(QVariantList, expected);
        CTarget target;
        if (arguments.size() == 1)
            CDelayedCall::invokeWithArgs(0, &target, slot.constData(), arguments[0], true);
        else
            CDelayedCall::invokeWithArgs(0, &target, slot.constData(), arguments[0], arguments[1], true);
        QTRY_COMPARE(target.received, expected);
    }

    void destroyedTargetIsNeverCalled()
    {
        auto *target = new CTarget;
        CDelayedCall::invoke(0, target, "hit", true);
        CDelayedCall::invoke(0, target, "tick", false);
        delete target;
        // Another object may take the freed address; the old calls are not its.
        CTarget successor;
        waitPast(30);
        QCOMPARE(successor.hits + successor.ticks, 0);
        QVERIFY(!CDelayedCall::isActive(&successor, "tick"));
    }

    void callsScheduledFromAWorkerRunOnItsInvoker()
    {
        CProbeThread worker;
        worker.schedule(100);
        // The worker's call is invisible to this thread's invoker...
        QVERIFY(!CDelayedCall::isActive(&worker.probe, "fire"));
        // ...and this thread's call of the same pair is independent of it.
        CDelayedCall::invoke(100, &worker.probe, "fire", true);
        // Removes only this thread's call. The worker's stays pending, so the probe fires once, on
        // the worker, and not a second time within waitPast(300).
        CDelayedCall::discard(&worker.probe, "fire");
        bool activeInWorker = false;
        QMetaObject::invokeMethod(&worker.probe, "active", Qt::BlockingQueuedConnection,
                                  Q_RETURN_ARG(bool, activeInWorker));
        QVERIFY(activeInWorker);

        QTRY_COMPARE_WITH_TIMEOUT(worker.probe.fired.load(), 1, 10000);
        QCOMPARE(worker.probe.firedOn.load(), &worker.thread);
        waitPast(300);
        QCOMPARE(worker.probe.fired.load(), 1);
    }

    void callOfAThreadThatEndsIsDropped()
    {
        CProbeThread worker;
        worker.schedule(100);
        // The worker ends with its call pending, and the call goes with it. Waiting 300 ms passes
        // the 100 ms at which it would have been due.
        QVERIFY(worker.stop());
        waitPast(300);
        QCOMPARE(worker.probe.fired.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestDelayedCall)
#include "tst_delayedCall.moc"
