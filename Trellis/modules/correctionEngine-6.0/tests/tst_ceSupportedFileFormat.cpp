// The format table, the supported list and the detection of files on disk.

#include "CESupportedFileFormat.h"
#include "TestLogger.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QtTest>

#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <cstring>

namespace {

// Checks how format codes map to suffixes, dialog filters and names, and how a file on disk is
// given a code. The supported list is shared by the whole process: the first slot sees it with
// code 0 alone and adds code 1, and the later slots rely on both being there. Detection is tested
// on small files written to a temporary directory, once by the quick way and once by the deep way
// that also looks at the content. A code of -1 means that no format was recognised.
typedef QList<Orvane::FileFormat> Formats;

} // namespace

class TestCESupportedFileFormat : public QObject
{
    Q_OBJECT

private:
    // Returns a null string if the file can't be opened or written in full, which the caller
    // checks. The QFile is closed on return, so the bytes are on disk before detection reads them.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    // Encodes a small picture in memory, so the rows can put real JPEG content under any file
    // name.
    QByteArray jpegBytes()
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return bytes;
    }

    // Removed with its content when the test object is destroyed. The files share it, so each
    // needs its own name.
    QTemporaryDir m_dir;

private slots:
    // Runs first: the program entry adds TIFF only at start-up.
    void supportedListBeforeStartUp()
    {
        QCOMPARE(CESupportedFileFormat::supportedFormats(CESupportedFileFormat::ForOpen), Formats{0});
        CESupportedFileFormat::addSupportedFormat(1);
        // Added twice on purpose: the list must still read {0, 1}, not {0, 1, 1}.
        CESupportedFileFormat::addSupportedFormat(1);
        QCOMPARE(CESupportedFileFormat::supportedFormats(CESupportedFileFormat::ForOpen), (Formats{0, 1}));
        QCOMPARE(CESupportedFileFormat::supportedFormats(CESupportedFileFormat::ForSave), (Formats{0, 1}));
    }

    void formatForSuffix_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<Formats>("expected");
        QTest::newRow("without dot") << "jpg" << Formats{0};
        QTest::newRow("with dot") << ".jpg" << Formats{0};
        // Code 2 uses .tiff as well, as lists() shows, but it is not on the supported list, so
        // only 1 comes back.
        QTest::newRow("upper case, only the supported TIFF") << "TIFF" << Formats{1};
        // The suffix is in the full table, as the filter over all formats in lists() shows, yet it
        // gives nothing here.
        QTest::newRow("raw, not supported") << "cr2" << Formats{};
        QTest::newRow("empty") << "" << Formats{};
    }
    void formatForSuffix()
    {
        QFETCH(QString, suffix);
        QFETCH(Formats, expected);
        QCOMPARE(CESupportedFileFormat::formatForSuffix(suffix, false), expected);
    }

    void lists()
    {
        // Three codes give only two suffixes, so the result can't be matched to the codes by
        // position.
        QCOMPARE(CESupportedFileFormat::extensionList({3, 4, 24}), (QStringList{".dng", ".orvane"}));
        QCOMPARE(CESupportedFileFormat::fileDialogFilter(
                     CESupportedFileFormat::supportedFormats(CESupportedFileFormat::ForOpen)),
                 QStringLiteral("*.jpeg *.jpe *.jpg *.tiff *.tif"));
        // Codes 1 and 2 both have .tiff, but the filter names it once. The order of the suffixes
        // is part of the expected string.
        QCOMPARE(CESupportedFileFormat::fileDialogFilter(CESupportedFileFormat::allFormats()),
                 QStringLiteral("*.jpeg *.jpe *.jpg *.tiff *.tif *.dng *.cr2 *.crw *.nef *.mrw *.arw *.raf *.pef "
                                "*.orf *.ori *.rw2 *.nrw *.srw *.orvane *.rwl"));
        QCOMPARE(CESupportedFileFormat::defaultExtension(0), QStringLiteral(".jpeg"));
        QCOMPARE(CESupportedFileFormat::defaultExtension(2), QStringLiteral(".tiff"));
        QVERIFY(CESupportedFileFormat::defaultExtension(-1).isNull());
        QCOMPARE(CESupportedFileFormat::displayName(24), QStringLiteral("ORVANE"));
        QVERIFY(CESupportedFileFormat::isSavableFormat(1));
        QVERIFY(!CESupportedFileFormat::isSavableFormat(2));
    }

    // Code 16 has no entry and asking for it is an internal error; codes
    // outside the table simply have none.
    void codesWithoutEntry()
    {
        CTestLogger logger;
        QVERIFY(CESupportedFileFormat::extensions(26).isEmpty());
        QVERIFY(CESupportedFileFormat::extensions(-1).isEmpty());
        // Checked before code 16 is asked for, so the single line counted below can only come from
        // that call.
        QVERIFY(logger.lines().isEmpty());
        QVERIFY(CESupportedFileFormat::extensions(16).isEmpty());
        QCOMPARE(logger.lines().size(), 1);
        QVERIFY(logger.lines().first().startsWith(QStringLiteral("E ASSERT in ")));
    }

    void fileFormat_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("content"); // "jpeg", "tiffHeader" (a broken TIFF) or "text"
        QTest::addColumn<int>("quick");
        QTest::addColumn<int>("deep");
        QTest::newRow("upper-case JPEG") << "IMG_1.JPG" << "jpeg" << 0 << 0;
        QTest::newRow("mixed-case suffix") << "a.Jpeg" << "jpeg" << 0 << 0;
        // The quick way trusts the suffix and says 1; the deep way reads the content and says 0.
        QTest::newRow("JPEG renamed to .tif") << "renamed.tif" << "jpeg" << 1 << 0;
        QTest::newRow("hidden file") << ".hidden.jpg" << "jpeg" << -1 << -1;
        // Valid JPEG content does not help when the suffix is unsupported: the deep way gives -1
        // too, as it does for hidden files and for names without a suffix.
        QTest::newRow("raw suffix not supported") << "c.cr2" << "jpeg" << -1 << -1;
        QTest::newRow("TIFF header, image unreadable") << "b.tif" << "tiffHeader" << 1 << -1;
        QTest::newRow("text named .jpg") << "note.jpg" << "text" << 0 << -1;
        QTest::newRow("no suffix") << "plain" << "jpeg" << -1 << -1;
    }
    void fileFormat()
    {
        QFETCH(QString, name);
        QFETCH(QString, content);
        QFETCH(int, quick);
        QFETCH(int, deep);
        QByteArray bytes;
        // The header literal contains zero bytes, so its length 8 is given; without it QByteArray
        // would stop after "II*". It is a little-endian TIFF header pointing to a directory at
        // offset 8, where only filler bytes follow, so the signature fits but no image can be
        // read.
        if (content == QLatin1String("jpeg"))
            bytes = jpegBytes();
        else if (content == QLatin1String("tiffHeader"))
            bytes = QByteArray("II*\0\x08\0\0\0", 8) + QByteArray(64, '\x7f');
        else
            bytes = "just some words\n";
        const QString path = write(name, bytes);
        QVERIFY(!path.isEmpty());
        // The same file is asked both ways, so a row shows exactly where suffix and content
        // disagree.
        QCOMPARE(CESupportedFileFormat::fileFormat(QFileInfo(path), false), quick);
        QCOMPARE(CESupportedFileFormat::fileFormat(QFileInfo(path), true), deep);
    }

    // A real TIFF, opened at information level.
    void realTiff()
    {
        Orvane::PixelData pixels(Orvane::kSampleTypeUInt8, Orvane::kSampleLayoutRGB, 40, 30);
        QVERIFY(pixels.IsOK());
        // The size comes from the bytes per row, since a row may be longer than 40 x 3 bytes.
        std::memset(pixels.Buffer(), 0x60, pixels.GetBytesPerRow() * 30);
        const QString path = m_dir.filePath(QStringLiteral("real.tiff"));
        Orvane::Status status;
        QVERIFY(Orvane::SavePixelDataWithExif(pixels, nullptr, Orvane::kFileFormatTIFF, path.toUtf8().constData(),
                                              Orvane::Dictionary(), status));
        // The counterpart of the broken "b.tif" row: with a readable image the deep way confirms
        // code 1.
        QCOMPARE(CESupportedFileFormat::fileFormat(QFileInfo(path), true), 1);
    }
};

QTEST_MAIN(TestCESupportedFileFormat)
#include "tst_ceSupportedFileFormat.moc"
