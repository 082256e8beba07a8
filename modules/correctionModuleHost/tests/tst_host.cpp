// The host's registry, item groups, current correction, cancel and its state
// as one block for undo.
#include "FakeModules.h"

#include "CBaseGraphicsScene.h"
#include "CUndoController.h"

#include <QtTest/QSignalSpy>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsRectItem>

namespace {
// The id that currentCorrectionId() gives when no module is current. The data tables below also
// use it for "start without a current module". In a serialized block the same situation is an
// empty string instead.
const QString kEmpty = QStringLiteral("Empty_Correction_ID");
// The log text counted when a stored current correction names no registered module.
const QString kWrongId = QStringLiteral("wrong correction module ID");

// Builds a block in the layout that the host's deserialize() reads, so that a test can store what
// serialize() would not write, such as an unknown current correction or none at all.
QByteArray hostState(const QMap<QString, QVariant> &map)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Reader and writer must agree on the stream version. Without this line the stream would use
    // the default of the Qt in use.
    stream.setVersion(QDataStream::Qt_5_7);
    stream << map;
    return bytes;
}
} // namespace

// Most slots build a fresh host with its modules. The undo tests keep theirs static, because the
// undo controller is a singleton that goes on calling registered objects after a test has
// returned. Qt Test runs the slots in the order declared here, and the later undo tests count on
// replacing the hosts registered by the earlier ones.
class HostTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void modulesSortedByOrder();
    void registrationRefusals();
    void resetForNewImageKeepsCrop();
    void itemGroups();
    void destroyedAfterTheScene();
    void isToolInUse_data();
    void isToolInUse();
    void serializeRoundTrip();
    void deserializeCurrentCorrection_data();
    void deserializeCurrentCorrection();
    void damagedStateRefused();
    void cancelWithoutSavedState();
    void cancelAfterAnUndoThatReopensTheTool();
    void cancelAfterUndoAndRedoInsideTheTool_data();
    void cancelAfterUndoAndRedoInsideTheTool();
    void cancelAfterARefusedApplyTakenBackOut_data();
    void cancelAfterARefusedApplyTakenBackOut();
    void toolPointsStream();

private:
    // The application and the undo controller keep pointers to this engine, so it has to live as
    // long as the tests run.
    LoadedEngine m_engine;
};

// Must run before the tests: cancelAfterUndoAndRedoInsideTheTool() fetches the engine from the
// application to register it for undo.
void HostTest::initTestCase() { TestApplication::instance()->engine = &m_engine; }

void HostTest::modulesSortedByOrder()
{
    CCorrectionModuleHost host;
    SixModules modules(host, nullptr);
    QStringList keys;
    for (ICorrectionModuleInterface *m : host.modules())
        keys.append(m->key());
    // Comparing the whole list catches a missing, additional or misplaced module in one check.
    QCOMPARE(keys, (QStringList{"Distortion", "Anamorphosis", "Keystoning", "Horizon", "Crop", "TiltShift"}));
    // Registration must give every module a pointer back to its host. The cast makes both sides of
    // QCOMPARE the same type.
    for (FakeModule *m : modules.all())
        QCOMPARE(m->host, static_cast<ICorrectionModuleHost *>(&host));
}

// A repeated registration and a null one are both refused with a logged assertion, and neither
// changes the list of modules.
void HostTest::registrationRefusals()
{
    // Declared outside the inner block, because the module is deleted only when the host goes out
    // of scope at the end of it.
    int deletions = 0;
    QStringList journal;
    {
        CCorrectionModuleHost host;
        // There is no delete in this test: the host owns the module once it is registered.
        auto *module = new FakeModule(QStringLiteral("Crop"), 5, &journal);
        module->deletions = &deletions;
        host.registerModule(module);
        // Starts recording after the valid registration, so the counts below belong to the two
        // refused calls.
        CRecordingLogger log;
        host.registerModule(module);
        host.registerModule(nullptr);
        // The two prefixes don't overlap: a line with "ASSERT_X_RETURN in" does not begin with
        // "ASSERT in", so no line is counted twice.
        QCOMPARE(log.linesStartingWith(QStringLiteral("E ASSERT_X_RETURN in ")).size(), 1);
        QCOMPARE(log.linesStartingWith(QStringLiteral("E ASSERT in ")).size(), 1);
        QCOMPARE(host.modules().size(), 1);
        QCOMPARE(journal, QStringList{QStringLiteral("Crop.attached")});
    }
    // Exactly one deletion: the refused second registration must not make the host delete the
    // module twice.
    QCOMPARE(deletions, 1);
}

