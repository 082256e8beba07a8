/*
 * Carries out the launcher's requests on Linux. The constructor fixes the folder, mainProgramPath
 * looks for the executable there, and startDetached spawns the path it is given in a new session.
 * Failures are told through systemLog, which writes to syslog, and showAlert, which runs the box
 * from createAlert or prints to stderr. hasDisplay reads only the environment, so it can be asked
 * before a Qt application object exists.
 */
#include "LauncherHost.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <syslog.h>

namespace {

QString ownFolder()
{
    // The link names the running binary, so the folder is found whatever the working directory is,
    // and also when the launcher was started through a symbolic link.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

} // namespace

LauncherHost::LauncherHost(QString programFolder)
    : m_programFolder(programFolder.isEmpty() ? ownFolder() : std::move(programFolder))
{
}

QString LauncherHost::mainProgramPath()
{
    const QFileInfo program(m_programFolder + QStringLiteral("/OrvaneLineavo3"));
    if (!program.isFile() || !program.isExecutable())
        return QString();
    return program.absoluteFilePath();
}

bool LauncherHost::startDetached(const QString &program, const QStringList &arguments, bool hidden,
                                 QString *error)
{
    Q_UNUSED(hidden)
    // A session of its own and no terminal input; the launcher ends at once,
    // so the main program is handed to init and never waited for.
    std::vector<QByteArray> encoded;
    encoded.push_back(QFile::encodeName(program));
    for (const QString &argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    // These pointers lead into encoded, which therefore has to be complete before the first one is
    // taken and must stay unchanged until posix_spawn returns.
    std::vector<char *> argv;
    for (QByteArray &a : encoded)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // The result is the error number itself rather than -1 with errno set, so rc is what strerror
    // needs.
    const int rc = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc == 0)
        return true;
    *error = tr("Orvane Lineavo 3 could not be started: %1").arg(QString::fromLocal8Bit(std::strerror(rc)));
    return false;
}

void LauncherHost::systemLog(const QString &line)
{
    openlog("Orvane Lineavo 3 Launcher", LOG_PID, LOG_USER);
    // Passing the text through "%s" keeps a percent sign in it from being read as a format.
    syslog(LOG_ERR, "%s", line.toUtf8().constData());
    closelog();
}

bool LauncherHost::hasDisplay()
{
    // These platforms put no window on a screen, so they count as no display even when DISPLAY is
    // set.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QMessageBox *LauncherHost::createAlert(const QString &informativeText)
{
    auto *box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Orvane Lineavo 3 Launcher"),
                                tr("The launcher could not start Orvane Lineavo 3."), QMessageBox::Ok);
    box->setInformativeText(informativeText);
    box->setObjectName(QStringLiteral("launcherAlert"));
    return box;
}

void LauncherHost::showAlert(const QString &informativeText)
{
    // The cast gives null when only a QCoreApplication exists, and a message box cannot be created
    // without a QApplication.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    const QString platform = app ? QGuiApplication::platformName() : QString();
    if (!app || platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        const QByteArray line = (tr("The launcher could not start Orvane Lineavo 3.") + QLatin1Char(' ')
                                 + informativeText + QLatin1Char('\n')).toLocal8Bit();
        std::fputs(line.constData(), stderr);
        return;
    }
    QScopedPointer<QMessageBox> box(createAlert(informativeText));
    box->exec();
}
