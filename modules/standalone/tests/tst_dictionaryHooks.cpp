#include "DictionaryHooks.h"

#include <CEParameterKeys.h>

#include <QtTest/QtTest>

Q_DECLARE_METATYPE(Orvane::Value)

namespace {

Orvane::Value valueOf(const Orvane::Dictionary &d, const CCEDualString &key)
{
    return d.GetValueForKey(key.toStdString());
}

} // namespace

class TestDictionaryHooks : public QObject
{
    Q_OBJECT
private slots:
    void histogramIsAlwaysOff()
    {
        Orvane::Dictionary d;
        d.SetValueForKey(kCEHistogramActive.toStdString(), true);
        QCOMPARE(valueOf(applyDefaultParameters(d, 0, 0, 0), kCEHistogramActive), Orvane::Value(false));
    }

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

    void emptyBlurShapeIsRemoved()
    {
        Orvane::Dictionary d;
        d.SetValueForKey(kCETiltShiftBlurShapeID.toStdString(), "");
        QVERIFY(!applyDefaultParameters(d, 0, 0, 0).HasValueForKey(kCETiltShiftBlurShapeID.toStdString()));
    }
};

QTEST_GUILESS_MAIN(TestDictionaryHooks)
#include "tst_dictionaryHooks.moc"
