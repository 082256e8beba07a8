/*
 * Catches fatal signals, saves a report, records the crash in a marker file and may start the
 * courier program. Because a signal handler must not allocate or call into Qt, ordinary code
 * prepares paths, marker text, an open descriptor and the permission in one global state, and the
 * handler only reads these and makes system calls. setWatcher() creates a locked, empty marker per
 * process; the handler fills it with the flag key. A later process collects the markers nobody
 * holds, and those with a known key count as crashes.
 */
#include "PosixCrashWatcherImplementation.h"

#include "CrashWatcher.h"

#include <Log.h>
#include <SharedConstants.h>
#include <SharedUtils.h>
#include <storageLocation.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QtDebug>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace ORVANE_NAMESPACE;

// Each of these gets the same handler in enableCrashReporter().
const int g_fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
const char g_markerPrefix[] = "run-";
const char g_markerSuffix[] = ".marker";
const char g_reportMagic[] = "lnvo3-crash-report 1\n";

// State the handler reads; written on the GUI thread before it can matter.
struct CrashState
{
    // Fixed buffers, since the handler cannot allocate. An empty string means "not set": without a
    // report path nothing is saved, without a courier path nothing is started.
    char reportPath[PATH_MAX] = {};
    char reportTempPath[PATH_MAX] = {};
    char courierPath[PATH_MAX] = {};
    // The second entry stays null, as execve() needs a terminated list.
    char *courierArgv[2] = {nullptr, nullptr};
    char markerText[512] = {};
    std::atomic<size_t> markerTextLength{0};
    // -1 while there is no marker. The handler writes only when this is valid and the text length
    // is above 0.
    std::atomic<int> markerFd{-1};
    std::atomic<bool> enabled{false};
    std::atomic<bool> endAfterCrash{false};
    // A copy of the answer from the settings, which the handler could not ask for itself.
    std::atomic<bool> reportsAllowed{false};
    // Set by the first crash and not cleared again.
    std::atomic<bool> inHandler{false};
};
CrashState g_state;

// Serves the thread that enables the reporter; other threads get theirs from
// prepareCurrentThread(). A handler needs a separate stack to run at all after a stack overflow.
alignas(16) char g_alternateStack[64 * 1024];
constexpr size_t kThreadStackBytes = 64 * 1024;

// A thread's own alternate stack, taken out of use before it is freed at the thread's end.
struct ThreadStack
{
    std::unique_ptr<char[]> memory;
    ~ThreadStack()
    {
        // Empty when the thread never asked for a stack or had one from elsewhere, which is then
        // left alone.
        if (!memory)
            return;
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
    }
};
thread_local ThreadStack t_threadStack;

void copyPath(char *target, size_t capacity, const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    // The terminating zero must fit too: a capacity of 4096 takes paths of up to 4095 bytes. A
    // longer path becomes an empty string rather than a cut one, which would name another file.
    if (size_t(bytes.size()) >= capacity) {
        target[0] = '\0';
        return;
    }
    std::memcpy(target, bytes.constData(), size_t(bytes.size()) + 1);
}

// --- async-signal-safe helpers ---------------------------------------------

void safeWrite(int fd, const char *text, size_t length)
{
    // write() may take only part of the text or be interrupted, so the loop goes on with the rest.
    // Any other error, or no progress, ends it silently.
    while (length > 0) {
        const ssize_t n = ::write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text += n;
        length -= size_t(n);
    }
}

void safeWrite(int fd, const char *text) { safeWrite(fd, text, std::strlen(text)); }

