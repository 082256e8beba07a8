// A job's pushes, stop, removal and lifetime against the running pool.

#include "TaskTestSupport.h"
#include "DelayedCall.h"
#include "TasksListPredicate.h"
#include "private/GlobalTasksPool.h"

#include <QtCore/QPointer>
#include <QtTest/QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Runs real jobs against the shared tasks pool and checks what becomes of each pushed task. Tasks
// report to a recorder as "start:", "run:", "cancelled:" and "deleted:" entries followed by their
// name, and the tests read those entries back instead of looking into the pool. A gate holds one
// task in its run, so that whatever is pushed behind it stays queued while the test stops, clears,
// filters or destroys a job. Checks that something did not happen come after a wait or an event
// loop pass, when it would already have shown.
class CNamePredicate : public ITasksListPredicate
{
public:
    explicit CNamePredicate(const QString &taskId) : m_taskId(taskId) {}
    bool matches(CBaseTask *task, const QVariant &) const override { return task->taskId() == m_taskId; }

private:
    QString m_taskId;
};

} // namespace

// The tests declare the recorder and the gate before the job, so the job is destroyed first and
// its tasks can still reach both while they end.
class TestProcessEngineJob : public QObject
{
    Q_OBJECT

private:
    // Returns once the gated task has really started, not merely been pushed. Tasks pushed after
    // this call are therefore behind a running one, which the "queued" checks of the callers rely
    // on. With `honourCancel` a cancel ends the task too; otherwise only opening the gate does.
    void blockWorker(CProcessEngineJob &job, CRecorder &recorder, CGate &gate, bool honourCancel = false,
                     const QString &name = QStringLiteral("gate"))
    {
        job.pushTask((new CTestTask(&recorder, name, 0))->withGate(&gate, honourCancel));
        QTRY_VERIFY(recorder.has(QStringLiteral("start:") + name));
    }

    // Shared by all tests of the class, so a test that counts messages clears it first.
    CTestLogger m_logger;

private slots:
    void deferredPushesCoalesce_data()
    {
        QTest::addColumn<int>("secondPushAfterMs");
        QTest::newRow("together") << 0;
        QTest::newRow("30 ms apart") << 30;
    }
    // Both tasks reach the pool one delay after the second push, in push order.
    void deferredPushesCoalesce()
    {
        // The first push is deferred, the second comes from a timer after `secondPushAfterMs`. The
        // time is then measured from the second push: if the delay still counted from the first
        // one, the "30 ms apart" row would see "a" start 30 ms sooner than the "together" row
        // does.
        QFETCH(int, secondPushAfterMs);
        CRecorder recorder;
        CProcessEngineJob job;
        // Stays -1 until the timer has fired, so the check further down shows that the second push
        // took place.
        qint64 secondPushAt = -1;
        QVERIFY(job.pushTask(new CTestTask(&recorder, QStringLiteral("a"), 500), QVariant(),
                             CProcessEngineJob::PushDeferred));
        QTimer::singleShot(secondPushAfterMs, &job, [&]() {
            secondPushAt = recorder.now();
            job.pushTask(new CTestTask(&recorder, QStringLiteral("b"), 500), QVariant(),
                         CProcessEngineJob::PushDeferred);
        });
        // Also runs the event loop, which both the single shot timer and the deferred push need in
        // order to fire.
        QTRY_COMPARE(recorder.names(QStringLiteral("run")), (QStringList{"a", "b"}));
        QVERIFY(secondPushAt >= 0);
        // Coarse timers may fire up to 5 % early.
        QVERIFY2(recorder.timeOf(QStringLiteral("start:a")) - secondPushAt >= 45,
                 qPrintable(QString::number(recorder.timeOf(QStringLiteral("start:a")) - secondPushAt)));
    }

