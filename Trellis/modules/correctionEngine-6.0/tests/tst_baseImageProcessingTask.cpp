// The rendering template on a real engine target: whole image and regions,
// result codes and the order of the report signals.

#include "BaseProcessEngineTask.h"
#include "EngineTestImage.h"
#include "IOrvaneAgentProvider.h"
#include "ProcessEngineJob.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <QtTest/QtTest>

#include <atomic>
#include <cstring>
#include <memory>

namespace {

// The agent of one image, used from the test's thread only.
class CTestAgentProvider : public IOrvaneAgentProvider
{
public:
    // The job is handed this provider by pointer and the tests never delete it; render() reads its
    // counter again while the job is still alive.
    explicit CTestAgentProvider(Orvane::Image *image) : m_agent(image) {}
    void removeTarget(Orvane::Target *target, CBaseTask *) override
    {
        if (target)
            m_agent.RemoveTarget(target->GetName());
    }
    Orvane::Target *addTarget(unsigned mode, const Orvane::Dictionary &parameters, CBaseTask *) override
    {
        // Counts the request before the agent answers, so the number shows how often a task asked
        // for a target, whether or not one could be made.
        ++added;
        return m_agent.AddTarget(mode, parameters);
    }
    bool scheduleProcess(const std::string &, unsigned, Orvane::Region *, Orvane::Region *, const std::string &,
                         Orvane::ThreadGraph) override
    {
        return false;
    }
    Orvane::Dictionary outputParameters(const std::string &, unsigned) override { return Orvane::Dictionary(); }
    bool setProfile(Orvane::CalibrationModule *) override { return false; }
    bool hasProfile(Orvane::CalibrationModule *) override { return false; }

    int added = 0;

private:
    Orvane::Agent m_agent;
};

// NoTarget makes acquireTarget() return null, CancelledBeforeRun is acted on by render() before
// the job runs, and CancelledAfterStart takes effect inside outputRect(). Normal interferes
// nowhere.
enum class Mode { Normal, NoTarget, CancelledBeforeRun, CancelledAfterStart };

// Supplies the hooks the base task calls while rendering and keeps what they receive in public
// members, so a test can compare them after the run. The base writes the rendered rectangle
// through the pointer from outputRect(), pixels arrive in handleResult(), and failures arrive in
// reportError().
class CRenderTask : public CBaseImageProcessingTask
{
    Q_OBJECT
public:
    CRenderTask(const QRectF &region, Mode mode, bool reportsErrors, const QString &taskId = QStringLiteral("render"))
        : CBaseImageProcessingTask(taskId, region, &s_owner), m_mode(mode),
          m_reportsErrors(reportsErrors)
    {
    }
    int priority() const override { return 600; }

    // Only the address matters: it is passed as the owner and compared in the receiver, while the
    // value is not read.
    static const int s_owner;
    // Shared by all tasks because a task given to the pool is not looked at again by the test.
    // Atomic because handleResult() runs on the worker there.
    static std::atomic<int> s_results;
    // A start value that differs from a null rectangle, so a run that never wrote the rectangle
    // can be told from one that wrote an empty result.
    QRect rendered{1, 1, 1, 1};
    QSize fullSize;
    QSize pixelSize;
    QList<QPair<bool, int>> errors;

protected:
    bool reportsProcessingError() const override { return m_reportsErrors; }
    int outputPixelFormat() const override { return CETypedef::kLayoutRGB24; }
    Orvane::Dictionary processingParameters() override { return Orvane::Dictionary(); }
    int imageFlags() const override { return 0; }
    int rawKind() const override { return 0; }
    int imageRotation() const override { return 0; }
    Orvane::Target *acquireTarget(const Orvane::Dictionary &parameters, IOrvaneAgentProvider *provider) override
    {
        // Returns before the provider is asked, so its counter stays 0 in the NoTarget row.
        return m_mode == Mode::NoTarget ? nullptr : provider->addTarget(3, parameters, this);
    }
    void handleResult(const PixelDataPtr &pixels, const QSize &full) override
    {
        ++s_results;
        pixelSize = QSize(pixels->GetWidth(), pixels->GetHeight());
        fullSize = full;
    }
    void reportError(bool cancelled, int code) override
    {
        // Records the report before passing it on, so the code is kept even when no error signal
        // goes out, and the base still does its own handling.
        errors.append(qMakePair(cancelled, code));
        CBaseImageProcessingTask::reportError(cancelled, code);
    }
    QRect *outputRect() override
    {
        // Called right after processingStarted: a cancellation from another
        // thread would land about here.
        if (m_mode == Mode::CancelledAfterStart)
            cancel();
        return &rendered;
    }

private:
    Mode m_mode;
    bool m_reportsErrors;
};
// The class only declares this constant; since its address is taken, it needs this one definition.
const int CRenderTask::s_owner = 0;
std::atomic<int> CRenderTask::s_results{0};

// Writes all three signals into one list, so a single comparison checks which ones came and in
// what order.
class CProcessingReceiver : public QObject
{
    Q_OBJECT
public:
    QStringList events;
public slots:
    // A wrong owner pointer leaves a "?" in the list, which matches no expected sequence.
    void onProcessingStarted(const void *owner) { events.append(owner == &CRenderTask::s_owner ? "started" : "?"); }
    void onProcessingError(const void *, int code, const QString &taskId)
    {
        events.append(QStringLiteral("error:%1:%2").arg(code).arg(taskId));
    }
    void onProcessingFinished(const void *) { events.append(QStringLiteral("finished")); }
};

} // namespace

