// The process engine's view requests: high-resolution regions at the level
// the zoom needs, the loupe on the calling thread or the pool, and rotations
// with their signal sequences.
#include "EngineFixture.h"

#include "CEParameterKeys.h"
#include "RecordingLogger.h"

#include <climits>

using namespace EngineFixture;

// Each test opens a photograph in its own engine, usually through openAndWait, sets a zoom factor
// where one matters, makes a request and watches the signals that answer it. Requests are answered
// either inside the call or later through the event loop, and many checks depend on which: a count
// read straight after a call sees only immediate answers. Where a test must prove that nothing
// comes, it first waits until the engine is idle or lets a fixed time pass.
class TestEngineRequests : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        QVERIFY(m_dir.isValid());
        m_large = writePhoto(m_dir, 4000, 3000);
        m_small = writePhoto(m_dir, 600, 400);
        // Smaller than the large photograph on both sides, so a region of that picture can lie
        // wholly outside this one.
        m_medium = writePhoto(m_dir, 2000, 1500);
        QVERIFY(!m_large.isEmpty() && !m_small.isEmpty() && !m_medium.isEmpty());
    }
    void cleanupTestCase() { Orvane::Engine::Finalize(); }

    void hiResLevelFollowsTheZoom_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<bool>("queued");
        // Divides the requested region to give the tile's size in pixels: for 800x600, level 1
        // gives 400x300 and level 0 the full 800x600. The 0 in the first row is never used, as
        // that case returns before the division.
        QTest::addColumn<int>("divisor");
        // The 4000x3000 preview is rendered at level 2.
        QTest::newRow("zoom 0.2499 needs level 2: the preview will do") << 0.2499 << false << 0;
        QTest::newRow("zoom 0.25 needs level 1") << 0.25 << true << 2;
        QTest::newRow("zoom 0.74 needs level 1") << 0.74 << true << 2;
        QTest::newRow("zoom 0.75 needs level 0") << 0.75 << true << 1;
        QTest::newRow("zoom 2 needs level 0") << 2.0 << true << 1;
    }
    void hiResLevelFollowsTheZoom()
    {
        QFETCH(double, zoom);
        QFETCH(bool, queued);
        QFETCH(int, divisor);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_large)));
        QSignalSpy hiRes(&engine, &CProcessEngine::hiResResultImageProcessed);
        engine.setZoomFactor(zoom);
        const QRect rect(1000, 500, 800, 600);
        engine.processHiResImage(false, QStringLiteral("view"), rect);
        // When the preview is fine enough the engine answers inside the call, with a null pixmap,
        // an empty rectangle and true, and queues nothing.
        if (!queued) {
            QCOMPARE(hiRes.count(), 1);
            QVERIFY(hiRes.first().at(0).value<CProcessedImagePixmap>().isNull());
            QCOMPARE(hiRes.first().at(1).toRect(), QRect());
            QCOMPARE(hiRes.first().at(2).toBool(), true);
            QVERIFY(!engine.hasTasksForProcessing());
            return;
        }
        QCOMPARE(hiRes.count(), 0);
        QVERIFY(hiRes.wait(20000));
        const CProcessedImagePixmap pixmap = hiRes.first().at(0).value<CProcessedImagePixmap>();
        QCOMPARE(pixmap.size(), rect.size() / divisor);
        // The tile covers only a region but carries the size of the whole image. The rectangle
        // sent with it is the requested one in full-size pixels, not the tile's reduced size.
        QCOMPARE(pixmap.processedSize(), QSize(4000, 3000));
        QCOMPARE(hiRes.first().at(1).toRect(), rect);
        // For a rendered tile the last argument is true only at level 0, so a level 1 tile is
        // marked as not yet the finest.
        QCOMPARE(hiRes.first().at(2).toBool(), divisor == 1);
    }

    // The preview of a 600x400 image is already at level 0, so no zoom can ask for a finer one.
    // Even at zoom 4 the request is answered at once with a null pixmap, here on the signal of the
    // initial image.
    void smallImageNeverGetsAHiResTask()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_small)));
        QSignalSpy hiRes(&engine, &CProcessEngine::hiResInitialImageProcessed);
        engine.setZoomFactor(4.0);
        engine.processHiResImage(true, QString(), QRect(0, 0, 300, 200));
        QCOMPARE(hiRes.count(), 1);
        QVERIFY(hiRes.first().at(0).value<CProcessedImagePixmap>().isNull());
        QVERIFY(!engine.hasTasksForProcessing());
    }

    // The result's request made while a change waits for its reprocess is
    // held back, the latest one only, and answered once the change is sent
    // for rendering, with a tile of the change's parameters.
    void hiResOfTheResultWaitsForThePendingReprocess()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_large)));
        // Zoom 1 needs level 0 while the preview is at level 2, so the requests below cannot be
        // met by the preview.
        engine.setZoomFactor(1.0);
        QList<CProcessedImagePixmap> previews, tiles;
        QList<QRect> tileRects;
        connect(&engine, &CProcessEngine::loResResultImageProcessed, this,
                [&](const CProcessedImagePixmap &p) { previews << p; });
        connect(&engine, &CProcessEngine::hiResResultImageProcessed, this,
                [&](const CProcessedImagePixmap &p, const QRect &r) {
                    tiles << p;
                    tileRects << r;
                });
        QSignalSpy initial(&engine, &CProcessEngine::hiResInitialImageProcessed);
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.2));
        // All three requests are made before the event loop runs, while the change is still
        // waiting. The second replaces the first; the third asks for the initial image, which the
        // change does not hold back.
        engine.processHiResImage(false, QStringLiteral("view"), QRect(0, 0, 400, 300));
        engine.processHiResImage(false, QStringLiteral("view"), QRect(100, 50, 400, 300));
        engine.processHiResImage(true, QString(), QRect(0, 0, 400, 300));
        QVERIFY(initial.wait(20000));
        QVERIFY(!initial.first().at(0).value<CProcessedImagePixmap>().isNull());
        QTRY_VERIFY_WITH_TIMEOUT(!tiles.isEmpty(), 20000);
        // Waiting for the engine to become idle gives a tile for the first rectangle time to
        // arrive, so the comparison of the whole list also proves that it was never rendered.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isProcessingActive(), 20000);
        QCOMPARE(tileRects, QList<QRect>({QRect(100, 50, 400, 300)}));
        QVERIFY(!tiles.first().isNull());
        // Without this check the comparison below would also pass if neither pixmap carried a
        // generation and both were 0.
        QVERIFY(tiles.first().generation() != 0);
        // The preview list was connected after the opening had finished, so its first entry
        // belongs to the change. Equal generations mean that tile and preview show the same
        // parameters.
        QCOMPARE(tiles.first().generation(), previews.first().generation());
    }

    // An invalid rectangle gets no answer at all, unlike a request the preview can satisfy, which
    // is answered with a null pixmap. The only trace is a single logged ASSERT message, and
    // nothing is queued.
    void invalidRectangleIsDropped()
    {
        CRecordingLogger logger;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_large)));
        QSignalSpy hiRes(&engine, &CProcessEngine::hiResResultImageProcessed);
        engine.processHiResImage(false, QString(), QRect());
        QCOMPARE(hiRes.count(), 0);
        QVERIFY(!engine.hasTasksForProcessing());
        QCOMPARE(logger.count(QStringLiteral("ASSERT")), 1);
    }

    // A view measured before its scene held a picture asks for a region far
    // off the image; rendered, it failed with code 4, which the window took
    // for an image that cannot be opened. Such a region is dropped; one that
    // meets the picture still renders its part.
    void hiResOutsideTheImageRaisesNoError_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<bool>("rendered");
        // The rectangle ends near INT_MIN too: INT_MIN + 1044 is still far below zero. Code that
        // computes distances from such coordinates in int can overflow.
        QTest::newRow("at the most negative corner") << QRect(INT_MIN, INT_MIN, 1044, 790) << false;
        // Ends at -900 + 800 = -100, short of the first column. The next row does the same
        // vertically with -700 + 600.
        QTest::newRow("left of the picture") << QRect(-900, 100, 800, 600) << false;
        QTest::newRow("above the picture") << QRect(100, -700, 800, 600) << false;
        // The columns run from 0 to 3999, so a region starting at 4000 just misses the picture.
        QTest::newRow("right of the picture") << QRect(4000, 0, 400, 300) << false;
        QTest::newRow("below the picture") << QRect(0, 3100, 400, 300) << false;
        // Reaches to -200 + 400 = 200 and -100 + 300 = 200, so a 200x200 corner of the picture is
        // covered and a tile is due.
        QTest::newRow("partly outside") << QRect(-200, -100, 400, 300) << true;
    }
    void hiResOutsideTheImageRaisesNoError()
    {
        QFETCH(QRect, rect);
        QFETCH(bool, rendered);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_large)));
        // Work left over from the opening has to be finished first, or the hasTasksForProcessing
        // check below could report a task that is not this request's.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isProcessingActive(), 20000);
        engine.setZoomFactor(1.0);
        QSignalSpy errors(&engine, &CProcessEngine::processingError);
        QSignalSpy tiles(&engine, &CProcessEngine::hiResResultImageProcessed);
        engine.processHiResImage(false, QStringLiteral("view"), rect);
        // Read before the event loop runs again, since a queued task would be gone once the engine
        // is idle.
        const bool queued = engine.hasTasksForProcessing();
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isProcessingActive(), 20000);
        // Delivers signals still queued to this thread, so an error or a tile posted at the very
        // end is counted.
        QCoreApplication::processEvents();
        QCOMPARE(errors.count(), 0);
        QCOMPARE(queued, rendered);
        QCOMPARE(tiles.count(), rendered ? 1 : 0);
        if (rendered)
            QVERIFY(!tiles.first().at(0).value<CProcessedImagePixmap>().isNull());
    }

    // Right after the next open, before its first processing, a view still
    // asks for a region of the previous, larger picture: the task renders
    // nothing and reports no error of the new image.
    void hiResOfThePreviousImageRaisesNoError_data()
    {
        QTest::addColumn<bool>("isInitial");
        QTest::newRow("before image") << true;
        QTest::newRow("after image") << false;
    }
    void hiResOfThePreviousImageRaisesNoError()
    {
        QFETCH(bool, isInitial);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_large)));
        QSignalSpy errors(&engine, &CProcessEngine::processingError);
        engine.resetBeforeOpen();
        QVERIFY(engine.openImage(openPhoto(m_medium), 1));
        engine.setZoomFactor(1.0);
        // The region lies inside the previous 4000x3000 picture but starts beyond the right and
        // lower edges of the new 2000x1500 one.
        engine.processHiResImage(isInitial, QStringLiteral("view"), QRect(2500, 2000, 800, 600));
        // The new picture's size is not known yet, so the request is queued.
        QVERIFY(engine.hasTasksForProcessing());
        // The queued task has to run to its end before the error count means anything.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isProcessingActive(), 20000);
        QCoreApplication::processEvents();
        QCOMPARE(errors.count(), 0);
    }

    // A tile rendered with older parameters never reaches the views.
    void hiResOfOlderParametersIsDropped()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_large)));
        engine.setZoomFactor(1.0);
        QList<CProcessedImagePixmap> tiles;
        connect(&engine, &CProcessEngine::hiResResultImageProcessed, this,
                [&](const CProcessedImagePixmap &p) { tiles << p; });
        QSignalSpy preview(&engine, &CProcessEngine::loResResultImageProcessed);
        // The region is queued with the old parameters and the change follows at once, without the
        // event loop running in between. Whether the tile is still waiting or already being
        // rendered, it is outdated from then on.
        engine.processHiResImage(false, QString(), QRect(0, 0, 2000, 1500));
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.3));
        // The spy was created after the opening, so this preview is the one of the change. From
        // here on the engine shows the new parameters and an old tile would be visibly wrong.
        QVERIFY(preview.wait(20000));
        // Half a second with the event loop running gives the outdated tile its chance to appear.
        QVERIFY(!QTest::qWaitFor([&] { return !tiles.isEmpty(); }, 500));
        // A request made after the change is served.
        engine.processHiResImage(false, QString(), QRect(0, 0, 400, 300));
        QTRY_COMPARE_WITH_TIMEOUT(tiles.size(), 1, 20000);
        QVERIFY(!tiles.first().isNull());
    }

    void loupeRunsAtOnceWhenTheJobIsIdle()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_large)));
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isProcessingActive(), 20000);
        QSignalSpy loupe(&engine, &CProcessEngine::loupeResultImageProcessed);
        // Starts as true, so the check below passes only if the call really writes false.
        bool background = true;
        const QRectF rect(100, 100, 130, 130);
        engine.processLoupeRect(rect, false, &background);
        QVERIFY(!background);
        // The event loop has not run since the request, so a count of 1 means that the loupe was
        // rendered and signalled within the call.
        QCOMPARE(loupe.count(), 1);
        const QPixmap pixmap = loupe.first().at(0).value<QPixmap>();
        // The loupe comes in full-size pixels, one for each pixel of the 130x130 region, although
        // the preview is reduced to a quarter of each side.
        QCOMPARE(pixmap.size(), QSize(130, 130));
        QCOMPARE(loupe.first().at(1).toRectF(), rect);
    }

    void loupeGoesToThePoolWhenForcedOrBusy()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_large)));
        QSignalSpy loupe(&engine, &CProcessEngine::loupeResultImageProcessed);
        bool background = false;
        // Forced to the background, so the flag turns true and nothing is signalled before the
        // event loop runs. The result then comes through the same signal as the immediate one.
        engine.processLoupeRect(QRectF(10, 10, 50, 50), true, &background);
        QVERIFY(background);
        QCOMPARE(loupe.count(), 0);
        QVERIFY(loupe.wait(20000));
    }

    // The region starts 40 columns left of the picture and 30 rows above it. The pixmap keeps the
    // requested 100x100 and leaves the part outside transparent, so the picture is not shifted
    // within the loupe.
    void loupeAtTheCornerKeepsItsSize()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_large)));
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isProcessingActive(), 20000);
        QSignalSpy loupe(&engine, &CProcessEngine::loupeResultImageProcessed);
        engine.processLoupeRect(QRectF(-40, -30, 100, 100), false);
        QCOMPARE(loupe.count(), 1);
        const QImage image = loupe.first().at(0).value<QPixmap>().toImage();
        QCOMPARE(image.size(), QSize(100, 100));
        // Pixel (10, 10) stands for image position (-30, -20), outside the picture, and must be
        // transparent. Pixel (80, 80) stands for (40, 50), inside it, and must be opaque.
        QCOMPARE(qAlpha(image.pixel(10, 10)), 0);
        QCOMPARE(qAlpha(image.pixel(80, 80)), 255);
    }

    void loupeAsLargeAsTheImageDoesNothing_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("rendered");
        QTest::newRow("both sides as large") << QRectF(0, 0, 4000, 3000) << 0 << false;
        // One column narrower than the image and just as high, yet still rendered: only a region
        // that reaches the image's size on both sides is refused.
        QTest::newRow("narrower only") << QRectF(0, 0, 3999, 3000) << 0 << true;
        // Measured against the rotated result, not the original.
        QTest::newRow("as large as the turned image") << QRectF(0, 0, 3000, 4000) << 1 << false;
    }
    void loupeAsLargeAsTheImageDoesNothing()
    {
        QFETCH(QRectF, rect);
        QFETCH(int, rotation);
        QFETCH(bool, rendered);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_large)));
        // A quarter turn makes the result 3000x4000, exactly the size of the last row's region.
        // Against the unturned 4000x3000 the same region would be narrower than the image and
        // would be rendered.
        if (rotation != 0) {
            QSignalSpy completed(&engine, &CProcessEngine::rotationCompleted);
            engine.rotateImageFromInitialState(rotation, false);
            QVERIFY(completed.wait(20000));
            // The rotation must be finished and the engine idle before the request, so that the
            // checks for no queued task and no result concern the loupe alone.
            QTRY_VERIFY_WITH_TIMEOUT(!engine.isProcessingActive(), 20000);
        }
        QSignalSpy loupe(&engine, &CProcessEngine::loupeResultImageProcessed);
        bool background = !rendered; // must be cleared when nothing starts
        engine.processLoupeRect(rect, true, &background);
        // The request is forced to the background, so the flag tells whether anything was started
        // at all.
        QCOMPARE(background, rendered);
        if (rendered) {
            QVERIFY(loupe.wait(30000));
            return;
        }
        // Nothing queued and nothing running, and no result reaches the engine afterwards.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isProcessingActive(), 30000);
        QVERIFY(!engine.hasTasksForProcessing());
        // A result posted to this thread just before the engine became idle would still be waiting
        // in the event queue. Sending it now makes the count below final.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(loupe.count(), 0);
    }

    void rotationSignalSequence_data()
    {
        QTest::addColumn<bool>("split");
        QTest::addColumn<QStringList>("expected");
        // One turn swaps the sides, so 4000x3000 becomes 3000x4000 for both images. In either view
        // the turn is announced first and the completion last; only the order of the two previews
        // differs.
        QTest::newRow("single view: result first, then the initial image")
            << false << QStringList{"turn 1", "result 3000x4000", "initial 3000x4000", "completed true"};
        QTest::newRow("split view: both together")
            << true << QStringList{"turn 1", "initial 3000x4000", "result 3000x4000", "completed true"};
    }
    void rotationSignalSequence()
    {
        QFETCH(bool, split);
        QFETCH(QStringList, expected);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_large)));
        // Waits for the opening to settle, so that the recorded events come from the rotation
        // alone.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isProcessingActive(), 20000);
        QStringList events;
        auto size = [](const CProcessedImagePixmap &p) {
            return QStringLiteral("%1x%2").arg(p.processedSize().width()).arg(p.processedSize().height());
        };
        connect(&engine, &CProcessEngine::rotationProcessed, this, [&](int turn) { events << QStringLiteral("turn %1").arg(turn); });
        connect(&engine, &CProcessEngine::loResResultImageProcessed, this,
                [&](const CProcessedImagePixmap &p) { events << QStringLiteral("result ") + size(p); });
        connect(&engine, &CProcessEngine::loResInitialImageProcessed, this,
                [&](const CProcessedImagePixmap &p) { events << QStringLiteral("initial ") + size(p); });
        connect(&engine, &CProcessEngine::rotationCompleted, this,
                [&](bool ok) { events << QStringLiteral("completed ") + (ok ? "true" : "false"); });
        // Kept out of the event list because the number of size announcements is not fixed here.
        // The checks require at least one, and the first must already carry the turned size.
        QSignalSpy resultSize(&engine, &CProcessEngine::resultImageSizeChanged);
        connect(&engine, &CProcessEngine::resultImageSizeChanged, this, [&](const QSize &s) {
            // The member is updated before its signal.
            QCOMPARE(engine.cachedSizeOfProcessedResultImage(), s);
        });

        engine.rotateImageFromInitialState(1, split);
        // The new rotation is in force as soon as the call returns, before any turned preview has
        // arrived.
        QCOMPARE(engine.currentImageRotation(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), expected.size(), 20000);
        QCOMPARE(events, expected);
        QVERIFY(resultSize.count() >= 1);
        QCOMPARE(resultSize.first().first().toSize(), QSize(3000, 4000));
    }

    void rotationRelativeToTheShownImage()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_small)));
        QSignalSpy completed(&engine, &CProcessEngine::rotationCompleted);
        // Starts from a half turn, so that the relative and the absolute rotation below give
        // different numbers.
        engine.rotateImageFromInitialState(2, false);
        QVERIFY(completed.wait(20000));
        QSignalSpy turned(&engine, &CProcessEngine::rotationProcessed);
        // Three quarter turns from rotation 2 give (2 + 3) mod 4 = 1. The signal carries the turn
        // itself, 3, and not the rotation reached.
        engine.rotateImageFromCurrentState(3, false);
        QCOMPARE(engine.currentImageRotation(), 1);
        QCOMPARE(turned.count(), 1);
        QCOMPARE(turned.first().first().toInt(), 3);
        // Rotating to the rotation shown does nothing.
        completed.clear();
        // The relative rotation has to complete first. Its completion would otherwise fall into
        // the 300 ms below and look like an answer to the request that does nothing.
        QVERIFY(completed.wait(20000));
        engine.rotateImageFromInitialState(1, false);
        QCOMPARE(turned.count(), 1);
        QVERIFY(!completed.wait(300));
    }

    // The second rotation is requested before the event loop runs, so the first has had no chance
    // to report its completion. Both must still complete exactly once, or a caller that counts
    // requests against completions would go wrong.
    void quickRotationsCompleteOnceEach()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_large)));
        QList<bool> completions;
        connect(&engine, &CProcessEngine::rotationCompleted, this, [&](bool ok) { completions << ok; });
        engine.rotateImageFromInitialState(1, false);
        engine.rotateImageFromInitialState(2, false);
        QTRY_COMPARE_WITH_TIMEOUT(completions.size(), 2, 30000);
        // Goes on listening for half a second, so that a rotation completing twice is noticed.
        QVERIFY(!QTest::qWaitFor([&] { return completions.size() > 2; }, 500));
        // The first one was superseded (or done already); the last one completes.
        QCOMPARE(completions.last(), true);
        QCOMPARE(engine.currentImageRotation(), 2);
        // A half turn keeps the sides, so 4000x3000 shows that the last rotation won. The
        // superseded quarter turn would have left 3000x4000.
        QCOMPARE(engine.cachedSizeOfProcessedResultImage(), QSize(4000, 3000));
    }

    void rotationDropsTheKeystoningPoints()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_small)));
        // Keystoning is switched on first, so the missing key below cannot be explained by
        // keystoning being inactive.
        QVERIFY(engine.changePropertyBool(kCEKeystoningActive, true));
        engine.setNormalizedKeystoningPointsOnOriginalImage(
            {{0.1, 0.1}, {0.1, 0.9}, {0.9, 0.1}, {0.9, 0.9}, {0.2, 0.1}, {0.8, 0.1}, {0.2, 0.9}, {0.8, 0.9}});
        engine.rotateImageFromInitialState(3, false);
        // Read directly after the rotation call, so the points have to be gone from the parameters
        // before any rendering finishes.
        const Orvane::Dictionary rendered = engine.processingResultDictionary();
        QVERIFY(!rendered.HasValueForKey(kCEKeystoningPoints.toStdString()));
    }

    // Changing the image while its renderings run: nothing of the old one is
    // used after it is gone (run under the sanitizers).
    void resetDuringARunningRender()
    {
        CProcessEngine engine;
        // The test keeps both images referenced for its whole run, so the same first image is
        // opened again in each round.
        const COrvaneImageWrapperPtr first = openPhoto(m_large);
        const COrvaneImageWrapperPtr second = openPhoto(m_small);
        QVERIFY(first && second);
        for (int round = 0; round < 3; ++round) {
            engine.resetBeforeOpen();
            QVERIFY(engine.openImage(first, 1));
            engine.setZoomFactor(1.0);
            // Starts a tile, a forced loupe and a split-view rotation on top of the opening
            // previews, so that several kinds of work are pending when the reset comes.
            engine.processHiResImage(true, QString(), QRect(0, 0, 3000, 2000));
            engine.processLoupeRect(QRectF(0, 0, 200, 200), true);
            engine.rotateImageFromInitialState(1, true);
            // Waits 0, 5 and 10 ms in turn, so that the reset meets the renderings at different
            // stages.
            QTest::qWait(5 * round);
            engine.resetBeforeOpen();
        }
        // After three interrupted rounds the same engine must still open another image, and its
        // cached size must be that of the new one, with nothing left of the turned 4000x3000.
        QVERIFY(openAndWait(engine, second));
        QCOMPARE(engine.cachedSizeOfProcessedResultImage(), QSize(600, 400));
    }

private:
    QTemporaryDir m_dir;
    QString m_large;
    QString m_small;
    QString m_medium;
};

// Creates the application object and the event loop support that the waits, queued signals and
// pixmaps in these tests depend on.
QTEST_MAIN(TestEngineRequests)
#include "tst_engineRequests.moc"
