/*
 * Starts the program in one of its host modes, feeds it files and ends it. The constructor
 * prepares single-instance handling, style, language and engine; initialize picks the mode from
 * the command line and opens the first picture; run enters the event loop and turns the outcome
 * into an exit code. Files from the system or from later starts are queued and opened one request
 * per timer tick. Quit signals gather their senders in a set, are carried out from the event loop
 * and answered when the window stays. A few flags keep start-up, opening and quitting from running
 * into each other.
 */
#include "BaseApplication.h"

#include "BaseMainWindow.h"
#include "CAFModulesManager.h"
#include "CommandLine.h"
#include "EngineStart.h"
#include "QuitSignals.h"
#include "SingleInstance.h"
#include "SupportedFileFormat.h"
#include "TestDialogDismisser.h"

#include <CrashWatcher.h>
#include <PhotoshopClientDataStructure.h>
#include <PhotoshopHostImage.h>
#include <OrvaneImageWrapper.h>
#include <PhotoshopRun.h>
#include <QuitRequest.h>

#include <ApplicationTypes.h>
#include <IProcessEngine.h>

#include <AppStyleSheets.h>
#include <CustomOrvaneAppStyle.h>
#include <FileUtils.h>
#include <LanguageManager.h>
#include <Log.h>
#include <MacOSFunctions.h>
#include <MessageBox.h>
#include <Scripting.h>
#include <SharedUtils.h>

#include <OrvaneFramework/OrvaneTypes.h>

#include <QtCore/QDebug>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QThreadPool>
#include <QtGui/QFileOpenEvent>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include <new>
#include <stdexcept>

using namespace ORVANE_NAMESPACE;

namespace {

constexpr int kBoxHeight = 165;
// The timer restarts with each new file, so files the system sends as separate events less than
// this apart end up in one request.
constexpr int kFileOpenDelayMs = 500;
// Limits two waits: that for a hand-over begun during start-up, and that for a running instance's
// answer.
constexpr int kHandOverTimeoutMs = 5000;
// How long a start waits for a running instance that closes to end.
constexpr int kClosingInstanceTimeoutMs = 60000;
// How often a quit request looks again whether the window can be asked.
constexpr int kQuitRetryMs = 200;

// Leaves out the program's path, because CCommandLine::parse expects only what follows it.
QStringList rawArguments(int argc, char **argv)
{
    QStringList list;
    for (int i = 1; i < argc; ++i)
        list.append(QString::fromLocal8Bit(argv[i]));
    return list;
}

// Each mode has its own key, so a run in one host does not overwrite the state left by a run in
// another. An unknown mode gives an empty key.
QString crashFlagKey(int mode)
{
    switch (mode) {
    case Standalone:
        return g_standaloneCrashFlag;
    case Photoshop:
        return g_pSCrashFlag;
    case Lightroom:
        return g_lRCrashFlag;
    case Aperture:
        return g_aPCrashFlag;
    default:
        return QString();
    }
}

} // namespace

// The mode's tag is part of the name, so starts whose tags differ do not meet and a plug-in run is
// not handed to a standalone window. Spaces become hyphens: a title "A B" with the tag "c" gives
// "A-B-c".
QString CBaseApplication::singleInstanceId(const QStringList &arguments)
{
    const ApplicationMode mode =
        applicationModeFromPluginName(CCommandLine::parse(arguments).value(QStringLiteral("plugin-name")));
    QString id = g_appTitle + QLatin1Char(' ') + applicationModeTag(mode);
    return id.replace(QLatin1Char(' '), QLatin1Char('-'));
}

// The order matters: the name and the language are set before the engine starts, and the engine
// before the modules. A failed engine start is not reported here; the initialize functions find it
// through engineStarted() and return InitFailed.
CBaseApplication::CBaseApplication(int &argc, char **argv)
    : QApplication(argc, argv), CApplicationParametersHandler_Abstract(argc, argv),
      m_photoshopData(std::make_unique<PhotoshopClientDataStructure>()), m_startTime(QDateTime::currentDateTime())
{
    m_singleInstance = new CSingleInstance(singleInstanceId(rawArguments(argc, argv)), this);
    // A start's message that meets a quit under way waits for its outcome.
    m_singleInstance->setHoldWhile([this]() { return m_mainWindow && m_mainWindow->isQuitCheckUnderway(); });
    // Lets a send that waits for the running instance stop early once a quit is requested;
    // initializeStandalone then receives Cancelled.
    m_singleInstance->setCancelWhile([this]() { return quitRequestedMeanwhile(); });
    installTestDialogDismisser(this);

    // At least four threads even on smaller machines: two cores give 4, eight give 8.
    QThreadPool::globalInstance()->setMaxThreadCount(qMax(4, QThread::idealThreadCount()));
    // Registered under these exact spellings, which string-based and queued connections look up.
    qRegisterMetaType<COrvaneImageWrapperPtr>("OrvaneImagePtr");
    qRegisterMetaType<QPersistentModelIndex>("QPersistentModelIndex");

    setStyle(new CustomOrvaneAppStyle());
    setPredefinedAppStyleSheet(QString(), this);
    setOrganizationName(QStringLiteral("Orvane Labs"));
    setOrganizationDomain(QStringLiteral("orvanelabs.com"));
    setApplicationName(g_appTitle);
    loadAppLogoIcon();
    loadInterfaceLanguage();
    useIntegerFontMetrics();

    startEngine();
    CAFModulesManager::instance().init();
}

