// The file data model: roles, renames, removals and the sort-filter proxies.

#include "ThumbnailsTestFiles.h"

#include <FileDataModel.h>
#include <FileDataModelProxyFilter.h>
#include <FileItemAttributesProvider.h>
#include <FileItemsWideList.h>
#include <ImageBrowserSortModel.h>
#include <OrvaneImageWrapper.h>
#include <RecentFilesSortModel.h>
#include <AppStyleSheets.h>
#include <RecordingLogger.h>

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>

#include <memory>

using namespace ThumbnailsTestFiles;
using A = CAbstractFileItem;
using M = CFileDataModel;

namespace {

// Stands in for the real thumbnails manager so the model can run without loading pictures. It
// hands out null pixmaps and writes down the calls the tests look at; the three overrides with
// empty bodies leave no trace, so a test cannot check them through this class.
class CFakeThumbnailsManager : public CAbstractThumbnailsManager
{
public:
    // One string per recorded call, in call order. Tests compare the whole text, so changing a
    // format string below breaks them. Files appear by name without their folder.
    QStringList calls;
    QPixmap requestItemPixmap(CFileItem *) override { return QPixmap(); }
    int thumbnailState(CFileItem *) const override { return ThumbnailNone; }
    void stopQueue(int queue, StopFlags flags) override { calls << QStringLiteral("stop %1 %2").arg(queue).arg(flags); }
    void clearAndStopRequests(const QStringList &, StopFlags) override {}
    void clearAndStopItemRequests(CFileItem *, StopFlags) override {}
    void stopLoadsOfKeys(const QStringList &) override {}
    // The erase flag is written as a number: "forget F7.jpg 1" means the call came with erase set
    // to true.
    void forgetItemThumbnails(CFileItem *item, bool erase) override
    {
        calls << QStringLiteral("forget %1 %2").arg(item->attribute(A::faFileName).toString()).arg(erase);
    }
    void invalidateItem(CFileItem *item) override
    {
        calls << QStringLiteral("invalidate %1").arg(item->attribute(A::faFileName).toString());
    }
    void clearMemoryCaches() override { calls << QStringLiteral("clear caches"); }
    void renameDiskCacheEntry(const QFileInfo &oldFile, const QFileInfo &newFile) override
    {
        calls << QStringLiteral("rename %1 %2").arg(oldFile.fileName(), newFile.fileName());
    }
};

// Builds the path of a picture a test saves. The current folder is used only when the variable is
// unset; a variable set to an empty string gives a path under the root folder. The folder is
// created here because saving a pixmap does not create it.
QString screenshotPath(const QString &name)
{
    QDir dir(qEnvironmentVariable("LNVO3_BUILD_DIR", QDir::currentPath()) + QStringLiteral("/tests/screenshots"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// Closes the message boxes the model shows and keeps their texts.
class CMessageBoxCatcher : public QObject
{
public:
    // Texts of the labels found in each box, in the order found. Labels without text, such as one
    // that shows only an icon, are skipped.
    QStringList texts;
    // When set, each box is saved under this name before it is closed, so a later box replaces the
    // picture of an earlier one.
    QString screenshotName;
    CMessageBoxCatcher()
    {
        // A modal box runs its own event loop inside the model call that opened it, and the test
        // is stuck in that call until the box closes. The timer still fires in that inner loop,
        // which is why the catcher must exist before the call is made.
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                if (!label->text().isEmpty())
                    texts << label->text();
            }
            if (!screenshotName.isEmpty())
                box->grab().save(screenshotPath(screenshotName));
            // Closing comes last: it ends the box's event loop and lets the blocked model call
            // return to the test.
            box->close();
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

// Turns received files into rows at once instead of waiting for the model to do it. The method is
// found by its name at run time, so renaming it in the model still compiles but leaves the tests
// without rows. Model and test share a thread, so the call has finished when this returns.
void approveReceived(CFileDataModel &model)
{
    QMetaObject::invokeMethod(&model, "refreshNewReceivedData");
}

// A folder, a model and a recording manager for one test. The order of the members matters: the
// tester takes the model's address, so it comes after the model and goes away before it, and the
// folder is deleted last, after the model that refers to its files.
struct Fixture {
    QTemporaryDir dir;
    CFileDataModel model;
    CFakeThumbnailsManager *manager = new CFakeThumbnailsManager;
    // Checks the model's consistency whenever it signals a change and reports a breach as a
    // failure of the running test, so even tests that look at something else cover the begin and
    // end calls around row changes.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::QtTest};

    Fixture() { model.setThumbnailsManager(manager); }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Files are received in the given order and become rows.
    bool add(const QStringList &names, const ExifValues &exif = {})
    {
        // DNG files are put into the collection as ready-made items, the others go through the
        // normal receiving path. The exif values reach JPEG files only. On a failure the files
        // before it stay received but are not approved, so callers must check the result.
        for (const QString &name : names) {
            const QString file = path(name);
            if (name.endsWith(QLatin1String(".DNG"), Qt::CaseInsensitive)) {
                if (!writeDng(file) || !model.filesCollection().acceptNewItem(makeFileItem(file, 3)))
                    return false;
            } else if (!writeJpeg(file, exif) || !model.filesCollection().receiveFileItem(QFileInfo(file))) {
                return false;
            }
        }
        // One approval for the whole list, so twins named in one call become rows together.
        approveReceived(model);
        return true;
    }
    // The row of the source model, not of a proxy: tests use the same number here and in data(),
    // which holds as long as the approved items and the rows run in step.
    CFileItemPtr item(int row) { return model.filesCollection().items().approvedAt(row); }
    QVariant data(int row, int role) const { return model.data(model.index(row), role); }
};

} // namespace

// Every test builds its own Fixture, again for each data row, so the tests do not depend on each
// other's files or on their order. Only the set-up in initTestCase is shared.
class TestFilesModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        addProgramFormats(true);
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
    }

    // Exposures of 2.5 s show with two decimals, short ones as a rounded fraction: 1 / 0.004 is
    // 250, and 1 / 0.003 is 333.3, shown as 1/333. An aperture of 0 counts as unknown and gives an
    // empty text.
    void roles_data()
    {
        QTest::addColumn<double>("exposure");
        QTest::addColumn<double>("aperture");
        QTest::addColumn<QString>("exposureText");
        QTest::addColumn<QString>("apertureText");
        QTest::newRow("long") << 2.5 << 2.8 << "2.50\"" << "f/2.8";
        QTest::newRow("1/250") << 0.004 << 11.0 << "1/250\"" << "f/11.0";
        QTest::newRow("1/333") << 0.003 << 0.0 << "1/333\"" << "";
    }
    void roles()
    {
        QFETCH(double, exposure);
        QFETCH(double, aperture);
        QFETCH(QString, exposureText);
        QFETCH(QString, apertureText);
        Fixture f;
        // The values are written into a real JPEG and read back by the collection, so the texts
        // below cover the whole way from the file to the role.
        QVERIFY(f.add({"IMG_1.jpg"}, {{Orvane::Exif::kMetaDataIsoSpeedRatingKey, Orvane::Value(200)},
                                      {Orvane::Exif::kMetaDataExposureTimeKey, Orvane::Value(exposure)},
                                      {Orvane::Exif::kMetaDataApertureKey, Orvane::Value(aperture)}}));
        QCOMPARE(f.model.rowCount(), 1);
        QCOMPARE(f.data(0, Qt::DisplayRole).toString(), QStringLiteral("IMG_1"));
        QCOMPARE(f.data(0, M::IsoTextRole).toString(), QStringLiteral("ISO 200"));
        QCOMPARE(f.data(0, M::ExposureTimeTextRole).toString(), exposureText);
        QCOMPARE(f.data(0, M::ApertureTextRole).toString(), apertureText);
        QCOMPARE(f.data(0, M::FileTypeLabelRole).toString(), QStringLiteral("JPG"));
        // For a file without a twin the partner path falls back to the file's own path, while the
        // paired path stays invalid. Code that needs to know whether there is a twin cannot tell
        // from the partner path being filled.
        QCOMPARE(f.data(0, M::PartnerPathRole), f.data(0, M::SourcePathRole));
        QVERIFY(!f.data(0, M::PairedSourcePathRole).isValid());
        QCOMPARE(f.data(0, M::ExistingFilePathRole).toString(), f.path("IMG_1.jpg"));
        QCOMPARE(f.data(0, M::ItemKeyRole).toString(), f.item(0)->key());
        QCOMPARE(f.data(0, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));

        // Roles the model does not serve must give an invalid variant, not an empty string or a
        // zero. The message names the role that failed.
        for (const int role : {4, 5, 6, 269, 280, 281, 1000})
            QVERIFY2(!f.data(0, role).isValid(), qPrintable(QString::number(role)));
        // With one row, -1 and 1 lie just outside on either side. The check of row 0 after the
        // loop shows that the missing selectable flag comes from the row being out of range.
        for (const int row : {-1, 1}) {
            QVERIFY(!f.data(row, Qt::DisplayRole).isValid());
            QVERIFY(!f.data(row, M::SourcePathRole).isValid());
            const Qt::ItemFlags flags = f.model.flags(f.model.index(row));
            QVERIFY(!(flags & Qt::ItemIsSelectable));
        }
        QVERIFY(f.model.flags(f.model.index(0)) & Qt::ItemIsSelectable);
    }

    // The model itself keeps a row for each of the three files; it is the proxy that folds the
    // pair into one. The RAW row carries the joint label and the JPG row keeps its own, so the
    // proxy has to hide the JPG row.
    void pairsShowAsOneRow()
    {
        Fixture f;
        QVERIFY(f.add({"IMG_2.DNG", "IMG_2.JPG", "IMG_3.jpg"}));
        QCOMPARE(f.model.rowCount(), 3);
        QCOMPARE(f.data(0, M::FileTypeLabelRole).toString(), QStringLiteral("RAW+JPG"));
        QCOMPARE(f.data(1, M::FileTypeLabelRole).toString(), QStringLiteral("JPG"));
        QVERIFY(f.data(0, M::HasPartnerRole).toBool());
        const QList<qlonglong> sizes = f.data(0, M::FileSizesRole).value<QList<qlonglong>>();
        // The sizes come with the RAW file first and its JPG second.
        QCOMPARE(sizes, (QList<qlonglong>{QFileInfo(f.path("IMG_2.DNG")).size(), QFileInfo(f.path("IMG_2.JPG")).size()}));
        QCOMPARE(f.data(0, M::PartnerPathRole).toString(), f.path("IMG_2.JPG"));

        CFileDataModelProxyFilter proxy(nullptr, Qt::DisplayRole);
        proxy.setSourceModel(&f.model);
        QStringList shown;
        for (int row = 0; row < proxy.rowCount(); ++row)
            shown << proxy.index(row, 0).data(M::FileTypeLabelRole).toString() + ' ' +
                         proxy.index(row, 0).data().toString();
        QCOMPARE(shown, (QStringList{"RAW+JPG IMG_2", "JPG IMG_3"}));
    }

    // Twins in neighbouring rows 0 and 1 are announced by one signal that covers both. With
    // another file between them there must be two signals, for rows 0 and 2, so that row 1 is not
    // reported as changed.
    void attributeChangesReachBothTwins_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<int>>("firstRows"); // of each dataChanged
        QTest::newRow("next row") << QStringList{"A.DNG", "A.JPG", "B.jpg"} << QList<int>{0};
        QTest::newRow("distant row") << QStringList{"A.DNG", "B.jpg", "A.JPG"} << QList<int>{0, 2};
    }
    void attributeChangesReachBothTwins()
    {
        QFETCH(QStringList, files);
        QFETCH(QList<int>, firstRows);
        Fixture f;
        QVERIFY(f.add(files));
        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        // Only the RAW item is changed here; the signal for its twin has to come from the model
        // following the link between them.
        f.item(0)->setAttribute(A::faIsoLevel, 800u, true);
        QList<int> rows;
        for (const QList<QVariant> &args : qAsConst(changed)) {
            rows << args.at(0).toModelIndex().row();
            // The list is compared exactly, order included: an ISO change touches the number and
            // its text and no other role.
            QCOMPARE(args.at(2).value<QVector<int>>(), (QVector<int>{M::IsoRole, M::IsoTextRole}));
        }
        QCOMPARE(rows, firstRows);
        if (firstRows.size() == 1)
            QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);

        // A file received again is marked outdated once; the flag's clearing is silent.
        changed.clear();
        // The model takes the flag back while handling it, so it already reads as unset on the
        // next line. Were the clearing announced too, the number of signals would be twice the
        // expected one.
        f.item(0)->setAttribute(A::faNeedsRefresh, true, true);
        QVERIFY(!f.item(0)->attribute(A::faNeedsRefresh).isValid());
        QCOMPARE(f.manager->calls.count("invalidate A.DNG"), 1);
        QCOMPARE(changed.size(), firstRows.size());
    }

