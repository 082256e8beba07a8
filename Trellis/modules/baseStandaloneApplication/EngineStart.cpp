#include "EngineStart.h"

#include "BaseApplication.h"

#include <Log.h>
#include <MessageBox.h>
#include <Settings.h>
#include <storageLocation.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Logging.h>

#include <QtCore/QFileInfo>
#include <QtCore/QReadWriteLock>
#include <QtCore/QVariant>

#include <atomic>
#include <cstdio>

using namespace ORVANE_NAMESPACE;

namespace {

QReadWriteLock &engineLock()
{
    static QReadWriteLock lock(QReadWriteLock::Recursive);
    return lock;
}
int s_engineState = 0; // under engineLock()
std::atomic<int> s_fileLogLevel{4};
std::atomic<int> s_consoleLogLevel{5};
bool s_engineStarted = false; // GUI thread only

int engineLogLevel()
{
    return qMin(s_fileLogLevel.load(), s_consoleLogLevel.load());
}

char levelCharacter(int level)
{
    switch (level) {
    case 1:
        return 'D';
    case 2:
        return 'I';
    case 3:
        return 'W';
    default:
        return 'E';
    }
}

void engineLogCallback(const char *origin, Orvane::LogLevel level, const char *format, va_list args)
{
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    const int value = int(level);
    const QString line = QStringLiteral("CE [%1]: %2").arg(QString::fromUtf8(origin ? origin : ""),
                                                            QString::fromUtf8(text));
    if (value >= s_fileLogLevel)
        logLine(levelCharacter(value), line);
    if (value >= s_consoleLogLevel)
        qWarning("%s", qPrintable(line));
}

} // namespace

namespace EngineStart {

quint64 poolSizeMB(const QVariant &stored)
{
    bool ok = false;
    const qulonglong value = stored.toString().trimmed().toULongLong(&ok);
    if (!ok || value == 0)
        return kDefaultPoolMB;
    return qMin<quint64>(value, kMaxPoolMB);
}

int logLevel(const QVariant &stored, int fallback)
{
    return stored.isValid() ? stored.toString().trimmed().toInt() : fallback;
}

int engineState()
{
    QReadLocker locker(&engineLock());
    return s_engineState;
}

void shutdownCorrectionEngine()
{
    QWriteLocker locker(&engineLock());
    if (s_engineState == 0)
        return;
    Orvane::Engine::Finalize();
    Orvane::ResetToDefaultLogger();
    s_engineState = 0;
}

int fileLogLevel()
{
    return s_fileLogLevel;
}

int consoleLogLevel()
{
    return s_consoleLogLevel;
}

} // namespace EngineStart

bool CBaseApplication::engineStarted()
{
    return s_engineStarted;
}

void CBaseApplication::setEngineStarted(bool started)
{
    s_engineStarted = started;
}

void CBaseApplication::startEngine()
{
    if (s_engineStarted)
        return;
    const QString packagePath = CStorageLocation::miniatureBlurShapesPath();
    int state = 0;
    bool initialiseFailed = false;
    {
        QWriteLocker locker(&engineLock());
        if (s_engineState == 0) {
            CSettings settings(nullptr, false);
            const quint64 tileMB = EngineStart::poolSizeMB(settings.value(QStringLiteral("OrvaneTitlePoolMaxRAM64")));
            const quint64 tempMB = EngineStart::poolSizeMB(settings.value(QStringLiteral("OrvaneAlgoPoolMaxRAM64")));
            const QString sizes = QStringLiteral("(tileMemorySize = %1 MB, tempMemorySize = %2 MB)").arg(tileMB).arg(tempMB);
            logLine('D', QStringLiteral("Enter to initialization of CE ") + sizes);

            Orvane::Engine::Configuration configuration;
            configuration.apiVersion = 2;
            configuration.blurShapesPath = packagePath.toUtf8().toStdString();
            configuration.int8 = 10;
            configuration.bool9 = false;
            configuration.tileMemoryBytes = tileMB * 1048576ull;
            configuration.tempMemoryBytes = 0;
            configuration.int12 = 0;
            configuration.int15 = -1;
            configuration.bool16 = true;
            configuration.bool17 = false;
            configuration.int18 = 1;
            configuration.int19 = 1;
            for (const char *feature : {"UseLocalCorrections", "ImprovedCrossTalk", "LensSoftnessV2"})
                configuration.options.SetValueForKey(feature, Orvane::Value(true));
            configuration.bool21 = false;

            s_fileLogLevel = EngineStart::logLevel(settings.value(QStringLiteral("Orvane_FileLogLevel")), s_fileLogLevel);
            Orvane::SetDefaultLoggerMinimumLevel(engineLogLevel());
            s_consoleLogLevel =
                EngineStart::logLevel(settings.value(QStringLiteral("Orvane_ConsoleLogLevel")), s_fileLogLevel);
            Orvane::SetDefaultLoggerMinimumLevel(engineLogLevel());
            Orvane::SetLoggingToUseCallback(engineLogCallback);

            if (Orvane::Engine::Initialize(configuration)) {
                logLine('D', QStringLiteral("Orvane::Engine initialized successfully"));
                s_engineState = 1;
                const QFileInfo package(packagePath);
                if (!packagePath.isEmpty() && package.isFile() && package.isReadable())
                    s_engineState |= 2;
            } else {
                logLine('E', QStringLiteral("Orvane::Engine was not correctly initialized!"));
                initialiseFailed = true;
            }
            logLine('D', QStringLiteral("Exit from initialization of CE ") + sizes);
        }
        state = s_engineState;
    }

    if (state == 3) {
        s_engineStarted = true;
        return;
    }
    if (state == 1) {
        const QString text = tr("Cannot find resource package for blur shapes at %1.\nPlease, reinstall the application.")
                                 .arg(packagePath);
        EngineStart::shutdownCorrectionEngine();
        CMessageBox::critical(nullptr, text, 165);
        return;
    }
    // A failed start must not end the run silently: the user learns why
    // nothing can be opened.
    if (initialiseFailed)
        CMessageBox::critical(nullptr, tr("The correction engine could not be started.\nPlease, reinstall the application."),
                              165);
}
