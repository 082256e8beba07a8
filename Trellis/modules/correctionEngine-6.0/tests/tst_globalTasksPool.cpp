// The queue's order and replacement rules, the refused and bounded waits, and
// the races the pool's single state lock rules out.

#include "TaskTestSupport.h"
#include "private/GlobalTasksPool.h"

#include <QtCore/QAtomicInt>
#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <memory>
#include <new>
#include <stdexcept>

typedef QList<QPair<QString, int>> NamedPriorities;
Q_DECLARE_METATYPE(NamedPriorities)

class TestGlobalTasksPool : public QObject
{
    Q_OBJECT

private:
    // Holds the worker on a gate task so that what is pushed next queues up.
    void blockWorker(CProcessEngineJob &job, CRecorder &recorder, CGate &gate)
    {
        job.pushTask((new CTestTask(&recorder, QStringLiteral("gate"), 0))->withGate(&gate, false));
        QTRY_VERIFY(recorder.has(QStringLiteral("start:gate")));
    }

    CTestLogger m_logger;

private slots:
    void cleanup() { CGlobalTasksPool::setWaitTimeout(CGlobalTasksPool::kDefaultWaitTimeoutMs); }

    void queueOrder_data()
    {
        QTest::addColumn<QList<uint>>("priorities");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("lower value first, then arrival") << QList<uint>{600, 600, 300}
                                                         << QStringList{"t2", "t0", "t1"};
        QTest::newRow("first in first out among equals") << QList<uint>{500, 500, 500}
                                                         << QStringList{"t0", "t1", "t2"};
        QTest::newRow("installation task runs after thumbnails") << QList<uint>{0x80000000u, 905}
                                                                 << QStringList{"t1", "t0"};
        QTest::newRow("process-engine priorities") << QList<uint>{602, 601, 200, 600, 300, 501, 500}
                                                   << QStringList{"t2", "t4", "t6", "t5", "t3", "t1", "t0"};
    }
    void queueOrder()
    {
        QFETCH(QList<uint>, priorities);
        QFETCH(QStringList, expected);
        CRecorder recorder;
        CGate gate;
        CProcessEngineJob job;
        blockWorker(job, recorder, gate);
        for (int i = 0; i < priorities.size(); ++i)
            QVERIFY(job.pushTask(new CTestTask(&recorder, QStringLiteral("t%1").arg(i), int(priorities.at(i)))));
        gate.open();
        QVERIFY(job.wait());
        QStringList ran = recorder.names(QStringLiteral("run"));
        ran.removeAll(QStringLiteral("gate"));
        QCOMPARE(ran, expected);
    }

    void sameIdReplacement_data()
    {
        QTest::addColumn<NamedPriorities>("pushes"); // name "n/id" and priority
        QTest::addColumn<QStringList>("expectedRuns");
        QTest::addColumn<QStringList>("deletedUnrun");
        QTest::newRow("replacement joins the end of its group")
            << NamedPriorities{{"a/X", 600}, {"b/Y", 600}, {"c/X", 600}} << QStringList{"b", "c"} << QStringList{"a"};
        QTest::newRow("replacement takes its own priority")
            << NamedPriorities{{"a/X", 600}, {"b/Y", 300}, {"c/X", 200}} << QStringList{"c", "b"} << QStringList{"a"};
        QTest::newRow("only the same id is replaced")
            << NamedPriorities{{"a/X", 600}, {"b/Y", 600}, {"c/Z", 600}, {"d/Y", 100}}
            << QStringList{"d", "a", "c"} << QStringList{"b"};
    }
    void sameIdReplacement()
    {
        QFETCH(NamedPriorities, pushes);
        QFETCH(QStringList, expectedRuns);
        QFETCH(QStringList, deletedUnrun);
        CRecorder recorder;
        CGate gate;
        CProcessEngineJob job;
        blockWorker(job, recorder, gate);
        for (const auto &push : pushes) {
            const QStringList parts = push.first.split(QLatin1Char('/'));
            job.pushTask(new CTestTask(&recorder, parts.at(0), push.second, parts.at(1)));
        }
        // The replaced task is deleted at the push, before anything ran.
        for (const QString &name : deletedUnrun)
            QVERIFY(recorder.has(QStringLiteral("deleted:") + name));
        gate.open();
        QVERIFY(job.wait());
        QStringList ran = recorder.names(QStringLiteral("run"));
        ran.removeAll(QStringLiteral("gate"));
        QCOMPARE(ran, expectedRuns);
        for (const QString &name : deletedUnrun)
            QVERIFY(!recorder.has(QStringLiteral("start:") + name));
    }

