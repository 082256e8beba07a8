#pragma once

// Waits in a nested event loop for an object's completion signal.
//
// Construct the waiter first, then start the operation, then call
// startWaiting(): a completion signalled while the operation was being started
// is kept, and startWaiting() then returns at once. Made on the caller's stack
// for one operation, on the waiting thread; a signal from another thread
// arrives queued through the nested loop.

#include "utilsDll_global.h"

#include <QtCore/QObject>

#include <memory>

class QEventLoop;

namespace ORVANE_NAMESPACE {

class UTILSDLL_EXPORT COperationCompletionWaiter : public QObject
{
    Q_OBJECT
public:
    // signal in the connect form: "2" and the signature, as in "2timeout()".
    COperationCompletionWaiter(QObject *sender, const char *signal, QObject *parent = nullptr);
    // Connects nothing: completion comes only through onOperationCompleted().
    explicit COperationCompletionWaiter(QObject *parent = nullptr);
    ~COperationCompletionWaiter() override;

    // Runs the nested loop (all events, user input included) until completion.
    // With nTimeoutMs above 0 it gives up after that many milliseconds.
    // Returns whether the operation completed.
    bool startWaiting(int nTimeoutMs = 0);

    bool isCompleted() const { return m_completed; }
    // Whether the last startWaiting() gave up before completion.
    bool isTimedOut() const { return m_timedOut; }

public slots:
    void onOperationCompleted();

protected:
    void connectCompletion(const QObject *sender, const char *signal, const char *slot);

private:
    bool m_completed = false;
    bool m_timedOut = false;
    std::unique_ptr<QEventLoop> m_loop;
};

// For a completion signal that carries one bool, as in "2fileSaveCompleted(bool)".
class UTILSDLL_EXPORT COperationCompletionWaiterWithResult : public COperationCompletionWaiter
{
    Q_OBJECT
public:
    COperationCompletionWaiterWithResult(const QObject *sender, const char *signal,
                                         QObject *parent = nullptr);

    // The flag the signal carried; false when no completion came (a wait that
    // timed out reports failure this way).
    bool isOperationSuccess() const;

public slots:
    void onOperationCompleted(bool success);

private:
    bool m_success = false;
};

} // namespace ORVANE_NAMESPACE
