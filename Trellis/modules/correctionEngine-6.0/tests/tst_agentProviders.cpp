// The agent providers on a real engine agent: cached targets per thread and
// per exact kind, eviction of failed targets, calibration modules set
// directly and through the pool, and one provider shared by threads.

#include "AgentProviders.h"
#include "CAFInstallerTask.h"
#include "EngineTestImage.h"
#include "TaskTestSupport.h"

#include <OrvaneFramework/Calibration.h>

#include <QtCore/QTimer>
#include <QtTest/QtTest>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// Counts what reaches the agent.
class CCountingProvider : public CSequentialAgentProvider
{
public:
    using CSequentialAgentProvider::CSequentialAgentProvider;
    Orvane::Target *addTarget(unsigned mode, const Orvane::Dictionary &parameters, CBaseTask *task) override
    {
        // Counts the request before forwarding it, so a call that yields no target is counted too.
        // Calls the cache answers by itself do not get here, which is how the tests tell a reused
        // target from a new one.
        ++added;
        return CSequentialAgentProvider::addTarget(mode, parameters, task);
    }
    void removeTarget(Orvane::Target *target, CBaseTask *task) override
    {
        ++removed;
        CSequentialAgentProvider::removeTarget(target, task);
    }
    std::atomic<int> added{0};
    std::atomic<int> removed{0};
};

// Records the installer's reports.
class CInstallReceiver : public QObject
{
    Q_OBJECT
public:
    int started = 0;
    int finished = 0;
public slots:
    void onProcessingStarted(const void *) { ++started; }
    void onProcessingFinished(const void *) { ++finished; }
};

// Calibration modules are reference counted: the test's reference goes at scope end.
struct CModule
{
    CModule() : module(new Orvane::CalibrationModule("/nonexistent/test.caf")) {}
    ~CModule() { module->Release(); }
    Orvane::CalibrationModule *module;
};

Orvane::Dictionary renderable()
{
    return Orvane::Dictionary{{"DistortionActive", false}};
}

// A rectangle collapsed to one point: no perspective can be built from it.
Orvane::Dictionary unrenderable()
{
    Orvane::ValueArray points;
    for (int i = 0; i < 8; ++i)
        points.Append(0.5);
    return Orvane::Dictionary{{"KeystoningActive", true}, {"KeystoningMode", "Rectangle"}, {"KeystoningPoints", points}};
}

} // namespace

class TestAgentProviders : public QObject
{
    Q_OBJECT

    CTestLogger m_logger;
    // Every CTestTask keeps a raw pointer to this recorder and writes to it even from its
    // destructor, so the recorder has to outlive the tasks. Events also pile up across test
    // functions, because init() clears only the logger.
    CRecorder m_recorder;
    CEngineTestImage m_engine;
    Orvane::Image *m_image = nullptr;

    // A fresh agent for each call keeps targets and calibration modules of one test out of the
    // next; only the image is shared. Usable once initTestCase has set m_image.
    QSharedPointer<Orvane::Agent> newAgent() { return QSharedPointer<Orvane::Agent>::create(m_image); }
    CTestTask *task(int priority)
    {
        // The caller owns the task. The priority matters beyond ordering here: together with the
        // mode it forms the key under which a task's target is cached.
        return new CTestTask(&m_recorder, QStringLiteral("t%1").arg(priority), priority);
    }

private slots:
    void initTestCase()
    {
        // When this fails, QtTest runs none of the test functions, so they can rely on a valid
        // image.
        QVERIFY(m_engine.start());
        m_image = m_engine.image();
    }
    void cleanupTestCase() { m_engine.stop(); }
    void init() { m_logger.clear(); }

