#pragma once

// Text constants shared by the library and both programs: the product title,
// the mode tags and settings keys that several modules read. Each source file
// that includes this header gets its own copies; all hold the same texts.

#include <QtCore/QString>

namespace ORVANE_NAMESPACE {

const QString g_appTitle = QStringLiteral("Orvane Lineavo 3");

// Tags of the run modes; also the names in the per-mode crash counters.
const QString g_standaloneMode = QStringLiteral("Standalone");
const QString g_lrMode = QStringLiteral("LR");
const QString g_photoshopMode = QStringLiteral("PS");
const QString g_apertureMode = QStringLiteral("AP");

// Crash watcher of the application shell: flag keys and their values.
const QString g_appFlag = QStringLiteral("appCrashFlag");
const QString g_standaloneCrashFlag = QStringLiteral("appStandaloneCrashFlag");
const QString g_pSCrashFlag = QStringLiteral("appPSCrashFlag");
const QString g_lRCrashFlag = QStringLiteral("appLRCrashFlag");
const QString g_aPCrashFlag = QStringLiteral("appAPCrashFlag");
const QString g_appStarted = QStringLiteral("started");
const QString g_appCrashed = QStringLiteral("crashed");
const QString g_appFinished = QStringLiteral("finished");
const QString g_printCrashFlag = QStringLiteral("printCrashFlag");
const QString g_printCrashWatcherStarted = QStringLiteral("printCrashWatcherStarted");
const QString g_printCrashWatcherFinished = QStringLiteral("printCrashWatcherFinished");

// Preferences of the main window.
const QString g_sceneBackgroundColor = QStringLiteral("sceneBackgroundColor");
const QString g_showSampleImageAtStartup = QStringLiteral("showSampleImageAtStartup");
const QString g_gridOverlaySize = QStringLiteral("gridOverlay.size");
const QString g_showImageSize = QStringLiteral("showImageSize");
const QString g_ImageSizeUnits = QStringLiteral("imageSizeUnits");
const QString g_settingsFocusNumber = QStringLiteral("settingsFocusNumber");

} // namespace ORVANE_NAMESPACE
