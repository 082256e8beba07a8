/*
 * Drives an Aperture edit session by running the main program once for a single version, or, for a
 * batch, once to pick a preset and then once per version. beginEditSession starts the first run;
 * each end reported to appTerminated reads the exit-code file and either starts the next run or
 * closes the session through finish. _launchedAppPid ties the host's notices to the current run,
 * so runs follow one another and never overlap. While the first run is young, offerHandOver can
 * pass it the same arguments over a local socket.
 */
#include "OrvaneAperturePluginlnvo3.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QUuid>

#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString kProductName = QStringLiteral("Orvane Lineavo 3");

// The host installs the catalogue; without one the English text is shown.
QString tr(const char *text)
{
    return QCoreApplication::translate("OrvaneAperturePluginlnvo3", text);
}

// dladdr looks up this function's own address to find the library that holds it, so the working
// directory plays no part. Links are resolved first: /opt/a/lib/plugin.so gives
// /opt/a/lib/../bin/OrvaneLineavo3. A failed lookup gives an empty string.
QString programBesideLibrary()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&programBesideLibrary), &info) == 0 || !info.dli_fname)
        return QString();
    const QString library = QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
    return QFileInfo(library).absolutePath() + QStringLiteral("/../bin/OrvaneLineavo3");
}

// A private 0700 folder of this plug-in object: the exit-code file has a
// fixed name, so it must not lie where another user could plant it.
QString makePrivateFolder()
{
    QString base = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QByteArray pattern = QFile::encodeName(base + QStringLiteral("/lnvo3-aperture-XXXXXX"));
    // mkdtemp replaces the X's in the buffer itself and creates the folder with mode 0700, so the
    // pattern holds the real name only after the call.
    return mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
}

const char kAnnouncement[] = "APP_CAN_HANDLE_CMD_LINE_ARGSlnvo3 ";
const char kReply[] = "CMD_LINE_ARGSlnvo3 ";
const qint64 kHandOverWindowSeconds = 5;

// lstat does not follow links, so a link to a proper folder fails the directory test. The mode
// must be exactly 0700.
bool isPrivateFolder(const QByteArray &path)
{
    struct stat st;
    return lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()
        && (st.st_mode & 0777) == 0700;
}

// The announced token names the arguments file: a plain file name only.
bool isPlainFileName(const QByteArray &token)
{
    // Refusing slashes and the two dot names keeps the joined path directly inside the runtime
    // folder; a new line would split the reply.
    return !token.isEmpty() && token != "." && token != ".." && !token.contains('/') && !token.contains('\0')
        && !token.contains('\n') && token.size() <= 255;
}

// One line ended by "\n", read within a few seconds; empty on failure.
QByteArray readLine(int fd)
{
    QByteArray line;
    // Reads a byte at a time, so nothing past the new line is consumed. A peer that sends no line
    // end is dropped after 512 bytes; the 3000 ms wait applies to each byte.
    while (line.size() < 512) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 3000) != 1)
            return QByteArray();
        char c = 0;
        if (::read(fd, &c, 1) != 1)
            return QByteArray();
        if (c == '\n')
            return line;
        line.append(c);
    }
    return QByteArray();
}