    // (mode 2, priority 600) and (mode 3, priority 0x10258) share the key
    // "mode rotated by 16 xor priority"; they must not share a target.
    void exactPairKeys()
    {
        // Both sides are 0x20258: 0x20000 ^ 0x258 on the left, 0x30000 ^ 0x10258 on the right.
        // This proves that the two pairs really collide under such a folded key, otherwise the
        // checks below would show nothing.
        QCOMPARE((2u << 16) ^ 600u, (3u << 16) ^ 0x10258u);
        auto *counting = new CCountingProvider(nullptr, newAgent());
        CCachedTargetsAgentProvider cached(counting);
        std::unique_ptr<CTestTask> preview(task(600));
        std::unique_ptr<CTestTask> other(task(0x10258));
        Orvane::Target *a = cached.addTarget(2, renderable(), preview.get());
        Orvane::Target *b = cached.addTarget(3, renderable(), other.get());
        QVERIFY(a && b);
        QVERIFY(a != b);
        QCOMPARE(a->GetCorrectionMode(), 2u);
        QCOMPARE(b->GetCorrectionMode(), 3u);
        cached.removeTarget(a, preview.get());
        cached.removeTarget(b, other.get());
        // Both targets were handed back above, so getting the same pointers again means that the
        // cache kept them. Of the four requests only two reached the agent, and no removal did.
        QCOMPARE(cached.addTarget(2, renderable(), preview.get()), a);
        QCOMPARE(cached.addTarget(3, renderable(), other.get()), b);
        QCOMPARE(counting->added.load(), 2);
        QCOMPARE(counting->removed.load(), 0);
        // A text key of the same mode is another kind again.
        QVERIFY(!cached.targetForCurrentThread(CCachedTargetKey::forText(2, QStringLiteral("600"))));
        QCOMPARE(m_logger.count(QStringLiteral("ASSERT")), 0);
    }

    void handBackKeepsOnlyCachedTargets()
    {
        auto *counting = new CCountingProvider(nullptr, newAgent());
        CCachedTargetsAgentProvider cached(counting);
        std::unique_ptr<CTestTask> preview(task(600));
        Orvane::Target *kept = cached.addTarget(2, renderable(), preview.get());
        cached.removeTarget(kept, preview.get());
        // The count of removals tells the cases apart from here on: 0 after a task's target, 1
        // after the query without a task, still 1 after the cached text target, and 2 after the
        // loose one.
        QCOMPARE(counting->removed.load(), 0);
        // Not a task's: added and removed each time.
        Orvane::Target *query = cached.addTarget(2, renderable(), nullptr);
        // The kept target is still cached for mode 2, yet a request without a task must not
        // receive it, since it has no priority to form a key from.
        QVERIFY(query && query != kept);
        cached.removeTarget(query, nullptr);
        QCOMPARE(counting->removed.load(), 1);
        // Text keys: the cached one stays, another target goes.
        Orvane::Target *keyed = counting->addTarget(1, renderable(), nullptr);
        const CCachedTargetKey key = CCachedTargetKey::forText(1, QStringLiteral("sizes"));
        // The target was added on the inner provider directly, so the cache knows nothing of it
        // until this call.
        cached.cacheTarget(key, keyed);
        cached.releaseTarget(keyed, QStringLiteral("sizes"));
        QCOMPARE(cached.targetForCurrentThread(key), keyed);
        QCOMPARE(counting->removed.load(), 1);
        // Same mode and same text as the cached target, but another object. Matching the key is
        // therefore not enough to be kept on release; it has to be the very target stored under
        // it.
        Orvane::Target *loose = counting->addTarget(1, renderable(), nullptr);
        cached.releaseTarget(loose, QStringLiteral("sizes"));
        QCOMPARE(counting->removed.load(), 2);
    }

