#pragma once
// Shared by the tests that run the real application and main window: the
// sample photographs of the build, the application, its window and engine.
#include "Application.h"
#include "MainWindow.h"

#include <IProcessEngine.h>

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

} // namespace WindowTestSupport