bool writeAll(int fd, const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

OrvaneAperturePluginlnvo3::OrvaneAperturePluginlnvo3(IApertureEditManager &editManager, IApertureWorkspace &workspace,
                                                     IApertureWindows &windows, QString mainProgram)
    : _editManager(editManager)
    , _workspace(workspace)
    , _windows(windows)
    , _mainProgram(mainProgram.isEmpty() ? programBesideLibrary() : std::move(mainProgram))
    , _privateFolder(makePrivateFolder())
{
    // Without a private folder the path stays empty; runs still start, but appTerminated then
    // finds no code and treats the run as failed.
    if (!_privateFolder.isEmpty())
        _exitCodeFilePath = _privateFolder + QStringLiteral("/lnvo3-exit-code-for-aperture");
}

OrvaneAperturePluginlnvo3::~OrvaneAperturePluginlnvo3()
{
    _windows.stopTimer();
    if (!_cmdArgsFileName.isEmpty())
        QFile::remove(_cmdArgsFileName);
    if (!_privateFolder.isEmpty())
        QDir(_privateFolder).removeRecursively();
}

QString OrvaneAperturePluginlnvo3::elapsedText(qint64 seconds)
{
    // Zero parts are left out: 3725 gives 1 hour, 62 % 60 = 2 minutes and 5 seconds, while 3600
    // gives the hours alone. Only a total of 0 needs the fallback.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 rest = seconds % 60;
    QStringList parts;
    if (hours != 0)
        parts << tr("%1 hours").arg(hours);
    if (minutes != 0)
        parts << tr("%1 minutes").arg(minutes);
    if (rest != 0)
        parts << tr("%1 seconds").arg(rest);
    if (parts.isEmpty())
        parts << tr("0 seconds");
    return tr("%1 elapsed").arg(parts.join(QLatin1Char(' ')));
}

bool OrvaneAperturePluginlnvo3::parseExitCode(const QByteArray &text, int *code)
{
    const QByteArray number = text.trimmed();
    if (number.isEmpty())
        return false;
    bool ok = false;
    const int value = number.toInt(&ok, 10);
    if (ok)
        *code = value;
    return ok;
}

void OrvaneAperturePluginlnvo3::beginEditSession()
{
    _numOKProcessedFiles = 0;
    _numBadlyProcessedFiles = 0;
    _forceCancel = false;
    _versions = _editManager.selectedVersionIds();
    if (_versions.isEmpty())
        return;
    _batch = _versions.size() > 1;
    if (_batch) {
        _sessionID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        _selectPresetMode = true;
    }
    _currentVersionIndex = 0;
    // Loaded once per plug-in object. awakeFromNib reads _batch and _versions, so both must be set
    // before this point.
    if (!_windowLoaded) {
        _windows.loadWindow(_batch);
        _windowLoaded = true;
        awakeFromNib();
    }
    if (!launchApp())
        finish(false);
}

void OrvaneAperturePluginlnvo3::awakeFromNib()
{
    _windows.setTitle(kProductName);
    if (!_batch) {
        _windows.setSingleLabel(tr("Waiting for %1 to finish. Close %2 to return to Aperture.")
                                    .arg(kProductName, kProductName));
        return;
    }
    // The scale has one step more than there are versions, for the preset run: with 3 versions it
    // starts at 1 of 4 and ends at 4 of 4.
    _windows.setProgress(0, _versions.size() + 1, 1);
    updateTopLabel();
    _startTime = _windows.now();
    _windows.startTimer();
    timerAction();
}

void OrvaneAperturePluginlnvo3::updateTopLabel()
{
    _windows.setTopLabel(_selectPresetMode ? tr("Selecting preset...")
                                           : tr("Processing image %1 out of %2...")
                                                 .arg(_currentVersionIndex + 1)
                                                 .arg(_versions.size()));
}

void OrvaneAperturePluginlnvo3::timerAction()
{
    const QString text = elapsedText(qMax<qint64>(0, _windows.now() - _startTime));
    _windows.setBottomLabel(text);
    _windows.setTitle(tr("%1 - Batch Processing").arg(text));
}

void OrvaneAperturePluginlnvo3::cancel()
{
    // Only sets a flag: the running program is left to finish, and appTerminated looks at the flag
    // before it starts another run.
    _forceCancel = true;
    _windows.setCancelButton(tr("Cancelling..."), false);
}

QStringList OrvaneAperturePluginlnvo3::createLaunchArguments()
{
    if (_exitCodeFilePath.isEmpty())
        _windows.systemLog(QStringLiteral("Empty exit code file path passed to the Standalone"));
    QStringList arguments{QStringLiteral("--plugin-name"), QStringLiteral("aperture"),
                          QStringLiteral("--exit-code-file"), _exitCodeFilePath};
    if (_batch) {
        arguments << QStringLiteral("--batch-mode=true") << QStringLiteral("--session") << _sessionID;
        if (_selectPresetMode)
            return arguments << QStringLiteral("--select-preset=true");
    }
    const QString uniqueId = _editManager.editableVersionUniqueId(_versions.value(_currentVersionIndex));
    const QString path = uniqueId.isEmpty() ? QString() : _editManager.pathOfEditableFileForVersion(uniqueId);
    if (path.isEmpty())
        return {};
    _windows.systemLog(QStringLiteral("Editable version file path: %1").arg(path));
    return arguments << QStringLiteral("--process-image") << path;
}

bool OrvaneAperturePluginlnvo3::launchApp()
{
    _launchArguments = createLaunchArguments();
    _windows.systemLog(QStringLiteral("new task is staring"));
    QString error;
    qint64 pid = 0;
    if (_launchArguments.isEmpty())
        error = tr("Aperture gave no editable file for the version.");
    else if (_workspace.launch(_mainProgram, _launchArguments, &pid, &error) && pid != 0)
        _launchedAppPid = pid;
    // _launchedAppPid must be 0 on entry, as appTerminated leaves it; an old id would make a
    // failed launch look like a success.
    if (_launchedAppPid != 0)
        return true;
    _windows.alert(tr("Error launching application: %1").arg(error));
    return false;
}

void OrvaneAperturePluginlnvo3::appLaunched(qint64 pid)
{
    if (pid == 0 || pid != _launchedAppPid)
        return;
    _workspace.bringToFront(pid);
    // Only the first notice sets the time, so later runs of a batch do not reopen the hand-over
    // window.
    if (_launchNoticeTime < 0)
        _launchNoticeTime = _windows.now();
}

bool OrvaneAperturePluginlnvo3::offerHandOver()
{
    // Only the first launch of a session can ask, as it is the one watched.
    if (_launchArguments.isEmpty() || !_cmdArgsFileName.isEmpty() || _launchedAppPid == 0 || _launchNoticeTime < 0
        || _windows.now() - _launchNoticeTime > kHandOverWindowSeconds)
        return false;
    const QByteArray folder = QFile::encodeName(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
    if (folder.isEmpty() || !isPrivateFolder(folder))
        return false;
    const QByteArray socketPath = folder + "/APP_CAN_HANDLE_CMD_LINE_ARGSlnvo3";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(socketPath.size()) >= sizeof(address.sun_path))
        return false;
    memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool handedOver = false;
    ucred peer{};
    socklen_t peerSize = sizeof(peer);
    // The credentials are those of the listening process; both its user and its process id must
    // match before anything is read from it.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
        && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) == 0 && peer.uid == getuid()
        && qint64(peer.pid) == _launchedAppPid) {
        const QByteArray line = readLine(fd);
        // sizeof counts the closing zero, hence the minus 1: the prefix has 34 characters and the
        // token starts at offset 34. A short line gives an empty token, which is refused.
        const QByteArray token = line.mid(int(sizeof(kAnnouncement)) - 1);
        if (line.startsWith(kAnnouncement) && isPlainFileName(token)) {
            const QByteArray path = folder + '/' + token;
            // O_EXCL refuses a name that already exists, so no earlier file or link is written
            // through.
            const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (file >= 0) {
                QByteArray text;
                for (const QString &argument : qAsConst(_launchArguments))
                    text += argument.toUtf8() + '\n';
                // Arguments go in one per line, and the file is closed before the reply names it,
                // so the reader finds it complete.
                const bool written = writeAll(file, text);
                ::close(file);
                // Recorded even when the write failed: the destructor then removes the file, and a
                // non-empty name bars a second hand-over.
                _cmdArgsFileName = QFile::decodeName(path);
                if (written && writeAll(fd, kReply + path + '\n')) {
                    _launchArguments.clear();
                    handedOver = true;
                }
            }
        }
    }
    ::close(fd);
    return handedOver;
}

