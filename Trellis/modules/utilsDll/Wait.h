#pragma once

// Waits in place on a polled condition, without returning to the caller.

#include "ICustomWaitPredicate.h"
#include "utilsDll_global.h"

#include <QtCore/QAtomicInt>

// Done when the atomic holds the expected value.
class UTILSDLL_EXPORT CAtomicIntWaitPredicate : public ICustomWaitPredicate
{
public:
    CAtomicIntWaitPredicate(const QAtomicInt &value, int expected) : m_value(value), m_expected(expected) {}
    bool done() const override;

private:
    const QAtomicInt &m_value;
    int m_expected;
};

// Returns once the condition holds; yields between polls and processes no
// events, so the condition must come true through other threads.
UTILSDLL_EXPORT void waitBlocking(const ICustomWaitPredicate &condition);

// Returns once the condition holds; processes the calling thread's pending
// events between polls (whether or not a window is active), so timers, queued
// signals and delayed calls of this thread run inside the wait. With
// bExcludeUserInput on the GUI thread, clicks and key presses arriving during
// the wait are dropped.
UTILSDLL_EXPORT void waitNonBlocking(const ICustomWaitPredicate &condition, bool bExcludeUserInput);

UTILSDLL_EXPORT void waitBlockingAtomicIntValue(const QAtomicInt &value, int expected);
UTILSDLL_EXPORT void waitNonBlockingAtomicIntValue(const QAtomicInt &value, int expected,
                                                   bool bExcludeUserInput);