    void waitPushesDeferredTasksAtOnce()
    {
        CRecorder recorder;
        CProcessEngineJob job;
        job.pushTask(new CTestTask(&recorder, QStringLiteral("d"), 500), QVariant(), CProcessEngineJob::PushDeferred);
        // A deferred task counts as queued although it has not reached the pool yet.
        QVERIFY(job.hasQueuedTasks());
        // Called straight after the push, so it must hand the task over itself instead of sitting
        // out the delay.
        QVERIFY(job.wait());
        QVERIFY(recorder.has(QStringLiteral("run:d")));
        // A delayed call may remain active as long as nothing is left for it to push. The name
        // must match the slot's name.
        QVERIFY(!CDelayedCall::isActive(&job, "pushPendingTasksToPool") || !job.hasQueuedTasks());
        QVERIFY(!job.hasQueuedTasks());
    }

    void stop_data()
    {
        QTest::addColumn<bool>("wait");
        QTest::newRow("with wait") << true;
        QTest::newRow("without wait") << false;
    }
    // Stop cancels the running task, drops the queued and pending ones, and
    // leaves the job usable.
    void stop()
    {
        QFETCH(bool, wait);
        CRecorder recorder;
        CGate gate;
        CProcessEngineJob job;
        // The gate is never opened in this test, so the task has to honour the cancel; otherwise
        // it would never end.
        blockWorker(job, recorder, gate, true);
        job.pushTask(new CTestTask(&recorder, QStringLiteral("queued"), 600));
        // One task waits in the pool and one still in the job's deferred list, since stop() has to
        // drop both kinds.
        job.pushTask(new CTestTask(&recorder, QStringLiteral("pending"), 600), QVariant(),
                     CProcessEngineJob::PushDeferred);
        QSignalSpy stopped(&job, &CProcessEngineJob::stopped);
        QVERIFY(job.stop(wait));
        // The signal comes exactly once and before stop() returns, in both rows.
        QCOMPARE(stopped.count(), 1);
        // Checked without retrying: the dropped tasks are already deleted when stop() returns,
        // even when it does not wait for the running one.
        QVERIFY(recorder.has(QStringLiteral("deleted:queued")));
        QVERIFY(recorder.has(QStringLiteral("deleted:pending")));
        // With wait the running task has ended by the time stop() returns. Without it the cancel
        // may still be under way, hence the retrying check that follows.
        if (wait)
            QVERIFY(recorder.has(QStringLiteral("cancelled:gate")));
        QTRY_VERIFY(recorder.has(QStringLiteral("cancelled:gate")));
        QVERIFY(job.pushTask(new CTestTask(&recorder, QStringLiteral("after"), 600)));
        QVERIFY(job.wait());
        QVERIFY(recorder.has(QStringLiteral("run:after")));
        // Checked only after a later task has run, so a dropped task that was still in the queue
        // would have started by now.
        QVERIFY(!recorder.has(QStringLiteral("start:queued")));
        QVERIFY(!recorder.has(QStringLiteral("start:pending")));
    }

    // Results already queued for the receiver arrive before stop() returns.
    void stopDeliversQueuedResults()
    {
        CRecorder recorder;
        CTestReceiver receiver;
        CProcessEngineJob job(&receiver);
        // The blocking push processes no events, so the result stays posted.
        QVERIFY(job.pushTask(new CTestTask(&recorder, QStringLiteral("r"), 600), QVariant(),
                             CProcessEngineJob::PushWaitBlocking));
        QVERIFY(receiver.received.isEmpty());
        // Called without waiting, as the delivery must not depend on the `wait` argument.
        job.stop(false);
        QCOMPARE(receiver.received, QStringList{"r"});
    }

    void clearPendingTasksLeavesRunningTask()
    {
        CRecorder recorder;
        CGate gate;
        CProcessEngineJob job;
        // The task honours a cancel so that a mistaken one would leave a "cancelled:gate" entry
        // for the last check to find.
        blockWorker(job, recorder, gate, true);
        job.pushTask(new CTestTask(&recorder, QStringLiteral("queued"), 600));
        job.clearPendingTasks();
        QVERIFY(recorder.has(QStringLiteral("deleted:queued")));
        QVERIFY(!job.hasQueuedTasks());
        QVERIFY(job.isTaskRunning());
        // Lets the running task end in the normal way; wait() would otherwise block on it.
        gate.open();
        QVERIFY(job.wait());
        QVERIFY(!recorder.has(QStringLiteral("cancelled:gate")));
    }

