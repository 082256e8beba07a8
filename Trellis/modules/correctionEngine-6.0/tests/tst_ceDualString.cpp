// Parameter keys: the two forms, equality, sharing and the global table.

#include "CEDualString.h"
#include "CEParameterKeys.h"

#include <OrvaneFramework/Value.h>

#include <QtTest/QtTest>

#include <atomic>
#include <thread>
#include <vector>

// Checks that a parameter key behaves as one value whether it was built from bytes or from a
// QString. Data-driven slots compare keys with each other and with their byte and text forms, and
// further slots pass keys through QVariant and use them as dictionary keys. The global constants
// are tested beside locally built keys, so their exact spelling is part of what is fixed here. The
// last slot copies one key on several threads at once.
class TestCEDualString : public QObject
{
    Q_OBJECT

private slots:
    void equality_data()
    {
        QTest::addColumn<CCEDualString>("a");
        QTest::addColumn<CCEDualString>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("built twice from one C string") << CCEDualString("ExposureBias") << CCEDualString("ExposureBias") << true;
        QTest::newRow("QString against the global key") << CCEDualString(QStringLiteral("ExposureBias")) << kCEExposureBias << true;
        QTest::newRow("two default keys") << CCEDualString() << CCEDualString() << true;
        QTest::newRow("empty C string against the empty key") << CCEDualString("") << CCEDualString() << true;
        QTest::newRow("letter case differs") << CCEDualString("standard") << CCEDualString("Standard") << false;
        QTest::newRow("copy against its source") << kCEDefaultKeystoningAutoMode << kCEFull << true;
        // Two separate global constants with the same text; equality has to come from the text,
        // not from the object.
        QTest::newRow("the two separate equal keys") << kCELightingV2LocalContrastAmount2 << kCELightingV2LocalContrastAmount << true;
    }
    void equality()
    {
        QFETCH(CCEDualString, a);
        QFETCH(CCEDualString, b);
        QFETCH(bool, equal);
        QCOMPARE(a == b, equal);
        // Compared both ways round, so an operator that treats its two sides differently would
        // show.
        QCOMPARE(b == a, equal);
    }

    void forms_data()
    {
        QTest::addColumn<CCEDualString>("key");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << CCEDualString("KeystoningPoints") << QByteArray("KeystoningPoints") << QStringLiteral("KeystoningPoints");
        // The accented letter is one QChar but two UTF-8 bytes, so the text has 4 characters and
        // the byte form 5. This row needs encoding as UTF-8, the next one decoding; Latin-1 in
        // either place would fail.
        QTest::newRow("accented letter from text") << CCEDualString(QString::fromUtf8("caf\xc3\xa9"))
                                                   << QByteArray("caf\xc3\xa9") << QString::fromUtf8("caf\xc3\xa9");
        QTest::newRow("accented letter from bytes") << CCEDualString("caf\xc3\xa9") << QByteArray("caf\xc3\xa9")
                                                    << QString::fromUtf8("caf\xc3\xa9");
        QTest::newRow("digit first") << kCE6_Blades << QByteArray("6_Blades") << QStringLiteral("6_Blades");
        // The spelling is part of the key: correcting it would address a different entry.
        QTest::newRow("misspelt as the engine has it") << kCEHighlighsLowlightsSeparation
                                                       << QByteArray("HighlighsLowlightsSeparation")
                                                       << QStringLiteral("HighlighsLowlightsSeparation");
    }
    void forms()
    {
        QFETCH(CCEDualString, key);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(QByteArray::fromStdString(key.toStdString()), bytes);
        QCOMPARE(key.toQString(), text);
        QVERIFY(!key.isEmpty());
    }

    void emptyKey()
    {
        const CCEDualString key;
        QVERIFY(key.isEmpty());
        // The text form is null, not merely empty, so callers may test it with isNull().
        QVERIFY(key.toQString().isNull());
        QVERIFY(key.toStdString().empty());
    }

    void variant()
    {
        const QVariant holding = QVariant::fromValue(kCECropRatio);
        QCOMPARE(holding.value<CCEDualString>(), kCECropRatio);
        // An int cannot be converted to a key, so QVariant hands back a default-constructed one.
        QVERIFY(QVariant(42).value<CCEDualString>().isEmpty());
        // The type must also be found by its name, as string-based Qt lookups do.
        QCOMPARE(QMetaType::type("CCEDualString"), qMetaTypeId<CCEDualString>());
    }

    // The two "LightingV2LocalContrastAmount" constants name one entry.
    void equalKeysAddressOneEntry()
    {
        Orvane::Dictionary dictionary;
        dictionary.SetValueForKey(kCELightingV2LocalContrastAmount.toStdString(), Orvane::Value(12));
        // The second write replaces 12 with 34 instead of adding an entry, so the count stays 1
        // and reading through the first constant gives 34.
        dictionary.SetValueForKey(kCELightingV2LocalContrastAmount2.toStdString(), Orvane::Value(34));
        QCOMPARE(int(dictionary.Count()), 1);
        QCOMPARE(dictionary.GetValueForKey(kCELightingV2LocalContrastAmount.toStdString()).AsInt(), 34);
        QVERIFY(!dictionary.GetValueForKey(kCEKeystoningPoints.toStdString()).IsValid());
    }

    // Some constants differ from others only in the case of their first letter, and some are
    // second names for an existing value. Changing the text of either kind breaks a comparison
    // here.
    void valueNamesKeepTheirCase()
    {
        QCOMPARE(kCEstandard.toQString(), QStringLiteral("standard"));
        QCOMPARE(kCEultra.toQString(), QStringLiteral("ultra"));
        QCOMPARE(kCEsplit.toQString(), QStringLiteral("split"));
        QCOMPARE(kCEdefault.toQString(), QStringLiteral("default"));
        QCOMPARE(kCEDefaultTiltShiftBlurShapeID, CCEDualString("Circular_medium"));
        QCOMPARE(kCENoiseDefaultsLightingMode, kCELightingMode);
        QCOMPARE(kCENoiseDefaultsV3Custom, kCEV3Custom);
    }

    // Copies made and dropped on several threads leave the key intact.
    void copiesAcrossThreads()
    {
        const CCEDualString original(QStringLiteral("SharedAcrossThreads"));
        std::atomic<int> mismatches{0};
        std::vector<std::thread> threads;
        // Eight threads with 2000 rounds each make 16000 copies of the same original, all read
        // through one reference.
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&original, &mismatches]() {
                for (int i = 0; i < 2000; ++i) {
                    CCEDualString copy = original;
                    // Starting from an empty key and assigning to it exercises the assignment
                    // operator as well as the copy constructor above.
                    CCEDualString other;
                    other = copy;
                    if (!(other == original))
                        ++mismatches;
                }
            });
        }
        // Joining comes before the counter is read and before the captured locals go away;
        // destroying a thread that is still joinable would end the program.
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(mismatches.load(), 0);
        // The original must still hold its text after all copies have been dropped.
        QCOMPARE(original.toQString(), QStringLiteral("SharedAcrossThreads"));
    }
};

QTEST_MAIN(TestCEDualString)
#include "tst_ceDualString.moc"
