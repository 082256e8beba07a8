/*
 * Serves the installer panes on Linux with Qt dialogs, /proc and POSIX signals, copies the sample
 * pictures and links the Photoshop plug-in into a chosen folder. Paths to the product's own parts
 * are built from the program folder fixed in the constructor. Asking a program to quit is the
 * longest path: a refusal listener is set up, the matching processes are signalled, and a message
 * box polls until each has ended or refused. Refusals travel from a SIGCONT handler through one
 * process-wide pipe into a set of pids. Installing and launching report failure by returning false
 * with the reason in *error, which the caller must supply.
 */
#include "LinuxInstallerHost.h"

#include <QuitRequest.h>
#include <storageLocation.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <QtCore/QSet>
#include <QtCore/QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

using ORVANE_NAMESPACE::QuitRequest::hasEnded;

namespace {

// Has to equal the executable's file name: userProcesses() compares it with the target of the exe
// link in /proc. Without a match the program would be listed under its kernel name and with an
// empty bundle id.
const char kProgramName[] = "OrvaneLineavo3";
const char kProductName[] = "Orvane Lineavo 3";
const char kBundleId[] = "com.orvane.lnvo3.standalone";
const char kPhotoshopPluginFile[] = "libPhotoshopPlugin-connectorlnvo3.so";

// The panes look their texts up by these keys (localized()); listed here so
// that the catalogues' tools find them.
[[maybe_unused]] const char *const kPaneTexts[] = {
    QT_TRANSLATE_NOOP("installerPanes", "Select components to install"),
    QT_TRANSLATE_NOOP("installerPanes", "Finalization"),
    QT_TRANSLATE_NOOP("installerPanes", "standalone application"),
    QT_TRANSLATE_NOOP("installerPanes", "Lightroom plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Aperture plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop CS3 plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop CS4 plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop CS5 plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop CS6 plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop CC plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop Elements 9 plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop Elements 10 plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop Elements 11 plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop Elements 12 plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop Elements 13 plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop Elements 14 plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop Elements 15 plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop Elements 2018 plugin"),
    QT_TRANSLATE_NOOP("installerPanes", "Photoshop plugin destination:"),
    QT_TRANSLATE_NOOP("installerPanes", "Select photoshop plugin destination folder"),
    QT_TRANSLATE_NOOP("installerPanes", "You need to close %@ to continue"),
    QT_TRANSLATE_NOOP("installerPanes", "Yes"),
    QT_TRANSLATE_NOOP("installerPanes", "No"),
    QT_TRANSLATE_NOOP("installerPanes", "Failed to install. Please delete the following directory: %@"),
    QT_TRANSLATE_NOOP("installerPanes", "Close"),
    QT_TRANSLATE_NOOP("installerPanes",
                      "The Photoshop plugin destination must be a full folder path, starting with / or ~/: %@"),
    QT_TRANSLATE_NOOP("installerPanes", "You have successfully installed %@"),
    QT_TRANSLATE_NOOP("installerPanes", "Launch %@ standalone application now"),
    QT_TRANSLATE_NOOP("installerPanes", "I agree to participate anonymously in the product\nimprovement program. "
                                        "This can always be changed later in the preferences"),
};

// How often the wait for a program asked to quit looks whether it has ended.
constexpr int kEndPollMs = 100;

// Kept for the life of the process: a handler still running in another
// thread as the next one is put back never writes to a closed descriptor.
int s_declinePipe[2] = {-1, -1};

// Runs in signal context, so it does no more than write the sender's pid, as write is
// async-signal-safe while touching a QSet is not. drain() fills the set later in normal code.
void onContinue(int, siginfo_t *info, void *)
{
    // A plain SIGCONT, as sent by a shell's fg or by kill, does not carry SI_QUEUE. Only a queued
    // signal with the agreed value is a refusal.
    if (!info || info->si_code != SI_QUEUE || info->si_value.sival_int != ORVANE_NAMESPACE::QuitRequest::kDeclineValue)
        return;
    // write may change errno, and the interrupted code may be just about to read it.
    const int savedErrno = errno;
    const pid_t sender = info->si_pid;
    // A pid is far below PIPE_BUF, so it is written whole or not at all. On a full pipe the
    // non-blocking write drops the note instead of hanging the handler.
    [[maybe_unused]] const ssize_t written = ::write(s_declinePipe[1], &sender, sizeof sender);
    errno = savedErrno;
}

// While it lives, the programs that turn this process's quit request down
// (QuitRequest::decline) are noted; made before the requests go out.
class CQuitDeclines
{
public:
    // If the pipe or the handler cannot be set up, m_listening stays false and declined() stays
    // empty. A wait then ends only when the processes end or the user stops it.
    CQuitDeclines()
    {
        // The first object creates the pipe and later ones reuse it. O_CLOEXEC keeps it out of
        // programs started by launch(), and O_NONBLOCK lets drain() stop at an empty pipe instead
        // of blocking.
        if (s_declinePipe[0] < 0 && ::pipe2(s_declinePipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        struct sigaction action = {};
        action.sa_sigaction = onContinue;
        sigemptyset(&action.sa_mask);
        // SA_SIGINFO makes the kernel pass the sender and the value that onContinue tests.
        // SA_RESTART lets many interrupted system calls resume rather than fail with EINTR.
        action.sa_flags = SA_RESTART | SA_SIGINFO;
        m_listening = ::sigaction(SIGCONT, &action, &m_previous) == 0;
        // An answer to an earlier request is no answer to this one.
        drain();
        // drain() moves the leftovers from the pipe into the set, so the set is emptied after it;
        // the reverse order would keep them.
        m_declined.clear();
    }
    ~CQuitDeclines()
    {
        // Without this test a failed set-up would put the zeroed m_previous in force, which is the
        // default action, in place of whatever handler was there.
        if (m_listening)
            ::sigaction(SIGCONT, &m_previous, nullptr);
    }
    // A copy would restore the previous handler a second time, and the first time while the other
    // object still listens.
    CQuitDeclines(const CQuitDeclines &) = delete;
    CQuitDeclines &operator=(const CQuitDeclines &) = delete;

    // The processes that declined so far.
    const QSet<pid_t> &declined()
    {
        // Fetches what the handler has written since the last call, so a caller has to ask again
        // to see new refusals. Until the object goes, pids are only added.
        drain();
        return m_declined;
    }

private:
    void drain()
    {
        pid_t sender = 0;
        // Takes one pid per read until the empty pipe makes read return -1. A process that refuses
        // twice still appears once in the set.
        while (m_listening && ::read(s_declinePipe[0], &sender, sizeof sender) == ssize_t(sizeof sender))
            m_declined.insert(sender);
    }

    struct sigaction m_previous = {};
    // True only while onContinue is installed by this object; it guards both the reading of the
    // pipe and the restoring of m_previous.
    bool m_listening = false;
    QSet<pid_t> m_declined;
};

QString ownFolder()
{
    // The exe link leads to the running executable, and the canonical path resolves further links.
    // A program started through a link elsewhere therefore still finds the folder of its real
    // file.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

// Keeps the pid next to what the panes get to see. RunningApplication has no pid, which is why
// askToQuit() has to search the processes again.
struct Process
{
    pid_t pid;
    IInstallerHost::RunningApplication application;
};

// The value of `name` in a process's environment.
QByteArray environmentValue(const QString &pid, const QByteArray &name)
{
    // Holds the environment the process was started with, as NAME=value entries separated by zero
    // bytes. An unreadable file, a missing variable and an empty value all give an empty result.
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // The equals sign is part of the prefix so that HOME does not match an entry such as
    // HOMEPAGE=x. For HOME=/home/ann the prefix has 5 bytes and mid(5) leaves /home/ann.
    const QByteArray prefix = name + '=';
    for (const QByteArray &entry : file.readAll().split('\0')) {
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    }
    return QByteArray();
}

// The processes of this user that share its home, and so the program's
// files; the program is named as the user knows it.
QList<Process> userProcesses()
{
    QList<Process> result;
    const uid_t self = getuid();
    const QByteArray home = qgetenv("HOME");
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const pid_t pid = pid_t(entry.toInt(&ok));
        // Folders such as sys and net are not numbers and drop out here. The set-up leaves itself
        // out, or it could be asked to quit by its own request.
        if (!ok || pid == getpid())
            continue;
        struct stat st;
        // A process may end between the listing and this call; stat then fails and the entry is
        // passed over.
        if (stat(QFile::encodeName(QStringLiteral("/proc/") + entry).constData(), &st) != 0 || st.st_uid != self)
            continue;
        if (environmentValue(entry, "HOME") != home)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(entry));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        // The kernel cuts this name to 15 characters and ends it with a newline, which trimmed()
        // removes. It stays the displayed name for programs other than our own, whose bundle id is
        // left empty.
        Process process{pid, {QString::fromLocal8Bit(comm.readAll()).trimmed(), QString()}};
        // For a replaced file the link reads like /opt/x/bin/OrvaneLineavo3 (deleted); the file
        // name part is taken first and the suffix removed next, so the comparison still matches.
        // An unreadable link gives an empty name and the entry keeps its kernel name.
        QString exe = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry))).fileName();
        // A program whose file an update has replaced still runs.
        exe.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
        if (exe == QLatin1String(kProgramName))
            process.application = {QLatin1String(kProductName), QLatin1String(kBundleId)};
        if (!process.application.name.isEmpty())
            result.append(process);
    }
    return result;
}

} // namespace