// A reset for a new image switches off the other corrections but leaves crop as it was, on or off,
// and does so without notifying.
void HostTest::resetForNewImageKeepsCrop()
{
    CBaseGraphicsScene scene(false);
    QStringList journal;
    CCorrectionModuleHost host;
    host.setAfterScene(&scene);
    SixModules modules(host, &journal);
    // The pass with crop off shows that the reset keeps crop's state and does not turn it on: "D A
    // H K T C" ends as "C", "D K" ends as an empty string.
    for (bool cropOn : {true, false}) {
        modules.setEnabled(cropOn ? QStringLiteral("D A H K T C") : QStringLiteral("D K"));
        host.setCurrentModule(modules.keystoning);
        host.itemGroupFor(QStringLiteral("Keystoning"))->show();
        // The setup writes to the journal too; clearing it here makes the six entries counted
        // below those of the reset.
        journal.clear();
        QSignalSpy changed(&host, &CCorrectionModuleHost::correctionOrModuleStateIsChanged);

        host.resetForNewImage();

        QCOMPARE(modules.enabledLetters(), cropOn ? QStringLiteral("C") : QString());
        // Crop must not be switched at all, not even off and on again with the same result.
        QCOMPARE(modules.crop->enableCalls, 0);
        QCOMPARE(modules.keystoning->reason, QStringList());
        QCOMPARE(host.currentModule(), nullptr);
        // After the reset nothing of the previous image's tool may be left to cancel, although
        // keystoning was current a moment ago.
        QVERIFY(!host.cancelCurrentCorrection());
        QVERIFY(!host.itemGroupFor(QStringLiteral("Keystoning"))->isVisible());
        QCOMPARE(journal.size(), 6);
        QVERIFY(journal.contains(QStringLiteral("Crop.resetForNewImage")));
        // The current module did change, from keystoning to none, yet the reset stays silent.
        QCOMPARE(changed.count(), 0);
    }
}

// Groups are created on demand, one for each key, and can only be had once the host knows a scene.
void HostTest::itemGroups()
{
    CCorrectionModuleHost host;
    {
        CRecordingLogger log;
        // Without a scene the result is null and one error is logged, so callers have to set the
        // scene first.
        QCOMPARE(host.itemGroupFor(QStringLiteral("Keystoning")), nullptr);
        QCOMPARE(log.linesStartingWith(QStringLiteral("E ")).size(), 1);
    }
    CBaseGraphicsScene scene(false);
    host.setAfterScene(&scene);
    QGraphicsItemGroup *group = host.itemGroupFor(QStringLiteral("Keystoning"));
    QVERIFY(group);
    QVERIFY(!group->isVisible());
    // As a child of the scene's own item group, the module's group follows that group's position
    // and transformation.
    QCOMPARE(group->parentItem(), scene.itemGroup());
    // Any value other than 1000 will do: the next itemGroupFor() call has to return the same group
    // and put its height back.
    group->setZValue(3);
    QCOMPARE(host.itemGroupFor(QStringLiteral("Keystoning")), group);
    QCOMPARE(group->zValue(), 1000.0);
    QVERIFY(host.itemGroupFor(QStringLiteral("Horizon")) != group);
    {
        CRecordingLogger log;
        // An empty key is refused even with a scene set, again with null and one logged error.
        QCOMPARE(host.itemGroupFor(QString()), nullptr);
        QCOMPARE(log.linesStartingWith(QStringLiteral("E ")).size(), 1);
    }

    // This item belongs to no module's group, so hideAllModuleItems() must leave it visible.
    auto *loose = new QGraphicsRectItem(0, 0, 5, 5);
    host.addItemToScene(loose);
    QCOMPARE(loose->scene(), &scene);
    // The group starts hidden; without showing it first the check after hideAllModuleItems() would
    // pass by itself.
    group->show();
    host.hideAllModuleItems();
    QVERIFY(!group->isVisible());
    QVERIFY(loose->isVisible());
}

