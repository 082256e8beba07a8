// The undo history: when steps are recorded or refused, how they chain and
// merge, what undo and redo hand back to the objects, taking the last step
// back out, late engine output, and the nesting counters.
#include "UndoTestSupport.h"

#include "RecordingLogger.h"

#include <memory>

using namespace UndoTest;

namespace {

// Tells whether the history deleted it.
class CountedCommand : public CUndoCommand
{
public:
    // `deleted` stays the caller's: it must outlive the command, because the destructor writes
    // through it whenever the history lets the command go.
    CountedCommand(const QString &text, int *deleted) : CUndoCommand(text), m_deleted(deleted) {}
    ~CountedCommand() override { ++*m_deleted; }

private:
    int *m_deleted;
};

// The state entry that reprocessFlag() adds to or removes from the two snapshots to steer whether
// the engine is asked.
const QString kEngineKey = QStringLiteral("ProcessEngine");

} // namespace

// All tests share the one controller of the process, and Qt Test runs the slots in declaration
// order, so state left by one test reaches the next. Most tests therefore open with h->start() for
// a fresh baseline. That call does not reset the objects' values, so a test that depends on a
// particular baseline sets them first.
class TestUndoHistory : public QObject
{
    Q_OBJECT

    CUndoController &controller() { return CUndoController::instance(); }
    QUndoStack *stack() { return controller().undoStack(); }

    // Made once for all tests: the controller keeps plain pointers to the engine and the two
    // objects and never unregisters them, so a second History would register its objects beside
    // the first ones.
    std::unique_ptr<History> h;

private slots:
    void initTestCase() { h.reset(new History); }

    // Runs first: the controller starts disabled.
    void nothingBeforeTheFirstReset()
    {
        // The refused step must not count as the baseline either. The baseline is taken only after
        // the reset below, when the value is still 1.
        h->first.value = 1;
        controller().createUndoCommand(QStringLiteral("Edit"));
        QCOMPARE(stack()->count(), 0);

        controller().resetUndoStack();
        // With a text too, the first step after a reset only records the baseline.
        controller().createUndoCommand(QStringLiteral("Edit"));
        QCOMPARE(stack()->count(), 0);
        // Baseline 1, then an edit to 2: the first real step must run from 1 to 2, which shows
        // that the text "Edit" above was used up by the baseline and gave no step of its own.
        h->first.value = 2;
        controller().createUndoCommand(QStringLiteral("Second edit"));
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(History::valueIn(h->step(0)->previousState(), QStringLiteral("First")), QVariant(1));
        QCOMPARE(History::valueIn(h->step(0)->currentState(), QStringLiteral("First")), QVariant(2));
        // Pushing a step restores nothing: the objects already are in its after-state.
        QVERIFY(h->first.restores.isEmpty());
        // QUndoStack::push() calls redo() on the command at once, so a step has to let its first
        // redo() pass without restoring. Otherwise each new edit would be handed back to the
        // objects and the engine.
        QVERIFY(h->engine.reprocessFlags.isEmpty());
    }

    void theGroupRoutesToTheOneStack()
    {
        // Set before start(), because start() captures the baseline; the undo below must come back
        // to this 0.
        h->first.value = 0;
        h->start();
        h->first.value = 3;
        controller().createUndoCommand(QStringLiteral("Edit"));
        QCOMPARE(stack()->undoText(), QStringLiteral("Edit"));
        QVERIFY(stack()->canUndo());
        controller().undo();
        QCOMPARE(h->first.value, QVariant(0));
        QVERIFY(stack()->canRedo());
        controller().redo();
        QCOMPARE(h->first.value, QVariant(3));
        // Nothing left to redo: a no-op, not a crash.
        controller().redo();
        // The index is still above the single step, so the surplus redo moved nothing.
        QCOMPARE(stack()->index(), 1);
    }

    void stepsChainAndEqualStepsMerge()
    {
        h->first.value = 0;
        h->second.value = 0;
        h->start();
        h->first.value = 10;
        controller().createUndoCommand(QStringLiteral("A"));
        h->second.value = 20;
        controller().createUndoCommand(QStringLiteral("B"));
        QCOMPARE(stack()->count(), 2);
        QCOMPARE(History::valueIn(h->step(0)->previousState(), QStringLiteral("First")), QVariant(0));
        // Each before-state is the after-state of the step below, not a new capture.
        QCOMPARE(h->step(1)->previousState(), h->step(0)->currentState());
        QCOMPARE(History::valueIn(h->step(1)->currentState(), QStringLiteral("Second")), QVariant(20));

        // Nothing changed since "B", so this step's before- and after-state are equal. It must
        // leave neither a third entry nor its own text behind.
        controller().createUndoCommand(QStringLiteral("C"));
        QCOMPARE(stack()->count(), 2);
        QCOMPARE(stack()->undoText(), QStringLiteral("B"));
    }

