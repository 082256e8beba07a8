// Automatic keystoning and horizon values: asked of the engine at most once
// per type between resets, read out of its output parameters, filled for
// free by renderings made with the current parameters, and written into the
// dictionaries of renderings as explicit parameters.
#include "EngineTestSupport.h"
#include "RecordingLogger.h"

#include "CEParameterKeys.h"
#include "CEutils.h"
#include "CEutilsPoints.h"
#include "DelayedCall.h"

#include <atomic>

using namespace EngineFixture;
using namespace EngineTestSupport;
using Access = CProcessEngineTestAccess;

namespace {

// Counts the dictionaries that ask the engine for an automatic value: every
// one passes the processing filter on its way to a target.
std::atomic<int> g_autoRequests{0};

// Hands its input back unchanged, so installing it as the processing hook counts requests without
// altering what gets rendered; the three integers play no part. The counter is not set back
// between tests, so each test that uses it reads it first and compares against that reading.
Orvane::Dictionary countAutoRequests(const Orvane::Dictionary &dictionary, int, int, int)
{
    // Either sign is enough, and a dictionary that carries both adds 1, not 2. The tests can
    // therefore expect one step per question put to the engine.
    if (dictionary.GetValueForKey(key(kCEKeystoningMode)).AsString() == "Auto"
        || dictionary.GetValueForKey(key(kCEKeystoningHorizonAuto)).AsBool())
        ++g_autoRequests;
    return dictionary;
}

// Flattens to x0, y0, x1, y1 and so on, the layout CEutils::valueArrayToPoints turns back into
// points in the tests below. Eight points become 16 numbers, seven become 14.
Orvane::ValueArray pointValues(const QVector<QPointF> &points)
{
    Orvane::ValueArray array;
    for (const QPointF &p : points) {
        array.Append(Orvane::Value(p.x()));
        array.Append(Orvane::Value(p.y()));
    }
    return array;
}

// Read in pairs these are four lines in 0..1 coordinates: two nearly upright ones at the left and
// right, then two nearly level ones at the top and bottom. None is exactly upright or level, and
// the eight points all differ, so a swapped or shifted point shows up in a comparison.
QVector<QPointF> eightPoints()
{
    return {{0.2, 0.8}, {0.22, 0.1}, {0.8, 0.1}, {0.78, 0.9}, {0.1, 0.2}, {0.9, 0.22}, {0.1, 0.8}, {0.9, 0.78}};
}

// State 1 marks a slot whose value may be used. The tests meet two more: 0 for not computed yet,
// and 2 for asked without a usable answer, which is remembered like an answer.
CProcessEngine::AutoValueSlot availableSlot(const Orvane::Value &value)
{
    CProcessEngine::AutoValueSlot slot;
    slot.state = 1;
    slot.value = value;
    return slot;
}

} // namespace

// QTest::addColumn and QFETCH carry their values through Qt's meta-type system, so the
// Orvane::Value column of slotForMode_data does not compile without this. The macro has to stand
// at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(Orvane::Value)

