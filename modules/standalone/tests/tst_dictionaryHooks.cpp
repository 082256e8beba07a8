// The dictionary hooks: geometry and raw development defaults, the clean-up
// of states before they are compared, and the two running on a worker
// thread while the GUI thread refills the default keystoning points.
#include "DictionaryHooks.h"

#include <CEParameterKeys.h>
#include <CEutilsPoints.h>

#include <QtTest/QtTest>

#include <atomic>
#include <thread>

// Checks a pair of functions that mirror each other: applyDefaultParameters fills a parameter
// dictionary with defaults, and cleanupStateParameters strips whatever equals them or has no
// effect. Small helpers build the input dictionaries and reduce the results to values or key
// lists, which the tests compare. Both functions take the raw kind and a bit mask, and a round
// trip has to pass the same two to each, because the defaults depend on them. The last test runs
// the pair on a second thread against the keystoning points, which are state shared across the
// process. The metatype declarations let dictionaries and values travel through the test data
// tables.
Q_DECLARE_METATYPE(Orvane::Value)
Q_DECLARE_METATYPE(Orvane::Dictionary)

namespace {

// Tests take an invalid result to mean that the key is absent, so one comparison with a
// default-constructed value covers the missing case.
Orvane::Value valueOf(const Orvane::Dictionary &d, const CCEDualString &key)
{
    return d.GetValueForKey(key.toStdString());
}

// Keys come as pointers so that a row can name the key constants without copying them; they are
// only read while the list is alive.
Orvane::Dictionary dict(std::initializer_list<std::pair<const CCEDualString *, Orvane::Value>> entries)
{
    Orvane::Dictionary d;
    for (const auto &e : entries)
        d.SetValueForKey(e.first->toStdString(), e.second);
    return d;
}

// Gives names only, in the dictionary's own iteration order. Comparing string lists is sensitive
// to order, so an expected list must follow that order, not the order in which the state was
// built.
QStringList keysOf(const Orvane::Dictionary &d)
{
    QStringList keys;
    for (const auto &entry : d)
        keys << QString::fromStdString(entry.first);
    return keys;
}

// Each number is stored as floating point, even one written as an integer: {0, 0, 1, 1} becomes
// 0.0, 0.0, 1.0, 1.0.
Orvane::Value numbers(std::initializer_list<double> values)
{
    Orvane::ValueArray array;
    for (double v : values)
        array.Append(v);
    return array;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Column names and types must match the QFETCH lines there, or the fetch
// fails at run time.
class TestDictionaryHooks : public QObject
{
    Q_OBJECT
private slots:
    // The flag goes in as true, so the test shows that an existing value is overwritten and not
    // just that a missing one is filled in.
    void histogramIsAlwaysOff()
    {
        Orvane::Dictionary d;
        d.SetValueForKey(kCEHistogramActive.toStdString(), true);
        QCOMPARE(valueOf(applyDefaultParameters(d, 0, 0, 0), kCEHistogramActive), Orvane::Value(false));
    }

    // With keystoning off both expected values are invalid, so neither key may be added. With it
    // on, the ratio becomes -1 only when none was set: a preset 3 stays 3, while the maximum size
    // is 300 in both cases.
    void keystoningDefaults_data()
    {
        QTest::addColumn<bool>("keystoning");
        QTest::addColumn<bool>("presetRatio");
        QTest::addColumn<Orvane::Value>("ratio");
        QTest::addColumn<Orvane::Value>("maxSize");
        QTest::newRow("off keeps keys") << false << false << Orvane::Value() << Orvane::Value();
        QTest::newRow("on adds ratio") << true << false << Orvane::Value(-1) << Orvane::Value(300.0);
        QTest::newRow("on keeps ratio") << true << true << Orvane::Value(3) << Orvane::Value(300.0);
    }
    void keystoningDefaults()
    {
        QFETCH(bool, keystoning);
        QFETCH(bool, presetRatio);
        QFETCH(Orvane::Value, ratio);
        QFETCH(Orvane::Value, maxSize);
        Orvane::Dictionary d;
        if (keystoning)
            d.SetValueForKey(kCEKeystoningActive.toStdString(), true);
        if (presetRatio)
            d.SetValueForKey(kCECropRatio.toStdString(), 3);
        const Orvane::Dictionary r = applyDefaultParameters(d, 0, 0, 0);
        QVERIFY(valueOf(r, kCECropRatio) == ratio);
        QVERIFY(valueOf(r, kCEOutputImageMaxSize) == maxSize);
    }

    // The first and last rows share the type Cylindrical and differ only in the distortion flag,
    // which turns the expected value from false to true. The spherical row shows that the type
    // decides once distortion is off.
    void distortionWinsOverAnamorphosis_data()
    {
        QTest::addColumn<bool>("distortion");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("keepEntire");
        QTest::newRow("distortion") << true << "Cylindrical" << true;
        QTest::newRow("spherical") << false << "Spherical" << true;
        QTest::newRow("cylindrical") << false << "Cylindrical" << false;
    }
    void distortionWinsOverAnamorphosis()
    {
        QFETCH(bool, distortion);
        QFETCH(QString, type);
        QFETCH(bool, keepEntire);
        Orvane::Dictionary d;
        d.SetValueForKey(kCEDistortionActive.toStdString(), distortion);
        d.SetValueForKey(kCEAnamorphosisActive.toStdString(), true);
        d.SetValueForKey(kCEAnamorphosisType.toStdString(), type.toStdString());
        const Orvane::Dictionary r = applyDefaultParameters(d, 0, 0, 0);
        QVERIFY(valueOf(r, kCEDistortionAnamorphosisKeepEntireImage) == Orvane::Value(keepEntire));
        QVERIFY(valueOf(r, kCEDistortionKeepRatio) == Orvane::Value(false));
    }

    // An empty identifier must lose its key altogether; checking for the key itself tells this
    // apart from a key that still holds an empty text.
    void emptyBlurShapeIsRemoved()
    {
        Orvane::Dictionary d;
        d.SetValueForKey(kCETiltShiftBlurShapeID.toStdString(), "");
        QVERIFY(!applyDefaultParameters(d, 0, 0, 0).HasValueForKey(kCETiltShiftBlurShapeID.toStdString()));
    }

    // Each row pairs a raw kind with a mask, and both go unchanged to the filling and to the
    // clean-up. Cleaning with another pair would compare the state with different defaults and
    // could leave keys behind.
    void defaultsCleanUpToNothing_data()
    {
        QTest::addColumn<int>("rawKind");
        QTest::addColumn<uint>("mask");
        QTest::newRow("not raw") << 0 << 0x2u;
        QTest::newRow("other maker") << 1 << 0x2u;
        QTest::newRow("other maker, no noise reduction") << 1 << 0u;
        QTest::newRow("own raw, portrait program") << 2 << (0x2u | 0x8u | 0x40000u);
        QTest::newRow("own raw, landscape program") << 2 << (0x2u | 0x80000u);
        QTest::newRow("extra frames, night landscape") << 3 << (0x2u | 0x8u | 0x800u | 0x80000u);
        QTest::newRow("extra frames, without own flag") << 3 << 0x2u;
    }
    void defaultsCleanUpToNothing()
    {
        QFETCH(int, rawKind);
        QFETCH(uint, mask);
        const Orvane::Dictionary withDefaults = applyDefaultParameters(Orvane::Dictionary(), rawKind, int(mask), 0);
        // Raw kind 0 may gain at most one entry, while every other kind must gain at least two.
        // Without this check the next line could pass for a raw kind that received no defaults.
        QCOMPARE(withDefaults.Count() > 1, rawKind != 0);
        QCOMPARE(keysOf(cleanupStateParameters(withDefaults, rawKind, int(mask), 0)), QStringList());
        // Raw kind 0 is left alone in either mode.
        Orvane::Dictionary untouched = dict({{&kCENoiseActive, true}});
        const quint32 m = mask;
        setDefaultNoiseParameters(0, false, &m, untouched);
        setDefaultBlurParameters(0, true, &m, untouched);
        // Only the key names are compared, so this proves that nothing was added or removed, not
        // that the value stayed true.
        QCOMPARE(keysOf(untouched), QStringList{kCENoiseActive.toQString()});
    }

    // Spells out the values behind the round trip, which would also pass if the filling and the
    // clean-up shared a wrong default. Automatic luminance is on, so no manual luminance may be
    // present.
    void nightLandscapeDefaults()
    {
        const Orvane::Dictionary d = applyDefaultParameters(Orvane::Dictionary(), 3, 0x2 | 0x8 | 0x800 | 0x80000, 0);
        QVERIFY(valueOf(d, kCEBlurIntensity) == Orvane::Value(0.5));
        QVERIFY(valueOf(d, kCENoiseRemovalMethod) == Orvane::Value("ultra"));
        QVERIFY(valueOf(d, kCENoiseLuminanceAuto) == Orvane::Value(true));
        QVERIFY(!valueOf(d, kCENoiseLuminance).IsValid());
        QVERIFY(valueOf(d, kCETNRActive) == Orvane::Value(true));
        QVERIFY(valueOf(d, kCEEISActive) == Orvane::Value(true));
        QVERIFY(valueOf(d, kCELightingV3Shadows) == Orvane::Value(-15.0));
        QVERIFY(valueOf(d, kCEDehazingValue) == Orvane::Value(15));
        QVERIFY(valueOf(d, kCELightingV2LocalContrastAmount) == Orvane::Value(18));
        QVERIFY(valueOf(d, kCELightingMode) == Orvane::Value("V3Slight"));
        // Another maker's raw keeps the noise method's own text.
        const Orvane::Dictionary other = applyDefaultParameters(Orvane::Dictionary(), 1, 0x2 | 0x8, 0);
        QVERIFY(valueOf(other, kCENoiseRemovalMethod) == Orvane::Value("standard"));
        QVERIFY(valueOf(other, kCELightingMode) == Orvane::Value("V3Custom"));
    }

    // States are cleaned with raw kind 0 and mask 0. The active flags are missing from every
    // expected list, even where other keys of the same tool stay.
    void cleanupKeepsOnlyWhatDiffers_data()
    {
        QTest::addColumn<Orvane::Dictionary>("state");
        QTest::addColumn<QStringList>("kept");
        const QString rect = kCECropRect.toQString();
        const QString mode = kCEKeystoningMode.toQString();
        const QString autoMode = kCEKeystoningAutoMode.toQString();
        QTest::newRow("HLR off goes too") << dict({{&kCEHLRActive, false}}) << QStringList();
        // The rectangle 0, 0, 1, 1 covers the whole picture and so crops nothing. With 0.5 as its
        // third number, in the next row, it removes something and has to stay.
        QTest::newRow("whole-image crop") << dict({{&kCECropActive, true}, {&kCECropRect, numbers({0, 0, 1, 1})}})
                                          << QStringList();
        QTest::newRow("half crop") << dict({{&kCECropActive, true}, {&kCECropRect, numbers({0, 0, 0.5, 1})}})
                                   << QStringList{rect};
        // Same rectangle as the row before, but the automatic flag makes it disposable.
        QTest::newRow("half crop, automatic")
            << dict({{&kCECropActive, true}, {&kCECropAuto, true}, {&kCECropRect, numbers({0, 0, 0.5, 1})}})
            << QStringList();
        QTest::newRow("manual crop without rectangle")
            << dict({{&kCECropActive, true}, {&kCECropAuto, false}, {&kCECropRatio, 1.5}}) << QStringList();
        QTest::newRow("crop off") << dict({{&kCECropRatio, 1.5}, {&kCECropRect, numbers({0, 0, 0.5, 1})}})
                                  << QStringList();
        // Full is the automatic mode's default and drops out, leaving the mode alone; Vertical, in
        // the next row, differs from it and is kept too.
        QTest::newRow("automatic keystoning, full")
            << dict({{&kCEKeystoningActive, true}, {&kCEKeystoningMode, "Auto"}, {&kCEKeystoningAutoMode, "Full"}})
            << QStringList{mode};
        QTest::newRow("automatic keystoning, vertical")
            << dict({{&kCEKeystoningActive, true}, {&kCEKeystoningMode, "Auto"},
                     {&kCEKeystoningAutoMode, "Vertical"}})
            << QStringList{autoMode, mode};
        QTest::newRow("parallel lines without points")
            << dict({{&kCEKeystoningActive, true}, {&kCEKeystoningMode, "Parallel"},
                     {&kCEKeystoningAutoMode, "Full"}})
            << QStringList();
        QTest::newRow("default eight points")
            << dict({{&kCEKeystoningActive, true}, {&kCEKeystoningMode, "8Points"},
                     {&kCEKeystoningPoints, CEutils::defaultEightPoints()}})
            << QStringList();
        // Reference lines that correct nothing, as a tool applied unchanged leaves them.
        const QString points = kCEKeystoningPoints.toQString();
        // Sixteen numbers make four lines of two x, y points each. The first runs from 0.25, 0.25
        // to 0.25, 0.75 and is upright; the third runs from 0.75, 0.75 to 0.25, 0.75 and is level.
        QTest::newRow("four lines, upright and level")
            << dict({{&kCEKeystoningActive, true}, {&kCEKeystoningMode, "FourLines"},
                     {&kCEKeystoningPoints, numbers({0.25, 0.25, 0.25, 0.75, 0.75, 0.75, 0.75, 0.25, 0.75, 0.75, 0.25,
                                                      0.75, 0.75, 0.25, 0.25, 0.25})}})
            << QStringList();
        // The first line now ends at x 0.3 instead of 0.25. That lean of 0.05 is a real
        // correction, so the mode and the points stay.
        QTest::newRow("four lines, one slanted")
            << dict({{&kCEKeystoningActive, true}, {&kCEKeystoningMode, "FourLines"},
                     {&kCEKeystoningPoints, numbers({0.25, 0.25, 0.3, 0.75, 0.75, 0.75, 0.75, 0.25, 0.75, 0.75, 0.25,
                                                      0.75, 0.75, 0.25, 0.25, 0.25})}})
            << QStringList{mode, points};
        // The lines stand at x 0.1 and x 0.6 with different heights and lengths. Only their
        // direction counts, so being upright is enough for them to go.
        QTest::newRow("parallel upright lines moved")
            << dict({{&kCEKeystoningActive, true}, {&kCEKeystoningMode, "Parallel"},
                     {&kCEKeystoningPoints, numbers({0.1, 0.2, 0.1, 0.9, 0.6, 0.3, 0.6, 0.7})}})
            << QStringList();
        QTest::newRow("parallel lines, one slanted")
            << dict({{&kCEKeystoningActive, true}, {&kCEKeystoningMode, "Parallel"},
                     {&kCEKeystoningPoints, numbers({0.1, 0.2, 0.15, 0.9, 0.6, 0.3, 0.6, 0.7})}})
            << QStringList{mode, points};
        // Four corners here, not two lines: x is 0.2 twice, then 0.7 twice, and y pairs up as 0.3
        // and 0.8, so all sides are upright or level. Moving the second corner to x 0.25, in the
        // next row, breaks that.
        QTest::newRow("an upright rectangle")
            << dict({{&kCEKeystoningActive, true}, {&kCEKeystoningMode, "Rectangle"},
                     {&kCEKeystoningPoints, numbers({0.2, 0.3, 0.2, 0.8, 0.7, 0.8, 0.7, 0.3})}})
            << QStringList();
        QTest::newRow("a slanted quadrilateral")
            << dict({{&kCEKeystoningActive, true}, {&kCEKeystoningMode, "Rectangle"},
                     {&kCEKeystoningPoints, numbers({0.2, 0.3, 0.25, 0.8, 0.7, 0.8, 0.7, 0.3})}})
            << QStringList{mode, points};
        QTest::newRow("horizon 0 without auto")
            << dict({{&kCEKeystoningActive, true}, {&kCEKeystoningHorizonAuto, false}, {&kCEKeystoningHorizon, 0.0}})
            << QStringList();
        // A horizon of 1.5 survives on its own, without the active or automatic flag; 0.0 in the
        // row before turns nothing and is dropped.
        QTest::newRow("horizon 1.5 without auto")
            << dict({{&kCEKeystoningActive, true}, {&kCEKeystoningHorizonAuto, false}, {&kCEKeystoningHorizon, 1.5}})
            << QStringList{kCEKeystoningHorizon.toQString()};
        QTest::newRow("distortion off") << dict({{&kCEDistortionIntensity, 30}, {&kCEDistortionType, "Barrel"}})
                                        << QStringList();
        // The empty shape is dropped as if it were absent, but the gradient remains because the
        // tool is on.
        QTest::newRow("tilt-shift on, no shape")
            << dict({{&kCETiltShiftActive, true}, {&kCETiltShiftBlurShapeID, ""}, {&kCETiltShiftGradient1, 0.3}})
            << QStringList{kCETiltShiftGradient1.toQString()};
    }
    void cleanupKeepsOnlyWhatDiffers()
    {
        QFETCH(Orvane::Dictionary, state);
        QFETCH(QStringList, kept);
        // Kept for the comparison after the call: the clean-up must return its result and leave
        // the caller's state as it was.
        const Orvane::Dictionary before = state;
        QCOMPARE(keysOf(cleanupStateParameters(state, 0, 0, 0)), kept);
        QVERIFY(state == before);
    }

    // The defaults write a floating blending intensity and an integer ratio;
    // the clean-up reads both across the two kinds.
    void valueTestsReadIntegersAndFloats()
    {
        const Orvane::Dictionary d =
            applyDefaultParameters(dict({{&kCEKeystoningActive, true}, {&kCECropActive, true}}), 0, 0, 0);
        QVERIFY(valueOf(d, kCEKeystoningBlendingIntensity) == Orvane::Value(100.0));
        QVERIFY(valueOf(d, kCECropRatio) == Orvane::Value(-1));
        // Both tools are active but hold nothing beyond their defaults, so the two flags disappear
        // along with the filled-in values.
        QCOMPARE(keysOf(cleanupStateParameters(d, 0, 0, 0)), QStringList());
    }

    // A number without a known format, here -1, must give an empty name.
    void fileFormatNames_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("JPEG") << 0 << "JPG";
        QTest::newRow("TIFF") << 1 << "TIFF";
        QTest::newRow("raw") << 7 << "RAW";
        QTest::newRow("unknown") << -1 << "";
    }
    void fileFormatNames()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        QCOMPARE(fileFormatName(format), name);
    }

