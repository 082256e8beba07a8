#pragma once
// One step of the undo history: the serialised state of every registered
// object before the step and after it. It records no operation; undo and
// redo hand one of the two snapshots back to the objects.
//
// Created by the controller (or by a caller that gives it to
// CUndoController::pushUndoCommand), owned by the QUndoStack once pushed.
// GUI thread only.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtWidgets/QUndoCommand>

class IProcessEngine;
class ISerializableInterface;

class CUndoCommand : public QUndoCommand
{
public:
    using State = QMap<QString, QByteArray>;

    explicit CUndoCommand(const QString &text);
    ~CUndoCommand() override;

    void undo() override;
    // The first call only clears the skip-first-redo flag: QUndoStack::push
    // redoes every pushed step, and the objects already are in its after-state.
    void redo() override;
    int id() const override;
    // Accepts a newer step whose after-state equals this one's, so a step
    // that changed nothing leaves no trace.
    bool mergeWith(const QUndoCommand *other) override;

    // The engine and the objects are not owned; they outlive every step.
    virtual void initialize(IProcessEngine *engine, const QList<ISerializableInterface *> &objects,
                            const State &previousState);
    virtual void updateCurrentState();
    virtual void setSkipped(bool skipped);
    virtual State &currentState();
    virtual State &previousState();
    // Takes over the after-state of a newer step of the same edit.
    virtual void copyCurrentState(const CUndoCommand *other);

    const State &currentState() const { return m_currentState; }
    const State &previousState() const { return m_previousState; }
    IProcessEngine *processEngine() const { return m_engine; }
    const QList<ISerializableInterface *> &objects() const { return m_objects; }
    bool isSkipped() const { return m_skipped; }

private:
    void capture();
    bool isReprocessingNeeded(bool isUndo) const;
    void restore(const State &state, bool reprocess);

    State m_previousState;
    State m_currentState;
    IProcessEngine *m_engine = nullptr;
    QList<ISerializableInterface *> m_objects;
    bool m_skipped = false;
    bool m_skipFirstRedo = true;
};
