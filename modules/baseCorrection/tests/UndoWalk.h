#pragma once
// Walks an edit history end to end: runs each step, keeps the state it left,
// then undoes every step and redoes it again, comparing each state reached
// with the one recorded. The state is a text, so a failure shows both.
#include "CUndoController.h"
#include "DelayedCall.h"
#include "IProcessEngine.h"
#include "SerializableUiImpl.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QVector>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <functional>

// The form around the panes, as the main window is: registered with the
// undo history, it carries the panes' form states.
class FormWindow : public QWidget, public SerializableUiImpl
{
public:
    FormWindow() { setProperty("GUID", QStringLiteral("{7C1E52A4-test-form-window}")); }
    QByteArray serializeOwnState() override { return QByteArray(); }
    void deserializeOwnState(const QByteArray &, bool, const QString &) override {}
    QWidget *widget() override { return this; }
    const QWidget *widget() const override { return this; }
};

namespace UndoWalk {

// Waits until the engine has no work and none comes within its coalescing
// delay (a change reprocesses 200 ms after it was made).
inline bool settle(const IProcessEngine *engine)
{
    // The worker posts its reports before it counts as idle: taken in first,
    // as a rendering's last report schedules the engine's late output.
    QObject *notices = const_cast<IProcessEngine *>(engine)->asQObject();
    const auto idle = [engine, notices] {
        if (engine->isProcessingActive() || engine->hasTasksForProcessing())
            return false;
        QCoreApplication::sendPostedEvents();
        return !engine->isProcessingActive() && !engine->hasTasksForProcessing()
               && (!notices
                   || (!CDelayedCall::isActive(notices, "reprocessImageAfterChangeCEParameter")
                       && !CDelayedCall::isActive(notices, "transformOutParamsChanged")));
    };
    for (int round = 0; round < 100; ++round) {
        if (!QTest::qWaitFor(idle, 60000))
            return false;
        QTest::qWait(300);
        if (idle())
            return true;
    }
    return false;
}

struct Step
{
    QString text; // the history entry the step records
    std::function<void()> run;
};

// What a step or a replay started, finished: when it changed the engine's
// parameters, a new preview (`previews` counts them; a loaded machine can
// stretch the engine's coalescing delay past any idle check), then the
// engine idle, then `after` (late results reaching the modules).
struct Engine
{
    IProcessEngine *engine = nullptr;
    std::function<int()> previews;
    std::function<void()> after;

    bool run(const std::function<void()> &action) const
    {
        const QByteArray before = engine->serialize();
        const int seen = previews();
        action();
        if (engine->serialize() != before && !QTest::qWaitFor([&] { return previews() > seen; }, 20000))
            qWarning("no preview after a change of the engine's parameters");
        const bool idle = settle(engine);
        if (after)
            after();
        return idle;
    }
};

// Starts from a fresh history with a baseline.
inline bool walk(const QVector<Step> &steps, const std::function<QString()> &state, const Engine &engine)
{
    CUndoController &undo = CUndoController::instance();
    QUndoStack *stack = undo.undoStack();
    if (!engine.run([&undo] {
            undo.resetUndoStack();
            undo.createUndoCommand(QStringLiteral("baseline"));
        }))
        return false;
    QStringList states{state()};
    for (const Step &step : steps) {
        const int before = stack->count();
        if (!engine.run(step.run))
            return false;
        // A step that leaves the engine's parameters alone may record its
        // entry from a delayed call, which a loaded machine holds back.
        QTest::qWaitFor([&] { return stack->count() > before; }, 20000);
        const QString recorded = stack->count() > 0 ? stack->text(stack->count() - 1) : QString();
        if (stack->count() != before + 1 || recorded != step.text) {
            qWarning().noquote() << "step" << step.text << "recorded" << stack->count() - before << "entries, last"
                                 << recorded;
            return false;
        }
        states << state();
        if (states.last() == states.at(states.size() - 2)) {
            qWarning().noquote() << "step" << step.text << "changed nothing:" << states.last();
            return false;
        }
    }
    for (int i = steps.size(); i > 0; --i) {
        if (!engine.run([&undo] { undo.undo(); }))
            return false;
        if (state() != states.at(i - 1)) {
            qWarning().noquote() << "undo of" << steps.at(i - 1).text << "\n  gives   " << state() << "\n  expected"
                                 << states.at(i - 1);
            return false;
        }
    }
    for (int i = 1; i <= steps.size(); ++i) {
        if (!engine.run([&undo] { undo.redo(); }))
            return false;
        if (state() != states.at(i)) {
            qWarning().noquote() << "redo of" << steps.at(i - 1).text << "\n  gives   " << state() << "\n  expected"
                                 << states.at(i);
            return false;
        }
    }
    return true;
}

} // namespace UndoWalk
