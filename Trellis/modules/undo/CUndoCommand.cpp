/*
 * Keeps two snapshots, each mapping an object's key to its serialised bytes, and replays one of
 * them through the undo controller. initialize() must run before the step is pushed: it sets the
 * engine, the objects and the before-state, then captures the after-state from the live objects.
 * Later captures replace just the after-state. A skipped step still moves the stack's index but
 * restores nothing.
 */
#include "CUndoCommand.h"

#include "CUndoController.h"
#include "IProcessEngine.h"
#include "ISerializableInterface.h"
#include "Log.h"

namespace {
// QUndoStack offers a pushed step for merging only if its id equals that of the step below and is
// not -1, so all steps share this one.
constexpr int kUndoCommandId = 1;
}

CUndoCommand::CUndoCommand(const QString &text) : QUndoCommand(text) {}

CUndoCommand::~CUndoCommand() = default;

void CUndoCommand::undo()
{
    if (m_skipped)
        return;
    restore(m_previousState, isReprocessingNeeded(true));
}

void CUndoCommand::redo()
{
    if (m_skipped)
        return;
    if (m_skipFirstRedo) {
        m_skipFirstRedo = false;
        return;
    }
    restore(m_currentState, isReprocessingNeeded(false));
}

int CUndoCommand::id() const
{
    return kUndoCommandId;
}

bool CUndoCommand::mergeWith(const QUndoCommand *other)
{
    const auto *command = dynamic_cast<const CUndoCommand *>(other);
    if (!command) {
        ASSERT(false);
        return false;
    }
    return m_currentState == command->m_currentState;
}

void CUndoCommand::initialize(IProcessEngine *engine, const QList<ISerializableInterface *> &objects,
                              const State &previousState)
{
    m_engine = engine;
    m_objects = objects;
    m_previousState = previousState;
    capture();
}

void CUndoCommand::updateCurrentState()
{
    capture();
}

void CUndoCommand::setSkipped(bool skipped)
{
    m_skipped = skipped;
}

CUndoCommand::State &CUndoCommand::currentState()
{
    return m_currentState;
}

CUndoCommand::State &CUndoCommand::previousState()
{
    return m_previousState;
}

void CUndoCommand::copyCurrentState(const CUndoCommand *other)
{
    if (other)
        m_currentState = other->m_currentState;
}

void CUndoCommand::capture()
{
    // Emptied first so no stale key survives; if two objects share a key, the later one wins.
    m_currentState.clear();
    for (ISerializableInterface *object : qAsConst(m_objects))
        m_currentState.insert(object->key(), object->serialize());
}

bool CUndoCommand::isReprocessingNeeded(bool isUndo) const
{
    if (!m_engine) {
        ASSERT(false);
        return false;
    }
    const QString key = m_engine->key();
    if (m_previousState.contains(key) && m_currentState.contains(key))
        return m_engine->isImageProcessingNeeded(m_previousState.value(key), m_currentState.value(key));
    // With the engine in just one snapshot there is nothing to compare, so reprocessing depends on
    // whether the state being restored holds it. After an empty before-state, undo gives false and
    // redo true.
    return (isUndo ? m_previousState : m_currentState).contains(key);
}

void CUndoCommand::restore(const State &state, bool reprocess)
{
    CUndoController::instance().restoreState(state, reprocess, text(), m_objects);
}
