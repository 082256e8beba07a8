#pragma once

// The per-mode crash flag: under the settings key of the run's host mode the
// value "started" while a run is alive, "crashed" after a crash, "finished"
// after a normal end, so the next start of that mode knows how the previous
// run ended. `main` builds one on its stack; its destruction ends the run.
// GUI thread.

#include <Settings.h>

#include <QtCore/QString>

class CCrashWatcher
{
public:
    CCrashWatcher();
    // Writes "finished" under the flag key (unless markNoRun) and closes the
    // run's crash marker.
    virtual ~CCrashWatcher();
    CCrashWatcher(const CCrashWatcher &) = delete;
    CCrashWatcher &operator=(const CCrashWatcher &) = delete;

    // The crash-flag start of a run: sets the key, turns the crashes recorded
    // by earlier runs (of any mode) into their "crashed" flags, reads the
    // previous value of this key, writes "started" and registers the watcher
    // with the crash reporter. Returns the previous value ("" when none).
    QString startRun(const QString &flagKey);

    // For a start that runs no mode of its own (it asks a running program to
    // end, or hands its files over): its end writes no flag.
    void markNoRun() { m_noRun = true; }

    const QString &flagKey() const { return m_flagKey; }
    // Also takes in the crashes recorded by earlier runs (once per process).
    void setFlagKey(const QString &flagKey);
    ORVANE_NAMESPACE::CSettings &settings() { return m_settings; }

    // Stores `value` under `key` and flushes at once; an empty key only logs
    // an assertion.
    static void writeFlag(const QString &key, const QString &value, ORVANE_NAMESPACE::CSettings &settings);

private:
    QString m_flagKey;
    bool m_noRun = false;
    ORVANE_NAMESPACE::CSettings m_settings;
};
