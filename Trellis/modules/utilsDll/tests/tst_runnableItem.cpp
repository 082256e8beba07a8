/*
 * Checks items that do their work on a pool thread or in a direct call of run(), announce it with
 * signals and can be stopped on the way. The test item counts what happens in a work log that
 * lives outside it, so the numbers can still be read after the item is deleted. The semaphore in
 * the log tells the test that the work has begun before it stops or deletes the item. A class has
 * to wait for its runs in its own destructor, and a logger placed in g_logger catches the report
 * when one does not.
 */
#include "Log.h"
#include "QRunnableItem.h"

#include <QtCore/QSemaphore>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtTest/QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

using namespace ORVANE_NAMESPACE;

namespace {

constexpr int kSafetyTimeoutMs = 20000;

// The counters are atomic because a pool thread writes them while the test thread reads. Items
// keep a reference to the log, so it has to be declared before them and outlive them.
struct CWorkLog
{
    std::atomic<int> runs{0};
    std::atomic<int> returned{0};
    std::atomic<int> beforeStopped{0};
    std::atomic<int> stopped{0};
    QSemaphore entered;
};

// A concrete item the way the program writes one: its work uses its own
// members, so it stops and waits first thing in its destructor.
class CTestItem : public CQRunnableItem
{
public:
    enum class Work { Succeed, Fail, UntilStopped };

    CTestItem(bool bEmitSignals, Work work, CWorkLog &log)
        : CQRunnableItem(bEmitSignals), m_work(work), m_log(log), m_trace(new std::vector<int>)
    {
    }
    // Waiting in the base class destructor would be too late: m_trace would be gone by then, and
    // doRun() might still be using it.
    ~CTestItem() override { stopAndWaitForRuns(); }

protected:
    bool doRun() override
    {
        ++m_log.runs;
        // Released after the run is counted, so a test that has acquired it knows that the work is
        // under way.
        m_log.entered.release();
        if (m_work == Work::UntilStopped) {
            // Ends only through a stop request or an interruption of the thread, so a test that
            // uses this kind of work has to cause one.
            while (!stopRequired()) {
                QThread::yieldCurrentThread();
            }
            m_trace->push_back(1); // a member still alive after the stop
        }
        // Counted last, so a value of 1 proves that the work is over, including its use of
        // m_trace.
        ++m_log.returned;
        // Work that was stopped still counts as a success, which is why stopDuringTheWork expects
        // true for both arguments of finished.
        return m_work != Work::Fail;
    }
    void doBeforeStopped() override { ++m_log.beforeStopped; }
    void doStopped() override { ++m_log.stopped; }

private:
    Work m_work;
    CWorkLog &m_log;
    std::unique_ptr<std::vector<int>> m_trace;
};

// Forgets to wait in its destructor.
class CCarelessItem : public CQRunnableItem
{
public:
    CCarelessItem() : CQRunnableItem(false) {}

protected:
    bool doRun() override { return true; }
};

class CRecordingLogger : public ILoggerInterface
{
public:
    void flush() override {}
    void init(const std::string &, const std::string &, char) override {}
    void write(char, const char *text) override
    {
        // Guards the list in case lines are written from more than one thread.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines << QString::fromUtf8(text);
    }
    QSharedPointer<ILoggerTrace> trace(const char *, const char *, int) override { return {}; }

    std::mutex m_mutex;
    QStringList m_lines;
};

} // namespace

