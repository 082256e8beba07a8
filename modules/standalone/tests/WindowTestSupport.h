#pragma once
// Shared by the tests that run the real application and main window: the
// sample photographs of the build, the application, its window and engine.
#include "Application.h"
#include "MainWindow.h"

#include <DelayedCall.h>
#include <IProcessEngine.h>
#include <MainWindowUiLocker.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QString>

namespace WindowTestSupport {

// A sample photograph of the build ("Kite.jpg", ...).
inline QString samplePath(const QString &name)
{
    return qEnvironmentVariable("LNVO3_BUILD_DIR") + QStringLiteral("/share/lnvo3/samples/") + name;
}

inline CApplication *app()
{
    return static_cast<CApplication *>(QCoreApplication::instance());
}

inline CMainWindow *window()
{
    return static_cast<CMainWindow *>(app()->baseMainWindow());
}

inline IProcessEngine *engine()
{
    return app()->processEngine();
}

// Nothing is left of a rendering: none runs or waits, neither in the
// engine's queue nor behind its short delay after a parameter change; the
// window has been told of every one that ended; its block is lifted. A check
// that starts before this may see a rendering end in the middle of a key
// press (which then does something else) or the window block under it.
inline bool windowIsQuiet()
{
    CMainWindow *w = window();
    if (!w)
        return false;
    if (IProcessEngine *pe = engine()) {
        if (pe->isProcessingActive()
            || CDelayedCall::isActive(pe->asQObject(), "reprocessImageAfterChangeCEParameter"))
            return false;
        // The worker posts its reports before it counts as idle.
        QCoreApplication::sendPostedEvents();
    }
    const CMainWindowUiLocker *locker = w->uiLocker();
    return !locker || (locker->blockCount() == 0 && !locker->isApplied());
}

} // namespace WindowTestSupport