    // The target a task got after a failed preparation is not handed out again.
    void failedPreparationNotReused()
    {
        auto *counting = new CCountingProvider(nullptr, newAgent());
        CCachedTargetsAgentProvider cached(counting);
        std::unique_ptr<CTestTask> preview(task(600));
        // Adding succeeds even with parameters that cannot be rendered. The failure shows only in
        // EnsurePrepared, so the cache has to judge the target when it is handed back, not when it
        // is created.
        Orvane::Target *failed = cached.addTarget(2, unrenderable(), preview.get());
        QVERIFY(failed);
        QVERIFY(!failed->EnsurePrepared(0));
        cached.removeTarget(failed, preview.get());
        QCOMPARE(counting->removed.load(), 1);
        QVERIFY(!cached.targetForCurrentThread(CCachedTargetKey::forTask(2, 600)));
        Orvane::Target *fresh = cached.addTarget(2, renderable(), preview.get());
        // The second add shows that the failed target was not reused although mode and priority
        // are the same. The healthy one then stays cached on hand-back, which leaves the removals
        // at 1.
        QCOMPARE(counting->added.load(), 2);
        QVERIFY(fresh->EnsurePrepared(0));
        cached.removeTarget(fresh, preview.get());
        QCOMPARE(counting->removed.load(), 1);
        QCOMPARE(cached.targetForCurrentThread(CCachedTargetKey::forTask(2, 600)), fresh);
    }

    void sameParameters_data()
    {
        QTest::addColumn<bool>("withCpuKey");
        QTest::addColumn<bool>("changedValue");
        QTest::addColumn<bool>("same");
        // The values follow the order of the addColumn calls. Here the new dictionary has two
        // entries against the target's one and still counts as the same, because the extra key is
        // EngineUseCPU.
        QTest::newRow("only EngineUseCPU differs") << true << false << true;
        QTest::newRow("another value differs too") << true << true << false;
        QTest::newRow("equal, same number of entries") << false << false << true;
        QTest::newRow("a value differs, same number of entries") << false << true << false;
    }
    void sameParameters()
    {
        QFETCH(bool, withCpuKey);
        QFETCH(bool, changedValue);
        QFETCH(bool, same);
        auto *counting = new CCountingProvider(nullptr, newAgent());
        CCachedTargetsAgentProvider cached(counting);
        // The target carries the single entry CropRatio 1.5. Each row then compares it with a
        // dictionary holding 1.5 or 2.0, with or without the extra key.
        Orvane::Target *target = counting->addTarget(2, Orvane::Dictionary{{"CropRatio", 1.5}}, nullptr);
        Orvane::Dictionary next{{"CropRatio", changedValue ? 2.0 : 1.5}};
        if (withCpuKey)
            next.SetValueForKey("EngineUseCPU", true);
        QCOMPARE(CCachedTargetsAgentProvider::sameParameters(next, target), same);
    }

    void setProfileDirectlyEmptiesCache()
    {
        CModule module;
        auto *counting = new CCountingProvider(nullptr, newAgent());
        CCachedTargetsAgentProvider cached(counting);
        std::unique_ptr<CTestTask> preview(task(600));
        std::unique_ptr<CTestTask> loupe(task(300));
        Orvane::Target *a = cached.addTarget(2, renderable(), preview.get());
        cached.addTarget(3, renderable(), loupe.get());
        QVERIFY(cached.setProfile(module.module));
        // Both cached targets, the one for 600 and the one for 300, leave the agent when the
        // module changes. Setting the same module again changes nothing and answers false.
        QCOMPARE(counting->removed.load(), 2);
        QVERIFY(cached.hasProfile(module.module));
        QVERIFY(!cached.setProfile(module.module));
        Orvane::Target *b = cached.addTarget(2, renderable(), preview.get());
        QVERIFY(b);
        // Two adds before the module change and one after it. The pointer a is not compared with
        // b, because its target is gone and a new one may be given the same address.
        QCOMPARE(counting->added.load(), 3);
        Q_UNUSED(a);
        // Going from a module to none is a change as well, so it answers true.
        QVERIFY(cached.setProfile(nullptr));
        QVERIFY(cached.hasProfile(nullptr));
    }