// The main window, with the scenes, dies before the host: the scene has
// deleted the groups and the host must not touch them. The other order takes
// them out of the scene.
void HostTest::destroyedAfterTheScene()
{
    // Raw pointers are used so that each pass can choose which of the two is deleted first.
    for (bool sceneFirst : {true, false}) {
        auto *host = new CCorrectionModuleHost;
        auto *scene = new CBaseGraphicsScene(false);
        host->setAfterScene(scene);
        SixModules modules(*host, nullptr);
        new QGraphicsRectItem(0, 0, 5, 5, host->itemGroupFor(QStringLiteral("Keystoning")));
        host->addItemToScene(new QGraphicsRectItem(0, 0, 5, 5));
        // Counted once the group, its rectangle and the loose rectangle are in the scene, as the
        // base for measuring what the host takes out.
        const int itemsBefore = scene->items().size();
        if (sceneFirst) {
            delete scene;
            delete host;
        } else {
            delete host;
            // The scene has to be alive for this check, so it is deleted afterwards. The
            // difference is more than the two rectangles made here, since the host's own group
            // goes as well.
            QCOMPARE(scene->items().size(), itemsBefore - 4);
            delete scene;
        }
    }
}

// Crop, tilt-shift and distortion count as tools in use with mode 0, just by being current. For
// keystoning and horizon the mode decides, and the numbers are separate for each: 3 is a tool in
// use for keystoning but not for horizon.
void HostTest::isToolInUse_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("inUse");
    // The mode has no effect in this row, because the test sets neither a property nor a current
    // module for kEmpty.
    QTest::newRow("none") << kEmpty << 0 << false;
    QTest::newRow("crop") << "Crop" << 0 << true;
    QTest::newRow("tilt-shift") << "TiltShift" << 0 << true;
    QTest::newRow("distortion") << "Distortion" << 0 << true;
    QTest::newRow("keystoning rectangle tool") << "Keystoning" << 3 << true;
    QTest::newRow("keystoning 8 points") << "Keystoning" << 4 << true;
    QTest::newRow("keystoning automatic") << "Keystoning" << 5 << false;
    QTest::newRow("keystoning no tool") << "Keystoning" << 0 << false;
    QTest::newRow("horizon vertical line") << "Horizon" << 2 << true;
    QTest::newRow("horizon automatic") << "Horizon" << 3 << false;
}

void HostTest::isToolInUse()
{
    QFETCH(QString, current);
    QFETCH(int, mode);
    QFETCH(bool, inUse);
    CCorrectionModuleHost host;
    SixModules modules(host, nullptr);
    if (current != kEmpty) {
        // The mode reaches the host only through this property, and it is set before the module
        // becomes current.
        modules.byKey(current)->setProperty(correctionModePropertyName(), mode);
        host.setCurrentModule(modules.byKey(current));
    }
    QCOMPARE(host.isToolInUse(), inUse);
}

// The first half checks the layout of the block, the second that applying it brings a module's
// state back.
void HostTest::serializeRoundTrip()
{
    CCorrectionModuleHost host;
    SixModules modules(host, nullptr);
    modules.horizon->state = QStringLiteral("levelled");
    // "Empty" means without a current correction: the block does hold the modules' states, among
    // them "levelled".
    const QByteArray empty = host.serialize();
    QDataStream stream(empty);
    stream.setVersion(QDataStream::Qt_5_7);
    QMap<QString, QVariant> map;
    stream >> map;
    // The entry is written even when nothing is current, as an empty string and not as kEmpty.
    QCOMPARE(map.value(QStringLiteral("CCorrectionModuleHostCurrentCorrection")), QVariant(QString()));
    // Six module states and the entry for the current correction.
    QCOMPARE(map.size(), 7);

    modules.horizon->state = QStringLiteral("changed");
    QSignalSpy changed(&host, &CCorrectionModuleHost::correctionOrModuleStateIsChanged);
    host.deserialize(empty, false);
    QCOMPARE(modules.horizon->state, QStringLiteral("levelled"));
    // Nothing was current before or after. A restored module state alone does not cause the
    // signal.
    QCOMPARE(changed.count(), 0);
}

