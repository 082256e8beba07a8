#include "CUndoController.h"

#include "IApplicationInterface.h"
#include "IProcessEngine.h"
#include "ISerializableInterface.h"
#include "Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QScopedValueRollback>

#include <algorithm>

namespace {
const char *const kCounterBug = "Bug!!!";
}

CUndoController::CUndoController()
{
    // Made active without joining the group's list: the group only routes
    // undo, redo and their availability to this one stack.
    m_undoGroup.setActiveStack(&m_undoStack);
    m_undoStack.setUndoLimit(0);
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &CUndoController::onAppAboutToQuit);
}

CUndoController::~CUndoController()
{
    m_undoGroup.setActiveStack(nullptr);
}

void CUndoController::registerObject(ISerializableInterface *object)
{
    if (object)
        m_objects.append(object);
}

bool CUndoController::isRegistered(const ISerializableInterface *object) const
{
    return std::find(m_objects.cbegin(), m_objects.cend(), object) != m_objects.cend();
}

void CUndoController::setApplicationInterface(IApplicationInterface *application)
{
    if (!m_engine && application)
        m_engine = application->processEngine();
}

void CUndoController::increaseBusyCounter()
{
    ++m_busyCounter;
}

void CUndoController::decreaseBusyCounter()
{
    ASSERT_X(m_busyCounter > 0, QString::fromLatin1(kCounterBug));
    --m_busyCounter;
}

void CUndoController::increaseDragCounter()
{
    ++m_dragCounter;
}

void CUndoController::decreaseDragCounter()
{
    ASSERT_X(m_dragCounter > 0, QString::fromLatin1(kCounterBug));
    --m_dragCounter;
}

QUndoStack *CUndoController::undoStack()
{
    return &m_undoStack;
}

CUndoCommand::State CUndoController::captureState() const
{
    CUndoCommand::State state;
    for (ISerializableInterface *object : m_objects)
        state.insert(object->key(), object->serialize());
    return state;
}

void CUndoController::restoreState(const CUndoCommand::State &state, const QString &text)
{
    bool reprocess = false;
    if (m_engine) {
        const auto target = state.constFind(m_engine->key());
        if (target != state.cend())
            reprocess = m_engine->isImageProcessingNeeded(m_engine->serialize(), target.value());
    }
    restoreState(state, reprocess, text, m_objects);
}

void CUndoController::restoreState(const CUndoCommand::State &state, bool reprocess, const QString &text,
                                   const QList<ISerializableInterface *> &objects)
{
    // Changes the objects make while restoring must not record steps of their own.
    if (m_restoreDepth++ == 0)
        m_stateBeforeRestore = captureState();
    increaseBusyCounter();
    for (ISerializableInterface *object : objects) {
        const auto it = state.constFind(object->key());
        if (it != state.constEnd())
            object->deserialize(it.value(), reprocess, text);
    }
    decreaseBusyCounter();
    if (--m_restoreDepth == 0)
        m_stateBeforeRestore.clear();
}

void CUndoController::undo()
{
    if (m_undoGroup.canUndo()) {
        m_lastStepRecorded = false;
        m_undoGroup.undo();
    }
}

void CUndoController::redo()
{
    if (m_undoGroup.canRedo()) {
        m_lastStepRecorded = false;
        m_undoGroup.redo();
    }
}

void CUndoController::resetUndoStack()
{
    m_busyCounter = 0;
    m_dragCounter = 0;
    m_disabled = false;
    m_captureBaseline = true;
    m_lastStepRecorded = false;
    m_undoStack.clear();
}

void CUndoController::removeLastStep()
{
    QUndoStack *stack = activeStack();
    if (!stack)
        return;
    const int index = stack->index();
    if (index == 0)
        return;
    const QScopedValueRollback<bool> removing(m_removingLastStep, true);
    if (index == 1) {
        stack->undo();
        stack->clear();
        return;
    }
    CUndoCommand *below = commandAt(stack, index - 2);
    if (!below) {
        ASSERT(false);
        return;
    }
    // The replacement stands for the step below the last one; the objects end
    // in its after-state. Skipping the original keeps setIndex from undoing it.
    auto *replacement = new CUndoCommand(below->text());
    below->setSkipped(true);
    stack->setIndex(index - 2);
    replacement->initialize(below->processEngine(), below->objects(), below->previousState());
    replacement->copyCurrentState(below);
    stack->push(replacement);
}

void CUndoController::createUndoCommand(const QString &sActionText)
{
    if (sActionText.isEmpty()) {
        ASSERT(false);
        return;
    }
    if (sActionText == QLatin1String("Reset All") && m_undoStack.count() == 0)
        return;
    pushUndoCommand(new CUndoCommand(sActionText));
}

void CUndoController::createUndoCommand()
{
    createUndoCommand(QStringLiteral("Unnamed Command"));
}

void CUndoController::pushUndoCommand(CUndoCommand *command)
{
    if (!command)
        return;
    if (m_disabled || m_busyCounter != 0 || !m_engine || !m_engine->isPictureLoaded() || m_objects.isEmpty()) {
        delete command;
        return;
    }
    emit stepAboutToBeRecorded();
    if (m_captureBaseline) {
        command->initialize(m_engine, m_objects, CUndoCommand::State());
        m_lastState = command->currentState();
        delete command;
        m_captureBaseline = false;
        return;
    }
    QUndoStack *stack = activeStack();
    if (!stack) {
        delete command;
        return;
    }
    const int index = stack->index();
    initializeCommand(command);
    stack->push(command);
    // A merge that took the step back to where it began drops it: the step
    // below is again the last, and no late output belongs to it.
    m_lastStepRecorded = stack->index() >= index;
}

void CUndoController::onUpdateLastCommand()
{
    // During a drag or a replay the engine's output belongs to no finished step.
    if (m_dragCounter > 0 || m_busyCounter > 0 || !m_lastStepRecorded)
        return;
    QUndoStack *stack = activeStack();
    if (!stack)
        return;
    const int index = stack->index();
    if (index == 0)
        return;
    if (CUndoCommand *command = commandAt(stack, index - 1))
        command->updateCurrentState();
}

void CUndoController::initializeCommand(CUndoCommand *command)
{
    if (!command)
        return;
    QUndoStack *stack = activeStack();
    if (!stack)
        return;
    // The before-state is the after-state of the nearest step of ours below
    // the index: a foreign command in between carries no snapshot, and a
    // step left uninitialised would restore nothing and hold no objects.
    for (int below = stack->index() - 1; below >= 0; --below) {
        if (const CUndoCommand *step = commandAt(stack, below)) {
            command->initialize(m_engine, m_objects, step->currentState());
            return;
        }
    }
    command->initialize(m_engine, m_objects, m_lastState);
}

void CUndoController::initializeCommand(CUndoCommand *command, const QMap<QString, QByteArray> &state)
{
    if (command)
        command->initialize(m_engine, m_objects, state);
}

QUndoStack *CUndoController::activeStack() const
{
    QUndoStack *stack = m_undoGroup.activeStack();
    ASSERT(stack);
    return stack;
}

CUndoCommand *CUndoController::commandAt(QUndoStack *stack, int index)
{
    // The stack only hands out const steps; every step on it is ours to update.
    return dynamic_cast<CUndoCommand *>(const_cast<QUndoCommand *>(stack->command(index)));
}

void CUndoController::onAppAboutToQuit()
{
    m_disabled = true;
}
