// Entry of the main program: brings the process-wide services up in order,
// runs the application and maps its outcome to the exit code and the
// exit-code files a calling host reads.
#include "../Application.h"
#include "../DictionaryHooks.h"

#include <CESupportedFileFormat.h>
#include <CEutils.h>
#include <ProcessEngineJob.h>

#include <CrashWatcher.h>
#include <posix/PosixCrashWatcherImplementation.h>

#include <ExitCodeFiles.h>

#include <OrvaneCorrectionEngine/Renderer.h>

#include <AppStyleSheets.h>
#include <FileNameCodec.h>
#include <Log.h>
#include <LoggerBridge.h>
#include <MacOSFunctions.h>
#include <Settings.h>
#include <SharedConstants.h>
#include <SharedUtils.h>
#include <TemporarySettings.h>
#include <storageLocation.h>

#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>
#include <QtGui/QSurfaceFormat>

#include <cmath>
#include <memory>
#include <optional>
#include <new>
#include <stdexcept>

using namespace ORVANE_NAMESPACE;

namespace {

const char kLoggerName[] = "OrvaneLogger";

// The folder of the running executable, from the kernel rather than argv[0].
QString executableFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

char logLevelCharacter()
{
    const QString level = getLogLevel();
    if (level.isEmpty() || level.at(0).unicode() > 0xFF)
        return '\0';
    return level.at(0).toLatin1();
}

void writeLine(char level, const QString &text)
{
    if (g_logger)
        g_logger->write(level, text.toUtf8().constData());
}

// The logger library ships in lib/ beside bin/; a missing library only
// means a run without a log.
ILoggerInterface *loadLogger()
{
    if (g_logger || !isLoggerEnabled())
        return g_logger;
    QLibrary library(executableFolder() + QStringLiteral("/../lib/LoggerDlllnvo3"));
    const auto entry = reinterpret_cast<LoggerInstanceFunction>(library.resolve("loggerInstance"));
    ILoggerInterface *logger = entry ? entry() : nullptr;
    if (!logger)
        return nullptr;
    logger->init(CStorageLocation::loggerFilesPath().toUtf8().toStdString(), kLoggerName, logLevelCharacter());
    writeLogHeader(logger);
    return logger;
}

bool isScriptedRun(int argc, char *argv[])
{
    for (int i = 0; i < argc; ++i) {
        if (qstrncmp(argv[i], "--script", 8) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    // Before the first argument or file name is read.
    CFileNameCodec::installForLocale();
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    const bool scripted = isScriptedRun(argc, argv);
    // The crash flags and markers tell of the user's own runs: a scripted run
    // neither takes an earlier crash in nor marks a run of its own.
    std::optional<CCrashWatcher> crashWatcher;
    if (!scripted)
        crashWatcher.emplace();
    CPosixCrashWatcherImplementation &crashReporter = CPosixCrashWatcherImplementation::instance();
    crashReporter.setReportBaseName(g_appTitle);
    crashReporter.enableCrashReporter();
    // Every thread the program starts gets its own signal stack, so a crash there is reported.
    CProcessEngineJob::setWorkerThreadStartHook(&CPosixCrashWatcherImplementation::prepareCurrentThread);
    Orvane::Render::SetThreadStartHook(&CPosixCrashWatcherImplementation::prepareCurrentThread);

    initLoggerForUtilsDll(loadLogger(), QString::fromLatin1(kLoggerName));

    std::unique_ptr<CTemporarySettings> temporarySettings;
    if (scripted) {
        // The real executable: argv[0] is a bare name when started through PATH.
        const QByteArray exe = QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
        temporarySettings = std::make_unique<CTemporarySettings>(exe.constData());
        CSettings::setTemporarySettings(temporarySettings.get());
    }

    bool useOpenGL = true;
    {
        CSettings settings(nullptr, false);
        useOpenGL = settings.value(QStringLiteral("useOpenGLDisplayAcceleration"), true).toBool();
    }
    // Qt takes this attribute only before the application exists.
    if (useOpenGL)
        QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);

    int exitCode = -1;
    QString exitCodeFilePath;
    QString resultFilePath;
    {
        CApplication application(argc, argv);
        // A logout or the set-up's request to close ends the run as Exit does.
        application.takeQuitSignals();
        CESupportedFileFormat::addSupportedFormat(Orvane::kFileFormatTIFF);
        if (useOpenGL) {
            QSurfaceFormat format = QSurfaceFormat::defaultFormat();
            const qreal ratio = qMax<qreal>(1.0, application.devicePixelRatio());
            format.setSamples(2 * int(std::floor(ratio + 0.5)));
            QSurfaceFormat::setDefaultFormat(format);
        }
        loadFonts();
        CEutils::setProcessingHook(applyDefaultParameters);
        CEutils::setStateHook(cleanupStateParameters);

        try {
            TopLevelWindowDeactivator deactivator;
            const CBaseApplication::AppInitCode code = application.initialize(crashWatcher ? &*crashWatcher : nullptr);
            logLine('I', QStringLiteral("CApplication::AppInitCode = %1").arg(int(code)));
            exitCodeFilePath = application.exitCodeFilePath();
            switch (code) {
            case CBaseApplication::InitFailed:
                exitCode = -1;
                break;
            case CBaseApplication::InitTerminate:
                exitCode = 5;
                break;
            case CBaseApplication::InitHandedOver:
                exitCode = 0;
                break;
            default:
                exitCode = application.run();
                break;
            }
        } catch (const std::bad_alloc &) {
            application.errStrings().ShowOutOfMemoryDialog();
            exitCode = -1;
        } catch (const std::exception &e) {
            writeLine('E', QString::fromUtf8(e.what()));
            ASSERT_X(false, QString::fromUtf8(e.what()));
            exitCode = -1;
        } catch (...) {
            application.errStrings().ShowUnhandledExceptionDialog();
            exitCode = -1;
        }
        if (exitCodeFilePath.isEmpty())
            exitCodeFilePath = application.exitCodeFilePath();
        resultFilePath = application.resultFilePath();

        if (!resultFilePath.isEmpty() && !ExitCodeFiles::writeXml(resultFilePath, exitCode))
            logError(QStringLiteral("Cannot write the result file ") + resultFilePath);
        if (!exitCodeFilePath.isEmpty() && !ExitCodeFiles::writePlain(exitCodeFilePath, exitCode))
            logError(QStringLiteral("Cannot write the exit-code file ") + exitCodeFilePath);
        logLine('D', QStringLiteral("Exit with result code: ") + QString::number(exitCode));
    }
    return exitCode;
}