void OrvaneAperturePluginlnvo3::showLastMessage()
{
    QString message = tr("%1 image(s) were successfully processed").arg(_numOKProcessedFiles);
    if (_numBadlyProcessedFiles != 0)
        message += tr("\n%1 image(s) could not be processed.").arg(_numBadlyProcessedFiles);
    _windows.alert(message);
}

void OrvaneAperturePluginlnvo3::finish(bool keep)
{
    _windows.stopTimer();
    if (keep)
        _editManager.endEditSession();
    else
        _editManager.cancelEditSession();
}

void OrvaneAperturePluginlnvo3::appTerminated(qint64 pid)
{
    if (pid == 0 || pid != _launchedAppPid)
        return;
    int code = 0;
    bool hasCode = false;
    QFile file(_exitCodeFilePath);
    if (!_exitCodeFilePath.isEmpty() && file.open(QIODevice::ReadOnly))
        hasCode = parseExitCode(file.read(64), &code);
    if (!hasCode)
        _windows.systemLog(QStringLiteral("Error reading exit code from file: %1").arg(_exitCodeFilePath));
    file.close();
    // Removed before another run starts, so a program that writes no code is not credited with the
    // previous one.
    if (!_exitCodeFilePath.isEmpty())
        QFile::remove(_exitCodeFilePath);
    _launchedAppPid = 0;

    if (!_batch) {
        finish(hasCode && code == 0);
        return;
    }
    timerAction();
    // A run without a code ends the whole batch and cancels the session, even when earlier images
    // succeeded.
    if (!hasCode) {
        showLastMessage();
        finish(false);
        return;
    }
    if (_selectPresetMode) {
        // In the preset run 1 means go on and every other code, 0 included, cancels; in image runs
        // 0 is the success.
        if (code != 1) {
            showLastMessage();
            finish(false);
            return;
        }
        _windows.setProgress(0, _versions.size() + 1, 1);
        _selectPresetMode = false;
    } else {
        if (code == 0)
            ++_numOKProcessedFiles;
        else
            ++_numBadlyProcessedFiles;
        ++_currentVersionIndex;
        _windows.setProgress(0, _versions.size() + 1, _currentVersionIndex + 1);
    }
    // Cancelling and running out of versions both keep the edits: with 5 versions and a cancel
    // during the second, two images are processed and three never start.
    if (_forceCancel || _currentVersionIndex >= _versions.size()) {
        showLastMessage();
        finish(true);
        return;
    }
    updateTopLabel();
    if (!launchApp()) {
        showLastMessage();
        finish(false);
    }
}
