// EXIF readers (orientation, flags, digital zoom, raw kind, bit depth) and
// the conversions of engine values, dictionaries and rectangles.

#include "CEDualString.h"
#include "CEutilsValues.h"
#include "TestLogger.h"

#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <QtTest/QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Checks the CEutils readers of EXIF records and the converters that turn engine values into Qt
// variants and rectangles or prune dictionaries. Most tests build a small record, often through
// exifWith, which returns a fresh record holding a single key, and compare the reader's answer
// with the columns filled by the _data slot of the same name. Null or empty input is tried beside
// the regular cases and has to give a neutral answer. Where a failed internal check is expected,
// the test counts the matching lines held by m_logger.
std::shared_ptr<Orvane::Exif> exifWith(const char *key, const Orvane::Value &value)
{
    auto exif = std::make_shared<Orvane::Exif>();
    exif->SetValue(key, value);
    return exif;
}

} // namespace

class TestCEutilsValues : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row as well as each plain test, so the exact log counts
    // below never include lines from an earlier row.
    void init() { m_logger.clear(); }

    // The rotation column counts clockwise quarter turns: 6 gives 1, 3 gives 2 and 8 gives 3.
    // Mirroring is dropped, so 2 reads like 1, 4 like 3 and 5 like 8.
    void orientationToRotation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("asserts");
        QTest::newRow("0 not set") << 0 << 0 << false;
        QTest::newRow("1 upright") << 1 << 0 << false;
        QTest::newRow("2 mirrored: no turn") << 2 << 0 << false;
        QTest::newRow("3 half turn") << 3 << 2 << false;
        QTest::newRow("4 mirrored top-bottom: half turn") << 4 << 2 << false;
        QTest::newRow("5 mirrored + counter-clockwise") << 5 << 3 << false;
        QTest::newRow("6 clockwise") << 6 << 1 << false;
        QTest::newRow("7 mirrored + clockwise") << 7 << 1 << false;
        QTest::newRow("8 counter-clockwise") << 8 << 3 << false;
        // Values past 8 fall back to no rotation but must log an assertion. The value 0 gives the
        // same rotation silently, so only the asserts column tells the two apart.
        QTest::newRow("9 invalid") << 9 << 0 << true;
        QTest::newRow("65535 invalid") << 65535 << 0 << true;
    }
    void orientationToRotation()
    {
        QFETCH(int, orientation);
        QFETCH(int, rotation);
        QFETCH(bool, asserts);
        QCOMPARE(CEutils::rotationFromExifOrientation(
                     exifWith(Orvane::Exif::kMetaDataOrientationKey, Orvane::Value(orientation))),
                 rotation);
        QCOMPARE(m_logger.count(QStringLiteral("Invalid case label")), asserts ? 1 : 0);
    }

    void orientationWithoutRecord()
    {
        // A missing record and a record without the key are ordinary input: both mean upright, and
        // neither may log anything.
        QCOMPARE(CEutils::rotationFromExifOrientation(nullptr), 0);
        QCOMPARE(CEutils::rotationFromExifOrientation(std::make_shared<Orvane::Exif>()), 0);
        QVERIFY(m_logger.lines().isEmpty());
    }

    // In these rows a value n selects one bit: 0x1000 shifted left by n - 1 for the exposure
    // program (3 gives 0x4000, 8 gives 0x80000) and 0x200 shifted left by n - 1 for the scene type
    // (3 gives 0x800). Zero sets no bit.
    void imageFlagBits_data()
    {
        QTest::addColumn<int>("exposureProgram");
        QTest::addColumn<int>("exposureFlag");
        QTest::addColumn<int>("sceneType");
        QTest::addColumn<int>("sceneFlag");
        QTest::newRow("undefined") << 0 << 0 << 0 << 0;
        QTest::newRow("manual, landscape") << 1 << 0x1000 << 1 << 0x200;
        QTest::newRow("aperture priority, night") << 3 << 0x4000 << 3 << 0x800;
        QTest::newRow("landscape mode, portrait") << 8 << 0x80000 << 2 << 0x400;
        // Each value is one past its last valid one. Shifting without a range check would turn
        // scene type 4 into 0x1000, the same bit as exposure program 1.
        QTest::newRow("out of range") << 9 << 0 << 4 << 0;
    }
    void imageFlagBits()
    {
        QFETCH(int, exposureProgram);
        QFETCH(int, exposureFlag);
        QFETCH(int, sceneType);
        QFETCH(int, sceneFlag);
        Orvane::Exif exif;
        exif.SetValue(Orvane::Exif::kMetaDataExposureProgramKey, Orvane::Value(exposureProgram));
        exif.SetValue(Orvane::Exif::kMetaDataExifSceneCaptureTypeKey, Orvane::Value(sceneType));
        QCOMPARE(CEutils::exposureProgramFlag(&exif), exposureFlag);
        QCOMPARE(CEutils::sceneCaptureTypeFlag(&exif), sceneFlag);
        QCOMPARE(CEutils::exposureProgramFlag(nullptr), 0);
        QCOMPARE(CEutils::sceneCaptureTypeFlag(nullptr), 0);
    }

    void digitalZoom_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("zoomed");
        QTest::newRow("1.0") << 1.0 << false;
        QTest::newRow("0.0") << 0.0 << false;
        QTest::newRow("-0.0") << -0.0 << false;
        // This lies only a few units in the last place above 1, so the comparison with 1 needs a
        // tolerance; an exact one would report zoom.
        QTest::newRow("1 + 1e-15") << 1.0 + 1e-15 << false;
        QTest::newRow("2.0") << 2.0 << true;
        // A negative ratio counts as zoomed: the answer depends on being different from 0 and 1,
        // not on being greater than 1.
        QTest::newRow("-1.5") << -1.5 << true;
    }
    void digitalZoom()
    {
        QFETCH(double, ratio);
        QFETCH(bool, zoomed);
        const auto exif = exifWith(Orvane::Exif::kMetaDataExifDigitalZoomRatioKey, Orvane::Value(ratio));
        // 42 is a marker that no row uses. With a record the ratio is written out even when the
        // answer is false, as for 1.0; without a record the marker has to survive.
        double stored = 42.;
        QCOMPARE(CEutils::hasDigitalZoom(exif.get(), &stored), zoomed);
        QCOMPARE(stored, ratio);
        stored = 42.;
        QVERIFY(!CEutils::hasDigitalZoom(nullptr, &stored));
        QCOMPARE(stored, 42.);
    }

    // The kinds are 0 for not raw, 1 for raw with a foreign or absent maker, 2 for the maker's own
    // raw and 3 for that with extra frames. The raw flag decides first, so the maker's name alone
    // still gives 0.
    void rawKind_data()
    {
        QTest::addColumn<bool>("raw");
        QTest::addColumn<QString>("maker");
        QTest::addColumn<bool>("extraFrames");
        QTest::addColumn<int>("kind");
        QTest::newRow("not raw, maker's word") << false << "Orvane" << false << 0;
        QTest::newRow("raw without maker") << true << QString() << false << 1;
        QTest::newRow("raw of another maker") << true << "Canon" << false << 1;
        // The maker is matched without regard to case or surrounding spaces.
        QTest::newRow("maker's raw, lower case, spaces") << true << "  orvane " << false << 2;
        QTest::newRow("maker's raw with extra frames") << true << "ORVANE" << true << 3;
    }
    void rawKind()
    {
        QFETCH(bool, raw);
        QFETCH(QString, maker);
        QFETCH(bool, extraFrames);
        QFETCH(int, kind);
        // One byte per sample and three samples per pixel make 3072 bytes. The pixel data only
        // borrows this buffer, so the vector is declared first and thus destroyed after it.
        std::vector<unsigned char> bytes(32 * 32 * 3, 0);
        const std::unique_ptr<Orvane::PixelData> pixels(Orvane::PixelData::CreateNoOwnership(
            bytes.data(), Orvane::kSampleTypeUInt8, Orvane::kSampleLayoutRGB, 32, 32));
        Orvane::ObjectRef<Orvane::Image> image =
            Orvane::ObjectRef<Orvane::Image>::Adopt(Orvane::CreateImageFromPixelData(*pixels));
        // QVERIFY leaves the test on failure, so the image is not dereferenced below when its
        // creation failed.
        QVERIFY(image);
        QCOMPARE(CEutils::detectRawKind(image.get()), 0); // no record
        auto exif = std::make_shared<Orvane::Exif>();
        exif->SetValue(Orvane::Exif::kMetaDataOrvaneIsRawKey, Orvane::Value(raw));
        // A null string marks the row whose record has no maker key at all. An empty but non-null
        // string would still be stored.
        if (!maker.isNull())
            exif->SetValue(Orvane::Exif::kMetaDataMakerKey, Orvane::Value(maker.toStdString()));
        exif->SetValue(Orvane::Exif::kMetaDataHasExtraFramesKey, Orvane::Value(extraFrames));
        image->SetExif(exif);
        QCOMPARE(CEutils::detectRawKind(image.get()), kind);
        QCOMPARE(CEutils::detectRawKind(nullptr), 0);
    }

    void bitDepth_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("sixteen");
        QTest::newRow("16, 16, 16") << 16 << true;
        QTest::newRow("8, 8, 8") << 8 << false;
    }
    void bitDepth()
    {
        QFETCH(int, bits);
        QFETCH(bool, sixteen);
        // The record holds one depth per colour channel, so the reader has to cope with an array
        // rather than a single number.
        const auto exif = exifWith(Orvane::Exif::kMetaDataBitsPerSampleKey,
                                   Orvane::Value(Orvane::ValueArray{bits, bits, bits}));
        QCOMPARE(CEutils::is16BitImage(exif.get()), sixteen);
        QVERIFY(!CEutils::is16BitImage(nullptr));
        // The temporary shared pointer lives until the end of the full expression, so the raw
        // pointer stays valid during the call.
        QVERIFY(!CEutils::is16BitImage(std::make_shared<Orvane::Exif>().get()));
    }

    void valuesToVariants()
    {
        const Orvane::ValueArray mixed{true, 3, "abc"};
        const QVariantList list = CEutils::valueToVariant(Orvane::Value(mixed)).toList();
        QCOMPARE(list.size(), 3);
        // The type is checked on its own because QVariant equality can convert between numeric
        // types, which would let an int pass for a bool.
        QCOMPARE(list.at(0).userType(), int(QMetaType::Bool));
        QCOMPARE(list.at(1).userType(), int(QMetaType::Int));
        QCOMPARE(list.at(2), QVariant(QStringLiteral("abc")));

        // An invalid variant also yields an empty list from toList(), so validity and type are
        // what distinguish an empty array from no value.
        const QVariant emptyArray = CEutils::valueToVariant(Orvane::Value(Orvane::ValueArray()));
        QVERIFY(emptyArray.isValid());
        QCOMPARE(emptyArray.userType(), int(QMetaType::QVariantList));
        QVERIFY(emptyArray.toList().isEmpty());
        const QVariant emptyMap = CEutils::valueToVariant(Orvane::Value(Orvane::Dictionary()));
        QCOMPARE(emptyMap.userType(), int(QMetaType::QVariantMap));
        QVERIFY(!CEutils::valueToVariant(Orvane::Value()).isValid());

        QCOMPARE(CEutils::valueToVariant(Orvane::Value(7u)).userType(), int(QMetaType::UInt));
        QCOMPARE(CEutils::valueToVariant(Orvane::Value(0.25)), QVariant(0.25));
        // The explicit length keeps the embedded null byte; a conversion that treats the data as a
        // C string would stop after the first letter.
        QCOMPARE(CEutils::valueToVariant(Orvane::Value(Orvane::ByteArray("a\0b", 3))),
                 QVariant(QByteArray("a\0b", 3)));

        // A dictionary in an array in a dictionary keeps its nesting.
        const Orvane::Dictionary inner{{"x", 1.5}};
        const Orvane::Dictionary outer{{"list", Orvane::Value(Orvane::ValueArray{Orvane::Value(inner), 2})}};
        const QVariantMap map = CEutils::valueToVariant(Orvane::Value(outer)).toMap();
        const QVariantList nested = map.value(QStringLiteral("list")).toList();
        QCOMPARE(nested.size(), 2);
        QCOMPARE(nested.at(0).toMap().value(QStringLiteral("x")), QVariant(1.5));
        QCOMPARE(nested.at(1), QVariant(2));
    }

    void exifValues()
    {
        const auto exif = exifWith(Orvane::Exif::kMetaDataModelKey, Orvane::Value("Body"));
        QCOMPARE(CEutils::exifValue(exif.get(), Orvane::Exif::kMetaDataModelKey), QVariant(QStringLiteral("Body")));
        // An empty key and a null record both give an invalid variant.
        QVERIFY(!CEutils::exifValue(exif.get(), std::string()).isValid());
        QVERIFY(!CEutils::exifValue(nullptr, Orvane::Exif::kMetaDataModelKey).isValid());
    }

    void removeKeyIfDoubleEquals_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("defaultValue");
        QTest::addColumn<bool>("removed");
        // Near 150 neighbouring doubles are about 2.8e-14 apart, so rounding noise of that size
        // still counts as the default and the key goes.
        QTest::newRow("one unit in the last place") << 150. << std::nextafter(150., 200.) << true;
        QTest::newRow("150.01") << 150. << 150.01 << false;
        QTest::newRow("0 and 0") << 0. << 0. << true;
        // The tolerance is not an absolute one: a tiny stored value differs from a default of 0
        // and is kept.
        QTest::newRow("1e-300 and 0") << 1e-300 << 0. << false;
    }
    void removeKeyIfDoubleEquals()
    {
        QFETCH(double, stored);
        QFETCH(double, defaultValue);
        QFETCH(bool, removed);
        const CCEDualString key("KeystoningScale");
        Orvane::Dictionary dictionary{{"KeystoningScale", stored}, {"Other", 1}};
        CEutils::removeKeyIfDoubleEquals(key, defaultValue, dictionary);
        QCOMPARE(dictionary.HasValueForKey("KeystoningScale"), !removed);
        QCOMPARE(dictionary.Count(), removed ? size_t(1) : size_t(2));

        // With a default of 0, a missing key must not be taken for a stored zero, and the
        // unrelated entry has to stay.
        Orvane::Dictionary without{{"Other", 1}};
        CEutils::removeKeyIfDoubleEquals(key, 0., without);
        QCOMPARE(without.Count(), size_t(1));
    }

    void removeKeyIfStringEquals()
    {
        const CCEDualString key("CropRatio");
        Orvane::Dictionary dictionary{{"CropRatio", "3:2"}};
        // The two calls that must keep the key, a different string and a null one, come before the
        // matching call that removes it.
        CEutils::removeKeyIfStringEquals(key, "4:3", dictionary);
        QVERIFY(dictionary.HasValueForKey("CropRatio"));
        CEutils::removeKeyIfStringEquals(key, nullptr, dictionary);
        QVERIFY(dictionary.HasValueForKey("CropRatio"));
        CEutils::removeKeyIfStringEquals(key, "3:2", dictionary);
        QVERIFY(!dictionary.HasValueForKey("CropRatio"));
    }

    void rectangles()
    {
        // The second argument is the number of decimals kept, so 0.123456 becomes 0.123. The
        // entries are x, y, width and height.
        QCOMPARE(CEutils::valueArrayToRect(Orvane::ValueArray{0.123456, 0.5, 0.25, 0.75}, 3),
                 QRectF(0.123, 0.5, 0.25, 0.75));
        // Three entries instead of four give an empty rectangle and one assertion. The count of 1
        // also proves that the valid call before it logged none.
        QCOMPARE(CEutils::valueArrayToRect(Orvane::ValueArray{0.1, 0.2, 0.3}, 3), QRectF(0, 0, 0, 0));
        QCOMPARE(m_logger.count(QStringLiteral("ASSERT in ")), 1);
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into several macro arguments.
        QCOMPARE(CEutils::fullImageRectValueArray(), (Orvane::ValueArray{0., 0., 1., 1.}));
        QCOMPARE(CEutils::valueArrayToRect(CEutils::fullImageRectValueArray(), 2), QRectF(0, 0, 1, 1));
    }

private:
    CTestLogger m_logger;
};

QTEST_GUILESS_MAIN(TestCEutilsValues)
#include "tst_ceutilsValues.moc"