    void removeTasks_data()
    {
        QTest::addColumn<QString>("taskId");
        QTest::addColumn<QStringList>("deletedUnrun");
        QTest::addColumn<bool>("runningCancelled");
        // The null string stands for passing no predicate at all, which removes nothing.
        QTest::newRow("no predicate") << QString() << QStringList() << false;
        QTest::newRow("matches nothing") << QStringLiteral("none") << QStringList() << false;
        QTest::newRow("matches a queued task") << QStringLiteral("q1") << QStringList{"q1"} << false;
        // A running task is cancelled rather than deleted unrun, so the list of deleted tasks
        // stays empty in this row.
        QTest::newRow("matches the running task") << QStringLiteral("gate") << QStringList() << true;
    }
    void removeTasks()
    {
        QFETCH(QString, taskId);
        QFETCH(QStringList, deletedUnrun);
        QFETCH(bool, runningCancelled);
        CRecorder recorder;
        CGate gate;
        CProcessEngineJob job;
        CProcessEngineJob otherJob;
        blockWorker(job, recorder, gate, true);
        job.pushTask(new CTestTask(&recorder, QStringLiteral("q1"), 600));
        job.pushTask(new CTestTask(&recorder, QStringLiteral("q2"), 600));
        // Belongs to a second job and is expected to run in every row: removing tasks from one job
        // must leave the others alone.
        otherJob.pushTask(new CTestTask(&recorder, QStringLiteral("o1"), 600, QStringLiteral("q1-other")));
        std::unique_ptr<CNamePredicate> predicate;
        // Tests for null, not for empty, to tell "no predicate" from a predicate with an id.
        if (!taskId.isNull())
            predicate.reset(new CNamePredicate(taskId));
        // Succeeds in every row, also when nothing matches or no predicate is given.
        QVERIFY(job.removeTasks(predicate.get(), false));
        for (const QString &name : deletedUnrun)
            QVERIFY(recorder.has(QStringLiteral("deleted:") + name));
        if (runningCancelled)
            QTRY_VERIFY(recorder.has(QStringLiteral("cancelled:gate")));
        // Needed in the rows that leave the gated task running; the waits would not return
        // otherwise.
        gate.open();
        QVERIFY(job.wait());
        QVERIFY(otherJob.wait());
        // What should have run is everything but the removed tasks, in push order. In the "q1" row
        // the list shrinks to q2, o1, and the recorded runs, less the gate task, must equal it.
        QStringList expected{"q1", "q2", "o1"};
        for (const QString &name : deletedUnrun)
            expected.removeAll(name);
        QStringList ran = recorder.names(QStringLiteral("run"));
        ran.removeAll(QStringLiteral("gate"));
        QCOMPARE(ran, expected);
        QCOMPARE(recorder.has(QStringLiteral("cancelled:gate")), runningCancelled);
    }

    // A job destroyed while its task is queued: the task is deleted unrun,
    // without a signal to the receiver.
    void jobDestroyedWhileTaskQueued()
    {
        CRecorder recorder;
        CGate gate;
        // The running task belongs to a job of its own, so destroying the other job touches a
        // queued task and nothing else.
        CProcessEngineJob blocker;
        blockWorker(blocker, recorder, gate);
        CTestReceiver receiver;
        auto job = std::make_unique<CProcessEngineJob>(&receiver);
        job->pushTask(new CTestTask(&recorder, QStringLiteral("queued"), 600));
        job.reset();
        // Must hold as soon as the destructor has returned, while the gate is still closed.
        QVERIFY(recorder.has(QStringLiteral("deleted:queued")));
        gate.open();
        QVERIFY(blocker.wait());
        // Gives a signal that was posted by mistake the chance to reach the receiver before the
        // check that nothing arrived.
        QCoreApplication::processEvents();
        QVERIFY(!recorder.has(QStringLiteral("start:queued")));
        QVERIFY(receiver.received.isEmpty());
    }

