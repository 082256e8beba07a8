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
    // state (late engine output); nothing during a drag or while busy.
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
    bool m_disabled = true;
    bool m_captureBaseline = false;
    IProcessEngine *m_engine = nullptr;
    QList<ISerializableInterface *> m_objects;
};
