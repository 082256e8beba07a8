// The corrections state machine: the shipped rules and how documents are read.
#include "CCorrectionStateMachine.h"
#include "RecordingLogger.h"

#include <QtCore/QFile>
#include <QtTest/QtTest>

namespace {

// Stands both for no current tool and for nothing to apply; it has to equal the defaults in
// CorrectionsState.
const QString kEmpty = QStringLiteral("Empty_Correction_ID");
// The message logged when not exactly one rule answers. The tests count it by its text, so a
// change of wording there has to be repeated here.
const QString kSelectionFailure =
    QStringLiteral("Matched 2 conditions of actions or 2 actions without conditions or no matched actions");

// "A1 C0 K1": Anamorphosis on, Crop off, Keystoning on; a module not written
// has no entry. Letters: A D T C H K.
QMap<QString, bool> activities(const QString &spec)
{
    // X and Y serve the small documents built further down. A letter without an entry gives an
    // empty module name instead of an error.
    static const QMap<QChar, QString> names = {
        {QLatin1Char('A'), QStringLiteral("Anamorphosis")}, {QLatin1Char('D'), QStringLiteral("Distortion")},
        {QLatin1Char('T'), QStringLiteral("TiltShift")},    {QLatin1Char('C'), QStringLiteral("Crop")},
        {QLatin1Char('H'), QStringLiteral("Horizon")},      {QLatin1Char('K'), QStringLiteral("Keystoning")},
        {QLatin1Char('X'), QStringLiteral("X")},            {QLatin1Char('Y'), QStringLiteral("Y")}};
    QMap<QString, bool> map;
    // Skipping empty parts makes an empty spec an empty map. Each item needs two characters, and
    // any second character other than '1' means off.
    for (const QString &item : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        map.insert(names.value(item.at(0)), item.at(1) == QLatin1Char('1'));
    return map;
}

// Leaves moduleApply at its default, so another value in the result must come from the rule that
// answered.
CorrectionsState state(const QString &spec, const QString &current)
{
    CorrectionsState s;
    s.moduleActivities = activities(spec);
    s.currentCorrection = current;
    return s;
}

// The root is in lower case on purpose: unlike the elements inside an action, its name is matched
// by case, as brokenDocuments shows.
QByteArray document(const QByteArray &modules) { return "<modules xmlns=\"\">" + modules + "</modules>"; }

// One rule of module "X" answering "Go" under the given conditions and changes.
QByteArray rule(const QByteArray &conditions, const QByteArray &changes)
{
    // Both arguments are whole elements, tags included; an empty one leaves the element out, which
    // the reader treats differently from some empty elements.
    return "<action><userActivities><userActivity>Go</userActivity></userActivities>" + conditions + changes +
           "</action>";
}

// Nothing may stand between the module tag and its actions element, or the module is not read.
QByteArray moduleX(const QByteArray &actions) { return "<module name=\"X\"><actions>" + actions + "</actions></module>"; }

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". The shipped pair checks the rules of the program's own resource; the other pairs
// check the reader with small documents made here, so they do not depend on the shipped rules.
class StateMachineTest : public QObject
{
    Q_OBJECT
private slots:
    void shippedDocumentFormat();
    void shippedRules_data();
    void shippedRules();
    void documentReading_data();
    void documentReading();
    void brokenDocuments_data();
    void brokenDocuments();
};

// Pins the raw form of the resource as well as its clean loading, so an editor that rewrites line
// ends or a rule lost in a merge shows up here.
void StateMachineTest::shippedDocumentFormat()
{
    QFile file(QStringLiteral(":/other/CorrectionsStateMachine.xml"));
    // Opened without the Text flag, which would turn CR LF into LF and defeat the checks below.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("<modules xmlns=\"\">\r\n"));
    // The counts agree only if no line feed stands without a carriage return before it.
    QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
    // Has to be adjusted whenever a rule is added to or removed from the resource.
    QCOMPARE(bytes.count("<action>"), 50);

    // Created before the machine because the document is read in the constructor; the empty list
    // then means that loading logged nothing.
    CRecordingLogger log;
    CCorrectionStateMachine machine;
    QCOMPARE(log.lines(), QStringList());
}

// Each row gives a module, an activity and a state, then the expected state and the number of
// assertion lines. Modules are written in the short form that activities() reads.
void StateMachineTest::shippedRules_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("activity");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("after");      // "default" for the default-built state
    QTest::addColumn<QString>("newCurrent");
    QTest::addColumn<QString>("apply");
    QTest::addColumn<int>("assertions");

    const QString all0 = QStringLiteral("A0 D0 T0 C0 H0 K0");
    const QString def = QStringLiteral("default");
    // The explicit reference type is needed: the lambda would otherwise return QTestData by value,
    // which cannot be copied, and the columns have to go into the registered row.
    auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
    // Opening a tool over another one reports the earlier tool in moduleApply while the current
    // correction already names the new one.
    row("horizon over keystoning applies keystoning")
        << "Horizon" << "SpecificCorrectionActivated" << all0 << "Keystoning" << "A0 D0 T0 C0 H1 K0" << "Horizon"
        << "Keystoning" << 0;
    row("horizon with no current tool") << "Horizon" << "SpecificCorrectionActivated" << all0 << kEmpty
                                        << "A0 D0 T0 C0 H1 K0" << "Horizon" << kEmpty << 0;
    row("keystoning over horizon applies horizon") << "Keystoning" << "SpecificCorrectionActivated" << all0
                                                   << "Horizon" << "A0 D0 T0 C0 H0 K1" << "Keystoning" << "Horizon" << 0;
    // Crop is the exception among the tools replaced in these rows: it loses its place as current,
    // but moduleApply stays empty.
    row("keystoning over crop closes it without apply") << "Keystoning" << "SpecificCorrectionActivated" << all0
                                                        << "Crop" << "A0 D0 T0 C0 H0 K1" << "Keystoning" << kEmpty << 0;
    row("crop over tilt-shift applies tilt-shift") << "Crop" << "SpecificCorrectionActivated" << all0 << "TiltShift"
                                                   << "A0 D0 T0 C1 H0 K0" << "Crop" << "TiltShift" << 0;
    row("current tilt-shift deactivated") << "TiltShift" << "ModuleDeactivate" << "A0 D0 T1 C0 H0 K0" << "TiltShift"
                                          << all0 << kEmpty << "TiltShift" << 0;
    // Switching off a module that is not current leaves the current tool alone and applies
    // nothing.
    row("crop deactivated while keystoning is current") << "Crop" << "ModuleDeactivate" << "A0 D0 T0 C1 H0 K0"
                                                        << "Keystoning" << all0 << "Keystoning" << kEmpty << 0;
    row("current horizon deactivated") << "Horizon" << "ModuleDeactivate" << "A0 D0 T0 C0 H1 K0" << "Horizon"
                                       << all0 << kEmpty << "Horizon" << 0;
    row("keystoning applied while current") << "Keystoning" << "CorrectionApplyed" << "A0 D0 T0 C0 H0 K1"
                                            << "Keystoning" << "A0 D0 T0 C0 H0 K1" << kEmpty << "Keystoning" << 0;
    // No rule answers, so the result is the default-built state and not the input: the module map
    // comes back empty and the current correction is lost.
    row("keystoning applied while horizon is current") << "Keystoning" << "CorrectionApplyed" << all0 << "Horizon"
                                                       << def << kEmpty << kEmpty << 1;
    row("crop applied with no current tool: its conditional rule") << "Crop" << "CorrectionApplyed" << all0
                                                                   << kEmpty << all0 << kEmpty << kEmpty << 0;
    // The tool closes as with Keystoning above, but Crop itself is not reported for applying.
    row("crop applied while current") << "Crop" << "CorrectionApplyed" << "A0 D0 T0 C1 H0 K0" << "Crop"
                                      << "A0 D0 T0 C1 H0 K0" << kEmpty << kEmpty << 0;
    row("anamorphosis slider with crop on") << "Anamorphosis" << "AdditionalControlTouched" << "A1 D0 T0 C1 H0 K0"
                                            << kEmpty << "A1 D0 T0 C1 H0 K0" << kEmpty << kEmpty << 0;
    // The spec leaves Crop out. A condition on it logs the one assertion in checkConditions and
    // fails, yet another rule still answers, so the state comes back filled and not default-built.
    row("anamorphosis slider without a crop entry") << "Anamorphosis" << "AdditionalControlTouched"
                                                    << "A1 D0 T0 H0 K0" << kEmpty << "A1 D0 T0 H0 K0" << kEmpty
                                                    << kEmpty << 1;
    // Touching a slider switches the module on without making it the current correction.
    row("horizon slider with crop on") << "Horizon" << "AdditionalControlTouched" << "A0 D0 T0 C1 H0 K0" << kEmpty
                                       << "A0 D0 T0 C1 H1 K0" << kEmpty << kEmpty << 0;
    row("horizon slider while keystoning's tool is open") << "Horizon" << "AdditionalControlTouched"
                                                          << "A0 D0 T0 C1 H0 K1" << "Keystoning"
                                                          << "A0 D0 T0 C1 H1 K1" << "Keystoning" << kEmpty << 0;
    row("keystoning slider with crop off") << "Keystoning" << "AdditionalControlTouched" << all0 << kEmpty
                                           << "A0 D0 T0 C0 H0 K1" << kEmpty << kEmpty << 0;
    row("tilt-shift cancel changes nothing") << "TiltShift" << "CorrectionCancel" << "A0 D0 T1 C0 H0 K0"
                                             << "TiltShift" << "A0 D0 T1 C0 H0 K0" << "TiltShift" << kEmpty << 0;
    // Activities of the whole program are filed under the empty correction's identifier. Crop
    // stays on here, while resetAndCloseAllTools below switches it off too.
    row("resetAll keeps crop") << kEmpty << "resetAll" << "A1 D1 T1 C1 H1 K1" << "Keystoning" << "A0 D0 T0 C1 H0 K0"
                               << kEmpty << kEmpty << 0;
    // TiltShift is missing before and present as off afterwards, because applyChanges inserts
    // every module its rule lists.
    row("resetAndCloseAllTools adds an unregistered module as off")
        << kEmpty << "resetAndCloseAllTools" << "A1 D1 C0 H1 K1" << kEmpty << "A0 D0 T0 C0 H0 K0" << kEmpty << kEmpty
        << 0;
    row("unknown module") << "Lens" << "ModuleActivate" << all0 << "Crop" << def << kEmpty << kEmpty << 1;
    row("activity the module does not list") << "Distortion" << "CorrectionReset" << all0 << kEmpty << def << kEmpty
                                             << kEmpty << 1;
    // Activities and module identifiers are compared by case, in contrast to the element names
    // inside a module.
    row("activity in lower case") << "Keystoning" << "moduleactivate" << all0 << kEmpty << def << kEmpty << kEmpty
                                  << 1;
    row("module identifier in lower case") << "keystoning" << "ModuleActivate" << all0 << kEmpty << def << kEmpty
                                           << kEmpty << 1;
}

// Compares all three fields of the resulting state and the number of assertions logged on the way.
void StateMachineTest::shippedRules()
{
    QFETCH(QString, module);
    QFETCH(QString, activity);
    QFETCH(QString, before);
    QFETCH(QString, current);
    QFETCH(QString, after);
    QFETCH(QString, newCurrent);
    QFETCH(QString, apply);
    QFETCH(int, assertions);

    // Static, so the resource is read once for all rows. It is built before the logger, which
    // keeps anything logged by loading out of the counts below.
    static const CCorrectionStateMachine machine;
    CRecordingLogger log;
    const CorrectionsState next = machine.processUserActivity(module, activity, state(before, current));
    const QMap<QString, bool> expected = after == QLatin1String("default") ? QMap<QString, bool>() : activities(after);
    QCOMPARE(next.moduleActivities, expected);
    QCOMPARE(next.currentCorrection, newCurrent);
    QCOMPARE(next.moduleApply, apply);
    QCOMPARE(log.linesStartingWith(QStringLiteral("E ")).size(), assertions);
    // Such a result has to come from the failed selection; the total above would accept any single
    // assertion.
    if (after == QLatin1String("default"))
        QCOMPARE(log.count(kSelectionFailure), 1);
}

// Module X answers "Go" in these documents and Y is current beforehand, so a move to X, a move to
// the empty correction and no move at all give three different results.
void StateMachineTest::documentReading_data()
{
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QString>("before"); // state of X and Y; current "Y"
    QTest::addColumn<QString>("after");  // "default" when nothing answers
    QTest::addColumn<QString>("newCurrent");
    QTest::addColumn<QString>("apply");
    QTest::addColumn<int>("loadAssertions");

    const QString def = QStringLiteral("default");
    const QByteArray onX = "<changes><moduleActivity name=\"X\">true</moduleActivity></changes>";
    auto conditionX = [](const QByteArray &text) {
        return "<conditions><moduleActivity name=\"X\">" + text + "</moduleActivity></conditions>";
    };
    // X is on beforehand, so the rule answers only if the text was read as true; read as false it
    // would give the default state.
    for (const char *text : {"True", "TRUE", "  true\r\n  "}) {
        QTest::addRow("condition %s is true", text)
            << document(moduleX(rule(conditionX(text), onX))) << "X1 Y0" << "X1 Y0" << "Y" << kEmpty << 0;
    }
    // The reverse check: X is off, so the rule answers only if the text was read as false, and it
    // then switches X on. "1" counts as false too, since only the word true means on.
    for (const char *text : {"false", "0", "1", ""}) {
        QTest::addRow("condition '%s' is false", text)
            << document(moduleX(rule(conditionX(text), onX))) << "X0 Y0" << "X1 Y0" << "Y" << kEmpty << 0;
    }
    // The word is matched in any case and without outer white space.
    for (const char *text : {"none", "NONE", "  None  "}) {
        QTest::addRow("current %s is the empty correction", text)
            << document(moduleX(rule("", "<changes><currentCorrection>" + QByteArray(text) +
                                             "</currentCorrection></changes>")))
            << "X0 Y0" << "X0 Y0" << kEmpty << kEmpty << 0;
    }
    // White space alone counts as no change, so Y stays; closing the tool takes the word None.
    QTest::newRow("empty current correction changes nothing")
        << document(moduleX(rule("", "<changes><currentCorrection> </currentCorrection></changes>"))) << "X0"
        << "X0" << "Y" << kEmpty << 0;
    // Taking the last element instead would end in the empty correction. Repeated moduleActivity
    // elements follow the opposite rule, see below.
    QTest::newRow("only the first current correction counts")
        << document(moduleX(rule("", "<changes><currentCorrection>X</currentCorrection>"
                                     "<currentCorrection>None</currentCorrection></changes>")))
        << "X0" << "X0" << "X" << kEmpty << 0;
    QTest::newRow("element names in any case")
        << document(moduleX("<ACTION><USERACTIVITIES><UserActivity>Go</UserActivity></USERACTIVITIES>"
                            "<Changes><MODULEACTIVITY name=\"X\">true</MODULEACTIVITY></Changes></ACTION>"))
        << "X0" << "X1" << "Y" << kEmpty << 0;
    // The inner line break is part of the activity's name, so "Go" does not match it.
    QTest::newRow("activity written over two lines stays two words")
        << document(moduleX("<action><userActivities><userActivity>Go\r\n  On</userActivity></userActivities>"
                            "</action>"))
        << "X0" << def << kEmpty << kEmpty << 0;
    // An empty element is not the same as a missing one: it applies Y, which was current before
    // the rule made X current. Without the element moduleApply would stay empty.
    QTest::newRow("empty moduleApply names the current correction")
        << document(moduleX(rule("", "<changes><currentCorrection>X</currentCorrection><moduleApply/></changes>")))
        << "X0" << "X0" << "X" << "Y" << 0;
    QTest::newRow("moduleApply CurrentCorrection written out")
        << document(moduleX(rule("", "<changes><moduleApply>CurrentCorrection</moduleApply></changes>"))) << "X0"
        << "X0" << "Y" << "Y" << 0;
    QTest::newRow("moduleApply naming a correction")
        << document(moduleX(rule("", "<changes><moduleApply>X</moduleApply></changes>"))) << "X0" << "X0" << "Y"
        << "X" << 0;
    QTest::newRow("later moduleActivity of one name wins")
        << document(moduleX(rule("", "<changes><moduleActivity name=\"X\">true</moduleActivity>"
                                     "<moduleActivity name=\"X\">false</moduleActivity></changes>")))
        << "X1" << "X0" << "Y" << kEmpty << 0;
    QTest::newRow("change adds a module the state lacks")
        << document(moduleX(rule("", "<changes><moduleActivity name=\"Y\">true</moduleActivity></changes>")))
        << "X0" << "X0 Y1" << "Y" << kEmpty << 0;
    // Both rules answer "Go" and X is on. Y staying current shows that the unconditional rule did
    // not run.
    QTest::newRow("conditional rule beats the unconditional one")
        << document(moduleX(rule(conditionX("true"), onX) +
                            rule("", "<changes><currentCorrection>X</currentCorrection></changes>")))
        << "X1" << "X1" << "Y" << kEmpty << 0;
    // X is on and Y is current, so both conditions hold. Document order does not break the tie,
    // even though both rules would make the same change.
    QTest::newRow("two rules that both hold")
        << document(moduleX(rule(conditionX("true"), onX) +
                            rule("<conditions><currentCorrection>Y</currentCorrection></conditions>", onX)))
        << "X1" << def << kEmpty << kEmpty << 0;
    // An empty conditions element counts as none, which leaves two unconditional rules and no
    // choice between them.
    QTest::newRow("two rules without conditions")
        << document(moduleX(rule("", onX) + rule("<conditions/>", ""))) << "X0" << def << kEmpty << kEmpty << 0;
    // Were the two modules merged, two unconditional rules would compete and give the default
    // state. X current with its module still off shows that only the later rule is left.
    QTest::newRow("later module of one name replaces the earlier")
        << document(moduleX(rule("", onX)) +
                    moduleX(rule("", "<changes><currentCorrection>X</currentCorrection></changes>")))
        << "X0" << "X0" << "X" << kEmpty << 0;
    // The assertion comes from loading; the module then has no rules, so the activity finds
    // nothing.
    QTest::newRow("comment before actions makes the module unreadable")
        << document("<module name=\"X\"><!-- rules --><actions>" + rule("", onX) + "</actions></module>") << "X0"
        << def << kEmpty << kEmpty << 1;
    // One load assertion, but the rest of the action is still read and the rule answers.
    QTest::newRow("comment inside an action is reported and skipped")
        << document(moduleX("<action><!-- go --><userActivities><userActivity>Go</userActivity></userActivities>" +
                            onX + "</action>"))
        << "X0" << "X1" << "Y" << kEmpty << 1;
    QTest::newRow("unknown element inside an action is reported and skipped")
        << document(moduleX("<action><note/><userActivities><userActivity>Go</userActivity></userActivities>" + onX +
                            "</action>"))
        << "X0" << "X1" << "Y" << kEmpty << 1;
    // Unlike a comment inside an action, these cause no assertion.
    QTest::newRow("comments between actions and modules are skipped")
        << document("<!-- m -->" + moduleX("<!-- a -->" + rule("", onX))) << "X0" << "X1" << "Y" << kEmpty << 0;
    // Loading reports the missing activity, and the rule can then match no activity at all.
    QTest::newRow("userActivities without userActivity never answers")
        << document(moduleX("<action><userActivities/>" + onX + "</action>")) << "X0" << def << kEmpty << kEmpty
        << 1;
}

// Checks loading and selection apart: the assertions of the constructor are counted first, then
// the log is cleared before the activity is processed.
void StateMachineTest::documentReading()
{
    QFETCH(QByteArray, doc);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, newCurrent);
    QFETCH(QString, apply);
    QFETCH(int, loadAssertions);