// Fills the buffer from its end, because the lowest digit comes first. For 11 the digits land at
// 23 and 22, and the 24 - 22 = 2 bytes from there are written. The loop runs at least once, so 0
// gives "0"; the largest 64-bit value has 20 digits and fits.
void safeWriteNumber(int fd, unsigned long long value)
{
    char digits[24];
    int i = int(sizeof(digits));
    do {
        digits[--i] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    safeWrite(fd, digits + i, sizeof(digits) - size_t(i));
}

// Works like the decimal version with four bits per digit: 0x1f stores "f", then "1". 64 bits need
// at most 16 digits.
void safeWriteHex(int fd, unsigned long long value)
{
    char digits[20];
    int i = int(sizeof(digits));
    do {
        digits[--i] = "0123456789abcdef"[value & 0xf];
        value >>= 4;
    } while (value != 0);
    safeWrite(fd, "0x");
    safeWrite(fd, digits + i, sizeof(digits) - size_t(i));
}

bool saveReport(int signo, const siginfo_t *info)
{
    if (!g_state.reportPath[0])
        return false;
    // The report is written under a temporary name and renamed once it is flushed, so a reader
    // never finds a partial one under the final name. O_NOFOLLOW refuses a symbolic link in its
    // place.
    const int fd = ::open(g_state.reportTempPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    safeWrite(fd, g_reportMagic);
    safeWrite(fd, "signal=");
    safeWriteNumber(fd, unsigned(signo));
    safeWrite(fd, "\ncode=");
    safeWriteNumber(fd, unsigned(info ? info->si_code : 0));
    safeWrite(fd, "\naddress=");
    safeWriteHex(fd, info ? reinterpret_cast<unsigned long long>(info->si_addr) : 0);
    safeWrite(fd, "\npid=");
    safeWriteNumber(fd, unsigned(::getpid()));
    safeWrite(fd, "\ntime=");
    safeWriteNumber(fd, static_cast<unsigned long long>(::time(nullptr)));
    // Must be the last section, since the parser takes every line after it as a frame.
    safeWrite(fd, "\nbacktrace:\n");
    // Loaded at enable time, so it does not allocate here.
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    const bool written = ::fsync(fd) == 0;
    ::close(fd);
    return written && ::rename(g_state.reportTempPath, g_state.reportPath) == 0;
}

void startReportCourierProcess()
{
    safeWrite(STDERR_FILENO, "ReportCourierPath");
    safeWrite(STDERR_FILENO, g_state.courierPath);
    safeWrite(STDERR_FILENO, "\n");
    // The parent goes back to the handler, which kills it; the child lives on as the courier. If
    // the courier cannot be executed, the child kills itself, so it never returns into the crashed
    // program's code.
    const pid_t pid = ::_Fork(); // no fork handlers: safe in a signal handler
    if (pid != 0)
        return;
    // The sender must not inherit the blocked crash signal or our pipes.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const int devNull = ::open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(devNull, STDOUT_FILENO);
        ::dup2(devNull, STDERR_FILENO);
    }
    ::execve(g_state.courierPath, g_state.courierArgv, environ);
    ::kill(::getpid(), SIGKILL);
}

// Without permission nothing is saved or recorded and the signal takes its default course. With
// it, the report comes first, then the marker. After that the process either continues to the
// default action or, with `endAfterCrash`, starts the courier and kills itself.
void crashHandler(int signo, siginfo_t *info, void *uap)
{
    // A further fatal signal while the handler works, for instance from writing the backtrace,
    // gets the default action instead of a second round. The signal is blocked during its own
    // handler, so the raised one arrives when this returns.
    if (g_state.inHandler.exchange(true)) {
        ::signal(signo, SIG_DFL);
        ::raise(signo);
        return;
    }
    safeWrite(STDERR_FILENO, "post crash callback: signo=");
    safeWriteNumber(STDERR_FILENO, unsigned(signo));
    safeWrite(STDERR_FILENO, ", uap=");
    safeWriteHex(STDERR_FILENO, reinterpret_cast<unsigned long long>(uap));
    safeWrite(STDERR_FILENO, "\n");

    const bool allowed = g_state.reportsAllowed.load();
    if (allowed) {
        if (!saveReport(signo, info))
            safeWrite(STDERR_FILENO, "Failed to write crash report\n");
        safeWrite(STDERR_FILENO, "Saved crash report to: ");
        safeWrite(STDERR_FILENO, g_state.reportPath);
        safeWrite(STDERR_FILENO, "\n");

        const int marker = g_state.markerFd.load();
        const size_t length = g_state.markerTextLength.load();
        if (marker >= 0 && length > 0) {
            // The marker was opened beforehand and is empty until now, so writing the flag key is
            // what makes it a crash record. It is flushed because the process is about to end.
            if (::pwrite(marker, g_state.markerText, length, 0) == ssize_t(length))
                ::fsync(marker);
        } else {
            safeWrite(STDERR_FILENO, "ASSERT in Trellis/modules/crashReporter/posix/PosixCrashWatcherImplementation: no watcher\n");
        }
    }

    if (!allowed || !g_state.endAfterCrash.load()) {
        // The handler was reset on entry: the signal now takes its default
        // course once we return.
        ::raise(signo);
        return;
    }
    if (g_state.courierPath[0])
        startReportCourierProcess();
    ::kill(::getpid(), SIGKILL);
}

// --- markers -----------------------------------------------------------------

QString markerFolder() { return CStorageLocation::crashFilesPath(); }

void closeMarker(bool remove)
{
    // Taken out of the state before it is closed, so the handler cannot write to a closed
    // descriptor.
    const int fd = g_state.markerFd.exchange(-1);
    g_state.markerTextLength = 0;
    if (fd < 0)
        return;
    // The file is removed while the lock is still held; closing first would let another starting
    // process take the marker for a dead run's.
    if (remove) {
        const QString path = markerFolder() + QLatin1String(g_markerPrefix) + QString::number(::getpid())
            + QLatin1String(g_markerSuffix);
        ::unlink(QFile::encodeName(path).constData());
    }
    ::close(fd);
}

// Marker contents become settings keys that are overwritten with the crash flag, so anything but
// the known keys is refused.
bool isCrashFlagKey(const QString &key)
{
    return key == g_standaloneCrashFlag || key == g_pSCrashFlag || key == g_lRCrashFlag || key == g_aPCrashFlag
        || key == QLatin1String("imageSaverCrashKey");
}

} // namespace

