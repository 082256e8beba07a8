#pragma once

// Deferred slot calls. A slot (or invokable method, or signal) named by its
// bare method name ("quit", "hide") is called after a delay on the event loop
// of the thread that asked for it. A pending call is keyed by target and slot
// name: asking again before it fired replaces it, so a burst of requests gives
// one call, one delay after the last request.
//
// Every thread has its own invoker: discard() and isActive() see only the
// calls scheduled from the calling thread. The slot name is copied, so any
// temporary text may be passed. Argument values must match the slot's
// parameter types by type name; for a target in another thread they must be
// registered metatypes.

#include "Singleton.h"
#include "utilsDll_global.h"

#include <QtCore/QList>
#include <QtCore/QVariant>

#include <memory>

class QObject;

class UTILSDLL_EXPORT CDelayedCall
{
public:
    // Reached through Singleton<CDelayedCall>::instance(); the static
    // operations use that instance.
    CDelayedCall();
    ~CDelayedCall();
    CDelayedCall(const CDelayedCall &) = delete;
    CDelayedCall &operator=(const CDelayedCall &) = delete;

    static void invoke(int nMsec, QObject *object, const char *slotName, bool bSingleShot);

    static void invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                               bool bSingleShot);
    static void invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                               const QVariant &a2, bool bSingleShot);
    static void invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                               const QVariant &a2, const QVariant &a3, bool bSingleShot);
    static void invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                               const QVariant &a2, const QVariant &a3, const QVariant &a4,
                               bool bSingleShot);
    static void invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                               const QVariant &a2, const QVariant &a3, const QVariant &a4,
                               const QVariant &a5, bool bSingleShot);
    static void invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                               const QVariant &a2, const QVariant &a3, const QVariant &a4,
                               const QVariant &a5, const QVariant &a6, bool bSingleShot);
    static void invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                               const QVariant &a2, const QVariant &a3, const QVariant &a4,
                               const QVariant &a5, const QVariant &a6, const QVariant &a7,
                               bool bSingleShot);
    static void invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                               const QVariant &a2, const QVariant &a3, const QVariant &a4,
                               const QVariant &a5, const QVariant &a6, const QVariant &a7,
                               const QVariant &a8, bool bSingleShot);
    static void invokeWithArgs(int nMsec, QObject *object, const char *slotName, const QVariant &a1,
                               const QVariant &a2, const QVariant &a3, const QVariant &a4,
                               const QVariant &a5, const QVariant &a6, const QVariant &a7,
                               const QVariant &a8, const QVariant &a9, bool bSingleShot);

    // Cancels the calling thread's pending call of the target and slot; with a
    // null slot name every pending call of the target.
    static void discard(QObject *object, const char *slotName = nullptr);

    // Whether the calling thread has a pending call of the target and slot.
    static bool isActive(QObject *object, const char *slotName);

    class pimpl;

private:
    static pimpl *storage();

    std::unique_ptr<pimpl> d;
};
