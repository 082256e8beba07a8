#pragma once

// Connects this library to the process's logger (g_logger, Log.h). Both
// programs normally load and initialise the logger themselves and hand it over;
// without one, the bridge loads the logger library from the install tree.
// Start-up, main thread, before other threads log.

#include "utilsDll_global.h"

#include <ILoggerInterface.h>

class QString;

namespace ORVANE_NAMESPACE {

// Sets g_logger once and returns it. The first logger stays; nothing is set
// while the "loggerEnabled" setting is off. A handed-over logger is taken as
// it is; one this call loads is initialised into the logger-files folder
// under `name` and gets the log header.
UTILSDLL_EXPORT ILoggerInterface *initLogger(ILoggerInterface *logger, const QString &name);
UTILSDLL_EXPORT ILoggerInterface *initLoggerForUtilsDll(ILoggerInterface *logger, const QString &name);

// Writes the four header lines of a new log (time, version, hashed user id,
// framework version) at level 'D'. Does nothing without a logger.
UTILSDLL_EXPORT void writeLogHeader(ILoggerInterface *logger);

// A trace object of g_logger (null without one); it lives as long as the
// returned pointer holds it.
UTILSDLL_EXPORT QSharedPointer<ILoggerTrace> logTrace(const char *file, const char *function, int line);

} // namespace ORVANE_NAMESPACE