    void jobDestroyedWhileTaskRuns_data()
    {
        QTest::addColumn<bool>("honourCancel");
        QTest::newRow("task stops on cancel") << true;
        QTest::newRow("task ignores cancel") << false;
    }
    // The destructor returns only after the running task ended; no later task
    // of the job runs. It processes no events meanwhile: its owner is being
    // destroyed, and a queued call or a timer would reach what is already gone.
    void jobDestroyedWhileTaskRuns()
    {
        QFETCH(bool, honourCancel);
        CRecorder recorder;
        CGate gate;
        auto job = std::make_unique<CProcessEngineJob>();
        blockWorker(*job, recorder, gate, honourCancel, QStringLiteral("running"));
        job->pushTask(new CTestTask(&recorder, QStringLiteral("next"), 600));
        std::atomic<bool> delivered{false};
        QObject context;
        // A probe for event processing: the posted call can set `delivered` only when this thread
        // handles its events.
        QMetaObject::invokeMethod(&context, [&delivered]() { delivered = true; }, Qt::QueuedConnection);
        // A task that ignores the cancel ends when the queued call was delivered, or
        // after a while without it.
        std::thread opener;
        // A task that ignores the cancel would keep the destructor waiting for good, so another
        // thread has to open the gate. It does so 300 ms after its start at the latest, or as soon
        // as the probe was delivered, which ends a failing run early.
        if (!honourCancel) {
            opener = std::thread([&gate, &delivered]() {
                QElapsedTimer clock;
                clock.start();
                while (!delivered && clock.elapsed() < 300)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                gate.open();
            });
        }
        job.reset();
        // Read before anything else can run the event loop, since the probe is meant to arrive
        // later on.
        const bool deliveredDuringDestruction = delivered;
        gate.open();
        // Joined before the checks: a failing check returns from the test, and destroying a
        // std::thread that is still joinable terminates the program.
        if (opener.joinable())
            opener.join();
        QVERIFY(!deliveredDuringDestruction);
        QVERIFY(recorder.has(QStringLiteral("run:running")));
        QCOMPARE(recorder.has(QStringLiteral("cancelled:running")), honourCancel);
        QVERIFY(recorder.has(QStringLiteral("deleted:next")));
        QVERIFY(!recorder.has(QStringLiteral("start:next")));
        // Shows that the probe was pending all along and was merely not handled during the
        // destruction.
        QTRY_VERIFY(delivered);
    }

    // The receiver may go away while the job's tasks keep running.
    void receiverDestroyedWhileTasksRun()
    {
        CRecorder recorder;
        auto receiver = std::make_unique<CTestReceiver>();
        CProcessEngineJob job(receiver.get());
        // Enough tasks that some are likely still to run when the receiver goes away; all 50 must
        // run regardless.
        for (int i = 0; i < 50; ++i)
            job.pushTask(new CTestTask(&recorder, QStringLiteral("t%1").arg(i), 600));
        receiver.reset();
        QVERIFY(job.wait());
        QCOMPARE(recorder.names(QStringLiteral("run")).size(), 50);
        // The job reports no receiver any more instead of a dangling pointer.
        QVERIFY(!job.receiver());
    }

