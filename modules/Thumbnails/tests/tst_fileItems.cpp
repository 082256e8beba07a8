// File items, their attributes, the files sources and the twin pairing.

#include "ThumbnailsTestFiles.h"

#include <DirFilesSource.h>
#include <FileItem.h>
#include <FileItemAttributesProvider.h>
#include <FileItemsWideList.h>
#include <FilesCollectionList.h>
#include <FilesListSource.h>
#include <OrvaneImageWrapper.h>

#include <QtCore/QDateTime>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <memory>

using namespace ThumbnailsTestFiles;
using A = CAbstractFileItem;

namespace {

// Checks file items from single attributes up to whole collections, using JPEG, TIFF and DNG files
// written on the spot. The early cases set attributes on bare items, with a recorder noting each
// change they announce; later ones build items from files with makeFileItem and compare what was
// read. The pairing cases hand such items to a CFilesCollectionList, which links a raw file with
// its JPEG, and the last case lets the collection read the files itself. initTestCase registers
// the formats these cases depend on, DNG included.
class CNotificationRecorder : public QObject
{
    Q_OBJECT
public:
    // Key and attribute id of each notification in order of arrival. Repeats are kept, so the size
    // is the number of notifications.
    QList<QPair<QString, int>> calls;
public slots:
    void itemAttributeChanged(QString key, int id) { calls.append({key, id}); }
};

// Drops the folders, which differ on each run, and keeps order and duplicates so that both can be
// compared.
QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names.append(QFileInfo(path).fileName());
    return names;
}

} // namespace

