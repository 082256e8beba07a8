/*
 * Starts the correction engine from stored settings and turns the outcome into a state word and,
 * for the application, a flag and messages. startEngine is the outer step: it calls
 * initialiseCorrectionEngine, which reads the pool sizes and log thresholds, sets up logging and
 * then initialises the engine under the engine lock. Only state 3 counts as started. The state
 * word and the thresholds live in CEutils, whereas s_engineStarted is kept here and needs no lock
 * because one thread uses it.
 */
#include "EngineStart.h"

#include "BaseApplication.h"
#include "CEutilsEngine.h"

#include <Log.h>
#include <MessageBox.h>
#include <Settings.h>
#include <storageLocation.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Logging.h>

#include <QtCore/QFileInfo>
#include <QtCore/QReadWriteLock>
#include <QtCore/QVariant>

using namespace ORVANE_NAMESPACE;

namespace {

bool s_engineStarted = false; // GUI thread only

} // namespace

namespace EngineStart {

// Parses the setting as text, so a missing value, "abc", "-5", "0" or a number beyond 64 bits
// gives 2048. " 512 " gives 512, and 2000000 is cut to 1048576.
quint64 poolSizeMB(const QVariant &stored)
{
    bool ok = false;
    const qulonglong value = stored.toString().trimmed().toULongLong(&ok);
    if (!ok || value == 0)
        return kDefaultPoolMB;
    return qMin<quint64>(value, kMaxPoolMB);
}

// The fallback serves only an absent setting. Text that is present but not a number becomes 0
// through toInt, not the fallback.
int logLevel(const QVariant &stored, int fallback)
{
    return stored.isValid() ? stored.toString().trimmed().toInt() : fallback;
}

int engineState()
{
    return CEutils::engineState().get();
}

void shutdownCorrectionEngine()
{
    CEutils::shutdownCorrectionEngine();
}

int fileLogLevel()
{
    return CEutils::fileLogLevel().get();
}

int consoleLogLevel()
{
    return CEutils::consoleLogLevel().get();
}

// Does nothing but report the state when the engine is already initialised. It never clears
// initialiseFailed, so the caller must set it to false beforehand.
int initialiseCorrectionEngine(bool *initialiseFailed)
{
    int state = 0;
    const QString packagePath = CStorageLocation::miniatureBlurShapesPath();
    {
        // The engine lock: the start and the shutdown never interleave.
        QWriteLocker locker(&CEutils::engineState().lock());
        // A reference to the shared state word, so the assignments below change it directly; it
        // must not be used after the locker's scope ends.
        int &engineState = CEutils::engineState().lockedValue();
        if (engineState == 0) {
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
            // MB to bytes: the default 2048 gives 2147483648, and the upper bound of 2^20 MB gives
            // 2^40, well within 64 bits.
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

            // Without a stored file level the current threshold stays in force.
            const int fileLevel = EngineStart::logLevel(settings.value(QStringLiteral("Orvane_FileLogLevel")),
                                                        CEutils::fileLogLevel().get());
            CEutils::fileLogLevel().set(fileLevel);
            Orvane::SetDefaultLoggerMinimumLevel(CEutils::engineLogLevel());
            // The console level falls back to the file level just determined: a stored file level
            // of "2" and no console setting give 2 for both.
            CEutils::consoleLogLevel().set(
                EngineStart::logLevel(settings.value(QStringLiteral("Orvane_ConsoleLogLevel")), fileLevel));
            // Read again because the console threshold has changed since the previous call. Levels
            // and callback are set before Initialize so that they already apply to what the engine
            // logs while it starts.
            Orvane::SetDefaultLoggerMinimumLevel(CEutils::engineLogLevel());
            Orvane::SetLoggingToUseCallback(CEutils::engineLogCallback);

            if (Orvane::Engine::Initialize(configuration)) {
                logLine('D', QStringLiteral("Orvane::Engine initialized successfully"));
                engineState = 1;
                const QFileInfo package(packagePath);
                // Adds bit 2 to the 1 set above, giving 3. An empty path, a folder or an
                // unreadable file leaves the state at 1, although the engine itself runs.
                if (!packagePath.isEmpty() && package.isFile() && package.isReadable())
                    engineState |= 2;
            } else {
                logLine('E', QStringLiteral("Orvane::Engine was not correctly initialized!"));
                if (initialiseFailed)
                    *initialiseFailed = true;
            }
            logLine('D', QStringLiteral("Exit from initialization of CE ") + sizes);
        }
        // Copied while the lock is still held, so the result belongs to this start even if a
        // shutdown follows at once. After a refused start it is still 0, and a later call tries
        // again.
        state = engineState;
    }
    return state;
}

} // namespace EngineStart

bool CBaseApplication::engineStarted()
{
    return s_engineStarted;
}

// Changes the flag alone; it neither starts nor stops the engine.
void CBaseApplication::setEngineStarted(bool started)
{
    s_engineStarted = started;
}

// Sets the flag only for state 3, so after any other outcome the next call goes through the start
// again.
void CBaseApplication::startEngine()
{
    if (s_engineStarted)
        return;
    const QString packagePath = CStorageLocation::miniatureBlurShapesPath();
    bool initialiseFailed = false;
    const int state = EngineStart::initialiseCorrectionEngine(&initialiseFailed);

    if (state == 3) {
        s_engineStarted = true;
        return;
    }
    if (state == 1) {
        const QString text = tr("Cannot find resource package for blur shapes at %1.\nPlease, reinstall the application.")
                                 .arg(packagePath);
        // The engine is running without its blur shapes here, so it is shut down before the
        // message box blocks for the user's answer.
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
