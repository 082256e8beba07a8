#include "Application.h"

#include "MainWindow.h"
#include "PlaceholderProcessEngine.h"

#include <posix/PosixCrashWatcherImplementation.h>

#include <CEutils.h>

#include <Log.h>
#include <MessageBox.h>
#include <Scripting.h>
#include <SharedUtils.h>

#include <QtCore/QFileInfo>

using namespace ORVANE_NAMESPACE;

CApplication::CApplication(int &argc, char **argv) : CBaseApplication(argc, argv) {}

CApplication::~CApplication()
{
    setNotFirstLaunch();
    m_processEngine.reset();
    CEutils::setProcessingHook(nullptr);
    CEutils::setStateHook(nullptr);
}

IProcessEngine *CApplication::processEngine()
{
    return placeholderProcessEngine();
}

CPlaceholderProcessEngine *CApplication::placeholderProcessEngine()
{
    if (!m_processEngine)
        m_processEngine = std::make_unique<CPlaceholderProcessEngine>();
    return m_processEngine.get();
}

QByteArray CApplication::saveApplicationState()
{
    // No object registers state until the undo machinery exists.
    return QByteArray();
}

void CApplication::restoreApplicationState(const QByteArray &)
{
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
    auto *window = new CMainWindow(this);
    window->setImageActionsEnabled(false);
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
    // The usage-statistics handler joins with the online services.
    return nullptr;
}
