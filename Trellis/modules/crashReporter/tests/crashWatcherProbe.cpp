// A stand-in for the main program's start for the crash watcher tests:
//   crashWatcherProbe <flag key> quit|hang|segv|script-segv|enable-twice|thread-overflow
// prints "previous=<the flag's previous value>", then ends as asked.
#include "CrashWatcher.h"
#include "posix/PosixCrashWatcherImplementation.h"

#include <SharedConstants.h>

#include <QtCore/QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include <unistd.h>

namespace {

// Recurses until the stack is gone; the buffer keeps each frame real.
int overflow(int depth)
{
    volatile char frame[4096];
    frame[depth % sizeof frame] = char(depth);
    return overflow(depth + 1) + frame[0];
}

} // namespace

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
    if (action == QLatin1String("thread-overflow")) {
        // A worker as the program starts them: its own signal stack first.
        std::thread worker([] {
            CPosixCrashWatcherImplementation::prepareCurrentThread();
            std::printf("%d\n", overflow(0));
        });
        worker.join();
    }
    return 0;
}