    // Three files share the base name A, so the RAW file can pair with only one of the two JPEGs.
    // When that one is removed, the RAW file must link to the other and the proxy must fold the
    // new pair, going from two rows to one.
    void removingATwinRepairsTheSurvivorsRow()
    {
        Fixture f;
        QVERIFY(f.add({"A.DNG", "A.jpeg", "A.JPG"}));
        const CFileItemPtr raw = f.item(0);
        const CFileItemPtr twin = raw->linkedFileItem();
        QVERIFY(twin);
        // Which JPEG became the twin is left open, so the test works out the remaining one instead
        // of assuming a row.
        const CFileItemPtr other = twin == f.item(1) ? f.item(2) : f.item(1);
        CImageBrowserSortModel proxy;
        proxy.setSortFlags(20);
        proxy.setSourceModel(&f.model);
        QCOMPARE(proxy.rowCount(), 2);
        // The survivor's new twin is announced once its rows are settled.
        QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
        QSignalSpy removed(&f.model, &QAbstractItemModel::rowsRemoved);
        // Runs at the moment of each announcement, when rowsRemoved must already have been sent. A
        // proxy that reacted to dataChanged earlier would still map to the old rows.
        connect(&f.model, &QAbstractItemModel::dataChanged, this, [&] { QCOMPARE(removed.size(), 1); });
        QVERIFY(f.model.removeEntryBySourcePath(twin->fileInfo()));
        QVERIFY(!changed.isEmpty());
        QCOMPARE(proxy.rowCount(), 1);
        QCOMPARE(proxy.index(0, 0).data(M::FileTypeLabelRole).toString(), QStringLiteral("RAW+JPG"));
        QCOMPARE(f.model.rowCount(), 2);
        QCOMPARE(raw->linkedFileItem(), other);
        QCOMPARE(f.data(0, M::FileTypeLabelRole).toString(), QStringLiteral("RAW+JPG"));
    }

