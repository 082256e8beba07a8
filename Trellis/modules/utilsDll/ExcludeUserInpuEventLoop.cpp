/*
 * Wraps a QEventLoop so that a wait can go on while input is held back in two ways: the loop is
 * told to exclude user input, and a filter swallows such events on the chosen object. The quitting
 * slots act on a running loop and become its return code.
 */
#include "ExcludeUserInpuEventLoop.h"

#include "DelayedCall.h"
#include "ExcludeUserInpuEventsFilter.h"

#include <QtCore/QEventLoop>

namespace {
const char kQuitSlot[] = "quit";
}

CExcludeUserInpuEventLoop::CExcludeUserInpuEventLoop(QObject *filtered, QObject *parent)
    : QObject(parent), m_filtered(filtered), m_loop(new QEventLoop)
{
}

CExcludeUserInpuEventLoop::~CExcludeUserInpuEventLoop()
{
    CDelayedCall::discard(this, kQuitSlot);
}

int CExcludeUserInpuEventLoop::exec(int nQuitTimeout)
{
    if (m_loop->isRunning())
        return -1;
    CScopedInputExclusion exclusion(m_filtered.data());
    if (nQuitTimeout != 0)
        CDelayedCall::invoke(nQuitTimeout, this, kQuitSlot, true);
    // Drop the time-out of this run whatever ended it: left pending it would
    // end a later run early with 0, which reads as success.
    struct DiscardQuit
    {
        QObject *loop;
        ~DiscardQuit() { CDelayedCall::discard(loop, kQuitSlot); }
    } discardQuit{this};
    // On return the guards unwind in reverse order: the time-out is dropped first, then the filter
    // is removed.
    return m_loop->exec(QEventLoop::ExcludeUserInputEvents);
}

int CExcludeUserInpuEventLoop::exec()
{
    return exec(0);
}

void CExcludeUserInpuEventLoop::quit()
{
    exit(0);
}

void CExcludeUserInpuEventLoop::failedQuit()
{
    exit(1);
}

void CExcludeUserInpuEventLoop::exit(int returnCode)
{
    // Outside a run this does nothing, so an early quit is not remembered for the next exec().
    if (m_loop->isRunning())
        m_loop->exit(returnCode);
}

void CExcludeUserInpuEventLoop::exit()
{
    exit(0);
}
