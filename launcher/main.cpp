// "Orvane Lineavo 3 Launcher": starts the main program on the files it is
// given (a desktop entry's %F puts them on the command line) and quits.

#include "AuxApplicationDelegate.h"
#include "LauncherHost.h"

#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtWidgets/QApplication>

#include <memory>

int main(int argc, char **argv)
{
    // A window is only needed for a failure; without a display, or when the
    // display cannot be reached, the launcher still starts the main program.
    std::unique_ptr<QCoreApplication> app;
    // Qt picks the platform plug-in, as for every other program here; the
    // main program inherits the environment unchanged.
    if (LauncherHost::hasDisplay()) {
        app.reset(new QApplication(argc, argv));
    } else {
        app.reset(new QCoreApplication(argc, argv));
    }
    QTranslator translator;
    if (translator.load(QLocale::system(), QStringLiteral("orvane"), QStringLiteral("_"), QStringLiteral(":/launcher")))
        QCoreApplication::installTranslator(&translator);

    LauncherHost host;
    AuxApplicationDelegate delegate(host);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    delegate.initDelegate(arguments);
    return delegate.applicationDidFinishLaunching();
}
