// User activities routed through the shipped rules to fake modules.
#include "FakeModules.h"

#include <QtTest/QSignalSpy>

namespace {
// Compared with currentCorrectionId(). The dispatch trace spells its text with a small "c" in
// "correction", so this constant does not serve there.
const QString kEmpty = QStringLiteral("Empty_Correction_ID");
const QString kWrongId = QStringLiteral("wrong correction module ID");
const QString kNoRule =
    QStringLiteral("Matched 2 conditions of actions or 2 actions without conditions or no matched actions");
const QString kUnhandled = QStringLiteral("This type of user action must be processed");
} // namespace

// Each data row builds its own host and modules, but the engine is shared by all slots, so a slot
// that changes it has to put it back.
class DispatchTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void activities_data();
    void activities();
    void reasonAndEveryEntrySent();
    void nothingWithoutPicture();
    void trace();

private:
    LoadedEngine m_engine;
};

// Runs once before the other slots; without an engine holding a loaded picture the host would
// dispatch nothing.
void DispatchTest::initTestCase() { TestApplication::instance()->engine = &m_engine; }

void DispatchTest::activities_data()
{
    QTest::addColumn<QString>("enabled");  // modules on before, by first letter
    QTest::addColumn<QString>("current");  // current correction before
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("activity");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QStringList>("calls"); // module calls in order, setEnabled left out
    QTest::addColumn<QString>("enabledAfter");
    QTest::addColumn<QString>("currentAfter");
    QTest::addColumn<QStringList>("assertions"); // messages logged as assertions

    using L = QStringList;
    // The return type is spelled out because a deduced one would drop the reference, and QTestData
    // cannot be copied. Values streamed into a row must follow the column order above.
    auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    row("horizon taking over from keystoning applies keystoning first")
        << "K" << "Keystoning" << "Horizon" << "SpecificCorrectionActivated" << "HorizontalCorrection"
        << L{"Keystoning.apply@Keystoning", "Horizon.activate(HorizontalCorrection)"} << "H K" << "Horizon" << L{};
    // A tool handing over closes first, as its Return would.
    row("keystoning taking over from crop applies crop first")
        << "C" << "Crop" << "Keystoning" << "SpecificCorrectionActivated" << "VerticalCorrection"
        << L{"Crop.apply@Empty_Correction_ID", "Keystoning.activate(VerticalCorrection)"} << "K C" << "Keystoning"
        << L{};
    // The letters after the step read "T C" because TiltShift is registered before Crop, although
    // its order() is higher. TiltShift stays on: handing over commits the tool without switching
    // its module off.
    row("crop taking over from tilt-shift applies tilt-shift")
        << "T" << "TiltShift" << "Crop" << "SpecificCorrectionActivated" << "manualCrop"
        << L{"TiltShift.apply@Empty_Correction_ID", "Crop.activate(manualCrop)"} << "T C" << "Crop" << L{};
    // A single entry in the list proves that the commit is not run a second time when the tool
    // closes.
    row("current keystoning applied once") << "K" << "Keystoning" << "Keystoning" << "CorrectionApplyed" << ""
                                           << L{"Keystoning.apply@Keystoning"} << "K" << kEmpty << L{};
    // No rule fits, so the assertion is logged, yet Keystoning is still applied. Horizon stops
    // being current but stays on.
    row("keystoning applied while horizon is current")
        << "H K" << "Horizon" << "Keystoning" << "CorrectionApplyed" << ""
        << L{"Keystoning.apply@Empty_Correction_ID"} << "H K" << kEmpty << L{kNoRule};
    // The pending edit is committed while Horizon is still current. As switching is not journaled,
    // the row does not fix whether the flag drops before or after the commit.
    row("current horizon deactivated") << "H" << "Horizon" << "Horizon" << "ModuleDeactivate" << ""
                                       << L{"Horizon.apply@Horizon"} << "" << kEmpty << L{};
    // The empty call list is right here: the only effect is the switch, seen as "" becoming "D".
    row("module activated") << "" << kEmpty << "Distortion" << "ModuleActivate" << "" << L{} << "D" << kEmpty << L{};
    row("module reset") << "A" << kEmpty << "Anamorphosis" << "ModuleReset" << "" << L{"Anamorphosis.reset(one)"}
                        << "A" << kEmpty << L{};
    // Touching a control of a module that is off switches it on, from "C" to "K C", without making
    // it the current correction.
    row("slider touched") << "C" << kEmpty << "Keystoning" << "AdditionalControlTouched" << "KeystoningUpDown"
                          << L{"Keystoning.touch(KeystoningUpDown)"} << "K C" << kEmpty << L{};
    // Unlike applying, a reset leaves the tool open: Crop is still current afterwards.
    row("tool reset") << "C" << "Crop" << "Crop" << "CorrectionReset" << "" << L{"Crop.resetCorrection"} << "C"
                      << "Crop" << L{};
    // Keystoning is current here, yet no apply entry is expected: its pending edit is reset and
    // not committed first.
    row("resetAll keeps crop and resets every module in registration order")
        << "D A H K T C" << "Keystoning" << kEmpty << "resetAll" << ""
        << L{"Distortion.reset(all)", "Anamorphosis.reset(all)", "Horizon.reset(all)", "Keystoning.reset(all)",
             "TiltShift.reset(all)", "Crop.reset(all)"}
        << "C" << kEmpty << L{};
    // Only two modules are on, but all six get their reset, so modules that are off are reset as
    // well.
    row("resetAndCloseAllTools") << "D K" << kEmpty << kEmpty << "resetAndCloseAllTools" << ""
                                 << L{"Distortion.reset(all)", "Anamorphosis.reset(all)", "Horizon.reset(all)",
                                      "Keystoning.reset(all)", "TiltShift.reset(all)", "Crop.reset(all)"}
                                 << "" << kEmpty << L{};
    // The whole state from when the tool became current comes back, the
    // cancelled module's part through its restoreState; the tool closes with it.
    row("cancel restores the saved state, then the tool closes")
        << "K" << "Keystoning" << "Keystoning" << "CorrectionCancel" << ""
        << L{"Distortion.deserialize(initial)", "Anamorphosis.deserialize(initial)", "Horizon.deserialize(initial)",
             "Keystoning.restore(saved)", "TiltShift.deserialize(initial)", "Crop.deserialize(initial)"}
        << "K" << kEmpty << L{};
    // Distortion is registered as not cancelable and nothing is current, so no module is restored
    // and the missing rule is reported.
    row("cancel of a module that is not cancelable") << "D" << kEmpty << "Distortion" << "CorrectionCancel" << ""
                                                     << L{} << "D" << kEmpty << L{kNoRule};
    // Both messages are expected, in this order: first no rule matches, then the activity itself
    // is not recognised. The modules keep their flags, but Crop stops being current.
    row("activity in lower case") << "C" << "Crop" << "Keystoning" << "moduleactivate" << "" << L{} << "C" << kEmpty
                                  << L{kNoRule, kUnhandled};
    // Crop is made current while switched off, which the setup permits because flags and current
    // module are set separately. The unknown identifier reaches no module and still ends Crop's
    // session.
    row("module identifier no module has") << "" << "Crop" << "Lens" << "ModuleReset" << "" << L{} << "" << kEmpty
                                           << L{kNoRule, kWrongId};
}

