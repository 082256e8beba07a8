#include "Application.h"

#include "LNMixpanelStatisticHandler.h"
#include "MainWindow.h"

#include <posix/PosixCrashWatcherImplementation.h>

#include <CAFModulesManager.h>
#include <CCorrectionModuleHost.h>
#include <CEutils.h>
#include <CUndoController.h>
#include <ProcessEngine.h>

#include <LanguageManager.h>
#include <Log.h>
#include <MessageBox.h>
#include <Scripting.h>
#include <Settings.h>
#include <SharedUtils.h>

#include <LinuxInstallerHost.h>
#include <SetupWizard.h>
#include <finishpanePane.h>

#include <QtCore/QDataStream>
#include <QtCore/QFileInfo>

using namespace ORVANE_NAMESPACE;

namespace {

const char kFakeCommandText[] = "Fake command";
// The Standalone mode, as the main window names it too.
constexpr int kStandaloneMode = 1;

} // namespace

CApplication::CApplication(int &argc, char **argv) : CBaseApplication(argc, argv) {}

CApplication::~CApplication()
{
    if (!leftToRunningInstance())
        setNotFirstLaunch();
    // The window and its panes go while the engine and the modules they use
    // still exist; the host, a Qt child, goes last with the application.
    deleteMainWindow();
    m_processEngine.reset();
    CEutils::setProcessingHook(nullptr);
    CEutils::setStateHook(nullptr);
}

IProcessEngine *CApplication::processEngine()
{
    if (!m_processEngine && engineStarted())
        m_processEngine = std::make_unique<CProcessEngine>();
    return m_processEngine.get();
}

CCorrectionModuleHost *CApplication::correctionModuleHost()
{
    if (!m_correctionModuleHost)
        m_correctionModuleHost = new CCorrectionModuleHost(this);
    return m_correctionModuleHost;
}

QByteArray CApplication::saveApplicationState()
{
    // The calibration modules are locked for the capture, so their state is
    // left out of it; the lock is then put back as it was.
    CAFModulesManager &modules = Singleton<CAFModulesManager>::instance();
    struct RestoreLock {
        CAFModulesManager &modules;
        const bool wasLocked;
        ~RestoreLock() { modules.setSerializationLocked(wasLocked); }
    } restore{modules, modules.isSerializationLocked()};
    modules.setSerializationLocked(true);
    CUndoCommand command(QString::fromLatin1(kFakeCommandText));
    CUndoController::instance().initializeCommand(&command, CUndoCommand::State());
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << command.currentState();
    return bytes;
}

void CApplication::restoreApplicationState(const QByteArray &state)
{
    CUndoCommand::State map;
    QDataStream stream(state);
    stream >> map;
    if (stream.status() != QDataStream::Ok)
        map.clear();
    CUndoCommand command(QString::fromLatin1(kFakeCommandText));
    CUndoController::instance().initializeCommand(&command, map);
    command.undo();
    emit appStateWasRestored();
}

CBaseApplication::AppInitCode CApplication::refuseSeveralImages()
{
    CMessageBox::warning(nullptr, tr("Sorry but this application doesn't support opening multiply images"), 165);
    return InitFailed;
}

CBaseApplication::AppInitCode CApplication::processMultipleImages()
{
    return refuseSeveralImages();
}

CBaseApplication::AppInitCode CApplication::processBatchWithPreset()
{
    return refuseSeveralImages();
}

CBaseApplication::AppInitCode CApplication::processBatchWithoutPreset()
{
    return refuseSeveralImages();
}

CBaseMainWindow *CApplication::createMainWindow()
{
    // No installer asked this user yet: the question comes before the window.
    // Scripted runs and the host modes never ask, and send nothing meanwhile.
    if (applicationMode() == kStandaloneMode && !CSettings().usingTemporarySettings() && !isStatisticConsentRecorded()) {
        CLinuxInstallerHost host;
        // The page speaks the language it records, and the session goes on in
        // it: the one stored already, else the desktop's.
        CLanguageManager *languages = CLanguageManager::instance();
        if (!finishpanePane::isLanguageNumber(CSettings(nullptr, false).value(QStringLiteral("OrvaneAppLanguage"))))
            languages->setCurrentLanguageNumber(finishpanePane::desktopLanguageNumber(host).toUInt());
        const auto loadStoredLanguage = [this, languages]() {
            if (languages->loadedLanguageNumber() != int(languages->currentLanguageNumber()))
                loadInterfaceLanguage();
        };
        loadStoredLanguage();
        CSetupWizard question(host, CSetupWizard::Mode::FirstStart);
        question.exec();
        loadStoredLanguage();
    }
    auto *window = new CMainWindow(this);
    window->setImageActionsEnabled(false);
    if (QObject *statistics = statisticHandler()) {
        connect(window, SIGNAL(firstTimeShowed()), statistics, SLOT(sendSessionStartedStatistics()));
        connect(window, SIGNAL(updateImageSavedStatistics(QString)), statistics,
                SLOT(sendImageSavedStatistics(QString)));
    }
    CSettings settings(nullptr, false);
    const QString key = QStringLiteral("crashForceRegisterKey");
    if (m_forceCrashActions
        || (settings.contains(key) && settings.value(key).toString() == QLatin1String("true")))
        window->registerCrashActions();
    return window;
}

void CApplication::processCommandLineParameters(const QHash<QString, QString> &options)
{
    CScripting &scripting = Singleton<CScripting>::instance();
    const QString script = options.value(QStringLiteral("script"));
    if (!script.isEmpty() && QFileInfo::exists(script)) {
        // A scripted run keeps going after a crash report, so the script's verdict is still written.
        CPosixCrashWatcherImplementation::instance().setEndAfterCrash(false);
        logLine('D', QStringLiteral("The crash reporter cannot be uninstalled: a crash in a scripted run only saves its report"));
        scripting.setPathToScript(script);
    }
    bool ok = false;
    const int seconds = options.value(QStringLiteral("script-timeout")).toInt(&ok);
    if (ok && seconds >= 1)
        scripting.setTimeOut(seconds * 1000);
    if (options.value(QStringLiteral("mkcrm")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        m_forceCrashActions = true;
}

QObject *CApplication::createStatisticHandler()
{
    // The handler reads the machine information once, at its construction.
    auto *handler = new CLNMixpanelStatisticHandler(this);
    handler->setApplication(this);
    if (engineStarted())
        handler->setProcessEngine(processEngine());
    return handler;
}
