#pragma once
// The sample photographs of the build, for the tests that run the window in
// their own process and for those that start the program.
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QString>

namespace WindowTestSupport {

// A sample photograph of the build ("Kite.jpg", ...): under LNVO3_BUILD_DIR,
// else in the build tree this test program runs from (build/tests).
inline QString samplePath(const QString &name)
{
    QString build = qEnvironmentVariable("LNVO3_BUILD_DIR");
    if (build.isEmpty())
        build = QCoreApplication::applicationDirPath() + QStringLiteral("/..");
    return QDir::cleanPath(build + QStringLiteral("/share/lnvo3/samples/") + name);
}

} // namespace WindowTestSupport
