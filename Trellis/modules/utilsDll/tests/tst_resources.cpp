// The embedded resource tree as the rest of the program reads it.
#include <QtCore/QDirIterator>
#include <QtCore/QRegularExpression>
#include <QtCore/QResource>
#include <QtGui/QImage>
#include <QtGui/QImageReader>
#include <QtTest/QtTest>

// The collections register when the library loads. Their registration
// functions are exported too; calling one again changes nothing (and keeps
// the library linked into this test, which otherwise names none of it).
extern int qInitResources_orvane();

// Pins the tree by counts, exact names, picture sizes and contents, so adding or removing a
// resource usually means a change here too. A new icon, for example, changes both the icons row of
// folderSizes and the total in everyPictureDecodes.
class TestResources : public QObject
{
    Q_OBJECT

    static int filesUnder(const QString &folder)
    {
        int count = 0;
        // Goes through subfolders and counts files, not folders. A folder that does not exist
        // yields 0, so a misspelt path shows up as a wrong count.
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // hasNext() does not move the iterator; without this call the loop would never end.
            it.next();
            ++count;
        }
        return count;
    }

private slots:
    // Runs before the other slots, and if it fails Qt Test skips them, so a missing registration
    // is reported once and not as a long list of missing files.
    void initTestCase() { QCOMPARE(qInitResources_orvane(), 1); }

    void folderSizes_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("entries");
        QTest::newRow("icons") << ":/icons" << 358;
        QTest::newRow("fonts") << ":/fonts" << 8;
        QTest::newRow("qss") << ":/qss" << 7;
        // Adds up to 61. The rows overlap: toolbar, cursor and app icon files are also part of the
        // 358 files under icons.
        QTest::newRow("toolbar") << ":/icons/toolbar" << 49 + 12;
        QTest::newRow("cursors") << ":/icons/cursors" << 12;
        QTest::newRow("app icon") << ":/icons/app_icon" << 8;
    }
    void folderSizes()
    {
        QFETCH(QString, folder);
        QFETCH(int, entries);
        QCOMPARE(filesUnder(folder), entries);
    }

    void translationsFolderHoldsExactlyTheSevenCatalogues()
    {
        QStringList names = QDir(":/translations").entryList(QDir::Files);
        // Makes the comparison independent of the order in which the folder lists its entries.
        names.sort();
        QCOMPARE(names, QStringList({"orvane_de.qm", "orvane_en.qm", "orvane_fr.qm", "orvane_ja.qm", "qt_de.qm",
                                     "qt_fr.qm", "qt_ja.qm"}));
    }

    void everyPictureDecodes()
    {
        QDirIterator it(":/icons", QDir::Files, QDirIterator::Subdirectories);
        int checked = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            QImageReader reader(path);
            // This also fails when the plug-in for a format is missing, so the SVG icons need Qt's
            // SVG image plug-in at run time.
            QVERIFY2(reader.canRead(), qPrintable(path));
            QVERIFY2(reader.size().isValid() && !reader.size().isEmpty(), qPrintable(path));
            ++checked;
        }
        // Without the total, a folder that is empty or not found would pass, because the loop
        // would check nothing.
        QCOMPARE(checked, 358);
    }

    void compressedEntriesReadBackWhole()
    {
        // Whichever form an entry is stored in, readers see the plain bytes.
        for (const char *path : {":/qss/custom.qss", ":/icons/aboutDialog/ORVANE.png", ":/icons/aboutDialog/LN.png"}) {
            QFile file(QString::fromLatin1(path));
            QVERIFY2(file.open(QIODevice::ReadOnly), path);
            const QByteArray bytes = file.readAll();
            // A second way to the same entry: QFile unpacks while reading, while QResource gives
            // the stated size and the unpacked bytes directly. Both have to agree.
            QResource resource(QString::fromLatin1(path));
            QCOMPARE(qint64(bytes.size()), resource.uncompressedSize());
            QCOMPARE(bytes, resource.uncompressedData());
        }
        QFile sheet(":/qss/custom.qss");
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        QVERIFY(sheet.readAll().startsWith("/*"));
        // Shows that at least this entry is really stored compressed, so the loop above does cover
        // unpacking.
        QCOMPARE(QResource(":/qss/custom.qss").compressionAlgorithm(), QResource::ZlibCompression);
    }

    void doubledSeparatorNamesTheSameEntry()
    {
        // The empty segment between the two slashes is dropped when the path is looked up, so both
        // spellings must open and give the same bytes.
        QFile doubled("://icons/messagebox/alert_dark_icon.svg");
        QFile single(":/icons/messagebox/alert_dark_icon.svg");
        QVERIFY(doubled.open(QIODevice::ReadOnly));
        QVERIFY(single.open(QIODevice::ReadOnly));
        QCOMPARE(doubled.readAll(), single.readAll());
    }

    void namesNoOneShipsAreMissing_data()
    {
        QTest::addColumn<QString>("path");
        // These rows expect absence, so adding a file under one of the names makes the test fail.
        // The separator is also the one picture that styleSheetPicturesExist passes over.
        QTest::newRow("extra mac sheet") << ":/qss/extra-mac-fr.qss";
        QTest::newRow("separator") << ":/icons/separator/separator_horizontal.png";
    }
    void namesNoOneShipsAreMissing()
    {
        QFETCH(QString, path);
        QVERIFY(!QFile::exists(path));
    }

    // Pictures drawn at the sizes the style sheets and callers lay out.
    void pictureSizes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        QTest::newRow("cursor") << ":/icons/cursors/cusors_arrow_square.svg" << QSize(23, 24);
        QTest::newRow("slider handle") << ":/icons/slider/black_handle_idle.svg" << QSize(7, 19);
        QTest::newRow("switch") << ":/icons/groupBox/switch_on_idle.svg" << QSize(17, 10);
        QTest::newRow("palette arrow") << ":/icons/groupBox/palette_open_idle.svg" << QSize(14, 14);
        QTest::newRow("palette check mark") << ":/icons/checkBox/palette_checkmark_on.svg" << QSize(15, 15);
        // The number in a file name is not a promise about the picture: this one measures 128 by
        // 121, so expected sizes have to come from the file itself.
        QTest::newRow("logo 96") << ":/icons/app_icon/logo_96.png" << QSize(128, 121);
        QTest::newRow("logo 1024") << ":/icons/app_icon/logo_1024.png" << QSize(1024, 1024);
        // The empty state gives crop.png and "-hover" gives crop-hover.png. newRow() copies its
        // title, so a temporary string will do.
        for (const char *state : {"", "-active", "-disabled", "-hover"})
            QTest::newRow(qPrintable(QString("crop action%1").arg(state)))
                << QString(":/icons/crop/crop%1.png").arg(state) << QSize(28, 28);
    }
    void pictureSizes()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        // The reader takes the size from the file without the picture being decoded here. For a
        // missing file the size is invalid, so such a row fails as well.
        QCOMPARE(QImageReader(path).size(), size);
    }

    // Every picture a style sheet names is in the tree (the crash-report
    // sender's separator aside, which was never shipped).
    void styleSheetPicturesExist()
    {
        // Captures what stands between the brackets if it starts with ":/", so
        // url(:/icons/crop/crop.png) gives :/icons/crop/crop.png. Quoted paths don't match.
        const QRegularExpression url(QStringLiteral("url\\((:/[^)]+)\\)"));
        const QStringList sheets = QDir(":/qss").entryList(QDir::Files);
        QVERIFY(!sheets.isEmpty());
        int named = 0;
        for (const QString &sheet : sheets) {
            QFile file(":/qss/" + sheet);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto it = url.globalMatch(text); it.hasNext();) {
                const QString path = it.next().captured(1);
                if (path == QLatin1String(":/icons/separator/separator_horizontal.png"))
                    continue;
                QVERIFY2(QFile::exists(path), qPrintable(sheet + ": " + path));
                ++named;
            }
        }
        // Guards against a pattern that no longer matches, in which case the loop would pass
        // without checking anything. A picture named in several places counts each time.
        QVERIFY(named > 100);
    }
};

QTEST_GUILESS_MAIN(TestResources)
#include "tst_resources.moc"
