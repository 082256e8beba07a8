// A Photoshop run as the program side decides it: reading the host picture,
// whether a window is shown, and what is written back for the connector.
#include "ExchangeTestSupport.h"
#include "PhotoshopClientDataStructure.h"
#include "PhotoshopHostImage.h"
#include "PhotoshopRun.h"

#include <Settings.h>

#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/PixelData.h>

#include <QtTest/QtTest>

using namespace ORVANE_NAMESPACE;

// Lets QTest carry a DataVariant in a data column; addColumn and QFETCH need the type known to the
// meta-object system.
Q_DECLARE_METATYPE(ORVANE_NAMESPACE::DataVariant)

class TestPhotoshopRun : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and every data row, so each row starts with an
    // empty private folder. The picture file's name is derived from m_settings by adding "-image".
    void init()
    {
        m_folder = createPrivateExchangeFolder();
        QVERIFY(!m_folder.empty());
        m_settings = m_folder + "/settings";
    }
    void cleanup() { QDir(QString::fromStdString(m_folder)).removeRecursively(); }

    void windowOnlyForABooleanTrue_data()
    {
        QTest::addColumn<DataVariant>("showUI");
        QTest::addColumn<bool>("window");
        QTest::newRow("true") << DataVariant(true) << true;
        QTest::newRow("false") << DataVariant(false) << false;
        QTest::newRow("missing") << DataVariant() << false;
        // An integer 1 is not converted to true: the type of the entry counts as well as its
        // value.
        QTest::newRow("int 1") << DataVariant(std::int32_t(1)) << false;
    }
    void windowOnlyForABooleanTrue()
    {
        QFETCH(DataVariant, showUI);
        QFETCH(bool, window);
        // The picture has to fit the sizes or the read below fails: 2 pixels x 3 channels x 1 row
        // is 6 bytes.
        QVERIFY(writeConnectorExchange(m_settings, 2, 1, 8, picturePattern(6), showUI));
        PhotoshopClientDataStructure record;
        record.setSettingsFileName(m_settings);
        PhotoshopHostImage image;
        QVERIFY(readPhotoshopHostImage(record, image));
        QCOMPARE(photoshopWindowRequested(record), window);
    }

    // No window: no event loop, nothing accepted; the connector gets 3 and
    // no picture of ours.
    void withoutWindowTheRunEndsWithThree()
    {
        const QByteArray input = picturePattern(4 * 3 * 2);
        QVERIFY(writeConnectorExchange(m_settings, 4, 2, 8, input, DataVariant(false)));
        PhotoshopClientDataStructure record;
        record.setSettingsFileName(m_settings);
        PhotoshopHostImage image;
        QVERIFY(readPhotoshopHostImage(record, image));
        QVERIFY(image.pixels);
        QVERIFY(!photoshopWindowRequested(record));

        // With the host image loaded but no event loop and no acceptance, the code is set to 3 and
        // the record is written without a picture.
        QCOMPARE(finishPhotoshopRun(record, true, false, false, nullptr), 3);

        PhotoshopDataStructure connector;
        connector.setSettingsFileName(m_settings);
        QVERIFY(connector.deserialize());
        QCOMPARE(connector.exitCode(), 3);
        // The record was written back with sizes 0, which tells the connector that there is no
        // picture to take.
        QCOMPARE(connector.pictureSize(), quint64(0));
        // Entries the program did not touch survive the write-back.
        QCOMPARE(connector.hostAppName(), std::string("Adobe Photoshop"));
        // The picture file still holds the connector's own bytes, because a record-only write does
        // not open it for output.
        QCOMPARE(readAll(m_settings + "-image"), input);
    }

    void pictureOneByteShortFailsWithALogLine()
    {
        // Created before the read so that the failure is logged here.
        CExchangeTestLogger logger;
        QVERIFY(writeConnectorExchange(m_settings, 2, 2, 8, picturePattern(11), DataVariant(true)));
        PhotoshopClientDataStructure record;
        record.setSettingsFileName(m_settings);
        PhotoshopHostImage image;
        QVERIFY(!readPhotoshopHostImage(record, image));
        QVERIFY(!image.pixels);
        // Without a host image the run ends early: nothing is written and nothing more is logged,
        // which is why exactly one line is expected below.
        QCOMPARE(finishPhotoshopRun(record, false, false, false, nullptr), -1);
        QCOMPARE(logger.m_lines.size(), 1);
        QVERIFY2(logger.m_lines.first().startsWith("E Photoshop exchange: no host picture:"), qPrintable(logger.m_lines.first()));
        QVERIFY2(logger.m_lines.first().contains("holds 11 bytes, expected 12"), qPrintable(logger.m_lines.first()));
    }

    void engineParserOffUsesOwnPatterns()
    {
        // The key must be spelled just as the reader looks it up. With false, the make can only
        // come from fillExifFromXmpText.
        CSettings().setValue("parcePSExifByCE", false);
        QVERIFY(writeConnectorExchange(m_settings, 2, 1, 8, picturePattern(6), DataVariant(true)));
        PhotoshopClientDataStructure record;
        record.setSettingsFileName(m_settings);
        PhotoshopHostImage image;
        QVERIFY(readPhotoshopHostImage(record, image));
        // Settings outlive the test, so the entry is taken out as soon as the read is done.
        CSettings().remove("parcePSExifByCE");
        QVERIFY(image.exif);
        QCOMPARE(QString::fromUtf8(image.exif->GetValue(Orvane::Exif::kMetaDataMakerKey).AsCStr()), QString("Canon"));
        QCOMPARE(image.exif->GetValue(Orvane::Exif::kMetaDataOrvaneImageWidthKey).AsInt(), 2);
        QCOMPARE(image.width, 2);
        QCOMPARE(image.height, 1);
        QCOMPARE(image.depth, 8);
        // The connector's record has no "imgFileName", so there is no source file to offer.
        QCOMPARE(image.sourceFilePath, QString());
    }

    void unreadableRecordFails()
    {
        CExchangeTestLogger logger;
        PhotoshopClientDataStructure record;
        record.setSettingsFileName(m_settings); // never written
        PhotoshopHostImage image;
        QVERIFY(!readPhotoshopHostImage(record, image));
        // Starts as true so that the check below proves exitCode() cleared it: a failed read must
        // not leave the code 3 in the record.
        bool isInt = true;
        record.exitCode(&isInt);
        QVERIFY(!isInt);
        // value(0) gives an empty string when nothing was logged, so the check fails instead of
        // reading past the list.
        QVERIFY(logger.m_lines.value(0).contains("cannot read the exchange record"));
    }

    void acceptedResultIsHandedBack_data()
    {
        QTest::addColumn<int>("sampleType");
        QTest::addColumn<int>("layout");
        // 0 stands for packed rows, both for CreateNoOwnership and for the stride worked out
        // below.
        QTest::addColumn<int>("rowBytes");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("depth");
        QTest::newRow("8-bit packed") << int(Orvane::kSampleTypeUInt8) << int(Orvane::kSampleLayoutRGB) << 0 << 0 << 8;
        // 3 pixels x 3 channels take 9 bytes, so each 16-byte row ends in 7 bytes of padding.
        QTest::newRow("8-bit padded rows") << int(Orvane::kSampleTypeUInt8) << int(Orvane::kSampleLayoutRGB) << 16 << 0 << 8;
        // 16-bit samples double the row to 18 bytes, padded here to 24. The host picture is 8-bit
        // in every row, so the depth read back must come from the result.
        QTest::newRow("16-bit padded rows") << int(Orvane::kSampleTypeUInt16Host) << int(Orvane::kSampleLayoutRGB) << 24 << 0 << 16;
        // A valid picture in the wrong layout: handBackDepth gives 0, the code becomes -1 and the
        // depth in the record is written as 0.
        QTest::newRow("ARGB refused") << int(Orvane::kSampleTypeUInt8) << int(Orvane::kSampleLayoutARGB32Premultiplied) << 0 << -1 << 0;
    }
    void acceptedResultIsHandedBack()
    {
        QFETCH(int, sampleType);
        QFETCH(int, layout);
        QFETCH(int, rowBytes);
        QFETCH(int, exitCode);
        QFETCH(int, depth);
        const int width = 3, height = 2;
        const QByteArray input = picturePattern(width * 3 * height);
        QVERIFY(writeConnectorExchange(m_settings, width, height, 8, input, DataVariant(true)));
        PhotoshopClientDataStructure record;
        record.setSettingsFileName(m_settings);
        PhotoshopHostImage image;
        QVERIFY(readPhotoshopHostImage(record, image));

        const int channels = Orvane::PixelData::ChannelCount(layout);
        const int bytesPerSample = Orvane::PixelData::BytesPerSample(sampleType);
        const int packedRow = width * channels * bytesPerSample;
        const int stride = rowBytes ? rowBytes : packedRow;
        // The pattern also fills the padding, so padding bytes that slip into the output break the
        // comparison.
        QByteArray buffer = picturePattern(stride * height);
        // The picture only points into `buffer`, which must outlive it; declared earlier, `buffer`
        // is destroyed later.
        std::unique_ptr<Orvane::PixelData> result(
            Orvane::PixelData::CreateNoOwnership(buffer.data(), sampleType, layout, width, height, size_t(rowBytes)));
        QVERIFY(result && result->IsOK());

        QCOMPARE(finishPhotoshopRun(record, true, true, true, result.get()), exitCode);

        PhotoshopDataStructure connector;
        connector.setSettingsFileName(m_settings);
        std::unique_ptr<unsigned char[]> back;
        QVERIFY(connector.deserialize(&back));
        QCOMPARE(connector.exitCode(), exitCode);
        QCOMPARE(connector.pictureDepth(), depth);
        // A refused result must leave the connector's picture file as it was.
        if (exitCode != 0) {
            QCOMPARE(readAll(m_settings + "-image"), input);
            return;
        }
        QVERIFY(back);
        QByteArray expected;
        // Rebuilds the packed picture row by row: with stride 16, row 1 is the 9 bytes from offset
        // 16.
        for (int y = 0; y < height; ++y)
            expected += buffer.mid(y * stride, packedRow);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(back.get()), int(connector.pictureSize())), expected);
    }

    void unacceptedOrMissingResult_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("not accepted") << false << 3;
        // Acceptance alone does not make a success: a null result has depth 0, which turns the
        // code 0 into -1.
        QTest::newRow("accepted without pixels") << true << -1;
    }
    void unacceptedOrMissingResult()
    {
        QFETCH(bool, accepted);
        QFETCH(int, exitCode);
        // One RGB pixel at 16 bits is 3 x 2 = 6 bytes.
        QVERIFY(writeConnectorExchange(m_settings, 1, 1, 16, picturePattern(6), DataVariant(true)));
        PhotoshopClientDataStructure record;
        record.setSettingsFileName(m_settings);
        PhotoshopHostImage image;
        QVERIFY(readPhotoshopHostImage(record, image));
        QCOMPARE(finishPhotoshopRun(record, true, true, accepted, nullptr), exitCode);
        PhotoshopDataStructure connector;
        connector.setSettingsFileName(m_settings);
        QVERIFY(connector.deserialize());
        QCOMPARE(connector.exitCode(), exitCode);
        QCOMPARE(connector.pictureSize(), quint64(0));
    }

private:
    std::string m_folder;
    std::string m_settings;
};

QTEST_GUILESS_MAIN(TestPhotoshopRun)
#include "tst_photoshopRun.moc"