// An empty argument stands for the folder of the running executable. The library and the samples
// are looked for in lib and share next to this folder.
CLinuxInstallerHost::CLinuxInstallerHost(QString programFolder)
    : m_programFolder(programFolder.isEmpty() ? ownFolder() : std::move(programFolder))
{
}

QString CLinuxInstallerHost::bundledSamplesFolder() const
{
    // cleanPath resolves the two dots as text, without looking at the disk: /opt/x/bin becomes
    // /opt/x/share/lnvo3/samples.
    return QDir::cleanPath(m_programFolder + QStringLiteral("/../share/lnvo3/samples"));
}

QString CLinuxInstallerHost::samplesFolder() const
{
    return ORVANE_NAMESPACE::CStorageLocation::getSamplePicturesLocation();
}

// Stops at the first picture that fails. Those copied before it stay, and a repeated call passes
// over them because they exist.
bool CLinuxInstallerHost::installSamples(QString *error)
{
    const QDir source(bundledSamplesFolder());
    const QFileInfoList files = source.entryInfoList(QDir::Files, QDir::Name);
    // A source folder that does not exist also gives an empty list, so both cases end here.
    if (files.isEmpty()) {
        *error = QCoreApplication::translate("CLinuxInstallerHost", "No sample pictures were found in %1.")
                     .arg(QDir::toNativeSeparators(source.path()));
        return false;
    }
    const QString target = samplesFolder();
    if (target.isEmpty() || !QDir().mkpath(target)) {
        *error = QCoreApplication::translate("CLinuxInstallerHost", "The folder %1 could not be made.")
                     .arg(QDir::toNativeSeparators(target));
        return false;
    }
    for (const QFileInfo &file : files) {
        // exists() follows links and is false for one whose target is gone, so isSymLink() is
        // asked as well to keep such a link untouched.
        const QString destination = QDir(target).filePath(file.fileName());
        // A picture of the same name is the user's now: it stays.
        if (QFileInfo(destination).exists() || QFileInfo(destination).isSymLink())
            continue;
        if (!QFile::copy(file.filePath(), destination)) {
            *error = QCoreApplication::translate("CLinuxInstallerHost", "%1 could not be copied to %2.")
                         .arg(file.fileName(), QDir::toNativeSeparators(target));
            return false;
        }
    }
    return true;
}

