// The distortion pane through the real host and state machine: the tools,
// the sliders, the calibration-module status panel, the module offer and the
// module deletion; the panel frame's state. Engine: a recording double.
#include "AppStyleSheets.h"
#include "CCorrectionModuleHost.h"
#include "CDistortionCorrection.h"
#include "CDistortionSettings.h"
#include "CEParameterKeys.h"
#include "CUndoController.h"
#include "ColorBubbleCESlider.h"
#include "CorrectionModeNames.h"
#include "CorrectionInfoWidget.h"
#include "DistortionOutsideWidget.h"
#include "DistortionTestSupport.h"
#include "LinkPainter.h"
#include "RecordingLogger.h"

#include <QtCore/QDataStream>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Serves as module id and as file name: cleanup() removes this id plus ".caf" from the modules
// folder.
const QString kModuleId = QStringLiteral("C90001a_000");

// The real host, with each dispatched activity recorded.
class RecordingHost : public CCorrectionModuleHost
{
public:
    // Records first and forwards afterwards, so the real state machine still runs and an activity
    // sent from within another is listed after the one that caused it.
    void processUserActionAndNotify(const QString &moduleId, const QString &activity,
                                    const QString &argument) override
    {
        // The form is "activity/argument". An activity without an argument keeps its slash, as in
        // "CorrectionApplyed/", and the module id is not recorded.
        sent.append(activity + QLatin1Char('/') + argument);
        CCorrectionModuleHost::processUserActionAndNotify(moduleId, activity, argument);
    }
    QStringList sent;
};

// Closes the next modal box and keeps its text.
void closeNextModal(QString *text)
{
    // A modal box blocks its caller in an event loop of its own, and that loop fires this timer.
    // The function must therefore be called before the code that opens the box.
    QTimer::singleShot(0, [text] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            // The texts are appended, so the caller empties the string first. If no box is open
            // when the timer fires, the string stays empty.
            for (QLabel *label : box->findChildren<QLabel *>())
                *text += label->text();
            box->close();
        }
    });
}

} // namespace

// The host and module live for the whole run, as in the program, while window, frame and pane are
// built anew for each test. Qt Test runs the slots in the order of their declaration, and
// failedBackupDeletesNothing() depends on that to come before the tests that delete a module.
class DistortionPaneTest : public QObject
{
    Q_OBJECT

    RecordingEngine engine;
    // The host and the module are created once in initTestCase() and shared by all tests, so
    // init() has to bring them back to a known state.
    RecordingHost *host = nullptr;
    CDistortionCorrection *module = nullptr;
    // The parent of the frame and the pane. Deleting it in cleanup() deletes both, and the two
    // pointers below stay invalid until the next init().
    QWidget *window = nullptr;
    DistortionOutsideWidget *frame = nullptr;
    CDistortionSettings *pane = nullptr;
    CRecordingLogger logger;
    QString m_warning; // outlives the test that closes the box

    // Looks a tool up by its object name in the form. The tests use the result without a null
    // check, so renaming a button in the form breaks them at the first click.
    QToolButton *button(const char *name) const { return pane->findChild<QToolButton *>(QLatin1String(name)); }
    CorrectionInfoWidget *panel() const { return pane->findChild<CorrectionInfoWidget *>("distortionInfoWidget"); }
    // Uses isHidden(), which reports an explicit hide. isVisible() would be false in most tests
    // anyway, because their window is not shown.
    QString panelText() const { return panel()->isHidden() ? QString() : panel()->message()->toPlainText(); }

    // Writes a module file into the manager's own folder, where deletion will look for it, and
    // loads it. The path is returned, or an empty string if the manager refused the file.
    QString loadModule()
    {
        const QString path = DistortionTest::writeModule(DistortionTest::modulesFolder(), kModuleId, -0.1);
        return DistortionTest::manager().loadModuleFile(path) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
        // Set before the module and the undo controller are given anything, so that both find the
        // engine through the application object.
        TestApplication::instance()->engine = &engine;
        // As the program's process engine does: the manager hands it modules.
        DistortionTest::manager().setProcessEngine(&engine);
        CUndoController::instance().setApplicationInterface(TestApplication::instance());
        // One host for the run: the undo controller keeps what it registers.
        host = new RecordingHost;
        module = new CDistortionCorrection;
        // The module joins the host before the host is handed to the undo controller, so the
        // controller gets a host that already knows its module.
        host->registerModule(module);
        CUndoController::instance().registerObject(host);
    }

