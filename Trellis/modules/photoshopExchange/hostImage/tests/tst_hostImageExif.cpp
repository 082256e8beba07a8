// The EXIF fields the program reads itself from the host's XMP text, and the
// source file whose EXIF the image may use.
#include "PhotoshopHostImage.h"

#include <OrvaneFramework/Exif.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

using namespace ORVANE_NAMESPACE;
using Orvane::Exif;

// Each data row gives one XMP fragment, the EXIF key it should fill and the expected value, whose
// QVariant type selects the comparison in fields(). The fragments are bare elements, so the reader
// must not depend on a complete XMP document.
class TestHostImageExif : public QObject
{
    Q_OBJECT

private slots:
    void fields_data()
    {
        QTest::addColumn<QString>("xmp");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // invalid: the key stays unset

        QTest::newRow("aperture ratio") << "<exif:FNumber>28/10</exif:FNumber>" << Exif::kMetaDataApertureKey << QVariant(2.8);
        // The element starts at index 0, so a search result of 0 has to count as found.
        QTest::newRow("match at first character") << "<exif:FocalLength>35/1</exif:FocalLength>" << Exif::kMetaDataFocalLengthKey
                                                  << QVariant(35.0);
        QTest::newRow("zero denominator") << "<exif:FocalLength>35/0</exif:FocalLength>" << Exif::kMetaDataFocalLengthKey << QVariant();
        QTest::newRow("not a ratio") << "<exif:FocalLength>35/x</exif:FocalLength>" << Exif::kMetaDataFocalLengthKey << QVariant();
        // 99999999999 is above 2147483647, the largest 32-bit int, so the numerator does not
        // convert and the field is skipped.
        QTest::newRow("too large") << "<exif:FocalLength>99999999999/1</exif:FocalLength>" << Exif::kMetaDataFocalLengthKey
                                   << QVariant();
        // The leading x puts the match at index 1, the counterpart of the row that matches at
        // index 0.
        QTest::newRow("unit") << "x<exif:FocalPlaneResolutionUnit>3</exif:FocalPlaneResolutionUnit>"
                              << Exif::kMetaDataExifFocalPlaneResolutionUnitKey << QVariant(3);
        QTest::newRow("35 mm") << "<exif:FocalLengthIn35mmFilm>28</exif:FocalLengthIn35mmFilm>"
                               << Exif::kMetaDataExifFocalLengthIn35mmFilmKey << QVariant(28);
        QTest::newRow("no make") << "<tiff:Model>EOS</tiff:Model>" << Exif::kMetaDataMakerKey << QVariant();
        // A greedy match would run on to the last closing tag and store both makes with the markup
        // between them.
        QTest::newRow("first make only") << "<tiff:Make>Canon</tiff:Make><b/><tiff:Make>Nikon</tiff:Make>" << Exif::kMetaDataMakerKey
                                         << QVariant("Canon");
        // Named and numeric entities are both decoded, and the text is stored as UTF-8: the
        // hexadecimal reference becomes one character.
        QTest::newRow("model with entities") << "<tiff:Model>A &amp; B &lt;1&gt; &#x263A;</tiff:Model>" << Exif::kMetaDataModelKey
                                             << QVariant(QString::fromUtf8("A & B <1> \u263A"));
        // Text with elements inside is not taken over as a make, neither with its tags nor
        // stripped of them.
        QTest::newRow("make with nested markup") << "<tiff:Make><rdf:li>Canon</rdf:li></tiff:Make>" << Exif::kMetaDataMakerKey
                                                 << QVariant();
    }
    void fields()
    {
        QFETCH(QString, xmp);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        Exif exif;
        fillExifFromXmpText(xmp, 40, 30, QByteArray(), exif);
        const Orvane::Value stored = exif.GetValue(key.toStdString());
        if (!value.isValid()) {
            QVERIFY(!stored.IsValid());
        } else if (value.type() == QVariant::String) {
            QCOMPARE(QString::fromUtf8(stored.AsCStr()), value.toString());
        } else if (value.type() == QVariant::Double) {
            // 28/10 comes from a division, so the doubles are compared with a relative tolerance.
            // No row expects 0.0, for which qFuzzyCompare does not work.
            QVERIFY(qFuzzyCompare(stored.AsDouble(), value.toDouble()));
        } else {
            QCOMPARE(stored.AsInt(), value.toInt());
        }
        // The size is stored in every row, including those whose field is skipped.
        QCOMPARE(exif.GetValue(Exif::kMetaDataOrvaneImageWidthKey).AsInt(), 40);
        QCOMPARE(exif.GetValue(Exif::kMetaDataOrvaneImageHeightKey).AsInt(), 30);
        QVERIFY(exif.GetICCProfileBytes().empty()); // no profile given, none set
    }

    void sourcePathOnlyWhenAbsoluteAndExisting()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("photo.jpg");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(exifSourcePath(file), file);
        QCOMPARE(exifSourcePath(dir.filePath("missing.jpg")), QString());
        // An absolute path that exists but is a folder is refused too.
        QCOMPARE(exifSourcePath(dir.path()), QString());
        // Makes "photo.jpg" resolve to the existing file, so the refusal below can only come from
        // the path being relative.
        QDir::setCurrent(dir.path());
        QCOMPARE(exifSourcePath("photo.jpg"), QString());
        QCOMPARE(exifSourcePath(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(TestHostImageExif)
#include "tst_hostImageExif.moc"