QString CLinuxInstallerHost::photoshopPluginLibrary() const
{
    return QDir::cleanPath(m_programFolder + QStringLiteral("/../lib/") + QLatin1String(kPhotoshopPluginFile));
}

// Places a symbolic link to the library, not a copy, so the plug-in works only as long as the
// program folder stays where it is. *installed is set on success alone.
bool CLinuxInstallerHost::installPhotoshopPlugin(const QString &folder, QString *installed, QString *error)
{
    const QFileInfo library(photoshopPluginLibrary());
    if (!library.isFile()) {
        *error = QCoreApplication::translate("CLinuxInstallerHost", "The Photoshop plug-in %1 is missing from this installation.")
                     .arg(QDir::toNativeSeparators(library.filePath()));
        return false;
    }
    // A relative folder is taken from the current directory. QDir treats a leading ~ as an
    // ordinary name, so it has to be expanded before the call.
    const QString target = QDir::cleanPath(QDir(folder).absolutePath());
    if (!QDir().mkpath(target)) {
        *error = QCoreApplication::translate("CLinuxInstallerHost", "The folder %1 could not be made.")
                     .arg(QDir::toNativeSeparators(target));
        return false;
    }
    // Made beside the plug-in and renamed over it, so that an earlier plug-in
    // is replaced whole or not at all; a folder of that name is not.
    const QString plugin = target + QLatin1Char('/') + QLatin1String(kPhotoshopPluginFile);
    // A link left by an interrupted run would make symlink fail with EEXIST, so the name is
    // cleared first; having nothing to clear is no error.
    const QByteArray pending = QFile::encodeName(plugin + QStringLiteral(".new"));
    ::unlink(pending.constData());
    // Both names lie in the same folder, so rename stays within one file system. It replaces an
    // old link itself rather than the file the link points to.
    if (::symlink(QFile::encodeName(library.canonicalFilePath()).constData(), pending.constData()) != 0
        || ::rename(pending.constData(), QFile::encodeName(plugin).constData()) != 0) {
        ::unlink(pending.constData());
        *error = QCoreApplication::translate("CLinuxInstallerHost", "%1 could not be copied to %2.")
                     .arg(library.fileName(), QDir::toNativeSeparators(target));
        return false;
    }
    *installed = plugin;
    return true;
}