class TestFileItems : public QObject
{
    Q_OBJECT
private:
    // One folder shared by several cases and their data rows for the whole run, so files made in
    // it need names of their own. Cases that count or pair files use a separate folder.
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Passing true adds DNG to the start-up formats; the cases that use format 3 need it.
        addProgramFormats(true);
    }

    // Counts notifications through a series of writes: 1 after the first real change, 2 after the
    // value is cleared, 3 after the path is set, and no more after that.
    void attributeStoreNotifiesRealChangesOnly()
    {
        CFileItem item;
        CNotificationRecorder recorder;
        item.addReceiver(&recorder);
        // A null receiver must be harmless, also when the writes below send notifications.
        item.addReceiver(nullptr);

        // The attribute was not set before, so writing an invalid value changes nothing and stays
        // silent.
        item.setAttribute(A::faIsoLevel, QVariant(), true);
        QVERIFY(recorder.calls.isEmpty());
        item.setAttribute(A::faIsoLevel, 200u, true);
        // The same value a second time is no change, so the count stays at 1.
        item.setAttribute(A::faIsoLevel, 200u, true);
        QCOMPARE(recorder.calls.size(), 1);
        QCOMPARE(recorder.calls.first(), qMakePair(item.key(), int(A::faIsoLevel)));
        // An invalid value removes the attribute, and as there was a value to lose this does count
        // as a change.
        item.setAttribute(A::faIsoLevel, QVariant(), true);
        QVERIFY(!item.attribute(A::faIsoLevel).isValid());
        QCOMPARE(recorder.calls.size(), 2);
        item.setAttribute(A::faSourcePath, QStringLiteral("/a.jpg"), true);
        item.setAttribute(A::faSourcePath, QStringLiteral("/a.jpg"), true);
        QCOMPARE(recorder.calls.size(), 3);
        // The last argument switches the notification off, not the write: the value 4 is read back
        // at the end.
        item.setAttribute(A::faLineIndex, 4, false);
        QCOMPARE(recorder.calls.size(), 3);

        // Bookkeeping survives a reload of the file's attributes.
        item.setAttribute(A::faBaseName, QStringLiteral("a"), false);
        item.clearFileAttributes();
        QVERIFY(!item.attribute(A::faBaseName).isValid());
        QVERIFY(!item.attribute(A::faSourcePath).isValid());
        QCOMPARE(item.attribute(A::faLineIndex).toInt(), 4);
    }

    // Two items that own each other through shared pointers would never be freed, so a link must
    // not keep its partner alive. Keys must stay unique even after an item has gone.
    void linksAreWeakAndKeysNeverRepeat()
    {
        CFileItemPtr raw(new CFileItem);
        QString goneKey;
        {
            CFileItemPtr jpeg(new CFileItem);
            goneKey = jpeg->key();
            raw->setLinkedItem(jpeg);
            // The item's own key comes first, the partner's second.
            QCOMPARE(raw->keys(), (QStringList{raw->key(), jpeg->key()}));
            // The link is kept as an attribute, so a value of another type can end up there. It
            // must read as no link, and the proper link is then set again for the check after the
            // block.
            raw->setAttribute(A::faLinkedItem, QStringLiteral("not an item"), true);
            QVERIFY(!raw->linkedItem());
            raw->setLinkedItem(jpeg);
        }
        // The block held the only strong reference to the JPEG, so the link has to read as null
        // now.
        QVERIFY(!raw->linkedItem());
        QCOMPARE(raw->keys(), QStringList{raw->key()});
        // A new item may land at the address of the one just freed. A key made from the address
        // could repeat; a number that keeps growing cannot.
        CFileItem next;
        QVERIFY(next.key() != goneKey);
        QVERIFY(next.key().toULongLong() > goneKey.toULongLong());
    }

    // Formats are 0 for JPEG and 3 for DNG. The case goes from single items to a linked pair and
    // ends with one of the pair's files deleted.
    void initSetsKindAndSources()
    {
        QVERIFY(writeJpeg(path("IMG_7.JPG")));
        QVERIFY(writeDng(path("IMG_7.DNG")));
        const CFileItemPtr jpeg = makeFileItem(path("IMG_7.JPG"), 0);
        const CFileItemPtr raw = makeFileItem(path("IMG_7.DNG"), 3);
        QCOMPARE(jpeg->kind(), int(A::ikPlain));
        QCOMPARE(raw->kind(), int(A::ikRaw));
        QCOMPARE(raw->attribute(A::faFileFormat).toInt(), 3);

        // A JPEG format gives an ordinary item even when nothing could be opened.
        CFileItem unopened;
        // No provider and no opened image: format 0 alone is enough for an ordinary item, while
        // the same call with format 3 below gives an invalid one without a source path.
        unopened.init(QFileInfo(path("missing.jpg")), 0, nullptr, nullptr);
        QCOMPARE(unopened.kind(), int(A::ikPlain));
        CFileItem invalid;
        invalid.init(QFileInfo(path("missing.dng")), 3, nullptr, nullptr);
        QCOMPARE(invalid.kind(), int(A::ikInvalid));
        QVERIFY(!invalid.attribute(A::faSourcePath).isValid());

        // With false the raw file itself is left out, so a raw item without a partner has no
        // sources at all; with true it is listed.
        QCOMPARE(raw->sourcePaths(false), QStringList());
        QCOMPARE(fileNames(raw->sourcePaths(true)), QStringList{"IMG_7.DNG"});
        // Both directions are set by hand here, as no collection is involved that would do it.
        raw->setLinkedItem(jpeg);
        jpeg->setLinkedItem(raw);
        QList<int> formats;
        // The JPEG comes first although the raw item is asked, and the formats match the paths
        // position by position.
        QCOMPARE(fileNames(raw->sourcePaths(true, &formats)), (QStringList{"IMG_7.JPG", "IMG_7.DNG"}));
        QCOMPARE(formats, (QList<int>{0, 3}));
        // Starts at a value that is no format used here, so the comparison with 0 shows that the
        // call filled it in.
        int format = -2;
        QCOMPARE(raw->firstExistingSource(true, &format).fileName(), QStringLiteral("IMG_7.JPG"));
        QCOMPARE(format, 0);
        QCOMPARE(raw->stackType(), 1);
        QCOMPARE(jpeg->stackType(), 2);
        // The link stays, but the file is gone from disk. The search must look at the disk again
        // and move on to the DNG.
        QFile::remove(path("IMG_7.JPG"));
        QCOMPARE(raw->firstExistingSource(true, &format).fileName(), QStringLiteral("IMG_7.DNG"));
        QCOMPARE(format, 3);
    }

    // The columns are the three EXIF dates in the order they are tried. An empty text means the
    // key is not written, and "shot" is the date expected from them.
    void providerReadsExif_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("digitized");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QDateTime>("shot");
        const QDateTime may1(QDate(2024, 5, 1), QTime(10, 0));
        const QDateTime jun2(QDate(2023, 6, 2), QTime(11, 30, 5));
        QTest::newRow("original wins") << "2024:05:01 10:00:00" << "2023:06:02 11:30:05" << "" << may1;
        // Only dates with colons are understood, so the original date is passed over and the
        // digitized one is used.
        QTest::newRow("dashes do not parse") << "2024-05-01 10:00:00" << "2023:06:02 11:30:05" << "" << jun2;
        QTest::newRow("last key") << "" << "" << "2023:06:02 11:30:05" << jun2;
        QTest::newRow("none") << "" << "" << "" << QDateTime();
    }
    void providerReadsExif()
    {
        QFETCH(QString, original);
        QFETCH(QString, digitized);
        QFETCH(QString, plain);
        QFETCH(QDateTime, shot);
        // The spaces around the maker are there to be trimmed; the check below expects the bare
        // name.
        ExifValues values{{Orvane::Exif::kMetaDataMakerKey, Orvane::Value("  Maker Co  ")},
                          {Orvane::Exif::kMetaDataIsoSpeedRatingKey, Orvane::Value(200)}};
        if (!original.isEmpty())
            values[Orvane::Exif::kMetaDataDateTimeOriginalKey] = Orvane::Value(original.toStdString());
        if (!digitized.isEmpty())
            values[Orvane::Exif::kMetaDataDateTimeDigitalizedKey] = Orvane::Value(digitized.toStdString());
        if (!plain.isEmpty())
            values[Orvane::Exif::kMetaDataDateTimeKey] = Orvane::Value(plain.toStdString());
        // The row's name makes the file name, so "last key" writes exif_last_key.jpg and no row
        // reads another's file.
        const QString file = path(QStringLiteral("exif_%1.jpg").arg(QTest::currentDataTag()).replace(' ', '_'));
        QVERIFY(writeJpeg(file, values));
        const CFileItemPtr item = makeFileItem(file, 0);

        QCOMPARE(item->attribute(A::faShootDateTime).toDateTime(), shot);
        // Without a shooting date the general date falls back to the creation date, so the last
        // row has no shooting date but still a date to sort by.
        const QDateTime expected = shot.isValid() ? shot : item->attribute(A::faCreationDateTime).toDateTime();
        QCOMPARE(item->attribute(A::faDateTime).toDateTime(), expected);
        QCOMPARE(item->attribute(A::faBodyMaker).toString(), QStringLiteral("Maker Co"));
        QCOMPARE(item->attribute(A::faIsoLevel).toUInt(), 200u);
        // None of the values written above sets a scene mode, and 12 is what the item reports in
        // that case.
        QCOMPARE(item->attribute(A::faSceneMode).toUInt(), 12u);
        QCOMPARE(item->attribute(A::faFileSize).toLongLong(), QFileInfo(file).size());
        QCOMPARE(item->attribute(A::faImageSize).toSize(), QSize(48, 32));
        QCOMPARE(item->attribute(A::faSourcePath).toString(), QDir::toNativeSeparators(file));
    }

    // The ratio is read for each file, but the two zoom attributes are set only for a raw file
    // with a ratio other than 1.0. The JPEG row shows that the ratio alone is not enough.
    void digitalZoom_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("zoomed"); // attributes 17 and 18 set
        QTest::newRow("raw 1.0") << "zoom1.dng" << 1.0 << false;
        QTest::newRow("raw 2.0") << "zoom2.dng" << 2.0 << true;
        QTest::newRow("jpeg 2.0") << "zoom2.jpg" << 2.0 << false;
    }
    void digitalZoom()
    {
        QFETCH(QString, name);
        QFETCH(double, ratio);
        QFETCH(bool, zoomed);
        const QString file = path(name);
        const bool raw = name.endsWith(QLatin1String(".dng"));
        if (raw) {
            QVERIFY(writeDng(file));
            // writeDng writes no EXIF record, so the exiv2 tool adds it. A ratio of 2.0 is passed
            // as 20/10, and 64 is the default width of writeDng.
            const int rc = QProcess::execute(
                "exiv2", {"-M", QStringLiteral("set Exif.Photo.DigitalZoomRatio Rational %1/10").arg(qRound(ratio * 10)),
                          "-M", "set Exif.Photo.PixelXDimension Long 64", file});
            // A tool that is not installed gives a negative result, so this case needs exiv2 on
            // the search path.
            QCOMPARE(rc, 0);
        } else {
            QVERIFY(writeJpeg(file, {{Orvane::Exif::kMetaDataExifDigitalZoomRatioKey, Orvane::Value(ratio)}}));
        }
        const CFileItemPtr item = makeFileItem(file, raw ? 3 : 0);
        QCOMPARE(item->kind(), int(raw ? A::ikRaw : A::ikPlain));
        QCOMPARE(item->attribute(A::faDigitalZoom).toDouble(), ratio);
        QCOMPARE(item->attribute(A::faHasDigitalZoom).toBool(), zoomed);
        QCOMPARE(item->attribute(A::faExifImageWidth).isValid(), zoomed);
        if (zoomed)
            QCOMPARE(item->attribute(A::faExifImageWidth).toUInt(), 64u);
    }

    // A hidden file, a subfolder and a symbolic link lie next to one ordinary file, and the folder
    // source must deliver only the latter.
    void sources()
    {
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath("a.jpg"), "x"));
        QVERIFY(writeBytes(dir.filePath(".hidden.jpg"), "x"));
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QVERIFY(writeBytes(dir.filePath("sub/b.jpg"), "x"));
        QVERIFY(QFile::link(dir.filePath("a.jpg"), dir.filePath("link.jpg")));
        // The folder is tried with and without a trailing slash, which must make no difference.
        for (const QString &folder : {dir.path(), dir.path() + '/'}) {
            CDirFilesSource source(folder);
            QFileInfo file;
            // Nothing is delivered before start has been called.
            QVERIFY(!source.next(file));
            QStringList found;
            // Each start begins the folder anew, so two rounds give a.jpg twice.
            for (int round = 0; round < 2; ++round) {
                source.start();
                while (source.next(file))
                    found.append(file.fileName());
            }
            QCOMPARE(found, (QStringList{"a.jpg", "a.jpg"}));
        }

        // These paths need not exist and are not in order, so the list source is seen to pass them
        // on as given, without sorting.
        const QList<QFileInfo> listed{QFileInfo("/x/3.jpg"), QFileInfo("/x/1.jpg"), QFileInfo("/x/2.jpg")};
        CFilesListSource list(listed);
        QStringList names;
        QFileInfo file;
        list.start();
        while (list.next(file)) {
            names.append(file.fileName());
            // Unlike the folder source, this one must not begin again on start, or the loop would
            // deliver the first file without end.
            list.start();
        }
        QCOMPARE(names, (QStringList{"3.jpg", "1.jpg", "2.jpg"}));
        CFilesListSource empty({});
        QVERIFY(!empty.next(file));
    }

    // Raw files cannot be opened by the program, so they go in through the
    // collection's entry for items set up elsewhere.
    void pairing_data()
    {
        // A result of 0 means the item found a partner when it arrived, 1 that it did not. An item
        // that comes first therefore gives 1 even if it is paired later.
        QTest::addColumn<QStringList>("files");  // received in this order
        QTest::addColumn<QList<int>>("results"); // pairing result of each
        QTest::addColumn<QStringList>("pairs");  // "a=b" for each linked pair
        QTest::newRow("lone raw") << QStringList{"A/IMG_0001.DNG"} << QList<int>{1} << QStringList();
        QTest::newRow("raw then jpeg") << QStringList{"A/IMG_0001.DNG", "A/IMG_0001.JPG"} << QList<int>{1, 0}
                                       << QStringList{"IMG_0001.DNG=IMG_0001.JPG"};
        QTest::newRow("jpeg then raw") << QStringList{"A/IMG_0002.jpg", "A/IMG_0002.dng"} << QList<int>{1, 0}
                                       << QStringList{"IMG_0002.dng=IMG_0002.jpg"};
        // The base name is compared with its case, whereas the extension may be in either case, as
        // the rows before this one show.
        QTest::newRow("base name case") << QStringList{"A/img_0003.dng", "A/IMG_0003.JPG"} << QList<int>{1, 1}
                                        << QStringList();
        QTest::newRow("other folder") << QStringList{"A/IMG_0004.DNG", "B/IMG_0004.JPG"} << QList<int>{1, 1}
                                      << QStringList();
        // The name must be compared up to its last dot: cut at the first dot, both files would be
        // IMG_0005 and would match.
        QTest::newRow("other base name") << QStringList{"A/IMG_0005.DNG", "A/IMG_0005.copy.JPG"} << QList<int>{1, 1}
                                         << QStringList();
        QTest::newRow("tiff never") << QStringList{"A/IMG_0006.DNG", "A/IMG_0006.tif"} << QList<int>{1, 1}
                                    << QStringList();
        // Both JPEGs suit the raw equally well, so the extension decides and JPEG sorts before
        // JPG.
        QTest::newRow("equal scores, extension order")
            << QStringList{"A/IMG_0007.JPG", "A/IMG_0007.JPEG", "A/IMG_0007.DNG"} << QList<int>{1, 1, 0}
            << QStringList{"IMG_0007.DNG=IMG_0007.JPEG"};
    }
    void pairing()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<int>, results);
        QFETCH(QStringList, pairs);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("A");
        QDir(dir.path()).mkpath("B");
        // No provider is needed, since the items are set up outside and handed over finished.
        CFilesCollectionList collection(nullptr);
        QList<CFileItemPtr> items;
        QStringList debug;
        for (int i = 0; i < files.size(); ++i) {
            const QString file = dir.filePath(files.at(i));
            const QString suffix = QFileInfo(file).suffix().toLower();
            // Both JPEG spellings fall through to 0.
            const int format = suffix == "dng" ? 3 : suffix == "tif" ? 1 : 0;
            QVERIFY(format == 3 ? writeDng(file) : format == 1 ? writeTiff(file) : writeJpeg(file));
            const CFileItemPtr item = makeFileItem(file, format);
            // Must come before the pairing call, because differing file dates would change the
            // scores that one row expects to be equal.
            setEqualFileDates(item);
            items.append(item);
            // Pairing looks among the items already accepted, so it is asked before this item
            // joins. A result of 1 does not keep the item out of the collection.
            QCOMPARE(collection.clueItem(item), results.at(i));
            QVERIFY(collection.acceptNewItem(item));
        }
        QStringList linked;
        for (const CFileItemPtr &item : qAsConst(items)) {
            const CFileItemPtr twin = item->linkedFileItem();
            // Reporting from the raw side alone lists each pair once; the partner's link back is
            // compared separately.
            if (twin && item->kind() == A::ikRaw) {
                QCOMPARE(twin->linkedFileItem(), item);
                linked.append(item->fileInfo().fileName() + '=' + twin->fileInfo().fileName());
            }
        }
        QCOMPARE(linked, pairs);
    }

    // Accepting an item pairs it without a separate clueItem call. Once a pair stands, neither a
    // TIFF nor a repeated attempt from either side may break it.
    void pairingLogsAndKeepsBetterLinks()
    {
        QTemporaryDir dir;
        CFilesCollectionList collection(nullptr);
        QVERIFY(writeJpeg(dir.filePath("P.JPG")));
        QVERIFY(writeDng(dir.filePath("P.DNG")));
        QVERIFY(writeTiff(dir.filePath("P.tiff")));
        const CFileItemPtr jpeg = makeFileItem(dir.filePath("P.JPG"), 0);
        const CFileItemPtr raw = makeFileItem(dir.filePath("P.DNG"), 3);
        const CFileItemPtr tiff = makeFileItem(dir.filePath("P.tiff"), 1);
        QVERIFY(collection.acceptNewItem(jpeg));
        // Both messages are announced before the raw arrives, and QtTest fails the case if one of
        // them does not come.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^try to clue"));
        QTest::ignoreMessage(QtDebugMsg, "clue is OK!");
        QVERIFY(collection.acceptNewItem(raw));
        QVERIFY(collection.acceptNewItem(tiff));
        QCOMPARE(jpeg->linkedFileItem(), raw);

        // From the JPEG's side the raw's link scores higher, and the TIFF is no
        // partner: the pair stays.
        QCOMPARE(collection.clueItem(jpeg), 1);
        QCOMPARE(jpeg->linkedFileItem(), raw);
        QCOMPARE(raw->linkedFileItem(), jpeg);
        // A DNG is the JPEG's preferred partner as much as the JPEG is the raw's.
        QCOMPARE(CFileItemsWideList::clueScore(raw.data(), jpeg.data()),
                 CFileItemsWideList::clueScore(jpeg.data(), raw.data()));
        // Asked from the raw's side, the attempt also reports 1 and leaves the link as it is.
        QCOMPARE(collection.clueItem(raw), 1);
        QCOMPARE(raw->linkedFileItem(), jpeg);
    }

    // When one half of a pair is removed, the other must look for a new partner among the items
    // that remain.
    void removingOneTwinRepairsTheSurvivor()
    {
        QTemporaryDir dir;
        CFilesCollectionList collection(nullptr);
        QVERIFY(writeDng(dir.filePath("S.DNG")));
        QVERIFY(writeJpeg(dir.filePath("S.JPG")));
        QVERIFY(writeJpeg(dir.filePath("S.jpeg")));
        const CFileItemPtr raw = makeFileItem(dir.filePath("S.DNG"), 3);
        const CFileItemPtr jpg = makeFileItem(dir.filePath("S.JPG"), 0);
        const CFileItemPtr jpeg = makeFileItem(dir.filePath("S.jpeg"), 0);
        // Equal dates keep the two JPEGs level, so the time at which each was written has no say
        // in the choice.
        for (const CFileItemPtr &item : {raw, jpg, jpeg})
            setEqualFileDates(item);
        QVERIFY(collection.acceptNewItem(jpeg));
        QVERIFY(collection.acceptNewItem(raw));
        QCOMPARE(raw->linkedFileItem(), jpeg);
        // The newcomer suits the raw no better than its present partner, so the link stays with
        // S.jpeg.
        QVERIFY(collection.acceptNewItem(jpg));
        QCOMPARE(raw->linkedFileItem(), jpeg);

        // The removed item is still held here, so its own link can be checked too: it must be
        // cleared, while the raw and S.JPG now point at each other.
        QVERIFY(collection.removeBySourcePath(QFileInfo(dir.filePath("S.jpeg"))));
        QVERIFY(!jpeg->linkedFileItem());
        QCOMPARE(raw->linkedFileItem(), jpg);
        QCOMPARE(jpg->linkedFileItem(), raw);
        QVERIFY(!collection.items().itemByKey(jpeg->key()));
    }

    // Receiving a known path updates the existing item instead of making a second one. What the
    // program noted on it stays, and what came from the file is read again.
    void receivingAgainKeepsBookkeeping()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("R.jpg");
        QVERIFY(writeJpeg(file, {{Orvane::Exif::kMetaDataIsoSpeedRatingKey, Orvane::Value(400)}}));
        CFileItemAttributesProvider provider;
        CFilesCollectionList collection(&provider);
        QVERIFY(collection.receiveFileItem(QFileInfo(file)));
        const CFileItemPtr item = collection.items().smartItemBySourcePath(QFileInfo(file));
        QVERIFY(item);
        const QString key = item->key();
        // Stands for a note made by the program. The path need not exist, since only its survival
        // is checked.
        item->setAttribute(A::faDiskCacheFile, QVariant::fromValue(QFileInfo("/cache/x")), false);
        QCOMPARE(item->attribute(A::faIsoLevel).toUInt(), 400u);

        // The same file is written again without an ISO value, so the old 400 must disappear after
        // the second receive.
        QVERIFY(writeJpeg(file));
        QVERIFY(collection.receiveFileItem(QFileInfo(file)));
        QCOMPARE(collection.items().smartItemBySourcePath(QFileInfo(file)), item);
        QCOMPARE(item->key(), key);
        QCOMPARE(item->attribute(A::faDiskCacheFile).value<QFileInfo>().filePath(), QStringLiteral("/cache/x"));
        // The kept item is marked, so that what was made from the old contents can be renewed.
        QVERIFY(item->attribute(A::faNeedsRefresh).toBool());
        QCOMPARE(item->attribute(A::faIsoLevel).toUInt(), 0u);

        // "IMG.jpg" and "img.JPG" are two files.
        QVERIFY(writeJpeg(dir.filePath("IMG.jpg")));
        // Needs a file system that tells upper and lower case apart, otherwise this would
        // overwrite the file before it.
        QVERIFY(writeJpeg(dir.filePath("img.JPG")));
        QVERIFY(collection.receiveFileItem(QFileInfo(dir.filePath("IMG.jpg"))));
        QVERIFY(collection.receiveFileItem(QFileInfo(dir.filePath("img.JPG"))));
        // R.jpg was received twice but counts once, next to the two new files.
        QCOMPARE(collection.items().m_receivedItems.size(), 3);
        // The path is brought to a plain form before the search, so a doubled slash and a dot
        // still lead to the same item.
        QVERIFY(collection.items().smartItemBySourcePath(QFileInfo(dir.path() + "//./IMG.jpg")));

        // A file that is no longer an image leaves the collection.
        QVERIFY(writeBytes(file, "not an image"));
        // The call still succeeds: it has dealt with the file by taking its item out, which leaves
        // 2 of the 3.
        QVERIFY(collection.receiveFileItem(QFileInfo(file)));
        QVERIFY(!collection.items().smartItemBySourcePath(QFileInfo(file)));
        QCOMPARE(collection.items().m_receivedItems.size(), 2);
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestFileItems)
#include "tst_fileItems.moc"