// Needed for Mode to be a test data column, and placed outside the unnamed namespace because the
// macro specialises a Qt template.
Q_DECLARE_METATYPE(Mode)

class TestBaseImageProcessingTask : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The engine must run before its image is fetched. If this check fails, Qt Test skips the
        // test functions but still calls cleanupTestCase().
        QVERIFY(m_engine.start());
        m_image = m_engine.image();
    }
    void cleanupTestCase() { m_engine.stop(); }

    void render_data()
    {
        QTest::addColumn<QRectF>("region");
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("reportsErrors");
        QTest::addColumn<QStringList>("signalsSeen");
        QTest::addColumn<QRect>("rendered");
        QTest::addColumn<QSize>("pixelSize");
        QTest::addColumn<QString>("errors"); // "cancelled:code" of each error report

        const QStringList ok{"started", "finished"};
        QTest::newRow("whole image") << QRectF() << Mode::Normal << true << ok << QRect(0, 0, 64, 48)
                                     << QSize(64, 48) << QString();
        QTest::newRow("negative width is the whole image") << QRectF(5, 5, -3, 10) << Mode::Normal << true << ok
                                                           << QRect(0, 0, 64, 48) << QSize(64, 48) << QString();
        // Clipped to the 64 x 48 image: 64 - 40 = 24 wide and 48 - 30 = 18 high.
        QTest::newRow("region partly outside") << QRectF(40, 30, 100, 100) << Mode::Normal << true << ok
                                               << QRect(40, 30, 24, 18) << QSize(24, 18) << QString();
        // Position and size are rounded separately: 10.5 becomes 11 and the width 20.5 becomes 21.
        // Rounding the right edge instead, 31 - 11, would give 20.
        QTest::newRow("region rounded half up") << QRectF(10.5, 2.4, 20.5, 10.5) << Mode::Normal << true << ok
                                                << QRect(11, 2, 21, 11) << QSize(21, 11) << QString();
        // The task has started by the time the region proves empty, so the error signal follows
        // the finished signal and the rectangle is overwritten with a null one.
        QTest::newRow("region outside: code 4") << QRectF(100, 100, 10, 10) << Mode::Normal << true
                                                << QStringList{"started", "finished", "error:4:render"} << QRect()
                                                << QSize() << QStringLiteral("0:4");
        QTest::newRow("error not reported by the class") << QRectF(100, 100, 10, 10) << Mode::Normal << false << ok
                                                         << QRect() << QSize() << QStringLiteral("0:4");
        // Without a target neither start nor finish is signalled, and the rectangle keeps its
        // start value.
        QTest::newRow("no target: code 4, error only") << QRectF() << Mode::NoTarget << true
                                                       << QStringList{"error:4:render"} << QRect(1, 1, 1, 1)
                                                       << QSize() << QStringLiteral("0:4");
        QTest::newRow("cancelled before the run: nothing") << QRectF() << Mode::CancelledBeforeRun << true
                                                           << QStringList() << QRect(1, 1, 1, 1) << QSize()
                                                           << QString();
        QTest::newRow("cancelled after the start: code 3, no error signal")
            << QRectF() << Mode::CancelledAfterStart << true << ok << QRect() << QSize() << QStringLiteral("1:3");
    }
    void render()
    {
        QFETCH(QRectF, region);
        QFETCH(Mode, mode);
        QFETCH(bool, reportsErrors);
        QFETCH(QStringList, signalsSeen);
        QFETCH(QRect, rendered);
        QFETCH(QSize, pixelSize);
        QFETCH(QString, errors);

        // Declared before the job so that it is destroyed after it.
        CProcessingReceiver receiver;
        CProcessEngineJob job(&receiver);
        auto *provider = new CTestAgentProvider(m_image);
        job.setAgentProvider(provider);
        CRenderTask task(region, mode, reportsErrors);
        if (mode == Mode::CancelledBeforeRun)
            task.cancel();
        job.runTask(&task);

        // No event loop runs between runTask() and this line, so the signals must have been
        // delivered directly.
        QCOMPARE(receiver.events, signalsSeen);
        QCOMPARE(task.rendered, rendered);
        QCOMPARE(task.pixelSize, pixelSize);
        // The full size is set only together with pixels. It stays 64 x 48 even when a region was
        // rendered.
        if (pixelSize.isValid())
            QCOMPARE(task.fullSize, QSize(64, 48));
        QStringList seen;
        for (const auto &e : task.errors)
            seen.append(QStringLiteral("%1:%2").arg(int(e.first)).arg(e.second));
        // All reports are joined, so a second report such as "0:4,0:4" would fail too.
        QCOMPARE(seen.join(QLatin1Char(',')), errors);
        // The row with the region outside also expects 1: the target is requested before the
        // region is found empty.
        QCOMPARE(provider->added, (mode == Mode::Normal || mode == Mode::CancelledAfterStart) ? 1 : 0);
    }

    // Through the pool: the worker renders, the receiver on this thread gets
    // each task's start and end queued, in pairs.
    void renderThroughPool()
    {
        // The rows of render() have already raised this static counter.
        CRenderTask::s_results = 0;
        CProcessingReceiver receiver;
        CProcessEngineJob job(&receiver);
        job.setAgentProvider(new CTestAgentProvider(m_image));
        for (int i = 0; i < 6; ++i) {
            // Odd tasks take a region, even ones the whole image. The last region, for i = 5,
            // starts at (40, 20) and ends at (60, 40), still inside the image.
            const QRectF region = i % 2 ? QRectF(8 * i, 4 * i, 20, 20) : QRectF();
            QVERIFY(job.pushTask(new CRenderTask(region, Mode::Normal, true, QStringLiteral("r%1").arg(i))));
        }
        QVERIFY(job.wait());
        // wait() covers the workers only; the queued signals need the event loop, which this macro
        // runs until 6 x 2 events have come.
        QTRY_COMPARE(receiver.events.size(), 12);
        for (int i = 0; i < 12; i += 2) {
            QCOMPARE(receiver.events.at(i), QStringLiteral("started"));
            QCOMPARE(receiver.events.at(i + 1), QStringLiteral("finished"));
        }
        QCOMPARE(CRenderTask::s_results.load(), 6);
    }

    // Both tasks have the default id "render" but differ in region, mode and error reporting:
    // sameTask() accepts them, isSameKind() must not.
    void sameTaskComparesIdsOnly()
    {
        CRenderTask a(QRectF(), Mode::Normal, false);
        CRenderTask b(QRectF(1, 2, 3, 4), Mode::NoTarget, true);
        QVERIFY(a.sameTask(&b));
        QVERIFY(!a.isSameKind(&b));
    }

private:
    CEngineTestImage m_engine;
    Orvane::Image *m_image = nullptr;
};

QTEST_MAIN(TestBaseImageProcessingTask)
#include "tst_baseImageProcessingTask.moc"
