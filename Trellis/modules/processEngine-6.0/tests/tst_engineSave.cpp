// Saving the corrected image: the written file as another reader sees it,
// failures that leave the old file alone, the background saver's hand-over,
// waits that end when their task is gone, and the Photoshop export.
#include "EngineTestSupport.h"
#include "WorkerGate.h"

#include "BackgroundSaver.h"
#include "CEParameterKeys.h"
#include "CEutils.h"
#include "ExivTags.h"
#include "RecordingLogger.h"

#include <OrvaneFramework/PixelData.h>

#include <BaseProcessEngineTask.h>
#include <ProcessEngineJob.h>

#include <QtCore/QDirIterator>
#include <QtGui/QImageReader>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QWidget>
#include <QtCore/QProcess>

#include <cstdio>
#include <functional>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace EngineFixture;
using EngineTestSupport::key;

namespace {

class CKeyCounter : public QWidget
{
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent *) override { ++keys; }
};

// Calls `call` after `turns` turns of the event loop that runs then.
void afterTurns(int turns, QObject *context, const std::function<void()> &call)
{
    if (turns == 0) {
        call();
        return;
    }
    QTimer::singleShot(0, context, [turns, context, call] { afterTurns(turns - 1, context, call); });
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool setExif(const QString &path)
{
    return QProcess::execute(QStringLiteral("exiv2"),
                             {QStringLiteral("-q"), QStringLiteral("-M"), QStringLiteral("set Exif.Image.Make Ascii TestCam"),
                              QStringLiteral("-M"), QStringLiteral("set Exif.Image.Model Ascii Model 7"),
                              QStringLiteral("-M"), QStringLiteral("set Exif.Image.Orientation Short 6"),
                              QStringLiteral("-M"), QStringLiteral("set Exif.Image.Software Ascii Camera firmware"),
                              path})
           == 0;
}

QStringList filesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QFileInfo(it.next()).fileName();
    files.sort();
    return files;
}

// The program's state filter for the crop: an automatic crop keeps no
// rectangle and is the default; a manual one without a rectangle is the whole
// picture; a ratio of -1 is none.
Orvane::Dictionary cropStateFilter(const Orvane::Dictionary &d, int, int, int)
{
    Orvane::Dictionary r = d;
    const std::string active = kCECropActive.toStdString();
    const std::string automatic = kCECropAuto.toStdString();
    const std::string rect = kCECropRect.toStdString();
    const std::string ratio = kCECropRatio.toStdString();
    if (r.GetValueForKey(automatic).AsBool())
        r.RemoveValueForKey(rect);
    if (r.GetValueForKey(ratio, Orvane::Value(0.0)).AsDouble() == -1.0)
        r.RemoveValueForKey(ratio);
    if (r.HasValueForKey(automatic) && !r.GetValueForKey(automatic).AsBool() && !r.HasValueForKey(rect)) {
        r.RemoveValueForKey(automatic);
        r.RemoveValueForKey(ratio);
    }
    if (r.GetValueForKey(automatic).AsBool())
        r.RemoveValueForKey(automatic);
    r.RemoveValueForKey(active);
    return r;
}

} // namespace

