// Opening in Lightroom's mode: an image written by another program, or by
// this one, takes its EXIF from the camera's original beside it.
#include "EngineFixture.h"

#include "CAFModulesManager.h"
#include "Singleton.h"

#include <QtCore/QProcess>

using namespace EngineFixture;

namespace {

// Passes each assignment to the exiv2 command line tool as its own -M option and waits for the
// tool to end. A tool that is not installed, crashes or exits with an error gives false, so the
// caller's check fails instead of testing an untagged file.
bool tag(const QString &path, const QStringList &assignments)
{
    QStringList args{QStringLiteral("-q")};
    for (const QString &a : assignments)
        args << QStringLiteral("-M") << a;
    args << path;
    return QProcess::execute(QStringLiteral("exiv2"), args) == 0;
}

// The test replaces the entry at index 2, the time of origin, so the order of this list matters.
const QStringList kCamera{QStringLiteral("set Exif.Image.Make Ascii TestCam"),
                          QStringLiteral("set Exif.Image.Model Ascii Model 7"),
                          QStringLiteral("set Exif.Photo.DateTimeOriginal Ascii 2024:05:01 10:20:30"),
                          QStringLiteral("set Exif.Photo.MakerNote Undefined 4 1 2 3 4")};

} // namespace

// Each row puts two copies of one drawn picture into a fresh directory, tags one as the camera's
// original and the other as an export, and opens the export. The paths held by the image, the
// modules manager and the engine then tell whose EXIF was chosen.
class TestEngineOriginalExif : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration())); }
    void cleanupTestCase() { Orvane::Engine::Finalize(); }

    void exportTakesTheOriginalsExif_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("software");
        QTest::addColumn<QString>("originalTime");
        QTest::addColumn<QString>("exportedName");
        QTest::addColumn<bool>("taken");
        // The row in which everything matches: "shot-Edit" cut at its last dash gives "shot", the
        // name of the original. Each following row changes one condition, and that alone must keep
        // the export's own EXIF.
        QTest::newRow("written by this program") << 3 << "Orvane Lineavo 3" << "2024:05:01 10:20:30" << "shot-Edit.jpeg" << true;
        // One second of difference in the time of origin is enough to reject the original.
        QTest::newRow("another time of origin") << 3 << "Orvane Lineavo 3" << "2024:05:01 10:20:31" << "shot-Edit.jpeg" << false;
        QTest::newRow("standalone mode") << 1 << "Orvane Lineavo 3" << "2024:05:01 10:20:30" << "shot-Edit.jpeg" << false;
        // The original's name is the export's up to its last "-".
        QTest::newRow("no dash in the name") << 3 << "Orvane Lineavo 3" << "2024:05:01 10:20:30" << "shot.jpeg" << false;
    }
    void exportTakesTheOriginalsExif()
    {
        QFETCH(int, mode);
        QFETCH(QString, software);
        QFETCH(QString, originalTime);
        QFETCH(QString, exportedName);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString drawn = writePhoto(dir, 640, 480);
        const QString original = dir.filePath(QStringLiteral("shot.jpg"));
        const QString exported = dir.filePath(exportedName);
        // The pixels are identical, so only names and tags can decide. QFile::copy does not
        // overwrite, which is why each row needs a directory of its own.
        QVERIFY(QFile::copy(drawn, original) && QFile::copy(drawn, exported));
        QStringList camera = kCamera;
        camera[2] = QStringLiteral("set Exif.Photo.DateTimeOriginal Ascii ") + originalTime;
        QVERIFY(tag(original, camera));
        QVERIFY(tag(exported, {QStringLiteral("set Exif.Image.Software Ascii ") + software,
                               QStringLiteral("set Exif.Photo.DateTimeOriginal Ascii 2024:05:01 10:20:30")}));

        CProcessEngine engine;
        engine.resetBeforeOpen();
        const COrvaneImageWrapperPtr image = openPhoto(exported);
        QVERIFY(image);
        QVERIFY(engine.openImage(image, mode));
        // filePath() moves to the original when its EXIF is taken, while storedFilePath() keeps
        // naming the export.
        QCOMPARE(image->filePath(), taken ? original : exported);
        // This instance is shared by all rows, but their directories differ, so a path left by an
        // earlier row does not pass for the expected one.
        QCOMPARE(Singleton<CAFModulesManager>::instance().exifFileName(), taken ? original : exported);
        QCOMPARE(image->storedFilePath(), exported);
        // Titles and in-place saves name the file that was opened, never the original.
        QCOMPARE(engine.openedImagePath(), exported);
    }
};

QTEST_MAIN(TestEngineOriginalExif)
#include "tst_engineOriginalExif.moc"
