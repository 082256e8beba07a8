// After the application's aboutToQuit() the pool accepts nothing: every push
// is refused and its task deleted at once, and no wait waits.

#include "TaskTestSupport.h"
#include "private/GlobalTasksPool.h"

#include <QtTest/QtTest>

// Quits the pool once and then checks that each way of pushing is refused. The first function
// emits the application's aboutToQuit() with one task running and one queued; the pool is one
// instance per process and stays off, so the remaining tests start from that state. They share one
// recorder, and their task names differ so that entries do not mix.
class TestTaskPoolShutdown : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before the other test functions, which need the pool to have shut down
    // already.
    void initTestCase()
    {
        // A task queued behind a running one when the application quits.
        CGate gate;
        CProcessEngineJob job;
        // The gate is never opened, so only the cancel at shutdown can end this task.
        job.pushTask((new CTestTask(&m_recorder, QStringLiteral("running"), 0))->withGate(&gate, true));
        QTRY_VERIFY(m_recorder.has(QStringLiteral("start:running")));
        job.pushTask(new CTestTask(&m_recorder, QStringLiteral("queued"), 600));
        QVERIFY(CGlobalTasksPool::instance().isActive());
        // Emits the signal while the event loop stays usable. The checks that follow do not retry:
        // the running task has been cancelled and the queued one deleted when this call returns.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QVERIFY(!CGlobalTasksPool::instance().isActive());
        QVERIFY(m_recorder.has(QStringLiteral("cancelled:running")));
        QVERIFY(m_recorder.has(QStringLiteral("deleted:queued")));
        QVERIFY(!m_recorder.has(QStringLiteral("start:queued")));
    }

    void pushAfterQuitIsRefused_data()
    {
        QTest::addColumn<unsigned>("mode");
        QTest::newRow("async") << unsigned(CProcessEngineJob::PushAsync);
        QTest::newRow("wait blocking") << unsigned(CProcessEngineJob::PushWaitBlocking);
        QTest::newRow("wait non-blocking") << unsigned(CProcessEngineJob::PushWaitNonBlocking);
        QTest::newRow("deferred") << unsigned(CProcessEngineJob::PushDeferred);
    }
    void pushAfterQuitIsRefused()
    {
        QFETCH(unsigned, mode);
        CProcessEngineJob job;
        // The mode's number goes into the name, so each row looks for the deletion of its own
        // task.
        const QString name = QStringLiteral("late%1").arg(mode);
        QVERIFY(!job.pushTask(new CTestTask(&m_recorder, name, 600), QVariant(), mode));
        QVERIFY(m_recorder.has(QStringLiteral("deleted:") + name));
        QVERIFY(!job.hasQueuedTasks());
        // Waiting and stopping report success although the push was refused, as nothing is left to
        // wait for.
        QVERIFY(job.wait());
        QVERIFY(job.stop(true));
    }

    void batchAfterQuitIsDeleted()
    {
        CProcessEngineJob job;
        CTaskPairList tasks{qMakePair(static_cast<CBaseTask *>(new CTestTask(&m_recorder, "b1", 600)), QVariant()),
                            qMakePair(static_cast<CBaseTask *>(new CTestTask(&m_recorder, "b2", 600)), QVariant())};
        // The pool takes over the tasks even when it refuses them: it deletes both and empties the
        // caller's list, so the caller must not delete them again.
        QVERIFY(!CGlobalTasksPool::instance().pushTasks(&job, tasks));
        QVERIFY(tasks.isEmpty());
        QVERIFY(m_recorder.has(QStringLiteral("deleted:b1")));
        QVERIFY(m_recorder.has(QStringLiteral("deleted:b2")));
    }

private:
    CRecorder m_recorder;
};

QTEST_MAIN(TestTaskPoolShutdown)
#include "tst_taskPoolShutdown.moc"