    void init()
    {
        DistortionTest::resetManager();
        engine.clear();
        // The module has outlived the previous test and may still be in Auto or Manual. The
        // new-image reset returns it to its start before the widgets are built on it.
        host->resetForNewImage();
        // Drops whatever the reset dispatched, so a test sees its own activities alone.
        host->sent.clear();
        window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        frame = static_cast<DistortionOutsideWidget *>(module->createOutsidePanelWidget(window));
        layout->addWidget(frame);
        frame->setCorrectionModule(module, host);
        // The frame may already contain the pane once it has its module. If it does not, the pane
        // is made from the module and placed below the frame, and the tests work the same with
        // either layout.
        pane = frame->findChild<CDistortionSettings *>();
        if (!pane) {
            pane = static_cast<CDistortionSettings *>(module->createSettingsWidget(window));
            layout->addWidget(pane);
        }
        // As the settings column wires a frame.
        connect(module, &CBaseCorrectionModule::correctionOrModuleStateIsChanged, frame,
                &COutsidePanelWidget::onCorrectionOrModuleStateChanged);
        window->resize(330, 360);
        logger.clear();
    }

    void cleanup()
    {
        // The widgets go first, so that they no longer exist when the manager is reset and cannot
        // react to it.
        delete window;
        DistortionTest::resetManager();
        // The modules folder is shared by all tests, and a file left there would be found by the
        // next one. If the test wrote none, remove() returns false and nothing else happens.
        QFile::remove(QDir(DistortionTest::modulesFolder()).filePath(kModuleId + ".caf"));
    }

    void slidersWriteHundredths()
    {
        // Building the pane must not write to the engine, although the sliders already show 100
        // and 50.
        QCOMPARE(engine.result.Count(), size_t(0));
        auto *automatic = pane->findChild<CIntegerBubbleCESlider *>("autoDistorsionIntensity");
        auto *manual = pane->findChild<CIntegerBubbleCESlider *>("manualDistorsionIntensity");
        QCOMPARE(automatic->value().toInt(), 100);
        QCOMPARE(manual->value().toInt(), 50);
        // The engine gets the percentage as a fraction: 37 on the slider becomes 0.37.
        automatic->setVisualValue(37);
        const Orvane::Value written = engine.result.GetValueForKey("DistortionIntensity");
        // The value must have the kind of a floating-point number. Comparing it with a Value made
        // from 0.5 avoids naming the kind.
        QCOMPARE(written.GetKind(), Orvane::Value(0.5).GetKind());
        QCOMPARE(written.AsDouble(), 0.37);
        // Slider moves go straight to the engine and are not dispatched through the host as
        // activities.
        QVERIFY(host->sent.isEmpty());
    }

    void autoWithLoadedModule()
    {
        QVERIFY(!loadModule().isEmpty());
        QSignalSpy undo(pane, &CBaseCorrectionSettings::onCreateUndoCommand);
        button("autoDistortion")->click();
        QCOMPARE(host->sent, QStringList({"SpecificCorrectionActivated/AutoDistortion"}));
        QCOMPARE(engine.text("DistortionType"), QStringLiteral("Auto"));
        // Activating the tool also writes the automatic slider's position: 100 hundredths are 1.0.
        QCOMPARE(engine.result.GetValueForKey("DistortionIntensity").AsDouble(), 1.0);
        // takeFirst() removes the signal it reads, so the same call further down gets the one from
        // the second click.
        QCOMPARE(undo.takeFirst().at(0).toString(), QStringLiteral("Activate auto distortion correction"));
        QCOMPARE(engine.modules.last(), DistortionTest::manager().loadedCalibrationModule());
        QVERIFY(button("autoDistortion")->isChecked());
        QCOMPARE(pane->findChild<QLabel *>("lbBodyInfo")->text().isEmpty(), false);

        // A click on the checked tool applies the correction. The module goes back to None, the
        // type key is removed and the engine's calibration module becomes null.
        button("autoDistortion")->click();
        QCOMPARE(host->sent.last(), QStringLiteral("CorrectionApplyed/"));
        QCOMPARE(undo.takeFirst().at(0).toString(), QStringLiteral("Apply auto distortion correction"));
        QCOMPARE(engine.modules.last(), nullptr);
        QVERIFY(!engine.has("DistortionType"));
        QVERIFY(!button("autoDistortion")->isChecked());
    }