class TestEngineSave : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        QVERIFY(m_dir.isValid());
        m_photo = writePhoto(m_dir, 900, 600);
        QVERIFY(!m_photo.isEmpty());
        QVERIFY(setExif(m_photo));
    }
    void cleanupTestCase() { Orvane::Engine::Finalize(); }

    void savedFileKeepsTheExifWithOwnSoftwareAndOrientation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::newRow("JPEG by name") << "out.jpg" << int(Orvane::kFileFormatNone);
        QTest::newRow("TIFF by request") << "out.tif" << int(Orvane::kFileFormatTIFF);
    }
    void savedFileKeepsTheExifWithOwnSoftwareAndOrientation()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QTemporaryDir out;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.2));
        QVERIFY(engine.isPictureChanged());
        const QString target = out.filePath(name);
        QVERIFY(engine.saveOpenedFileSync(target, 90, false, true, format));
        QVERIFY(!engine.isPictureChanged());

        const QMap<QString, QString> tags = exivTags(target);
        QCOMPARE(tags.value(QStringLiteral("Exif.Image.Make")), QStringLiteral("TestCam"));
        QCOMPARE(tags.value(QStringLiteral("Exif.Image.Model")), QStringLiteral("Model 7"));
        QCOMPARE(tags.value(QStringLiteral("Exif.Image.Orientation")), QStringLiteral("1"));
        QCOMPARE(tags.value(QStringLiteral("Exif.Image.Software")), QStringLiteral("Orvane Lineavo 3"));
        // Orientation 6 was applied: the written picture stands upright.
        const COrvaneImageWrapperPtr written = openPhoto(target);
        QVERIFY(written);
        QCOMPARE(written->size(), QSize(600, 900));
        QCOMPARE(filesUnder(out.path()), QStringList{name});
    }

    // After a save, switching the automatic crop on or off under a correction
    // changes the picture, though the state filter keeps nothing of the crop.
    void autoCropChangeAfterASave_data()
    {
        QTest::addColumn<bool>("autoBefore");
        QTest::addColumn<bool>("ownShapeRatio");
        QTest::addColumn<double>("upDown");
        QTest::addColumn<bool>("changed");
        // Switched: the automatic choice, or the crop itself (off outside the tools).
        QTest::addColumn<bool>("cropSwitched");
        QTest::newRow("auto crop off, no ratio") << true << false << 0.2 << true << false;
        QTest::newRow("auto crop off, the picture's own ratio") << true << true << 0.2 << true << false;
        QTest::newRow("auto crop on, no ratio") << false << false << 0.2 << true << false;
        QTest::newRow("auto crop on, the picture's own ratio") << false << true << 0.2 << true << false;
        QTest::newRow("auto crop off, nothing corrected") << true << true << 0.0 << false << false;
        QTest::newRow("auto crop on, nothing corrected") << false << false << 0.0 << false << false;
        QTest::newRow("crop off after an automatic crop") << true << true << 0.2 << true << true;
        QTest::newRow("crop off, nothing corrected") << true << true << 0.0 << false << true;
    }
    void autoCropChangeAfterASave()
    {
        QFETCH(bool, autoBefore);
        QFETCH(bool, ownShapeRatio);
        QFETCH(double, upDown);
        QFETCH(bool, changed);
        QFETCH(bool, cropSwitched);
        const CCEDualString &switched = cropSwitched ? kCECropActive : kCECropAuto;
        const bool before = cropSwitched ? true : autoBefore;
        CEutils::setStateHook(&cropStateFilter);
        auto restore = qScopeGuard([] { CEutils::setStateHook(nullptr); });
        QTemporaryDir out;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        const QSize size = engine.originalImageSize();
        Orvane::Dictionary crop;
        crop.SetValueForKey(kCECropActive.toStdString(), Orvane::Value(true));
        crop.SetValueForKey(kCECropAuto.toStdString(), Orvane::Value(autoBefore));
        crop.SetValueForKey(kCECropRatio.toStdString(),
                            Orvane::Value(ownShapeRatio ? double(size.width()) / size.height() : -1.0));
        QVERIFY(engine.addCEDictionaryParameters(crop));
        if (upDown != 0.0)
            QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, upDown));
        QVERIFY(engine.saveOpenedFileSync(out.filePath(QStringLiteral("saved.jpg")), 90, false, true,
                                          int(Orvane::kFileFormatNone)));
        QVERIFY(!engine.isPictureChanged());
        QVERIFY(engine.changePropertyBool(switched, !before));
        QCOMPARE(engine.isPictureChanged(), changed);
        QVERIFY(engine.changePropertyBool(switched, before));
        QVERIFY(!engine.isPictureChanged());
    }

    // Two edits are the same edit exactly when their saves give the same
    // picture: crops written differently that cut the same pixels (a manual
    // crop of the automatic rectangle, one of the whole picture, none) are
    // the same edit; a crop that cuts more or less is another.
    void sameEditWhenTheSavesGiveTheSamePicture_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<double>("upDown");
        QTest::addColumn<bool>("samePicture");
        // Crops: "none", "automatic", "placed" (a manual crop of the
        // automatic rectangle), "whole" (a manual crop without a rectangle),
        // or a manual rectangle "l,t,w,h".
        QTest::newRow("manual crop of the automatic rectangle, then of the whole picture")
            << "placed" << "whole" << 0.0 << true;
        QTest::newRow("manual crop of the whole picture, then of the automatic rectangle")
            << "whole" << "placed" << 0.0 << true;
        QTest::newRow("manual crop within a third of a pixel of the whole picture, then without a rectangle")
            << "0.0005,0,0.9995,1" << "whole" << 0.0 << true;
        QTest::newRow("manual crop within a third of a pixel of the whole picture, then none")
            << "0.0005,0,0.9995,1" << "none" << 0.0 << true;
        QTest::newRow("automatic crop, then a manual crop of its rectangle, corrected")
            << "automatic" << "placed" << 20.0 << true;
        QTest::newRow("manual crop of the automatic rectangle, then of the whole picture, corrected")
            << "placed" << "whole" << 20.0 << false;
        QTest::newRow("manual crop a strip narrower, then of the whole picture")
            << "0.05,0,0.95,1" << "whole" << 0.0 << false;
        QTest::newRow("manual crop two pixels narrower, then none") << "0.003,0,0.997,1" << "none" << 0.0 << false;
    }
    void sameEditWhenTheSavesGiveTheSamePicture()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(double, upDown);
        QFETCH(bool, samePicture);
        CEutils::setStateHook(&cropStateFilter);
        auto restore = qScopeGuard([] { CEutils::setStateHook(nullptr); });
        QTemporaryDir out;
        // 640 x 400: the engine rounds to three digits, a third of a pixel and more.
        const QString photo = writePhoto(out, 640, 400);
        QVERIFY(!photo.isEmpty());
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(photo)));
        Orvane::Dictionary corrected;
        corrected.SetValueForKey(kCEKeystoningActive.toStdString(), Orvane::Value(true));
        corrected.SetValueForKey(kCEKeystoningUpDown.toStdString(), Orvane::Value(upDown));
        // The picture's own shape, as the crop tool sets it.
        corrected.SetValueForKey(kCECropRatio.toStdString(), Orvane::Value(1.6));
        QVERIFY(engine.addCEDictionaryParameters(corrected));
        const auto applyCrop = [&](const QString &crop) {
            const bool active = crop != QLatin1String("none");
            const bool automatic = crop == QLatin1String("automatic");
            // Each call reports whether it changed the edit.
            engine.changePropertyBool(kCECropActive, active);
            engine.changePropertyBool(kCECropAuto, automatic);
            engine.removeCEProperty(kCECropRect);
            Orvane::ValueArray rect;
            if (crop == QLatin1String("placed")) {
                rect = CProcessEngineTestAccess::automaticCropRect(engine).AsValueArray();
                QCOMPARE(int(rect.Count()), 4);
            } else if (crop.contains(QLatin1Char(','))) {
                for (const QString &part : crop.split(QLatin1Char(',')))
                    rect.Append(Orvane::Value(part.toDouble()));
            }
            if (rect.Count() > 0)
                QVERIFY(engine.changePropertyValueArray(kCECropRect, rect));
            const Orvane::Dictionary edit = engine.resultDictionary();
            QCOMPARE(edit.GetValueForKey(key(kCECropActive)).AsBool(), active);
            QCOMPARE(edit.GetValueForKey(key(kCECropAuto)).AsBool(), automatic);
            QCOMPARE(edit.HasValueForKey(key(kCECropRect)), rect.Count() > 0);
        };
        const auto savedPicture = [&](const QString &name) {
            const QString path = out.filePath(name);
            return engine.saveOpenedFileSync(path, 90, false, true, Orvane::kFileFormatNone)
                       ? QImage(path).convertToFormat(QImage::Format_RGB888)
                       : QImage();
        };
        applyCrop(first);
        if (QTest::currentTestFailed())
            return;
        const Orvane::Dictionary firstEdit = engine.resultDictionary();
        const QImage firstPicture = savedPicture(QStringLiteral("first.jpg"));
        applyCrop(second);
        if (QTest::currentTestFailed())
            return;
        const QImage secondPicture = savedPicture(QStringLiteral("second.jpg"));
        QVERIFY(!firstPicture.isNull() && !secondPicture.isNull());
        QCOMPARE(firstPicture == secondPicture, samePicture);
        QCOMPARE(engine.isSameEdit(firstEdit), samePicture);
    }

    void failedSaveLeavesNothingBehind_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("existing");
        QTest::newRow("folder under a regular file") << "blocker/sub/out.jpg" << false;
        QTest::newRow("format neither JPEG nor TIFF") << "old.png" << true;
        QTest::newRow("a file at the target, no word to replace it") << "taken.jpg" << true;
        QTest::newRow("empty path") << "" << false;
    }
    void failedSaveLeavesNothingBehind()
    {
        QFETCH(QString, relative);
        QFETCH(bool, existing);
        QTemporaryDir out;
        QFile blocker(out.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("a regular file");
        blocker.close();
        const QByteArray oldContent("the user's old file");
        if (existing) {
            QFile old(out.filePath(relative));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(oldContent);
        }
        const QStringList before = filesUnder(out.path());

        CRecordingLogger logger;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.2));
        QSignalSpy completed(&engine, &CProcessEngine::fileSaveCompleted);
        const QString target = relative.isEmpty() ? QString() : out.filePath(relative);
        QVERIFY(!engine.saveOpenedFileSync(target, 90, false, true, Orvane::kFileFormatNone));
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.first().first().toBool(), false);
        QVERIFY(engine.isPictureChanged());
        QCOMPARE(filesUnder(out.path()), before);
        if (existing) {
            QFile old(target);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), oldContent);
        }
    }

    // A queued save that disappears (here with its job) ends the wait with failure.
    // The save waits behind the held worker, so it cannot end before the reset.
    void synchronousSaveEndsWhenItsTaskIsGone()
    {
        QTemporaryDir out;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        CWorkerGate gate;
        QTimer::singleShot(0, &engine, [&engine] { engine.resetBeforeOpen(); });
        QVERIFY(!engine.saveOpenedFileSync(out.filePath(QStringLiteral("never.jpg")), 90, false, true,
                                           Orvane::kFileFormatNone));
        QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("never.jpg"))));
    }

    // A save its caller waits for (a host's hand-back) takes no user input
    // meanwhile: a key pressed during it never reaches the window.
    void synchronousSaveHoldsTheUserInput()
    {
        QTemporaryDir out;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        CKeyCounter window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        int keysDuringSave = -1;
        {
            CWorkerGate gate;
            // Pressed once the wait runs; looked at a few turns of its loop later.
            QTimer::singleShot(0, &engine, [&] {
                // As the window system delivers it, through the application's filters.
                QTest::keyClick(window.windowHandle(), Qt::Key_A);
                afterTurns(5, &engine, [&] {
                    keysDuringSave = window.keys;
                    gate.open();
                });
            });
            QVERIFY(engine.saveOpenedFileSync(out.filePath(QStringLiteral("held.jpg")), 90, false, true,
                                              Orvane::kFileFormatNone));
        }
        QCOMPARE(keysDuringSave, 0);
    }

    // Saves made here are records of their own: two queued behind the held
    // worker are both handed over at once and both written, each ending once,
    // in order; one queued as its image closes is written before it goes.
    void savesMadeHereAreEachWritten_data()
    {
        QTest::addColumn<bool>("closeImage");
        QTest::newRow("two queued") << false;
        QTest::newRow("the image closes") << true;
    }
    void savesMadeHereAreEachWritten()
    {
        QFETCH(bool, closeImage);
        QTemporaryDir out;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.2));
        QList<bool> handedOver;
        connect(&engine, &CProcessEngine::fileSaveCompleted, this, [&](bool ok) { handedOver << ok; });
        QList<QPair<quint64, bool>> ended;
        connect(&engine, &CProcessEngine::localSaveEnded, this,
                [&](quint64 id, bool saved, const QString &) { ended << qMakePair(id, saved); });
        const QString first = out.filePath(QStringLiteral("first.jpg"));
        const QString second = out.filePath(QStringLiteral("second.jpg"));
        quint64 firstId = 0;
        quint64 secondId = 0;
        {
            CWorkerGate gate;
            firstId = engine.saveOpenedFile(first, 90, false, true, Orvane::kFileFormatNone);
            if (!closeImage)
                secondId = engine.saveOpenedFile(second, 90, false, true, Orvane::kFileFormatNone);
            QVERIFY(firstId != 0);
            QVERIFY(closeImage || (secondId != 0 && secondId != firstId));
            QCOMPARE(handedOver, closeImage ? QList<bool>{true} : (QList<bool>{true, true}));
            // Under way: no work to lose, and the quit has something to wait for.
            QVERIFY(engine.hasSaveInThisProcess());
            QVERIFY(!engine.isPictureChanged());
            if (closeImage) {
                // The close waits for the worker, which the gate holds until then.
                std::thread opener([&gate] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    gate.open();
                });
                engine.resetBeforeOpen();
                opener.join();
                QCOMPARE(ended, (QList<QPair<quint64, bool>>{{firstId, true}}));
            }
        }
        if (!closeImage)
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 30000);
        QVERIFY(!engine.hasSaveInThisProcess());
        QCOMPARE(ended.first(), qMakePair(firstId, true));
        QVERIFY(QFileInfo::exists(first));
        if (!closeImage) {
            QCOMPARE(ended.last(), qMakePair(secondId, true));
            QVERIFY(QFileInfo::exists(second));
            QVERIFY(!engine.isPictureChanged());
        }
    }

    void backgroundSaverCountsOnlyOnSuccess_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("saver succeeds") << true;
        QTest::newRow("saver fails") << false;
    }
    void backgroundSaverCountsOnlyOnSuccess()
    {
        QFETCH(bool, succeeds);
        CBackgroundSaver saver;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.2));
        QSignalSpy completed(&engine, &CProcessEngine::fileSaveCompleted);
        const QString target = m_dir.filePath(QStringLiteral("background.jpg"));
        engine.saveOpenedFile(target, 80, true, false, Orvane::kFileFormatNone, &saver);
        // Reported at once, before anything is written.
        QCOMPARE(completed.count(), 1);
        QCOMPARE(completed.first().first().toBool(), true);
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(saver.pendingFileCount(), 1);
        const CBackgroundSaver::FileProcessCommand command = saver.pendingCommands().first();
        // The saver reads a private copy of the file as it was opened, under its name.
        QVERIFY(command.inputFile != QDir::toNativeSeparators(m_photo));
        QCOMPARE(QFileInfo(command.inputFile).fileName(), QFileInfo(m_photo).fileName());
        QCOMPARE(fileBytes(command.inputFile), fileBytes(m_photo));
        QCOMPARE(command.outputFile, target);
        QCOMPARE(command.jpegQuality, 80);
        QCOMPARE(command.tiff8Bits, false);
        QCOMPARE(command.tiffCompression, true);
        QCOMPARE(command.corrections.GetValueForKey(kCEOutputICCProfile.toStdString()).AsString(),
                 kCEAsShot.toStdString());
        QVERIFY(engine.hasPendingBackgroundSaves());
        // Under way: no work to lose, but not saved yet.
        QVERIFY(engine.hasSaveInFlight());
        QVERIFY(!engine.isPictureChanged());

        if (succeeds)
            saver.reportSaved(command.inputFile);
        else
            saver.reportFailed(command.inputFile, 1);
        QVERIFY(!engine.hasPendingBackgroundSaves());
        QVERIFY(!engine.hasSaveInFlight());
        QCOMPARE(engine.isPictureChanged(), !succeeds);
    }

    // The opened file is known by its identity: one that is gone, or that
    // another program rewrote or replaced since it was opened, no longer
    // holds the picture shown, which is then saved here, over that file too.
    void backgroundSaverIsBypassedWhenTheFileIsGone_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("overIt");
        for (const bool overIt : {false, true}) {
            const char *where = overIt ? ", saved over it" : ", saved elsewhere";
            QTest::addRow("gone%s", where) << "gone" << overIt;
            QTest::addRow("replaced by a rename%s", where) << "renamed" << overIt;
            QTest::addRow("rewritten in place%s", where) << "rewritten" << overIt;
        }
    }
    void backgroundSaverIsBypassedWhenTheFileIsGone()
    {
        QFETCH(QString, change);
        QFETCH(bool, overIt);
        QTemporaryDir out;
        const QString copy = out.filePath(QStringLiteral("copy.jpg"));
        QVERIFY(QFile::copy(m_photo, copy));
        CBackgroundSaver saver;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(copy)));
        // Saved upright, as the picture is shown.
        QImageReader upright(m_photo);
        upright.setAutoTransform(true);
        const QSize shown = upright.read().size();
        QVERIFY(!engine.savesInThisProcess());
        const QString other = out.filePath(QStringLiteral("other.jpg"));
        QVERIFY(QImage(64, 48, QImage::Format_RGB32).save(other));
        if (change == QLatin1String("renamed")) {
            // As the saver replaces a file: a complete one renamed over it.
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(copy).constData()) == 0);
        } else if (change == QLatin1String("rewritten")) {
            // As `cat other.jpg > copy.jpg` does: the same inode, other bytes.
            QFile file(copy);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.write(fileBytes(other)) > 0);
        } else {
            QVERIFY(QFile::remove(copy));
        }
        QVERIFY(engine.savesInThisProcess());
        QSignalSpy ended(&engine, &CProcessEngine::localSaveEnded);
        const QString target = overIt ? copy : out.filePath(QStringLiteral("here.jpg"));
        const quint64 id = engine.saveOpenedFile(target, 90, false, true, Orvane::kFileFormatNone, &saver, true);
        QVERIFY(id != 0);
        QCOMPARE(saver.pendingFileCount(), 0);
        QVERIFY(engine.hasSaveInThisProcess());
        QVERIFY(ended.wait(30000));
        QCOMPARE(ended.first().at(0).toULongLong(), id);
        QCOMPARE(ended.first().at(1).toBool(), true);
        QCOMPARE(QImage(target).size(), shown);
        // The file holds the picture shown: nothing is left to lose.
        QVERIFY(!engine.isPictureChanged());
        if (overIt) {
            // Another program changes it again: the edit it held is no longer in a file.
            QVERIFY(engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.2));
            QVERIFY(engine.isPictureChanged());
            QVERIFY(engine.saveOpenedFile(target, 90, false, true, Orvane::kFileFormatNone, &saver, true) != 0);
            QVERIFY(ended.wait(30000));
            QVERIFY(!engine.isPictureChanged());
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.write(fileBytes(m_photo)) > 0);
            file.close();
            QVERIFY(engine.isPictureChanged());
        }
    }

    void photoshopExportHasTheProcessedSize()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        const PixelDataPtr pixels = engine.processOpenedImageForPS();
        QVERIFY(pixels);
        QCOMPARE(QSize(pixels->GetWidth(), pixels->GetHeight()), engine.getSizeOfProcessedResultImage());
        QCOMPARE(QSize(pixels->GetWidth(), pixels->GetHeight()), QSize(600, 900));
        QCOMPARE(int(pixels->GetSampleType()), int(Orvane::kSampleTypeUInt8));
    }

    void photoshopExportWithoutImage()
    {
        CProcessEngine engine;
        QVERIFY(!engine.processOpenedImageForPS());
        QVERIFY(!engine.saveOpenedFileSync(m_dir.filePath(QStringLiteral("x.jpg")), 90, false, true, -1));
    }

    // A save still queued when a rotation comes is written first, with the
    // picture as it was asked for; the rotation completes (run under the
    // sanitizers).
    void saveThenRotate()
    {
        QTemporaryDir out;
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        const QSize before = engine.getSizeOfProcessedResultImage();
        QList<bool> saved;
        connect(&engine, &CProcessEngine::localSaveEnded, this, [&](quint64, bool ok) { saved << ok; });
        QSignalSpy rotated(&engine, &CProcessEngine::rotationCompleted);
        const QString target = out.filePath(QStringLiteral("rotated.jpg"));
        QVERIFY(engine.saveOpenedFile(target, 90, false, true, Orvane::kFileFormatNone) != 0);
        engine.rotateImageFromCurrentState(1, false);
        QCOMPARE(saved, QList<bool>{true});
        QVERIFY(rotated.wait(30000));
        QCOMPARE(rotated.first().at(0).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isProcessingActive(), 30000);
        QCOMPARE(QImage(target).size(), before);
        QCOMPARE(engine.getSizeOfProcessedResultImage(), before.transposed());
    }

private:
    QTemporaryDir m_dir;
    QString m_photo;
};

QTEST_MAIN(TestEngineSave)
#include "tst_engineSave.moc"
