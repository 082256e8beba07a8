#pragma once
// The application's one undo history of state snapshots, and the rules for
// when a step is recorded. Reached only as Singleton<CUndoController>::instance().
//
// A step is refused (silently) while the history is disabled (before the
// first resetUndoStack and after the application began to quit), while busy
// (an undo or redo replay, or a caller's compound change), without a process
// engine or a loaded picture, and while no object is registered. The first
// step accepted after resetUndoStack only records the baseline.
//
// The history has no undo limit. GUI thread only.

#include "CUndoCommand.h"
#include "Singleton.h"

#include <QtCore/QObject>
#include <QtWidgets/QUndoGroup>
#include <QtWidgets/QUndoStack>

class IApplicationInterface;

class CUndoController : public QObject, public Singleton<CUndoController>
{
    Q_OBJECT
public:
    CUndoController();
    ~CUndoController() override;

    // Not owned; no duplicate check, never removed: register objects that
    // outlive the history.
    void registerObject(ISerializableInterface *object);
    bool isRegistered(const ISerializableInterface *object) const;
    // Keeps the application's process engine; the first engine set stays.
    void setApplicationInterface(IApplicationInterface *application);

    void increaseBusyCounter();
    void decreaseBusyCounter();
    void increaseDragCounter();
    void decreaseDragCounter();
    int busyCounter() const { return m_busyCounter; }
    int dragCounter() const { return m_dragCounter; }

    // The one history; the window connects its canUndoChanged/canRedoChanged
    // and reads its undo text.
    QUndoStack *undoStack();

    // The edit as a step records it: every registered object's state.
    CUndoCommand::State captureState() const;
    // Hands a captured state back to the objects, as an undo does; the engine
    // reprocesses when its part differs from its present state. No step is
    // recorded meanwhile.
    void restoreState(const CUndoCommand::State &state, const QString &text = QString());
    // The same with the reprocessing flag given (an undo or redo knows it
    // from its two snapshots), to the given objects.
    void restoreState(const CUndoCommand::State &state, bool reprocess, const QString &text,
                      const QList<ISerializableInterface *> &objects);
    // While an undo, a redo or restoreState hands a state back: the whole
    // state from just before it began (what the history is leaving).
    bool isRestoring() const { return m_restoreDepth > 0; }
    const CUndoCommand::State &stateBeforeRestore() const { return m_stateBeforeRestore; }
    // While removeLastStep hands back the state from before the step taken
    // out: the state it leaves is one that was refused, no state to go back to.
    bool isRemovingLastStep() const { return m_removingLastStep; }

signals:
    // A step (or the baseline) is about to take the objects' state, after
    // every check that could refuse it: a change's side effects that belong
    // to the same step are made here. Synchronous, GUI thread.
    void stepAboutToBeRecorded();

public slots:
    void undo();
    void redo();
    void resetUndoStack();
    // Takes the last step back out of the history (when its processing failed).
    void removeLastStep();
    void createUndoCommand(const QString &sActionText);
    void createUndoCommand();
    // Takes ownership: the step is initialised from the one below and pushed
    // (where it may merge), or deleted when refused.
    void pushUndoCommand(CUndoCommand *command);
    // The after-state of the step below the index takes the objects' current
    // state (late engine output); nothing during a drag or while busy, and
    // nothing once an undo or redo moved the index: a state handed back is
    // the recorded one, so a position gives one state however it is reached.
    void onUpdateLastCommand();
    // Initialises only: the previous state is the after-state of the step
    // below the index (the baseline at index 0). No push, no ownership.
    void initializeCommand(CUndoCommand *command);
    void initializeCommand(CUndoCommand *command, const QMap<QString, QByteArray> &state);

private slots:
    void onAppAboutToQuit();

private:
    // The group's active stack; logs the assertion when there is none.
    QUndoStack *activeStack() const;
    static CUndoCommand *commandAt(QUndoStack *stack, int index);

    QUndoStack m_undoStack;
    QUndoGroup m_undoGroup;
    CUndoCommand::State m_lastState;
    int m_busyCounter = 0;
    int m_dragCounter = 0;
    int m_restoreDepth = 0;
    // The step below the index was recorded, not handed back, since the last push.
    bool m_lastStepRecorded = false;
    bool m_removingLastStep = false;
    CUndoCommand::State m_stateBeforeRestore;
    bool m_disabled = true;
    bool m_captureBaseline = false;
    IProcessEngine *m_engine = nullptr;
    QList<ISerializableInterface *> m_objects;
};