// The signal depends on whether the current correction changes, not on how many modules are
// restored. A missing entry and an empty one differ: the first keeps the current correction, the
// second clears it.
void HostTest::deserializeCurrentCorrection_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("stored");    // "-": no current-correction entry
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("emissions");
    QTest::addColumn<int>("wrongIds");
    QTest::addColumn<int>("emissionsAgain"); // the same state applied a second time
    QTest::newRow("same current") << "Crop" << "Crop" << "Crop" << 0 << 0 << 0;
    QTest::newRow("none stays none") << kEmpty << "" << kEmpty << 0 << 0 << 0;
    QTest::newRow("another current") << "Crop" << "Keystoning" << "Keystoning" << 1 << 0 << 0;
    QTest::newRow("current cleared") << "Crop" << "" << kEmpty << 1 << 0 << 0;
    QTest::newRow("no entry keeps the current") << "Crop" << "-" << "Crop" << 0 << 0 << 0;
    // "Lens" never becomes current, so the second application again finds a stored id that differs
    // from the current one and emits again. "Keystoning" is already current by then and emits
    // nothing.
    QTest::newRow("unknown correction") << "Crop" << "Lens" << kEmpty << 1 << 1 << 1;
}

void HostTest::deserializeCurrentCorrection()
{
    QFETCH(QString, before);
    QFETCH(QString, stored);
    QFETCH(QString, after);
    QFETCH(int, emissions);
    QFETCH(int, wrongIds);
    QFETCH(int, emissionsAgain);
    CCorrectionModuleHost host;
    SixModules modules(host, nullptr);
    if (before != kEmpty)
        host.setCurrentModule(modules.byKey(before));

    QMap<QString, QVariant> map;
    // The module is given the state to be stored, serialized, and then moved on to "present", so
    // that a restore can be told from no restore.
    modules.keystoning->state = QStringLiteral("restored");
    map.insert(QStringLiteral("Keystoning"), modules.keystoning->serialize());
    modules.keystoning->state = QStringLiteral("present");
    if (stored != QLatin1String("-"))
        map.insert(QStringLiteral("CCorrectionModuleHostCurrentCorrection"), stored);

    // The signal comes after every module was restored.
    QStringList statesAtSignal;
    connect(&host, &CCorrectionModuleHost::correctionOrModuleStateIsChanged, this,
            [&] { statesAtSignal.append(modules.keystoning->state); });
    CRecordingLogger log;
    host.deserialize(hostState(map), false);
    QCOMPARE(host.currentCorrectionId(), after);
    // Expects "restored" once for each emission, and an empty list for none. A signal sent too
    // early would have recorded "present".
    QCOMPARE(statesAtSignal, QStringList(QVector<QString>(emissions, QStringLiteral("restored")).toList()));
    QCOMPARE(log.count(kWrongId), wrongIds);
    // The map has no entry for crop, and a module without an entry keeps its state.
    QCOMPARE(modules.crop->state, QStringLiteral("initial"));

    // Applies the same block again; the list of states keeps growing, hence the sum below.
    host.deserialize(hostState(map), false);
    QCOMPARE(statesAtSignal.size(), emissions + emissionsAgain);
}

// A block that cannot be read in full is refused as a whole, with one logged assertion, and the
// current correction stays.
void HostTest::damagedStateRefused()
{
    CCorrectionModuleHost host;
    SixModules modules(host, nullptr);
    host.setCurrentModule(modules.crop);
    modules.keystoning->state = QStringLiteral("kept");
    QByteArray state = host.serialize();
    // Cutting off half of the bytes ends the stream in the middle of the map.
    state.chop(state.size() / 2);
    CRecordingLogger log;
    host.deserialize(state, false);
    QCOMPARE(log.linesStartingWith(QStringLiteral("E ASSERT_X_RETURN")).size(), 1);
    QCOMPARE(host.currentCorrectionId(), QStringLiteral("Crop"));
    QCOMPARE(modules.keystoning->state, QStringLiteral("kept"));
}