    // A provider replaced while a task that holds it runs stays alive until
    // the job is idle again.
    void providerReplacedWhileTaskRuns()
    {
        CRecorder recorder;
        CGate gate;
        CProcessEngineJob job;
        // The job takes over the provider and deletes it; the recorder notes when.
        job.setAgentProvider(new CRecordingProvider(&recorder, QStringLiteral("A")));
        job.pushTask((new CTestTask(&recorder, QStringLiteral("t"), 0))->withGate(&gate, false)->usingProvider());
        QTRY_VERIFY(recorder.has(QStringLiteral("start:t")));
        // Replaces A while t, which has not used its provider yet, is held at the gate.
        job.setAgentProvider(new CRecordingProvider(&recorder, QStringLiteral("B")));
        QVERIFY(!recorder.has(QStringLiteral("providerDeleted:A")));
        gate.open();
        QVERIFY(job.wait());
        // The task keeps the provider it started with although the job already has B.
        QVERIFY2(recorder.has(QStringLiteral("providerUsed:A")), qPrintable(recorder.events().join(QLatin1Char(' '))));
        // Being idle does not free A by itself. The next replacement does, and it deletes both A,
        // kept back until then, and B, which C replaces.
        QVERIFY(!recorder.has(QStringLiteral("providerDeleted:A")));
        job.setAgentProvider(new CRecordingProvider(&recorder, QStringLiteral("C")));
        QVERIFY(recorder.has(QStringLiteral("providerDeleted:A")));
        QVERIFY(recorder.has(QStringLiteral("providerDeleted:B")));
    }

    // A blocking push returns once the pool deleted its task, also when the
    // task was cancelled (here from another thread) while it ran.
    void blockingPushOfCancelledTask()
    {
        CRecorder recorder;
        CGate gate;
        CProcessEngineJob job;
        // The pool deletes the task after its run, so this pointer is good only until then. The
        // gate stays closed, so the task cannot end before the cancel and the other thread's call
        // finds it alive.
        auto *task = (new CTestTask(&recorder, QStringLiteral("c"), 600))->withGate(&gate, true);
        std::thread canceller([&recorder, task]() {
            // Waits for the start, so that the cancel meets a running task and not a queued one.
            while (!recorder.has(QStringLiteral("start:c")))
                std::this_thread::yield();
            task->cancel();
        });
        // Blocks this thread until the task is gone, which is why the cancel has to come from
        // another one.
        QVERIFY(job.pushTask(task, QVariant(), CProcessEngineJob::PushWaitBlocking));
        canceller.join();
        QVERIFY(recorder.has(QStringLiteral("cancelled:c")));
        QVERIFY(recorder.has(QStringLiteral("deleted:c")));
    }

    // A framework exception ends the task's run with a warning; the pool goes on.
    void frameworkExceptionIsLogged()
    {
        m_logger.clear();
        CRecorder recorder;
        CProcessEngineJob job;
        job.pushTask((new CTestTask(&recorder, QStringLiteral("x"), 600))
                         ->withBody([](CProcessEngineJob *, Orvane::Progress *) {
                             throw Orvane::Exception("Target::Render", "out of tiles");
                         }));
        job.pushTask(new CTestTask(&recorder, QStringLiteral("y"), 600));
        QVERIFY(job.wait());
        QVERIFY(recorder.has(QStringLiteral("run:y")));
        // The exception leaves the body before the run is recorded, so only the start of "x" can
        // show up.
        QVERIFY(!recorder.has(QStringLiteral("run:x")));
        // The message is built from the exception's function name and its text; the trailing space
        // is part of it.
        QCOMPARE(m_logger.count(QStringLiteral("W exception of Orvane framework (Target::Render) occurred: out of tiles ")),
                 1);
    }

    void unknownPushModeRunsAsync()
    {
        m_logger.clear();
        CRecorder recorder;
        CProcessEngineJob job;
        // 7 is none of the push modes. The push is still accepted, with one message in the log,
        // and the task runs like any other.
        QVERIFY(job.pushTask(new CTestTask(&recorder, QStringLiteral("m"), 600), QVariant(), 7));
        QCOMPARE(m_logger.count(QStringLiteral("unknown push mode 7")), 1);
        QVERIFY(job.wait());
        QVERIFY(recorder.has(QStringLiteral("run:m")));
    }
};

// Supplies the application object and with it the event loop the deferred pushes need. The class
// is declared in a .cpp with Q_OBJECT, so the moc output has to be included after it.
QTEST_MAIN(TestProcessEngineJob)
#include "tst_processEngineJob.moc"
