// The files scanner on real folders, alone and feeding the file data model.

#include "ThumbnailsTestFiles.h"

#include <DirFilesSource.h>
#include <FileDataModel.h>
#include <FileItemsWideList.h>
#include <FilesListSource.h>
#include <FilesScanner.h>
#include <FileItemReceiverInterface.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QMutex>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImage>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>

#include <atomic>
#include <thread>

using namespace ThumbnailsTestFiles;

namespace {

// Upper limit for the polling checks. They end as soon as their condition holds, so a high value
// costs time only when a test fails.
constexpr int kScanWaitMs = 60000;

// Stands in for the model and notes the name of each file the scanner passes on. The mutex lets
// deliveries come from another thread while the test reads the list, and files() hands out a copy
// taken under the lock. Repeated deliveries are kept, so a test can see them.
class CRecordingReceiver : public IFileItemReceiverInterface
{
public:
    bool receiveFileItem(const QFileInfo &file) override
    {
        QMutexLocker locker(&m_mutex);
        m_files.append(file.fileName());
        return true;
    }
    QStringList files() const
    {
        QMutexLocker locker(&m_mutex);
        return m_files;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_files;
};

// Returns an empty string on success, or the path of the first file that could not be written, so
// a comparison with QString() prints the culprit. The number is padded to four digits:
// "IMG_%1.jpg" with 0 gives IMG_0000.jpg. The files are appended to the list in the order they are
// written.
QString writeJpegs(const QTemporaryDir &dir, const QString &pattern, int count, QFileInfoList *files = nullptr)
{
    for (int i = 0; i < count; ++i) {
        const QString path = dir.filePath(pattern.arg(i, 4, 10, QChar('0')));
        if (!writeJpeg(path))
            return path;
        if (files)
            files->append(QFileInfo(path));
    }
    return QString();
}

} // namespace

class TestScanner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        addProgramFormats(false);
        // The engine is set up once for all tests and finalized after the last one. Models and
        // scanners are locals of the tests, so they are gone by then.
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
    }
    void cleanupTestCase() { Orvane::Engine::Finalize(); }

    void folderScanFillsTheModel()
    {
        QTemporaryDir dir;
        QCOMPARE(writeJpegs(dir, "IMG_%1.jpg", 300), QString());
        for (int i = 0; i < 20; ++i)
            QVERIFY(writeTiff(dir.filePath(QStringLiteral("TIF_%1.tif").arg(i))));
        for (int i = 0; i < 50; ++i)
            QVERIFY(writeDng(dir.filePath(QStringLiteral("RAW_%1.dng").arg(i))));
        QVERIFY(QImage(40, 40, QImage::Format_RGB32).save(dir.filePath("picture.png")));
        QVERIFY(writeJpeg(dir.filePath(".hidden.jpg")));
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QVERIFY(writeJpeg(dir.filePath("sub/inner.jpg")));
        QVERIFY(QFile::link(dir.filePath("IMG_0000.jpg"), dir.filePath("link.jpg")));
        QVERIFY(writeBytes(dir.filePath("empty.jpg"), QByteArray()));

        CFileDataModel model;
        // Checks the model's consistency while rows come and go, and reports a breach as a test
        // failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy started(&model, &CFileDataModel::scanningWasStarted);
        QSignalSpy finished(&model, &CFileDataModel::scanningWasFinished);
        model.filesScanner().scan(new CDirFilesSource(dir.path()), true, 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kScanWaitMs);
        QCOMPARE(started.size(), 1);
        // 320 is the 300 JPEG files plus the 20 TIFF files. The DNG files, the PNG, the hidden
        // file, the one in the subfolder, the link and the empty file add no row.
        QCOMPARE(model.rowCount(), 320);
        QVERIFY(model.filesScanner().isIdle());

        // Rows leave when their files stop being images, removals included
        // under the model tester.
        QFileInfoList first;
        for (int i = 0; i < 10; ++i) {
            const QString path = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QChar('0')));
            QVERIFY(writeBytes(path, "no image"));
            first.append(QFileInfo(path));
        }
        // Only the ten overwritten files are scanned again. They lose their rows, 320 - 10 = 310,
        // and the other rows stay although this source does not name them.
        model.filesScanner().scan(new CFilesListSource(first), true, 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, kScanWaitMs);
        // Polled on its own, since the last rows may leave after the finished signal.
        QTRY_COMPARE_WITH_TIMEOUT(model.rowCount(), 310, kScanWaitMs);
        QCOMPARE(started.size(), 2);
    }

    void stopInTheMiddleAndScanAgain()
    {
        QTemporaryDir dir;
        QFileInfoList files;
        QCOMPARE(writeJpegs(dir, "S_%1.jpg", 100, &files), QString());
        CFileDataModel model;
        QSignalSpy finished(&model, &CFileDataModel::scanningWasFinished);
        model.filesScanner().scan(new CFilesListSource(files), true, 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kScanWaitMs);
        QCOMPARE(model.rowCount(), 100);

        // Every file now removes its row, a call that crosses to this thread.
        for (const QFileInfo &file : qAsConst(files))
            QVERIFY(writeBytes(file.absoluteFilePath(), QByteArray(2000, 'x')));
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        model.filesScanner().scan(new CFilesListSource(files), true, 0);
        // Waits until the scan is under way, so that the stop lands in the middle of it. Either
        // sign will do: the last file is queued, or a first row has already gone.
        QTRY_VERIFY_WITH_TIMEOUT(model.filesScanner().contains(files.last()) || removed.size() > 0, kScanWaitMs);
        // Called on the very thread the removals cross to. The scanner has to be idle on return,
        // with no event loop run in between.
        model.filesScanner().stop();
        QVERIFY(model.filesScanner().isIdle());
        // A stopped scan still reports its end, which keeps started and finished in step.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, kScanWaitMs);

        // A stop is not final: the next scan works.
        QVERIFY(writeJpeg(dir.filePath("again.jpg")));
        // addEntry() starts a scan by itself, hence the third finished signal.
        model.addEntry(QFileInfo(dir.filePath("again.jpg")));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, kScanWaitMs);
        QVERIFY(model.filesCollection().items().smartItemBySourcePath(QFileInfo(dir.filePath("again.jpg"))));
    }

    void scannerQueuesEachFileOnce()
    {
        QTemporaryDir dir;
        QFileInfoList files;
        QCOMPARE(writeJpegs(dir, "Q_%1.jpg", 3, &files), QString());
        QVERIFY(writeBytes(dir.filePath("zero.jpg"), QByteArray()));
        // The list now holds Q_0000 twice and the empty file once, five entries for three files
        // that should pass.
        files << files.first() << QFileInfo(dir.filePath("zero.jpg"));
        CRecordingReceiver receiver;
        CFilesScanner scanner(INT_MAX, &receiver);
        scanner.setPriorityBoost(1);
        QSignalSpy started(&scanner, &CFilesScanner::scanningStarted);
        QSignalSpy finished(&scanner, &CFilesScanner::scanningFinished);
        // A null source is accepted and starts nothing.
        scanner.scan(nullptr, true, 0);
        QCOMPARE(started.size(), 0);
        scanner.scan(new CFilesListSource(files), true, 0);
        // Comes while the first scan is still open and joins it: one started and one finished
        // signal cover both calls.
        scanner.scan(new CFilesListSource(files.mid(0, 1)), true, 0);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kScanWaitMs);
        QCOMPARE(started.size(), 1);
        QStringList received = receiver.files();
        received.sort();
        // Q_0000 may arrive more than once, as it is asked for again while the scan runs, so only
        // the lower bound is fixed. Sorting removes the order of arrival from the comparison.
        QVERIFY(received.size() >= 3);
        QVERIFY(!received.contains("zero.jpg"));
        received.removeDuplicates();
        QCOMPARE(received, (QStringList{"Q_0000.jpg", "Q_0001.jpg", "Q_0002.jpg"}));

        // Neither a folder nor a missing file starts a scan, so the count stays at 1.
        scanner.addFile(QFileInfo(dir.path()), 0);
        scanner.addFile(QFileInfo(dir.filePath("missing.jpg")), 0);
        QCOMPARE(started.size(), 1);
    }

    void removeFileEndsAWaitingCheck()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("growing.jpg");
        QVERIFY(writeBytes(path, QByteArray(300, 'x')));
        CRecordingReceiver receiver;
        CFilesScanner scanner(INT_MAX, &receiver);
        QSignalSpy finished(&scanner, &CFilesScanner::scanningFinished);
        // With ValidateFile a file that is not a complete picture is held back for a while, and
        // contains() is true meanwhile. These 300 bytes never become a JPEG, which leaves time to
        // remove the file.
        scanner.addFile(QFileInfo(path), CFilesScanner::ValidateFile);
        QTRY_VERIFY_WITH_TIMEOUT(scanner.contains(QFileInfo(path)), kScanWaitMs);
        QVERIFY(scanner.containsFilesOfDir(QDir(dir.path())));
        scanner.removeFile(QFileInfo(path));
        QVERIFY(!scanner.contains(QFileInfo(path)));
        QVERIFY(!scanner.containsFilesOfDir(QDir(dir.path())));
        // The scan ends normally although its only file was withdrawn, and nothing reaches the
        // receiver.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kScanWaitMs);
        QVERIFY(receiver.files().isEmpty());
    }

    // Files that may still be being written.
    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");  // 0 written in chunks, 1 tiny complete JPEG, 2 PNG, 3 no image, 4 truncated
        QTest::addColumn<bool>("accepted");
        QTest::newRow("written in chunks") << "chunks.jpg" << 0 << true;
        QTest::newRow("tiny complete") << "tiny.jpg" << 1 << true;
        QTest::newRow("png") << "picture.png" << 2 << false;
        QTest::newRow("no image") << "fake.jpg" << 3 << false;
        QTest::newRow("truncated") << "cut.jpg" << 4 << false;
    }
    void validation()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QByteArray bytes;
        {
            QVERIFY(writeJpeg(dir.filePath("source.jpg"), {}, 400, 300));
            QFile source(dir.filePath("source.jpg"));
            QVERIFY(source.open(QIODevice::ReadOnly));
            bytes = source.readAll();
        }
        if (kind == 1) {
            QImage tiny(32, 32, QImage::Format_RGB32);
            tiny.fill(Qt::gray);
            QVERIFY(tiny.save(path, "JPEG", 50));
            // Guards the sample itself: the row is about a complete JPEG shorter than 748 bytes,
            // and a larger one would not test that.
            QVERIFY(QFileInfo(path).size() < 748);
        } else if (kind == 2) {
            QVERIFY(QImage(40, 40, QImage::Format_RGB32).save(path));
        } else if (kind == 3) {
            QVERIFY(writeBytes(path, QByteArray(4000, 'x')));
        } else if (kind == 4) {
            // A proper beginning without an end, which must be told apart from a file that is
            // still growing.
            QVERIFY(writeBytes(path, bytes.left(bytes.size() / 2)));
        } else {
            // Only the first 300 bytes exist when the scanner meets the file; the loop below
            // appends the rest.
            QVERIFY(writeBytes(path, bytes.left(300)));
        }

        CRecordingReceiver receiver;
        CFilesScanner scanner(INT_MAX, &receiver);
        QSignalSpy finished(&scanner, &CFilesScanner::scanningFinished);
        scanner.addFile(QFileInfo(path), CFilesScanner::ValidateFile);
        if (kind == 0) {
            // The rest of the file arrives in chunks while the scanner waits.
            QFile file(path);
            QVERIFY(file.open(QIODevice::Append));
            // Starts where the file ends so far and moves on by a quarter of the full size. For
            // 8000 bytes the offsets are 300, 2300, 4300 and 6300, and the last chunk is 1700
            // bytes because mid() stops at the end.
            for (int offset = 300; offset < bytes.size(); offset += bytes.size() / 4) {
                QTest::qWait(200);
                // The scanner must still hold the file before each chunk, neither refusing it nor
                // passing it on early.
                QVERIFY(scanner.contains(QFileInfo(path)));
                file.write(bytes.mid(offset, bytes.size() / 4));
                // Empties QFile's buffer, so the scanner sees the file grow now and not only when
                // it is closed.
                file.flush();
            }
        }
        // The finished signal comes for refused files too, so an empty list afterwards is a
        // decision and not a delay.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, kScanWaitMs);
        QCOMPARE(receiver.files(), accepted ? QStringList{name} : QStringList());
    }
};

QTEST_MAIN(TestScanner)
#include "tst_scanner.moc"