CPosixCrashWatcherImplementation &CPosixCrashWatcherImplementation::instance()
{
    static CPosixCrashWatcherImplementation s_instance;
    return s_instance;
}

CPosixCrashWatcherImplementation::CPosixCrashWatcherImplementation() = default;
CPosixCrashWatcherImplementation::~CPosixCrashWatcherImplementation() = default;

void CPosixCrashWatcherImplementation::setReportBaseName(const QString &name)
{
    m_reportBaseName = name;
    // Before enabling there is nothing to update, as enableCrashReporter() copies the paths
    // itself.
    if (g_state.enabled) {
        copyPath(g_state.reportTempPath, sizeof(g_state.reportTempPath), reportPath() + QStringLiteral(".part"));
        copyPath(g_state.reportPath, sizeof(g_state.reportPath), reportPath());
    }
}

QString CPosixCrashWatcherImplementation::reportBaseName() const { return m_reportBaseName; }

QString CPosixCrashWatcherImplementation::reportPath() const
{
    return CStorageLocation::crashTempFilesPath() + m_reportBaseName + reportFileExtension();
}

QString CPosixCrashWatcherImplementation::reportFileExtension() { return QStringLiteral(".crash"); }

QString CPosixCrashWatcherImplementation::reportCourierPath() const { return QFile::decodeName(g_state.courierPath); }

void CPosixCrashWatcherImplementation::enableCrashReporter()
{
    if (g_state.enabled) {
        qWarning("Crash reporter is already enabled");
        return;
    }
    // The real executable, whatever the caller put into argv[0].
    char exe[PATH_MAX];
    // readlink() adds no terminator, so one byte is kept free for it. If it fails, the courier
    // path stays empty and no courier is started.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (n > 0) {
        exe[n] = '\0';
        const QString folder = QFileInfo(QFile::decodeName(exe)).absolutePath();
        copyPath(g_state.courierPath, sizeof(g_state.courierPath), folder + QStringLiteral("/ReportCourier"));
    }
    g_state.courierArgv[0] = g_state.courierPath;
    // Reports hold the user's paths and settings: folders 0700 (the files are made 0600).
    makePrivateFolder(CStorageLocation::crashFilesPath());
    makePrivateFolder(CStorageLocation::crashTempFilesPath());
    copyPath(g_state.reportTempPath, sizeof(g_state.reportTempPath), reportPath() + QStringLiteral(".part"));
    copyPath(g_state.reportPath, sizeof(g_state.reportPath), reportPath());

    void *frames[1];
    ::backtrace(frames, 1); // loads the unwinder now rather than in the handler

    stack_t stack {};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof(g_alternateStack);
    struct sigaction action {};
    action.sa_sigaction = crashHandler;
    // SA_ONSTACK selects the alternate stack, SA_RESETHAND restores the default action on entry,
    // and SA_SIGINFO passes the fault address that goes into the report.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    // The first failing call stops the chain, so errno still belongs to it when the warning is
    // printed.
    bool ok = ::sigaltstack(&stack, nullptr) == 0;
    for (int signo : g_fatalSignals)
        ok = ok && ::sigaction(signo, &action, nullptr) == 0;
    if (!ok) {
        qWarning("Could not enable crash reporter: %s", std::strerror(errno));
        return;
    }
    // Until this runs, permission counts as refused and a crash simply takes the default course.
    updateCrashReportPermission();
    g_state.enabled = true;
    g_state.endAfterCrash = true;
    qInfo("Crash reporter initialised; reports go to %s", g_state.reportPath);
}

