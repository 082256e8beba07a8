// The engine's own targets, point conversions between the original, before
// and after images, the crop rectangles in the displayed frame and the
// keystoning points handed to renderings.
#include "EngineTestSupport.h"
#include "RecordingLogger.h"

#include "CEParameterKeys.h"
#include "CEutilsPoints.h"

using namespace EngineFixture;
using namespace EngineTestSupport;

namespace {

// Three keys work together: keystoning is on, the mode asks for explicit lines, and the lines have
// no length. Tests use it wherever they need the engine to refuse a preparation.
Orvane::Dictionary unpreparableKeystoning()
{
    return Orvane::Dictionary{{key(kCEKeystoningActive), Orvane::Value(true)},
                              {key(kCEKeystoningMode), Orvane::Value("FourLines")},
                              {key(kCEKeystoningPoints), Orvane::Value(collapsedKeystoningPoints())}};
}

// Compares each axis on its own, so the tolerance describes a square and not a circle: with 0.05,
// a point that is off by 0.05 in both x and y still passes.
bool near(const QPointF &a, const QPointF &b, double tolerance)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

// Comparing two opposite corners covers position and size at once. The tolerance of 1e-9 only
// absorbs rounding from sums such as 1 - 0.2 - 0.4.
bool near(const QRectF &a, const QRectF &b)
{
    return near(a.topLeft(), b.topLeft(), 1e-9) && near(a.bottomRight(), b.bottomRight(), 1e-9);
}

// For sizes given as fractions of the image; 1e-3 corresponds to 0.6 pixels on a side of 600.
bool near(const QSizeF &a, const QSizeF &b)
{
    return std::abs(a.width() - b.width()) < 1e-3 && std::abs(a.height() - b.height()) < 1e-3;
}

// Pixel positions in the 600 x 400 photograph, each at least 40 pixels from the nearest edge.
const QVector<QPointF> kInteriorPoints{{50, 40}, {300, 200}, {550, 360}, {120, 330}};

} // namespace

using Access = CProcessEngineTestAccess;

