#include "QRunnableItem.h"

CQRunnableItem::CQRunnableItem(bool bEmitSignals, QObject *parent)
    : QObject(parent), m_emitSignals(bEmitSignals)
{
}

void CQRunnableItem::run()
{
    // Counted before the stop check and before anything is announced, so that a
    // destructor that has asked for the stop, or was woken by started(), waits
    // for this run.
    RunGuard running(*this);
    if (stopRequired())
        return;
    if (m_emitSignals)
        emit started();
    const bool ok = doRun();
    if (m_emitSignals)
        emit finished(ok, stopRequired());
}

void CQRunnableItem::stop()
{
    if (stopRequired())
        return;
    doBeforeStopped();
    requestStop();
    if (stopRequired()) {
        if (m_emitSignals)
            emit wantsToStop();
        doStopped();
    }
}