    // The new name comes without an extension; each file keeps its own, so a pair gets Trip.DNG
    // and Trip.JPG. Spaces around the name are trimmed. An existing Trip.JPG refuses the whole
    // rename although Trip.DNG is free, and names with a separator, a control character or just
    // two dots are refused without a box.
    void rename_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("renamed");
        QTest::addColumn<QStringList>("after");   // the folder's files afterwards
        QTest::addColumn<QString>("message");
        QTest::newRow("plain") << QStringList{"IMG_1.jpg"} << " Trip " << true << QStringList{"Trip.jpg"} << "";
        QTest::newRow("case only") << QStringList{"IMG_1.jpg"} << "img_1" << true << QStringList{"img_1.jpg"} << "";
        QTest::newRow("same name") << QStringList{"IMG_1.jpg"} << "IMG_1" << false << QStringList{"IMG_1.jpg"} << "";
        QTest::newRow("pair") << QStringList{"IMG_1.DNG", "IMG_1.JPG"} << "Trip" << true
                              << QStringList{"Trip.DNG", "Trip.JPG"} << "";
        QTest::newRow("partner target exists")
            << QStringList{"IMG_1.DNG", "IMG_1.JPG", "Trip.JPG"} << "Trip" << false
            << QStringList{"IMG_1.DNG", "IMG_1.JPG", "Trip.JPG"} << "A file with the same name already exists in this folder";
        QTest::newRow("parent folder") << QStringList{"IMG_1.jpg"} << "../x" << false << QStringList{"IMG_1.jpg"} << "";
        QTest::newRow("sub folder") << QStringList{"IMG_1.jpg"} << "a/b" << false << QStringList{"IMG_1.jpg"} << "";
        QTest::newRow("dot dot") << QStringList{"IMG_1.jpg"} << ".." << false << QStringList{"IMG_1.jpg"} << "";
        QTest::newRow("control char") << QStringList{"IMG_1.jpg"} << "a\tb" << false << QStringList{"IMG_1.jpg"}
                                      << "";
    }
    void rename()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, newName);
        QFETCH(bool, renamed);
        QFETCH(QStringList, after);
        QFETCH(QString, message);
        Fixture f;
        QVERIFY(f.add(files));
        QSignalSpy renames(&f.model, &CFileDataModel::fileWasRenamed);
        CMessageBoxCatcher catcher;
        catcher.screenshotName = QStringLiteral("thumbnails_renameRefused.png");
        QCOMPARE(f.model.setData(f.model.index(0), newName, Qt::EditRole), renamed);
        QDir dir(f.dir.path());
        QCOMPARE(dir.entryList(QDir::Files, QDir::Name), after);
        // Every text contains the empty string, so this line tests only the row that expects a
        // message. The check after it covers the others, which must show no box text at all.
        QCOMPARE(catcher.texts.join(' ').contains(message), true);
        if (message.isEmpty())
            QVERIFY(catcher.texts.isEmpty());
        if (renamed) {
            QCOMPARE(f.data(0, Qt::DisplayRole).toString(), newName.trimmed());
            QCOMPARE(f.item(0)->fileInfo().fileName(), after.first());
            // The entry in the disk cache has to follow the file. For a pair this looks at the RAW
            // file only, which comes first in both lists.
            QVERIFY(f.manager->calls.contains(QStringLiteral("rename %1 %2").arg(files.first(), after.first())));
            // One signal per file: a renamed pair sends two.
            QCOMPARE(renames.size(), files.size());
            // The collection also finds items by path, so the item must be reachable under its new
            // path after the rename.
            QVERIFY(f.model.filesCollection().items().smartItemBySourcePath(QFileInfo(f.path(after.first()))));
        } else {
            QVERIFY(renames.isEmpty());
        }
    }

    // The item's own file is renamed first and has to be renamed back when the partner's rename
    // fails. The disk, the item, the shown name and the lookup by path must all agree on the old
    // name again.
    void failedPartnerRenameRestoresTheItem()
    {
        Fixture f;
        QVERIFY(f.add({"IMG_1.DNG", "IMG_1.JPG"}));
        // The partner's file is gone, so its rename fails after the item's.
        QVERIFY(QFile::remove(f.path("IMG_1.JPG")));
        CMessageBoxCatcher catcher;
        catcher.screenshotName = QStringLiteral("thumbnails_renameFailed.png");
        QVERIFY(!f.model.setData(f.model.index(0), "Trip", Qt::EditRole));
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{"IMG_1.DNG"});
        QCOMPARE(f.item(0)->fileInfo().fileName(), QStringLiteral("IMG_1.DNG"));
        QCOMPARE(f.data(0, Qt::DisplayRole).toString(), QStringLiteral("IMG_1"));
        QVERIFY(f.model.filesCollection().items().smartItemBySourcePath(QFileInfo(f.path("IMG_1.DNG"))));
        QVERIFY(catcher.texts.join(' ').contains("This file cannot currently be modified"));
    }

    // Neighbouring rows are removed as one run. F2, F3 and F4 go as rows 2 to 4, which moves F7
    // from row 7 to row 4, so the second signal reports 4 to 4. Ten rows less four leave six.
    void removalsInRuns()
    {
        Fixture f;
        QStringList names;
        for (int i = 0; i < 10; ++i)
            names << QStringLiteral("F%1.jpg").arg(i);
        QVERIFY(f.add(names));
        QSignalSpy removedRows(&f.model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy willBeRemoved(&f.model, &CFileDataModel::fileWillBeRemoved);
        QSignalSpy wasRemoved(&f.model, &CFileDataModel::fileWasRemoved);
        // F7 is listed twice on purpose: the duplicate must not remove another row or be counted.
        const QFileInfoList files{QFileInfo(f.path("F2.jpg")), QFileInfo(f.path("F3.jpg")), QFileInfo(f.path("F4.jpg")),
                                  QFileInfo(f.path("F7.jpg")), QFileInfo(f.path("F7.jpg"))};
        QCOMPARE(f.model.removeEntriesBySourcePath(files), 4);
        // The advance notice goes out for each listed path, the duplicate included, while the
        // notice afterwards goes out only for the four files really removed.
        QCOMPARE(willBeRemoved.size(), 5);
        QCOMPARE(wasRemoved.size(), 4);
        QCOMPARE(removedRows.size(), 2);
        QCOMPARE(removedRows.at(0).at(1).toInt(), 2);
        QCOMPARE(removedRows.at(0).at(2).toInt(), 4);
        QCOMPARE(removedRows.at(1).at(1).toInt(), 4);
        QCOMPARE(removedRows.at(1).at(2).toInt(), 4);
        QCOMPARE(f.model.rowCount(), 6);
        // Each item stores its own row number, which must be renumbered without gaps after the
        // removals.
        for (int row = 0; row < f.model.rowCount(); ++row)
            QCOMPARE(f.item(row)->attribute(A::faLineIndex).toInt(), row);
        QVERIFY(f.manager->calls.contains("forget F7.jpg 1"));
        QCOMPARE(f.model.removeEntriesBySourcePath({}), 0);

        // Clearing tells whether there was anything to clear: true with six rows, false when
        // called again on the empty model.
        QVERIFY(f.model.clear(false));
        QCOMPARE(f.model.rowCount(), 0);
        QVERIFY(f.manager->calls.contains("clear caches"));
        QVERIFY(!f.model.clear(false));
    }

    // Names sort without regard to case, otherwise B would come before a. By date the JPEGs run c,
    // a, B from their May days 1, 2 and 3, followed by the pair and the TIFF. By file type the
    // JPEGs come first, by name among themselves. P appears once because the proxy folds the pair.
    void sorting_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("name") << 20 << QStringList{"a", "B", "c", "P", "T"};
        QTest::newRow("name, descending") << 36 << QStringList{"T", "P", "c", "B", "a"};
        QTest::newRow("shooting date") << 3 << QStringList{"c", "a", "B", "P", "T"};
        QTest::newRow("file type") << 8 << QStringList{"a", "B", "c", "P", "T"};
    }
    void sorting()
    {
        QFETCH(int, flags);
        QFETCH(QStringList, order);
        Fixture f;
        // The day is padded to two digits, as the EXIF date format needs: day 3 gives "2024:05:03
        // 10:00:00".
        const auto date = [](int day) {
            return ExifValues{{Orvane::Exif::kMetaDataDateTimeOriginalKey,
                               Orvane::Value(QStringLiteral("2024:05:%1 10:00:00").arg(day, 2, 10, QChar('0')).toStdString())}};
        };
        // The order of receiving, B, a, c, matches none of the expected orders, so a proxy that
        // did not sort would fail every row.
        QVERIFY(f.add({"B.jpg"}, date(3)));
        QVERIFY(f.add({"a.jpg"}, date(2)));
        QVERIFY(f.add({"c.jpg"}, date(1)));
        QVERIFY(f.add({"P.DNG", "P.JPG"}, date(4)));
        // The fixture's add() writes only DNG and JPEG files, so the TIFF is written, received and
        // approved by hand.
        QVERIFY(writeTiff(f.path("T.tif")));
        QVERIFY(f.model.filesCollection().receiveFileItem(QFileInfo(f.path("T.tif"))));
        approveReceived(f.model);
        // Both halves of the pair get 5 June and the TIFF 9 June, later than every May date, which
        // fixes their places at the end of the date order. The date that add() wrote into P.JPG is
        // replaced.
        for (const QString &name : {"P.DNG", "P.JPG", "T.tif"}) {
            const CFileItemPtr item = f.model.filesCollection().items().smartItemBySourcePath(QFileInfo(f.path(name)));
            item->setAttribute(A::faDateTime, QDateTime(QDate(2024, 6, name == QLatin1String("T.tif") ? 9 : 5), QTime(0, 0)), true);
        }
        CImageBrowserSortModel proxy;
        proxy.setSortFlags(flags);
        proxy.setSourceModel(&f.model);
        QStringList names;
        for (int row = 0; row < proxy.rowCount(); ++row)
            names << proxy.index(row, 0).data().toString();
        QCOMPARE(names, order);
    }

    void unsupportedSortLogs()
    {
        Fixture f;
        QVERIFY(f.add({"b.jpg", "a.jpg"}));
        // Made before the proxy, so that a message from its very first sort is already counted.
        CRecordingLogger logger;
        CImageBrowserSortModel proxy;
        proxy.setSortFlags(16);
        proxy.setSourceModel(&f.model);
        // A sort type the proxy does not know still gives a usable order: a comes first although b
        // was received first.
        QCOMPARE(proxy.index(0, 0).data().toString(), QStringLiteral("a"));
        QVERIFY(logger.count("unsupported sort type") > 0);
    }

    // Files missing from the given list come first, here b, and the listed ones follow in the
    // order of the list.
    void recentFilesOrder()
    {
        Fixture f;
        QVERIFY(f.add({"a.jpg", "b.jpg", "c.jpg"}));
        CRecentFilesSortModel proxy;
        proxy.setSourceModel(&f.model);
        // Counts layout changes, not model resets.
        QSignalSpy resets(&proxy, &QAbstractItemModel::layoutChanged);
        proxy.setFilesOrder({f.path("c.jpg"), f.path("a.jpg")});
        QStringList names;
        for (int row = 0; row < proxy.rowCount(); ++row)
            names << proxy.index(row, 0).data().toString();
        QCOMPARE(names, (QStringList{"b", "c", "a"}));
        const int changes = resets.size();
        // Setting the same order again must not signal a new layout, which would make attached
        // views arrange their items for nothing.
        proxy.setFilesOrder({f.path("c.jpg"), f.path("a.jpg")});
        QCOMPARE(resets.size(), changes);
    }
};

QTEST_MAIN(TestFilesModel)
#include "tst_filesModel.moc"