    // Without a module the dialog is asked; cancelled, the tools go back as
    // they were and nothing is sent.
    void autoWithoutModuleCancelled_data()
    {
        QTest::addColumn<bool>("manualBefore");
        QTest::newRow("manual off") << false;
        QTest::newRow("manual on") << true;
    }
    void autoWithoutModuleCancelled()
    {
        QFETCH(bool, manualBefore);
        // 0 would stand for missing original data, a case with its own message in the panel. With
        // 1, the click gets as far as asking for a module.
        DistortionTest::manager().setOriginalImage(1);
        int asked = 0;
        // The handler counts its calls and returns 0, which means cancelled; the next test returns
        // 1 for success.
        DistortionTest::manager().setModulesDialogHandler([&asked] { return ++asked, 0; });
        if (manualBefore)
            button("manualDistortion")->click();
        // Forgets the manual click, so the empty list below speaks for the Auto click alone.
        host->sent.clear();
        button("autoDistortion")->click();
        QCOMPARE(asked, 1);
        QVERIFY(host->sent.isEmpty());
        QVERIFY(!button("autoDistortion")->isChecked());
        // The click has already changed the checked tool before the dialog is asked, so the pane
        // has to put Manual back from the module's state.
        QCOMPARE(button("manualDistortion")->isChecked(), manualBefore);
    }

    // The dialog loads a module: the manager's announcement switches Auto on.
    void autoWithModuleFromDialog()
    {
        DistortionTest::manager().setOriginalImage(1);
        // The file is written but not loaded yet. Loading happens inside the dialog handler, while
        // the click is still being processed.
        const QString path = DistortionTest::writeModule(DistortionTest::modulesFolder(), kModuleId, -0.1);
        DistortionTest::manager().setModulesDialogHandler([path] {
            return DistortionTest::manager().loadModuleFile(path) ? 1 : 0;
        });
        button("autoDistortion")->click();
        // The list is compared as a whole, so Auto has to be activated exactly once, even though
        // the module's announcement and the dialog's result both arrive during this click.
        QCOMPARE(host->sent, QStringList({"SpecificCorrectionActivated/AutoDistortion"}));
        QVERIFY(button("autoDistortion")->isChecked());
        QCOMPARE(module->selectedDistortionMode(), int(CDistortionCorrection::Auto));
    }

    void noImageKeepsToolsOff()
    {
        // Without a picture the click still toggles the button by itself, so the pane must uncheck
        // it again as well as send nothing.
        engine.pictureLoaded = false;
        engine.size = QSize(-1, -1);
        button("manualDistortion")->click();
        button("autoDistortion")->click();
        QVERIFY(host->sent.isEmpty());
        QVERIFY(!button("manualDistortion")->isChecked());
        QVERIFY(!button("autoDistortion")->isChecked());
    }

    void shapesFollowTheModule()
    {
        button("manualDistortion")->click();
        // Barrel is type 0, the module's start value, so Manual begins with it although no shape
        // was clicked.
        QCOMPARE(engine.text("DistortionType"), QStringLiteral("Barrel"));
        QVERIFY(button("toolButtonBarrel")->isChecked());
        button("toolButtonFishEye")->click();
        // The activity carries the control's spelling "FishEye", and the module turns it into the
        // engine's "Fisheye".
        QCOMPARE(host->sent.last(), QStringLiteral("AdditionalControlTouched/FishEye"));
        QCOMPARE(engine.text("DistortionType"), QStringLiteral("Fisheye"));
        QVERIFY(button("toolButtonFishEye")->isChecked());
        QVERIFY(!button("toolButtonBarrel")->isChecked());
        // A second click on the checked shape toggles it off; the module's
        // state puts it back.
        button("toolButtonFishEye")->click();
        QVERIFY(button("toolButtonFishEye")->isChecked());
    }