    void providersWithoutAgentAnswerDefaults()
    {
        CModule module;
        CSequentialAgentProvider sequential(nullptr, QSharedPointer<Orvane::Agent>());
        QVERIFY(!sequential.addTarget(2, renderable(), nullptr));
        QVERIFY(!sequential.setProfile(module.module));
        // False here means that there is no agent to ask. With an agent that has no module the
        // same question is answered true, as at the end of setProfileDirectlyEmptiesCache.
        QVERIFY(!sequential.hasProfile(nullptr));
        QCOMPARE(sequential.outputParameters("T1", 0).Count(), size_t(0));
        CProcessEngineJob job;
        CParallelAgentProvider parallel(nullptr, QSharedPointer<Orvane::Agent>(), &job);
        QVERIFY(!parallel.addTarget(2, renderable(), nullptr));
        QVERIFY(!parallel.setProfile(module.module));
        // The mutex was released again: a second use does not block.
        QVERIFY(!parallel.hasProfile(nullptr));
        CCachedTargetsAgentProvider empty(nullptr);
        QVERIFY(!empty.addTarget(2, renderable(), nullptr));
        // Wrapping null and then using the wrapper gives this message once in total, not once for
        // each step.
        QCOMPARE(m_logger.count(QStringLiteral("needs a provider to wrap")), 1);
    }

    void installThroughPool()
    {
        CModule module;
        CInstallReceiver receiver;
        CProcessEngineJob job(&receiver);
        auto *parallel = new CParallelAgentProvider(nullptr, newAgent(), &job);
        job.setAgentProvider(new CCachedTargetsAgentProvider(parallel));
        IOrvaneAgentProvider *provider = job.agentProvider();
        QVERIFY(provider->setProfile(module.module));
        // Checked without waiting in between: setProfile must not return before the installation
        // has taken effect. The receiver's reports may arrive later, hence the polling below.
        QVERIFY(provider->hasProfile(module.module));
        QTRY_COMPARE(receiver.finished, 1);
        QCOMPARE(receiver.started, 1);
        // Already set: false, and no task.
        QVERIFY(!provider->setProfile(module.module));
        // Delivers any report still pending, so that a needless second installation would show up
        // in the started count.
        QCoreApplication::processEvents();
        QCOMPARE(receiver.started, 1);
        QVERIFY(!job.hasQueuedTasks());
    }

    // The second installation replaces the queued first one, whose caller gets false.
    void secondInstallationReplacesFirst()
    {
        CModule first;
        CModule second;
        CProcessEngineJob job;
        CParallelAgentProvider provider(nullptr, newAgent(), &job);
        CGate gate;
        // Occupies the pool's single worker, so that both installations stay queued and can meet
        // there. With honourCancel false only the gate ends the wait, not a cancellation.
        job.pushTask((new CTestTask(&m_recorder, QStringLiteral("hold"), 0))->withGate(&gate, false));
        QTRY_VERIFY(m_recorder.has(QStringLiteral("start:hold")));
        bool secondAnswer = false;
        // Fires while the first setProfile below is still waiting, which works only because that
        // call lets this thread's events run. The second installation is pushed after about 20 ms
        // and the gate opens about 50 ms later.
        QTimer::singleShot(20, [&]() {
            // Has to be armed before the next line: setProfile waits for the worker, and only this
            // timer frees it.
            QTimer::singleShot(50, [&]() { gate.open(); });
            secondAnswer = provider.setProfile(second.module);
        });
        const bool firstAnswer = provider.setProfile(first.module);
        QTRY_VERIFY(secondAnswer);
        QVERIFY(!firstAnswer);
        QVERIFY(provider.hasProfile(second.module));
    }