void DispatchTest::activities()
{
    QFETCH(QString, enabled);
    QFETCH(QString, current);
    QFETCH(QString, module);
    QFETCH(QString, activity);
    QFETCH(QString, argument);
    QFETCH(QStringList, calls);
    QFETCH(QString, enabledAfter);
    QFETCH(QString, currentAfter);
    QFETCH(QStringList, assertions);

    QStringList journal;
    CCorrectionModuleHost host;
    SixModules modules(host, &journal);
    // Flags go in before the module becomes current, because the copy kept for cancel includes
    // them. In the cancel row a later call would save Keystoning as off, and the restore would
    // turn "K" into "".
    modules.setEnabled(enabled);
    if (current != kEmpty) {
        // The copy is taken between the two assignments, so a cancel must bring back "saved";
        // "edited" in the journal would mean the copy was made too late.
        modules.byKey(current)->state = QStringLiteral("saved");
        host.setCurrentModule(modules.byKey(current));
        modules.byKey(current)->state = QStringLiteral("edited");
    }
    // Drops the "attached" entries and whatever the setup caused, leaving only the calls of the
    // dispatch under test.
    journal.clear();
    QSignalSpy changed(&host, &CCorrectionModuleHost::correctionOrModuleStateIsChanged);
    CRecordingLogger log;

    host.processUserActionAndNotify(module, activity, argument);

    QCOMPARE(journal, calls);
    QCOMPARE(modules.enabledLetters(), enabledAfter);
    QCOMPARE(host.currentCorrectionId(), currentAfter);
    QStringList logged;
    // Keeps everything after the first ": " of an error line, so a message that itself contains ":
    // " is still compared whole.
    for (const QString &line : log.linesStartingWith(QStringLiteral("E ")))
        logged.append(line.section(QStringLiteral(": "), 1));
    // A message logged repeatedly counts once; the first occurrence keeps its place, so the order
    // of different messages still matters.
    logged.removeDuplicates();
    QCOMPARE(logged, assertions);
    // Only a lower bound: an activity may notify more than once, and the rows do not fix how
    // often.
    QVERIFY(changed.count() >= 1);
}