    // The panel's five states from the manager's facts.
    void panelStates_data()
    {
        QTest::addColumn<int>("original");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("supported");
        // The state of the installed modules: 0 leads to a download or a choice, 1 to an update,
        // and 2 means that nothing has to be done.
        QTest::addColumn<int>("listState");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("autoEnabled");
        const QStringList one{"C1a_000"};
        // Three entries with two different ids. More than one id is left after the duplicate is
        // dropped, so the panel offers a choice instead of a download.
        const QStringList two{"C1a_000", "C2a_000", "C1a_000"};
        // Missing original data comes before the other facts: the id and the support flag are the
        // same as in the download row, yet the panel asks for the original image.
        QTest::newRow("no original data") << 0 << one << true << 0
            << "The automated distortion correction needs information from the original image file before it can be applied."
            << "Open original image" << true;
        // No ids and an unsupported image give the same message. These two rows are the ones in
        // which Auto is disabled, since no download could help.
        QTest::newRow("no module: no ids") << 1 << QStringList() << true << 0
            << "No Orvane Vitreal module is available to correct this image." << "OK" << false;
        QTest::newRow("no module: unsupported") << 1 << one << false << 0
            << "No Orvane Vitreal module is available to correct this image." << "OK" << false;
        QTest::newRow("update") << 1 << one << true << 1
            << "The Orvane Vitreal module for this image must be updated." << "Update module" << true;
        QTest::newRow("download") << 1 << one << true << 0
            << "A Orvane Vitreal Module must be downloaded for this image." << "Download module" << true;
        QTest::newRow("choose, duplicates removed") << 1 << two << true << 0
            << "Several possible Orvane Vitreal Modules are available to correct Distortion on this image."
            << "Choose module" << true;
        // Empty texts stand for a hidden panel, see panelText().
        QTest::newRow("installed and current") << 1 << one << true << 2 << QString() << QString() << true;
    }
    void panelStates()
    {
        QFETCH(int, original);
        QFETCH(QStringList, ids);
        QFETCH(bool, supported);
        QFETCH(int, listState);
        QFETCH(QString, message);
        QFETCH(QString, link);
        QFETCH(bool, autoEnabled);
        CAFModulesManager &m = DistortionTest::manager();
        m.setOriginalImage(original);
        m.setMatchingModuleIds(ids);
        m.setImageSupported(supported);
        // A static value that does not belong to the manager, so each row sets it anew.
        CCafDialog::setModulesState(listState);
        // The facts are all set before this call, because the state change it causes makes the
        // panel read them. A module reset also reopens a panel that was closed before.
        host->processUserActionAndNotify(module->key(), "ModuleReset", QString());
        QCOMPARE(panelText(), message);
        QCOMPARE(panel()->isHidden() ? QString() : panel()->link()->text(), link);
        QCOMPARE(button("autoDistortion")->isEnabled(), autoEnabled);
        // Manual correction hides it.
        button("manualDistortion")->click();
        QCOMPARE(panelText(), QString());
    }

    // "OK" closes the panel until the next image or module reset.
    void okKeepsThePanelClosed()
    {
        // The manager has no matching ids after its reset, so the panel shows the "no module"
        // message, whose link is "OK".
        DistortionTest::manager().setOriginalImage(1);
        host->processUserActionAndNotify(module->key(), "ModuleReset", QString());
        QVERIFY(!panel()->isHidden());
        // Emits the panel's own signal, which stands for a click on the link.
        emit panel()->linkActivated();
        QVERIFY(panel()->isHidden());
        // An ordinary state change must not bring the closed panel back. The module reset that
        // follows does.
        host->processUserActionAndNotify(module->key(), "ModuleActivate", QString());
        QVERIFY(panel()->isHidden());
        host->processUserActionAndNotify(module->key(), "ModuleReset", QString());
        QVERIFY(!panel()->isHidden());
        emit panel()->linkActivated();
        QVERIFY(panel()->isHidden());
        // The new image enables Auto again at once, while the panel waits for the next state
        // change. The same "ModuleActivate" that left it closed above now shows it.
        host->resetForNewImage();
        QVERIFY(button("autoDistortion")->isEnabled());
        host->processUserActionAndNotify(module->key(), "ModuleActivate", QString());
        QVERIFY(!panel()->isHidden());
    }

