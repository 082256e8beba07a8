#include "LoggerBridge.h"

#include "Log.h"
#include "MacOSFunctions.h"
#include "SharedUtils.h"
#include "storageLocation.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>
#include <QtCore/QString>

namespace ORVANE_NAMESPACE {

namespace {

// The framework the product is built against, as the log header names it.
const char s_correctionEngineVersion[] = "OrvaneFramework-7.1.2.1711161940";

// Where the install tree keeps the logger library (the bundle's Frameworks
// folder on macOS).
const char s_loggerLibrary[] = "/lib/LoggerDlllnvo3";

ILoggerInterface *loadLoggerLibrary()
{
    // Before any application object exists the bundle path is empty: the
    // real executable's folder (from the kernel, not argv[0]) serves then.
    QString root = MacOSGetMainBundlePath();
    if (root.isEmpty())
        root = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() + QStringLiteral("/..");
    // Never unloaded: the logger it owns lives until the process ends.
    QLibrary library(root + QLatin1String(s_loggerLibrary));
    const auto entry = reinterpret_cast<LoggerInstanceFunction>(library.resolve("loggerInstance"));
    return entry ? entry() : nullptr;
}

char levelCharacter(const QString &level)
{
    if (level.isEmpty() || level.at(0).unicode() > 0xFF)
        return '\0';
    return level.at(0).toLatin1();
}

} // namespace

void writeLogHeader(ILoggerInterface *logger)
{
    if (!logger)
        return;
    const QString lines[] = {
        QStringLiteral("Current time (UTC): ") + QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
        QStringLiteral("Orvane Lineavo 3 Version: " LNVO3_VERSION_TEXT),
        // Logs travel with crash reports: the user id only as a hash.
        QStringLiteral("UID: ")
            + QString::fromLatin1(
                QCryptographicHash::hash(getUserID().toUtf8(), QCryptographicHash::Sha256).toHex().left(16)),
        QStringLiteral("CE version: ") + QLatin1String(s_correctionEngineVersion),
    };
    for (const QString &line : lines)
        logger->write('D', line.toUtf8().constData());
}

ILoggerInterface *initLogger(ILoggerInterface *logger, const QString &name)
{
    if (g_logger)
        return g_logger;
    if (!isLoggerEnabled())
        return nullptr;
    if (logger) {
        g_logger = logger; // the caller has initialised it and written the header
        return g_logger;
    }
    g_logger = loadLoggerLibrary();
    if (!g_logger)
        return nullptr;
    g_logger->init(CStorageLocation::loggerFilesPath().toUtf8().toStdString(), name.toUtf8().toStdString(),
                   levelCharacter(getLogLevel()));
    writeLogHeader(g_logger);
    return g_logger;
}

ILoggerInterface *initLoggerForUtilsDll(ILoggerInterface *logger, const QString &name)
{
    return initLogger(logger, name);
}

QSharedPointer<ILoggerTrace> logTrace(const char *file, const char *function, int line)
{
    ILoggerInterface *logger = g_logger;
    return logger ? logger->trace(file, function, line) : QSharedPointer<ILoggerTrace>();
}

} // namespace ORVANE_NAMESPACE
