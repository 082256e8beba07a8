/*
 * Keeps the settings flag that tells the next start how a run ended. A run goes from startRun(),
 * which returns the flag left by the previous one, to the destructor. A crash cannot write
 * settings, so it is left in a marker file and turned into a flag by a later process.
 */
#include "CrashWatcher.h"

#include "posix/PosixCrashWatcherImplementation.h"

#include <Log.h>
#include <SharedConstants.h>

using namespace ORVANE_NAMESPACE;

CCrashWatcher::CCrashWatcher() : m_settings(nullptr, false) {}

CCrashWatcher::~CCrashWatcher()
{
    // The flag is written before the marker is given up, so a crash in between is still recorded.
    if (!m_noRun)
        writeFlag(m_flagKey, g_appFinished, m_settings);
    CPosixCrashWatcherImplementation::instance().releaseWatcher(this);
}

void CCrashWatcher::writeFlag(const QString &key, const QString &value, CSettings &settings)
{
    ASSERT(!key.isEmpty());
    if (key.isEmpty())
        return;
    settings.setValue(key, value);
    settings.sync();
}

void CCrashWatcher::setFlagKey(const QString &flagKey)
{
    m_flagKey = flagKey;
    static bool collected = false;
    if (!collected) {
        collected = true;
        const QStringList keys = CPosixCrashWatcherImplementation::collectRecordedCrashes();
        for (const QString &key : keys)
            writeFlag(key, g_appCrashed, m_settings);
    }
}

QString CCrashWatcher::startRun(const QString &flagKey)
{
    // Comes first, so that a recorded crash of this mode is already in the settings when the
    // previous value is read. It also has to precede setWatcher(), whose new marker could
    // overwrite an old one with the same process id.
    setFlagKey(flagKey);
    m_settings.sync();
    const QString previous = m_settings.value(flagKey).toString();
    writeFlag(flagKey, g_appStarted, m_settings);
    CPosixCrashWatcherImplementation::instance().setWatcher(this);
    return previous;
}