    // The worker thread renders and compares while the GUI thread switches
    // the default points between the upright and the turned set.
    void hooksRunBesideARefillOfTheDefaultPoints()
    {
        // Fills the points before the worker starts, so its first read does not depend on how far
        // the refilling loop has come.
        CEutils::ensureDefaultKeystoningPoints();
        std::atomic<bool> done{false};
        // The worker counts failures instead of using the test macros, which on failure would only
        // return from the lambda and let the test go on.
        std::atomic<int> notCleaned{0};
        std::thread worker([&] {
            for (int i = 0; i < 500; ++i) {
                const Orvane::Dictionary state =
                    dict({{&kCEKeystoningActive, true}, {&kCEKeystoningMode, "8Points"},
                          {&kCEKeystoningPoints, CEutils::defaultEightPoints()}});
                const Orvane::Dictionary rendered = applyDefaultParameters(state, 2, 0x2 | 0x8, 0);
                // At most the mode and the points may survive a switch of sets between the two
                // calls. A third key would mean that some other default was not recognised.
                const Orvane::Dictionary cleaned = cleanupStateParameters(rendered, 2, 0x2 | 0x8, 0);
                // The points were the default of one set; they may be the
                // other set's by now, and then they stay.
                if (cleaned.Count() > 2)
                    ++notCleaned;
            }
            done = true;
        });
        // Refills for as long as the worker runs (a bounded number of rounds).
        for (int i = 0; !done; ++i)
            CEutils::setDefaultKeystoningPoints(i % 4);
        // Must come before the comparison below, which returns early on failure: destroying a
        // thread that is still joinable ends the program. The worker also uses the two atomics by
        // reference, so it has to finish before they go.
        worker.join();
        // The points are shared by the whole process, and the loop stops at an arbitrary one of
        // its four values, so set 0 is put back.
        CEutils::setDefaultKeystoningPoints(0);
        QCOMPARE(notCleaned.load(), 0);
    }
};

// Creates a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(TestDictionaryHooks)
#include "tst_dictionaryHooks.moc"