    CRecordingLogger log;
    const CCorrectionStateMachine machine(doc);
    QCOMPARE(log.linesStartingWith(QStringLiteral("E ")).size(), loadAssertions);
    log.clear();
    const CorrectionsState next = machine.processUserActivity(QStringLiteral("X"), QStringLiteral("Go"),
                                                              state(before, QStringLiteral("Y")));
    const QMap<QString, bool> expected = after == QLatin1String("default") ? QMap<QString, bool>() : activities(after);
    QCOMPARE(next.moduleActivities, expected);
    QCOMPARE(next.currentCorrection, newCurrent);
    QCOMPARE(next.moduleApply, apply);
    // Checked for successful rows too, where the message must be absent.
    QCOMPARE(log.count(kSelectionFailure), after == QLatin1String("default") ? 1 : 0);
}

void StateMachineTest::brokenDocuments_data()
{
    QTest::addColumn<QByteArray>("doc");
    // This rule would answer "Go" without conditions, so the failed selection in the test proves
    // that nothing of the document was kept.
    const QByteArray good = moduleX(rule("", ""));
    QTest::newRow("root spelled with a capital M") << "<Modules>" + good + "</Modules>";
    // The closing root tag is left out.
    QTest::newRow("not well-formed") << "<modules>" + good;
    QTest::newRow("empty") << QByteArray();
}

// Each document has to give exactly one assertion on loading and leave a machine that can still be
// asked, answering with the default state.
void StateMachineTest::brokenDocuments()
{
    QFETCH(QByteArray, doc);
    CRecordingLogger log;
    const CCorrectionStateMachine machine(doc);
    QCOMPARE(log.linesStartingWith(QStringLiteral("E ")).size(), 1);
    log.clear();
    const CorrectionsState next = machine.processUserActivity(QStringLiteral("X"), QStringLiteral("Go"), state("X1", kEmpty));
    QVERIFY(next.moduleActivities.isEmpty());
    QCOMPARE(log.count(kSelectionFailure), 1);
}

// The tests need no GUI, so a core application is enough. The moc include below is required
// because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(StateMachineTest)
#include "tst_stateMachine.moc"