// Takes things down in reverse: window, pictures, modules, then the engine they all work with.
CBaseApplication::~CBaseApplication()
{
    // The product's destructor has normally deleted the window already.
    deleteMainWindow();
    m_photoshopResult.reset();
    m_hostImageWrapper.reset();
    m_hostImage.reset();
    CAFModulesManager &modules = CAFModulesManager::instance();
    modules.unloadCafList();
    // The modules let go of the engine before it is shut down, so that none of them keeps a
    // pointer to it.
    modules.setProcessEngine(nullptr);
    if (engineStarted()) {
        EngineStart::shutdownCorrectionEngine();
        setEngineStarted(false);
    }
}

void CBaseApplication::loadInterfaceLanguage()
{
    CLanguageManager::instance()->loadLanguageForApp();
    // These strings were made before the language was loaded and would otherwise stay
    // untranslated.
    m_errStrings.Retranslate();
}

// The pointer is cleared first, so code that runs during the window's destruction finds no window
// instead of a half-destroyed one. Calling it again deletes a null pointer and does nothing.
void CBaseApplication::deleteMainWindow()
{
    CBaseMainWindow *window = m_mainWindow;
    m_mainWindow = nullptr;
    delete window;
}

// The flag is needed besides the exit call: exit has no effect while no event loop runs, so run
// also checks the flag before it would enter one.
void CBaseApplication::endRunWithOpenFailure()
{
    logLine('E', QStringLiteral("The image could not be opened: the run ends"));
    m_runFailed = true;
    QCoreApplication::exit(-1);
}

// Callable only after setMode, since 0 means that no mode was chosen yet. What is thrown is a
// string literal and no std::exception, so within event handling only the last catch in notify
// takes it.
int CBaseApplication::applicationMode() const
{
    if (m_mode == 0)
        throw "application mode must be defined at that point";
    return m_mode;
}

QMainWindow *CBaseApplication::mainWindow() const
{
    return m_mainWindow;
}

bool CBaseApplication::isMainWindowActive() const
{
    return static_cast<QWidget *>(m_mainWindow) == QApplication::activeWindow();
}

PhotoshopClientDataStructure *CBaseApplication::photoshopData()
{
    return m_photoshopData.get();
}

QDateTime CBaseApplication::startTime() const
{
    return m_startTime;
}

bool CBaseApplication::startedWithFiles() const
{
    return m_startedWithFiles;
}

// Filled by markStartedInCrashFlag and empty until then, or when the run has no crash watcher.
QString CBaseApplication::previousRunState() const
{
    return m_previousRunState;
}

QString CBaseApplication::hostDisplayName() const
{
    switch (applicationMode()) {
    case Standalone:
        return QStringLiteral("Standalone");
    case Lightroom:
        return QStringLiteral("Lightroom");
    case Aperture:
        return QStringLiteral("Aperture");
    // Reached in Photoshop mode, where the name comes from the host's own record. A name
    // containing "element" in any case gives Elements, any other name Photoshop, and a missing one
    // an empty string.
    default: {
        const QString host = QString::fromStdString(m_photoshopData->hostAppName());
        if (host.isEmpty())
            return QString();
        return host.contains(QLatin1String("element"), Qt::CaseInsensitive) ? QStringLiteral("Elements")
                                                                              : QStringLiteral("Photoshop");
    }
    }
}

void CBaseApplication::deminiaturizeMainWindow()
{
    if (m_mainWindow)
        MacOSDeminituarize(m_mainWindow->winId());
}

// Arguments handed over by another process replace this process's own. Both lists begin with the
// program's path, which callers drop before parsing.
QStringList CBaseApplication::arguments() const
{
    const QStringList &received = receivedArguments();
    if (!received.isEmpty())
        return received;
    const QStringList own = QCoreApplication::arguments();
    qDebug() << "Command line args: \n" << own;
    return own;
}

void CBaseApplication::markStartedInCrashFlag(CCrashWatcher *crashWatcher)
{
    if (!crashWatcher)
        return;
    m_previousRunState = crashWatcher->startRun(crashFlagKey(m_mode));
}

// The mode must be stored before the crash flag is marked, because the flag's key is chosen from
// it.
void CBaseApplication::setMode(int mode, CCrashWatcher *crashWatcher)
{
    m_mode = mode;
    setLastLaunchMode(applicationModeTag(mode));
    markStartedInCrashFlag(crashWatcher);
}

// Creates the window on first use. The connection is made only in that branch, so repeated calls
// cannot make one quit attempt be reported twice.
bool CBaseApplication::ensureMainWindow()
{
    if (m_mainWindow)
        return true;
    m_mainWindow = createMainWindow();
    if (!m_mainWindow)
        return false;
    connect(m_mainWindow, &CBaseMainWindow::quitAttemptEnded, this, &CBaseApplication::onQuitAttemptEnded);
    return true;
}

// Needs a window, so ensureMainWindow must have succeeded before.
void CBaseApplication::showMainWindowMaximized()
{
    m_mainWindow->showMaximized();
    logLine('D', QStringLiteral("Main window shown"));
    qInfo("Main window shown");
}