// Cancel is refused in two situations: with no current module, and with one that became current
// without a saved state.
void HostTest::cancelWithoutSavedState()
{
    CUndoController &undo = Singleton<CUndoController>::instance();
    // The controller is shared by all tests, so the number of steps is compared with this one and
    // not with zero.
    const int steps = undo.undoStack()->count();
    CCorrectionModuleHost host;
    SixModules modules(host, nullptr);
    QVERIFY(!host.cancelCurrentCorrection());
    // setCurrentModule() alone leaves no state to return to. The refused cancel must keep the
    // module current and add no undo step.
    host.setCurrentModule(modules.distortion);
    QVERIFY(!host.cancelCurrentCorrection());
    QCOMPARE(host.currentModule(), modules.distortion);
    QCOMPARE(undo.undoStack()->count(), steps);
}

// An undo that makes keystoning current again takes the cancel copy before
// the modules are restored: cancel returns to the state from before the tool
// became current, the applied one, not to what the undo brought back.
void HostTest::cancelAfterAnUndoThatReopensTheTool()
{
    // Lives until the end: the history keeps calling what is registered.
    static CCorrectionModuleHost host;
    static QStringList journal;
    // The journal shows, further down, which state the cancel hands back to keystoning.
    static SixModules modules(host, &journal);
    CUndoController &undo = Singleton<CUndoController>::instance();
    undo.setApplicationInterface(TestApplication::instance());
    undo.registerObject(&host);
    // Drops what other tests left in the history, so that the baseline is the state the undos here
    // start from.
    undo.resetUndoStack();
    undo.createUndoCommand(QStringLiteral("baseline"));

    modules.keystoning->state = QStringLiteral("tool opened");
    host.processUserActionAndNotify(QStringLiteral("Keystoning"), QStringLiteral("SpecificCorrectionActivated"),
                                    QStringLiteral("RectangleCorrection"));
    undo.createUndoCommand(QStringLiteral("Activate rectangle correction"));
    modules.keystoning->state = QStringLiteral("points moved");
    undo.createUndoCommand(QStringLiteral("Point moved"));
    // The action closes the tool first. The step created after it therefore stores both "applied"
    // and that nothing is current.
    host.processUserActionAndNotify(QStringLiteral("Keystoning"), QStringLiteral("CorrectionApplyed"));
    modules.keystoning->state = QStringLiteral("applied");
    undo.createUndoCommand(QStringLiteral("Apply and close tool"));
    QCOMPARE(host.currentCorrectionId(), kEmpty);

    // Goes back from "applied" to the step "Point moved". Keystoning was current in that step, so
    // the undo opens the tool again.
    undo.undo();
    QCOMPARE(host.currentCorrectionId(), QStringLiteral("Keystoning"));
    QCOMPARE(modules.keystoning->state, QStringLiteral("points moved"));

    // Leaves only the entries that the cancel itself causes.
    journal.clear();
    host.processUserActionAndNotify(QStringLiteral("Keystoning"), QStringLiteral("CorrectionCancel"));
    QVERIFY2(journal.contains(QStringLiteral("Keystoning.restore(applied)")), qPrintable(journal.join(QLatin1Char('|'))));
    QCOMPARE(modules.keystoning->state, QStringLiteral("applied"));
    QCOMPARE(host.currentCorrectionId(), kEmpty);
    // In a QUndoStack the last executed step is at index() - 1. Cancel is recorded as a step of
    // its own and so can be undone.
    QCOMPARE(undo.undoStack()->text(undo.undoStack()->index() - 1), QStringLiteral("Cancel of Keystoning"));
    // Each busy state entered on the way has to be left again, or the count would stay above zero.
    QCOMPARE(undo.busyCounter(), 0);
}

