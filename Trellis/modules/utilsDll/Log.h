#pragma once

// The process's logger pointer and the assertion macros used everywhere.
// A failed assertion logs one line at level 'E' and execution goes on (or the
// calling function returns, for the _RETURN forms). With no logger set, every
// line is dropped silently.

#include "utilsDll_global.h"

#include <ILoggerInterface.h>

#include <QtCore/QString>

namespace ORVANE_NAMESPACE {

// Set once at start-up by the logger bridge; never owned or deleted here.
UTILSDLL_EXPORT extern ILoggerInterface *g_logger;

// Writes one line through g_logger, if one is set. Any thread.
UTILSDLL_EXPORT void logLine(char level, const QString &text);
inline void logInfo(const QString &text) { logLine('D', text); }
inline void logError(const QString &text) { logLine('E', text); }

UTILSDLL_EXPORT void logAssertion(const char *form, const char *file, int line, const QString &message);

} // namespace ORVANE_NAMESPACE

#define ASSERT(cond)                                                                          \
    do {                                                                                      \
        if (!(cond))                                                                          \
            ORVANE_NAMESPACE::logAssertion("ASSERT", __FILE__, __LINE__, QString());          \
    } while (false)

#define ASSERT_X(cond, message)                                                               \
    do {                                                                                      \
        if (!(cond))                                                                          \
            ORVANE_NAMESPACE::logAssertion("ASSERT_X", __FILE__, __LINE__, (message));        \
    } while (false)

#define ASSERT_X_RETURN(cond, message)                                                        \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            ORVANE_NAMESPACE::logAssertion("ASSERT_X_RETURN", __FILE__, __LINE__, (message)); \
            return;                                                                           \
        }                                                                                     \
    } while (false)

#define ASSERT_X_RETURN_VALUE(cond, message, value)                                           \
    do {                                                                                      \
        if (!(cond)) {                                                                        \
            ORVANE_NAMESPACE::logAssertion("ASSERT_X_RETURN_VALUE", __FILE__, __LINE__,       \
                                           (message));                                        \
            return (value);                                                                   \
        }                                                                                     \
    } while (false)