IInstallerHost::Application CLinuxInstallerHost::findApplication(const QString &)
{
    // Lightroom and Aperture exist only on the maker's own platform.
    return Application();
}

QStringList CLinuxInstallerHost::applicationSupportFolders()
{
    // Qt puts the user's own data folder first, usually ~/.local/share, and the system-wide ones
    // after it, so the entry the panes treat specially is the user's.
    return QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
}

bool CLinuxInstallerHost::isDirectory(const QString &path)
{
    return QFileInfo(path).isDir();
}

QList<IInstallerHost::RunningApplication> CLinuxInstallerHost::runningApplications()
{
    // One entry for each process: a program running twice appears twice, with equal entries.
    QList<RunningApplication> result;
    for (const Process &process : userProcesses())
        result.append(process.application);
    return result;
}

void CLinuxInstallerHost::askToQuit(const RunningApplication &application)
{
    // The program takes SIGTERM as a quit request and asks about unsaved work
    // first; the set-up waits until it has ended, it says that it stays, or
    // the user stops waiting.
    CQuitDeclines declines;
    // All processes with this name and bundle id are asked, but only those the request could be
    // sent to are waited for.
    QList<pid_t> asked;
    for (const Process &process : userProcesses()) {
        if (process.application.name == application.name && process.application.bundleId == application.bundleId
            && ORVANE_NAMESPACE::QuitRequest::send(process.pid))
            asked.append(process.pid);
    }
    // Settled means ended or refused. The lambda refers to the local declines object, so it must
    // not be kept beyond this call.
    const std::function<bool(pid_t)> settled = [&declines](pid_t pid) {
        return hasEnded(pid) || declines.declined().contains(pid);
    };
    // With nobody asked there is nothing to wait for. A true result means that all asked processes
    // have ended, so no message is needed.
    if (asked.isEmpty() || waitForEnd(asked, application.name, settled))
        return;
    // A program still waiting for one of its dialogs would otherwise close
    // by itself later, long after the set-up gave up.
    for (const pid_t pid : qAsConst(asked)) {
        // Tested for each process, because some of a group may have ended or refused while others
        // still have the request open.
        if (!settled(pid))
            ORVANE_NAMESPACE::QuitRequest::withdraw(pid);
    }
    alert(QCoreApplication::translate("CLinuxInstallerHost", "The set-up cannot go on while %1 is running.")
              .arg(application.name),
          localized(QStringLiteral("Close")));
}

