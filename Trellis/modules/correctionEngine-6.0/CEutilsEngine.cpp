/*
 * Routes the engine's log records to the Qt message output, the program log and the script report,
 * and shuts the engine down. Two separate thresholds decide where a record goes, and the smaller
 * one lets engineLogCallback() drop a record before formatting it. The engine-state word and its
 * lock guard the shutdown, which finalizes only a running engine.
 */
#include "CEutilsEngine.h"

#include "Log.h"
#include "Scripting.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Logging.h>

#include <QtCore/QTextStream>

#include <cstdio>

namespace {

const int kMaxRecordBytes = 5000;

struct LevelInfo
{
    const char *name;
    char loggerLevel; // 0: none
};

LevelInfo levelInfo(Orvane::LogLevel level)
{
    switch (level) {
    case Orvane::kLogLevelDebug:
        return {"CE DEBUG", 'D'};
    case Orvane::kLogLevelInfo:
        return {"CE INFO", 'I'};
    case Orvane::kLogLevelWarning:
        return {"CE WARNING", 'W'};
    case Orvane::kLogLevelError:
        return {"CE ERROR", 'E'};
    default:
        return {"", 0};
    }
}

void writeToConsole(Orvane::LogLevel level, const QByteArray &message)
{
    // The text is passed as an argument to "%s", so percent signs in an engine message are not
    // read as format directives.
    const QMessageLogger logger(nullptr, 0, nullptr, "default");
    switch (level) {
    case Orvane::kLogLevelDebug:
        logger.debug("%s", message.constData());
        break;
    case Orvane::kLogLevelInfo:
        logger.info("%s", message.constData());
        break;
    case Orvane::kLogLevelWarning:
        logger.warning("%s", message.constData());
        break;
    case Orvane::kLogLevelError:
        logger.critical("%s", message.constData());
        break;
    default:
        break;
    }
}

QString scriptReport(const QString &message)
{
    // Each line gets its own prefix: "CE ERROR: a" followed by a second line "b" becomes "CE_LOG:
    // CE ERROR: a" and "CE_LOG: b".
    QString text = message;
    QTextStream stream(&text, QIODevice::ReadOnly);
    QStringList lines;
    QString line;
    while (stream.readLineInto(&line))
        lines.append(QStringLiteral("CE_LOG: ") + line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

namespace CEutils {

CLockedValue<int> &engineState()
{
    static CLockedValue<int> s_value(0);
    return s_value;
}

CLockedValue<int> &fileLogLevel()
{
    static CLockedValue<int> s_value(4);
    return s_value;
}

CLockedValue<int> &consoleLogLevel()
{
    static CLockedValue<int> s_value(5);
    return s_value;
}

int engineLogLevel()
{
    // With the initial thresholds 4 and 5 this gives 4, so a record wanted by only one of the
    // outputs still passes.
    return qMin(fileLogLevel().get(), consoleLogLevel().get());
}

void engineLogCallback(const char * /*origin*/, Orvane::LogLevel level, const char *format, va_list args)
{
    if (engineLogLevel() > level || !format)
        return;

    // The extra byte holds the terminating zero; vsnprintf() cuts longer records to 5000 bytes.
    char buffer[kMaxRecordBytes + 1];
    va_list copy;
    // Formatting consumes a va_list, so it works on a copy and leaves the caller's list usable.
    va_copy(copy, args);
    const int written = std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (written < 0)
        buffer[0] = '\0';

    const LevelInfo info = levelInfo(level);
    // Substituted together, so a "%1" in the engine's own text stays as it is.
    const QString message = QStringLiteral("%1: %2").arg(QLatin1String(info.name), QString::fromLatin1(buffer));

    if (info.loggerLevel && consoleLogLevel().get() <= level)
        writeToConsole(level, message.toLatin1());

    // Tested only after the console output, because the console has its own threshold and may want
    // records the file log does not.
    if (fileLogLevel().get() > level)
        return;

    // A level unknown to levelInfo() has no logger letter and skips the log, but can still reach
    // the script report below.
    if (info.loggerLevel)
        ORVANE_NAMESPACE::logLine(info.loggerLevel, message);

    ORVANE_NAMESPACE::CScripting &scripting = Singleton<ORVANE_NAMESPACE::CScripting>::instance();
    if (scripting.isScriptingMode())
        scripting.log(QVariant(scriptReport(message)));
}

void shutdownCorrectionEngine()
{
    // Held to the end of the function, so no other holder of the engine lock sees the engine half
    // shut down.
    QWriteLocker locker(&engineState().lock());
    ORVANE_NAMESPACE::logLine('D', QStringLiteral("CE uninitialized"));
    if (engineState().lockedValue() != 0) {
        // The default logger goes back in before Finalize(), so the engine's own shutdown does not
        // log through engineLogCallback().
        Orvane::ResetToDefaultLogger();
        Orvane::Engine::Finalize();
        // Zero makes a second call skip the block; it then only writes its log line.
        engineState().lockedValue() = 0;
    }
}

} // namespace CEutils
