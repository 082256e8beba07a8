// Opening photographs in the process engine: the completion signal, the
// order and levels of the first previews, and reports that belong to another
// image or to older parameters.
#include "EngineFixture.h"

#include "CETypedef.h"

#include <OrvaneFramework/PixelData.h>

using namespace EngineFixture;

// Every test builds its own CProcessEngine and opens photographs that initTestCase wrote once into
// the shared directory. Signals are recorded by spies or lambdas connected before the call under
// test, because some of them are emitted before that call returns, while the rendered previews
// come later and need a running event loop. The recorded sizes are compared with the 4000x3000 and
// 600x400 passed to writePhoto, so the two pictures must keep different sizes: that is how a
// result is traced to its image.
class TestEngineOpen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // When a check in initTestCase fails, Qt Test skips the test functions, so they can rely
        // on an initialised engine library and on both paths being set.
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        QVERIFY(m_dir.isValid());
        m_large = writePhoto(m_dir, 4000, 3000);
        m_small = writePhoto(m_dir, 600, 400);
        QVERIFY(!m_large.isEmpty());
        QVERIFY(!m_small.isEmpty());
    }
    void cleanupTestCase() { Orvane::Engine::Finalize(); }

    void nullImageFailsOnce()
    {
        CProcessEngine engine;
        // The count is read without running the event loop, so the failure has to be signalled
        // inside openImage itself. The caller gets it twice, as the return value and as a single
        // signal carrying false.
        QSignalSpy opened(&engine, &CProcessEngine::fileOpenCompleted);
        QVERIFY(!engine.openImage(COrvaneImageWrapperPtr(), 1));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toBool(), false);
        QVERIFY(!engine.image());
    }

    void previewsInOrderAtTheirLevel_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<QSize>("full");
        QTest::addColumn<QSize>("preview");
        QTest::addColumn<int>("precision");
        // Each level halves both sides: at level 2 the preview is 4000/4 by 3000/4, which gives
        // 1000x750. At level 0 it keeps the full 600x400.
        QTest::newRow("4000x3000 at level 2") << true << QSize(4000, 3000) << QSize(1000, 750) << 4;
        QTest::newRow("600x400 at level 0") << false << QSize(600, 400) << QSize(600, 400) << 3;
    }
    void previewsInOrderAtTheirLevel()
    {
        QFETCH(bool, large);
        QFETCH(QSize, full);
        QFETCH(QSize, preview);
        QFETCH(int, precision);
        const COrvaneImageWrapperPtr image = openPhoto(large ? m_large : m_small);
        QVERIFY(image);

        CProcessEngine engine;
        QStringList order;
        QList<CProcessedImagePixmap> pixmaps;
        // Kept apart from the order list, since it tracks only the result image: its size
        // announcement has to come before its pixmap. An exact comparison with two entries also
        // catches a size announced twice.
        QStringList sizeThenImage;
        connect(&engine, &CProcessEngine::loResResultImageProcessed, this, [&](const CProcessedImagePixmap &p) {
            order << QStringLiteral("result");
            pixmaps << p;
            sizeThenImage << QStringLiteral("image");
        });
        connect(&engine, &CProcessEngine::loResInitialImageProcessed, this, [&](const CProcessedImagePixmap &p) {
            order << QStringLiteral("initial");
            pixmaps << p;
        });
        // The cache holds the new size when its signal comes, before the image.
        connect(&engine, &CProcessEngine::resultImageSizeChanged, this, [&](const QSize &size) {
            QCOMPARE(engine.cachedSizeOfProcessedResultImage(), size);
            sizeThenImage << QStringLiteral("size");
        });
        QSignalSpy opened(&engine, &CProcessEngine::fileOpenCompleted);

        engine.resetBeforeOpen();
        QVERIFY(engine.openImage(image, 1));
        // The open is already reported when openImage returns, but the picture does not count as
        // loaded yet. That state changes only after the previews have arrived, as the second
        // isPictureLoaded check shows.
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toBool(), true);
        QCOMPARE(engine.image(), image.data());
        QCOMPARE(engine.roundingPrecision(), precision);
        QVERIFY(!engine.isPictureLoaded());

        // Runs the event loop until both previews are in. The next line then fixes their order:
        // the result first, the initial image second.
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 15000);
        QCOMPARE(order, QStringList({QStringLiteral("result"), QStringLiteral("initial")}));
        QCOMPARE(sizeThenImage, QStringList({QStringLiteral("size"), QStringLiteral("image")}));
        // Both pixmaps have the reduced size in pixels, yet carry the size of the whole processed
        // image. For the large photograph that is size() 1000x750 against processedSize()
        // 4000x3000.
        for (const CProcessedImagePixmap &p : pixmaps) {
            QCOMPARE(p.size(), preview);
            QCOMPARE(p.processedSize(), full);
        }
        QVERIFY(engine.isPictureLoaded());
        QCOMPARE(engine.cachedSizeOfProcessedResultImage(), full);
    }

    void resultsOfAPreviousImageAreDropped()
    {
        const COrvaneImageWrapperPtr first = openPhoto(m_large);
        const COrvaneImageWrapperPtr second = openPhoto(m_small);
        QVERIFY(first && second);
        CProcessEngine engine;
        QList<QSize> processedSizes;
        // One recorder serves both preview signals, so a single opened image accounts for two
        // entries.
        auto record = [&](const CProcessedImagePixmap &p) { processedSizes << p.processedSize(); };
        connect(&engine, &CProcessEngine::loResResultImageProcessed, this, record);
        connect(&engine, &CProcessEngine::loResInitialImageProcessed, this, record);
        QList<QSize> announced;
        connect(&engine, &CProcessEngine::resultImageSizeChanged, this, [&](const QSize &s) { announced << s; });
        connect(&engine, &CProcessEngine::initialImageSizeChanged, this, [&](const QSize &s) { announced << s; });

        engine.resetBeforeOpen();
        QVERIFY(engine.openImage(first, 1));
        // The first image's renderings are still queued or running when it goes;
        // what the reset delivers still belongs to it.
        engine.resetBeforeOpen();
        // Cleared after the reset and before the second open. Cleared any earlier, the lists could
        // keep 4000x3000 entries delivered by the reset and the checks below would fail without
        // cause.
        processedSizes.clear();
        announced.clear();
        QVERIFY(engine.openImage(second, 1));
        QTRY_COMPARE_WITH_TIMEOUT(processedSizes.size(), 2, 15000);
        // Keeps the event loop running for another 300 ms, so that a late rendering of the first
        // image would show up as a third entry.
        QVERIFY(!QTest::qWaitFor([&] { return processedSizes.size() > 2; }, 300));
        for (const QSize &s : processedSizes)
            QCOMPARE(s, QSize(600, 400));
        // Size announcements are checked as well as pixmaps, because a size from the dropped image
        // would mislead a listener even if no pixmap followed it.
        for (const QSize &s : announced)
            QCOMPARE(s, QSize(600, 400));
    }

    // Reports made for another image that happens to sit at the same address,
    // or with parameters older than the current ones, emit nothing.
    void staleReportsEmitNothing_data()
    {
        // The offsets are added to the engine's current serial and generation, so -1 stands for
        // the one before. Each failing row shifts one value only, which shows that either mismatch
        // is enough to drop a report.
        QTest::addColumn<int>("serialOffset");
        QTest::addColumn<int>("generationOffset");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("current") << 0 << 0 << true;
        QTest::newRow("previous image") << -1 << 0 << false;
        QTest::newRow("older parameters") << 0 << -1 << false;
    }
    void staleReportsEmitNothing()
    {
        QFETCH(int, serialOffset);
        QFETCH(int, generationOffset);
        QFETCH(bool, delivered);
        const COrvaneImageWrapperPtr image = openPhoto(m_small);
        QVERIFY(image);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, image));
        QVERIFY(engine.changeCEPropertyInt(CCEDualString("KeystoningUpDown"), 0));
        // Created after the opening previews have been delivered, so they are not counted. The
        // test does not run the event loop from here to the check, which keeps the rendering of
        // the changed parameter out of the count too.
        QSignalSpy results(&engine, &CProcessEngine::loResResultImageProcessed);

        // The content of the pixels does not matter. They only have to be valid, so that a dropped
        // report can be put down to its serial or generation and not to an unusable bitmap.
        const PixelDataPtr pixels =
            CETypedef::createPixelData(8, 8, Orvane::kSampleTypeUInt8, CETypedef::kLayoutDisplay);
        QVERIFY(pixels && pixels->IsOK());
        const ImageLowResProcessingResult report(pixels, engine.processingResultDictionary(), QSize(600, 400),
                                                 engine.imageSerial() + serialOffset,
                                                 engine.parameterGeneration(false) + generationOffset);
        // The slot is called by name on this thread and has finished when invokeMethod returns.
        // The call returns false if no slot matches the name and argument types, so a changed
        // signature fails here instead of passing as a dropped report. The image address is the
        // current one in all rows, which leaves the serial as the only mark of another image.
        QVERIFY(QMetaObject::invokeMethod(&engine, "onLoResImageProcessed", Qt::DirectConnection,
                                          Q_ARG(const void *, image.data()), Q_ARG(bool, false),
                                          Q_ARG(ImageLowResProcessingResult, report)));
        QCOMPARE(results.count(), delivered ? 1 : 0);
        engine.resetBeforeOpen();
    }

private:
    // Deletes the photographs when the test object is destroyed, so the paths below stay valid for
    // all tests.
    QTemporaryDir m_dir;
    QString m_large;
    QString m_small;
};

QTEST_MAIN(TestEngineOpen)
#include "tst_engineOpen.moc"