class TestEngineAutoValues : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots, and a failed check here keeps them from
    // running. It provides two pictures of 600 x 400: the drawn scene, and a plain grey one for
    // the "no lines" rows.
    void initTestCase()
    {
        QVERIFY(m_session.start());
        m_photo = m_session.photo();
        // Nothing for the engine to find lines in.
        QImage grey(600, 400, QImage::Format_RGB32);
        grey.fill(QColor(128, 128, 128));
        m_flat = m_session.dir().filePath(QStringLiteral("flat.jpg"));
        QVERIFY(grey.save(m_flat, "JPEG", 90));
        // The hook is shared by every CProcessEngine, not set per object, so it also sees the
        // dictionaries of the previews that each opening renders.
        CEutils::setProcessingHook(&countAutoRequests);
    }
    // Runs after the last test but before the m_session member is destroyed and finalizes the
    // engine, so the counting function is no longer installed at that point.
    void cleanupTestCase() { CEutils::setProcessingHook(nullptr); }

    // Valid types are 1 to 4 and the slot is found at index type - 1. The rows 0 and 5 sit just
    // outside on either side (indices -1 and 4), and -1 covers a negative type.
    void typesOutsideTheRange_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("0") << 0;
        QTest::newRow("5") << 5;
        QTest::newRow("-1") << -1;
    }
    void typesOutsideTheRange()
    {
        QFETCH(int, type);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        // Read only after the opening has finished, so whatever the previews added to the counter
        // is already included and the comparison below sees getAutoValue alone.
        const int before = g_autoRequests;
        // Starts as true so that the check below proves getAutoValue writes false itself; a call
        // that left the flag alone would fail.
        bool available = true;
        QVERIFY(!engine.getAutoValue(type, &available).isValid());
        QVERIFY(!available);
        QCOMPARE(int(g_autoRequests), before);
        // A refused type must not spill into a neighbouring slot either, so all four are checked
        // and not just the one nearest to the wrong index.
        for (int t = 1; t <= 4; ++t)
            QCOMPARE(Access::slot(engine, t).state, 0);
        engine.resetBeforeOpen();
    }

    // With no image the call gives an invalid value, clears the flag and logs once. The slot stays
    // at 0 rather than 2, because "no image" is not an answer about a picture and must not be
    // remembered as one.
    void withoutImageNothingIsComputed()
    {
        CRecordingLogger logger;
        CProcessEngine engine;
        bool available = true;
        QVERIFY(!engine.getAutoValue(1, &available).isValid());
        QVERIFY(!available);
        QCOMPARE(Access::slot(engine, 1).state, 0);
        QCOMPARE(logger.count(QStringLiteral("automatic values need an open image")), 1);
    }

    // Whatever the engine answers (points, angle or no lines), it is asked
    // once per type until the parameters the values depend on change.
    void computedOncePerTypeBetweenResets_data()
    {
        // The last column is the slot state: 1 when the drawn scene yields a value, 2 when the
        // grey picture offers no lines.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<int>("expectedState");
        QTest::newRow("full") << 1 << false << 1;
        QTest::newRow("horizontal") << 2 << false << 1;
        QTest::newRow("vertical") << 3 << false << 1;
        QTest::newRow("horizon") << 4 << false << 1;
        QTest::newRow("full, no lines") << 1 << true << 2;
        QTest::newRow("horizon, no lines") << 4 << true << 2;
    }
    // Asks twice and compares, then changes one parameter that must keep the slot and one that
    // must clear it. With a counter of 3 at the start, the expected readings are 4 after the first
    // call, 4 after the second, 4 after the up/down change and 5 after the distortion change.
    void computedOncePerTypeBetweenResets()
    {
        QFETCH(int, type);
        QFETCH(bool, flat);
        QFETCH(int, expectedState);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(flat ? m_flat : m_photo)));
        const int before = g_autoRequests;
        bool available = false;
        const QVariant first = engine.getAutoValue(type, &available);
        QCOMPARE(int(g_autoRequests), before + 1);
        const int state = Access::slot(engine, type).state;
        QCOMPARE(state, expectedState);
        // The flag, the validity of the returned value and the slot state have to agree. In the
        // "no lines" rows the state is 2, so the flag is false and the QVariant is invalid,
        // although the engine was asked.
        QCOMPARE(available, state == 1);
        QCOMPARE(first.isValid(), state == 1);
        if (available && type == 4)
            QCOMPARE(first.userType(), int(QMetaType::Double));
        // Types 1 to 3 answer with the end points of four lines, as fractions of the image.
        // QRectF::contains accepts points on the edge, so exactly 0 or 1 passes.
        if (available && type != 4) {
            const QVector<QPointF> points = first.value<QVector<QPointF>>();
            QCOMPARE(points.size(), 8);
            for (const QPointF &p : points)
                QVERIFY(QRectF(0, 0, 1, 1).contains(p));
        }

        // Starts as the opposite of the first answer, so the comparison further down only holds if
        // the second call sets the flag as well.
        bool again = !available;
        const QVariant second = engine.getAutoValue(type, &again);
        QCOMPARE(second.isValid(), first.isValid());
        // An angle can be compared as a QVariant. A vector of points is a custom type there, whose
        // comparison need not look at the contents, so the lists are taken out first.
        if (type == 4)
            QCOMPARE(second, first);
        else
            QCOMPARE(second.value<QVector<QPointF>>(), first.value<QVector<QPointF>>());
        QCOMPARE(again, available);
        // This holds for state 2 as well: a picture without lines is not searched again on every
        // call.
        QCOMPARE(int(g_autoRequests), before + 1);

        // A change of the distortion forgets every value; another key does not.
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 5.0));
        // Only the counter matters here, so the result is dropped. Were the slot cleared by the
        // up/down change, this call would raise the count to before + 2.
        engine.getAutoValue(type);
        QCOMPARE(int(g_autoRequests), before + 1);
        // The state is read before the next getAutoValue, which shows that the change itself
        // clears the slot at once; the call after it then has to ask again.
        QVERIFY(engine.changeCEPropertyString(kCEDistortionType, CCEDualString("Barrel")));
        QCOMPARE(Access::slot(engine, type).state, 0);
        engine.getAutoValue(type);
        QCOMPARE(int(g_autoRequests), before + 2);
        engine.resetBeforeOpen();
    }

    // Parameters the engine cannot prepare give no answer, and no state: the
    // next call asks again.
    void noTargetLeavesTheSlotUncomputed()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        // The parameters are accepted here although they cannot be prepared; the failure appears
        // only when a target is requested for them.
        QVERIFY(engine.addCEDictionaryParameters(
            Orvane::Dictionary{{key(kCEKeystoningMode), Orvane::Value("FourLines")},
                               {key(kCEKeystoningPoints), Orvane::Value(collapsedKeystoningPoints())}}));
        CRecordingLogger logger;
        const int before = g_autoRequests;
        // The counter rises on each attempt even though no target results, because the dictionary
        // passes the hook before the preparation fails. The slot remains at 0, unlike the state 2
        // of a picture without lines, which would stop the second request.
        for (int attempt = 1; attempt <= 2; ++attempt) {
            bool available = true;
            QVERIFY(!engine.getAutoValue(4, &available).isValid());
            QVERIFY(!available);
            QCOMPARE(Access::slot(engine, 4).state, 0);
            QCOMPARE(int(g_autoRequests), before + attempt);
        }
        QCOMPARE(logger.count(QStringLiteral("no engine target for the automatic values")), 2);
        engine.resetBeforeOpen();
    }

    // With automatic keystoning on, the engine does not look for a horizon.
    void horizonDisabledByAutomaticKeystoning()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        // Only the mode is set to Auto; the question asked next is for type 4, the horizon.
        QVERIFY(engine.changeCEPropertyString(kCEKeystoningMode, CCEDualString("Auto")));
        bool available = false;
        const QVariant angle = engine.getAutoValue(4, &available);
        // "Disabled" counts as an answer: the slot is available with an angle of 0, not in state 2
        // as when no lines are found. Callers can apply it like any other angle.
        QVERIFY(available);
        QCOMPARE(angle.userType(), int(QMetaType::Double));
        QCOMPARE(angle.toDouble(), 0.0);
        engine.resetBeforeOpen();
    }

    // A value that is not text, or is empty, falls back to type 1; the number 3 also gives 1 and
    // is not read as a type. Text that is present must match exactly, so "full" gives no slot,
    // shown as -1, and logs a message.
    void slotForMode_data()
    {
        QTest::addColumn<Orvane::Value>("mode");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("asserts");
        QTest::newRow("Full") << Orvane::Value("Full") << 1 << false;
        QTest::newRow("Horizontal") << Orvane::Value("Horizontal") << 2 << false;
        QTest::newRow("Vertical") << Orvane::Value("Vertical") << 3 << false;
        QTest::newRow("invalid") << Orvane::Value() << 1 << false;
        QTest::newRow("empty text") << Orvane::Value("") << 1 << false;
        QTest::newRow("a number") << Orvane::Value(3) << 1 << false;
        QTest::newRow("full in lower case") << Orvane::Value("full") << -1 << true;
        QTest::newRow("other text") << Orvane::Value("Diagonal") << -1 << true;
    }
    void slotForMode()
    {
        QFETCH(Orvane::Value, mode);
        QFETCH(int, type);
        QFETCH(bool, asserts);
        CRecordingLogger logger;
        // No image is opened, because the choice of a slot depends on the mode value alone.
        CProcessEngine engine;
        QCOMPARE(Access::slotTypeForMode(engine, mode), type);
        QCOMPARE(logger.count(QStringLiteral("unknown automatic keystoning mode")), asserts ? 1 : 0);
    }

    // The status decides first and the data second. Points that come with "NotEnoughLines", or
    // with no status at all, are ignored and give state 2, while "Ok" with a wrong number of
    // points gives state 2 and a logged message.
    void extractFromOutput_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<Orvane::Dictionary>("output");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("asserts");
        const Orvane::Value ok("Ok");
        const QVector<QPointF> eight = eightPoints();
        QTest::newRow("eight points") << 1
                                      << Orvane::Dictionary{{key(kCEKeystoningAutoStatus), ok},
                                                            {key(kCEKeystoningPoints), Orvane::Value(pointValues(eight))}}
                                      << 1 << false;
        // 14 numbers where 16 are needed. A short list is refused as a whole and not filled up,
        // and the row below shows that a long one of 18 numbers is not cut down either.
        QTest::newRow("seven points") << 2
                                      << Orvane::Dictionary{{key(kCEKeystoningAutoStatus), ok},
                                                            {key(kCEKeystoningPoints),
                                                             Orvane::Value(pointValues(eight.mid(0, 7)))}}
                                      << 2 << true;
        QTest::newRow("nine points") << 3
                                     << Orvane::Dictionary{{key(kCEKeystoningAutoStatus), ok},
                                                           {key(kCEKeystoningPoints),
                                                            Orvane::Value(pointValues(eight + eight.mid(0, 1)))}}
                                     << 2 << true;
        QTest::newRow("not enough lines") << 1
                                          << Orvane::Dictionary{{key(kCEKeystoningAutoStatus),
                                                                 Orvane::Value("NotEnoughLines")},
                                                                {key(kCEKeystoningPoints),
                                                                 Orvane::Value(pointValues(eight))}}
                                          << 2 << false;
        QTest::newRow("no status") << 1
                                   << Orvane::Dictionary{{key(kCEKeystoningPoints), Orvane::Value(pointValues(eight))}}
                                   << 2 << false;
        QTest::newRow("horizon found") << 4
                                       << Orvane::Dictionary{{key(kCEHorizonAutoStatus), ok},
                                                             {key(kCEKeystoningHorizon), Orvane::Value(1.5)}}
                                       << 1 << false;
        // This output carries no angle, yet the slot must become available. The test then expects
        // whatever the missing key reads as when taken as a double.
        QTest::newRow("horizon disabled") << 4
                                          << Orvane::Dictionary{{key(kCEHorizonAutoStatus),
                                                                 Orvane::Value("DisabledWithKeystoningAuto")}}
                                          << 1 << false;
        QTest::newRow("no horizon") << 4
                                    << Orvane::Dictionary{{key(kCEHorizonAutoStatus), Orvane::Value("NotEnoughLines")},
                                                          {key(kCEKeystoningHorizon), Orvane::Value(1.5)}}
                                    << 2 << false;
        // Type 0 belongs to no slot, so the slot keeps its initial state 0 even though the status
        // is "Ok".
        QTest::newRow("no type") << 0 << Orvane::Dictionary{{key(kCEHorizonAutoStatus), ok}} << 0 << false;
    }
    void extractFromOutput()
    {
        QFETCH(int, type);
        QFETCH(Orvane::Dictionary, output);
        QFETCH(int, state);
        QFETCH(bool, asserts);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        CRecordingLogger logger;
        // The empty input dictionary stands for a rendering without distortion, which is what lets
        // the points be compared with eightPoints() directly.
        const CProcessEngine::AutoValueSlot slot = Access::extractAutoValue(engine, Orvane::Dictionary(), output, type);
        QCOMPARE(slot.state, state);
        // A value is present exactly when the state is 1, so code that finds state 2 must not
        // expect points or an angle.
        QCOMPARE(slot.value.IsValid(), state == 1);
        QCOMPARE(logger.count(QStringLiteral("automatic keystoning gave")), asserts ? 1 : 0);
        if (state == 1 && type == 4)
            QCOMPARE(slot.value.AsDouble(), output.GetValueForKey(key(kCEKeystoningHorizon)).AsDouble());
        if (state == 1 && type != 4) {
            // Without distortion the frame of the engine's lines is the original image.
            const QVector<QPointF> points = CEutils::valueArrayToPoints(slot.value.AsValueArray());
            QCOMPARE(points.size(), 8);
            // The points may pass through a conversion between frames, so they are compared within
            // 1e-5, which is 0.006 pixels on a width of 600.
            for (int i = 0; i < 8; ++i)
                QVERIFY(std::abs(points[i].x() - eightPoints()[i].x()) < 1e-5
                        && std::abs(points[i].y() - eightPoints()[i].y()) < 1e-5);
        }
        engine.resetBeforeOpen();
    }

    // A rendering of the result in an automatic mode fills the slot when it
    // was made with the current parameters; any other rendering forgets them.
    void renderingsFillOrForget()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        QVERIFY(engine.changePropertyBool(kCEKeystoningActive, true));
        QVERIFY(engine.changePropertyBool(kCEKeystoningHorizonActive, true));
        QVERIFY(engine.changePropertyBool(kCEKeystoningHorizonAuto, true));
        // Taken after the three changes, so it equals what the engine holds as current. That
        // equality is what lets the report below fill a slot.
        const Orvane::Dictionary current = engine.resultDictionary();
        const Orvane::Dictionary output{{key(kCEHorizonAutoStatus), Orvane::Value("Ok")},
                                        {key(kCEKeystoningHorizon), Orvane::Value(2.5)}};

        // The made-up output gives 2.5 degrees, which slot 4 takes over; getAutoValue then returns
        // it without raising the request counter.
        Access::renderingReported(engine, current, output);
        QCOMPARE(Access::slot(engine, 4).state, 1);
        const int before = g_autoRequests;
        bool available = false;
        QCOMPARE(engine.getAutoValue(4, &available).toDouble(), 2.5);
        QVERIFY(available);
        QCOMPARE(int(g_autoRequests), before);

        // Slot 1 is filled by hand so that the loop at the end shows that all types are forgotten,
        // not only the horizon the report is about.
        Access::setSlot(engine, 1, availableSlot(Orvane::Value(pointValues(eightPoints()))));
        Orvane::Dictionary older = current;
        // One differing key makes the input foreign to the current parameters. The helper still
        // passes the current generation, so it is the dictionary comparison that has to notice the
        // difference.
        older.SetValueForKey(key(kCEKeystoningUpDown), Orvane::Value(9.0));
        Access::renderingReported(engine, older, output);
        for (int t = 1; t <= 4; ++t)
            QCOMPARE(Access::slot(engine, t).state, 0);
        engine.resetBeforeOpen();
    }

    // The output of a run is kept and announced (for the undo history's last
    // step) only when the run rendered the current parameters: a run started
    // before a quick undo or redo must not rewrite the step below.
    void staleRunOutputDropped_data()
    {
        // How far the reported generation lies behind the current one. Even a single step back is
        // enough for the output to be dropped.
        QTest::addColumn<int>("generationsBack");
        QTest::addColumn<bool>("kept");
        QTest::newRow("current run") << 0 << true;
        QTest::newRow("run before the last change") << 1 << false;
        QTest::newRow("run two changes back") << 2 << false;
    }
    void staleRunOutputDropped()
    {
        QFETCH(int, generationsBack);
        QFETCH(bool, kept);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        // The opening's own result run got through.
        QVERIFY(engine.lastTransformationParameters().Count() > 0);
        QVERIFY(engine.changePropertyBool(kCEKeystoningActive, true));
        QVERIFY(engine.changePropertyBool(kCEKeystoningHorizonActive, true));
        const quint64 generation = engine.parameterGeneration(false);
        // The generation is unsigned, so subtracting more than it holds would wrap round to a huge
        // number instead of giving an older generation.
        QVERIFY(generation >= quint64(generationsBack));
        const Orvane::Dictionary before = engine.lastTransformationParameters();
        // The opening and the changes above may have left this call pending. It is removed so that
        // the last check sees only what the reported run scheduled.
        CDelayedCall::discard(&engine, "transformOutParamsChanged");

        const Orvane::Dictionary output{{key(kCEKeystoningHorizon), Orvane::Value(-7.25)}};
        // All rows report the same input and output, so only the generation tells them apart. With
        // a current generation of 5, the rows report 5, 4 and 3, and only 5 is kept.
        Access::renderingReported(engine, generation - quint64(generationsBack), engine.resultDictionary(), output);
        QCOMPARE(engine.lastTransformationParameters() == output, kept);
        if (!kept)
            QVERIFY(engine.lastTransformationParameters() == before);
        QCOMPARE(CDelayedCall::isActive(&engine, "transformOutParamsChanged"), kept);
        engine.resetBeforeOpen();
    }

    // --- Automatic values written out for renderings ----------------------

    void resolveWritesTheValuesOut()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        // Only slots 2 and 4 are filled, which leaves 1 and 3 in state 0. The "Full" case below
        // relies on that.
        Access::setSlot(engine, 2, availableSlot(Orvane::Value(pointValues(eightPoints()))));
        Access::setSlot(engine, 4, availableSlot(Orvane::Value(-1.25)));
        const Orvane::Dictionary automatic{{key(kCEKeystoningActive), Orvane::Value(true)},
                                           {key(kCEKeystoningMode), Orvane::Value("Auto")},
                                           {key(kCEKeystoningAutoMode), Orvane::Value("Horizontal")},
                                           {key(kCEKeystoningHorizonAuto), Orvane::Value(true)}};

        // The second argument combines two flags: 1 for the keystoning points and 2 for the
        // horizon, so 3 asks for both. The mode "Horizontal" leads to slot 2, whose points are
        // written out under the explicit mode "FourLines".
        const Orvane::Dictionary both = engine.resolveAutoValues(automatic, 3);
        QCOMPARE(both.GetValueForKey(key(kCEKeystoningMode)).AsString(), std::string("FourLines"));
        const QVector<QPointF> points =
            CEutils::valueArrayToPoints(both.GetValueForKey(key(kCEKeystoningPoints)).AsValueArray());
        QCOMPARE(points.size(), 8);
        QVERIFY(std::abs(points[3].x() - 0.78) < 1e-5 && std::abs(points[3].y() - 0.9) < 1e-5);
        // The flag has to go when the angle is written, or the dictionary would still ask for an
        // automatic horizon next to the explicit one.
        QVERIFY(!both.HasValueForKey(key(kCEKeystoningHorizonAuto)));
        QCOMPARE(both.GetValueForKey(key(kCEKeystoningHorizon)).AsDouble(), -1.25);

        // Only what the flags ask for; a slot not computed leaves the mode automatic.
        const Orvane::Dictionary horizonOnly = engine.resolveAutoValues(automatic, 2);
        QCOMPARE(horizonOnly.GetValueForKey(key(kCEKeystoningMode)).AsString(), std::string("Auto"));
        QCOMPARE(horizonOnly.GetValueForKey(key(kCEKeystoningHorizon)).AsDouble(), -1.25);
        // "Full" leads to slot 1, which is empty. The mode stays "Auto", so the dictionary still
        // asks for an automatic correction instead of getting missing points.
        Orvane::Dictionary full = automatic;
        full.SetValueForKey(key(kCEKeystoningAutoMode), Orvane::Value("Full"));
        QCOMPARE(engine.resolveAutoValues(full, 1).GetValueForKey(key(kCEKeystoningMode)).AsString(),
                 std::string("Auto"));

        // The tools' default points are no points.
        const Orvane::Dictionary defaults{{key(kCEKeystoningMode), Orvane::Value("Rectangle")},
                                          {key(kCEKeystoningPoints), Orvane::Value(CEutils::defaultQuadPointsClockwise())}};
        // The mode is removed together with the points, since "Rectangle" without points would
        // describe no correction. This happens although the mode was never automatic.
        const Orvane::Dictionary cleaned = engine.resolveAutoValues(defaults, 3);
        QVERIFY(!cleaned.HasValueForKey(key(kCEKeystoningPoints)));
        QVERIFY(!cleaned.HasValueForKey(key(kCEKeystoningMode)));
        QCOMPARE(engine.resolveAutoValues(Orvane::Dictionary(), 3).Count(), size_t(0));
        engine.resetBeforeOpen();
    }

private:
    // Keeps the temporary directory with both pictures and the running engine alive for all tests.
    // The CProcessEngine objects are local to the tests, so they are gone before this member
    // finalizes the engine.
    CEngineSession m_session;
    QString m_photo;
    QString m_flat;
};

// Supplies main() with an application object, which QSignalSpy::wait needs to run an event loop.
// The .moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestEngineAutoValues)
#include "tst_engineAutoValues.moc"
