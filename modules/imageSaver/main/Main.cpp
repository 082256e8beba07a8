// Entry of the background image saver: crash flag, logger, then the
// application until it quits. It reads no option and no environment variable.
#include "../ImageSaverApplication.h"

#include <CrashWatcher.h>
#include <posix/PosixCrashWatcherImplementation.h>

#include <FileNameCodec.h>
#include <LoggerBridge.h>

#include <OrvaneCorrectionEngine/Renderer.h>

#include <QtCore/QSocketNotifier>

#include <csignal>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

int s_termPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_termPipe[1], &byte, 1);
}

// SIGTERM (the parent's death or the client's terminate) is a quit: it is
// turned into an event of the main thread.
bool installTerminationPipe()
{
    if (::pipe2(s_termPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // A saver never outlives the program that started it.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
        return 0;
    const bool terminationPipe = installTerminationPipe();
    // The program hands over file names as it read them from the system.
    CFileNameCodec::installForLocale();

    CCrashWatcher crashWatcher;
    CPosixCrashWatcherImplementation &crashReporter = CPosixCrashWatcherImplementation::instance();
    crashReporter.setReportBaseName(QStringLiteral("LNCore"));
    crashReporter.enableCrashReporter();
    // The main program collects and sends this process's reports.
    crashReporter.setEndAfterCrash(false);
    crashWatcher.startRun(QStringLiteral("imageSaverCrashKey"));
    Orvane::Render::SetThreadStartHook(&CPosixCrashWatcherImplementation::prepareCurrentThread);

    // Leaving the background priority class has no Linux counterpart.

    ORVANE_NAMESPACE::initLoggerForUtilsDll(nullptr, QStringLiteral("ImageSaver"));

    int exitCode = -1;
    {
        CImageSaverApplication application(argc, argv);
        std::unique_ptr<QSocketNotifier> terminate;
        if (terminationPipe) {
            terminate = std::make_unique<QSocketNotifier>(s_termPipe[0], QSocketNotifier::Read);
            QObject::connect(terminate.get(), &QSocketNotifier::activated, &application, [&application] {
                char byte = 0;
                while (::read(s_termPipe[0], &byte, 1) > 0) {
                }
                application.quitWithoutReplies();
            });
        }
        if (application.isLinkReady())
            exitCode = application.exec();
    }
    return exitCode;
}
