// The process engine hands its saves to the background saver and the real
// lnvo3_saver: a saver killed in the middle of the batch costs no save, and
// the engine ends with nothing pending; each save is judged by its own end,
// and a save over the opened picture leaves later saves its original.

#include "BackgroundSaver.h"
#include "CEParameterKeys.h"
#include "DataExchangeClientSide.h"
#include "EngineFixture.h"
#include "ExivTags.h"
#include "GatedSaver.h"

#include <QtTest/QtTest>

#include <csignal>

using namespace EngineFixture;

namespace {

constexpr int kWaitMs = 60000;

// How the later of two saves of one picture ends.
enum class LaterEnd { Refused, SaverDiesTwice, Canceled };

// How many times the saver reported it started on `output`.
int startsOn(const QSignalSpy &started, const QString &output)
{
    int n = 0;
    for (const QList<QVariant> &args : started)
        n += QFileInfo(args.at(1).value<QFileInfo>()).absoluteFilePath() == QFileInfo(output).absoluteFilePath();
    return n;
}

QString endsText(const QSignalSpy &ended)
{
    QStringList ends;
    for (const QList<QVariant> &args : ended)
        ends.append(QStringLiteral("%1:%2").arg(args.at(0).toULongLong()).arg(args.at(1).toBool()));
    return ends.join(QLatin1Char(' '));
}

bool setCameraTags(const QString &path)
{
    return QProcess::execute(QStringLiteral("exiv2"),
                             {QStringLiteral("-q"), QStringLiteral("-M"), QStringLiteral("set Exif.Image.Make Ascii TestCam"),
                              QStringLiteral("-M"), QStringLiteral("set Exif.Image.Orientation Short 6"), path})
           == 0;
}

} // namespace

Q_DECLARE_METATYPE(LaterEnd)

