// The process engine hands its saves to the background saver and the real
// lnvo3_saver: a saver killed in the middle of the batch costs no save, and
// the engine ends with nothing pending.

#include "BackgroundSaver.h"
#include "CEParameterKeys.h"
#include "DataExchangeClientSide.h"
#include "EngineFixture.h"

#include <QtTest/QtTest>

#include <csignal>

using namespace EngineFixture;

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
};

QTEST_MAIN(TestEngineHandOver)
#include "tst_engineHandOver.moc"