// Collects what this start should open, parses it and passes it to the function of the chosen
// mode. The return code tells the caller whether to run, to leave at once, or that another
// instance took the work.
CBaseApplication::AppInitCode CBaseApplication::initialize(CCrashWatcher *crashWatcher)
{
    logLine('D', QStringLiteral("CApplication::initialize started"));
    // A unique connection, so that a second call would not have each message handled twice.
    connect(m_singleInstance, &CSingleInstance::messageReceived, this,
            &CBaseApplication::onSingleApplicationMessageReceived, Qt::UniqueConnection);

    // While this is set, open-file events and handed-over arguments are only stored and start no
    // timer, since the code below takes them as part of the command line.
    m_initialising = true;
    // Delivers the open-file events the system queued before the program was ready, so they can
    // still count as start files.
    processEvents();
    // A sender that was given the hand-over token in that pass replies a
    // moment later; what it hands over is this start's command line.
    if (isHandOverUnderway()) {
        // A local loop keeps events flowing while the hand-over is polled every 20 ms. It ends
        // when the hand-over does or after the time limit, and then the start goes on with what it
        // has.
        QEventLoop wait;
        QTimer poll;
        connect(&poll, &QTimer::timeout, &wait, [this, &wait]() {
            if (!isHandOverUnderway())
                wait.quit();
        });
        poll.start(20);
        // The loop is the timer's context, so the timer is dropped with it if the wait ends early.
        QTimer::singleShot(kHandOverTimeoutMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    m_initialising = false;

    // Started without any argument and none handed over yet: go on listening.
    const bool startedWithArguments = !receivedArguments().isEmpty() || !m_pendingOpenFiles.isEmpty()
                                      || QCoreApplication::arguments().size() > 1;
    QStringList list;
    if (!m_pendingOpenFiles.isEmpty()) {
        // The first entry stands for the program's path, which is removed below like that of a
        // real command line. One pending a.jpg gives the path plus a.jpg, of which a.jpg is
        // parsed. Pending files take the place of the arguments; the two are not merged.
        list = QStringList{arguments().value(0)} + m_pendingOpenFiles;
        m_pendingOpenFiles.clear();
    } else {
        list = arguments();
    }
    for (int i = 0; i < list.size(); ++i)
        logLine('D', QStringLiteral("arg %1: %2").arg(i + 1).arg(list.at(i)));

    CCommandLine commandLine;
    if (!list.isEmpty()) {
        list.removeFirst();
        commandLine = CCommandLine::parse(list);
        for (const QString &unknown : commandLine.unknownArguments())
            logLine('D', QStringLiteral("Unknown argument name: ") + unknown);
        if (startedWithArguments)
            onArgumentsProcessed();
        processCommandLineParameters(commandLine.options());
    }

    // Answered before a mode is set or a window made, and marked as no run, so that this short
    // start leaves no trace of an unfinished run.
    if (commandLine.value(QStringLiteral("terminate-app")) == QLatin1String("true")) {
        if (crashWatcher)
            crashWatcher->markNoRun();
        return InitTerminate;
    }

    m_exitCodeFilePath = commandLine.value(QStringLiteral("exit-code-file"));
    m_statisticHandler = createStatisticHandler();
    if (engineStarted())
        CAFModulesManager::instance().setProcessEngine(processEngine());

    const QStringList files = commandLine.files();
    // A missing or unknown plug-in name ends in the default branch and starts the standalone
    // program.
    switch (applicationModeFromPluginName(commandLine.value(QStringLiteral("plugin-name")))) {
    case Lightroom:
    case Aperture:
        return initializeHostEditor(files, commandLine, crashWatcher);
    case Photoshop:
        return initializePhotoshop(commandLine, crashWatcher);
    default:
        return initializeStandalone(files, crashWatcher);
    }
}

// Serves Lightroom and Aperture. Batch mode is checked before the number of files, so a batch of
// several pictures does not end in processMultipleImages.
CBaseApplication::AppInitCode CBaseApplication::initializeHostEditor(const QStringList &givenFiles,
                                                                     CCommandLine &commandLine,
                                                                     CCrashWatcher *crashWatcher)
{
    setMode(applicationModeFromPluginName(commandLine.value(QStringLiteral("plugin-name"))), crashWatcher);
    m_resultFilePath = CCommandLine::expandHome(commandLine.value(QStringLiteral("app-result-xml-file-path")));
    QStringList files = givenFiles;
    // Without listed files the picture may be named by its own option. Something is appended even
    // when that is empty, so first() below always has an element.
    if (files.isEmpty())
        files.append(QDir::toNativeSeparators(commandLine.value(QStringLiteral("process-image"))));
    if (!engineStarted())
        return InitFailed;
    if (commandLine.value(QStringLiteral("batch-mode")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        logLine('D', QStringLiteral("Batch mode is on"));
        return commandLine.value(QStringLiteral("select-preset")).isEmpty() ? processBatchWithoutPreset()
                                                                            : processBatchWithPreset();
    }
    if (files.size() > 1)
        return processMultipleImages();
    m_noSaveDialog =
        commandLine.value(QStringLiteral("no-save-dialog")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    processEngine();
    // The picture is opened before the window is shown, so a failed start never flashes an empty
    // window.
    if (!ensureMainWindow() || !m_mainWindow->openFile(files.first(), true, QString()))
        return InitFailed;
    showMainWindowMaximized();
    return InitWindowShown;
}

// Settles first whether a running instance takes the work, and only then becomes a run of its own.
// The mode is set after that loop, so a start that hands over changes neither the last launch mode
// nor the crash flag.
CBaseApplication::AppInitCode CBaseApplication::initializeStandalone(const QStringList &givenFiles,
                                                                     CCrashWatcher *crashWatcher)
{
    // Absolute paths: a running instance has another working folder, and the
    // recent files must name the same picture from any folder.
    QStringList files;
    for (const QString &file : givenFiles)
        files.append(QFileInfo(file).absoluteFilePath());
    bool runHere = false;
    // Asked again on every pass: when one instance has ended, another waiting start may have taken
    // its place and must be offered the files in turn.
    while (!runHere && m_singleInstance->isRunning()) {
        logLine('D', QStringLiteral("another instance is running!"));
        // With files the text stays empty and the list says it all; without files the message asks
        // only for the window to come to the front.
        const QString message = files.isEmpty() ? g_bringToTopMessage : QString();
        switch (m_singleInstance->send(message, files, kHandOverTimeoutMs)) {
        case CSingleInstance::SendResult::Confirmed:
            m_leftToRunningInstance = true;
            if (crashWatcher)
                crashWatcher->markNoRun();
            return InitHandedOver;
        case CSingleInstance::SendResult::ServerOfAnotherUser:
            // Not our program: this start does its work itself.
            logError(QStringLiteral("The single-instance socket is not this user's; opening here: ")
                     + files.join(g_filesSeparator));
            // The other user's server goes on running, so isRunning alone would never end the
            // loop.
            runHere = true;
            break;
        case CSingleInstance::SendResult::InstanceLeaving:
            // Its user chose to close it: this start does its work itself, or
            // hands it to whichever start came first.
            logLine('D', QStringLiteral("The running instance closes; this start goes on once it has ended"));
            // This break leaves only the switch. The loop then checks again and either hands over
            // to a new instance or ends.
            if (m_singleInstance->waitUntilGone(kClosingInstanceTimeoutMs))
                break;
            // The wait fails both on a quit request and on the time limit. The quit is checked
            // first, so a user who stopped this start gets no message about an instance that does
            // not answer.
            if (quitRequestedMeanwhile())
                return endStartStoppedWhileWaiting(files, crashWatcher);
            logError(QStringLiteral("The running instance that closes did not end"));
            // An instance that is still there after the long wait is treated like one that never
            // answered.
            [[fallthrough]];
        case CSingleInstance::SendResult::NoAnswer:
            logError(QStringLiteral("The running instance did not take the hand-over: ")
                     + files.join(g_filesSeparator));
            // The settings may be locked by that instance, stopped in the middle of a write.
            m_leftToRunningInstance = true;
            if (crashWatcher)
                crashWatcher->markNoRun();
            CMessageBox::warning(nullptr,
                                 QObject::tr("%1 is already running but does not answer. Wait until it "
                                             "responds, or close it, and try again.")
                                     .arg(g_appTitle),
                                 kBoxHeight);
            return InitFailed;
        case CSingleInstance::SendResult::Cancelled:
            return endStartStoppedWhileWaiting(files, crashWatcher);
        }
    }

    // Counts the files that were asked for, before unsupported ones are dropped.
    m_startedWithFiles = !files.isEmpty();
    setMode(Standalone, crashWatcher);
    if (!engineStarted())
        return InitFailed;

    // Unsupported files are dropped silently as long as one remains: a.jpg with b.txt leaves
    // a.jpg, which then opens as a single picture. A message appears only when nothing remains.
    QStringList supported;
    for (const QString &file : files) {
        if (supportedFileFormat(file, true) != -1)
            supported.append(file);
    }
    if (!files.isEmpty() && supported.isEmpty()) {
        CMessageBox::warning(nullptr,
                             files.size() == 1
                                 ? COrvaneImageWrapper::unreadableFileText(files.first())
                                 : QObject::tr("Sorry, but type of these files are not supported. Please, try again."),
                             kBoxHeight);
        return InitFailed;
    }

    processEngine();
    if (!ensureMainWindow()) {
        ASSERT(false);
        return InitFailed;
    }
    if (supported.isEmpty()) {
        showMainWindowMaximized();
        return InitWindowShown;
    }
    // A single picture is opened before the window is shown, whereas several are dealt with in
    // front of a visible window.
    if (supported.size() == 1) {
        if (!m_mainWindow->openFile(supported.first(), true, QString()))
            return InitFailed;
        showMainWindowMaximized();
        return InitImageOpened;
    }
    showMainWindowMaximized();
    return m_mainWindow->openMultipleImages() ? InitImageOpened : InitFailed;
}

// Reads the picture from the exchange with the host instead of from a picture file. It can succeed
// without a window; run then does the work without an event loop.
CBaseApplication::AppInitCode CBaseApplication::initializePhotoshop(CCommandLine &commandLine, CCrashWatcher *crashWatcher)
{
    setMode(Photoshop, crashWatcher);
    if (!engineStarted())
        return InitFailed;
    // In this mode the option names the exchange's settings file, not a picture. It is passed on
    // as UTF-8, so that names with other than ASCII characters survive.
    m_photoshopData->setSettingsFileName(
        QDir::toNativeSeparators(commandLine.value(QStringLiteral("process-image"))).toUtf8().toStdString());
    auto image = std::make_unique<PhotoshopHostImage>();
    if (!readPhotoshopHostImage(*m_photoshopData, *image))
        return InitFailed;
    hostImageLoaded(*image);
    // The wrapper takes the pixels over only when it could be made.
    const size_t pixelBytes = size_t(image->width) * size_t(image->height) * 3 * size_t(image->depth / 8);
    // The size counts three channels of depth / 8 bytes: 100x50 pixels at 16 bits give 100 * 50 *
    // 3 * 2 = 30000 bytes. Each factor is widened before multiplying, so large pictures do not
    // overflow an int.
    m_hostImageWrapper.reset(COrvaneImageWrapper::fromPixelBuffer(image->pixels.get(), pixelBytes, image->width,
                                                                  image->height, image->depth, true, image->exif,
                                                                  image->iccProfile, image->sourceFilePath));
    if (!m_hostImageWrapper) {
        logLine('E', QStringLiteral("The host image cannot be processed"));
        return InitFailed;
    }
    // The wrapper owns the pixels from here on. Without the release both owners would free the
    // same buffer.
    image->pixels.release();
    // Kept for the whole run; run treats a missing host image as a start that failed.
    m_hostImage = std::move(image);
    processEngine();
    // No window was asked for, which is still a success: the caller goes on to run.
    if (!photoshopWindowRequested(*m_photoshopData))
        return InitWindowShown;
    if (!ensureMainWindow())
        return InitFailed;
    m_mainWindow->resetForNewImage();
    if (!m_mainWindow->openHostImage(m_hostImageWrapper))
        return InitFailed;
    m_mainWindow->setOpenedFileTitle(g_appTitle);
    m_mainWindow->setImageActionsEnabled(true);
    logLine('D', QStringLiteral("Opened image array size: ") + QString::number(m_photoshopData->pictureSize()));
    showMainWindowMaximized();
    MacOSBringToTop(m_mainWindow->winId(), false);
    return InitWindowShown;
}

// Returns 0 for an accepted result, 3 when nothing was accepted and -1 for a failed run; the
// Photoshop branch takes its code from finishPhotoshopRun instead.
int CBaseApplication::run()
{
    if (m_mode == Photoshop) {
        if (!m_hostImage)
            return -1;
        const bool window = photoshopWindowRequested(*m_photoshopData);
        // Without a window nobody can accept a result, so a leftover acceptance must not count.
        if (!window)
            setResultAccepted(false);
        // A failure during the start has no loop to end, so entering one here would leave the
        // program waiting with nothing to do.
        if (window && !m_runFailed)
            exec();
        if (m_runFailed) {
            // The connector reads the failure from the record, without pixels.
            m_photoshopData->setExitCode(-1);
            if (!m_photoshopData->serialize(nullptr, 0, 0, 0))
                logError(QStringLiteral("Photoshop exchange: %1")
                             .arg(QString::fromStdString(m_photoshopData->lastError())));
            // Returned even when the record could not be written, as the run failed either way.
            return -1;
        }
        if (m_photoshopData->filesRemoved()) {
            // Given up when the connector was found gone: a write-back would
            // leave files that nobody reads.
            logLine('D', QStringLiteral("Photoshop is gone: nothing is handed back"));
            return 3;
        }
        // The record handed back takes the returned picture's size; the run's
        // own keeps the input's, which the event below reports.
        PhotoshopClientDataStructure handedBack(*m_photoshopData);
        // Works on the copy, so the size changes made for the host do not reach m_photoshopData.
        const int exitCode =
            finishPhotoshopRun(handedBack, true, window, isResultAccepted(), m_photoshopResult.data());
        // 0 only when the corrected pixels were written back for the host.
        if (exitCode == 0 && m_statisticHandler)
            QMetaObject::invokeMethod(m_statisticHandler, "sendImageSavedStatistics", Qt::DirectConnection,
                                      Q_ARG(QString, g_bufferOutputFormat));
        return exitCode;
    }
    if (!m_runFailed)
        exec();
    // Checked again, because a picture opened inside the event loop can fail as well.
    if (m_runFailed)
        return -1;
    // A failed script replaces this code with its own verdict below, even if the result was
    // accepted.
    int exitCode = isResultAccepted() ? 0 : 3;
    CScripting &scripting = Singleton<CScripting>::instance();
    if (scripting.isScriptingMode() && scripting.hasFailed())
        exitCode = scripting.verdictExitCode();
    return exitCode;
}

// The common end for a start whose user asked it to quit while it waited. It leaves no run mark,
// and the files it did not open are named in the log.
CBaseApplication::AppInitCode CBaseApplication::endStartStoppedWhileWaiting(const QStringList &files,
                                                                            CCrashWatcher *crashWatcher)
{
    logError(QStringLiteral("Quit requested while this start waited for the running instance; not opened: ")
             + files.join(g_filesSeparator));
    m_leftToRunningInstance = true;
    if (crashWatcher)
        crashWatcher->markNoRun();
    return InitFailed;
}

// Reading the pending signals calls onQuitSignal or onQuitWithdrawn directly, so the set tested at
// the end is up to date, including requests already taken back.
bool CBaseApplication::quitRequestedMeanwhile()
{
    // No event loop runs while a start waits: the signals are read here.
    if (m_quitSignals)
        m_quitSignals->readPending();
    return !m_quitRequesters.isEmpty();
}

void CBaseApplication::takeQuitSignals()
{
    auto *quitSignals = new CQuitSignals(this);
    m_quitSignals = quitSignals;
    // Only logged: signals that could be taken still work, and the program runs without the
    // others.
    if (!quitSignals->isInstalled())
        logError(QStringLiteral("The quit signals could not all be taken"));
    connect(quitSignals, &CQuitSignals::quitRequested, this, &CBaseApplication::onQuitSignal);
    connect(quitSignals, &CQuitSignals::quitWithdrawn, this, &CBaseApplication::onQuitWithdrawn);
}

// Takes one of three ways: join the question that is already open, join a quit begun from the
// window, or schedule a new one. The senders are kept in a set, so a sender that signals twice is
// answered once.
void CBaseApplication::onQuitSignal(int signalNumber, qint64 senderPid)
{
    logLine('D', QStringLiteral("Quit requested by signal %1 from %2").arg(signalNumber).arg(senderPid));
    qInfo("Quit requested by signal %d from %lld", signalNumber, senderPid);
    m_quitRequesters.insert(senderPid);
    // The question of the request before is open, or a quit from the window
    // asks or waits for its save: this one asks nothing new, and its sender
    // learns that quit's outcome.
    if (m_quitRequestUnderway) {
        awaitQuitOutcome();
        return;
    }
    if (joinsTheQuitUnderWay())
        return;
    // From the event loop, not from the pipe's activation: the question and
    // the save wait run nested loops, and after them the dispatch of that
    // activation would go on to the notifiers behind the pipe's with what
    // the nested loops last polled, activating them for data already read.
    QTimer::singleShot(0, this, &CBaseApplication::carryOutQuitRequest);
}

// With senders 10 and 20 waiting, a withdrawal by 10 leaves the request standing for 20. When 20
// withdraws too the set is empty, and the scheduled carryOutQuitRequest returns without asking
// anything.
void CBaseApplication::onQuitWithdrawn(qint64 senderPid)
{
    // A sender that stopped waiting needs no answer.
    m_quitOutcomeAwaited.remove(senderPid);
    // A request already carried out is the user's to answer; one that another
    // sender made too still stands.
    if (!m_quitRequesters.remove(senderPid) || !m_quitRequesters.isEmpty())
        return;
    logLine('D', QStringLiteral("Quit request withdrawn by %1").arg(senderPid));
    qInfo("Quit request withdrawn");
}

// Returns true when the senders were added to a quit that already runs, and the caller must then
// start none of its own.
bool CBaseApplication::joinsTheQuitUnderWay()
{
    if (!m_mainWindow || !m_mainWindow->isQuitCheckUnderway())
        return false;
    awaitQuitOutcome();
    logLine('D', QStringLiteral("Quit request joins the quit under way"));
    qInfo("Quit request joins the quit under way");
    return true;
}

// Moves the senders from "asked" to "waiting for the answer". The emptied set matters as well:
// timerEvent opens no files while a request is still unhandled.
void CBaseApplication::awaitQuitOutcome()
{
    m_quitOutcomeAwaited.unite(m_quitRequesters);
    m_quitRequesters.clear();
}

// Called at the end of each quit attempt, whoever began it. Leaving gives the waiting files back
// to their starts; staying tells the senders no and lets the held messages in.
void CBaseApplication::onQuitAttemptEnded(bool leaving)
{
    if (leaving) {
        // Whoever waits for this instance sees it end; a start that meets it
        // now does its work itself.
        m_quitOutcomeAwaited.clear();
        // The starts that wait for their files do their work themselves.
        m_singleInstance->refuseMessages();
        for (const OpenRequest &request : qAsConst(m_openRequests))
            logError((request.handOver ? QStringLiteral("The program closes; handed back to the start that asked: ")
                                       : QStringLiteral("The program closes before it opened the requested files: "))
                     + request.files.join(g_filesSeparator));
        m_openRequests.clear();
        return;
    }
    declineQuitRequests();
    // Comes after the refusal, since files that arrived during the question can be opened only
    // once it is certain that the window stays.
    m_singleInstance->takeHeldMessages();
}

// Does nothing when nobody waits, so it may be called again after an attempt that was already
// answered.
void CBaseApplication::declineQuitRequests()
{
    if (m_quitOutcomeAwaited.isEmpty())
        return;
    logQuitRequestDeclined();
    // The kernel (0) waits for nothing; a sender that has gone is not told.
    for (const qint64 pid : qAsConst(m_quitOutcomeAwaited)) {
        if (pid > 0)
            QuitRequest::decline(pid_t(pid));
    }
    m_quitOutcomeAwaited.clear();
}

// Rejects only visible modal message boxes; other dialogs stay, as they may hold input. Returns
// whether one was closed, so the caller knows if another try makes sense.
bool CBaseApplication::closeMessageBoxes()
{
    bool closed = false;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QDialog *>(widget);
        if (!box || !box->isVisible() || !box->isModal()
            || !(qobject_cast<QMessageBox *>(box) || qobject_cast<CMessageBox *>(box)))
            continue;
        // As if the user had closed it: its caller sees no button pressed.
        box->reject();
        closed = true;
    }
    return closed;
}

// Runs from a timer and comes back by timer until the window can be asked. Each pass checks
// everything anew, because the request may have been withdrawn or a dialog opened in between.
void CBaseApplication::carryOutQuitRequest()
{
    // Empty when every sender withdrew or another quit took them over.
    if (m_quitRequesters.isEmpty())
        return;
    // With nothing to lose nobody needs to answer a message: each box returns
    // to its caller, and the request goes on from the event loop.
    const bool nothingToLose = !m_mainWindow || !m_mainWindow->hasWorkToLose();
    if (QApplication::activeModalWidget() && nothingToLose && closeMessageBoxes()) {
        logLine('D', QStringLiteral("Quit request: the open message boxes were closed"));
        // The code that opened the boxes is still on the stack and must return first, so the
        // request goes on in a later pass.
        QTimer::singleShot(0, this, &CBaseApplication::carryOutQuitRequest);
        return;
    }
    // A dialog the user is answering, a start or a rendering still under way
    // comes first.
    if (!m_mainWindow || m_initialising || QApplication::activeModalWidget() || !m_mainWindow->isQuitEnabled()) {
        QTimer::singleShot(kQuitRetryMs, this, &CBaseApplication::carryOutQuitRequest);
        return;
    }
    // Checked a second time, since a quit from the window may have begun after the signal came in.
    if (joinsTheQuitUnderWay())
        return;
    // Must come before the close: onQuitAttemptEnded can run inside it and answers only the
    // senders already moved.
    awaitQuitOutcome();
    if (m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    bringMainWindowToFront();
    // close may ask the user and wait for a save in nested loops. Signals arriving there see this
    // flag and join, so they open no second question.
    m_quitRequestUnderway = true;
    const bool closing = m_mainWindow->close();
    // An attempt still under way is answered later by onQuitAttemptEnded. One refused inside close
    // has already emptied the waiting set, so the call below then finds nobody left to tell.
    m_quitRequestUnderway = false;
    // A close refused before any quit attempt began ends no attempt.
    if (!closing && !m_mainWindow->isQuitCheckUnderway())
        declineQuitRequests();
}

void CBaseApplication::logQuitRequestDeclined()
{
    logLine('D', QStringLiteral("Quit request declined: the window stays open"));
    qInfo("Quit request declined");
}

// Files always take the queue, even under a dialog, while a bare call to the front is dropped
// then, because raising the window would interfere with the dialog.
void CBaseApplication::onSingleApplicationMessageReceived(const QString &message, const QStringList &files,
                                                          quint64 handOver)
{
    if (!files.isEmpty()) {
        logLine('D', QStringLiteral("Files handed over by a new start: ") + files.join(g_filesSeparator));
        // Handled like the system's open-file requests (one opens, several
        // are refused), each start on its own and after those before it.
        queueOpenRequest({files, handOver});
        return;
    }
    if (message != g_bringToTopMessage || !m_mainWindow || QApplication::activeModalWidget())
        return;
    bringMainWindowToFront();
}

// Needs a window. Clearing only the minimized bit keeps the rest, so a window that was maximized
// before it was minimized comes back maximized.
void CBaseApplication::bringMainWindowToFront()
{
    Qt::WindowStates state = m_mainWindow->windowState();
    if (state & Qt::WindowMinimized)
        state &= ~(Qt::WindowMinimized | Qt::WindowActive);
    m_mainWindow->setWindowState(state | Qt::WindowActive);
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
    qInfo("Main window brought to the front");
}

// Restarts the delay if it is already running, so opening begins only once no new file has come
// for that long.
void CBaseApplication::startFileOpenTimer()
{
    if (m_fileOpenTimerId)
        killTimer(m_fileOpenTimerId);
    m_fileOpenTimerId = startTimer(kFileOpenDelayMs, Qt::CoarseTimer);
}

bool CBaseApplication::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        const QString path = static_cast<QFileOpenEvent *>(event)->file();
        logLine('D', QStringLiteral("CBaseApplication::event: FileOpen event: ") + path);
        // The system sends one event per file. They are gathered here and become a single request
        // in timerEvent, or part of the command line during start-up.
        m_pendingOpenFiles.append(path);
        event->accept();
        if (!m_initialising && !m_handlingPendingFiles)
            startFileOpenTimer();
        return true;
    }
    return QApplication::event(event);
}

// Starts no timer during start-up or while a request is being opened; in the second case
// timerEvent starts it once that request is done.
void CBaseApplication::queueOpenRequest(const OpenRequest &request)
{
    m_openRequests.append(request);
    if (!m_initialising && !m_handlingPendingFiles)
        startFileOpenTimer();
}

// Meant for arguments that come after start-up. Only a standalone run given standalone arguments
// uses them; a plug-in run belongs to its host's picture and logs them as ignored.
void CBaseApplication::onArgumentsHandedOver()
{
    // During the start-up pass initialize takes them as the command line.
    if (m_initialising)
        return;
    const CCommandLine commandLine = CCommandLine::parse(receivedArguments().mid(1));
    const QString plugin = commandLine.value(QStringLiteral("plugin-name"));
    if (m_mode != Standalone || applicationModeFromPluginName(plugin) != Standalone) {
        logError(QStringLiteral("Arguments handed over after the start are not for this run; ignored: ")
                 + receivedArguments().mid(1).join(QLatin1Char(' ')));
        return;
    }
    QStringList files;
    for (const QString &file : commandLine.files())
        files.append(QFileInfo(file).absoluteFilePath());
    if (files.isEmpty())
        return;
    logLine('D', QStringLiteral("Files handed over after the start: ") + files.join(g_filesSeparator));
    // Queued without a hand-over number, so no start waits for these files and openRequestedFiles
    // need not claim them.
    queueOpenRequest({files});
}

// Opens at most one request per tick and starts the timer again if more are left, so each
// request's dialogs are finished before the next begins.
void CBaseApplication::timerEvent(QTimerEvent *event)
{
    QApplication::timerEvent(event);
    if (event->timerId() != m_fileOpenTimerId)
        return;
    // QObject timers repeat until they are killed. The id is cleared as well, so that
    // startFileOpenTimer does not kill it again.
    killTimer(m_fileOpenTimerId);
    m_fileOpenTimerId = 0;
    // Re-entered from a dialog of the request being opened: that one starts the next.
    if (m_handlingPendingFiles)
        return;
    if (!m_pendingOpenFiles.isEmpty()) {
        // All files from the system become one request behind those already queued: a.jpg and
        // b.jpg within the delay count as two files asked for together.
        m_openRequests.append({m_pendingOpenFiles});
        m_pendingOpenFiles.clear();
    }
    if (m_openRequests.isEmpty())
        return;
    // A quit asked for or under way decides first: closing, it hands the
    // files back to the starts that wait for them.
    if (QApplication::activeModalWidget() || !m_quitRequesters.isEmpty()
        || (m_mainWindow && m_mainWindow->isQuitCheckUnderway())) {
        // Try again once the dialog is gone, so the files are not lost.
        startFileOpenTimer();
        return;
    }
    if (!m_mainWindow) {
        for (const OpenRequest &request : qAsConst(m_openRequests))
            logError(QStringLiteral("No window to open the requested files in: ")
                     + request.files.join(g_filesSeparator));
        m_openRequests.clear();
        return;
    }
    // Taken out of the queue before it is opened, so a quit during its dialogs hands back only the
    // requests still waiting.
    const OpenRequest request = m_openRequests.takeFirst();
    {
        m_handlingPendingFiles = true;
        // Resets the flag on every way out, an exception included. Left set, it would keep all
        // later files from ever being opened.
        struct Done {
            bool &flag;
            ~Done() { flag = false; }
        } done{m_handlingPendingFiles};
        openRequestedFiles(request);
    }
    // What arrived meanwhile, under the request's dialogs, comes next.
    if (!m_openRequests.isEmpty() || !m_pendingOpenFiles.isEmpty())
        startFileOpenTimer();
}

// Needs a window and at least one file; timerEvent checks the window, and requests without files
// are not queued.
void CBaseApplication::openRequestedFiles(const OpenRequest &request)
{
    // From here on the files are this instance's; a start that gave up meanwhile keeps them.
    if (request.handOver && !m_singleInstance->takeHandOver(request.handOver))
        return;
    const QStringList &files = request.files;
    if (m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    WindowActivator::activate(m_mainWindow);
    bringMainWindowToFront();

    if (files.size() == 1) {
        const QString file = files.first();
        IProcessEngine *engine = processEngine();
        const QString opened = engine ? engine->openedImagePath() : QString();
        // A picture that is already open is not loaded again, the window just comes to the front.
        // Without an engine nothing counts as open and the file is passed on.
        if (opened.isEmpty() || !isEqualFileOrDirNames(QFileInfo(file), QFileInfo(opened), ComparePath))
            m_mainWindow->openHandedOverFile(file);
    } else {
        // Takes no list: as for a start with several files, the window decides what happens to
        // more than one picture.
        m_mainWindow->openMultipleImages();
    }
}

// Every event passes through here, which makes it the place to stop exceptions: Qt's event loop is
// not built to have them thrown through it.
bool CBaseApplication::notify(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        // While a modal dialog is open the main window takes no drops. The event counts as
        // handled, so it is not offered to any other widget.
        if (QApplication::activeModalWidget()) {
            event->ignore();
            return true;
        }
        break;
    default:
        break;
    }
    // The catch order counts: bad_alloc is a std::exception and has to come before it, or running
    // out of memory would end in the assertion. The last branch takes whatever has no known type.
    try {
        return QApplication::notify(receiver, event);
    } catch (const Orvane::Exception &e) {
        logError(QStringLiteral("exception of Orvane framework (%1) occurred: %2 ")
                     .arg(QString::fromUtf8(e.where()), QString::fromUtf8(e.what())));
    } catch (const std::bad_alloc &) {
        m_errStrings.ShowOutOfMemoryDialog();
    } catch (const std::exception &e) {
        ASSERT_X(false, QString::fromUtf8(e.what()));
    } catch (...) {
        m_errStrings.ShowUnhandledExceptionDialog();
    }
    // Reached only after an exception and tells Qt that the receiver did not handle the event; the
    // program goes on running.
    return false;
}