    // A backup that cannot be made refuses the deletion: warned, no step,
    // module and "Auto" kept. Runs before any deletion of this process: the
    // private backup folder, once made, outlives a changed TMPDIR.
    void failedBackupDeletesNothing()
    {
        const QString path = loadModule();
        // Auto has to be active, so the checks at the end can tell that the refused deletion did
        // not switch it off.
        button("autoDistortion")->click();
        QVERIFY(button("autoDistortion")->isChecked());
        QTemporaryDir dir;
        const QString blocker = dir.filePath("file");
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QByteArray oldTmp = qgetenv("TMPDIR");
        // The path lies below a regular file, so no folder can be created there and the backup
        // must fail whatever rights the user has.
        qputenv("TMPDIR", (blocker + "/below").toLocal8Bit());
        CUndoController &undo = CUndoController::instance();
        const int steps = undo.undoStack()->count();
        host->sent.clear();
        m_warning.clear();
        // Has to be scheduled before the click, which does not return while the warning is open.
        closeNextModal(&m_warning);
        frame->clickAdditionalHeaderControl();
        // Restored before the first check, because a failed QVERIFY leaves the function at once
        // and later tests would keep the broken folder.
        qputenv("TMPDIR", oldTmp);
        QVERIFY(QFileInfo::exists(path));
        QVERIFY(m_warning.contains("not deleted"));
        QCOMPARE(undo.undoStack()->count(), steps);
        QVERIFY(host->sent.isEmpty());
        QVERIFY(DistortionTest::manager().loadedCalibrationModule());
        QCOMPARE(module->selectedDistortionMode(), int(CDistortionCorrection::Auto));
    }

    void deletionUndoAndRedo()
    {
        const QString path = loadModule();
        QVERIFY(!path.isEmpty());
        host->sent.clear();
        button("autoDistortion")->click();
        CUndoController &undo = CUndoController::instance();
        undo.resetUndoStack();
        // Gives the undo stack a state to return to. Without this step, undoing the deletion would
        // have no earlier snapshot of this test to restore.
        undo.createUndoCommand(QStringLiteral("baseline"));
        const int steps = undo.undoStack()->count();
        frame->clickAdditionalHeaderControl();
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(!DistortionTest::manager().loadedCalibrationModule());
        // Deleting the module in use also applies the correction, which takes the mode from Auto
        // to None.
        QCOMPARE(host->sent.last(), QStringLiteral("CorrectionApplyed/"));
        QCOMPARE(module->selectedDistortionMode(), int(CDistortionCorrection::None));
        QCOMPARE(undo.undoStack()->count(), steps + 1);
        // Indexes on the stack start at 0, so the old count is the index of the new step: with 1
        // step before, the new one is text(1).
        QCOMPARE(undo.undoStack()->text(steps), QStringLiteral("Caf module was deleted"));
        undo.undo();
        // Undo puts the file back on disk from the backup, and redo removes it again.
        QVERIFY(QFileInfo::exists(path));
        undo.redo();
        QVERIFY(!QFileInfo::exists(path));
    }

    // "Auto" with a module closes the panel; deleting that module opens it
    // again on the image's facts.
    void deletionReopensTheClosedPanel()
    {
        const QString path = loadModule();
        CAFModulesManager &m = DistortionTest::manager();
        m.setOriginalImage(1);
        m.setMatchingModuleIds({kModuleId});
        m.setImageSupported(true);
        // With one supported id and state 0 the facts call for a download, so the panel has
        // something to show both before Auto is used and after the deletion.
        CCafDialog::setModulesState(0);
        host->processUserActionAndNotify(module->key(), "ModuleActivate", QString());
        QCOMPARE(panel()->link()->text(), QStringLiteral("Download module"));
        button("autoDistortion")->click();
        QVERIFY(panel()->isHidden());
        // Other state changes leave it closed.
        host->processUserActionAndNotify(module->key(), "ModuleActivate", QString());
        QVERIFY(panel()->isHidden());
        frame->clickAdditionalHeaderControl();
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(panelText(), QStringLiteral("A Orvane Vitreal Module must be downloaded for this image."));
        QCOMPARE(panel()->link()->text(), QStringLiteral("Download module"));
    }