// Each test builds its own CProcessEngine and opens the photograph itself if it needs one, so
// parameters and rotation set in one test do not reach the next.
class TestEngineGeometry : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The session must be started before the path is read, because start() is what draws and
        // saves the photograph.
        QVERIFY(m_session.start());
        m_photo = m_session.photo();
    }

    // --- Targets ------------------------------------------------------------

    void targetsWithoutImage()
    {
        CRecordingLogger logger;
        CProcessEngine engine;
        // No image is an ordinary condition here: the caller gets null and nothing is logged,
        // unlike a failed preparation, which leaves a message.
        QVERIFY(!Access::acquireTarget(engine, Orvane::Dictionary(), QStringLiteral("pointsConvertion"), 2, true));
        QVERIFY(logger.lines().isEmpty());
    }

    // Walks one engine through the cases of its target cache: same key again, same text with
    // another mode, and no text at all. Targets are told apart mainly by name, since a pointer
    // value could be reused once a target is destroyed.
    void targetsAreCachedPerKeyAndMode()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        const Orvane::Dictionary parameters{{key(kCEKeystoningActive), Orvane::Value(true)},
                                            {key(kCEKeystoningUpDown), Orvane::Value(20.0)}};
        const QString name = QStringLiteral("pointsConvertion");

        Orvane::Target *first = Access::acquireTarget(engine, parameters, name, 2, true);
        QVERIFY(first);
        const std::string firstName = first->GetName();
        // Saved while the target is still held, to be compared after the second request; a target
        // prepared afresh or given new parameters in between could then be noticed.
        const Orvane::Dictionary firstOutput = first->GetOutputParams(0, false);
        Access::releaseTarget(engine, first, name);
        // Releasing a target with a text gives it back to the cache and does not destroy it. The
        // lookup is for the calling thread, so acquiring, releasing and checking all have to
        // happen on the same one.
        QCOMPARE(Access::cachedTarget(engine, name, 2), first);

        // Same text and parameters: the same prepared target, parameters untouched.
        Orvane::Target *again = Access::acquireTarget(engine, parameters, name, 2, true);
        QVERIFY(again);
        QCOMPARE(again->GetName(), firstName);
        QVERIFY(again->GetOutputParams(0, false) == firstOutput);
        Access::releaseTarget(engine, again, name);

        // Another mode under the same text is another target.
        Orvane::Target *sizes = Access::acquireTarget(engine, parameters, name, 1, false);
        // Requested without preparation, which is allowed here because only the name and the
        // correction mode are read from it.
        QVERIFY(sizes);
        QVERIFY(sizes->GetName() != firstName);
        QCOMPARE(sizes->GetCorrectionMode(), 1u);
        Access::releaseTarget(engine, sizes, name);
        QCOMPARE(Access::cachedTarget(engine, name, 1), sizes);
        // The mode 2 entry must survive the request for mode 1, so the mode is part of the key and
        // does not replace what is stored under the text.
        QCOMPARE(Access::cachedTarget(engine, name, 2)->GetName(), firstName);

        // An empty text never caches: each request adds a target of its own.
        Orvane::Target *loose1 = Access::acquireTarget(engine, parameters, QString(), 2, true);
        Orvane::Target *loose2 = Access::acquireTarget(engine, parameters, QString(), 2, true);
        QVERIFY(loose1 && loose2);
        // Both targets are held at the same moment with equal parameters, so different names show
        // that neither request was served from the other.
        QVERIFY(loose1->GetName() != loose2->GetName());
        QVERIFY(loose1->GetName() != firstName);
        // A target is released with the text it was acquired with. For an empty text that means
        // handing back a target that has no cache entry.
        Access::releaseTarget(engine, loose1, QString());
        Access::releaseTarget(engine, loose2, QString());
        engine.resetBeforeOpen();
    }

    // A failed preparation leaves nothing cached: the next identical request
    // prepares again (and fails again) instead of getting an unprepared target.
    void failedPreparationIsEvicted()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        CRecordingLogger logger;
        const QString name = QStringLiteral("calculateAutoKeystoningValues");
        for (int attempt = 0; attempt < 2; ++attempt) {
            // Asks for the same failing target twice. The second pass matters most: a leftover
            // cache entry would be returned as a non-null but unprepared target.
            QVERIFY2(!Access::acquireTarget(engine, unpreparableKeystoning(), name, 2, true),
                     qPrintable(QStringLiteral("attempt %1").arg(attempt)));
            QVERIFY(!Access::cachedTarget(engine, name, 2));
        }
        // One message per attempt shows that the second request really tried the preparation again
        // and was not answered from a remembered failure.
        QCOMPARE(logger.count(QStringLiteral("could not be prepared")), 2);
        QCOMPARE(logger.count(QStringLiteral("an unprepared target stayed cached")), 0);

        // The key works again for parameters that can be prepared.
        Orvane::Target *target = Access::acquireTarget(engine, Orvane::Dictionary(), name, 2, true);
        // The same text and mode now succeed with an empty dictionary, so a failure does not block
        // the key for later parameters.
        QVERIFY(target);
        Access::releaseTarget(engine, target, name);
        QCOMPARE(Access::cachedTarget(engine, name, 2), target);
        engine.resetBeforeOpen();
    }

    void processedSizes()
    {
        CProcessEngine engine;
        // Without an image the size is 0 x 0, not the -1 x -1 of a default QSize, so code that
        // looks only for invalid sizes does not notice this case.
        QCOMPARE(engine.getSizeOfProcessedResultImage(), QSize(0, 0));
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        QCOMPARE(engine.getSizeOfProcessedInitialImage(), QSize(600, 400));
        // A quarter turn swaps the sides, 600 x 400 to 400 x 600. The reported size is therefore
        // that of the displayed image, not of the file.
        Access::setRotation(engine, 1);
        QCOMPARE(engine.getSizeOfProcessedResultImage(), QSize(400, 600));

        // A dictionary the engine cannot render has no size.
        CRecordingLogger logger;
        QVERIFY(engine.addCEDictionaryParameters(unpreparableKeystoning()));
        // Accepting the parameters may already log something. Clearing here makes the counts below
        // belong to the one size request that follows.
        logger.clear();
        // A failed computation gives the same 0 x 0 as a missing image; only the two log messages
        // tell the cases apart.
        QCOMPARE(engine.getSizeOfProcessedResultImage(), QSize(0, 0));
        QCOMPARE(logger.count(QStringLiteral("Failed to compute image size, error details: ")), 1);
        QCOMPARE(logger.count(QStringLiteral("You can not be here")), 1);
        engine.resetBeforeOpen();
    }

    // --- Point conversion ---------------------------------------------------

    void conversionWithoutImage()
    {
        CProcessEngine engine;
        const QVector<QPointF> points{{1, 2}, {3, 4}};
        // Without an image the list comes back unchanged. With an image open, a conversion that
        // fails returns an empty list instead, so callers have to expect both outcomes.
        QCOMPARE(engine.convertPoints(points, InitialToAfter), points);
        QCOMPARE(engine.convertPoints(QVector<QPointF>(), InitialToAfter), QVector<QPointF>());
        QCOMPARE(engine.convertPoint(QPointF(5, 6), AfterToBefore), QPointF(5, 6));
    }

    // Covers the six directions between the three frames. The values are passed as int because
    // convertPoints takes its type as a plain integer.
    void emptyCorrectionsAreIdentity_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("BeforeToAfter") << int(BeforeToAfter);
        QTest::newRow("AfterToBefore") << int(AfterToBefore);
        QTest::newRow("InitialToAfter") << int(InitialToAfter);
        QTest::newRow("AfterToInitial") << int(AfterToInitial);
        QTest::newRow("InitialToBefore") << int(InitialToBefore);
        QTest::newRow("BeforeToInitial") << int(BeforeToInitial);
    }
    void emptyCorrectionsAreIdentity()
    {
        QFETCH(int, type);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        const QVector<QPointF> converted = engine.convertPoints(kInteriorPoints, type);
        // The size is checked before the loop because a failed conversion returns an empty list,
        // and the loop over it would pass without comparing anything.
        QCOMPARE(converted.size(), kInteriorPoints.size());
        for (int i = 0; i < converted.size(); ++i)
            QVERIFY2(near(converted[i], kInteriorPoints[i], 1e-3), qPrintable(QStringLiteral("point %1").arg(i)));
        engine.resetBeforeOpen();
    }

    // Three rows apply one kind of correction each; the last combines distortion, keystoning and
    // horizon with a turn to the left (3), so an error in the order of undoing them would show.
    void roundTripUnderCorrections_data()
    {
        QTest::addColumn<Orvane::Dictionary>("corrections");
        QTest::addColumn<int>("rotation");
        QTest::newRow("barrel distortion") << Orvane::Dictionary{{key(kCEDistortionActive), Orvane::Value(true)},
                                                                 {key(kCEDistortionType), Orvane::Value("Barrel")},
                                                                 {key(kCEDistortionIntensity), Orvane::Value(0.8)}}
                                           << 0;
        QTest::newRow("keystoning") << Orvane::Dictionary{{key(kCEKeystoningActive), Orvane::Value(true)},
                                                          {key(kCEKeystoningUpDown), Orvane::Value(40.0)},
                                                          {key(kCEKeystoningLeftRight), Orvane::Value(-15.0)}}
                                    << 0;
        QTest::newRow("horizon") << Orvane::Dictionary{{key(kCEKeystoningActive), Orvane::Value(true)},
                                                       {key(kCEKeystoningHorizonActive), Orvane::Value(true)},
                                                       {key(kCEKeystoningHorizon), Orvane::Value(7.5)}}
                                 << 0;
        QTest::newRow("all, turned left") << Orvane::Dictionary{{key(kCEDistortionActive), Orvane::Value(true)},
                                                                {key(kCEDistortionType), Orvane::Value("Pincushion")},
                                                                {key(kCEKeystoningActive), Orvane::Value(true)},
                                                                {key(kCEKeystoningUpDown), Orvane::Value(-30.0)},
                                                                {key(kCEKeystoningHorizonActive), Orvane::Value(true)},
                                                                {key(kCEKeystoningHorizon), Orvane::Value(-3.0)}}
                                          << 3;
    }
    void roundTripUnderCorrections()
    {
        QFETCH(Orvane::Dictionary, corrections);
        QFETCH(int, rotation);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        QVERIFY(engine.addCEDictionaryParameters(corrections));
        // The rotation is kept apart from the corrections dictionary and has to be set separately
        // before any conversion.
        Access::setRotation(engine, rotation);

        // The check after this conversion demands that the first point moves by more than 0.5
        // pixels in x or y. Without it, a conversion that ignored the corrections would pass the
        // round trip by returning its input.
        const QVector<QPointF> after = engine.convertPoints(kInteriorPoints, InitialToAfter);
        QCOMPARE(after.size(), kInteriorPoints.size());
        // The corrections move the points; the way back finds them again.
        QVERIFY(!near(after[0], kInteriorPoints[0], 0.5));
        const QVector<QPointF> back = engine.convertPoints(after, AfterToInitial);
        QCOMPARE(back.size(), kInteriorPoints.size());
        // Going there and back may cost 0.05 pixels, fifty times the tolerance of the test without
        // corrections but still far below one pixel.
        for (int i = 0; i < back.size(); ++i)
            QVERIFY2(near(back[i], kInteriorPoints[i], 0.05),
                     qPrintable(QStringLiteral("point %1 came back at %2, %3").arg(i).arg(back[i].x()).arg(back[i].y())));
        // Before (uncorrected, only turned) to after and back.
        const QVector<QPointF> onBefore = engine.convertPoints(after, AfterToBefore);
        const QVector<QPointF> again = engine.convertPoints(onBefore, BeforeToAfter);
        QCOMPARE(again.size(), after.size());
        for (int i = 0; i < again.size(); ++i)
            QVERIFY(near(again[i], after[i], 0.05));
        engine.resetBeforeOpen();
    }

    // A quarter turn clockwise of 600 x 400: (x, y) lands on (400 - y, x).
    void quarterTurnMapsWhereExpected_data()
    {
        // The corners show that coordinates mean pixel edges, not pixel centres: (0, 0) lands on x
        // = 400, not 399. The inner row gives (400 - 50, 100) = (350, 100).
        QTest::addColumn<QPointF>("original");
        QTest::addColumn<QPointF>("displayed");
        QTest::newRow("top left corner") << QPointF(0, 0) << QPointF(400, 0);
        QTest::newRow("bottom right corner") << QPointF(600, 400) << QPointF(0, 600);
        QTest::newRow("inside") << QPointF(100, 50) << QPointF(350, 100);
    }
    void quarterTurnMapsWhereExpected()
    {
        QFETCH(QPointF, original);
        QFETCH(QPointF, displayed);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        Access::setRotation(engine, 1);
        QVERIFY(near(engine.convertPoint(original, InitialToAfter), displayed, 1e-3));
        // The before image is turned as well and lacks only the corrections. None are set here, so
        // the point lands in the same place as on the after image.
        QVERIFY(near(engine.convertPoint(original, InitialToBefore), displayed, 1e-3));
        QVERIFY(near(engine.convertPoint(displayed, AfterToInitial), original, 1e-3));
        engine.resetBeforeOpen();
    }

    // A conversion that cannot be made leaves the point where it was.
    void failedConversionKeepsThePoint()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        QVERIFY(engine.addCEDictionaryParameters(unpreparableKeystoning()));
        CRecordingLogger logger;
        // The list form reports the failure by returning nothing. The single-point form below
        // turns that into the original point, so its callers cannot tell a failure from a point
        // that did not move.
        QVERIFY(engine.convertPoints(kInteriorPoints, InitialToAfter).isEmpty());
        // The list conversion above has logged its own messages; they are dropped so that the
        // assertion found below comes from the single-point call.
        logger.clear();
        QCOMPARE(engine.convertPoint(QPointF(12, 34), InitialToAfter), QPointF(12, 34));
        QVERIFY(!logger.linesStartingWith(QStringLiteral("E ASSERT in ")).isEmpty());
        engine.resetBeforeOpen();
    }

    // Far above the picture, beyond the vanishing line of a strong perspective
    // correction, a point has no place on the after image.
    void projectionErrorEmptiesTheList()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        QVERIFY(engine.changePropertyBool(kCEKeystoningActive, true));
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 100.0));
        // Four points lie inside the picture and only the third, 3000 pixels above its top edge,
        // has no image. The good points on both sides of it show that position in the list does
        // not matter.
        const QVector<QPointF> points{{10, 10}, {300, 200}, {300, -3000}, {500, 300}, {590, 390}};
        // The first two points convert under the same strong correction, so the empty list below
        // is caused by the bad point and not by the parameters.
        QCOMPARE(engine.convertPoints(points.mid(0, 2), InitialToAfter).size(), 2);
        CRecordingLogger logger;
        // One bad point empties the whole result. The list is never shortened to the good points,
        // which would shift the indices callers use to match input and output.
        QVERIFY(engine.convertPoints(points, InitialToAfter).isEmpty());
        QCOMPARE(logger.linesStartingWith(QStringLiteral("W Converter projection error")).size(), 1);
        QCOMPARE(logger.linesStartingWith(QStringLiteral("E ASSERT in ")).size(), 1);
        engine.resetBeforeOpen();
    }

    void unknownConversionTypeGoesToTheAfterImage()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        // The turn makes the fallback visible: without it the after position would equal the
        // input, and a call that did nothing would pass too.
        Access::setRotation(engine, 1);
        CRecordingLogger logger;
        // 17 is no known type and is treated like InitialToAfter, giving (400 - 50, 100) = (350,
        // 100), with one message in the log.
        QVERIFY(near(engine.convertPoint(QPointF(100, 50), 17), QPointF(350, 100), 1e-3));
        QCOMPARE(logger.count(QStringLiteral("You can not be here")), 1);
        engine.resetBeforeOpen();
    }

    // Stored points are rendered in the frame of the distortion correction.
    void keystoningPointsForRendering()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        // An explicit mode is needed first, because the points belong to it when the rendering
        // dictionary is built.
        QVERIFY(engine.changeCEPropertyString(kCEKeystoningMode, CCEDualString("FourLines")));
        const QVector<QPointF> points{{0.2, 0.8}, {0.22, 0.1}, {0.8, 0.1}, {0.78, 0.9},
                                      {0.1, 0.2}, {0.9, 0.22}, {0.1, 0.8}, {0.9, 0.78}};
        // Builds the rendering dictionary anew on each call, so the calls before and after the
        // distortion change can be compared without setting the points again.
        auto rendered = [&engine] {
            return CEutils::valueArrayToPoints(
                engine.processingResultDictionary().GetValueForKey(key(kCEKeystoningPoints)).AsValueArray());
        };
        // The points are given as fractions of the original image. Without distortion the
        // rendering receives them unchanged, apart from rounding within 1e-5.
        QVERIFY(engine.setNormalizedKeystoningPointsOnOriginalImage(points));
        QVector<QPointF> plain = rendered();
        QCOMPARE(plain.size(), points.size());
        for (int i = 0; i < plain.size(); ++i)
            QVERIFY(near(plain[i], points[i], 1e-5));

        // Only the distortion changes here, and the stored points are left alone. A different
        // result therefore means that the conversion takes place when the dictionary is built, not
        // when the points are set.
        QVERIFY(engine.changePropertyBool(kCEDistortionActive, true));
        QVERIFY(engine.changeCEPropertyString(kCEDistortionType, CCEDualString("Barrel")));
        const QVector<QPointF> distorted = rendered();
        QCOMPARE(distorted.size(), points.size());
        // At least one axis must move by more than 1e-3, which is 0.6 pixels across the width or
        // 0.4 down the height, far above the tolerance used before.
        QVERIFY(!near(distorted[0], points[0], 1e-3));

        // The default points of the tools are no points.
        QVERIFY(engine.setNormalizedKeystoningPointsOnOriginalImage(
            CEutils::valueArrayToPoints(CEutils::defaultEightPoints())));
        // Setting the default points succeeds, but they are left out of what is rendered, so a
        // tool that was opened and not used corrects nothing.
        QVERIFY(!engine.processingResultDictionary().HasValueForKey(key(kCEKeystoningPoints)));
        engine.resetBeforeOpen();
    }

    // --- Crop rectangles ----------------------------------------------------

    void cropRectFollowsTheRotation_data()
    {
        // The rows turn x 0.1, y 0.2, width 0.5, height 0.4. To the right, the new x is 1 - 0.2 -
        // 0.4 = 0.4, the new y is the old x, 0.1, and the sides swap. Reversed, x is 1 - 0.1 - 0.5
        // = 0.4 and y is 0.4. To the left, x is the old y, 0.2, and y is 0.4. Five quarter turns
        // act like one.
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRectF>("expected");
        QTest::newRow("none") << 0 << QRectF(0.1, 0.2, 0.5, 0.4);
        QTest::newRow("right") << 1 << QRectF(0.4, 0.1, 0.4, 0.5);
        QTest::newRow("reverse") << 2 << QRectF(0.4, 0.4, 0.5, 0.4);
        QTest::newRow("left") << 3 << QRectF(0.2, 0.4, 0.4, 0.5);
        QTest::newRow("five quarter turns") << 5 << QRectF(0.4, 0.1, 0.4, 0.5);
    }
    void cropRectFollowsTheRotation()
    {
        QFETCH(int, rotation);
        QFETCH(QRectF, expected);
        CProcessEngine engine;
        // Stored as x, y, width and height in the unrotated frame. The turn is applied on reading,
        // so no image has to be open for this test.
        QVERIFY(engine.changePropertyValueArray(kCECropRect, numbers({0.1, 0.2, 0.5, 0.4})));
        Access::setRotation(engine, rotation);
        const QRectF crop = engine.getCropRect();
        QVERIFY2(near(crop, expected), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                      .arg(crop.x()).arg(crop.y()).arg(crop.width()).arg(crop.height())));
        // The single getters must answer in the displayed frame as well; reading the stored
        // numbers directly would give a different x in every turned row.
        QCOMPARE(engine.getCropLeft(), crop.x());
        QCOMPARE(engine.getCropTop(), crop.y());
        QCOMPARE(engine.getCropWidth(), crop.width());
        QCOMPARE(engine.getCropHeight(), crop.height());
    }

    void cropRectWithoutStoredRect()
    {
        CProcessEngine engine;
        // The whole image stays the whole image under every quarter turn, so the fallback must not
        // depend on the rotation.
        for (int rotation = 0; rotation < 4; ++rotation) {
            Access::setRotation(engine, rotation);
            QCOMPARE(engine.getCropRect(), QRectF(0, 0, 1, 1));
        }
        // The three numbers are accepted when stored but are not usable as a rectangle, so reading
        // falls back to the whole image as if nothing were there.
        QVERIFY(engine.changePropertyValueArray(kCECropRect, numbers({0.1, 0.2, 0.5})));
        QCOMPARE(engine.getCropRect(), QRectF(0, 0, 1, 1));
    }

    void effectiveCropRect_data()
    {
        // The first two columns are separate sources: the stored parameters, and the output of the
        // last rendering, which supplies the automatic rectangle. The last column says whether an
        // assertion must be logged.
        QTest::addColumn<Orvane::Dictionary>("result");
        QTest::addColumn<Orvane::Dictionary>("lastRendering");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<bool>("asserts");
        const Orvane::Value stored(numbers({0.1, 0.2, 0.5, 0.4}));
        const Orvane::Dictionary rendered{{key(kCECropRectAuto), Orvane::Value(numbers({0.05, 0.1, 0.9, 0.8}))}};
        // An empty rectangle stands for "no crop in effect". This differs from getCropRect, which
        // answers with the whole image when it has nothing to show.
        const QRectF none(0, 0, 0, 0);
        QTest::newRow("no CropActive") << Orvane::Dictionary{{key(kCECropRect), stored}} << rendered << 0 << none
                                       << false;
        QTest::newRow("CropActive false") << Orvane::Dictionary{{key(kCECropActive), Orvane::Value(false)},
                                                                {key(kCECropRect), stored}}
                                          << rendered << 0 << none << false;
        QTest::newRow("stored rect") << Orvane::Dictionary{{key(kCECropActive), Orvane::Value(true)},
                                                           {key(kCECropAuto), Orvane::Value(false)},
                                                           {key(kCECropRect), stored}}
                                     << rendered << 0 << QRectF(0.1, 0.2, 0.5, 0.4) << false;
        // Both sources hold a rectangle and the rendered one must win. Turned right, 0.05, 0.1,
        // 0.9, 0.8 becomes x = 1 - 0.1 - 0.8 = 0.1 and y = 0.05 with the sides swapped, as
        // expected here.
        QTest::newRow("automatic rect, turned right")
            << Orvane::Dictionary{{key(kCECropActive), Orvane::Value(true)},
                                  {key(kCECropAuto), Orvane::Value(true)},
                                  {key(kCECropRect), stored}}
            << rendered << 1 << QRectF(0.1, 0.05, 0.8, 0.9) << false;
        // With the crop switched on, a damaged rectangle is reported as an error. An inactive crop
        // in the rows above gives the same empty result silently.
        QTest::newRow("three values") << Orvane::Dictionary{{key(kCECropActive), Orvane::Value(true)},
                                                            {key(kCECropRect), Orvane::Value(numbers({0.1, 0.2, 0.5}))}}
                                      << rendered << 0 << none << true;
        QTest::newRow("automatic before any rendering")
            << Orvane::Dictionary{{key(kCECropActive), Orvane::Value(true)}, {key(kCECropAuto), Orvane::Value(true)}}
            << Orvane::Dictionary() << 0 << none << true;
    }
    void effectiveCropRect()
    {
        QFETCH(Orvane::Dictionary, result);
        QFETCH(Orvane::Dictionary, lastRendering);
        QFETCH(int, rotation);
        QFETCH(QRectF, expected);
        QFETCH(bool, asserts);
        CProcessEngine engine;
        QVERIFY(engine.addCEDictionaryParameters(result));
        // No image is open, so no rendering can deliver this dictionary; the test puts it in place
        // directly.
        Access::setLastTransformationParameters(engine, lastRendering);
        Access::setRotation(engine, rotation);
        // Created after all the setup, so the count below covers getEffectiveCropRect alone.
        CRecordingLogger logger;
        QVERIFY(near(engine.getEffectiveCropRect(), expected));
        QCOMPARE(logger.linesStartingWith(QStringLiteral("E ASSERT in ")).size(), asserts ? 1 : 0);
    }

    void autoCropRect()
    {
        CProcessEngine engine;
        {
            CRecordingLogger logger;
            // Asking without an image is treated as a programming error and logged, yet the caller
            // still gets a usable rectangle, the whole image.
            QCOMPARE(engine.getAutoCropRect(false), QRectF(0, 0, 1, 1));
            QCOMPARE(logger.count(QStringLiteral("ASSERT_X_RETURN_VALUE in ")), 1);
            QCOMPARE(logger.count(QStringLiteral(": Bug!!!")), 1);
        }
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        // The preview rendering reported its automatic rectangle: the whole image.
        QCOMPARE(engine.getAutoCropRect(false), QRectF(0, 0, 1, 1));

        QVERIFY(engine.changePropertyBool(kCEKeystoningActive, true));
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 60.0));
        // The test does not wait for a rendering after the two changes, so with true the rectangle
        // has to reflect them at once.
        const QRectF computed = engine.getAutoCropRect(true);
        QVERIFY(computed.width() > 0 && computed.height() > 0);
        QVERIFY(QRectF(0, 0, 1, 1).contains(computed));
        // Keeping the whole frame would mean that the rectangle reported for the uncorrected
        // preview had been returned again.
        QVERIFY(computed != QRectF(0, 0, 1, 1));
        // Rounded to the image's precision (3 digits for 600 px).
        QCOMPARE(computed.x(), std::round(computed.x() * 1000) / 1000);

        // A half turn moves the rectangle but does not swap its sides, so the sizes can be
        // compared directly; after a quarter turn width and height would change places.
        Access::setRotation(engine, 2);
        const QRectF turned = engine.getAutoCropRect(true);
        QVERIFY(near(turned.size(), computed.size()));
        engine.resetBeforeOpen();
    }

    // The crop tool takes the automatic rectangle rounded; closed unchanged,
    // its manual crop cuts the pixels the automatic one cut.
    void manualCropFromTheRoundedAutomaticOne_data()
    {
        QTest::addColumn<double>("upDown");
        QTest::addColumn<double>("leftRight");
        QTest::addColumn<int>("rotation");
        // Four up/down values, three left/right values and two rotations give 24 rows, so the
        // rounding is tried on many different rectangles and not on one that happens to fit.
        for (const double upDown : {7.0, 23.0, 41.0, 60.0}) {
            for (const double leftRight : {0.0, -13.0, 29.0}) {
                QTest::addRow("up/down %g, left/right %g", upDown, leftRight) << upDown << leftRight << 0;
                QTest::addRow("up/down %g, left/right %g, turned right", upDown, leftRight) << upDown << leftRight << 1;
            }
        }
    }
    void manualCropFromTheRoundedAutomaticOne()
    {
        QFETCH(double, upDown);
        QFETCH(double, leftRight);
        QFETCH(int, rotation);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        // Set before any rectangle is read, because getAutoCropRect and setCropRectOnRotatedImage
        // both work in the displayed frame and must see the same rotation.
        Access::setRotation(engine, rotation);
        QVERIFY(engine.changePropertyBool(kCEKeystoningActive, true));
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, upDown));
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningLeftRight, leftRight));
        QVERIFY(engine.addCEDictionaryParameters(Orvane::Dictionary{{key(kCECropActive), Orvane::Value(true)},
                                                                    {key(kCECropAuto), Orvane::Value(true)}}));
        const QSize automatic = engine.getSizeOfProcessedResultImage();
        // A failed size request returns 0 x 0. Without this check two failures would compare equal
        // and the test would pass.
        QVERIFY(!automatic.isEmpty());
        // At 600 pixels the rectangle has 3 digits, so rounding can move an edge by up to 0.0005,
        // or 0.3 pixels. The size measured afterwards must still match to the pixel.
        engine.setCropRectOnRotatedImage(engine.getAutoCropRect(true));
        QCOMPARE(engine.getSizeOfProcessedResultImage(), automatic);
        engine.resetBeforeOpen();
    }

private:
    // Owns the running engine and the directory holding the photograph, so it has to outlive each
    // test's CProcessEngine; being a member of the test object ensures that.
    CEngineSession m_session;
    QString m_photo;
};

QTEST_MAIN(TestEngineGeometry)
#include "tst_engineGeometry.moc"
