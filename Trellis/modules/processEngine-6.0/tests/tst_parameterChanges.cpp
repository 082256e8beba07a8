// Changes of the corrected image's parameters: which writes count as a
// change, and that a burst of changes renders the preview once, 200 ms after
// the last of them.
#include "EngineFixture.h"

#include "CEParameterKeys.h"
#include "DelayedCall.h"

#include <QtCore/QThread>

using namespace EngineFixture;

namespace {
// Key under which the tests look up the engine's pending call. With a name the engine doesn't use,
// isActive() would find nothing: the negative check in unchangedValuesDoNothing would prove
// nothing, and dictionaryMerge would fail.
const char kReprocess[] = "reprocessImageAfterChangeCEParameter";
}

class TestParameterChanges : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this once before the other tests and skips them if it fails, so each of them can
    // rely on an initialized engine library and a written photo.
    void initTestCase()
    {
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        QVERIFY(m_dir.isValid());
        m_photo = writePhoto(m_dir, 600, 400);
        QVERIFY(!m_photo.isEmpty());
    }
    void cleanupTestCase() { Orvane::Engine::Finalize(); }

    void floatEquality_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("written");
        QTest::addColumn<bool>("changed");
        QTest::newRow("zero and zero") << 0.0 << 0.0 << false;
        // The tolerance is relative to the values, so next to zero there is none and even 1e-15 is
        // a change.
        QTest::newRow("zero and 1e-15") << 0.0 << 1e-15 << true;
        // The difference of 1e-11 is 1e-13 of the stored 100, inside the relative tolerance of
        // 1e-12. The next row differs by 1e-5 of the value, far outside it.
        QTest::newRow("100 within 1e-12") << 100.0 << 100.0 + 1e-11 << false;
        QTest::newRow("100 and 100.001") << 100.0 << 100.001 << true;
    }
    void floatEquality()
    {
        QFETCH(double, stored);
        QFETCH(double, written);
        QFETCH(bool, changed);
        CProcessEngine engine;
        const CCEDualString key("DistortionIntensity");
        // The first write must report a change even for 0.0, because the key is not stored yet.
        // The spy is attached afterwards, so it counts the second write alone.
        QVERIFY(engine.changeCEPropertyFloat(key, stored));
        QSignalSpy signal(&engine, &CProcessEngine::ceParamsChanged);
        QCOMPARE(engine.changeCEPropertyFloat(key, written), changed);
        QCOMPARE(signal.count(), changed ? 1 : 0);
    }

    void unchangedValuesDoNothing()
    {
        CProcessEngine engine;
        QSignalSpy signal(&engine, &CProcessEngine::ceParamsChanged);
        // An empty key is refused, and removing a key that was never set is no change. Neither may
        // emit the signal, which the count below confirms.
        QVERIFY(!engine.changeCEPropertyInt(CCEDualString(), 1));
        QVERIFY(!engine.removeCEProperty(CCEDualString("KeystoningUpDown")));
        QVERIFY(engine.changeCEPropertyInt(CCEDualString("KeystoningUpDown"), 3));
        QVERIFY(!engine.changeCEPropertyInt(CCEDualString("KeystoningUpDown"), 3));
        QVERIFY(engine.changePropertyBool(CCEDualString("KeystoningActive"), true));
        QVERIFY(!engine.changePropertyBool(CCEDualString("KeystoningActive"), true));
        QVERIFY(engine.changeCEPropertyString(CCEDualString("KeystoningMode"), CCEDualString("Parallel")));
        QVERIFY(!engine.changeCEPropertyString(CCEDualString("KeystoningMode"), CCEDualString("Parallel")));
        // One signal for each accepted write: the int, the bool and the string. The repeated
        // values add none.
        QCOMPARE(signal.count(), 3);
        // Without an image nothing is scheduled.
        QVERIFY(!CDelayedCall::isActive(&engine, kReprocess));
    }

    void dictionaryMerge()
    {
        CProcessEngine engine;
        QVERIFY(engine.changeCEPropertyInt(CCEDualString("KeystoningUpDown"), 3));
        const Orvane::Dictionary same{{"KeystoningUpDown", Orvane::Value(3)}};
        // Merging a value that is already stored, or an empty dictionary, reports no change. The
        // merge after these adds a new key and must leave the stored 3 in place.
        QVERIFY(!engine.addCEDictionaryParameters(same));
        QVERIFY(!engine.addCEDictionaryParameters(Orvane::Dictionary()));
        const Orvane::Dictionary more{{"KeystoningLeftRight", Orvane::Value(2)}};
        QVERIFY(engine.addCEDictionaryParameters(more));
        const Orvane::Dictionary result = engine.resultDictionary();
        QCOMPARE(result.GetValueForKey("KeystoningUpDown").AsInt(), 3);
        QCOMPARE(result.GetValueForKey("KeystoningLeftRight").AsInt(), 2);
        // A merge schedules the reprocess even without an image.
        QVERIFY(CDelayedCall::isActive(&engine, kReprocess));
        // The event loop has not turned, so the call is still pending; drop it before the engine
        // goes out of scope.
        CDelayedCall::discard(&engine);
    }

    void cropRect()
    {
        CProcessEngine engine;
        const Orvane::ValueArray whole{Orvane::Value(0.0), Orvane::Value(0.0), Orvane::Value(1.0), Orvane::Value(1.0)};
        // The whole image is represented by the absence of the key, so setting it on a fresh
        // engine stores nothing.
        engine.setNormalizedCropRect(whole);
        QVERIFY(!engine.resultDictionary().HasValueForKey("CropRect"));
        // A rectangle needs four values; this one has three and must be ignored.
        engine.setNormalizedCropRect(Orvane::ValueArray{Orvane::Value(0.1), Orvane::Value(0.1), Orvane::Value(0.5)});
        QVERIFY(!engine.resultDictionary().HasValueForKey("CropRect"));

        const Orvane::ValueArray half{Orvane::Value(0.0), Orvane::Value(0.0), Orvane::Value(0.5), Orvane::Value(1.0)};
        engine.setNormalizedCropRect(half);
        Orvane::Dictionary result = engine.resultDictionary();
        QVERIFY(result.GetValueForKey("CropRect").AsValueArray() == half);
        // Setting a crop by hand also stores CropAuto as false. Going back to the whole image
        // below must remove both keys.
        QCOMPARE(result.GetValueForKey("CropAuto").AsBool(), false);
        QVERIFY(engine.resultCropRect() == half);

        // Called with false, the reset must keep the crop.
        engine.resetResultParameters(false);
        QVERIFY(engine.resultDictionary().HasValueForKey("CropRect"));
        engine.setNormalizedCropRect(whole);
        result = engine.resultDictionary();
        QVERIFY(!result.HasValueForKey("CropRect"));
        QVERIFY(!result.HasValueForKey("CropAuto"));
    }

    // Ten changes on different keys, 50 ms apart and made without turning the event loop, so
    // no rendering can start mid-burst however slow the machine: ten signals, one rendering.
    void burstRendersOnce()
    {
        const COrvaneImageWrapperPtr image = openPhoto(m_photo);
        QVERIFY(image);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, image));
        // Let the rendering caused by opening finish and deliver its queued signals before the
        // spies are attached. A late one would otherwise be counted as the burst's.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isProcessingActive(), 30000);
        QCoreApplication::sendPostedEvents();

        QSignalSpy changes(&engine, &CProcessEngine::ceParamsChanged);
        QSignalSpy renders(&engine, &CProcessEngine::loResResultImageProcessed);
        // The keys must differ: every write below stores 0, and a second 0 on the same key would
        // be no change and emit no signal.
        static const char *const keys[] = {"KeystoningUpDown",   "KeystoningLeftRight",       "KeystoningHVRatio",
                                           "KeystoningScale",    "KeystoningBlendingIntensity", "KeystoningKeepCenter",
                                           "KeystoningKeepOriginalSize", "KeystoningHorizon", "TiltShiftBlurShapeID",
                                           "CropRatio"};
        for (int i = 0; i < 10; ++i) {
            // Nine pauses of 50 ms make the burst last at least 450 ms, longer than the 200 ms
            // delay. msleep blocks the thread; QTest::qWait would process events and let the
            // delayed call fire mid-burst.
            if (i)
                QThread::msleep(50);
            QVERIFY(engine.changeCEPropertyInt(CCEDualString(keys[i]), 0));
        }
        QCOMPARE(changes.count(), 10);
        QCOMPARE(renders.count(), 0);
        QVERIFY(CDelayedCall::isActive(&engine, kReprocess));

        // This returns at the first rendering, so it can't show that there is no second one. The
        // count is therefore checked again once the engine is idle and posted events are
        // delivered.
        QVERIFY(renders.wait(30000));
        // Everything the burst caused has run and been delivered: still one rendering.
        QTRY_VERIFY_WITH_TIMEOUT(!CDelayedCall::isActive(&engine, kReprocess) && !engine.isProcessingActive(), 30000);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(renders.count(), 1);
        // The size is that of the photo written in initTestCase.
        QCOMPARE(renders.first().first().value<CProcessedImagePixmap>().processedSize(), QSize(600, 400));
    }

private:
    // The directory and the photo in it are deleted with the test object, so the path in m_photo
    // stays usable for all tests.
    QTemporaryDir m_dir;
    QString m_photo;
};

// Unlike the appless variant, this creates the application object that the timers, posted events
// and pixmaps here depend on.
QTEST_MAIN(TestParameterChanges)
#include "tst_parameterChanges.moc"