class TestRunnableItem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<bool>(); }
    // Runs after a failed test too, so g_logger can't go on pointing at a logger on that test's
    // stack.
    void cleanup() { g_logger = nullptr; }

    void runReportsTheWorkResult_data()
    {
        QTest::addColumn<bool>("signalling");
        QTest::addColumn<bool>("succeed");
        QTest::newRow("signals, success") << true << true;
        QTest::newRow("signals, failure") << true << false;
        QTest::newRow("silent, success") << false << true;
        QTest::newRow("silent, failure") << false << false;
    }

    void runReportsTheWorkResult()
    {
        QFETCH(bool, signalling);
        QFETCH(bool, succeed);
        CWorkLog log;
        CTestItem item(signalling, succeed ? CTestItem::Work::Succeed : CTestItem::Work::Fail, log);
        // The item lives on the stack, so a thread pool must not delete it after the run.
        QVERIFY(!item.autoDelete());
        QSignalSpy started(&item, &CQRunnableItem::started);
        QSignalSpy finished(&item, &CQRunnableItem::finished);
        // Called directly on the test thread, so both signals have reached the spies when it
        // returns. In the silent rows the work is still done, only without signals.
        item.run();
        QCOMPARE(log.runs.load(), 1);
        QCOMPARE(started.count(), signalling ? 1 : 0);
        QCOMPARE(finished.count(), signalling ? 1 : 0);
        if (signalling) {
            // The first argument is the result of the work, the second tells whether a stop was
            // requested.
            QCOMPARE(finished.at(0).at(0).toBool(), succeed);
            QCOMPARE(finished.at(0).at(1).toBool(), false);
        }
    }

    void runIsCountedBeforeItIsAnnounced()
    {
        CWorkLog log;
        CTestItem item(true, CTestItem::Work::Succeed, log);
        bool countedAtStart = false;
        connect(&item, &CQRunnableItem::started, this, [&] {
            // The question has to be asked while started is being emitted, hence the direct
            // connection: a queued one would ask only after run() had ended.
            countedAtStart = CRunnableItem<QRunnable>::StartFinishPredicate(true, item).done();
        }, Qt::DirectConnection);
        item.run();
        QVERIFY(countedAtStart);
        QVERIFY(CRunnableItem<QRunnable>::StartFinishPredicate(false, item).done());
    }

    void stopBeforeRunDoesNoWork()
    {
        CWorkLog log;
        CTestItem item(true, CTestItem::Work::Succeed, log);
        QSignalSpy started(&item, &CQRunnableItem::started);
        QSignalSpy finished(&item, &CQRunnableItem::finished);
        QSignalSpy wantsToStop(&item, &CQRunnableItem::wantsToStop);
        item.stop();
        QCOMPARE(wantsToStop.count(), 1);
        // The stop request outlasts the call, so this later run neither works nor sends a signal.
        item.run();
        QCOMPARE(log.runs.load(), 0);
        QCOMPARE(started.count() + finished.count(), 0);
    }

    void stopDuringTheWork()
    {
        CWorkLog log;
        CTestItem item(true, CTestItem::Work::UntilStopped, log);
        QSignalSpy finished(&item, &CQRunnableItem::finished);
        QSignalSpy wantsToStop(&item, &CQRunnableItem::wantsToStop);
        QThreadPool pool;
        pool.start(&item);
        // Waits until the work has begun. If stop() came first, the run would do nothing, as in
        // stopBeforeRunDoesNoWork, and finished would not be sent.
        QVERIFY(log.entered.tryAcquire(1, kSafetyTimeoutMs));

        item.stop();
        QCOMPARE(wantsToStop.count(), 1);
        // The finished signal comes from the pool thread, so the spy is read only after the pool
        // is idle.
        QVERIFY(pool.waitForDone(kSafetyTimeoutMs));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(finished.at(0).at(1).toBool(), true);

        // A second request changes nothing.
        item.stop();
        QCOMPARE(wantsToStop.count(), 1);
        QCOMPARE(log.beforeStopped.load(), 1);
        QCOMPARE(log.stopped.load(), 1);
    }

    void destroyingARunningItemWaitsForItsWork()
    {
        CWorkLog log;
        QThreadPool pool;
        auto *item = new CTestItem(false, CTestItem::Work::UntilStopped, log);
        pool.start(item);
        QVERIFY(log.entered.tryAcquire(1, kSafetyTimeoutMs));
        // Shows that the work is still going on when the delete begins. A value of 1 right after
        // it then means that the destructor requested the stop and waited.
        QCOMPARE(log.returned.load(), 0);
        delete item;
        QCOMPARE(log.returned.load(), 1);
        QVERIFY(pool.waitForDone(kSafetyTimeoutMs));
    }

    void interruptedThreadDoesNoWork()
    {
        CWorkLog log;
        CTestItem item(true, CTestItem::Work::Succeed, log);
        bool stopRequired = false;
        std::unique_ptr<QThread> thread(QThread::create([&] {
            // An interruption belongs to the thread and not to the item: stopRequired() is true
            // inside this thread and false again when the test thread asks below.
            QThread::currentThread()->requestInterruption();
            stopRequired = item.stopRequired();
            item.run();
        }));
        thread->start();
        QVERIFY(thread->wait(kSafetyTimeoutMs));
        QVERIFY(stopRequired);
        QCOMPARE(log.runs.load(), 0);
        QVERIFY(!item.stopRequired());
    }

    void metaCastFindsTheStoppablePart()
    {
        CWorkLog log;
        CTestItem item(false, CTestItem::Work::Succeed, log);
        // The item has several base classes, so the cast by name has to give the address of that
        // base part, which need not be the address of the item.
        QCOMPARE(item.qt_metacast("CRunnableItem<QRunnable>"),
                 static_cast<void *>(static_cast<CRunnableItem<QRunnable> *>(&item)));
    }

    void destructorThatForgetsToWaitIsReported()
    {
        CRecordingLogger logger;
        g_logger = &logger;
        // The item never runs, and the report is still expected: what counts is that the
        // destructor left out the wait, not whether there was work to wait for.
        delete new CCarelessItem;
        g_logger = nullptr;
        QCOMPARE(logger.m_lines.size(), 1);
        QVERIFY(logger.m_lines.at(0).contains(QStringLiteral("stopAndWaitForRuns")));
    }
};

QTEST_GUILESS_MAIN(TestRunnableItem)
#include "tst_runnableItem.moc"