    // An id that is no module id never becomes a path.
    void deletionRefusesForeignIds()
    {
        QTemporaryDir outside;
        // The file lies one level above the modules folder, exactly where the id "../x" with
        // ".caf" added would lead.
        const QString victim = QDir(DistortionTest::modulesFolder()).filePath("../x.caf");
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
        file.close();
        // A relative path, an absolute path and a plain word. The last has no separator, so it
        // must be refused for not having the form of a module id.
        for (const QString &id : {QStringLiteral("../x"), QStringLiteral("/etc/passwd"), QStringLiteral("x")})
            QVERIFY(!DistortionTest::manager().removeCafFile(id));
        QVERIFY(QFileInfo::exists(victim));
        QFile::remove(victim);
    }

    void formStateRoundTrip()
    {
        QVERIFY(!loadModule().isEmpty());
        button("autoDistortion")->click();
        const QByteArray state = pane->serializeOwnState();
        // Switches Auto off again, so that a checked button after the restore can come from the
        // stored state alone.
        button("autoDistortion")->click();
        engine.modules.clear();
        pane->deserializeOwnState(state, false, QString());
        QVERIFY(button("autoDistortion")->isChecked());
        // The restore hands the loaded module to the engine exactly once, and the emptied list
        // makes a second hand-over visible.
        QCOMPARE(engine.modules, QList<const Orvane::CalibrationModule *>({DistortionTest::manager().loadedCalibrationModule()}));
        // Without a module the stored "Auto" is not taken.
        DistortionTest::manager().releaseCurrentModule();
        // Emptied after the release, so that anything the release itself hands to the engine is
        // not counted for the restore.
        engine.modules.clear();
        pane->deserializeOwnState(state, false, QString());
        QVERIFY(!button("autoDistortion")->isChecked());
        // The refused Auto still tells the engine that there is no module, with a single null.
        QCOMPARE(engine.modules, QList<const Orvane::CalibrationModule *>({nullptr}));
        pane->deserializeOwnState(QByteArray("junk"), false, QString());
        QCOMPARE(logger.count("damaged form state"), 1);
    }

    void frameKeepsTheManualFlag()
    {
        auto *header = frame->findChild<QPushButton *>("additionalHeaderControl");
        QVERIFY(!header->isHidden());
        // The tool tip is not set when the frame is built. It arrives with the language change,
        // which sendEvent() delivers before it returns.
        QVERIFY(header->toolTip().isEmpty());
        QEvent change(QEvent::LanguageChange);
        QApplication::sendEvent(frame, &change);
        QCOMPARE(header->toolTip(), QStringLiteral("Delete current Orvane Vitreal Module "));

        button("manualDistortion")->click();
        QByteArray state = frame->serializeOwnState();
        QVariantMap map;
        {
            QDataStream in(state);
            // The frame writes its state with this fixed stream version, so the reader must set
            // the same one before taking any data.
            in.setVersion(QDataStream::Qt_5_7);
            in >> map;
        }
        QCOMPARE(map.value(DistortionMode::outsideWidgetManualCheckedKey()).toBool(), true);
        // The map holds more than the manual flag: the base frame's entries have to be stored next
        // to it.
        QVERIFY(map.size() > 1);

        auto *options = frame->findChild<QToolButton *>("toolButtonAdditionalOptions");
        frame->deserializeOwnState(state, false, QString());
        QVERIFY(!frame->isAdditionalOptionsButtonForcedHidden());
        // The same state with the flag turned over, so a difference after the second restore comes
        // from the flag and from manual being off.
        map.insert(DistortionMode::outsideWidgetManualCheckedKey(), false);
        QByteArray off;
        {
            QDataStream out(&off, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_7);
            out << map;
        }
        // As in a real restore, the pane's own state says manual is off too.
        button("manualDistortion")->click();
        frame->deserializeOwnState(off, false, QString());
        // With manual off and no module loaded, the options button is forced to hide. Loading a
        // module below is enough to release it again.
        QVERIFY(frame->isAdditionalOptionsButtonForcedHidden());
        QVERIFY(options->isHidden());
        QVERIFY(!loadModule().isEmpty());
        QVERIFY(!frame->isAdditionalOptionsButtonForcedHidden());
    }

