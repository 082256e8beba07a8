#pragma once
// The one Qt application instance of the main program: the single instance
// of its host mode, the application interface of the other subsystems and
// the receiver of argument hand-overs. It starts the correction engine,
// reads the command line (initialize), runs the event loop (run) and turns
// the outcome into an exit code. The product's application object derives
// from it and supplies the process engine, the main window and the batch
// answers. GUI thread only.
#include <IApplicationInterface.h>

#include <ApplicationParametersHandler.h>
#include <ErrStrings.h>

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QSharedPointer>
#include <QtCore/QStringList>
#include <QtWidgets/QApplication>

#include <memory>

class CBaseMainWindow;
class CCommandLine;
class CQuitSignals;
class CSingleInstance;
class CCrashWatcher;
class COrvaneImageWrapper;

namespace ORVANE_NAMESPACE {
struct PhotoshopHostImage;
}
namespace Orvane {
class PixelData;
}

class CBaseApplication : public QApplication,
                         public IApplicationInterface,
                         private CApplicationParametersHandler_Abstract
{
    Q_OBJECT
    Q_INTERFACES(IApplicationInterface)
public:
    enum AppInitCode {
        InitImageOpened = 1,
        InitWindowShown = 5,
        InitFailed = 7,
        InitTerminate = 8,
        InitHandedOver = 9,
    };

    CBaseApplication(int &argc, char **argv);
    ~CBaseApplication() override;

    // The single-instance id of the host mode that `arguments` (without the
    // program path) select: "Orvane-Lineavo-3-" + the mode tag.
    static QString singleInstanceId(const QStringList &arguments);

    AppInitCode initialize(CCrashWatcher *crashWatcher);
    int run();
    // From now on SIGTERM, SIGHUP and SIGINT ask the main window to close, as
    // the user's Exit does: an unsaved picture is asked about, files still
    // being saved too, and the run ends normally. With nothing to lose, the
    // open message boxes are closed and the run ends; otherwise a request
    // that comes while a dialog is open waits for it, and its sender may
    // withdraw it meanwhile. One that comes while a quit is under way joins
    // it. A sender whose request the user turns down is told so
    // (QuitRequest::decline) rather than left waiting for an end.
    void takeQuitSignals();
    void markStartedInCrashFlag(CCrashWatcher *crashWatcher);

    // IApplicationInterface
    int applicationMode() const override;
    QMainWindow *mainWindow() const override;
    bool isMainWindowActive() const override;
    QString hostDisplayName() const override;
    ORVANE_NAMESPACE::PhotoshopClientDataStructure *photoshopData() override;
    QDateTime startTime() const override;
    bool startedWithFiles() const override;
    QString previousRunState() const override;

    CBaseMainWindow *baseMainWindow() const { return m_mainWindow; }
    // A host run whose image could not be opened ends with -1: the window is
    // closed by its caller, the event loop ends (or does not start).
    void endRunWithOpenFailure();
    bool runFailed() const { return m_runFailed; }
    // Photoshop mode: the corrected pixels the window hands back; the run
    // writes them for the connector when the window has closed. Replaces and
    // releases the previous ones.
    void setPhotoshopResult(const QSharedPointer<Orvane::PixelData> &pixels) { m_photoshopResult = pixels; }
    QSharedPointer<Orvane::PixelData> photoshopResult() const { return m_photoshopResult; }
    bool noSaveDialog() const { return m_noSaveDialog; }
    QString resultFilePath() const { return m_resultFilePath; }
    QString exitCodeFilePath() const { return m_exitCodeFilePath; }
    CSingleInstance *singleInstance() const { return m_singleInstance; }
    // This start found another instance running and left its work to it
    // (handed over, or refused because that one did not answer): it did not
    // run, and ends without writing anything.
    bool leftToRunningInstance() const { return m_leftToRunningInstance; }
    const ORVANE_NAMESPACE::CErrStrings &errStrings() const { return m_errStrings; }
    // Photoshop mode: the opened host image (null in the other modes).
    QSharedPointer<COrvaneImageWrapper> hostImageWrapper() const { return m_hostImageWrapper; }

    // The argument list initialize parses: the handed-over arguments when
    // another process handed some over, else the process's own.
    virtual QStringList arguments() const;

    static void startEngine();
    static bool engineStarted();
    static void setEngineStarted(bool started);

    bool event(QEvent *event) override;
    bool notify(QObject *receiver, QEvent *event) override;

public slots:
    // `handOver`: the single instance's id of the files, taken right before they open; 0 for none.
    void onSingleApplicationMessageReceived(const QString &message, const QStringList &files, quint64 handOver = 0);

protected:
    void timerEvent(QTimerEvent *event) override;
    // A hand-over that arrives once the program runs: its files are opened
    // like those of a second start.
    void onArgumentsHandedOver() override;

    virtual void deminiaturizeMainWindow();
    virtual AppInitCode processMultipleImages() = 0;
    virtual AppInitCode processBatchWithPreset() = 0;
    virtual AppInitCode processBatchWithoutPreset() = 0;
    virtual CBaseMainWindow *createMainWindow() = 0;
    virtual void processCommandLineParameters(const QHash<QString, QString> &options) = 0;
    // The usage-statistics handler, a child of the application; may be null.
    virtual QObject *createStatisticHandler() = 0;
    // Called with the host image read from the Photoshop exchange files,
    // before the application keeps it.
    virtual void hostImageLoaded(const ORVANE_NAMESPACE::PhotoshopHostImage &image) {}
    // The handler made by createStatisticHandler; null before or without one.
    QObject *statisticHandler() const { return m_statisticHandler; }
    // Deletes the main window; the product's destructor calls it while the
    // process engine and the whole application still exist.
    void deleteMainWindow();
    // Installs the stored interface language and retranslates the error
    // texts: at start-up, and again when the first-start page recorded one.
    void loadInterfaceLanguage();

private:
    AppInitCode initializeStandalone(const QStringList &files, CCrashWatcher *crashWatcher);
    // A quit signal came while this start waited for the running instance: it ends, its files not opened.
    AppInitCode endStartStoppedWhileWaiting(const QStringList &files, CCrashWatcher *crashWatcher);
    AppInitCode initializeHostEditor(const QStringList &files, CCommandLine &commandLine,
                                     CCrashWatcher *crashWatcher);
    AppInitCode initializePhotoshop(CCommandLine &commandLine, CCrashWatcher *crashWatcher);
    void setMode(int mode, CCrashWatcher *crashWatcher);
    void showMainWindowMaximized();
    void bringMainWindowToFront();
    void startFileOpenTimer();
    struct OpenRequest
    {
        QStringList files;
        // The single instance's id while a second start waits for them; 0 for none.
        quint64 handOver = 0;
    };
    // Queues one request's files, opened after those queued before.
    void queueOpenRequest(const OpenRequest &request);
    void openRequestedFiles(const OpenRequest &request);
    // While a second start waits for the running instance: whether a quit
    // signal (Ctrl+C in its terminal) has come meanwhile.
    bool quitRequestedMeanwhile();
    void onQuitSignal(int signalNumber, qint64 senderPid);
    void onQuitWithdrawn(qint64 senderPid);
    // A quit of the window asks or waits for its save: a request now is part of it (logged).
    bool joinsTheQuitUnderWay();
    // The senders of the requests not yet carried out wait for the outcome of the quit under way.
    void awaitQuitOutcome();
    void onQuitAttemptEnded(bool leaving);
    void declineQuitRequests();
    // Creates the main window once, and follows its quit attempts.
    bool ensureMainWindow();
    static void logQuitRequestDeclined();
    // Rejects the visible modal message boxes; false when there was none.
    bool closeMessageBoxes();
    void carryOutQuitRequest();

    bool m_noSaveDialog = false;
    QObject *m_statisticHandler = nullptr;
    std::unique_ptr<ORVANE_NAMESPACE::PhotoshopClientDataStructure> m_photoshopData;
    std::unique_ptr<ORVANE_NAMESPACE::PhotoshopHostImage> m_hostImage;
    // The engine's image over the host's pixels; owns them.
    QSharedPointer<COrvaneImageWrapper> m_hostImageWrapper;
    QSharedPointer<Orvane::PixelData> m_photoshopResult;
    QString m_previousRunState;
    QDateTime m_startTime;
    CBaseMainWindow *m_mainWindow = nullptr;
    int m_mode = 0;
    QString m_resultFilePath;
    // Open-file events collected until the file-open timer fires.
    QStringList m_pendingOpenFiles;
    // The requests still to open, in arrival order: each hand-over, and each
    // burst of open-file events, is one.
    QList<OpenRequest> m_openRequests;
    QString m_exitCodeFilePath;
    bool m_startedWithFiles = false;
    bool m_handlingPendingFiles = false;
    int m_fileOpenTimerId = 0;
    ORVANE_NAMESPACE::CErrStrings m_errStrings;
    bool m_initialising = false;
    bool m_runFailed = false;
    bool m_leftToRunningInstance = false;
    CSingleInstance *m_singleInstance = nullptr;
    CQuitSignals *m_quitSignals = nullptr;
    // The senders of the quit request not yet carried out (0: the kernel, as
    // for a terminal's Ctrl+C), and whether one is being carried out.
    QSet<qint64> m_quitRequesters;
    bool m_quitRequestUnderway = false;
    // The senders of requests that a quit attempt under way carries out or joined.
    QSet<qint64> m_quitOutcomeAwaited;
};