    // "Reset All" is treated by its text: as the first step of an empty history it is dropped,
    // while above another step it is recorded like any edit.
    void resetAllOnAnEmptyStackRecordsNothing()
    {
        h->start();
        h->first.value = 5;
        controller().createUndoCommand(QStringLiteral("Reset All"));
        QCOMPARE(stack()->count(), 0);
        // The value is still 5 from the dropped reset. The baseline was not moved by that refusal,
        // so this step has a change to record and gives the history its first entry.
        controller().createUndoCommand(QStringLiteral("Edit"));
        h->first.value = 6;
        controller().createUndoCommand(QStringLiteral("Reset All"));
        QCOMPARE(stack()->count(), 2);
        QCOMPARE(stack()->undoText(), QStringLiteral("Reset All"));
    }

    // The `assertions` column is the number of logged assertion lines expected. Only an empty text
    // is reported; the other refusals are silent.
    void refusedSteps_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("assertions");
        QTest::newRow("while busy") << "busy" << "Edit" << 0;
        QTest::newRow("without a picture") << "picture" << "Edit" << 0;
        QTest::newRow("after the application began to quit") << "quit" << "Edit" << 0;
        QTest::newRow("empty text") << "" << "" << 1;
    }
    void refusedSteps()
    {
        QFETCH(QString, reason);
        QFETCH(QString, text);
        QFETCH(int, assertions);
        CRecordingLogger logger;
        h->start();
        // The state has to differ from the baseline, or a step missing below could be put down to
        // equal states instead of the refusal under test.
        h->first.value = h->first.value.toInt() + 1;
        // The quit handler is a private slot, so it is called by name through the meta-object.
        // Caller and controller share a thread, so the call is direct and has taken effect before
        // the step below is tried.
        if (reason == QLatin1String("busy"))
            controller().increaseBusyCounter();
        else if (reason == QLatin1String("picture"))
            h->engine.pictureLoaded = false;
        else if (reason == QLatin1String("quit"))
            QVERIFY(QMetaObject::invokeMethod(&controller(), "onAppAboutToQuit"));

        controller().createUndoCommand(text);
        QCOMPARE(stack()->count(), 0);
        QCOMPARE(logger.count(QStringLiteral("ASSERT in ")), assertions);
        // The empty-text row sets up no condition that would refuse a ready-made command, so the
        // push is tried only in the other rows.
        if (!text.isEmpty()) {
            int deleted = 0;
            // pushUndoCommand() owns the command even when it refuses it. A count of exactly 1
            // rules out both a leak and a second deletion.
            controller().pushUndoCommand(new CountedCommand(text, &deleted));
            QCOMPARE(stack()->count(), 0);
            QCOMPARE(deleted, 1);
        }
        if (reason == QLatin1String("busy"))
            controller().decreaseBusyCounter();
        // A new history takes steps again.
        h->start();
        // This matters most after the quit row: the reset inside start() must enable the history
        // again, and the baseline it takes must not swallow this edit.
        h->first.value = h->first.value.toInt() + 1;
        controller().createUndoCommand(QStringLiteral("Edit"));
        QCOMPARE(stack()->count(), 1);
    }

    // The restore hands each object its bytes with the step's text and the
    // engine's answer, and whatever the objects do meanwhile records nothing.
    void undoAndRedoRestoreTheSnapshots()
    {
        h->engine.parameters = 0;
        h->first.value = 0;
        h->start();
        h->engine.parameters = 1;
        h->first.value = 41;
        controller().createUndoCommand(QStringLiteral("Edit"));
        // The engine's answer is false for the undo and true for the redo, so the flag the objects
        // receive can be told apart from a constant.
        h->engine.processingNeeded = false;
        // Stands in for an object that reacts to its restored state by changing another one and
        // asking for a step. The busy counter, raised during the replay, is what refuses that
        // step. A failing QVERIFY leaves only the lambda, but the test is still marked as failed.
        h->first.onRestore = [this] {
            QVERIFY(controller().busyCounter() > 0);
            h->second.value = 77;
            controller().createUndoCommand(QStringLiteral("Reaction"));
        };

        controller().undo();
        QCOMPARE(h->first.value, QVariant(0));
        QCOMPARE(h->engine.parameters, QVariant(0));
        QCOMPARE(h->first.restores.size(), 1);
        QCOMPARE(h->first.restores[0].text, QStringLiteral("Edit"));
        QCOMPARE(h->first.restores[0].reprocess, false);
        // The engine is asked from the before-state to the after-state, in both directions.
        QCOMPARE(h->engine.asked.size(), 1);
        QCOMPARE(h->engine.asked[0], qMakePair(QVariant(0), QVariant(1)));
        // Had the reaction been recorded, the count or the index would differ; a push at index 0
        // would also have deleted the step that is about to be redone.
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(stack()->index(), 0);
        QCOMPARE(controller().busyCounter(), 0);

        h->engine.processingNeeded = true;
        controller().redo();
        QCOMPARE(h->first.value, QVariant(41));
        QCOMPARE(h->engine.parameters, QVariant(1));
        QCOMPARE(h->first.restores.last().reprocess, true);
        QCOMPARE(h->engine.asked.last(), qMakePair(QVariant(0), QVariant(1)));
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(controller().busyCounter(), 0);
        // Drops the onRestore hook as well, which would otherwise fire during restores in later
        // tests.
        h->clearRecords();
        h->engine.processingNeeded = true;
    }

    // The flag follows from where the engine's entry is found. In both snapshots the engine
    // decides (false here); only in the snapshot being restored gives true; only in the other, or
    // in neither, gives false. The restored snapshot is the before-state for an undo and the
    // after-state for a redo. Without an engine the flag is false.
    void reprocessFlag_data()
    {
        QTest::addColumn<bool>("withEngine");
        QTest::addColumn<bool>("inBefore");
        QTest::addColumn<bool>("inAfter");
        QTest::addColumn<bool>("undo");
        QTest::addColumn<bool>("flag");
        QTest::newRow("in both, undo: the engine's answer") << true << true << true << true << false;
        QTest::newRow("in both, redo: the engine's answer") << true << true << true << false << false;
        QTest::newRow("only in the restored state, undo") << true << true << false << true << true;
        QTest::newRow("only in the restored state, redo") << true << false << true << false << true;
        QTest::newRow("only in the other state") << true << false << true << true << false;
        QTest::newRow("in neither") << true << false << false << true << false;
        QTest::newRow("no engine") << false << true << true << true << false;
    }
    void reprocessFlag()
    {
        QFETCH(bool, withEngine);
        QFETCH(bool, inBefore);
        QFETCH(bool, inAfter);
        QFETCH(bool, undo);
        QFETCH(bool, flag);
        CRecordingLogger logger;
        h->clearRecords();
        // With the engine answering false, a true flag can only come from the rule for an entry
        // missing on one side.
        h->engine.processingNeeded = false;
        CUndoCommand::State before{{QStringLiteral("First"), streamed({{QStringLiteral("value"), 1}})}};
        if (inBefore)
            before.insert(kEngineKey, streamed({{QStringLiteral("parameters"), 1}}));
        CUndoCommand command(QStringLiteral("Step"));
        command.initialize(withEngine ? &h->engine : nullptr, {&h->first}, before);
        // The after-state is edited in place after initialize(), so that the row alone decides
        // whether it holds the engine's entry.
        command.currentState().remove(kEngineKey);
        if (inAfter)
            command.currentState().insert(kEngineKey, streamed({{QStringLiteral("parameters"), 2}}));

        // The command is driven directly, without a stack. Its first redo() stands for the one a
        // push makes and restores nothing, so the redo rows need a second call; either way exactly
        // one restore is expected.
        if (undo) {
            command.undo();
        } else {
            command.redo();
            command.redo();
        }
        QCOMPARE(h->first.restores.size(), 1);
        QCOMPARE(h->first.restores[0].reprocess, flag);
        // The engine can compare only when both snapshots hold its entry; in the other rows it
        // must not be asked at all.
        QCOMPARE(h->engine.asked.size(), withEngine && inBefore && inAfter ? 1 : 0);
        QCOMPARE(logger.count(QStringLiteral("ASSERT in ")), withEngine ? 0 : 1);
        // The engine is shared by all tests, so its default answer is put back.
        h->engine.processingNeeded = true;
        h->clearRecords();
    }

    void skippedStepRestoresNothing()
    {
        h->clearRecords();
        CUndoCommand command(QStringLiteral("Step"));
        const CUndoCommand::State before{{QStringLiteral("First"), streamed({{QStringLiteral("value"), 8}})}};
        command.initialize(&h->engine, {&h->first}, before);
        command.setSkipped(true);
        command.undo();
        command.redo();
        // The second redo() is the telling one: the first would restore nothing even for a step
        // that is not skipped.
        command.redo();
        QVERIFY(h->first.restores.isEmpty());
        QCOMPARE(controller().busyCounter(), 0);
    }

    void removeLastStep_data()
    {
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("stepsLeft");
        QTest::newRow("one step") << 1 << 0;
        QTest::newRow("two steps") << 2 << 1;
        QTest::newRow("three steps") << 3 << 2;
    }
    void removeLastStep()
    {
        QFETCH(int, steps);
        QFETCH(int, stepsLeft);
        h->first.value = 0;
        h->start();
        // Step i sets the value to i, so the value equals the number of steps in effect. With
        // three steps, removing the last must leave count, index and value all at 2.
        for (int i = 1; i <= steps; ++i) {
            h->first.value = i;
            controller().createUndoCommand(QStringLiteral("Step %1").arg(i));
        }
        QCOMPARE(stack()->count(), steps);

        controller().removeLastStep();
        QCOMPARE(stack()->count(), stepsLeft);
        QCOMPARE(stack()->index(), stepsLeft);
        // The objects are in the state after the step that is now last.
        QCOMPARE(h->first.value, QVariant(stepsLeft));
        // The remaining steps must still replay: with two left, undo gives 1 and redo gives 2
        // again. With none left the value is the baseline, 0.
        if (stepsLeft > 0) {
            QCOMPARE(stack()->undoText(), QStringLiteral("Step %1").arg(stepsLeft));
            controller().undo();
            QCOMPARE(h->first.value, QVariant(stepsLeft - 1));
            controller().redo();
            QCOMPARE(h->first.value, QVariant(stepsLeft));
        }
        // Removing from an empty history does nothing.
        controller().resetUndoStack();
        controller().removeLastStep();
        QCOMPARE(stack()->count(), 0);
    }

    // Late engine output (or output of a change made while busy) must not
    // rewrite a finished step.
    void lateOutputUpdatesTheLastStep_data()
    {
        // `expected` is the value found in the step's after-state: 99 when the late output was
        // taken in, 1 when the step kept what it recorded.
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("expected");
        QTest::newRow("after the drag") << "dragEnded" << 99;
        QTest::newRow("during a drag") << "drag" << 1;
        QTest::newRow("while busy") << "busy" << 1;
        QTest::newRow("at the bottom of the history") << "undone" << 1;
        QTest::newRow("after an undo and a redo") << "undone, redone" << 1;
    }
    void lateOutputUpdatesTheLastStep()
    {
        QFETCH(QString, condition);
        QFETCH(int, expected);
        h->first.value = 0;
        h->start();
        h->first.value = 1;
        controller().createUndoCommand(QStringLiteral("Edit"));
        // Conditions are matched by prefix and suffix: "undone, redone" passes both tests and
        // "undone" only the first. Likewise "drag" and "dragEnded" both raise the drag counter
        // below, and only the latter lowers it again.
        if (condition.startsWith(QLatin1String("undone")))
            controller().undo();
        if (condition.endsWith(QLatin1String("redone")))
            controller().redo();
        // Plays the late output. It comes after any undo and redo, so that a replay cannot
        // overwrite it.
        h->first.value = 99;
        if (condition.startsWith(QLatin1String("drag")))
            controller().increaseDragCounter();
        if (condition == QLatin1String("dragEnded"))
            controller().decreaseDragCounter();
        if (condition == QLatin1String("busy"))
            controller().increaseBusyCounter();

        controller().onUpdateLastCommand();
        QCOMPARE(History::valueIn(h->step(0)->currentState(), QStringLiteral("First")), QVariant(expected));
        // Only the after-state may be updated; the before-state and the text belong to the step as
        // it was recorded.
        QCOMPARE(History::valueIn(h->step(0)->previousState(), QStringLiteral("First")), QVariant(0));
        QCOMPARE(h->step(0)->text(), QStringLiteral("Edit"));
        // The "drag" and "busy" rows leave their counter raised, and the next row needs it back at
        // zero; that is left to the reset.
        controller().resetUndoStack();
    }

    void counterBelowZero_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("busy counter") << true;
        QTest::newRow("drag counter") << false;
    }
    void counterBelowZero()
    {
        QFETCH(bool, busy);
        CRecordingLogger logger;
        controller().resetUndoStack();
        busy ? controller().decreaseBusyCounter() : controller().decreaseDragCounter();
        const QStringList lines = logger.linesStartingWith(QStringLiteral("E ASSERT_X in "));
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].endsWith(QStringLiteral(": Bug!!!")));
        // The counter is reported but not clamped: 0 goes to -1, and one increase brings it back
        // to 0.
        QCOMPARE(busy ? controller().busyCounter() : controller().dragCounter(), -1);
        // Still counted below zero: a balanced pair leaves it there.
        busy ? controller().increaseBusyCounter() : controller().increaseDragCounter();
        QCOMPARE(busy ? controller().busyCounter() : controller().dragCounter(), 0);
        controller().resetUndoStack();
    }

    void initializeOnlyInitializes()
    {
        h->first.value = 0;
        h->start();
        h->first.value = 1;
        controller().createUndoCommand(QStringLiteral("Edit"));
        // Not recorded as a step, so the prepared command must run from 1, the after-state of
        // "Edit", to 2, the objects' present state.
        h->first.value = 2;

        // A command on the stack frame: initialising takes no ownership.
        CUndoCommand command(QStringLiteral("Prepared"));
        controller().initializeCommand(&command);
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(command.previousState(), h->step(0)->currentState());
        QCOMPARE(History::valueIn(command.currentState(), QStringLiteral("First")), QVariant(2));

        // A state passed in replaces the lookup in the history: the before-state is 7, although
        // the step below the index ends at 1.
        const CUndoCommand::State given{{QStringLiteral("First"), streamed({{QStringLiteral("value"), 7}})}};
        controller().initializeCommand(&command, given);
        QCOMPARE(command.previousState(), given);
        QCOMPARE(stack()->count(), 1);

        // At the bottom of the history the before-state is the baseline.
        controller().undo();
        // "Edit" is still on the stack, but now above the index. The lookup goes by the index and
        // not by the count, so it finds the baseline value 0.
        controller().initializeCommand(&command);
        QCOMPARE(History::valueIn(command.previousState(), QStringLiteral("First")), QVariant(0));
        controller().resetUndoStack();
    }

    // A command of another kind below the index: the new step still starts
    // from the last step of ours and undoes to it.
    void stepAboveAForeignCommand()
    {
        h->first.value = 0;
        h->start();
        h->first.value = 1;
        controller().createUndoCommand(QStringLiteral("Edit"));
        // Pushed straight onto the stack, past the controller. It holds no snapshots, so it cannot
        // supply a before-state.
        stack()->push(new QUndoCommand(QStringLiteral("Foreign")));
        h->first.value = 2;
        controller().createUndoCommand(QStringLiteral("Second edit"));
        QCOMPARE(stack()->count(), 3);
        // The entries are now "Edit" at 0, "Foreign" at 1 and "Second edit" at 2; the search for a
        // before-state has to pass over 1 and stop at 0.
        QCOMPARE(h->step(2)->previousState(), h->step(0)->currentState());
        QCOMPARE(History::valueIn(h->step(2)->currentState(), QStringLiteral("First")), QVariant(2));
        controller().undo();
        QCOMPARE(h->first.value, 1);

        // Only a foreign command below: the baseline.
        controller().resetUndoStack();
        h->first.value = 0;
        h->start();
        stack()->push(new QUndoCommand(QStringLiteral("Foreign")));
        h->first.value = 3;
        controller().createUndoCommand(QStringLiteral("Edit"));
        // Index 1 is the new step, above the foreign command at 0. With no step of ours below, its
        // before-state falls back to the baseline taken by start().
        QCOMPARE(History::valueIn(h->step(1)->previousState(), QStringLiteral("First")), QVariant(0));
        controller().resetUndoStack();
    }
};

LNVO3_VIEW_TEST_MAIN(TestUndoHistory)
#include "tst_undoHistory.moc"
