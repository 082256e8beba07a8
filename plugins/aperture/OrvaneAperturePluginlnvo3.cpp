#include "OrvaneAperturePluginlnvo3.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <dlfcn.h>
#include <cstdlib>

namespace {

const QString kProductName = QStringLiteral("Orvane Lineavo 3");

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
    return mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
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
    if (!_privateFolder.isEmpty())
        _exitCodeFilePath = _privateFolder + QStringLiteral("/lnvo3-exit-code-for-aperture");
}

OrvaneAperturePluginlnvo3::~OrvaneAperturePluginlnvo3()
{
    _windows.stopTimer();
    if (!_privateFolder.isEmpty())
        QDir(_privateFolder).removeRecursively();
}

QString OrvaneAperturePluginlnvo3::elapsedText(qint64 seconds)
{
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 rest = seconds % 60;
    QStringList parts;
    if (hours != 0)
        parts << QStringLiteral("%1 hours").arg(hours);
    if (minutes != 0)
        parts << QStringLiteral("%1 minutes").arg(minutes);
    if (rest != 0)
        parts << QStringLiteral("%1 seconds").arg(rest);
    if (parts.isEmpty())
        parts << QStringLiteral("0 seconds");
    return parts.join(QLatin1Char(' ')) + QStringLiteral(" elapsed");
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
        _windows.setSingleLabel(QStringLiteral("Waiting for %1 to finish. Close %2 to return to Aperture.")
                                    .arg(kProductName, kProductName));
        return;
    }
    _windows.setProgress(0, _versions.size() + 1, 1);
    updateTopLabel();
    _startTime = _windows.now();
    _windows.startTimer();
    timerAction();
}

void OrvaneAperturePluginlnvo3::updateTopLabel()
{
    _windows.setTopLabel(_selectPresetMode ? QStringLiteral("Selecting preset...")
                                           : QStringLiteral("Processing image %1 out of %2...")
                                                 .arg(_currentVersionIndex + 1)
                                                 .arg(_versions.size()));
}

void OrvaneAperturePluginlnvo3::timerAction()
{
    const QString text = elapsedText(qMax<qint64>(0, _windows.now() - _startTime));
    _windows.setBottomLabel(text);
    _windows.setTitle(QStringLiteral("%1 - Batch Processing").arg(text));
}

void OrvaneAperturePluginlnvo3::cancel()
{
    _forceCancel = true;
    _windows.setCancelButton(QStringLiteral("Cancelling..."), false);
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
        error = QStringLiteral("no editable file for the version");
    else if (_workspace.launch(_mainProgram, _launchArguments, &pid, &error) && pid != 0)
        _launchedAppPid = pid;
    if (_launchedAppPid != 0)
        return true;
    _windows.alert(QStringLiteral("Error launching application: %1").arg(error));
    return false;
}

void OrvaneAperturePluginlnvo3::appLaunched(qint64 pid)
{
    if (pid != 0 && pid == _launchedAppPid)
        _workspace.bringToFront(pid);
}

void OrvaneAperturePluginlnvo3::showLastMessage()
{
    QString message = QStringLiteral("%1 image(s) were successfully processed").arg(_numOKProcessedFiles);
    if (_numBadlyProcessedFiles != 0)
        message += QStringLiteral("\n%1 image(s) could not be processed.").arg(_numBadlyProcessedFiles);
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
    if (!_exitCodeFilePath.isEmpty())
        QFile::remove(_exitCodeFilePath);
    _launchedAppPid = 0;

    if (!_batch) {
        finish(hasCode && code == 0);
        return;
    }
    timerAction();
    if (!hasCode) {
        showLastMessage();
        finish(false);
        return;
    }
    if (_selectPresetMode) {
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
