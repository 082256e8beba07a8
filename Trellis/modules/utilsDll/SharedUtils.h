#pragma once

// Preferences shared by both processes and a few launch helpers. Every
// function opens its own CSettings for the call, so it follows the temporary
// overlay when one is set, except the readers marked "persistent store".
// Any thread.

#include "utilsDll_global.h"

#include <QtCore/QString>

class QVariant;

namespace ORVANE_NAMESPACE {

// Yes/no settings are written as "1"/"0". A stored "0", "false", "no" or
// "off" (any case, surrounding blanks ignored) reads as no; anything else,
// an empty text included, reads as yes.
UTILSDLL_EXPORT bool settingIsYes(const QVariant &value);
UTILSDLL_EXPORT QString yesNoSettingText(bool yes);

UTILSDLL_EXPORT bool isFirstLaunch();
UTILSDLL_EXPORT void setNotFirstLaunch();
UTILSDLL_EXPORT QString getLastLaunchMode();
UTILSDLL_EXPORT void setLastLaunchMode(const QString &mode);

// Counters under "crashCounter_" + a mode or plug-in name.
UTILSDLL_EXPORT void incrementCrashCounter();
UTILSDLL_EXPORT int crashCounterForPlugin(const QString &name);
UTILSDLL_EXPORT void crashCounterReset(const QString &name);

// The anonymous per-user id (a lower-case UUID without braces), kept in a
// file of the user's data folder and made on the first call.
UTILSDLL_EXPORT QString getUserID();

// Files under the per-user data and config roots hold what other users must not read (ids,
// settings, crash reports): folders 0700, files 0600. Creates the missing folders of `dir`
// 0700 and makes `dir` itself 0700; whether it is a folder now.
UTILSDLL_EXPORT bool makePrivateFolder(const QString &dir);
// Makes `file` 0600, creating it empty when missing (a later QSaveFile keeps that mode).
UTILSDLL_EXPORT bool makePrivateFile(const QString &file);

// Runs the crash-report sender installed beside the executable and waits for
// its end; does nothing when it is not there.
UTILSDLL_EXPORT void startReportCourier();
UTILSDLL_EXPORT QString getQtPluginsDir(bool unused = false);
UTILSDLL_EXPORT QString systemVersion();

// Level and switch of the logger; the readers use the persistent store.
UTILSDLL_EXPORT QString getLogLevel();
UTILSDLL_EXPORT void setLogLevel(const QString &level);
UTILSDLL_EXPORT bool isLoggerEnabled();
UTILSDLL_EXPORT void setLoggerEnabled(bool enabled);
// Reads the persistent store.
UTILSDLL_EXPORT bool useActionSave();

// The user's consent to usage statistics and to crash reports. Statistics
// are off until a consent is recorded.
UTILSDLL_EXPORT bool isStatisticSent();
// Whether the user's store holds an answer to the statistics question.
UTILSDLL_EXPORT bool isStatisticConsentRecorded();
UTILSDLL_EXPORT void setStatisticSent(bool send);
UTILSDLL_EXPORT bool crashReportSendingAllowed();
UTILSDLL_EXPORT void allowCrashReportSending(bool allow);

} // namespace ORVANE_NAMESPACE