    void installerTaskIdentity()
    {
        CModule module;
        CCAFInstallerTask installer(nullptr, module.module, nullptr, nullptr);
        // Read as unsigned, 0x80000000 is 2147483648, so in the global queue an installation sorts
        // behind tasks such as 0 or 600. As a plain int it would be negative and come first.
        QCOMPARE(unsigned(installer.priority()), 0x80000000u);
        CCAFInstallerTask other(nullptr, nullptr, nullptr, nullptr);
        // Equal although one has a module and the other has none. This is what lets a newer
        // installation push a queued one out.
        QVERIFY(installer.sameTask(&other));
        QVERIFY(installer.isSameKind(&other));
        std::unique_ptr<CTestTask> last(task(int(0x80000000u)));
        std::unique_ptr<CTestTask> preview(task(600));
        // A task of another class counts as the same kind when its priority is equal; the one with
        // 600 does not.
        QVERIFY(installer.isSameKind(last.get()));
        QVERIFY(!installer.isSameKind(preview.get()));
        // Without raw access nothing is installed, and nothing breaks.
        auto result = std::make_shared<std::atomic<bool>>(true);
        CCAFInstallerTask lost(nullptr, module.module, nullptr, result);
        // Run directly, without a pool, job or progress. The result starts as true, so reading
        // false afterwards proves that the task itself wrote the answer.
        lost.run(nullptr, nullptr);
        QVERIFY(!result->load());
    }

    // Two worker threads render through one shared provider, each with its
    // own cached targets, while a third uses the agent without a cache.
    void twoThreadsOneProvider()
    {
        CProcessEngineJob job;
        auto *parallel = new CParallelAgentProvider(nullptr, newAgent(), &job);
        CCachedTargetsAgentProvider cached(parallel);
        std::unique_ptr<CTestTask> preview(task(600));
        std::unique_ptr<CTestTask> loupe(task(300));
        const int rounds = 200;
        std::atomic<int> failures{0};
        // The three workers overlap: a thread that ended could pass its id,
        // and so its cached target, on to one that starts after it.
        std::atomic<int> started{0};
        // Runs on several threads, where the QtTest macros would merely return from the lambda, so
        // problems are counted in an atomic and checked after the joins.
        auto worker = [&](CTestTask *kind, unsigned mode, Orvane::Target **seen) {
            for (int i = 0; i < rounds; ++i) {
                Orvane::Target *target = cached.addTarget(mode, renderable(), kind);
                // From the second round on, a thread must get back the target it had before; a
                // different one means that the cache lost it or mixed up threads.
                if (!target || (*seen && *seen != target))
                    ++failures;
                *seen = target;
                // Each worker holds its target here until all three have one. The uncached thread
                // does not take part, which is why the count is 3 and not 4.
                if (i == 0) {
                    ++started;
                    while (started.load() < 3)
                        std::this_thread::yield();
                }
                cached.hasProfile(nullptr);
                cached.removeTarget(target, kind);
            }
        };
        // Each thread writes only its own variable and the test reads them after join, so plain
        // pointers are enough.
        Orvane::Target *seenA = nullptr;
        Orvane::Target *seenB = nullptr;
        Orvane::Target *seenC = nullptr;
        std::thread a(worker, preview.get(), 2u, &seenA);
        std::thread b(worker, preview.get(), 2u, &seenB);
        std::thread c(worker, loupe.get(), 3u, &seenC);
        std::thread loose([&]() {
            for (int i = 0; i < rounds; ++i) {
                Orvane::Target *target = parallel->addTarget(1, renderable(), nullptr);
                if (!target)
                    ++failures;
                parallel->removeTarget(target, nullptr);
            }
        });
        // All joins come before the first check, because a failing check returns from the function
        // and destroying a thread that is still joinable ends the process.
        a.join();
        b.join();
        c.join();
        loose.join();
        QCOMPARE(failures.load(), 0);
        // Same kind on two threads: two targets.
        QVERIFY(seenA && seenB && seenC);
        QVERIFY(seenA != seenB);
        QCOMPARE(m_logger.count(QStringLiteral("ASSERT")), 0);
    }
};

// Creates a QCoreApplication without a GUI; the timers and the QTRY macros need its event loop.
QTEST_GUILESS_MAIN(TestAgentProviders)
#include "tst_agentProviders.moc"
