#pragma once

// The crash reporter of the main program and the image saver on Linux:
// catches the fatal signals, saves a crash report into the temporary crash
// folder, records the crash for the next start and starts the report sender
// "ReportCourier" from the program's own folder.
//
// The signal handler runs in a broken process, so it only does
// async-signal-safe work on state prepared beforehand: file paths and the
// sender's argument vector are built when the reporter is enabled, and the
// run's crash marker (a file in the crash folder holding the flag key) is
// opened when the watcher is registered. The handler writes the key into the
// marker; the next start turns it into the "crashed" flag
// (collectRecordedCrashes). A live run keeps its marker locked, so a start
// never takes the marker of a run that is still going.
//
// Everything but the handler runs on the GUI thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

class CCrashWatcher;

class CPosixCrashWatcherImplementation
{
public:
    static CPosixCrashWatcherImplementation &instance();

    // Base name of saved reports; `main` gives the product title.
    void setReportBaseName(const QString &name);
    QString reportBaseName() const;
    // Where a crash saves its report: the temporary crash folder, the base
    // name and reportFileExtension().
    QString reportPath() const;

    // Installs the signal handlers once; a second call only logs.
    void enableCrashReporter();
    // Gives the calling thread an alternate signal stack of its own, so that a stack overflow
    // there still leaves a report (the handlers run on that stack). Call it first on every
    // thread the program starts; harmless when the thread has one. Freed with the thread.
    static void prepareCurrentThread();
    bool isEnabled() const;

    // Cleared for scripted runs and when the user turns crash reports off:
    // a crash then saves the report and marks the flag but neither starts
    // the sender nor ends the process itself.
    void setEndAfterCrash(bool end);
    bool endAfterCrash() const;
    // Re-reads the user's consent to crash reports, which the handler cannot
    // read itself; enabling and registering a watcher read it too.
    void updateCrashReportPermission();

    // The watcher of the run (not owned): its flag key goes into the crash
    // marker. Null drops the marker.
    void setWatcher(CCrashWatcher *watcher);
    CCrashWatcher *watcher() const;
    // Called by a watcher being destroyed: a normal end removes its marker.
    void releaseWatcher(CCrashWatcher *watcher);

    // The flag keys of runs that crashed since their markers were read;
    // removes those markers and those of runs killed without a crash.
    static QStringList collectRecordedCrashes();

    // The sender's path, resolved from /proc/self/exe when enabled: the real
    // executable's folder + "/ReportCourier", never from argv[0] or PATH.
    QString reportCourierPath() const;

    static QString reportFileExtension(); // ".crash"

private:
    CPosixCrashWatcherImplementation();
    ~CPosixCrashWatcherImplementation();

    QString m_reportBaseName;
    CCrashWatcher *m_watcher = nullptr;
};
