/*
 * Tests the helpers that compare, check, rename, trash and delete files, and those that turn sizes
 * and resolutions into text. Most tests are driven by tables: a function ending in _data fills
 * rows, and Qt runs the test of the same name once for each row. Tests that touch the disk work in
 * a temporary folder that init() makes and cleanup() deletes around every run, so rows cannot see
 * each other's files. The image-size tests also write the stored setting "imageSizeUnits", which
 * cleanup() removes.
 */
#include "FileUtils.h"
#include "RecordingLogger.h"
#include "Settings.h"
#include "SettingsTestSupport.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QtTest>

using namespace ORVANE_NAMESPACE;

// Lets the enum travel through QVariant, which addColumn and QFETCH need for the "condition"
// column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ORVANE_NAMESPACE::FileCompareCondition)

namespace {

// Tests pass paths whose folders do not exist yet, so they rely on writeFile to create the
// parents.
void touch(const QString &path, const QByteArray &bytes = "x")
{
    writeFile(path, bytes);
}

} // namespace

class TestFileUtils : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Qt calls init() before each data row, not just once for each test function.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }
    void cleanup()
    {
        // Done here and not in the tests, because a failed QCOMPARE leaves the test function at
        // once while cleanup() still runs.
        CSettings().remove("imageSizeUnits");
        m_dir.reset();
    }

    void equalNames_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<FileCompareCondition>("condition");
        QTest::addColumn<bool>("equal");
        // "a/.." cancels out, so both sides become /Photos/IMG.JPG before they are compared.
        QTest::newRow("path cleaned") << "/Photos/a/../IMG.JPG" << "/Photos/IMG.JPG" << ComparePath << true;
        QTest::newRow("path case differs") << "/Photos/IMG.JPG" << "/photos/img.jpg" << ComparePath << false;
        QTest::newRow("relative and absolute") << "Photos/IMG.JPG" << "/Photos/IMG.JPG" << ComparePath << false;
        QTest::newRow("without suffix") << "/p/photo.jpg" << "/p/photo.tif" << ComparePathWithoutSuffix << true;
        QTest::newRow("without suffix, case") << "/p/photo.jpg" << "/p/PHOTO.tif" << ComparePathWithoutSuffix << false;
        // Folder and base name must be compared apart: glued together without a separator, both
        // sides would read /p/abc.
        QTest::newRow("without suffix, folders") << "/p/ab/c.jpg" << "/p/a/bc.jpg" << ComparePathWithoutSuffix << false;
        QTest::newRow("base name") << "/x/a.tar.gz" << "/y/a.tar.bz2" << CompareBaseName << true;
        // The same pair as in the row above, but now the suffixes count: a.tar.gz is not
        // a.tar.bz2.
        QTest::newRow("file name") << "/x/a.tar.gz" << "/y/a.tar.bz2" << CompareFileName << false;
        QTest::newRow("file name, folders differ") << "/x/a.jpg" << "/y/a.jpg" << CompareFileName << true;
        QTest::newRow("file name, case") << "/x/a.jpg" << "/x/A.jpg" << CompareFileName << false;
    }
    void equalNames()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(FileCompareCondition, condition);
        QFETCH(bool, equal);
        QCOMPARE(isEqualFileOrDirNames(QFileInfo(first), QFileInfo(second), condition), equal);
        // The comparison must be symmetric, so each row is also checked with the two files
        // swapped.
        QCOMPARE(isEqualFileOrDirNames(QFileInfo(second), QFileInfo(first), condition), equal);
    }

    void typedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asName");
        QTest::addColumn<bool>("asPath");
        QTest::newRow("plain") << "photo.jpg" << true << true;
        // The colon, the slash and the backslash separate these two columns: they are refused in a
        // bare name but accepted in a path.
        QTest::newRow("colon") << "a:b.jpg" << false << true;
        QTest::newRow("folder") << "dir/photo.jpg" << false << true;
        QTest::newRow("backslash") << "a\\b.jpg" << false << true;
        QTest::newRow("bar") << "a|b.jpg" << false << false;
        QTest::newRow("star") << "a*.jpg" << false << false;
        // Two dots in a row are refused even inside a name, and the same holds for a path, as the
        // next row shows.
        QTest::newRow("two dots") << "my..photo.jpg" << false << false;
        QTest::newRow("parent") << "../photo.jpg" << false << false;
        QTest::newRow("empty") << "" << false << false;
        // The limit is inclusive: 256 characters pass, 257 do not.
        QTest::newRow("256 characters") << QString(256, 'a') << true << true;
        QTest::newRow("257 characters") << QString(257, 'a') << false << false;
    }
    void typedNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, asName);
        QFETCH(bool, asPath);
        QCOMPARE(validateFileName(name, false), asName);
        QCOMPARE(validateFileName(name, true), asPath);
    }

    void renameStaysInTheFolder_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("renamed");
        QTest::newRow("plain name") << "renamed.jpg" << true;
        // From img.jpg to IMG.jpg. The later check that the old name is gone only holds on a file
        // system that tells case apart.
        QTest::newRow("case only") << "IMG.jpg" << true;
        QTest::newRow("into the parent") << "../escaped.jpg" << false;
        QTest::newRow("into a sub-folder") << "sub/moved.jpg" << false;
        // Goes down into "sub" and up twice, which ends in the parent of "photos", at the same
        // place as "../escaped.jpg".
        QTest::newRow("climbing back") << "sub/../../escaped.jpg" << false;
        QTest::newRow("forbidden character") << "a|b.jpg" << false;
        QTest::newRow("two dots") << "a..b.jpg" << false;
        QTest::newRow("existing file") << "other.jpg" << false;
        // The target resolves to the folder that holds the file.
        QTest::newRow("the folder itself") << "." << false;
    }
    void renameStaysInTheFolder()
    {
        QFETCH(QString, newName);
        QFETCH(bool, renamed);
        const QString folder = m_dir->path() + "/photos";
        touch(folder + "/img.jpg", "picture");
        touch(folder + "/other.jpg", "other");
        // The sub-folder must exist, or the "sub/" rows could fail merely because the target
        // folder is absent.
        QDir().mkpath(folder + "/sub");

        QCOMPARE(renameFile(folder + "/img.jpg", folder + '/' + newName), renamed);
        QCOMPARE(QFileInfo::exists(folder + "/img.jpg"), !renamed);
        if (renamed) {
            QFile file(folder + '/' + newName);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The content tells the renamed file from other.jpg, which holds different bytes.
            QCOMPARE(file.readAll(), QByteArray("picture"));
        }
        QVERIFY(!QFileInfo::exists(m_dir->path() + "/escaped.jpg"));
        QVERIFY(!QFileInfo::exists(folder + "/sub/moved.jpg"));
        // Five bytes is the length of "other". Had "picture" replaced it, the size would be 7.
        QVERIFY(QFileInfo(folder + "/other.jpg").size() == 5);
    }

    void renameRejectsAnotherFolder()
    {
        touch(m_dir->path() + "/a/img.jpg");
        QDir().mkpath(m_dir->path() + "/b");
        // The file name stays the same and folder "b" exists, so only the change of folder can be
        // the reason for the refusal.
        QVERIFY(!renameFile(m_dir->path() + "/a/img.jpg", m_dir->path() + "/b/img.jpg"));
        QVERIFY(QFileInfo::exists(m_dir->path() + "/a/img.jpg"));
    }

    void moveToTrash()
    {
        // The result is a code: 2 for an empty or missing path, 0 for success.
        QCOMPARE(moveFileToTrash(QString()), 2);
        QCOMPARE(moveFileToTrash(m_dir->path() + "/missing.jpg"), 2);

        // A name that a shell or script would misread must reach the Trash as it is.
        const QString path = m_dir->path() + "/it's \"quoted\" \\ $(touch x).jpg";
        touch(path);
        QCOMPARE(moveFileToTrash(path), 0);
        QVERIFY(!QFileInfo::exists(path));
        // The freedesktop layout of the Trash, where the files themselves lie under "files" in the
        // user's data folder.
        const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash/files";
        QVERIFY(QFileInfo::exists(trash + '/' + QFileInfo(path).fileName()));
        // Had a shell expanded $(touch x), a file named x would now lie in the working directory.
        QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/x"));
    }

    void emptyingAFolderTree()
    {
        const QString root = m_dir->path() + "/root";
        // "a_empty" sorts first among the folders: it must not end the walk.
        QDir().mkpath(root + "/a_empty");
        touch(root + "/b_sub/inner.jpg");
        touch(root + "/one.jpg");
        touch(root + "/.hidden");
        touch(m_dir->path() + "/elsewhere/kept.jpg");
        QVERIFY(QFile::link(m_dir->path() + "/elsewhere", root + "/c_link"));
        // The target does not exist, so QFileInfo::exists() is false for this link although the
        // link itself is there to be removed.
        QVERIFY(QFile::link(m_dir->path() + "/gone", root + "/dangling"));

        QVERIFY(removeDirectoryContent(QDir(root)));
        // Hidden and System are needed to see a leftover .hidden or dangling link. Files and links
        // are gone, while the real folders stay, emptied.
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList({"a_empty", "b_sub"}));
        QVERIFY(QDir(root + "/b_sub").isEmpty());
        // The link to this folder was deleted as a link; its target was not walked into.
        QVERIFY(QFileInfo::exists(m_dir->path() + "/elsewhere/kept.jpg"));

        // An empty folder counts as success, a missing one as failure.
        QVERIFY(removeDirectoryContent(QDir(root + "/a_empty")));
        QVERIFY(!removeDirectoryContent(QDir(m_dir->path() + "/missing")));
    }

    void byteCounts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0B";
        QTest::newRow("negative") << qint64(-5) << "-5B";
        // A unit is left only when its 1024 is exceeded: 1024 stays in bytes, 1025 becomes 1.0KB,
        // and 1048576 is still 1024.0KB.
        QTest::newRow("1024") << qint64(1024) << "1024B";
        QTest::newRow("1025") << qint64(1025) << "1.0KB";
        QTest::newRow("1048576") << qint64(1048576) << "1024.0KB";
        QTest::newRow("1048577") << qint64(1048577) << "1.0MB";
        QTest::newRow("1572864") << qint64(1572864) << "1.5MB";
    }
    void byteCounts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(fileSizeToString(bytes), text);
    }

    void screenResolutions_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSizeF>("millimetres");
        QTest::addColumn<QSize>("dpi");
        // A size derived from exactly 100 dpi must not lose a dot to rounding.
        QTest::newRow("100 dpi") << QSize(800, 600) << QSizeF(203.2, 152.4) << QSize(100, 100);
        // 254 mm are 10 inches and 127 mm are 5, so 1000 pixels give 100 dpi across and 200 dpi
        // down.
        QTest::newRow("different directions") << QSize(1000, 1000) << QSizeF(254.0, 127.0) << QSize(100, 200);
        QTest::newRow("no physical size") << QSize(1600, 1000) << QSizeF(0, 0) << QSize(96, 72);
        // The fallback works for each direction alone: 406.4 mm are 16 inches, giving 100 dpi,
        // while the height takes the 72 passed in.
        QTest::newRow("no physical height") << QSize(1600, 1000) << QSizeF(406.4, 0) << QSize(100, 72);
    }
    void screenResolutions()
    {
        QFETCH(QSize, pixels);
        QFETCH(QSizeF, millimetres);
        QFETCH(QSize, dpi);
        QCOMPARE(screenResolution(pixels, millimetres, QSizeF(96, 72)), dpi);
    }

    void imageSizeTexts_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<QString>("text");
        QTest::newRow("pixels") << 0 << "4000 x 3000 px";
        QTest::newRow("inches") << 1 << "40.00 x 30.00 in";
        // At 100 dpi 4000 pixels are 40 inches, times 2.54 is 101.6 cm. The number of decimals
        // depends on the unit: two, one or none.
        QTest::newRow("centimetres") << 2 << "101.6 x 76.2 cm";
        QTest::newRow("millimetres") << 3 << "1016 x 762 mm";
    }
    void imageSizeTexts()
    {
        QFETCH(int, unit);
        QFETCH(QString, text);
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        // The expected texts hold only at 100 dpi. Pixels need no resolution, so that row runs on
        // any screen.
        if (unit != 0
            && screenResolution(screen->size(), screen->physicalSize(),
                                QSizeF(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()))
                   != QSize(100, 100))
            QSKIP("the primary screen is not at 100 dpi");
        CSettings().setValue("imageSizeUnits", unit);
        QCOMPARE(sizeToString(QSize(4000, 3000)), text);
    }

    void unknownUnitGivesPixelsWithoutUnit()
    {
        CRecordingLogger logger;
        CSettings().setValue("imageSizeUnits", -1);
        // The space before the unit remains although no unit follows it.
        QCOMPARE(sizeToString(QSize(4000, 3000)), QString("4000 x 3000 "));
        // One call with an unknown unit is expected to log two failed assertions, not one.
        QCOMPARE(logger.linesStartingWith("E ASSERT in ").size(), 2);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A GUI application object is needed, since imageSizeTexts() asks for the primary screen.
QTEST_MAIN(TestFileUtils)
#include "tst_fileUtils.moc"
