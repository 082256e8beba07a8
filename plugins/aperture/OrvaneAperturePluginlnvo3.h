#pragma once

#include "ApertureHost.h"

#include <QtCore/QtGlobal>

#if defined(ORVANE_APERTURE_PLUGIN_BUILD)
#define ORVANE_APERTURE_EXPORT Q_DECL_EXPORT
#else
#define ORVANE_APERTURE_EXPORT Q_DECL_IMPORT
#endif

// The Aperture edit plug-in: sends the selected versions to the main program
// in Aperture mode, one run at a time (a batch after a preset-selection run),
// and keeps or discards the edits by each run's exit code. Everything runs on
// the host's main thread.
class ORVANE_APERTURE_EXPORT OrvaneAperturePluginlnvo3
{
public:
    // mainProgram: the executable to start; empty means "../bin/OrvaneLineavo3"
    // beside this library.
    OrvaneAperturePluginlnvo3(IApertureEditManager &editManager, IApertureWorkspace &workspace,
                              IApertureWindows &windows, QString mainProgram = QString());
    ~OrvaneAperturePluginlnvo3();

    void beginEditSession();
    void cancel();
    void timerAction();
    // Workspace notices, for any process; only the plug-in's own counts.
    void appLaunched(qint64 pid);
    void appTerminated(qint64 pid);
    // The argument hand-over to a main program that was started without its
    // arguments: the host calls it, e.g. every 100 ms, from the launched
    // notice on. It answers only the program this plug-in started, during the
    // 5 s after that notice, and only once; true when handed over.
    bool offerHandOver();

    QString exitCodeFilePath() const { return _exitCodeFilePath; }
    QString sessionId() const { return _sessionID; }

    // "1 hours 2 minutes 5 seconds elapsed".
    static QString elapsedText(qint64 seconds);
    // A whole decimal number with optional surrounding white space; false
    // for an empty, truncated or otherwise malformed text.
    static bool parseExitCode(const QByteArray &text, int *code);

private:
    QStringList createLaunchArguments();
    bool launchApp();
    void updateTopLabel();
    void showLastMessage();
    void awakeFromNib();
    void finish(bool keep);

    IApertureEditManager &_editManager;
    IApertureWorkspace &_workspace;
    IApertureWindows &_windows;
    QString _mainProgram;
    QString _privateFolder;
    QString _exitCodeFilePath;
    QString _sessionID;
    QStringList _versions;
    QStringList _launchArguments;
    qint64 _launchedAppPid = 0;
    qint64 _startTime = 0;
    qint64 _launchNoticeTime = -1;
    QString _cmdArgsFileName;
    int _currentVersionIndex = 0;
    int _numOKProcessedFiles = 0;
    int _numBadlyProcessedFiles = 0;
    bool _forceCancel = false;
    bool _selectPresetMode = false;
    bool _windowLoaded = false;
    bool _batch = false;
};
