// Engine pixel data shown as QImage in place: formats, row lengths, the
// buffer kept alive by the image, and copy-on-write.

#include "CETypedef.h"
#include "TestLogger.h"

#include <QtTest/QtTest>

#include <cstring>

// Wraps engine pixel data in QImage objects and checks that both use the same memory. The tests
// follow one buffer through its life: the image must hold a share in it, read it with the engine's
// row length and copy it before the first write. Input that cannot be shown yields a null image,
// and the captured log tells a silent refusal from an asserted one.
class TestPixelDataToImage : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_logger.clear(); }

    void imageKeepsPixelsAlive_data()
    {
        QTest::addColumn<int>("layoutCode");
        QTest::addColumn<int>("sampleLayout");
        QTest::addColumn<int>("format");
        QTest::newRow("RGB24") << int(CETypedef::kLayoutRGB24) << int(Orvane::kSampleLayoutRGB)
                               << int(QImage::Format_RGB888);
        QTest::newRow("ARGB32") << int(CETypedef::kLayoutARGB32) << int(Orvane::kSampleLayoutARGB32Premultiplied)
                                << int(QImage::Format_ARGB32_Premultiplied);
    }
    // Whatever the layout, the image alone keeps the pixels alive.
    void imageKeepsPixelsAlive()
    {
        QFETCH(int, layoutCode);
        QFETCH(int, sampleLayout);
        QFETCH(int, format);
        QCOMPARE(CETypedef::sampleLayoutFor(layoutCode), sampleLayout);
        // An RGB row of 33 pixels takes 99 bytes, which is not a multiple of four, so the engine's
        // row length matters. The fill below uses GetBytesPerRow for that reason.
        PixelDataPtr pixels = CETypedef::createPixelData(33, 7, Orvane::kSampleTypeUInt8, layoutCode);
        QVERIFY(pixels && pixels->IsOK());
        QCOMPARE(pixels->GetSampleLayout(), sampleLayout);
        std::memset(pixels->Buffer(), 0x5a, pixels->GetBytesPerRow() * 7);
        const uchar *buffer = static_cast<const uchar *>(pixels->ConstBuffer());
        // The weak pointer observes the pixels without keeping them alive, so it turns null
        // exactly when the last share is gone.
        QWeakPointer<Orvane::PixelData> watch = pixels;

        QImage image = CETypedef::pixelDataToImage(pixels);
        QCOMPARE(int(image.format()), format);
        QCOMPARE(image.size(), QSize(33, 7));
        QCOMPARE(image.constBits(), buffer); // no copy
        pixels.reset();
        QVERIFY(!watch.isNull());
        // Copying a QImage shares its data, so the pixels have to outlive the first image and go
        // only with the second.
        QImage copy = image;
        image = QImage();
        QVERIFY(!watch.isNull());
        QCOMPARE(copy.constBits()[0], uchar(0x5a));
        copy = QImage();
        QVERIFY(watch.isNull());
        QVERIFY(m_logger.lines().isEmpty());
    }

    void paddedRowsAreReadAsTheyAre()
    {
        const int width = 5;
        const int height = 3;
        const size_t rowBytes = 32; // 15 bytes of pixels, then padding
        QByteArray memory(int(rowBytes * height), '\0');
        // The first bytes of the rows are 10, 11 and 12, at offsets 0, 32 and 64. A reader that
        // assumed packed rows of 16 bytes would find 0 in the second row.
        for (int y = 0; y < height; ++y)
            memory[int(y * rowBytes)] = char(10 + y);
        // The pixel data does not own the array, so the array is declared first and outlives both
        // the pixels and the image.
        PixelDataPtr pixels(Orvane::PixelData::CreateNoOwnership(memory.data(), Orvane::kSampleTypeUInt8,
                                                                 Orvane::kSampleLayoutRGB, width, height, rowBytes));
        const QImage image = CETypedef::pixelDataToImage(pixels);
        QCOMPARE(image.bytesPerLine(), int(rowBytes));
        for (int y = 0; y < height; ++y)
            QCOMPARE(qRed(image.pixel(0, y)), 10 + y);
    }

    void writingCopiesFirst()
    {
        PixelDataPtr pixels = CETypedef::createPixelData(4, 4, Orvane::kSampleTypeUInt8, CETypedef::kLayoutRGB24);
        std::memset(pixels->Buffer(), 0, pixels->GetBytesPerRow() * 4);
        QImage image = CETypedef::pixelDataToImage(pixels);
        // Filling makes the image detach into memory of its own, so the engine's zeros must still
        // be there afterwards.
        image.fill(Qt::white);
        QCOMPARE(static_cast<const uchar *>(pixels->ConstBuffer())[0], uchar(0));
        QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));
    }

    void refusals()
    {
        // A null pointer is an accepted input: it gives a null image and logs nothing.
        QVERIFY(CETypedef::pixelDataToImage(PixelDataPtr()).isNull());
        QVERIFY(m_logger.lines().isEmpty());

        // Sixteen-bit samples cannot be shown by either view.
        PixelDataPtr deep = CETypedef::createPixelData(4, 4, Orvane::kSampleTypeUInt16, CETypedef::kLayoutRGB24);
        // The pixel data itself must be valid, so that the null image below can only be due to the
        // sample type.
        QVERIFY(deep && deep->IsOK());
        QVERIFY(CETypedef::pixelDataToImage(deep).isNull());
        QCOMPARE(m_logger.count(QStringLiteral("ASSERT_X_RETURN_VALUE in ")), 1);

        m_logger.clear();
        // An unknown layout code gives 0 and logs an assertion, but execution goes on.
        QCOMPARE(CETypedef::sampleLayoutFor(7), 0);
        QCOMPARE(m_logger.count(QStringLiteral("E ASSERT in ")), 1);
    }

private:
    CTestLogger m_logger;
};

QTEST_GUILESS_MAIN(TestPixelDataToImage)
#include "tst_pixelDataToImage.moc"
