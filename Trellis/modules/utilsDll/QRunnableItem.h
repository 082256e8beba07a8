#pragma once

// A stoppable thread-pool work item with signals. A concrete item supplies
// doRun(), polls stopRequired() in it, and calls stopAndWaitForRuns() first in
// its destructor (see RunnableItem.h for the ownership rules).

#include "RunnableItem.h"
#include "utilsDll_global.h"

#include <QtCore/QObject>

class UTILSDLL_EXPORT CQRunnableItem : public QObject, public CRunnableItem<QRunnable>
{
    Q_OBJECT
public:
    // bEmitSignals false: the item emits none of its signals.
    explicit CQRunnableItem(bool bEmitSignals, QObject *parent = nullptr);

signals:
    // On the thread that runs the item.
    void started();
    // On the thread that called stop().
    void wantsToStop();
    // On the thread that runs the item; bStopped tells whether a stop was
    // required when the work returned.
    void finished(bool bOk = true, bool bStopped = false);

public slots:
    // Runs doRun() once, unless a stop is already required. Any thread.
    void run() override;
    // Asks a running or future run to stop; a stop request is final. Any
    // thread; the hooks run on the calling thread, concurrently with doRun().
    void stop();

protected:
    // The work; true for success.
    virtual bool doRun() = 0;
    virtual void doBeforeStopped() {}
    virtual void doStopped() {}

private:
    bool m_emitSignals;
};