    void frameWithoutPaneSavesThePlainState()
    {
        DistortionOutsideWidget bare;
        // Without a pane there are no buttons to ask for the manual flag, so the frame logs this
        // once and saves what the base class saves.
        const QByteArray state = bare.serializeOwnState();
        QCOMPARE(logger.count("Buttons should exist!!!"), 1);
        // The qualified call goes past the frame's own override, which also keeps a second line
        // out of the log.
        QCOMPARE(state, bare.COutsidePanelWidget::serializeOwnState());
    }

    // The program's English wording where it differs from the source texts.
    void englishCatalogue()
    {
        CAFModulesManager &m = DistortionTest::manager();
        m.setOriginalImage(1);
        m.setMatchingModuleIds({"C1a_000", "C2a_000"});
        m.setImageSupported(true);
        CCafDialog::setModulesState(0);
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/translations/orvane_en.qm")));
        QCoreApplication::installTranslator(&english);
        // The language change reaches the widgets through posted events, so they have to be
        // processed before the texts are read.
        QCoreApplication::processEvents();
        // Makes the panel build its message and link again from the facts set above.
        host->processUserActionAndNotify(module->key(), "ModuleActivate", QString());
        // All texts are collected first and compared after the translator is removed. A failed
        // comparison leaves the function at once and would otherwise leave the translator
        // installed for the tests that follow.
        const QStringList shown{module->title(), button("toolButtonFishEye")->text(),
                                pane->findChild<QLabel *>("lbBodyImage")->toolTip(),
                                pane->findChild<QLabel *>("lbLensImage")->toolTip(), panelText(),
                                panel()->link()->text(),
                                frame->findChild<QPushButton *>("additionalHeaderControl")->toolTip()};
        QCoreApplication::removeTranslator(&english);
        QCoreApplication::processEvents();
        QCOMPARE(shown, (QStringList{"Distortion", "Fisheye", "Camera being corrected", "Lens being corrected",
                                     "Several possible Orvane Vitreal Modules are available to correct distortion on "
                                     "this image.",
                                     "Choose module", "Delete current Orvane Vitreal Module "}));
    }

    void screenshots_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("name");
        // One id gives the download offer and two give the choice. The names are the picture files
        // written by the test.
        QTest::newRow("download") << QStringList{"C1a_000"} << "distortion-pane-download.png";
        QTest::newRow("choose") << QStringList{"C1a_000", "C2a_000"} << "distortion-pane-choose.png";
    }
    void screenshots()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, name);
        CAFModulesManager &m = DistortionTest::manager();
        m.setOriginalImage(1);
        m.setMatchingModuleIds(ids);
        m.setImageSupported(true);
        CCafDialog::setModulesState(0);
        host->processUserActionAndNotify(module->key(), "ModuleActivate", QString());
        window->show();
        // The layout is final once the window is exposed, so the picture must not be taken
        // earlier.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!panel()->isHidden());
        // The message gets its height some time after it is shown. QTRY_VERIFY keeps processing
        // events until that has happened or its time is up.
        QTRY_VERIFY(panel()->message()->height() > 20);
        // The width stays at 330 and the height follows the content, so the picture shows the
        // whole pane.
        window->resize(330, window->sizeHint().height());
        QVERIFY(ViewTest::grabWidget(window).save(ViewTest::screenshotPath(name)));
    }

    void screenshotManual()
    {
        button("manualDistortion")->click();
        // Emits the frame's signal as its options button would. The pane has to follow, which the
        // check below confirms before the picture is taken.
        emit frame->showAdditionalOptions(true);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(pane->isAdditionalOptionsShown());
        window->resize(330, window->sizeHint().height());
        QVERIFY(ViewTest::grabWidget(window).save(ViewTest::screenshotPath("distortion-pane-manual.png")));
    }
};

LNVO3_VIEW_TEST_MAIN(DistortionPaneTest)
#include "tst_distortionPane.moc"
