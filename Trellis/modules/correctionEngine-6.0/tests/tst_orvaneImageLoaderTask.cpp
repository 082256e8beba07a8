// The image loader task: opens its file on the first run, renders with its
// own agent, and reports unreadable or unloadable files as failures.

#include "OrvaneImageLoaderTask.h"
#include "ProcessEngineJob.h"
#include "TestImageFiles.h"
#include "TestLogger.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Progress.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

// Runs the loader task synchronously on a JPEG written once for the whole program and on paths
// that cannot be loaded. A small subclass supplies the path and the settings the base task asks
// for, and records what arrives in handleResult. Signal spies count the task's signals, so each
// test compares three outcomes: signals, recorded results and captured log lines. The engine has
// to be running before the first image is written, and the JPEG is only read afterwards.
Q_DECLARE_METATYPE(const void *)

namespace {

// Only the address matters: the task gets it as its owner, and the failure test expects the same
// pointer back as the first argument of processingError.
const int s_owner = 0;

class CTestLoader : public COrvaneImageLoaderTask
{
public:
    explicit CTestLoader(const QString &path)
        : COrvaneImageLoaderTask(QStringLiteral("loader"), QRectF(), &s_owner), m_path(path)
    {
    }

    int priority() const override { return 900; }
    using COrvaneImageLoaderTask::imageRotation;
    using COrvaneImageLoaderTask::processingParameters;

    // The shared pointer keeps the last result alive after run() has returned.
    PixelDataPtr pixels;
    QSize fullSize;
    // Counts deliveries, so a second render can be told from pixels left over by the first.
    int results = 0;

protected:
    QFileInfo fileInfo() const override { return QFileInfo(m_path); }
    int loadLevel() const override { return COrvaneImageWrapper::kLevelFullChecked; }
    bool reportsProcessingError() const override { return true; }
    void handleResult(const PixelDataPtr &result, const QSize &size) override
    {
        pixels = result;
        fullSize = size;
        ++results;
    }

private:
    QString m_path;
};

} // namespace

class TestOrvaneImageLoaderTask : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The spies store signal arguments as QVariant and look the type up by name. Without this
        // the owner pointer could not be read back from processingError.
        qRegisterMetaType<const void *>("const void*");
        QVERIFY(m_dir.isValid());
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        m_jpeg = m_dir.filePath(QStringLiteral("turned.jpg"));
        // The file carries EXIF orientation 6, a quarter turn clockwise for display, which is why
        // the render test expects a rotation of 1.
        QVERIFY(TestImageFiles::writeImage(m_jpeg, 96, 64, Orvane::kFileFormatJPEG,
                                           TestImageFiles::cameraExif(6, 1)));
    }
    void cleanupTestCase() { Orvane::Engine::Finalize(); }
    // Runs before every test function and every data row, so log checks see lines of the current
    // case only.
    void init() { m_logger.clear(); }

    void rendersWithItsOwnAgent()
    {
        CProcessEngineJob job;
        CTestLoader task(m_jpeg);
        QSignalSpy errors(&task, &CBaseImageProcessingTask::processingError);
        QSignalSpy finished(&task, &CBaseImageProcessingTask::processingFinished);
        Orvane::Progress progress;
        // The checks below need no event loop, because the test expects the result and the signals
        // to have been delivered when run() returns.
        task.run(&job, &progress);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(task.results, 1);
        QVERIFY(task.pixels && task.pixels->IsOK());
        QVERIFY(task.imageWrapper());
        QCOMPARE(task.imageRotation(), 1);
        // The rotation must reach the render parameters too, not just the task's own accessor.
        QCOMPARE(task.processingParameters().GetValueForKey("OutputRotation").AsInt(), 1);
        QVERIFY(task.processingParameters().HasValueForKey("OutputICCProfile"));

        // A second run renders again without opening the file again.
        COrvaneImageWrapper *opened = task.imageWrapper().data();
        task.run(&job, &progress);
        QCOMPARE(task.imageWrapper().data(), opened);
        QCOMPARE(task.results, 2);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Empty content means that no file is created. The %1 stays in the message until the test
        // fills in the full path.
        QTest::newRow("missing") << "missing.jpg" << QByteArray() << "W Failed to read of %1";
        QTest::newRow("corrupt") << "corrupt.jpg" << QByteArray("not a picture\n").repeated(40)
                                 << "W Failed to load of %1: Sorry, but this file type is not supported. Please, "
                                    "try again.";
    }
    void failures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = m_dir.filePath(name);
        if (!content.isEmpty()) {
            // The block limits the file's lifetime: its destructor closes it, so the bytes are on
            // disk before the task opens the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        CProcessEngineJob job;
        CTestLoader task(path);
        QSignalSpy errors(&task, &CBaseImageProcessingTask::processingError);
        QSignalSpy started(&task, &CBaseImageProcessingTask::processingStarted);
        Orvane::Progress progress;
        task.run(&job, &progress);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().at(0).value<const void *>(), static_cast<const void *>(&s_owner));
        QCOMPARE(errors.first().at(1).toInt(), 4);
        // The open fails before processing begins, so a failure shows up as an error without a
        // preceding start signal.
        QCOMPARE(started.count(), 0);
        QCOMPARE(task.results, 0);
        QVERIFY(!task.imageWrapper());
        QVERIFY2(m_logger.lines().contains(message.arg(path)), qPrintable(m_logger.lines().join('\n')));
    }

    void cancelledDuringOpenReportsNothing()
    {
        CProcessEngineJob job;
        CTestLoader task(m_dir.filePath(QStringLiteral("missing-too.jpg")));
        QFile file(m_dir.filePath(QStringLiteral("missing-too.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("garbage");
        file.close();
        // The file exists and holds garbage, so an uncancelled run would have a load failure to
        // report. Cancelling before run() must leave both the error signal and the wrapper absent.
        task.cancel();
        QSignalSpy errors(&task, &CBaseImageProcessingTask::processingError);
        Orvane::Progress progress;
        task.run(&job, &progress);
        QCOMPARE(errors.count(), 0);
        QVERIFY(!task.imageWrapper());
    }

private:
    CTestLogger m_logger;
    QTemporaryDir m_dir;
    QString m_jpeg;
};

QTEST_GUILESS_MAIN(TestOrvaneImageLoaderTask)
#include "tst_orvaneImageLoaderTask.moc"