// Three steps inside an open tool, then undo and redo in every order: cancel
// returns to the state from before the tool, whatever the undos and redos
// brought back while the tool stayed open, also when the module applies a
// restore only at its next output and the cancel comes first.
void HostTest::cancelAfterUndoAndRedoInsideTheTool_data()
{
    // Gives 24 rows: the empty sequence and the 11 possible ones of one to four moves, each with
    // and without deferring.
    QTest::addColumn<QString>("moves");
    QTest::addColumn<bool>("defers");
    for (const bool defers : {false, true})
        QTest::addRow("no undo%s", defers ? ", deferred" : "") << QString() << defers;
    // Every sequence of up to four undos (U) and redos (R) that the history allows.
    QStringList sequences{QString()};
    // Sequences of each length are made by adding one move to those one shorter. The new ones are
    // collected in a separate list, because the existing list is being iterated.
    for (int length = 1; length <= 4; ++length) {
        QStringList longer;
        for (const QString &before : qAsConst(sequences)) {
            // The list also holds the shorter sequences of earlier rounds; extending them again
            // would repeat rows.
            if (before.size() != length - 1)
                continue;
            for (const QChar move : {QLatin1Char('U'), QLatin1Char('R')}) {
                const QString sequence = before + move;
                // The number of tool moves still applied: 3 after the setup, 0 when only the
                // opening is left. A further undo would leave the tool, a further redo has nothing
                // to redo. "UR" goes 2, 3 and is kept; "UUUU" ends at -1 and "R" at 4, so both are
                // dropped.
                int index = 3;
                bool possible = true;
                for (const QChar step : sequence) {
                    index += step == QLatin1Char('U') ? -1 : 1;
                    possible = possible && index >= 0 && index <= 3;
                }
                if (!possible)
                    continue;
                longer << sequence;
                for (const bool defers : {false, true})
                    QTest::addRow("%s%s", qPrintable(sequence), defers ? ", deferred" : "") << sequence << defers;
            }
        }
        sequences << longer;
    }
}

void HostTest::cancelAfterUndoAndRedoInsideTheTool()
{
    QFETCH(QString, moves);
    QFETCH(bool, defers);
    // Lives until the end: the history keeps calling what is registered. Its
    // state replaces that of the earlier test's host under the same key.
    static CCorrectionModuleHost host;
    static SixModules modules(host, nullptr);
    // The function runs once for each row, but a static initializer runs only the first time, so
    // the objects are registered once.
    static const bool registered = [] {
        CUndoController &undo = Singleton<CUndoController>::instance();
        undo.setApplicationInterface(TestApplication::instance());
        undo.registerObject(&host);
        // With the engine's state in every step, undo and redo ask for a
        // new output and a deferring module waits for it.
        undo.registerObject(TestApplication::instance()->engine);
        return true;
    }();
    Q_UNUSED(registered)
    CUndoController &undo = Singleton<CUndoController>::instance();
    // The host and its modules survive from row to row; a fresh history keeps the steps of the
    // previous row out of this one.
    undo.resetUndoStack();
    modules.keystoning->defers = defers;
    // Set before the activation, because the copy for cancel is taken when the tool becomes
    // current. This is the state that must come back at the end.
    modules.keystoning->state = QStringLiteral("before the tool");
    undo.createUndoCommand(QStringLiteral("baseline"));
    host.processUserActionAndNotify(QStringLiteral("Keystoning"), QStringLiteral("SpecificCorrectionActivated"),
                                    QStringLiteral("RectangleCorrection"));
    // What the tool changes as it opens is inside the tool too.
    modules.keystoning->state = QStringLiteral("tool opened");
    undo.createUndoCommand(QStringLiteral("Activate rectangle correction"));
    // Three moves, which the starting index of 3 in the data function relies on.
    for (int step = 1; step <= 3; ++step) {
        modules.keystoning->state = QStringLiteral("move %1").arg(step);
        undo.createUndoCommand(QStringLiteral("Point moved"));
    }
    for (const QChar move : moves) {
        if (move == QLatin1Char('U'))
            undo.undo();
        else
            undo.redo();
        // The sequences never go back past the activation step, so the tool must stay open
        // throughout.
        QCOMPARE(host.currentCorrectionId(), QStringLiteral("Keystoning"));
    }
    QVERIFY(host.cancelCurrentCorrection());
    QCOMPARE(modules.keystoning->state, QStringLiteral("before the tool"));
    QCOMPARE(host.currentCorrectionId(), kEmpty);
}

// An Apply whose rendering is refused is taken back out of the history: the
// tool is current again with the points it could not apply, and cancel
// returns to the copy from when the tool became current (opened, or reopened
// by an undo), not to the refused state; undo and redo go on from there.
void HostTest::cancelAfterARefusedApplyTakenBackOut_data()
{
    QTest::addColumn<bool>("reopenedByAnUndo");
    QTest::newRow("tool opened") << false;
    QTest::newRow("tool reopened by an undo") << true;
}

