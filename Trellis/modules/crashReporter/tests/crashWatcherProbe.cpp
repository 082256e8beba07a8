// A stand-in for the main program's start for the crash watcher tests:
//   crashWatcherProbe <flag key> quit|hang|segv|script-segv|enable-twice
// prints "previous=<the flag's previous value>", then ends as asked.
#include "CrashWatcher.h"
#include "posix/PosixCrashWatcherImplementation.h"

#include <SharedConstants.h>

#include <QtCore/QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    CCrashWatcher watcher;
    CPosixCrashWatcherImplementation &reporter = CPosixCrashWatcherImplementation::instance();
    reporter.setReportBaseName(ORVANE_NAMESPACE::g_appTitle);
    reporter.enableCrashReporter();
    QCoreApplication app(argc, argv);
    const QString action = QString::fromLocal8Bit(argv[2]);
    if (action == QLatin1String("script-segv"))
        reporter.setEndAfterCrash(false);
    if (action == QLatin1String("enable-twice"))
        reporter.enableCrashReporter();

    const QString previous = watcher.startRun(QString::fromLocal8Bit(argv[1]));
    std::printf("previous=%s\n", qPrintable(previous));
    std::fflush(stdout);

    if (action == QLatin1String("hang")) {
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    if (action.endsWith(QLatin1String("segv")))
        std::raise(SIGSEGV);
    return 0;
}