    // Waits made by a task on the worker thread come back at once with
    // failure; the pushed task still runs afterwards.
    void waitsOnWorkerThreadAreRefused()
    {
        CRecorder recorder;
        CProcessEngineJob job;
        QAtomicInt waitResult(-1), pushResult(-1);
        m_logger.clear();
        job.pushTask((new CTestTask(&recorder, QStringLiteral("outer"), 600))
                         ->withBody([&](CProcessEngineJob *runningJob, Orvane::Progress *) {
                             waitResult.storeRelease(runningJob->wait() ? 1 : 0);
                             pushResult.storeRelease(
                                 runningJob->pushTask(new CTestTask(&recorder, QStringLiteral("inner"), 600),
                                                      QVariant(), CProcessEngineJob::PushWaitBlocking)
                                     ? 1
                                     : 0);
                         }));
        QTRY_VERIFY(recorder.has(QStringLiteral("run:inner")));
        QCOMPARE(waitResult.loadAcquire(), 0);
        QCOMPARE(pushResult.loadAcquire(), 0);
        QCOMPARE(m_logger.count(QStringLiteral("would deadlock")), 2);
        QVERIFY(job.wait());
    }

    void waitsHaveBackstop_data()
    {
        QTest::addColumn<unsigned>("mode");
        QTest::newRow("blocking push") << unsigned(CProcessEngineJob::PushWaitBlocking);
        QTest::newRow("non-blocking push") << unsigned(CProcessEngineJob::PushWaitNonBlocking);
    }
    // A task that never finishes: the waits give up at the backstop, report
    // failure and leave no dangling queued task behind.
    void waitsHaveBackstop()
    {
        QFETCH(unsigned, mode);
        CGlobalTasksPool::setWaitTimeout(200);
        m_logger.clear();
        CRecorder recorder;
        CGate gate;
        CProcessEngineJob job;
        blockWorker(job, recorder, gate);
        QVERIFY(!job.wait());
        QVERIFY(!job.pushTask(new CTestTask(&recorder, QStringLiteral("late"), 600), QVariant(), mode));
        QVERIFY(recorder.has(QStringLiteral("deleted:late")));
        QVERIFY(!job.hasQueuedTasks());
        QCOMPARE(m_logger.count(QStringLiteral("timed out")), 2);
        gate.open();
        CGlobalTasksPool::setWaitTimeout(CGlobalTasksPool::kDefaultWaitTimeoutMs);
        QVERIFY(job.wait());
        QVERIFY(!recorder.has(QStringLiteral("start:late")));
    }

    void waitingPushReturnsWhenTaskIsGone_data()
    {
        QTest::addColumn<unsigned>("mode");
        QTest::addColumn<bool>("replace");
        QTest::newRow("blocking, ran") << unsigned(CProcessEngineJob::PushWaitBlocking) << false;
        QTest::newRow("non-blocking, ran") << unsigned(CProcessEngineJob::PushWaitNonBlocking) << false;
        QTest::newRow("non-blocking, replaced") << unsigned(CProcessEngineJob::PushWaitNonBlocking) << true;
    }
    void waitingPushReturnsWhenTaskIsGone()
    {
        QFETCH(unsigned, mode);
        QFETCH(bool, replace);
        CRecorder recorder;
        CProcessEngineJob job;
        if (replace) {
            // Blocked worker; a later push with the same id (from the event
            // loop of the waiting push) replaces the awaited task.
            CGate gate;
            blockWorker(job, recorder, gate);
            QTimer::singleShot(20, &job, [&]() {
                job.pushTask(new CTestTask(&recorder, QStringLiteral("twin"), 600, QStringLiteral("X")));
                gate.open();
            });
            QVERIFY(job.pushTask(new CTestTask(&recorder, QStringLiteral("first"), 600, QStringLiteral("X")),
                                 QVariant(), mode));
            QVERIFY(recorder.has(QStringLiteral("deleted:first")));
            QVERIFY(!recorder.has(QStringLiteral("start:first")));
            QVERIFY(job.wait());
        } else {
            QVERIFY(job.pushTask(new CTestTask(&recorder, QStringLiteral("t"), 600), QVariant(), mode));
            QVERIFY(recorder.has(QStringLiteral("run:t")));
            QVERIFY(recorder.has(QStringLiteral("deleted:t")));
        }
    }