class TestEngineHandOver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        const QString link = Orvane_IPC_Protocol::CDataExchangeClientSide::saverProgram();
        QFile::remove(link);
        QVERIFY(QFile::link(QStringLiteral(LNVO3_SAVER), link));
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
    }
    void cleanupTestCase() { Orvane::Engine::Finalize(); }

    void killedSaverLeavesTheEngineNothingPending()
    {
        QTemporaryDir dir;
        const QString photo = writePhoto(dir, 3000, 2000);
        CBackgroundSaver saver;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(photo)));
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.2));
        QSignalSpy saved(&saver, &CBackgroundSaver::imageSaveComplete);
        QSignalSpy failed(&saver, &CBackgroundSaver::imageSaveError);
        for (int i = 0; i < 4; ++i)
            engine.saveOpenedFile(dir.filePath(QStringLiteral("out%1.jpg").arg(i)), 90, false, false,
                                  Orvane::kFileFormatNone, &saver);
        QVERIFY(engine.hasPendingBackgroundSaves());
        QTRY_VERIFY_WITH_TIMEOUT(saved.count() >= 1, 60000);
        ::kill(pid_t(saver.client()->lastSaverPid()), SIGKILL);
        QTRY_COMPARE_WITH_TIMEOUT(saved.count() + failed.count(), 4, 60000);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!engine.hasPendingBackgroundSaves());
        QVERIFY(!engine.isPictureChanged());
        for (int i = 0; i < 4; ++i)
            QVERIFY(!QImage(dir.filePath(QStringLiteral("out%1.jpg").arg(i))).isNull());
    }

    // Two edits of one picture saved one after the other, both in the saver's hands: the
    // earlier is written, the later fails. The earlier's success must not count the later's
    // edit as saved.
    void aLaterSaveThatFailsLeavesItsEditToLose_data()
    {
        QTest::addColumn<LaterEnd>("end");
        QTest::newRow("refused: same output, not there when asked") << LaterEnd::Refused;
        QTest::newRow("its saver dies twice in it") << LaterEnd::SaverDiesTwice;
        QTest::newRow("cancelled while it renders") << LaterEnd::Canceled;
    }
    void aLaterSaveThatFailsLeavesItsEditToLose()
    {
        QFETCH(LaterEnd, end);
        QTemporaryDir dir;
        // 24 MP: the later save renders long enough for a kill or a cancel to land in it.
        const QString photo = writePhoto(dir, 6000, 4000);
        const QString first = dir.filePath(QStringLiteral("t1.jpg"));
        const QString second = end == LaterEnd::Refused ? first : dir.filePath(QStringLiteral("t2.jpg"));
        CGatedSaver gate;
        QVERIFY(gate.isPlaced());
        CBackgroundSaver saver;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(photo)));
        QSignalSpy saved(&saver, &CBackgroundSaver::imageSaveComplete);
        QSignalSpy failed(&saver, &CBackgroundSaver::imageSaveError);
        QSignalSpy started(&saver, &CBackgroundSaver::imageSaveStarted);
        QSignalSpy ended(&engine, &CProcessEngine::backgroundSaveEnded);
        // The engine's judgement as each end is announced.
        QList<bool> changedAtEnd;
        connect(&engine, &CProcessEngine::backgroundSaveEnded, this,
                [&] { changedAtEnd.append(engine.isPictureChanged()); });

        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.2));
        const QByteArray firstEdit = engine.serialize();
        const quint64 firstId = engine.saveOpenedFile(first, 90, false, false, Orvane::kFileFormatNone, &saver);
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningLeftRight, 0.15));
        QVERIFY(engine.isPictureChanged());
        const quint64 secondId = engine.saveOpenedFile(second, 90, false, false, Orvane::kFileFormatNone, &saver);
        QVERIFY(firstId > 0 && secondId > firstId);
        QCOMPARE(saver.pendingSaveIds(), (QList<quint64>{firstId, secondId}));
        // Under way, neither edit is work to lose.
        QVERIFY(engine.hasSaveInFlight());
        QVERIFY(!engine.isPictureChanged());

        QVERIFY(gate.open());
        if (end == LaterEnd::SaverDiesTwice) {
            for (int death = 1; death <= 2; ++death) {
                QTRY_VERIFY_WITH_TIMEOUT(startsOn(started, second) == death, kWaitMs);
                ::kill(pid_t(saver.client()->lastSaverPid()), SIGKILL);
            }
        } else if (end == LaterEnd::Canceled) {
            QTRY_VERIFY_WITH_TIMEOUT(startsOn(started, second) == 1, kWaitMs);
            saver.cancelPendingTasks();
        }
        QTRY_VERIFY2_WITH_TIMEOUT(ended.count() == 2, qPrintable(endsText(ended)), kWaitMs);
        QCOMPARE(saved.count(), 1);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(endsText(ended), QStringLiteral("%1:1 %2:0").arg(firstId).arg(secondId));
        // The later edit stays in flight after the first end, and is work to lose after its own.
        QCOMPARE(changedAtEnd, (QList<bool>{false, true}));
        QVERIFY(!engine.hasSaveInFlight());
        QVERIFY(engine.isPictureChanged());
        QVERIFY(!QImage(first).isNull());
        if (end != LaterEnd::Refused)
            QVERIFY(!QFileInfo::exists(second));
        // The edit on disk is the earlier one: back to it (as an undo does), nothing is lost.
        engine.deserialize(firstEdit, false, QString());
        QVERIFY(!engine.isPictureChanged());
    }

    // Save As over the opened picture itself, then Save As another name: the second file is
    // the picture the window shows, rendered from the original pixels with the original's
    // EXIF, not the first save corrected again.
    void aSaveOverTheOpenedPictureLeavesLaterSavesTheOriginal_data()
    {
        QTest::addColumn<bool>("queuedBehind");
        QTest::addColumn<bool>("firstInProcess");
        QTest::newRow("asked after the first was written") << false << false;
        QTest::newRow("asked while the first waits") << true << false;
        QTest::newRow("the first saved in this process") << false << true;
    }
    void aSaveOverTheOpenedPictureLeavesLaterSavesTheOriginal()
    {
        QFETCH(bool, queuedBehind);
        QFETCH(bool, firstInProcess);
        QTemporaryDir dir;
        const QString written = writePhoto(dir, 1200, 800);
        const QString photo = dir.filePath(QStringLiteral("Path.jpg"));
        QVERIFY(QFile::rename(written, photo));
        QVERIFY(setCameraTags(photo));
        const QString later = dir.filePath(QStringLiteral("c.jpeg"));
        CGatedSaver gate;
        QVERIFY(gate.isPlaced());
        if (!queuedBehind)
            QVERIFY(gate.open());
        CBackgroundSaver saver;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(photo)));
        QSignalSpy saved(&saver, &CBackgroundSaver::imageSaveComplete);
        QSignalSpy failed(&saver, &CBackgroundSaver::imageSaveError);

        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.3));
        if (firstInProcess)
            QVERIFY(engine.saveOpenedFileSync(photo, 95, false, false, Orvane::kFileFormatNone, true));
        else
            QVERIFY(engine.saveOpenedFile(photo, 95, false, false, Orvane::kFileFormatNone, &saver, true) > 0);
        if (!queuedBehind && !firstInProcess)
            QTRY_VERIFY_WITH_TIMEOUT(saved.count() + failed.count() == 1, kWaitMs);
        const int saves = firstInProcess ? 1 : 2;
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.15));
        const QSize shown = engine.getSizeOfProcessedResultImage();
        QVERIFY(engine.saveOpenedFile(later, 95, false, false, Orvane::kFileFormatNone, &saver) > 0);
        QVERIFY(gate.open());
        QTRY_VERIFY_WITH_TIMEOUT(saved.count() + failed.count() == saves, kWaitMs);
        QCOMPARE(failed.count(), 0);

        // The opened picture now holds the first edit; the second file is what the window shows.
        QCOMPARE(QImage(later).size(), shown);
        const QMap<QString, QString> tags = exivTags(later);
        QCOMPARE(tags.value(QStringLiteral("Exif.Image.Make")), QStringLiteral("TestCam"));
        QCOMPARE(tags.value(QStringLiteral("Exif.Image.Orientation")), QStringLiteral("1"));
        QVERIFY(!engine.isPictureChanged());

        // The saver read one private copy, which goes with the image.
        const QString copyFolder = saved.last().at(0).value<QFileInfo>().absolutePath();
        QCOMPARE(saved.first().at(0).value<QFileInfo>().absolutePath(), copyFolder);
        QVERIFY(copyFolder != QFileInfo(photo).absolutePath());
        QVERIFY(QFileInfo(copyFolder).isDir());
        engine.resetBeforeOpen();
        QVERIFY(!QFileInfo::exists(copyFolder));
    }

    // The picture is closed while its save over itself still waits: the save is still written
    // from the kept original, and its copy goes once it has ended.
    void aSaveOverThePictureOutlivesItsImage()
    {
        QTemporaryDir dir;
        const QString photo = writePhoto(dir, 1200, 800);
        CGatedSaver gate;
        QVERIFY(gate.isPlaced());
        CBackgroundSaver saver;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(photo)));
        QSignalSpy saved(&saver, &CBackgroundSaver::imageSaveComplete);
        QSignalSpy ended(&engine, &CProcessEngine::backgroundSaveEnded);
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.3));
        const QSize shown = engine.getSizeOfProcessedResultImage();
        const quint64 id = engine.saveOpenedFile(photo, 95, false, false, Orvane::kFileFormatNone, &saver, true);
        QVERIFY(id > 0);
        QCOMPARE(saver.pendingCommands().size(), 1);
        const QString copyFolder = QFileInfo(saver.pendingCommands().first().inputFile).absolutePath();
        QVERIFY(copyFolder != QFileInfo(photo).absolutePath());

        // Another picture comes before the saver has read anything.
        const QString other = writePhoto(dir, 900, 600);
        QVERIFY(openAndWait(engine, openPhoto(other)));
        QVERIFY(QFileInfo(copyFolder).isDir());
        QVERIFY(!engine.hasSaveInFlight());
        QVERIFY(gate.open());
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, kWaitMs);
        QCOMPARE(ended.first().at(1).toBool(), true);
        QCOMPARE(QImage(photo).size(), shown);
        QVERIFY(!QFileInfo::exists(copyFolder));
        // Its end touches nothing of the picture now open.
        QVERIFY(!engine.isPictureChanged());
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.3));
        QVERIFY(engine.isPictureChanged());
    }
};

QTEST_MAIN(TestEngineHandOver)
#include "tst_engineHandOver.moc"
