#include "FileLogger.h"

#include <QtCore/QtGlobal>

extern "C" Q_DECL_EXPORT ORVANE_NAMESPACE::ILoggerInterface *loggerInstance()
{
    // Never destroyed: threads and static destructors of the programs may
    // still log while the process exits.
    static auto *const logger = new ORVANE_NAMESPACE::CFileLogger;
    return logger;
}