    // A task that throws anything (an allocation failure on a hostile file among them) fails
    // alone: the worker logs it, deletes it and runs the next task.
    void throwingTaskFailsAlone_data()
    {
        QTest::addColumn<int>("what");
        QTest::addColumn<QString>("logged");
        QTest::newRow("out of memory") << 0 << QStringLiteral("std::bad_alloc");
        QTest::newRow("library error") << 1 << QStringLiteral("no such strip");
        QTest::newRow("not an exception class") << 2 << QStringLiteral("unknown exception");
    }
    void throwingTaskFailsAlone()
    {
        QFETCH(int, what);
        QFETCH(QString, logged);
        CRecorder recorder;
        CProcessEngineJob job;
        m_logger.clear();
        job.pushTask((new CTestTask(&recorder, QStringLiteral("thrower"), 500))
                         ->withBody([what](CProcessEngineJob *, Orvane::Progress *) {
                             if (what == 0)
                                 throw std::bad_alloc();
                             if (what == 1)
                                 throw std::runtime_error("no such strip");
                             throw 42;
                         }));
        job.pushTask(new CTestTask(&recorder, QStringLiteral("next"), 600));
        QVERIFY(job.wait());
        QVERIFY(recorder.has(QStringLiteral("start:thrower")));
        QVERIFY(!recorder.has(QStringLiteral("run:thrower")));
        QVERIFY(recorder.has(QStringLiteral("deleted:thrower")));
        QVERIFY(recorder.has(QStringLiteral("run:next")));
        QCOMPARE(m_logger.count(QStringLiteral("\"thrower\" failed: ") + logged), 1);
    }

    // A waiter never misses a task between "taken" and "running": after
    // wait() returns, the task has always run.
    void waitNeverMissesTakenTask()
    {
        CRecorder recorder;
        CProcessEngineJob job;
        QAtomicInt runs(0);
        for (int i = 0; i < 300; ++i) {
            job.pushTask((new CTestTask(&recorder, QStringLiteral("s%1").arg(i), 600))
                             ->withBody([&runs](CProcessEngineJob *, Orvane::Progress *) { runs.ref(); }));
            QVERIFY(job.wait(i % 2 == 0));
            QCOMPARE(runs.loadAcquire(), i + 1);
        }
    }

    // A program that ends without running its event loop (no aboutToQuit), a job still holding a
    // running task and a queued one: the pool stops with the application object, before the
    // libraries' own objects go at the exit, and the process ends cleanly. Run in a child.
    void aProgramEndingWithATaskRunningEndsCleanly()
    {
        if (qEnvironmentVariableIsSet("LNVO3_POOL_EXIT_CHILD")) {
            // Destroyed at the exit, as a program's own singletons are.
            static CRecorder recorder;
            static CGate gate;
            static CProcessEngineJob job;
            job.pushTask((new CTestTask(&recorder, QStringLiteral("held"), 600))->withGate(&gate));
            job.pushTask(new CTestTask(&recorder, QStringLiteral("queued"), 600));
            QTRY_VERIFY(recorder.has(QStringLiteral("start:held")));
            return;
        }
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LNVO3_POOL_EXIT_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("aProgramEndingWithATaskRunningEndsCleanly")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAllStandardOutput();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit, output.constData());
        QVERIFY2(child.exitCode() == 0, output.constData());
    }

    // Jobs built and destroyed around running tasks, from the test's thread;
    // ThreadSanitizer checks that no job is touched after it was freed.
    void jobsDieAroundRunningTasks()
    {
        CRecorder recorder;
        QAtomicInt runs(0);
        for (int i = 0; i < 100; ++i) {
            auto job = std::make_unique<CProcessEngineJob>();
            for (int k = 0; k < 3; ++k) {
                job->pushTask((new CTestTask(&recorder, QStringLiteral("j%1.%2").arg(i).arg(k), 600 + k))
                                  ->withBody([&runs](CProcessEngineJob *runningJob, Orvane::Progress *) {
                                      runs.ref();
                                      (void)runningJob->agentProvider();
                                  }));
            }
            job.reset();
        }
        QVERIFY(runs.loadAcquire() <= 300);
    }
};

QTEST_MAIN(TestGlobalTasksPool)
#include "tst_globalTasksPool.moc"