void HostTest::cancelAfterARefusedApplyTakenBackOut()
{
    QFETCH(bool, reopenedByAnUndo);
    // Lives until the end: the history keeps calling what is registered. Its
    // state replaces that of the earlier tests' hosts under the same key.
    static CCorrectionModuleHost host;
    static SixModules modules(host, nullptr);
    static const bool registered = [] {
        Singleton<CUndoController>::instance().registerObject(&host);
        return true;
    }();
    Q_UNUSED(registered)
    CUndoController &undo = Singleton<CUndoController>::instance();
    undo.setApplicationInterface(TestApplication::instance());
    undo.resetUndoStack();
    const QString keystoning = QStringLiteral("Keystoning");
    // Closes the tool, sets the result and only then records the step, so that the step holds
    // both. A failing QCOMPARE in here returns from the lambda only, not from the test.
    auto apply = [&](const QString &state) {
        host.processUserActionAndNotify(keystoning, QStringLiteral("CorrectionApplyed"));
        modules.keystoning->state = state;
        undo.createUndoCommand(QStringLiteral("Apply and close tool"));
        QCOMPARE(host.currentCorrectionId(), kEmpty);
    };
    modules.keystoning->state = QStringLiteral("before the tool");
    undo.createUndoCommand(QStringLiteral("baseline"));
    host.processUserActionAndNotify(keystoning, QStringLiteral("SpecificCorrectionActivated"),
                                    QStringLiteral("RectangleCorrection"));
    modules.keystoning->state = QStringLiteral("tool opened");
    undo.createUndoCommand(QStringLiteral("Activate rectangle correction"));
    // The state that cancel must return to. It becomes "applied" when an undo reopens the tool, as
    // that was the state at that moment.
    QString copy = QStringLiteral("before the tool");
    if (reopenedByAnUndo) {
        apply(QStringLiteral("applied"));
        undo.undo();
        QCOMPARE(host.currentCorrectionId(), keystoning);
        copy = QStringLiteral("applied");
    }
    modules.keystoning->state = QStringLiteral("points crossed");
    // After an undo this new step replaces the undone Apply, so both rows go on with the same
    // history.
    undo.createUndoCommand(QStringLiteral("Point moved"));
    apply(QStringLiteral("refused"));
    const int refusedAt = undo.undoStack()->index();

    undo.removeLastStep();
    // The removal is complete when the call returns, not left for later.
    QVERIFY(!undo.isRemovingLastStep());
    QCOMPARE(undo.undoStack()->index(), refusedAt - 1);
    // Equal count and index mean that nothing can be redone: a plain undo would have left the
    // refused step there.
    QCOMPARE(undo.undoStack()->count(), undo.undoStack()->index());
    QCOMPARE(host.currentCorrectionId(), keystoning);
    QCOMPARE(modules.keystoning->state, QStringLiteral("points crossed"));
    // Undo and redo over the step before the refused one; the tool stays open, so the copy for
    // cancel must survive this too.
    undo.undo();
    QCOMPARE(modules.keystoning->state, QStringLiteral("tool opened"));
    QCOMPARE(host.currentCorrectionId(), keystoning);
    undo.redo();
    QCOMPARE(modules.keystoning->state, QStringLiteral("points crossed"));
    QCOMPARE(host.currentCorrectionId(), keystoning);

    QVERIFY(host.cancelCurrentCorrection());
    QCOMPARE(modules.keystoning->state, copy);
    QCOMPARE(host.currentCorrectionId(), kEmpty);
    QCOMPARE(undo.busyCounter(), 0);
}

// Tool points have to survive being written to and read from a stream inside a QVariant, as the
// state blocks do.
void HostTest::toolPointsStream()
{
    CCorrectionModuleHost host;
    const int id = QMetaType::type("ToolPoints");
    // The name must lead to the id of the vector type itself; an unregistered name would give the
    // id for an unknown type.
    QCOMPARE(id, qMetaTypeId<QVector<QPointF>>());
    const QVector<QPointF> points = {{0.25, 0.5}, {1, 2}};
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // QVariant can stream a type like this only if stream operators are registered for it.
        out << QVariant::fromValue(points);
    }
    QVariant read;
    // Neither stream sets a version, so both use the same default.
    QDataStream in(bytes);
    in >> read;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(read.value<QVector<QPointF>>(), points);
}

LNVO3_VIEW_TEST_MAIN(HostTest)
#include "tst_host.moc"