void DispatchTest::reasonAndEveryEntrySent()
{
    QStringList journal;
    CCorrectionModuleHost host;
    SixModules modules(host, &journal);
    host.processUserActionAndNotify(QStringLiteral("Keystoning"), QStringLiteral("ModuleActivate"));
    for (FakeModule *m : modules.all()) {
        // Exactly one call per module, including the five whose flag stays false. All receive the
        // same reason, whose third entry is empty because no argument was passed.
        QCOMPARE(m->enableCalls, 1);
        QCOMPARE(m->reason, (QStringList{QStringLiteral("Keystoning"), QStringLiteral("ModuleActivate"), QString()}));
    }
    QVERIFY(modules.keystoning->enabled);
}

void DispatchTest::nothingWithoutPicture()
{
    QStringList journal;
    CCorrectionModuleHost host;
    SixModules modules(host, &journal);
    journal.clear();
    QSignalSpy changed(&host, &CCorrectionModuleHost::correctionOrModuleStateIsChanged);
    CRecordingLogger log;
    m_engine.loaded = false;
    host.processUserActionAndNotify(QStringLiteral("Keystoning"), QStringLiteral("ModuleActivate"));
    // Put back before the checks, since a failing QCOMPARE returns at once and would leave the
    // shared engine without a picture for the slots that follow.
    m_engine.loaded = true;
    QCOMPARE(log.lines(), QStringList());
    QCOMPARE(modules.keystoning->enableCalls, 0);
    // The notification is sent even though nothing was dispatched.
    QCOMPARE(changed.count(), 1);

    TestApplication::instance()->engine = nullptr;
    // The same with no engine at all: the call must return without logging, not even the trace
    // header.
    host.processUserAction(QStringLiteral("Keystoning"), QStringLiteral("ModuleActivate"));
    TestApplication::instance()->engine = &m_engine;
    QCOMPARE(log.lines(), QStringList());
}

void DispatchTest::trace()
{
    QStringList journal;
    CCorrectionModuleHost host;
    SixModules modules(host, &journal);
    modules.setEnabled(QStringLiteral("C"));
    host.setCurrentModule(modules.crop);
    CRecordingLogger log;
    host.processUserAction(QStringLiteral("Crop"), QStringLiteral("CorrectionReset"), QStringLiteral("x"));
    // The two listings are sorted differently: the current states follow registration order, the
    // changing states run alphabetically by key from Anamorphosis to TiltShift. The header is one
    // entry containing a line break and has no tab, unlike the indented lines after it.
    const QStringList expected = {
        QStringLiteral("D *******************************************New action*******************\n"
                       "Module: Crop, action : CorrectionReset, argument : x"),
        QStringLiteral("D \tCurrent state of modules:"),
        QStringLiteral("D \tModule: Distortion, state: false"),
        QStringLiteral("D \tModule: Anamorphosis, state: false"),
        QStringLiteral("D \tModule: Horizon, state: false"),
        QStringLiteral("D \tModule: Keystoning, state: false"),
        QStringLiteral("D \tModule: TiltShift, state: false"),
        QStringLiteral("D \tModule: Crop, state: true"),
        QStringLiteral("D \tCurrent Correction: Crop"),
        QStringLiteral("D \tChanging states for modules:"),
        QStringLiteral("D \tModule: Anamorphosis, state: false"),
        QStringLiteral("D \tModule: Crop, state: true"),
        QStringLiteral("D \tModule: Distortion, state: false"),
        QStringLiteral("D \tModule: Horizon, state: false"),
        QStringLiteral("D \tModule: Keystoning, state: false"),
        QStringLiteral("D \tModule: TiltShift, state: false"),
        QStringLiteral("D \tMake action for module:"),
        QStringLiteral("D \tReset correction for module module: Crop, argument: x"),
    };
    // The whole list is compared, so an added, missing or moved trace line fails here.
    QCOMPARE(log.lines(), expected);

    log.clear();
    host.processUserAction(QStringLiteral("Crop"), QStringLiteral("CorrectionApplyed"));
    // Crop was current until this call, so the line reports the correction the step leads to, not
    // the one it started from. In the reset above both were Crop, which hid the difference.
    QVERIFY(log.lines().contains(QStringLiteral("D \tCurrent Correction: Empty_correction_ID")));
    // Applying closes the tool but leaves its module on.
    QVERIFY(log.lines().contains(QStringLiteral("D \tModule: Crop, state: true")));
}

LNVO3_VIEW_TEST_MAIN(DispatchTest)
#include "tst_dispatch.moc"
