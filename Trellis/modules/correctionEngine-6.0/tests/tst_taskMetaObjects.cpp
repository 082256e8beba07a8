// What other code connects to or invokes by name on the task classes, the
// job, the pool and its worker.

#include "BaseProcessEngineTask.h"
#include "ProcessEngineJob.h"
#include "private/GlobalTasksPool.h"

#include <QtCore/QMetaMethod>
#include <QtTest/QtTest>

// Guards the names that string-based connects and invokeMethod calls look up at run time, where a
// renamed or retyped method would still compile and fail only when used. A table lists a class's
// meta-object, a signature and the expected kind, and one test function looks up each row; a
// second test pins two base classes. The declaration below lets a meta-object pointer travel
// through a test data column.
Q_DECLARE_METATYPE(const QMetaObject *)

class TestTaskMetaObjects : public QObject
{
    Q_OBJECT

private slots:
    void methods_data()
    {
        QTest::addColumn<const QMetaObject *>("metaObject");
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<int>("type");
        // Kept as int to match the "type" column, since QFETCH needs exactly the type the column
        // was declared with.
        const int signal = QMetaMethod::Signal;
        const int slot = QMetaMethod::Slot;
        // Signatures are written in Qt's normalized form, without spaces and with const references
        // reduced to the plain type, because the lookup compares the text. A `const QString &`
        // parameter is thus found as `QString`.
        QTest::newRow("task cancel flag") << &CBaseTask::staticMetaObject << QByteArray("setCancelFlag(bool)") << slot;
        QTest::newRow("task cancel") << &CBaseTask::staticMetaObject << QByteArray("cancel()") << slot;
        QTest::newRow("processing started") << &CBaseImageProcessingTask::staticMetaObject
                                            << QByteArray("processingStarted(const void*)") << signal;
        QTest::newRow("processing error") << &CBaseImageProcessingTask::staticMetaObject
                                          << QByteArray("processingError(const void*,int,QString)") << signal;
        QTest::newRow("processing finished") << &CBaseImageProcessingTask::staticMetaObject
                                             << QByteArray("processingFinished(const void*)") << signal;
        QTest::newRow("job stopped") << &CProcessEngineJob::staticMetaObject << QByteArray("stopped()") << signal;
        QTest::newRow("job deferred push") << &CProcessEngineJob::staticMetaObject
                                           << QByteArray("pushPendingTasksToPool()") << slot;
        // Both spellings of wait must be found: a call by name without arguments looks up
        // "wait()", not the form with the flag.
        QTest::newRow("job wait with flag") << &CProcessEngineJob::staticMetaObject << QByteArray("wait(bool)") << slot;
        QTest::newRow("job wait") << &CProcessEngineJob::staticMetaObject << QByteArray("wait()") << slot;
        QTest::newRow("job clear") << &CProcessEngineJob::staticMetaObject << QByteArray("clearPendingTasks()") << slot;
        QTest::newRow("pool quit") << &CGlobalTasksPool::staticMetaObject << QByteArray("onAppQuit()") << slot;
        QTest::newRow("thread wake") << &CGlobalTaskPoolThread::staticMetaObject
                                     << QByteArray("needToQueueProcessing()") << signal;
        QTest::newRow("thread process") << &CGlobalTaskPoolThread::staticMetaObject << QByteArray("processQueue()") << slot;
        QTest::newRow("runner process") << &CProcessingRunnable::staticMetaObject << QByteArray("processQueue()") << slot;
    }
    void methods()
    {
        QFETCH(const QMetaObject *, metaObject);
        QFETCH(QByteArray, signature);
        QFETCH(int, type);
        // The search includes base classes, so a method moved up the hierarchy is still found. It
        // gives -1 when no signature matches, and the signature is then printed.
        const int index = metaObject->indexOfMethod(signature.constData());
        QVERIFY2(index >= 0, signature.constData());
        // A signal turned into a slot, or the reverse, keeps its signature, so the kind is
        // compared as well.
        QCOMPARE(int(metaObject->method(index).methodType()), type);
    }

    // The meta-object's parent is what qobject_cast and inherited lookups follow. Another Q_OBJECT
    // class put in between would change it.
    void hierarchy()
    {
        QCOMPARE(CBaseImageProcessingTask::staticMetaObject.superClass(), &CBaseTask::staticMetaObject);
        QCOMPARE(CProcessingRunnable::staticMetaObject.superClass(), &QObject::staticMetaObject);
    }
};

QTEST_MAIN(TestTaskMetaObjects)
#include "tst_taskMetaObjects.moc"