// Alternate stacks belong to a single thread, so each thread that should survive an overflow long
// enough to report it has to call this itself. A repeated call does nothing, since the thread then
// has a stack already.
void CPosixCrashWatcherImplementation::prepareCurrentThread()
{
    stack_t current {};
    if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    t_threadStack.memory.reset(new char[kThreadStackBytes]);
    stack_t stack {};
    stack.ss_sp = t_threadStack.memory.get();
    stack.ss_size = kThreadStackBytes;
    if (::sigaltstack(&stack, nullptr) != 0) {
        // Freed at once, so the destructor at the thread's end does not switch off a stack that
        // was never set.
        t_threadStack.memory.reset();
        qWarning("No alternate signal stack for this thread: %s", std::strerror(errno));
    }
}

bool CPosixCrashWatcherImplementation::isEnabled() const { return g_state.enabled; }

void CPosixCrashWatcherImplementation::setEndAfterCrash(bool end) { g_state.endAfterCrash = end; }

bool CPosixCrashWatcherImplementation::endAfterCrash() const { return g_state.endAfterCrash; }

void CPosixCrashWatcherImplementation::updateCrashReportPermission() { g_state.reportsAllowed = crashReportSendingAllowed(); }

CCrashWatcher *CPosixCrashWatcherImplementation::watcher() const { return m_watcher; }

void CPosixCrashWatcherImplementation::setWatcher(CCrashWatcher *watcher)
{
    m_watcher = watcher;
    updateCrashReportPermission();
    // The marker's name depends only on the process id, so the old one has to go before the new
    // one is created; afterwards this would delete the new file. Passing no watcher, or one
    // without a key, therefore just drops the marker.
    closeMarker(true);
    if (!watcher || watcher->flagKey().isEmpty())
        return;
    const QByteArray key = watcher->flagKey().toUtf8() + '\n';
    // A key that does not fit with its newline gets no marker, as a cut one would name another
    // setting.
    if (size_t(key.size()) > sizeof(g_state.markerText))
        return;
    const QString path = markerFolder() + QLatin1String(g_markerPrefix) + QString::number(::getpid()) + QLatin1String(g_markerSuffix);
    // Truncation also clears a leftover from an earlier process with the same id. An empty marker
    // means that no crash was recorded.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        logError(QStringLiteral("Crash marker %1 cannot be created: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    // Held while we run; the next start takes only markers nobody holds.
    ::flock(fd, LOCK_EX | LOCK_NB);
    // Text and length are set before the descriptor, so a handler that sees the descriptor finds
    // the text complete.
    std::memcpy(g_state.markerText, key.constData(), size_t(key.size()));
    g_state.markerTextLength = size_t(key.size());
    g_state.markerFd = fd;
}

void CPosixCrashWatcherImplementation::releaseWatcher(CCrashWatcher *watcher)
{
    // A watcher that was never registered, or was replaced since, must not remove the marker of
    // the current one.
    if (watcher != m_watcher)
        return;
    m_watcher = nullptr;
    closeMarker(true);
}

QStringList CPosixCrashWatcherImplementation::collectRecordedCrashes()
{
    QStringList keys;
    const QDir folder(markerFolder());
    const QStringList names = folder.entryList({QLatin1String(g_markerPrefix) + '*' + QLatin1String(g_markerSuffix)}, QDir::Files);
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // The lock vanishes with the process that held it, however it ended, so getting it here
        // means that the run is over.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) { // its run is still alive
            ::close(fd);
            continue;
        }
        // As large as the buffer the handler writes from, so one read takes the whole key.
        char text[sizeof(g_state.markerText)];
        const ssize_t n = ::read(fd, text, sizeof(text));
        // A run that ended without reaching the handler leaves an empty file and so an empty key,
        // which is not reported.
        const QString key = n > 0 ? QString::fromUtf8(text, int(n)).trimmed() : QString();
        // Two crashed runs of the same mode yield one key. The marker is deleted whether or not it
        // held a key, so each crash is reported once.
        if (isCrashFlagKey(key) && !keys.contains(key))
            keys.append(key);
        ::unlink(path.constData());
        ::close(fd);
    }
    return keys;
}