// Being settled ends the wait, but only the end of all processes gives true. If one of two
// processes ends and the other refuses, the box closes by itself and the result is false.
bool CLinuxInstallerHost::waitForEnd(const QList<pid_t> &processes, const QString &name,
                                     const std::function<bool(pid_t)> &settled)
{
    const auto allEnded = [&processes]() { return std::all_of(processes.begin(), processes.end(), hasEnded); };
    const auto allSettled = [&processes, &settled]() {
        return std::all_of(processes.begin(), processes.end(), settled);
    };
    // Spares the user a box that would close at once.
    if (allSettled())
        return allEnded();
    QMessageBox box(QMessageBox::Information, QLatin1String(kProductName),
                    QCoreApplication::translate("CLinuxInstallerHost",
                                                "Waiting for %1 to close. If it asks about unsaved changes, "
                                                "answer there.")
                        .arg(name),
                    QMessageBox::NoButton, m_dialogParent);
    box.setObjectName(QStringLiteral("quitWaitBox"));
    // This button only ends the wait; the requests remain open until askToQuit() withdraws them.
    box.addButton(QCoreApplication::translate("CLinuxInstallerHost", "Stop waiting"), QMessageBox::RejectRole);
    QTimer poll;
    // Fires inside the event loop of box.exec(). The captured locals outlive the timer, which is
    // destroyed before the box.
    QObject::connect(&poll, &QTimer::timeout, &box, [&box, &allSettled]() {
        if (allSettled())
            box.accept();
    });
    poll.start(kEndPollMs);
    box.exec();
    // Asked afresh instead of read from the box's result, since the last process may end just as
    // the user stops waiting.
    return allEnded();
}

QString CLinuxInstallerHost::localized(const QString &key)
{
    // The context has to match the one in kPaneTexts. translate() returns the source text when no
    // translation is found, which gives the key itself as the interface promises.
    return QCoreApplication::translate("installerPanes", key.toUtf8().constData());
}

bool CLinuxInstallerHost::askYesNo(const QString &text, const QString &yes, const QString &no)
{
    QMessageBox box(QMessageBox::Question, QLatin1String(kProductName), text, QMessageBox::NoButton, m_dialogParent);
    QPushButton *yesButton = box.addButton(yes, QMessageBox::YesRole);
    box.addButton(no, QMessageBox::NoRole);
    box.exec();
    // Closing the box without choosing also counts as no.
    return box.clickedButton() == yesButton;
}

void CLinuxInstallerHost::alert(const QString &text, const QString &button)
{
    QMessageBox box(QMessageBox::Warning, QLatin1String(kProductName), text, QMessageBox::NoButton, m_dialogParent);
    box.addButton(button, QMessageBox::AcceptRole);
    box.exec();
}

QString CLinuxInstallerHost::chooseFolder(const QString &title, const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(m_dialogParent, title, startFolder);
}

void CLinuxInstallerHost::setContinueEnabled(bool enabled)
{
    // The handler is optional; without one the call has no effect.
    if (m_continueHandler)
        m_continueHandler(enabled);
}

QString CLinuxInstallerHost::defaultPhotoshopPluginFolder()
{
    return QDir::homePath();
}

void CLinuxInstallerHost::systemLog(const QString &line)
{
    // openlog may keep the pointer to the name rather than copy it, so a literal, which lives as
    // long as the process, is suitable.
    openlog("Orvane Lineavo 3 Setup", LOG_PID, LOG_USER);
    // The line is passed as an argument and not as the format, so percent signs in it are logged
    // as they are.
    syslog(LOG_NOTICE, "%s", line.toUtf8().constData());
    closelog();
}

QString CLinuxInstallerHost::temporaryFolder()
{
    return QDir::tempPath();
}

QStringList CLinuxInstallerHost::preferredLanguages()
{
    return QLocale::system().uiLanguages();
}

QString CLinuxInstallerHost::settingsStorePath()
{
    // The generic location leaves out the calling program's name, so the path is the same
    // whichever program hosts the pane.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Orvane Labs/lnvo3/Data.plist");
}

QString CLinuxInstallerHost::launcherPath()
{
    // The spaces need no quoting, because launch() hands the path to QProcess as one program name
    // and not as a command line.
    return m_programFolder + QStringLiteral("/Orvane Lineavo 3 Launcher");
}

bool CLinuxInstallerHost::launch(const QString &program, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Keeps the started program from reading the set-up's own standard input.
    process.setStandardInputFile(QProcess::nullDevice());
    // The member form of startDetached uses the settings made above, and the program outlives this
    // object. True says that it was started, not that it keeps running.
    if (process.startDetached())
        return true;
    *error = process.errorString();
    return false;
}
