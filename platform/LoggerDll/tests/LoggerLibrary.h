#pragma once

// Loads the logger library the build just made, as the programs do.

#include <ILoggerInterface.h>

#include <QtCore/QLibrary>
#include <QtCore/QString>

inline ORVANE_NAMESPACE::ILoggerInterface *loadBuiltLogger(QString *error)
{
    static QLibrary library(qEnvironmentVariable("LNVO3_BUILD_DIR") + QStringLiteral("/lib/LoggerDlllnvo3"));
    auto entry = reinterpret_cast<LoggerInstanceFunction>(library.resolve("loggerInstance"));
    if (!entry) {
        *error = library.errorString();
        return nullptr;
    }
    return entry();
}
