#pragma once

// Process and bundle functions. On Linux the "bundle" is the install tree
// (bin/, lib/, share/lnvo3/), which the build tree mirrors.

#include "utilsDll_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The root of the install tree (the folder above the executable's bin/), no
// trailing separator; empty while no application object exists (asked again
// on the next call). Kept once found. GUI or start-up thread.
UTILSDLL_EXPORT QString MacOSGetMainBundlePath();

// The main display's colour profile: the bytes of the X11 root window's
// "_ICC_PROFILE" property; empty without a display or a profile. Any thread.
UTILSDLL_EXPORT QByteArray MacOSGetMainDisplayColorProfile();

// --- Window, menu, cursor and process functions -----------------------------
// The Linux forms of the macOS window-server and AppKit calls, through Qt (and
// X11 where Qt has nothing). A "native handle" is a widget's winId(); a
// function given 0, or a handle of no widget of this process, does nothing and
// returns false, 0 or an empty value. GUI thread only.

#include <QtCore/QDateTime>
#include <QtCore/QPoint>

#include <memory>

class QMenu;
class QWidget;

// Told when the main window has entered or left full-screen mode.
class UTILSDLL_EXPORT CWindowFullScreenModeSwitchHandler_Abstract
{
public:
    virtual void onEnteredFullScreenMode() = 0;
    virtual void onExitedFullScreenMode() = 0;
    virtual ~CWindowFullScreenModeSwitchHandler_Abstract() = default;
};

UTILSDLL_EXPORT void MacOSMinimizeWindow(unsigned long long handle);
UTILSDLL_EXPORT void MacOSDeminituarize(unsigned long long handle);
UTILSDLL_EXPORT bool MacOSIsFullScreenMode(unsigned long long handle);
UTILSDLL_EXPORT void MacOSToggleFullScreenMode(unsigned long long handle);
// One observer per process: a second call replaces the first window's.
UTILSDLL_EXPORT void MacOSSetFullscreenCapable(unsigned long long handle,
                                               CWindowFullScreenModeSwitchHandler_Abstract *handler);
// To be called before the handler goes away.
UTILSDLL_EXPORT void MacOSOnFullScreenModeSwitchHandlerDeleted();
UTILSDLL_EXPORT void MacOSSetClosingWindowEnabled(unsigned long long handle, bool enabled);
// Raises the window (above all others when modalLevel) / lowers it.
UTILSDLL_EXPORT void MacOSBringToTop(unsigned long long handle, bool modalLevel);
UTILSDLL_EXPORT void MacOSBringToBottom(unsigned long long handle, bool modalLevel);
// The number of the screen showing the window; found false and 0 without one.
UTILSDLL_EXPORT unsigned int MacOSGetDisplayID(unsigned long long handle, bool &found);
UTILSDLL_EXPORT void MacOSSetBehaviorForExpose(unsigned long long handle);
UTILSDLL_EXPORT void MacOSEnableWindowAnimation(const QWidget &widget, bool enabled);
// While the application is active the widget's window stays above normal
// windows; it drops to the normal level when the application loses the focus.
UTILSDLL_EXPORT void MacOSSetupNSApplicationNotificationResponder(const QWidget &widget);
UTILSDLL_EXPORT void MacOSRemoveNSApplicationNotificationResponder(const QWidget &widget);

UTILSDLL_EXPORT void MacOSEnableMenuBar(bool enabled);
UTILSDLL_EXPORT void MacOSDeleteSpecialEditMenuItems();
UTILSDLL_EXPORT void MacOSHideMenuWidget(QMenu *menu);
UTILSDLL_EXPORT void MacOSEndModalSession();
// Hides and shows are counted: each hide needs its show.
UTILSDLL_EXPORT void MacOSShowCursor(bool show);
// Starts the executable (UTF-8 path) without arguments and does not wait.
UTILSDLL_EXPORT void MacOSLaunchApplication(const char *executablePath);

UTILSDLL_EXPORT QString MacOSGetBundlePath(const QString &bundleIdentifier);
UTILSDLL_EXPORT QString MacOSGetBundleResourceDirPath(const QString &bundleIdentifier);
// The primary screen's resolution in dots per inch; either pointer may be null.
UTILSDLL_EXPORT void getScreenDpi(int *horizontal, int *vertical);
// The file's creation (birth) time in local time, or a null QDateTime.
UTILSDLL_EXPORT QDateTime getFileCreationDate(const QString &path);

namespace UtilsDll {
UTILSDLL_EXPORT QString currentProcessName();
// The value under `key` in the information property list (Info.plist) of the
// bundle of the named running process (this process when null).
UTILSDLL_EXPORT QString binaryFileVersionByProcessName(const char *key, const char *processName);
} // namespace UtilsDll

namespace ORVANE_NAMESPACE {
UTILSDLL_EXPORT void enableWindowCloseButton(unsigned long long handle, bool enabled);
// Makes the widget re-evaluate whether the mouse is over it.
UTILSDLL_EXPORT void flickHoverEvent(QWidget *widget);
UTILSDLL_EXPORT void synthesizeMouseEvent(QWidget *widget, const QPoint &globalPosition);
} // namespace ORVANE_NAMESPACE

class CApplicationResignObserver;

// Closes open menus and combo-box lists when the application loses the focus
// or a window is minimised, for as long as it lives.
class UTILSDLL_EXPORT TopLevelWindowDeactivator
{
public:
    TopLevelWindowDeactivator();
    ~TopLevelWindowDeactivator();
    TopLevelWindowDeactivator(const TopLevelWindowDeactivator &) = delete;
    TopLevelWindowDeactivator &operator=(const TopLevelWindowDeactivator &) = delete;

    static void deactivateAllTopLevelWidgets();

private:
    std::unique_ptr<CApplicationResignObserver> m_observer;
};

class UTILSDLL_EXPORT WindowActivator
{
public:
    static bool isAppActive();
    static void activate(QWidget *widget);
    static void enableMenuBar(bool enabled);
};
