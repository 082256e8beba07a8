// Starts the real program as a second process and checks how it ends.
#include <ApplicationParametersHandler.h>
#include <BaseApplication.h>
#include <LinuxInstallerHost.h>
#include <OrvaneFindInstalledProgramsPane.h>
#include <PhotoshopDataStructure.h>
#include <SingleInstance.h>

#include "PhotoshopHost.h"
#include "SamplePhotos.h"

#include <CrashWatcher.h>
#include <Settings.h>
#include <storageLocation.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QLockFile>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>
#include <QtTest/QtTest>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ORVANE_NAMESPACE;

namespace {

// A sanitized start of the program beside a load on every core took over
// 70 s before its window showed.
constexpr int kRunTimeoutMs = 120000;

QString programPath()
{
    const QString fromEnv = qEnvironmentVariable("LNVO3_PROGRAM");
    return fromEnv.isEmpty() ? qEnvironmentVariable("LNVO3_BUILD_DIR") + QStringLiteral("/bin/OrvaneLineavo3")
                             : fromEnv;
}

void prepare(QProcess &process, const QString &program, const QStringList &arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LNVO3_TEST_DISMISS_DIALOGS"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setArguments(arguments);
}

// Runs to the end; the exit code as the program returned it (-1 reads as 255).
int runToEnd(const QStringList &arguments, QByteArray *errors = nullptr, const QString &program = programPath())
{
    QProcess process;
    prepare(process, program, arguments);
    process.start();
    const bool ended = process.waitForFinished(kRunTimeoutMs);
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    // Read on every path: a run that hung or crashed says why.
    const QByteArray errorOutput = process.readAllStandardError();
    if (errors)
        *errors = errorOutput;
    if (!ended || process.exitStatus() != QProcess::NormalExit) {
        qWarning("%s %s; its output:\n%s\nits error output:\n%s", qPrintable(program),
                 ended ? "crashed" : "did not end in time and was killed",
                 process.readAllStandardOutput().right(4000).constData(), errorOutput.right(4000).constData());
        return -1000;
    }
    return qint8(process.exitCode());
}

// Starts the program without arguments and waits for its window; its error
// output gathers in `errors` for as long as the process lives.
bool startUntilShown(QProcess &process, QByteArray &errors)
{
    prepare(process, programPath(), {});
    QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                     [&process, &errors]() { errors += process.readAllStandardError(); });
    process.start();
    return QTest::qWaitFor([&errors]() { return errors.contains("Main window shown"); }, kRunTimeoutMs);
}

// A test script in `folder`; empty on failure.
QString writeScript(const QString &folder, const QString &name, const QByteArray &text)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() ? path : QString();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Writes an exchange record as the connector does; `pictureBytes` of the
// picture file are kept (all when negative).
QString writeExchange(const QString &folder, bool showUI, int depth, qint64 pictureBytes)
{
    const QString settingsFile = folder + QStringLiteral("/exchange");
    PhotoshopDataStructure record;
    record.setSettingsFileName(settingsFile.toStdString());
    record.setValue(g_PS_KEY_SHOWUI, showUI);
    record.setValue(g_PS_KEY_HOST_APP_NAME, std::string("Photoshop"));
    // At least 32 x 32: the engine adapter refuses smaller images.
    const int width = 40, height = 32;
    std::vector<unsigned char> pixels(size_t(width) * 3 * height * depth / 8, 0x80);
    if (!record.serialize(pixels.data(), width, height, depth))
        return QString();
    if (pictureBytes >= 0 && !QFile::resize(QString::fromStdString(record.pictureFileName()), pictureBytes))
        return QString();
    return settingsFile;
}

QString makeJpeg(const QString &folder, const QString &name)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const QString path = folder + QLatin1Char('/') + name;
    return image.save(path, "JPEG") ? path : QString();
}

QString crashFlag()
{
    CSettings settings(nullptr, false);
    return settings.value(QStringLiteral("appStandaloneCrashFlag")).toString();
}

// Runs xdotool with `arguments`; its output in `output`.
bool xdotool(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), arguments);
    if (!xdotool.waitForFinished(kRunTimeoutMs / 10)) {
        xdotool.kill();
        xdotool.waitForFinished();
        return false;
    }
    if (output)
        *output = xdotool.readAllStandardOutput();
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

// The process's visible windows, as the X server knows them.
QStringList visibleWindows(const QProcess &process)
{
    QByteArray output;
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                  QString::number(process.processId())},
                 &output))
        return {};
    return QString::fromLatin1(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The live child process of `parent` named `name`; 0 when there is none.
qint64 childNamed(qint64 parent, const QByteArray &name)
{
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (comm) state ppid ...
        const QByteArray line = stat.readAll();
        const int open = line.indexOf('('), close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (open < 0 || close < open || rest.size() < 2 || line.mid(open + 1, close - open - 1) != name)
            continue;
        if (rest.at(0) != "Z" && rest.at(1).toLongLong() == parent)
            return entry.toLongLong();
    }
    return 0;
}

// A visible window of the process that is not among `before`.
QString newWindow(const QProcess &process, const QStringList &before)
{
    for (const QString &window : visibleWindows(process)) {
        if (!before.contains(window))
            return window;
    }
    return QString();
}

// Real keys (through the X server) to `window`, or to the focused window.
bool pressKeys(const QString &keys, const QString &window = QString())
{
    if (!window.isEmpty() && !xdotool({QStringLiteral("windowfocus"), window}))
        return false;
    return xdotool({QStringLiteral("key"), keys});
}

// Presses `keys` in `window` until `done` holds. A window blocked while it
// renders takes no shortcut: a press in the first moments of a picture is lost.
bool pressKeysUntil(const QString &keys, const QString &window, const std::function<bool()> &done)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (pressKeys(keys, window) && QTest::qWaitFor(done, kRunTimeoutMs / 10))
            return true;
    }
    return false;
}

// Presses `keys` in `window` until the program reports one more dialog shown.
bool pressKeysUntilADialog(const QString &keys, const QString &window, const QByteArray &errors)
{
    const int before = errors.count("Dialog shown: ");
    return pressKeysUntil(keys, window, [&errors, before]() { return errors.count("Dialog shown: ") > before; });
}

// Rotates the picture with Ctrl+R until the window reports a new unsaved
// edit (the first rotation waits for the first rendering).
bool editPicture(const QString &window, QByteArray &errors)
{
    const int before = errors.count("Picture modified");
    return pressKeysUntil(QStringLiteral("ctrl+r"), window,
                          [&errors, before]() { return errors.count("Picture modified") > before; });
}

// A process as /proc shows it now: its command line and its parent's.
QByteArray describeProcess(qint64 pid, int depth = 2)
{
    QByteArray command = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
    command.replace('\0', ' ');
    QByteArray text = QByteArray::number(pid) + " (" + command.trimmed() + ')';
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (depth > 1 && rest.size() > 1 && rest.at(1).toLongLong() > 0)
        text += ", child of " + describeProcess(rest.at(1).toLongLong(), depth - 1);
    return text;
}

// Names the sender of each quit signal the program reports in the lines
// completed after `from`, while that sender is still likely to be there.
void noteQuitSenders(QByteArray &errors, int from)
{
    static const QRegularExpression reported(QStringLiteral("Quit requested by signal \\d+ from (\\d+)\n"));
    const QString added = QString::fromLocal8Bit(errors.mid(from > 0 ? errors.lastIndexOf('\n', from - 1) + 1 : 0));
    for (auto match = reported.globalMatch(added); match.hasNext();)
        errors += "Quit signal sent by " + describeProcess(match.next().captured(1).toLongLong()) + '\n';
}

// Starts `program` on `arguments` and waits for its window, whose X id goes
// to `window`. Its dialogs are answered as `answers` says (see
// TestDialogDismisser.h) and dismissed otherwise; its error output gathers
// in `errors` for as long as the process lives.
bool startShown(QProcess &process, QByteArray &errors, const QStringList &arguments, const QStringList &answers,
                QString *window, const QString &program = programPath())
{
    prepare(process, program, arguments);
    QProcessEnvironment env = process.processEnvironment();
    env.insert(QStringLiteral("LNVO3_TEST_DIALOG_ANSWERS"), answers.join(QLatin1Char(',')));
    process.setProcessEnvironment(env);
    QObject::connect(&process, &QProcess::readyReadStandardError, &process, [&process, &errors]() {
        const int from = errors.size();
        errors += process.readAllStandardError();
        noteQuitSenders(errors, from);
    });
    process.start();
    if (!QTest::qWaitFor([&errors]() { return errors.contains("Main window shown"); }, kRunTimeoutMs))
        return false;
    *window = visibleWindows(process).value(0);
    if (window->isEmpty())
        errors += "xdotool found no window";
    return !window->isEmpty();
}

// Starts the program on `picture` and rotates it with real keys, so that it
// holds an unsaved edit.
bool startWithUnsavedEdit(QProcess &process, QByteArray &errors, const QString &picture, const QStringList &answers,
                          QString *window = nullptr, const QString &program = programPath())
{
    QString shown;
    if (!startShown(process, errors, {picture}, answers, &shown, program))
        return false;
    if (window)
        *window = shown;
    return editPicture(shown, errors);
}

// In a process group of its own, as a terminal runs a job: a signal to the
// group reaches the program and whatever it started in that group.
class CJobProcess : public QProcess
{
protected:
    void setupChildProcess() override { ::setpgid(0, 0); }
};

// A copy of the program in `tree`/bin, with the build's share/ and lib/, and
// beside it a saver that is killed at each of its first `deaths` starts
// before it becomes the real one. Empty on failure.
QString programWithDyingSaver(const QString &tree, int deaths)
{
    const QString build = QFileInfo(programPath()).absolutePath() + QStringLiteral("/..");
    const QString bin = tree + QStringLiteral("/bin");
    if (!QDir().mkpath(bin) || !QFile::link(build + QStringLiteral("/share"), tree + QStringLiteral("/share"))
        || !QFile::link(build + QStringLiteral("/lib"), tree + QStringLiteral("/lib")))
        return QString();
    const QString program = bin + QStringLiteral("/OrvaneLineavo3");
    const QString saver = bin + QStringLiteral("/lnvo3_saver");
    const QByteArray script = "#!/bin/sh\n"
                              "n=$(cat \"$0.deaths\" 2>/dev/null || echo 0)\n"
                              "if [ \"$n\" -lt "
                              + QByteArray::number(deaths)
                              + " ]; then echo $((n + 1)) > \"$0.deaths\"; kill -KILL $$; fi\n"
                                "exec '"
                              + QFile::encodeName(QFileInfo(programPath()).absolutePath()) + "/lnvo3_saver' \"$@\"\n";
    const QFileDevice::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    if (!QFile::copy(programPath(), program) || !QFile::setPermissions(program, executable)
        || writeScript(bin, QStringLiteral("lnvo3_saver"), script).isEmpty()
        || !QFile::setPermissions(saver, executable))
        return QString();
    return program;
}

// A copy of the program in `tree`/bin beside a saver that becomes the real
// one only once the file `gate` exists (and ends when the program has gone):
// a save is held at the saver's start until the test lets it go. Empty on
// failure.
QString programWithGatedSaver(const QString &tree, const QString &gate)
{
    const QString program = programWithDyingSaver(tree, 0);
    if (program.isEmpty())
        return QString();
    const QByteArray script = "#!/bin/sh\n"
                              "while [ ! -e '"
                              + QFile::encodeName(gate)
                              + "' ]; do kill -0 $PPID 2>/dev/null || exit 1; sleep 0.05; done\n"
                                "exec '"
                              + QFile::encodeName(QFileInfo(programPath()).absolutePath()) + "/lnvo3_saver' \"$@\"\n";
    return writeScript(QFileInfo(program).absolutePath(), QStringLiteral("lnvo3_saver"), script).isEmpty()
               ? QString()
               : program;
}

// A visible window of the process that is neither among `before` nor `seen`;
// empty while there is none.
QString anotherNewWindow(const QProcess &process, const QStringList &before, const QStringList &seen)
{
    for (const QString &window : visibleWindows(process)) {
        if (!before.contains(window) && !seen.contains(window))
            return window;
    }
    return QString();
}

// A run of the program beside a saver held at its start (see
// programWithGatedSaver), whose Save As proposes the picture's own folder.
// Both streams of the program, with its saver's forwarded ones, gather in
// `output`. On every way out the gate opens and a run still going is killed.
struct CGatedSaverRun
{
    CGatedSaverRun()
    {
        CSettings settings(nullptr, false);
        settings.remove(QStringLiteral("OrvaneLastSaveDir"));
        settings.sync();
        QObject::connect(&running, &QProcess::readyReadStandardOutput, &running,
                         [this]() { output += running.readAllStandardOutput(); });
    }
    ~CGatedSaverRun()
    {
        openGate();
        if (running.state() != QProcess::NotRunning) {
            running.kill();
            running.waitForFinished(kRunTimeoutMs);
        }
    }
    bool openGate() { return QFile(gate).open(QIODevice::WriteOnly); }
    bool saverStarted() const { return childNamed(running.processId(), "lnvo3_saver") != 0; }
    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = kRunTimeoutMs)
    {
        return QTest::qWaitFor(condition, timeoutMs);
    }

    QTemporaryDir tree;
    const QString gate = tree.filePath(QStringLiteral("saver-may-start"));
    const QString program = programWithGatedSaver(tree.path(), gate);
    QProcess running;
    QByteArray output;
};

// Whether `folder` holds a readable picture named like `pattern`.
bool holdsPicture(const QString &folder, const QString &pattern)
{
    const QStringList names = QDir(folder).entryList({pattern}, QDir::Files);
    return !names.isEmpty() && !QImage(QDir(folder).filePath(names.first())).isNull();
}

// The log the program writes with `env` (every run there appends to it).
QByteArray programLog(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    const QString data = env.contains(QStringLiteral("XDG_DATA_HOME"))
                             ? env.value(QStringLiteral("XDG_DATA_HOME"))
                             : env.value(QStringLiteral("HOME")) + QStringLiteral("/.local/share");
    return readFile(data + QStringLiteral("/Orvane_Labs/Orvane Lineavo 3/Logs/OrvaneLogger.log"));
}

// The open tool of the run `process` as its log last named it ("crop",
// "keystoning", "horizon"; "empty_correction_id" for none), lower case.
QByteArray currentTool(const QProcess &process)
{
    const QByteArray marker = "Current Correction: ";
    const QByteArray pid = '[' + QByteArray::number(process.processId()) + ']';
    QByteArray tool;
    for (const QByteArray &line : programLog().split('\n')) {
        const int at = line.indexOf(marker);
        if (at >= 0 && line.contains(pid))
            tool = line.mid(at + marker.size()).trimmed().toLower();
    }
    return tool;
}

// The tools the log of the run `process` names one after another, for a report.
QByteArray toolHistory(const QProcess &process)
{
    const QByteArray marker = "Current Correction: ";
    const QByteArray pid = '[' + QByteArray::number(process.processId()) + ']';
    QList<QByteArray> tools;
    for (const QByteArray &line : programLog().split('\n')) {
        const int at = line.indexOf(marker);
        const QByteArray tool = at < 0 || !line.contains(pid) ? QByteArray() : line.mid(at + marker.size()).trimmed();
        if (!tool.isEmpty() && (tools.isEmpty() || tools.last().toLower() != tool.toLower()))
            tools << tool;
    }
    return "tools: " + tools.join(" > ");
}

// How many lines of the log of the run `process` hold `text`.
int loggedLines(const QProcess &process, const QByteArray &text)
{
    const QByteArray pid = '[' + QByteArray::number(process.processId()) + ']';
    int count = 0;
    for (const QByteArray &line : programLog().split('\n'))
        count += line.contains(pid) && line.contains(text) ? 1 : 0;
    return count;
}

// A picture bright everywhere (no pixel darker than 160 in grey), so that
// anything black in a saved file lies outside the picture.
QString makeBrightPicture(const QString &folder, const QString &name, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int stripe = (x / 40 + y / 40) % 2 ? 30 : 0;
            image.setPixel(x, y, qRgb(220 - stripe, 230 - stripe, 200 + (x * 40 / size.width()) - stripe));
        }
    }
    const QString path = folder + QLatin1Char('/') + name;
    return image.save(path, "JPEG", 95) ? path : QString();
}

// The rectangle the bright picture covers in the view, on the screen (the
// tools' handles and lines on it do not count); empty while none shows.
QRect brightPictureOnScreen()
{
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // The view, left of the settings column and below the tool bar.
    const QRect view = QRect(0, 60, 670, 660).intersected(screen.rect());
    QVector<int> rows(view.bottom() + 1), columns(view.right() + 1);
    for (int y = view.top(); y <= view.bottom(); ++y) {
        for (int x = view.left(); x <= view.right(); ++x) {
            if (qGray(screen.pixel(x, y)) >= 150) {
                ++rows[y];
                ++columns[x];
            }
        }
    }
    const auto span = [](const QVector<int> &counts, int from, int to) {
        int first = -1, last = -1;
        for (int i = from; i <= to; ++i) {
            if (counts[i] >= 100) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
        return qMakePair(first, last);
    };
    const auto across = span(columns, view.left(), view.right());
    const auto down = span(rows, view.top(), view.bottom());
    if (across.first < 0 || down.first < 0)
        return QRect();
    return QRect(QPoint(across.first, down.first), QPoint(across.second, down.second));
}

// A drag with the left button through the X server, in screen pixels, in
// steps sent one by one as a hand moves.
bool dragMouse(const QPoint &from, const QPoint &to)
{
    const auto moveTo = [](const QPoint &point) {
        return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
    };
    if (!moveTo(from) || !xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}))
        return false;
    bool moved = true;
    for (int step = 1; step <= 4; ++step)
        moved = moveTo(from + (to - from) * step / 4) && moved;
    return xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}) && moved;
}

// Whether the screen shows a tool's node at `point`: its white ring and
// dark centre, which no part of a photograph shows side by side.
bool nodeOnScreen(const QPoint &point)
{
    const QImage box = QGuiApplication::primaryScreen()->grabWindow(0, point.x() - 7, point.y() - 7, 15, 15).toImage();
    bool white = false, dark = false;
    for (int y = 0; y < box.height(); ++y) {
        for (int x = 0; x < box.width(); ++x) {
            const int grey = qGray(box.pixel(x, y));
            white = white || grey >= 245;
            dark = dark || grey <= 25;
        }
    }
    return white && dark;
}

// Whether the node's dark centre is at `point`, within a pixel.
bool nodeCentredAt(const QPoint &point)
{
    if (!nodeOnScreen(point))
        return false;
    const QImage centre = QGuiApplication::primaryScreen()->grabWindow(0, point.x() - 1, point.y() - 1, 3, 3).toImage();
    for (int y = 0; y < centre.height(); ++y) {
        for (int x = 0; x < centre.width(); ++x) {
            if (qGray(centre.pixel(x, y)) <= 25)
                return true;
        }
    }
    return false;
}

// Drags a tool's node until the screen shows it at `to`: a window busy
// rendering takes no press.
bool dragNode(const QPoint &from, const QPoint &to)
{
    if (!QTest::qWaitFor([&from]() { return nodeOnScreen(from); }, kRunTimeoutMs / 4))
        return false;
    QPoint at = from;
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (dragMouse(at, to) && QTest::qWaitFor([&to]() { return nodeCentredAt(to); }, kRunTimeoutMs / 8))
            return true;
        // The node may have stopped on the way (a move that came while the
        // window rendered was not taken): the next drag starts where it is.
        const QPoint path = to - at;
        const int length = std::max(std::abs(path.x()), std::abs(path.y()));
        for (int i = length; i >= 0; --i) {
            const QPoint on = at + path * i / std::max(length, 1);
            if (nodeCentredAt(on)) {
                at = on;
                break;
            }
        }
    }
    return false;
}

// Where the window `window` lies on the screen.
QPoint windowOrigin(const QString &window)
{
    QByteArray output;
    if (!xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window}, &output))
        return QPoint(-1, -1);
    QPoint origin;
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith("X="))
            origin.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            origin.setY(line.mid(2).toInt());
    }
    return origin;
}

bool clickMouse(const QPoint &point)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
}

// Clicks `point` until `done` holds: a window that renders takes no click.
// A busy one takes it late, and a second click would undo the first: each
// waits long. Before each click xdotool runs `before` when given (a scroll
// to the point).
bool clickUntil(const QPoint &point, const std::function<bool()> &done, const QStringList &before = {})
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        if ((before.isEmpty() || xdotool(before)) && clickMouse(point) && QTest::qWaitFor(done, kRunTimeoutMs / 4))
            return true;
    }
    return false;
}

// How a saved picture stands against the edit: its size against `expected`
// (within `tolerance` pixels each way) and, of a `bright` picture, its
// corners, which are bright unless the save rendered an area outside the
// picture. Empty when it matches.
QByteArray savedAgainst(const QString &path, const QSize &expected, int tolerance, bool bright = true)
{
    const QImage saved(path);
    if (saved.isNull())
        return "no picture in " + QFile::encodeName(path);
    QByteArray mismatch;
    if (qAbs(saved.width() - expected.width()) > tolerance || qAbs(saved.height() - expected.height()) > tolerance)
        mismatch += QByteArray("saved %1 x %2, the edit is %3 x %4; ")
                        .replace("%1", QByteArray::number(saved.width()))
                        .replace("%2", QByteArray::number(saved.height()))
                        .replace("%3", QByteArray::number(expected.width()))
                        .replace("%4", QByteArray::number(expected.height()));
    const QRect inside = saved.rect().adjusted(2, 2, -2, -2);
    for (const QPoint &corner : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()}) {
        if (bright && qGray(saved.pixel(corner)) < 60)
            mismatch += "a black corner at " + QByteArray::number(corner.x()) + ',' + QByteArray::number(corner.y())
                        + "; ";
    }
    return mismatch;
}

// The tool open when the user leaves, and the edit before it.
enum class ToolOpen { RectangleAfterCrop, CropDragged, HorizonAfterCrop, MiniatureAfterCrop, RectangleAfterItsCrop };

// Answers the set-up's boxes: Yes to closing the program, "Stop waiting"
// once `stopWhen` holds (and `stopped` tells that it did); every other box is
// recorded and closed. While the set-up waits, `whileWaiting` runs at each look.
class CSetupBoxes : public QObject
{
public:
    explicit CSetupBoxes(std::function<bool()> stopWhen, std::function<void()> whileWaiting = {})
        : m_stopWhen(std::move(stopWhen)), m_whileWaiting(std::move(whileWaiting))
    {
        connect(&m_poll, &QTimer::timeout, this, &CSetupBoxes::look);
        m_poll.start(50);
    }
    QStringList shown;
    bool waited = false;
    bool stopped = false;

private:
    void look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box->objectName() == QLatin1String("quitWaitBox")) {
            waited = true;
            if (m_whileWaiting)
                m_whileWaiting();
            if (!stopped && m_stopWhen && m_stopWhen()) {
                stopped = true;
                box->buttons().first()->click();
            }
            return;
        }
        if (box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        shown << box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QLatin1String("Yes") || box->buttons().size() == 1) {
                QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
                return;
            }
        }
    }
    std::function<bool()> m_stopWhen;
    std::function<void()> m_whileWaiting;
    QTimer m_poll;
};

// Answers the program's question about an unsaved edit with real keys: Escape
// cancels; "Don't save" is two Shift+Tabs left of the default Save.
bool answerEditQuestion(const QString &questionWindow, bool dontSave)
{
    if (!dontSave)
        return pressKeys(QStringLiteral("Escape"), questionWindow);
    return pressKeys(QStringLiteral("shift+Tab"), questionWindow) && pressKeys(QStringLiteral("shift+Tab"), questionWindow)
           && pressKeys(QStringLiteral("space"), questionWindow);
}

// Presses Ctrl+Q in `window` with an unsaved edit and keeps the question open
// (the run answers "keep:CMessageBox"); its window goes to `question`.
bool openQuitQuestion(QProcess &running, const QString &window, const QByteArray &errors, QString *question)
{
    const QStringList windows = visibleWindows(running);
    return pressKeysUntilADialog(QStringLiteral("ctrl+q"), window, errors)
           && QTest::qWaitFor([&]() { return !(*question = newWindow(running, windows)).isEmpty(); }, kRunTimeoutMs);
}

// The socket of the standalone program's single instance, in the folder the
// program finds with this process's environment.
QString standaloneSocketPath()
{
    return CSingleInstance(CBaseApplication::singleInstanceId({})).socketPath();
}

// Holds `path` as a lock file, as a running instance does; false on failure.
bool holdLock(const QString &path, int &fd)
{
    fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    return fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Like QVERIFY2, with a report of any length: a failure's own message holds
// about a thousand characters, so the report is printed in full before it.
#define QVERIFY_REPORTING(condition, report)                                                                   \
    do {                                                                                                       \
        const bool met_ = (condition);                                                                         \
        if (!met_)                                                                                             \
            qWarning("%s", (report).constData());                                                              \
        if (!QTest::qVerify(met_, #condition, "what the programs did is printed above", __FILE__, __LINE__))   \
            return;                                                                                            \
    } while (false)

// A run of the program as a second process. Its output and error output
// gather for as long as it lives; a wait that ends without its condition is
// told by report(): how the run stands, the dialogs it showed, what it wrote
// and the last lines of its log.
class CWatchedRun
{
public:
    using Environment = std::function<void(QProcessEnvironment &)>;

    explicit CWatchedRun(const QStringList &arguments, const QStringList &answers = {},
                         const Environment &environment = {})
    {
        prepare(m_process, programPath(), arguments);
        QProcessEnvironment env = m_process.processEnvironment();
        env.insert(QStringLiteral("LNVO3_TEST_DIALOG_ANSWERS"), answers.join(QLatin1Char(',')));
        if (environment)
            environment(env);
        m_process.setProcessEnvironment(env);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this]() { output += m_process.readAllStandardOutput(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, &m_process,
                         [this]() { errors += m_process.readAllStandardError(); });
        m_process.start();
    }
    ~CWatchedRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    CWatchedRun(const CWatchedRun &) = delete;
    CWatchedRun &operator=(const CWatchedRun &) = delete;

    // Sends `signalNumber` to the program while it runs; false once it has ended.
    bool signal(int signalNumber) const
    {
        const pid_t pid = pid_t(m_process.processId());
        return pid > 0 && ::kill(pid, signalNumber) == 0;
    }
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = kRunTimeoutMs)
    {
        const bool met = QTest::qWaitFor(condition, timeoutMs);
        output += m_process.readAllStandardOutput();
        errors += m_process.readAllStandardError();
        return met;
    }
    bool waitForError(const QByteArray &text, int timeoutMs = kRunTimeoutMs)
    {
        return waitFor([this, text]() { return errors.contains(text); }, timeoutMs);
    }
    bool waitForEnd(int timeoutMs = kRunTimeoutMs)
    {
        return waitFor([this]() { return !isRunning(); }, timeoutMs);
    }
    // A second start: until it ends, or shows a window of its own (it did
    // not find the running instance).
    bool waitForEndOrOwnWindow()
    {
        return waitFor([this]() { return !isRunning() || errors.contains("Main window shown"); });
    }
    // The exit code as the program returned it, signed (-1, not 255); -1000
    // while it runs or after a crash.
    int exitCode() const
    {
        return !isRunning() && m_process.exitStatus() == QProcess::NormalExit ? qint8(m_process.exitCode()) : -1000;
    }
    QByteArray report(const char *name) const
    {
        const QByteArray state =
            isRunning() ? QByteArray("still running") : "ended, exit code " + QByteArray::number(exitCode());
        QByteArray text = "\n=== " + QByteArray(name) + ": " + state;
        text += "\n--- dialogs shown:\n";
        for (const QByteArray &line : errors.split('\n')) {
            if (line.startsWith("Dialog shown: "))
                text += line + '\n';
        }
        text += "--- output:\n" + output.right(4000) + "\n--- error output:\n" + errors.right(8000);
        const QList<QByteArray> lines = log().split('\n');
        text += "\n--- last log lines:\n" + lines.mid(qMax(0, lines.size() - 30)).join('\n') + '\n';
        return text;
    }
    // The log the program writes in its environment (every run there appends to it).
    QByteArray log() const { return programLog(m_process.processEnvironment()); }

    QByteArray output;
    QByteArray errors;

private:
    QProcess m_process;
};

// Holds the settings store's locks as a writer of the store does while it
// writes: the lock QSettings takes and the one our writers take around it.
class CStoreWriteLocks
{
public:
    CStoreWriteLocks()
        : m_store(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  + QStringLiteral("/Orvane Labs/lnvo3/Data.plist"))
        , m_settingsLock(m_store + QStringLiteral(".lock"))
    {
        m_settingsLock.setStaleLockTime(0);
    }
    ~CStoreWriteLocks() { release(); }
    // Held by this process, or already by another one: false when neither.
    bool take()
    {
        const bool settingsLocked = m_settingsLock.tryLock(0) || m_settingsLock.error() == QLockFile::LockFailedError;
        m_syncFd = ::open(QFile::encodeName(m_store + QStringLiteral(".sync")).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const bool syncLocked = m_syncFd >= 0 && (::flock(m_syncFd, LOCK_EX | LOCK_NB) == 0 || errno == EWOULDBLOCK);
        return settingsLocked && syncLocked;
    }
    void release()
    {
        if (m_settingsLock.isLocked())
            m_settingsLock.unlock();
        if (m_syncFd >= 0)
            ::close(m_syncFd);
        m_syncFd = -1;
    }

private:
    QString m_store;
    QLockFile m_settingsLock;
    int m_syncFd = -1;
};

// A home folder too long for the single-instance socket, with its Pictures
// folder; pictures made beside it. All of it goes with the test.
struct CLongHome
{
    CLongHome() : path(dir.filePath(QString(200, QLatin1Char('h')))) {}
    bool isValid() const { return dir.isValid() && QDir().mkpath(path + QStringLiteral("/Pictures")); }
    QString picture(const QString &name) const { return makeJpeg(dir.path(), name); }

    QTemporaryDir dir;
    QString path;
};

// The environment of a start without a runtime folder, with a home too long
// for the single-instance socket: its folder is a stand-in in `temp`.
CWatchedRun::Environment longHomeWithoutRuntimeFolder(const QString &home, const QString &temp)
{
    return [home, temp](QProcessEnvironment &env) {
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("TMPDIR"), temp);
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.remove(QStringLiteral("XDG_CACHE_HOME"));
    };
}

// The single-instance stand-in in `temp` of a start with that environment.
QString singleInstanceStandIn(const QString &home, const QString &temp)
{
    const QByteArray cache = QFile::encodeName(home + QStringLiteral("/.cache/Orvane_Labs/runtime"));
    const QByteArray hash = QCryptographicHash::hash(cache, QCryptographicHash::Sha1);
    return temp + QStringLiteral("/lnvo3-") + QString::number(::geteuid()) + QLatin1Char('-')
           + QString::fromLatin1(hash.toHex().left(8));
}

// A server that runs as another user (nobody) on a socket path: bound by this
// process (root), then listening in a child that dropped to uid 65534. It
// counts the bytes that its peers send until bytesReceived() stops it.
class CForeignServer
{
public:
    explicit CForeignServer(const QString &path)
    {
        const QByteArray native = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(native.size()) >= sizeof address.sun_path || ::pipe2(m_stop, O_CLOEXEC) != 0 || ::pipe2(m_result, O_CLOEXEC) != 0)
            return;
        ::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        ::unlink(native.constData());
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            ::close(m_stop[1]);
            ::close(m_result[0]);
            // listen() after the uid changed: the peer's credentials are the other user's.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::listen(listener, 4) != 0)
                ::_exit(1);
            char ready = 'r';
            if (::write(m_result[1], &ready, 1) != 1)
                ::_exit(1);
            long long received = 0;
            pollfd fds[8] = {{m_stop[0], POLLIN, 0}, {listener, POLLIN, 0}};
            nfds_t count = 2;
            for (;;) {
                if (::poll(fds, count, -1) < 0)
                    continue;
                if (fds[0].revents)
                    break;
                if (fds[1].revents && count < 8) {
                    const int peer = ::accept(listener, nullptr, nullptr);
                    if (peer >= 0)
                        fds[count++] = {peer, POLLIN, 0};
                }
                for (nfds_t i = 2; i < count; ++i) {
                    if (!fds[i].revents)
                        continue;
                    char buffer[256];
                    const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
                    if (got > 0)
                        received += got;
                    else
                        fds[i].events = 0;
                }
            }
            const ssize_t written = ::write(m_result[1], &received, sizeof received);
            ::_exit(written == sizeof received ? 0 : 1);
        }
        ::close(listener);
        ::close(m_stop[0]);
        ::close(m_result[1]);
        char ready = 0;
        m_listening = m_child > 0 && ::read(m_result[0], &ready, 1) == 1;
    }
    ~CForeignServer() { bytesReceived(); }
    bool isListening() const { return m_listening; }
    // Stops the server; what its peers sent in all, -1 when unknown.
    long long bytesReceived()
    {
        if (m_child <= 0)
            return -1;
        ::close(m_stop[1]);
        long long received = -1;
        if (::read(m_result[0], &received, sizeof received) != sizeof received)
            received = -1;
        ::close(m_result[0]);
        ::waitpid(m_child, nullptr, 0);
        m_child = -1;
        return received;
    }

private:
    pid_t m_child = -1;
    int m_stop[2] = {-1, -1};
    int m_result[2] = {-1, -1};
    bool m_listening = false;
};

// Removes, when the test ends, what it planted in the shared /tmp and the
// stand-ins the program made beside it.
struct CTmpCleaner
{
    QString name;
    ~CTmpCleaner()
    {
        const QFileInfo planted(name);
        if (planted.isSymLink())
            QFile::remove(name);
        else
            QDir(name).removeRecursively();
        const QStringList made = QDir(planted.path()).entryList({planted.fileName() + QStringLiteral("-*")},
                                                                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        for (const QString &folder : made)
            QDir(planted.path() + QLatin1Char('/') + folder).removeRecursively();
    }
};

constexpr QFileDevice::Permissions kOthers(QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                           | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(programPath()).isExecutable());
        CSettings settings(nullptr, false);
        settings.setValue(QStringLiteral("useOpenGLDisplayAcceleration"), false);
        settings.sync();
    }

    void terminateAppEndsWithFiveAndNoWindow()
    {
        QTemporaryDir dir;
        const QString exitFile = dir.filePath(QStringLiteral("code.txt"));
        QByteArray errors;
        QCOMPARE(runToEnd({QStringLiteral("--terminate-app=true"), QStringLiteral("--exit-code-file=") + exitFile},
                          &errors),
                 5);
        QVERIFY2(!errors.contains("Main window shown"), errors.constData());
        // The option ends the start before the exit-code path is read.
        QVERIFY(!QFile::exists(exitFile));
    }

    // Starts that run no mode of their own, the set-up's request to end the
    // program and a picture handed over to the running instance, end without
    // an assertion and leave the crash flag as it was.
    void startWithoutARunOfItsOwnAssertsNothing_data()
    {
        QTest::addColumn<bool>("handOver");
        QTest::newRow("terminate-app") << false;
        QTest::newRow("picture handed over") << true;
    }
    void startWithoutARunOfItsOwnAssertsNothing()
    {
        QFETCH(bool, handOver);
        QTemporaryDir dir;
        std::unique_ptr<CWatchedRun> running;
        QStringList arguments{QStringLiteral("--terminate-app=true")};
        if (handOver) {
            running = std::make_unique<CWatchedRun>(QStringList());
            QVERIFY_REPORTING(running->waitForError("Main window shown"), running->report("running instance"));
            arguments = QStringList{makeJpeg(dir.path(), QStringLiteral("handed.jpg"))};
        }
        const QString flag = crashFlag();
        const QString logFile = qEnvironmentVariable("XDG_DATA_HOME")
                                + QStringLiteral("/Orvane_Labs/Orvane Lineavo 3/Logs/OrvaneLogger.log");
        const qint64 logBefore = QFileInfo(logFile).size();
        CWatchedRun start(arguments);
        const auto reports = [&]() {
            return start.report("start") + (running ? running->report("running instance") : QByteArray());
        };
        QVERIFY_REPORTING(start.waitForEnd(), reports());
        QVERIFY_REPORTING(start.exitCode() == (handOver ? 0 : 5), reports());
        if (handOver)
            QVERIFY_REPORTING(running->waitForError("Image opened: " + QFile::encodeName(arguments.first())),
                              reports());
        const QByteArray logged = readFile(logFile).mid(int(logBefore));
        QVERIFY_REPORTING(!logged.contains("ASSERT") && !start.errors.contains("ASSERT"),
                          "--- log since the start:\n" + logged + reports());
        QCOMPARE(crashFlag(), flag);
        if (running) {
            running->signal(SIGTERM);
            QVERIFY_REPORTING(running->waitForEnd(), reports());
        }
    }

    // A user whom nobody asked yet, on a desktop in `desktop`: the first-start
    // page speaks the language it records (the one stored already, else the
    // desktop's), and so does the editor after Return, without a restart; the
    // editor's words come from a box its running instance shows for a
    // hand-over of two pictures.
    void firstStartSpeaksTheLanguageItRecords_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("editor");
        const QString german = QStringLiteral("Diese Anwendung kann leider nicht mehrere Bilder gleichzeitig öffnen.");
        QTest::newRow("German desktop") << "de_DE.UTF-8" << "" << "1031"
                                        << "Orvane Lineavo 3 wurde erfolgreich installiert" << german;
        QTest::newRow("Japanese desktop") << "ja_JP.UTF-8" << "" << "1041"
                                          << QString::fromUtf8("Orvane Lineavo 3 のインストールが完了しました")
                                          << QString::fromUtf8("申し訳ありませんが、このアプリケーションでは複数の画像を同時に開くことはできません");
        // Stored by runs in a host mode, which never ask: kept.
        QTest::newRow("German stored, plain desktop") << "C.UTF-8" << "1031" << "1031"
                                                      << "Orvane Lineavo 3 wurde erfolgreich installiert" << german;
        QTest::newRow("English stored, French desktop") << "fr_FR.UTF-8" << "1033" << "1033"
                                                        << "You have successfully installed Orvane Lineavo 3"
                                                        << "Sorry but this application doesn't support opening multiply images";
    }
    void firstStartSpeaksTheLanguageItRecords()
    {
        QFETCH(QString, desktop);
        QFETCH(QString, stored);
        QFETCH(QString, recorded);
        QFETCH(QString, page);
        QFETCH(QString, editor);
        // A short root, whatever TMPDIR is: the runtime folder in it must leave
        // room for the single instance's socket.
        QTemporaryDir home(QStringLiteral("/tmp/l3-XXXXXX"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LNVO3_TEST_DISMISS_DIALOGS"), QStringLiteral("1"));
        env.insert(QStringLiteral("LNVO3_TEST_DIALOG_ANSWERS"), QStringLiteral("qt_wizard_finish"));
        for (const char *place : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = home.filePath(QLatin1String(place));
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
            env.insert(QLatin1String(place), folder);
        }
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("HOME/Pictures"))));
        for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QLatin1String(variable));
        env.insert(QStringLiteral("LANG"), desktop);
        // This test's own loopback-only hosts; no consent recorded.
        const QString settings = home.filePath(QStringLiteral("XDG_CONFIG_HOME/Orvane Labs/lnvo3"));
        QVERIFY(QDir().mkpath(settings));
        QVERIFY(QFile::copy(CStorageLocation::getPreferencesFilePath(), settings + QStringLiteral("/Preferences.ini")));
        const QString store = settings + QStringLiteral("/Data.plist");
        if (!stored.isEmpty())
            QSettings(store, QSettings::IniFormat).setValue(QStringLiteral("OrvaneAppLanguage"), stored);
        const QString first = makeJpeg(home.path(), QStringLiteral("first.jpg"));
        const QString second = makeJpeg(home.path(), QStringLiteral("second.jpg"));

        QProcess running;
        running.setProcessEnvironment(env);
        running.setProgram(programPath());
        const auto stop = qScopeGuard([&running]() {
            running.kill();
            running.waitForFinished();
        });
        QByteArray errors;
        connect(&running, &QProcess::readyReadStandardError, this, [&]() { errors += running.readAllStandardError(); });
        running.start();
        QTRY_VERIFY2_WITH_TIMEOUT(errors.contains("Main window shown"), errors.constData(), kRunTimeoutMs);
        QVERIFY2(errors.contains("Dialog shown: "), errors.constData());
        const QString pageTexts = QString::fromUtf8(errors.mid(errors.indexOf("Dialog shown: ")).split('\n').first());
        QVERIFY2(pageTexts.contains(page), qPrintable(pageTexts));
        QCOMPARE(QSettings(store, QSettings::IniFormat).value(QStringLiteral("OrvaneAppLanguage")).toString(), recorded);

        // Busy with its first thumbnails on a loaded machine, the instance may
        // miss a sender's deadline; that sender gives up, and another goes.
        const auto handedOver = [&]() {
            QProcess handOver;
            handOver.setProcessEnvironment(env);
            handOver.start(programPath(), {first, second});
            return handOver.waitForFinished(kRunTimeoutMs) && handOver.exitStatus() == QProcess::NormalExit
                && handOver.exitCode() == 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(handedOver(), kRunTimeoutMs);
        QTRY_VERIFY2_WITH_TIMEOUT(errors.contains("Dialog shown: " + editor.toUtf8()), errors.constData(), 10000);
        running.terminate();
        QVERIFY(running.waitForFinished(kRunTimeoutMs));
        const QSettings after(store, QSettings::IniFormat);
        QCOMPARE(after.value(QStringLiteral("OrvaneAppLanguage")).toString(), recorded);
        QCOMPARE(after.value(QStringLiteral("OrvaneSendStat")).toString(), QStringLiteral("0"));
    }

    void lightroomWithUnsupportedFileWritesBothFiles()
    {
        QTemporaryDir dir;
        const QString xmlFile = dir.filePath(QStringLiteral("result.xml"));
        const QString exitFile = dir.filePath(QStringLiteral("code.txt"));
        const QString textFile = dir.filePath(QStringLiteral("notes.txt"));
        QFile text(textFile);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        text.close();
        // A longer old result must not leave a tail behind.
        QFile old(xmlFile);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200, 'x'));
        old.close();

        QByteArray errors;
        QCOMPARE(runToEnd({QStringLiteral("--plugin-name=lightroom"), QStringLiteral("--app-result-xml-file-path"),
                           xmlFile, QStringLiteral("--exit-code-file=") + exitFile, textFile},
                          &errors),
                 -1);
        QCOMPARE(readFile(xmlFile),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><exitCode>-1</exitCode></root>"));
        QCOMPARE(readFile(exitFile), QByteArray("-1"));
        QVERIFY2(errors.contains("Dialog shown: Sorry, but this file type is not supported"), errors.constData());

        CSettings settings(nullptr, false);
        QCOMPARE(settings.value(QStringLiteral("appLRCrashFlag")).toString(), QStringLiteral("finished"));
    }

    void secondStandaloneStartHandsItsFileOver()
    {
        QTemporaryDir dir;
        const QString first = makeJpeg(dir.path(), QStringLiteral("first.jpg"));
        const QString second = makeJpeg(dir.path(), QStringLiteral("second.jpg"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());

        QProcess running;
        prepare(running, programPath(), {});
        QByteArray runningErrors;
        connect(&running, &QProcess::readyReadStandardError, this,
                [&]() { runningErrors += running.readAllStandardError(); });
        running.start();
        QTRY_VERIFY_WITH_TIMEOUT(runningErrors.contains("Main window shown"), kRunTimeoutMs);

        // Started from the picture folder with a relative name: the running
        // instance, elsewhere, still finds the file.
        QProcess handOver;
        prepare(handOver, programPath(), {QStringLiteral("first.jpg")});
        handOver.setWorkingDirectory(dir.path());
        handOver.start();
        QVERIFY(handOver.waitForFinished(kRunTimeoutMs));
        QCOMPARE(handOver.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(runningErrors.contains("Image opened: " + first.toUtf8()), 10000);
        QVERIFY(runningErrors.contains("Main window brought to the front"));

        // A second picture handed over replaces the first; the scene's
        // rectangle goes away in between, and the running instance lives on.
        QCOMPARE(runToEnd({second}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(runningErrors.contains("Image opened: " + second.toUtf8()), 10000);
        QCOMPARE(running.state(), QProcess::Running);

        // Several files are refused by the running instance, with its warning.
        QCOMPARE(runToEnd({first, second}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(
            runningErrors.contains("Dialog shown: Sorry but this application doesn't support opening multiply images"),
            10000);

        running.terminate();
        QVERIFY(running.waitForFinished(kRunTimeoutMs));
    }

    // Without a runtime folder and with a long home folder the single-instance
    // socket still has a path that fits: the second start's picture opens in
    // the running instance.
    void secondStartWithLongHomeAndNoRuntimeFolderHandsOver()
    {
        // Also the temporary folder, where the stand-in is made, under a short
        // root of its own, whatever TMPDIR is.
        QTemporaryDir dir(QStringLiteral("/tmp/l3-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString home = dir.filePath(QString(200, QLatin1Char('h')));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Pictures")));
        const QString picture = makeJpeg(dir.path(), QStringLiteral("picture.jpg"));
        QVERIFY(!picture.isEmpty());
        const auto longHome = [&home, &dir](QProcess &process) {
            QProcessEnvironment env = process.processEnvironment();
            env.insert(QStringLiteral("HOME"), home);
            env.insert(QStringLiteral("TMPDIR"), dir.path());
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            env.remove(QStringLiteral("XDG_CACHE_HOME"));
            process.setProcessEnvironment(env);
        };

        QProcess running;
        prepare(running, programPath(), {});
        longHome(running);
        QByteArray runningErrors;
        connect(&running, &QProcess::readyReadStandardError, this,
                [&]() { runningErrors += running.readAllStandardError(); });
        running.start();
        QTRY_VERIFY_WITH_TIMEOUT(runningErrors.contains("Main window shown"), kRunTimeoutMs);
        QVERIFY2(!runningErrors.contains("cannot listen"), runningErrors.constData());

        QProcess second;
        prepare(second, programPath(), {picture});
        longHome(second);
        second.start();
        QVERIFY(second.waitForFinished(kRunTimeoutMs));
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(runningErrors.contains("Image opened: " + picture.toUtf8()), 10000);

        running.terminate();
        QVERIFY(running.waitForFinished(kRunTimeoutMs));
    }

    // Without a runtime folder, with a long home, the single-instance folder
    // is a stand-in in the temporary folder whose name anyone can compute and
    // make first: as a link to a folder open to all, as a folder others can
    // enter, as a folder of another user. With a squatter's lock and socket
    // in it, the program still takes nothing of it: the picture opens, and a
    // second start hands its own over to that program.
    void plantedStandInIsPassedOver_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a folder open to all") << "link";
        QTest::newRow("folder open to others") << "0755";
        // Only root can give a folder to another user.
        if (::geteuid() == 0)
            QTest::newRow("folder of another user") << "foreign";
    }
    void plantedStandInIsPassedOver()
    {
        QFETCH(QString, planted);
        QTemporaryDir dir;
        const QString home = dir.filePath(QString(200, QLatin1Char('h')));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/Pictures")));
        const QString first = makeJpeg(dir.path(), QStringLiteral("first.jpg"));
        const QString second = makeJpeg(dir.path(), QStringLiteral("second.jpg"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        // The temporary folder is the shared /tmp, as on a desktop.
        const auto environment = [&home](QProcess &process) {
            QProcessEnvironment env = process.processEnvironment();
            env.insert(QStringLiteral("HOME"), home);
            for (const char *name : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TMPDIR"})
                env.remove(QLatin1String(name));
            process.setProcessEnvironment(env);
        };
        const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(home + "/.cache/Orvane_Labs/runtime"),
                                                         QCryptographicHash::Sha1);
        CTmpCleaner cleaner{QStringLiteral("/tmp/lnvo3-") + QString::number(::geteuid()) + QLatin1Char('-')
                            + QString::fromLatin1(hash.toHex().left(8))};
        const QString standIn = cleaner.name;
        QTemporaryDir open(QStringLiteral("/tmp/l3-open-XXXXXX"));
        const QString inside = planted == QLatin1String("link") ? open.path() : standIn;
        if (planted == QLatin1String("link")) {
            QVERIFY(open.isValid());
            QCOMPARE(::chmod(QFile::encodeName(inside).constData(), 0777), 0);
            QVERIFY(QFile::link(inside, standIn));
        } else {
            QCOMPARE(::mkdir(QFile::encodeName(standIn).constData(), 0700), 0);
            if (planted == QLatin1String("0755"))
                QCOMPARE(::chmod(QFile::encodeName(standIn).constData(), 0755), 0);
            else
                QCOMPARE(::chown(QFile::encodeName(standIn).constData(), 65534, 65534), 0);
        }
        // The squatter's lock and socket, as a running instance has them.
        const QString socketName = CSingleInstance::socketName(CBaseApplication::singleInstanceId({}));
        int lock = -1;
        QVERIFY(holdLock(inside + QLatin1Char('/') + socketName + QStringLiteral("-lockfile"), lock));
        QLocalServer squatter;
        QVERIFY(squatter.listen(inside + QLatin1Char('/') + socketName));
        int squatterPeers = 0;
        connect(&squatter, &QLocalServer::newConnection, this, [&]() { ++squatterPeers; });
        const QStringList plantedEntries = entries(inside);

        QProcess running;
        prepare(running, programPath(), {first});
        environment(running);
        QByteArray runningErrors;
        connect(&running, &QProcess::readyReadStandardError, this,
                [&]() { runningErrors += running.readAllStandardError(); });
        running.start();
        QTRY_VERIFY2_WITH_TIMEOUT(runningErrors.contains("Image opened: " + first.toUtf8()), runningErrors.constData(),
                                  kRunTimeoutMs);
        QCOMPARE(entries(inside), plantedEntries);
        QCOMPARE(squatterPeers, 0);
        // Its own stand-in instead: a fresh private folder beside the planted name.
        const QStringList made = QDir(QStringLiteral("/tmp")).entryList(
            {QFileInfo(standIn).fileName() + QStringLiteral("-??????")}, QDir::Dirs | QDir::NoSymLinks);
        QCOMPARE(made.size(), 1);
        QCOMPARE(QFileInfo(QStringLiteral("/tmp/") + made.first()).permissions() & kOthers, QFileDevice::Permissions());

        QProcess handOver;
        prepare(handOver, programPath(), {second});
        environment(handOver);
        handOver.start();
        QVERIFY(handOver.waitForFinished(kRunTimeoutMs));
        QCOMPARE(handOver.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(runningErrors.contains("Image opened: " + second.toUtf8()), 10000);
        QCOMPARE(entries(inside), plantedEntries);
        QCOMPARE(squatterPeers, 0);
        ::close(lock);

        running.terminate();
        QVERIFY(running.waitForFinished(kRunTimeoutMs));
    }

    // A holder of the lock whose socket is served by another user is told
    // nothing: the start opens its picture itself.
    void serverOfAnotherUserIsToldNothing()
    {
        // The suite runs as root (CI): a run without it cannot check this.
        QVERIFY2(::geteuid() == 0, "needs root to run a server as another user");
        QTemporaryDir dir;
        const QString picture = makeJpeg(dir.path(), QStringLiteral("picture.jpg"));
        QVERIFY(!picture.isEmpty());
        const QString socketPath = standaloneSocketPath();
        QVERIFY(!socketPath.isEmpty());
        int lock = -1;
        // Let go of the lock and the socket however the test ends: later tests start the program.
        const auto release = qScopeGuard([&]() {
            ::close(lock);
            QFile::remove(socketPath);
        });
        QVERIFY(holdLock(socketPath + QStringLiteral("-lockfile"), lock));
        CForeignServer server(socketPath);
        QVERIFY(server.isListening());

        QProcess start;
        QByteArray errors;
        prepare(start, programPath(), {picture});
        connect(&start, &QProcess::readyReadStandardError, this, [&]() { errors += start.readAllStandardError(); });
        start.start();
        QTRY_VERIFY2_WITH_TIMEOUT(errors.contains("Image opened: " + picture.toUtf8()), errors.constData(),
                                  kRunTimeoutMs);
        QCOMPARE(server.bytesReceived(), 0LL);
        start.terminate();
        QVERIFY(start.waitForFinished(kRunTimeoutMs));
    }

    // A running instance that does not answer (stopped) is no reason to end
    // in silence: the second start says so and ends with the failure code,
    // also when the stop caught the instance in the middle of a settings
    // write, with the store's locks held. Continued, the instance drops the
    // message its sender gave up on.
    void stoppedInstanceIsReported()
    {
        QTemporaryDir dir;
        const QString picture = makeJpeg(dir.path(), QStringLiteral("picture.jpg"));
        QVERIFY(!picture.isEmpty());
        CWatchedRun running({});
        QVERIFY_REPORTING(running.waitForError("Main window shown"), running.report("running instance"));
        QVERIFY(running.signal(SIGSTOP));
        CStoreWriteLocks locks;
        const auto resumeInstance = [&]() {
            locks.release();
            running.signal(SIGCONT);
        };
        auto resume = qScopeGuard(resumeInstance);
        QVERIFY(locks.take());

        CWatchedRun second({picture});
        const auto reports = [&]() { return second.report("second start") + running.report("stopped instance"); };
        QVERIFY_REPORTING(second.waitForEnd(), reports());
        const QByteArray box = "Dialog shown: Orvane Lineavo 3 is already running but does not answer.";
        QVERIFY_REPORTING(second.errors.contains(box), reports());
        QCOMPARE(second.exitCode(), -1);

        resume.dismiss();
        resumeInstance();
        const QByteArray dropped = "the sender gave up before it confirmed; dropped: " + picture.toUtf8();
        QVERIFY_REPORTING(running.waitFor([&]() { return running.log().contains(dropped); }), reports());
        QVERIFY_REPORTING(!running.errors.contains("Image opened"), reports());
        QVERIFY(running.signal(SIGTERM));
        QVERIFY_REPORTING(running.waitForEnd(), running.report("running instance"));
    }

    // Without a runtime folder and with a long home, the single-instance
    // socket lies in a stand-in in the temporary folder. Up to the longest
    // path a socket can have, the second start hands its picture over to the
    // running program; one byte more and each start runs on its own.
    void socketPathAtTheLengthLimit_data()
    {
        QTest::addColumn<int>("socketPathBytes");
        QTest::addColumn<bool>("handedOver");
        QTest::newRow("106 bytes") << 106 << true;
        QTest::newRow("107 bytes, the longest") << 107 << true;
        QTest::newRow("108 bytes") << 108 << false;
    }
    void socketPathAtTheLengthLimit()
    {
        QFETCH(int, socketPathBytes);
        QFETCH(bool, handedOver);
        const CLongHome longHome;
        QVERIFY(longHome.isValid());
        const QString &home = longHome.path;
        const QString picture = longHome.picture(QStringLiteral("picture.jpg"));
        QVERIFY(!picture.isEmpty());
        // A temporary folder whose stand-in gives the socket a path of that length.
        QTemporaryDir scratch(QStringLiteral("/tmp/l3-XXXXXX"));
        QVERIFY(scratch.isValid());
        const QString socketName = CSingleInstance::socketName(CBaseApplication::singleInstanceId({}));
        const int standInBytes = QFile::encodeName(singleInstanceStandIn(home, QString())).size();
        const int tempBytes = socketPathBytes - 1 - socketName.size() - standInBytes;
        QVERIFY(tempBytes > scratch.path().size() + 1);
        const QString temp = scratch.filePath(QString(tempBytes - scratch.path().size() - 1, QLatin1Char('t')));
        QVERIFY(QDir().mkpath(temp));
        const QString socket = singleInstanceStandIn(home, temp) + QLatin1Char('/') + socketName;
        QCOMPARE(QFile::encodeName(socket).size(), socketPathBytes);
        const auto environment = longHomeWithoutRuntimeFolder(home, temp);

        CWatchedRun running({}, {}, environment);
        QVERIFY_REPORTING(running.waitForError("Main window shown"), running.report("running instance"));
        CWatchedRun second({picture}, {}, environment);
        const auto reports = [&]() { return second.report("second start") + running.report("running instance"); };
        if (handedOver) {
            QVERIFY_REPORTING(second.waitForEndOrOwnWindow(), reports());
            QVERIFY_REPORTING(second.exitCode() == 0, reports());
            QVERIFY_REPORTING(running.waitForError("Image opened: " + picture.toUtf8()), reports());
            QVERIFY(QFileInfo(socket).exists());
        } else {
            QVERIFY_REPORTING(second.waitForError("Image opened: " + picture.toUtf8()), reports());
            QVERIFY(!QFileInfo::exists(socket));
        }
        for (CWatchedRun *run : {&second, &running}) {
            run->signal(SIGTERM);
            QVERIFY_REPORTING(run->waitForEnd(), reports());
        }
    }

    // Without a runtime folder, with a long home, a stand-in name that someone
    // planted is passed over for a folder of the program's own. Taken away
    // again while the program runs, the name is not where the next start
    // looks: that start finds the running program and hands its picture over.
    void plantedStandInThatGoesLeavesTheInstanceFound_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("link to a folder open to all") << "link";
        QTest::newRow("folder open to others") << "0755";
    }
    void plantedStandInThatGoesLeavesTheInstanceFound()
    {
        QFETCH(QString, planted);
        const CLongHome longHome;
        QVERIFY(longHome.isValid());
        const QString &home = longHome.path;
        const QString first = longHome.picture(QStringLiteral("first.jpg"));
        const QString second = longHome.picture(QStringLiteral("second.jpg"));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QTemporaryDir temp(QStringLiteral("/tmp/l3-XXXXXX"));
        QVERIFY(temp.isValid());
        const QString standIn = singleInstanceStandIn(home, temp.path());
        if (planted == QLatin1String("link")) {
            const QString open = temp.filePath(QStringLiteral("open"));
            QVERIFY(QDir().mkpath(open));
            QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
            QVERIFY(QFile::link(open, standIn));
        } else {
            QCOMPARE(::mkdir(QFile::encodeName(standIn).constData(), 0755), 0);
        }
        const auto environment = longHomeWithoutRuntimeFolder(home, temp.path());

        CWatchedRun running({first}, {}, environment);
        QVERIFY_REPORTING(running.waitForError("Image opened: " + first.toUtf8()), running.report("running instance"));
        const QString madeName = QFileInfo(standIn).fileName() + QStringLiteral("-??????");
        const QStringList made = QDir(temp.path()).entryList({madeName}, QDir::Dirs | QDir::NoSymLinks);
        QCOMPARE(made.size(), 1);
        QVERIFY(planted == QLatin1String("link") ? QFile::remove(standIn) : QDir().rmdir(standIn));

        CWatchedRun handOver({second}, {}, environment);
        const auto reports = [&]() { return handOver.report("second start") + running.report("running instance"); };
        QVERIFY_REPORTING(handOver.waitForEndOrOwnWindow(), reports());
        QVERIFY_REPORTING(handOver.exitCode() == 0, reports());
        QVERIFY_REPORTING(running.waitForError("Image opened: " + second.toUtf8()), reports());
        QVERIFY(running.signal(SIGTERM));
        QVERIFY_REPORTING(running.waitForEnd(), reports());
    }

    // A program started without arguments takes a hand-over that comes once
    // its window is up, as a host's plug-in sends it: the picture opens and
    // the arguments file is gone. A name is bytes: one that is not UTF-8
    // opens too.
    void startWithoutArgumentsTakesALateHandOver_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("UTF-8 name") << QByteArray("handed.jpg");
        QTest::newRow("name not UTF-8") << QByteArray("caf\xe9.jpg");
    }
    void startWithoutArgumentsTakesALateHandOver()
    {
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        const QString made = makeJpeg(dir.path(), QStringLiteral("made.jpg"));
        QVERIFY(!made.isEmpty());
        const QByteArray picture = QFile::encodeName(dir.path()) + '/' + name;
        QCOMPARE(::rename(QFile::encodeName(made).constData(), picture.constData()), 0);
        QProcess running;
        QByteArray errors;
        // The program runs in a locale whose file names are UTF-8, as on a desktop.
        const QByteArray locale = qgetenv("LC_ALL");
        qputenv("LC_ALL", "C.UTF-8");
        const bool shown = startUntilShown(running, errors);
        locale.isNull() ? qunsetenv("LC_ALL") : qputenv("LC_ALL", locale);
        QVERIFY2(shown, errors.constData());

        QLocalSocket peer;
        peer.connectToServer(CApplicationParametersHandler_Abstract::handOverSocketPath());
        QVERIFY2(peer.waitForConnected(10000), qPrintable(peer.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(peer.canReadLine(), 10000);
        const QByteArray announcement = peer.readLine().trimmed();
        const QByteArray prefix = "APP_CAN_HANDLE_CMD_LINE_ARGSlnvo3 ";
        QVERIFY2(announcement.startsWith(prefix), announcement.constData());
        const QString argumentsFile = CApplicationParametersHandler_Abstract::handOverFolder() + QLatin1Char('/')
                                      + QString::fromLatin1(announcement.mid(prefix.size()));
        QFile file(argumentsFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(picture + '\n');
        file.close();
        peer.write("CMD_LINE_ARGSlnvo3 " + QFile::encodeName(argumentsFile) + '\n');
        QVERIFY(peer.waitForBytesWritten(10000));

        // The log is UTF-8: a byte that is not UTF-8 shows there as U+FFFD.
        QTRY_VERIFY2_WITH_TIMEOUT(errors.contains("Image opened: " + QString::fromUtf8(picture).toUtf8()),
                                  errors.constData(), kRunTimeoutMs);
        QVERIFY2(!errors.contains("does not exist"), errors.constData());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(argumentsFile), 10000);
        running.terminate();
        QVERIFY(running.waitForFinished(kRunTimeoutMs));
    }

    void photoshopRun_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<qint64>("pictureBytes");
        QTest::addColumn<int>("exitCode");
        // No window: the run ends at once, without an accepted result.
        QTest::newRow("8 bit without window") << 8 << qint64(-1) << 3;
        QTest::newRow("16 bit without window") << 16 << qint64(-1) << 3;
        QTest::newRow("picture one byte short") << 8 << qint64(40 * 3 * 32 - 1) << -1;
    }
    void photoshopRun()
    {
        QFETCH(int, depth);
        QFETCH(qint64, pictureBytes);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        const QString settingsFile = writeExchange(dir.path(), false, depth, pictureBytes);
        QVERIFY(!settingsFile.isEmpty());
        QCOMPARE(runToEnd({QStringLiteral("--plugin-name=photoshop"), QStringLiteral("--process-image"), settingsFile}),
                 exitCode);
        if (exitCode == 3) {
            PhotoshopDataStructure back;
            back.setSettingsFileName(settingsFile.toStdString());
            QVERIFY(back.deserialize());
            bool ok = false;
            QCOMPARE(back.exitCode(&ok), 3);
            QVERIFY(ok);
        }
    }

    // A photograph given on the command line opens in the real window; the
    // scripted user closes it again. Without a saved result the run ends with 3.
    void sampleFromTheCommandLineOpensAndTheRunEnds()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("close.js"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("scripting.compare(mainWindow.openedFileName(), \"Kite.jpg\");\n"
                   "mainWindow.closeApp();\n");
        file.close();
        const QString sample =
            qEnvironmentVariable("LNVO3_BUILD_DIR") + QStringLiteral("/share/lnvo3/samples/Kite.jpg");
        QByteArray errors;
        QCOMPARE(runToEnd({sample, QStringLiteral("--script=") + script}, &errors), 3);
        QVERIFY2(errors.contains("Image opened: " + sample.toUtf8()), errors.constData());
        QVERIFY2(!errors.contains("Dialog shown:"), errors.constData());
        const QByteArray report = readFile(dir.filePath(QStringLiteral("closeReport.txt")));
        QVERIFY2(report.contains("PASS"), report.constData());
    }

    // A close that meets the save question nobody answered fails the run;
    // after the verdict the run still ends, with the failure's code and no
    // window left behind. The question comes also for a close asked at once
    // after the change, before its rendering has been reported.
    void scriptedCloseOfAChangedPictureEndsTheRun_data()
    {
        QTest::addColumn<QByteArray>("beforeTheClose");
        QTest::newRow("after the rendering")
            << QByteArray("waitFor(function() { return processEngine.isPictureChanged()"
                          " && !processEngine.isProcessingActive(); });\n");
        QTest::newRow("at once") << QByteArray();
    }
    void scriptedCloseOfAChangedPictureEndsTheRun()
    {
        QFETCH(QByteArray, beforeTheClose);
        QTemporaryDir dir;
        const QString script = writeScript(dir.path(), QStringLiteral("rotate.js"),
                                           "function waitFor(done) {\n"
                                           "    for (var i = 0; i < 600 && !done(); ++i)\n"
                                           "        scripting.wait(100);\n"
                                           "}\n"
                                           "waitFor(function() { return processEngine.isPictureLoaded()"
                                           " && !processEngine.isProcessingActive(); });\n"
                                           "mainWindow.onRotateLeft();\n"
                                           + beforeTheClose + "mainWindow.closeApp();\n");
        QVERIFY(!script.isEmpty());
        const QString sample =
            qEnvironmentVariable("LNVO3_BUILD_DIR") + QStringLiteral("/share/lnvo3/samples/Kite.jpg");
        QByteArray errors;
        const int code = runToEnd({sample, QStringLiteral("--script=") + script}, &errors);
        const QByteArray report = readFile(dir.filePath(QStringLiteral("rotateReport.txt")));
        QVERIFY2(code == 1, qPrintable(QStringLiteral("exit %1\n%2\n%3")
                                           .arg(code)
                                           .arg(QString::fromUtf8(report), QString::fromUtf8(errors.right(4000)))));
        QVERIFY2(report.contains("saveDiscardCancelMessage have't got predefined value"), report.constData());
        QVERIFY2(report.trimmed().endsWith("FAIL"), report.constData());
    }

    // The performance report goes beside the script; a report that is not
    // written fails the run.
    void scriptedRunWritesItsPerformanceReport_data()
    {
        QTest::addColumn<QString>("reportName");
        QTest::addColumn<bool>("written");
        QTest::newRow("plain name") << "perf.xml" << true;
        QTest::newRow("name outside the folder") << "../perf.xml" << false;
    }
    void scriptedRunWritesItsPerformanceReport()
    {
        QFETCH(QString, reportName);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString script = writeScript(dir.path(), QStringLiteral("perf.js"),
                                           "performanceLogger.addUserAction(\"open\", 12);\n"
                                           "performanceLogger.saveReport(\"" + reportName.toUtf8() + "\");\n"
                                           "mainWindow.closeApp();\n");
        QVERIFY(!script.isEmpty());
        // A run that saved no picture ends with 3, a failed one with 1.
        QCOMPARE(runToEnd({QStringLiteral("--script=") + script}), written ? 3 : 1);
        const QByteArray report = readFile(dir.filePath(QStringLiteral("perfReport.txt")));
        QVERIFY2(report.trimmed().endsWith(written ? "PASS" : "FAIL"), report.constData());
        const QByteArray xml = readFile(dir.filePath(QStringLiteral("perf.xml")));
        QCOMPARE(xml.contains("<PerfomanceTestingReport"), written);
        if (written)
            QVERIFY2(xml.contains("open"), xml.constData());
    }

    // The host's pixels reach the window through the process engine.
    void photoshopRunWithWindowOpensTheHostImage()
    {
        QTemporaryDir dir;
        const QString settingsFile = writeExchange(dir.path(), true, 8, -1);
        QVERIFY(!settingsFile.isEmpty());
        QProcess running;
        prepare(running, programPath(), {QStringLiteral("--plugin-name=photoshop"), QStringLiteral("--process-image"),
                                         settingsFile});
        QByteArray errors;
        connect(&running, &QProcess::readyReadStandardError, this, [&]() { errors += running.readAllStandardError(); });
        running.start();
        QTRY_VERIFY_WITH_TIMEOUT(errors.contains("Main window shown"), kRunTimeoutMs);
        QVERIFY2(errors.contains("Host image opened: 40 x 32"), errors.constData());
        running.kill();
        QVERIFY(running.waitForFinished(kRunTimeoutMs));
    }

    // Photoshop gone while its picture is edited: the quit offers to save to a
    // file ("No" here) and leaves nothing of the exchange behind, neither its
    // files nor the private folder the connector made for them. A host that
    // has ended and is not collected yet is gone too.
    void photoshopGoneLeavesNoExchangeFolder_data()
    {
        QTest::addColumn<bool>("collected");
        QTest::newRow("ended and collected") << true;
        QTest::newRow("ended, not collected") << false;
    }
    void photoshopGoneLeavesNoExchangeFolder()
    {
        QFETCH(bool, collected);
        WindowTestSupport::CUncollectedProcess zombie;
        const qint64 host = collected ? WindowTestSupport::endedProcessId() : zombie.pid();
        QVERIFY(host > 0);
        std::string error;
        const QString folder = QString::fromStdString(createPrivateExchangeFolder(&error));
        QVERIFY2(!folder.isEmpty(), error.c_str());
        const auto removeFolder = qScopeGuard([&folder]() { removePrivateExchangeFolder(folder.toStdString()); });
        const QString settingsFile = folder + QStringLiteral("/exchange");
        QString picture;
        QVERIFY(WindowTestSupport::writeHostRecord(settingsFile, host, &picture));
        // The script's folder, not the exchange's: the report goes beside it.
        QTemporaryDir dir;
        const QString script = writeScript(dir.path(), QStringLiteral("gone.js"),
                                           "for (var i = 0; i < 600 && !(processEngine.isPictureLoaded()"
                                           " && !processEngine.isProcessingActive()); ++i)\n"
                                           "    scripting.wait(100);\n"
                                           "mainWindow.onRotateLeft();\n"
                                           "messageBoxes.setSaveDiscardCancelMessage(2048);\n" // Save
                                           "messageBoxes.setYesNoMessage(false);\n"
                                           "mainWindow.closeApp();\n");
        QVERIFY(!script.isEmpty());
        QByteArray errors;
        // 3: nothing went back to the host.
        QCOMPARE(runToEnd({QStringLiteral("--plugin-name=photoshop"), QStringLiteral("--process-image"), settingsFile,
                           QStringLiteral("--script=") + script},
                          &errors),
                 3);
        // Both answers were taken: a question without one fails the run.
        const QByteArray report = readFile(dir.filePath(QStringLiteral("goneReport.txt")));
        QVERIFY2(report.trimmed().endsWith("PASS"), report.constData());
        QVERIFY2(!QFileInfo::exists(folder),
                 qPrintable(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(
                     QLatin1Char(' '))
                            + QLatin1Char('\n') + QString::fromUtf8(errors)));
    }

    // A quit signal (a logout, Ctrl+C in a terminal) goes through the window's
    // close: the unsaved edit is asked about; Cancel keeps the program running,
    // "Don't save" at a second request ends the run as a quit does (3: nothing
    // saved) and marks it finished.
    void quitSignalAsksAboutTheUnsavedEdit_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("terminate") << int(SIGTERM) << int(SIGTERM);
        QTest::newRow("hang-up, interrupt") << int(SIGHUP) << int(SIGINT);
    }
    void quitSignalAsksAboutTheUnsavedEdit()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QTemporaryDir dir;
        const QString picture = makeJpeg(dir.path(), QStringLiteral("edited.jpg"));
        QProcess running;
        QByteArray errors;
        QVERIFY2(startWithUnsavedEdit(running, errors, picture,
                                      {QStringLiteral("cancelButton"), QStringLiteral("discardButton")}),
                 errors.constData());
        const pid_t pid = pid_t(running.processId());
        const QByteArray question = "Dialog shown: The picture has been modified.";

        QCOMPARE(::kill(pid, first), 0);
        QTRY_VERIFY2_WITH_TIMEOUT(errors.contains("Quit request declined"), errors.constData(), kRunTimeoutMs);
        QCOMPARE(errors.count(question), 1);
        QCOMPARE(running.state(), QProcess::Running);
        QCOMPARE(crashFlag(), QStringLiteral("started"));

        QCOMPARE(::kill(pid, second), 0);
        QVERIFY(running.waitForFinished(kRunTimeoutMs));
        QCOMPARE(running.exitStatus(), QProcess::NormalExit);
        QCOMPARE(running.exitCode(), 3);
        QCOMPARE(errors.count(question), 2);
        QCOMPARE(crashFlag(), QStringLiteral("finished"));
    }

    // The set-up's request to close the program, through its component pane:
    // the program asks about its unsaved edit, or the request joins the
    // question its user's Ctrl+Q opened already. After "Don't save" the
    // set-up's wait ends with the program; after Cancel the set-up is told at
    // once that the program stays, and says that it cannot go on. Nobody
    // stops the wait: the test does only when it outlasts the answer by far.
    void setupAsksTheProgramToQuit_data()
    {
        QTest::addColumn<bool>("askedFirst");
        QTest::addColumn<bool>("ends");
        QTest::newRow("don't save") << false << true;
        QTest::newRow("cancel") << false << false;
        QTest::newRow("Ctrl+Q first, don't save") << true << true;
        QTest::newRow("Ctrl+Q first, cancel") << true << false;
    }
    void setupAsksTheProgramToQuit()
    {
        QFETCH(bool, askedFirst);
        QFETCH(bool, ends);
        QTemporaryDir dir;
        const QString picture = makeJpeg(dir.path(), QStringLiteral("edited.jpg"));
        QProcess running;
        QByteArray errors;
        QString window;
        const QString answer = askedFirst ? QStringLiteral("keep:CMessageBox")
                                          : QLatin1String(ends ? "discardButton" : "cancelButton");
        QVERIFY2(startWithUnsavedEdit(running, errors, picture, {answer}, &window), errors.constData());
        QString question;
        if (askedFirst)
            QVERIFY2(openQuitQuestion(running, window, errors, &question), errors.constData());

        CLinuxInstallerHost host(QFileInfo(programPath()).absolutePath());
        OrvaneFindInstalledProgramsPane pane(host);
        pane.didEnterPane();
        bool answered = !askedFirst;
        const auto answerOnceJoined = [&]() {
            if (!answered && errors.contains("Quit request joins the quit under way"))
                answered = answerEditQuestion(question, ends);
        };
        QDeadlineTimer patience(QDeadlineTimer::Forever);
        const auto outlastsTheAnswer = [&]() {
            const bool answeredThere = running.state() == QProcess::NotRunning
                                       || (askedFirst ? answered : errors.contains("Quit request declined"));
            if (answeredThere && patience.isForever())
                patience.setRemainingTime(kRunTimeoutMs / 4);
            return patience.hasExpired();
        };
        CSetupBoxes boxes(outlastsTheAnswer, answerOnceJoined);
        QVERIFY(!pane.shouldExitPane(true));
        QVERIFY(boxes.waited);
        QVERIFY2(answered, errors.constData());
        QVERIFY2(!boxes.stopped, errors.constData());
        QVERIFY2(errors.contains("Dialog shown: The picture has been modified."), errors.constData());
        if (ends) {
            // The set-up's wait has ended with the program.
            QTRY_COMPARE_WITH_TIMEOUT(running.state(), QProcess::NotRunning, kRunTimeoutMs);
            QCOMPARE(running.exitStatus(), QProcess::NormalExit);
            QCOMPARE(crashFlag(), QStringLiteral("finished"));
            QCOMPARE(boxes.shown, QStringList{QStringLiteral("You need to close Orvane Lineavo 3 to continue")});
            // Closed now, the program no longer holds the set-up.
            QVERIFY(pane.shouldExitPane(true));
        } else {
            QCOMPARE(running.state(), QProcess::Running);
            QCOMPARE(boxes.shown, (QStringList{QStringLiteral("You need to close Orvane Lineavo 3 to continue"),
                                               QStringLiteral("The set-up cannot go on while Orvane Lineavo 3 is running.")}));
            running.kill();
            QVERIFY(running.waitForFinished(kRunTimeoutMs));
        }
    }

    // A second start hands its picture over while the running instance's own
    // quit question is open: the second start waits for the answer. Cancel:
    // the picture opens in the running instance, after the question about the
    // edit there, and the second start ends with 0. "Don't save": the
    // instance ends, and the second start opens the picture itself.
    void secondStartDuringTheQuitQuestion_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("cancel") << false;
        QTest::newRow("don't save") << true;
    }
    void secondStartDuringTheQuitQuestion()
    {
        QFETCH(bool, quit);
        QTemporaryDir dir;
        const QString edited = makeJpeg(dir.path(), QStringLiteral("edited.jpg"));
        const QString autumn = dir.filePath(QStringLiteral("Autumn.jpg"));
        QVERIFY(QFile::copy(WindowTestSupport::samplePath(QStringLiteral("Autumn.jpg")), autumn));
        QProcess running;
        QByteArray errors;
        QString window;
        // The quit question stays open for the keys; the open's question about the edit gets "Don't save".
        QVERIFY2(startWithUnsavedEdit(running, errors, edited,
                                      {QStringLiteral("keep:CMessageBox"), QStringLiteral("discardButton")}, &window),
                 errors.constData());
        QString question;
        QVERIFY2(openQuitQuestion(running, window, errors, &question), errors.constData());

        CWatchedRun second({autumn});
        const auto held = [&]() { return !second.isRunning() || errors.contains("message held"); };
        QVERIFY_REPORTING(second.waitFor(held) && second.isRunning(), second.report("second start") + errors);
        QVERIFY(answerEditQuestion(question, quit));
        const QByteArray opened = "Image opened: " + autumn.toUtf8();
        if (!quit) {
            QVERIFY_REPORTING(second.waitForEnd(), second.report("second start"));
            QCOMPARE(second.exitCode(), 0);
            QTRY_VERIFY2_WITH_TIMEOUT(errors.contains(opened), errors.constData(), kRunTimeoutMs);
            QCOMPARE(errors.count("Dialog shown: The picture has been modified."), 2);
            QCOMPARE(running.state(), QProcess::Running);
            running.kill();
            QVERIFY(running.waitForFinished(kRunTimeoutMs));
        } else {
            QVERIFY2(running.waitForFinished(kRunTimeoutMs), errors.constData());
            QCOMPARE(running.exitStatus(), QProcess::NormalExit);
            QCOMPARE(running.exitCode(), 3);
            QVERIFY_REPORTING(second.waitForEndOrOwnWindow() && second.isRunning() && second.errors.contains(opened),
                              second.report("second start"));
        }
    }

    // The running instance quits right after a second start handed its
    // picture over: the picture opens all the same, in the instance before
    // its quit, or in the second start, which takes over once the instance
    // it met has gone. A start that ends with 0 has its picture open.
    void secondStartMeetsAnInstanceThatQuits()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Path.jpg"));
        const QString autumn = dir.filePath(QStringLiteral("Autumn.jpg"));
        QVERIFY(QFile::copy(WindowTestSupport::samplePath(QStringLiteral("Path.jpg")), path));
        QVERIFY(QFile::copy(WindowTestSupport::samplePath(QStringLiteral("Autumn.jpg")), autumn));
        CWatchedRun running({path});
        QVERIFY_REPORTING(running.waitForError("Image opened: " + path.toUtf8()), running.report("running instance"));

        CWatchedRun second({autumn});
        const auto reports = [&]() { return second.report("second start") + running.report("running instance"); };
        QVERIFY_REPORTING(running.waitFor([&]() {
            return !second.isRunning() || running.log().contains("Files handed over by a new start");
        }),
                          reports());
        QVERIFY(running.signal(SIGTERM));
        QVERIFY_REPORTING(running.waitForEnd(), reports());
        QCOMPARE(running.exitCode(), 3);
        const QByteArray opened = "Image opened: " + autumn.toUtf8();
        QVERIFY_REPORTING(second.waitFor([&]() { return !second.isRunning() || second.errors.contains(opened); }),
                          reports());
        if (running.errors.contains(opened)) {
            // Only when it opened before the quit came: a quit asked for comes first.
            const QByteArray log = running.log();
            QVERIFY_REPORTING(log.indexOf(opened) < log.indexOf("Quit requested by signal"), reports());
            QVERIFY_REPORTING(second.waitForEnd(), reports());
            QCOMPARE(second.exitCode(), 0);
        } else {
            QVERIFY_REPORTING(second.isRunning() && second.errors.contains(opened), reports());
            QVERIFY_REPORTING(running.log().contains("handed back to the start that asked: " + autumn.toUtf8()),
                              reports());
        }
    }

    // A second start that waits on the running instance's quit question
    // follows that instance: stopped, it does not answer (the start says so,
    // -1); killed, it has gone (the start opens the picture itself); Ctrl+C
    // ends the wait (-1, nothing opened, nothing asked). The instance drops
    // what a start that gave up handed over.
    void secondStartFollowsTheInstanceItWaitsFor_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("the instance stops") << "stop";
        QTest::newRow("the instance is killed") << "kill";
        QTest::newRow("Ctrl+C to the second start") << "interrupt";
    }
    void secondStartFollowsTheInstanceItWaitsFor()
    {
        QFETCH(QString, what);
        QTemporaryDir dir;
        const QString kite = dir.filePath(QStringLiteral("Kite.jpg"));
        const QString autumn = dir.filePath(QStringLiteral("Autumn.jpg"));
        QVERIFY(QFile::copy(WindowTestSupport::samplePath(QStringLiteral("Kite.jpg")), kite));
        QVERIFY(QFile::copy(WindowTestSupport::samplePath(QStringLiteral("Autumn.jpg")), autumn));
        QProcess running;
        QByteArray errors;
        QString window;
        QVERIFY2(startWithUnsavedEdit(running, errors, kite, {QStringLiteral("keep:CMessageBox")}, &window),
                 errors.constData());
        QString question;
        QVERIFY2(openQuitQuestion(running, window, errors, &question), errors.constData());
        const pid_t instance = pid_t(running.processId());
        const auto resume = qScopeGuard([instance]() { ::kill(instance, SIGCONT); });

        CWatchedRun second({autumn});
        const auto reports = [&]() { return second.report("second start") + "\n=== running instance:\n" + errors; };
        const auto held = [&]() { return !second.isRunning() || errors.contains("message held"); };
        QVERIFY_REPORTING(second.waitFor(held) && second.isRunning(), reports());
        const QByteArray box = "Dialog shown: Orvane Lineavo 3 is already running but does not answer.";
        const QByteArray opened = "Image opened: " + autumn.toUtf8();
        if (what == QLatin1String("stop")) {
            QCOMPARE(::kill(instance, SIGSTOP), 0);
            QVERIFY_REPORTING(second.waitForEnd(), reports());
            QCOMPARE(second.exitCode(), -1);
            QVERIFY_REPORTING(second.errors.contains(box), reports());
            QCOMPARE(::kill(instance, SIGCONT), 0);
        } else if (what == QLatin1String("kill")) {
            running.kill();
            QVERIFY(running.waitForFinished(kRunTimeoutMs));
            QVERIFY_REPORTING(second.waitFor([&]() { return !second.isRunning() || second.errors.contains(opened); }),
                              reports());
            QVERIFY_REPORTING(second.isRunning() && !second.errors.contains(box), reports());
            return;
        } else {
            QVERIFY(second.signal(SIGINT));
            QVERIFY_REPORTING(second.waitForEnd(), reports());
            QCOMPARE(second.exitCode(), -1);
            QVERIFY_REPORTING(!second.errors.contains("Dialog shown: ") && !second.errors.contains(opened), reports());
        }
        // The instance lives on with its question, and drops the picture.
        const QByteArray dropped = "the sender gave up while its message was held; dropped: " + autumn.toUtf8();
        QVERIFY2(QTest::qWaitFor([&]() { return programLog(running.processEnvironment()).contains(dropped); },
                                 kRunTimeoutMs),
                 errors.constData());
        QCOMPARE(running.state(), QProcess::Running);
        QVERIFY(!errors.contains(opened));
        running.kill();
        QVERIFY(running.waitForFinished(kRunTimeoutMs));
    }

    // Ctrl+C in a terminal reaches the program's whole process group. The
    // saver is not in it: the save chosen at the question goes through. A
    // saver that dies while it holds the file is started again and sent the
    // file again: the save succeeds and nothing is reported. Only a saver that
    // keeps dying fails the save, with the reason, and the window stays open.
    void interruptToTheGroupThenSave_data()
    {
        QTest::addColumn<bool>("saveFirst");
        QTest::addColumn<int>("saverDeaths");
        QTest::addColumn<bool>("saved");
        QTest::newRow("a saver already running") << true << 0 << true;
        QTest::newRow("the saver dies once") << false << 1 << true;
        QTest::newRow("the saver dies for good") << false << 1000 << false;
    }
    void interruptToTheGroupThenSave()
    {
        QFETCH(bool, saveFirst);
        QFETCH(int, saverDeaths);
        QFETCH(bool, saved);
        {
            // Save As proposes the picture's own folder.
            CSettings settings(nullptr, false);
            settings.remove(QStringLiteral("OrvaneLastSaveDir"));
            settings.sync();
        }
        QTemporaryDir tree;
        QTemporaryDir dir;
        const QString program = programWithDyingSaver(tree.path(), saverDeaths);
        QVERIFY(!program.isEmpty());
        const QString picture = makeJpeg(dir.path(), QStringLiteral("edited.jpg"));
        // Save As proposes the picture's name with the product's suffix.
        const auto written = [&dir]() {
            const QStringList names = QDir(dir.path()).entryList({QStringLiteral("edited_*.jpeg")}, QDir::Files);
            return names.isEmpty() ? QString() : dir.filePath(names.first());
        };
        // Save As takes its proposal, the quality dialog its default.
        const QStringList saveAs{QStringLiteral("accept:QFileDialog"), QStringLiteral("okButton")};
        // With a saver running the question stays until the test has looked at it.
        const QStringList answers = (saveFirst ? saveAs : QStringList())
                                    + QStringList{saveFirst ? QStringLiteral("keep:CMessageBox") : QStringLiteral("saveButton")}
                                    + saveAs;
        CJobProcess running;
        QByteArray errors;
        QString window;
        QVERIFY2(startWithUnsavedEdit(running, errors, picture, answers, &window, program), errors.constData());
        if (saveFirst) {
            // The saver stays for the next file.
            QVERIFY(pressKeysUntilADialog(QStringLiteral("ctrl+s"), window, errors));
            QTRY_VERIFY2_WITH_TIMEOUT(!written().isEmpty(), errors.constData(), kRunTimeoutMs);
            QVERIFY(QFile::remove(written()));
            QVERIFY2(editPicture(window, errors), errors.constData());
        }
        const qint64 saver = childNamed(running.processId(), "lnvo3_saver");
        QCOMPARE(saver != 0, saveFirst);
        const QStringList windows = visibleWindows(running);

        QCOMPARE(::kill(-pid_t(running.processId()), SIGINT), 0);
        if (saveFirst) {
            QTRY_VERIFY2_WITH_TIMEOUT(errors.contains("Dialog shown: The picture has been modified."),
                                      errors.constData(), kRunTimeoutMs);
            QCOMPARE(childNamed(running.processId(), "lnvo3_saver"), saver);
            QString question;
            QTRY_VERIFY_WITH_TIMEOUT(!(question = newWindow(running, windows)).isEmpty(), kRunTimeoutMs);
            // Return: Save.
            QVERIFY(pressKeys(QStringLiteral("Return"), question));
        }
        // A save, a saver start or three, and the run's end, under sanitizers on a busy machine.
        QTRY_VERIFY2_WITH_TIMEOUT(running.state() == QProcess::NotRunning || errors.contains("Quit request declined"),
                                  errors.constData(), 2 * kRunTimeoutMs);
        const QByteArray failure = "Dialog shown: The image saver stopped before your image was saved.";
        if (saved) {
            QVERIFY2(!errors.contains(failure), errors.constData());
            QTRY_COMPARE_WITH_TIMEOUT(running.state(), QProcess::NotRunning, kRunTimeoutMs);
            QCOMPARE(running.exitStatus(), QProcess::NormalExit);
            QVERIFY(!QImage(written()).isNull());
        } else {
            QVERIFY2(errors.contains(failure), errors.constData());
            QCOMPARE(running.state(), QProcess::Running);
            QCOMPARE(written(), QString());
            running.kill();
            QVERIFY(running.waitForFinished(kRunTimeoutMs));
        }
    }

    // A quit right after the first save since the start: Ctrl+Q at once, or a
    // quit signal that came while the Save As dialog was open. The question
    // about the image still being saved holds nothing back: the saver starts
    // while it is open. When the file is written meanwhile the question
    // closes by itself and, the edit saved, the run ends; "Don't quit" keeps
    // the run, whose next quit asks nothing once the file is written; "Quit
    // without saving" ends it. The user is asked once.
    void quitRightAfterTheFirstSave_data()
    {
        QTest::addColumn<int>("quitSignal");
        // The keys pressed in the question while the saver is held; empty:
        // the saver goes on and the question is left to end by itself.
        QTest::addColumn<QString>("answer");
        const QString ends, dontQuit = QStringLiteral("Return"), quit = QStringLiteral("shift+Tab space");
        QTest::newRow("Ctrl+Q, the save ends") << 0 << ends;
        QTest::newRow("Ctrl+Q, don't quit") << 0 << dontQuit;
        QTest::newRow("Ctrl+Q, quit without saving") << 0 << quit;
        QTest::newRow("terminate, the save ends") << int(SIGTERM) << ends;
        QTest::newRow("terminate, don't quit") << int(SIGTERM) << dontQuit;
        QTest::newRow("interrupt, quit without saving") << int(SIGINT) << quit;
    }
    void quitRightAfterTheFirstSave()
    {
        QFETCH(int, quitSignal);
        QFETCH(QString, answer);
        const QString quit = QStringLiteral("shift+Tab space");
        CGatedSaverRun run;
        QVERIFY(!run.program.isEmpty());
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("Path.jpg"));
        QVERIFY(QFile::copy(WindowTestSupport::samplePath(QStringLiteral("Path.jpg")), picture));
        // Save As proposes the picture's name with the product's suffix.
        const auto written = [&dir]() { return holdsPicture(dir.path(), QStringLiteral("Path_*.jpeg")); };
        QProcess &running = run.running;
        const QByteArray &output = run.output;
        // The dialogs stay open for the keys; any other one is dismissed, and counted.
        QString window;
        QVERIFY2(startWithUnsavedEdit(running, run.output, picture,
                                      {QStringLiteral("keep:QFileDialog"), QStringLiteral("keep:CFileSaveDialog"),
                                       QStringLiteral("keep:CMessageBox")},
                                      &window, run.program),
                 output.constData());
        const QStringList windows = visibleWindows(running);

        QVERIFY2(pressKeysUntilADialog(QStringLiteral("ctrl+s"), window, output), output.constData());
        QString saveAs;
        const auto saveAsShown = [&]() { return !(saveAs = newWindow(running, windows)).isEmpty(); };
        QVERIFY2(QTest::qWaitFor(saveAsShown, kRunTimeoutMs), output.constData());
        if (quitSignal != 0) {
            QCOMPARE(::kill(pid_t(running.processId()), quitSignal), 0);
            const auto requested = [&output]() { return output.contains("Quit requested by signal"); };
            QVERIFY2(QTest::qWaitFor(requested, kRunTimeoutMs), output.constData());
        }
        // Return takes the proposed name, and then the quality dialog's default.
        QVERIFY2(pressKeysUntilADialog(QStringLiteral("Return"), saveAs, output), output.constData());
        QString quality;
        const auto qualityShown = [&]() { return !(quality = anotherNewWindow(running, windows, {saveAs})).isEmpty(); };
        QVERIFY2(QTest::qWaitFor(qualityShown, kRunTimeoutMs), output.constData());
        const QByteArray question = "Dialog shown: Your image is not saved yet.";
        const auto asked = [&output, &question]() { return output.contains(question); };
        QVERIFY2(pressKeys(QStringLiteral("Return"), quality), output.constData());
        if (quitSignal == 0)
            QVERIFY2(pressKeysUntil(QStringLiteral("ctrl+q"), window, asked), output.constData());
        QVERIFY2(QTest::qWaitFor(asked, kRunTimeoutMs), output.constData());
        QString box;
        const auto boxShown = [&]() {
            return !(box = anotherNewWindow(running, windows, {saveAs, quality})).isEmpty();
        };
        QVERIFY2(QTest::qWaitFor(boxShown, kRunTimeoutMs), output.constData());

        // With the question open the saver starts. Its start is due 600 ms
        // after the save; half the run's allowance leaves the test's own time
        // for the report when it never comes.
        QVERIFY2(QTest::qWaitFor([&run]() { return run.saverStarted(); }, kRunTimeoutMs / 2), output.constData());
        QCOMPARE(output.count("Dialog shown: "), 3);
        if (answer.isEmpty()) {
            QVERIFY(run.openGate());
            QVERIFY2(QTest::qWaitFor(written, kRunTimeoutMs), output.constData());
            // The question no longer stands, and nothing is left to ask.
            QVERIFY2(running.waitForFinished(kRunTimeoutMs), output.constData());
        } else if (answer == QLatin1String("Return")) {
            QVERIFY2(pressKeys(answer, box), output.constData());
            const auto answered = [&]() { return !visibleWindows(running).contains(box); };
            QVERIFY2(QTest::qWaitFor(answered, kRunTimeoutMs), output.constData());
            if (quitSignal != 0) {
                const auto declined = [&output]() { return output.contains("Quit request declined"); };
                QVERIFY2(QTest::qWaitFor(declined, kRunTimeoutMs), output.constData());
            }
            QCOMPARE(running.state(), QProcess::Running);
            QVERIFY(run.openGate());
            QVERIFY2(QTest::qWaitFor(written, kRunTimeoutMs), output.constData());
            // The picture is saved: the next quit asks nothing.
            QVERIFY2(pressKeysUntil(QStringLiteral("ctrl+q"), window,
                                    [&running]() { return running.state() == QProcess::NotRunning; }),
                     output.constData());
        } else {
            // The saver past its start (its own program, no longer the gate's
            // shell) holds the file when the answer comes.
            QVERIFY(run.openGate());
            const auto saverRuns = [&running]() {
                const qint64 saver = childNamed(running.processId(), "lnvo3_saver");
                return saver != 0
                       && QFileInfo(QStringLiteral("/proc/%1/exe").arg(saver)).symLinkTarget().endsWith(
                           QLatin1String("/lnvo3_saver"));
            };
            QVERIFY2(QTest::qWaitFor(saverRuns, kRunTimeoutMs), output.constData());
            // Return would keep the run; "Quit without saving" is one Shift+Tab
            // away. A save that ended first has closed the question already:
            // the run ends either way.
            for (const QString &key : answer.split(QLatin1Char(' ')))
                pressKeys(key, box);
            QVERIFY2(running.waitForFinished(kRunTimeoutMs), output.constData());
        }
        QCOMPARE(running.exitStatus(), QProcess::NormalExit);
        // A quit of a Standalone run (a sanitizer's finding ends it with a code of its own).
        QCOMPARE(running.exitCode(), 3);
        QVERIFY2(output.count("Dialog shown: ") == 3, output.constData());
        // A saver still rendering the file given up may be ended with the
        // program (it writes by renaming a complete file); an idle one quits.
        if (answer != quit)
            QVERIFY2(!output.contains("QProcess: Destroyed"), output.constData());
    }

    // Ctrl+Q, Save, and while the quit waits for that save a quit signal
    // comes: it joins the quit under way, which asks nothing more and ends
    // the run once the file is written.
    void quitSignalDuringTheSaveOfAQuitAsksNothingMore()
    {
        CGatedSaverRun run;
        QVERIFY(!run.program.isEmpty());
        QTemporaryDir dir;
        const QString picture = makeJpeg(dir.path(), QStringLiteral("edited.jpg"));
        const QByteArray &output = run.output;
        // Save; Save As takes its proposal, the quality dialog its default.
        QString window;
        QVERIFY2(startWithUnsavedEdit(run.running, run.output, picture,
                                      {QStringLiteral("saveButton"), QStringLiteral("accept:QFileDialog"),
                                       QStringLiteral("okButton")},
                                      &window, run.program),
                 output.constData());
        QVERIFY2(pressKeysUntilADialog(QStringLiteral("ctrl+q"), window, output), output.constData());
        // The save is handed over and the quit waits for it.
        QVERIFY2(QTest::qWaitFor([&run]() { return run.saverStarted(); }, kRunTimeoutMs), output.constData());
        QVERIFY2(output.count("Dialog shown: ") == 3, output.constData());

        QCOMPARE(::kill(pid_t(run.running.processId()), SIGTERM), 0);
        const auto joined = [&output]() { return output.contains("Quit request joins the quit under way"); };
        QVERIFY2(QTest::qWaitFor(joined, kRunTimeoutMs), output.constData());
        QVERIFY(run.openGate());
        QVERIFY2(run.running.waitForFinished(kRunTimeoutMs), output.constData());
        QCOMPARE(run.running.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.running.exitCode(), 3);
        QVERIFY2(output.count("Dialog shown: ") == 3, output.constData());
        QVERIFY(holdsPicture(dir.path(), QStringLiteral("edited_*.jpeg")));
    }

    // A way out with a tool open closes the tool as its Return would, and
    // asks about the edit, whichever tool and whichever way. Save writes that
    // edit: the crop's size, nothing outside the picture, never the open
    // tool's view. Cancel keeps the edit: the next quit asks again, and its
    // Save writes it.
    void wayOutWithAToolOpen_data()
    {
        QTest::addColumn<int>("tool");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("save");
        QTest::newRow("rectangle after a crop, Ctrl+Q, save") << int(ToolOpen::RectangleAfterCrop) << "ctrl+q" << true;
        QTest::newRow("rectangle after a crop, close picture, cancel")
            << int(ToolOpen::RectangleAfterCrop) << "ctrl+w" << false;
        QTest::newRow("crop dragged, terminate, save") << int(ToolOpen::CropDragged) << "terminate" << true;
        QTest::newRow("crop dragged, Ctrl+Q, cancel") << int(ToolOpen::CropDragged) << "ctrl+q" << false;
        QTest::newRow("horizon after a crop, the browser button, save")
            << int(ToolOpen::HorizonAfterCrop) << "browser" << true;
        QTest::newRow("horizon after a crop, terminate, cancel")
            << int(ToolOpen::HorizonAfterCrop) << "terminate" << false;
        QTest::newRow("miniature after a crop, Ctrl+Q, save") << int(ToolOpen::MiniatureAfterCrop) << "ctrl+q" << true;
        // The applied rectangle tool crops by itself; open again, it shows
        // the corrected picture uncropped.
        QTest::newRow("rectangle after its own crop, Ctrl+Q, save")
            << int(ToolOpen::RectangleAfterItsCrop) << "ctrl+q" << true;
    }
    void wayOutWithAToolOpen()
    {
        QFETCH(int, tool);
        QFETCH(QString, way);
        QFETCH(bool, save);
        const auto open = ToolOpen(tool);
        {
            // Save As proposes the picture's own folder.
            CSettings settings(nullptr, false);
            settings.remove(QStringLiteral("OrvaneLastSaveDir"));
            settings.sync();
        }
        QTemporaryDir dir;
        const bool sample = open == ToolOpen::RectangleAfterItsCrop;
        const QString picture = dir.filePath(QStringLiteral("edited.jpg"));
        const QSize size(2560, 1600);
        if (sample)
            QVERIFY(QFile::copy(WindowTestSupport::samplePath(QStringLiteral("BytheWater.jpg")), picture));
        else
            QVERIFY(!makeBrightPicture(dir.path(), QStringLiteral("edited.jpg"), size).isEmpty());
        // Save As takes its proposal, the quality dialog its default.
        const QStringList saveAs{QStringLiteral("saveButton"), QStringLiteral("accept:QFileDialog"),
                                 QStringLiteral("okButton")};
        QProcess running;
        QByteArray errors;
        QString window;
        QVERIFY2(startShown(running, errors, {picture},
                            (save ? QStringList() : QStringList{QStringLiteral("cancelButton")}) + saveAs, &window),
                 errors.constData());
        const QPoint origin = windowOrigin(window);
        const auto toolIs
            = [&running](const char *name) { return [&running, name]() { return currentTool(running) == name; }; };
        // In the settings column of the window as it first shows (1008 x 729);
        // for a picture without camera data the distortion pane's note takes a line more.
        const QPoint shift(0, sample ? 0 : 15);
        const QPoint rectangleTool = origin + shift + QPoint(906, 400);
        const QPoint horizonTool = origin + shift + QPoint(804, 665);
        // The last pane, with the settings column scrolled to its end.
        const QPoint settingsColumn = origin + QPoint(850, 500);
        const QPoint miniatureTool = origin + QPoint(722, 628);
        QSize expected;
        if (sample) {
            // The rectangle tool's top-left node dragged; its Return crops to the corrected picture.
            QVERIFY2(clickUntil(rectangleTool, toolIs("keystoning")), errors.constData());
            QVERIFY2(dragNode(origin + QPoint(176, 258), origin + QPoint(205, 275)), errors.constData());
            QVERIFY2(pressKeysUntil(QStringLiteral("Return"), window,
                                    [&]() { return currentTool(running) != "keystoning"; }),
                     errors.constData());
            QVERIFY2(clickUntil(rectangleTool, toolIs("keystoning")), errors.constData());
            // As the window's label shows it.
            expected = QSize(2110, 1319);
        } else {
            QVERIFY2(pressKeysUntil(QStringLiteral("c"), window, toolIs("crop")), errors.constData());
            // The picture settles in the view made smaller by the tool's strip.
            QRect shown;
            const auto settled = [&shown]() {
                const QRect now = brightPictureOnScreen();
                const bool same = !now.isEmpty() && now == shown;
                shown = now;
                return same;
            };
            QVERIFY2(QTest::qWaitFor(settled, kRunTimeoutMs), errors.constData());
            // The top-left corner along the diagonal by an eighth: the crop keeps the picture's proportions.
            const QPoint by(shown.width() / 8, shown.height() / 8);
            QVERIFY(dragMouse(shown.topLeft(), shown.topLeft() + by));
            // Outside the crop the picture is shaded.
            const auto cropped = [&shown]() { return brightPictureOnScreen().width() < shown.width() * 15 / 16; };
            QVERIFY2(QTest::qWaitFor(cropped, kRunTimeoutMs), errors.constData());
            expected = QSize(size.width() * (shown.width() - by.x()) / shown.width(),
                             size.height() * (shown.height() - by.y()) / shown.height());
            if (open != ToolOpen::CropDragged) {
                QVERIFY2(
                    pressKeysUntil(QStringLiteral("Return"), window, [&]() { return currentTool(running) != "crop"; }),
                    errors.constData());
                if (open == ToolOpen::RectangleAfterCrop) {
                    QVERIFY2(clickUntil(rectangleTool, toolIs("keystoning")), errors.constData());
                } else if (open == ToolOpen::HorizonAfterCrop) {
                    QVERIFY2(clickUntil(horizonTool, toolIs("horizon")), errors.constData());
                } else {
                    QStringList wheel{QStringLiteral("mousemove"), QString::number(settingsColumn.x()),
                                      QString::number(settingsColumn.y())};
                    for (int click = 0; click < 30; ++click)
                        wheel << QStringLiteral("click") << QStringLiteral("5");
                    QVERIFY2(clickUntil(miniatureTool, toolIs("tiltshift"), wheel), errors.constData());
                }
            }
        }

        const QByteArray question = "Dialog shown: The picture has been modified.";
        // Asked, or gone: the program, or the picture from the view.
        const auto askedOrEnded = [&](int times) {
            return [&, times]() {
                return errors.count(question) >= times || running.state() == QProcess::NotRunning
                    || (!sample && brightPictureOnScreen().isEmpty());
            };
        };
        if (way == QLatin1String("terminate"))
            QCOMPARE(::kill(pid_t(running.processId()), SIGTERM), 0);
        else if (way == QLatin1String("browser"))
            QVERIFY2(clickUntil(origin + QPoint(594, 44), askedOrEnded(1)), errors.constData());
        else
            QVERIFY2(pressKeysUntil(way, window, askedOrEnded(1)), errors.constData());
        QVERIFY2(QTest::qWaitFor(askedOrEnded(1), kRunTimeoutMs), errors.constData());
        QVERIFY2(errors.count(question) == 1, ("Not asked about the edit:\n" + errors.right(6000)).constData());
        if (!save) {
            // The edit stays: the next quit asks again, and Save writes it.
            QVERIFY2(running.state() == QProcess::Running, errors.constData());
            QVERIFY2(pressKeysUntil(QStringLiteral("ctrl+q"), window, askedOrEnded(2)), errors.constData());
            QVERIFY2(errors.count(question) == 2, ("Not asked again:\n" + errors.right(6000)).constData());
        }
        // A quit ends once the file is written; the browser goes on.
        const bool stays = save && (way == QLatin1String("ctrl+w") || way == QLatin1String("browser"));
        if (!stays)
            QVERIFY2(running.waitForFinished(kRunTimeoutMs), errors.constData());
        const QString pattern = QStringLiteral("edited_*.jpeg");
        QVERIFY2(QTest::qWaitFor([&]() { return holdsPicture(dir.path(), pattern); }, kRunTimeoutMs),
                 errors.constData());
        // The sample's own corners are dark in places: its size tells the tool's view (larger, with
        // black wedges) from the edit.
        const QByteArray mismatch
            = savedAgainst(dir.filePath(QDir(dir.path()).entryList({pattern}, QDir::Files).value(0)), expected,
                           size.width() / 50, !sample);
        QVERIFY2(mismatch.isEmpty(), (mismatch + toolHistory(running) + '\n' + errors.right(3000)).constData());
        if (stays) {
            QCOMPARE(running.state(), QProcess::Running);
            running.kill();
            QVERIFY(running.waitForFinished(kRunTimeoutMs));
        }
    }

    // Ctrl+S, and Ctrl+Q before its Save As has opened (that waits 700 ms):
    // the Save As opens first, never under the question; the quit waits for
    // the save confirmed there, which is written before the program ends,
    // and asks nothing about an edit that save holds.
    void quitRightAfterCtrlS()
    {
        CGatedSaverRun run;
        QVERIFY(!run.program.isEmpty());
        QTemporaryDir dir;
        const QString picture = makeJpeg(dir.path(), QStringLiteral("edited.jpg"));
        const QByteArray &output = run.output;
        QString window;
        QVERIFY2(startWithUnsavedEdit(run.running, run.output, picture,
                                      {QStringLiteral("keep:QFileDialog"), QStringLiteral("keep:CFileSaveDialog"),
                                       QStringLiteral("keep:CMessageBox")},
                                      &window, run.program),
                 output.constData());
        const QStringList windows = visibleWindows(run.running);
        const int before = output.count("Dialog shown: ");
        // Both keys in one go, well inside the 700 ms.
        QVERIFY(xdotool({QStringLiteral("windowfocus"), window}));
        QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+s"), QStringLiteral("ctrl+q")}));
        QVERIFY2(run.waitFor([&]() { return output.count("Dialog shown: ") > before; }), output.constData());
        const QByteArray first = output.mid(output.indexOf("Dialog shown: ", output.lastIndexOf("Picture modified")));
        QVERIFY_REPORTING(!first.startsWith("Dialog shown: The picture has been modified."),
                          "The question came before the Save As:\n" + output.right(6000));
        QString saveAs;
        QVERIFY2(run.waitFor([&]() { return !(saveAs = newWindow(run.running, windows)).isEmpty(); }),
                 output.constData());
        // The proposed name, then the quality dialog's default.
        QVERIFY2(pressKeysUntilADialog(QStringLiteral("Return"), saveAs, output), output.constData());
        QString quality;
        QVERIFY2(run.waitFor([&]() { return !(quality = anotherNewWindow(run.running, windows, {saveAs})).isEmpty(); }),
                 output.constData());
        QVERIFY(pressKeys(QStringLiteral("Return"), quality));
        // The quit waits for the saver held at its start.
        QVERIFY2(run.waitFor([&run]() { return run.saverStarted(); }), output.constData());
        QVERIFY2(run.running.state() == QProcess::Running, output.constData());
        QVERIFY(run.openGate());
        QVERIFY2(run.running.waitForFinished(kRunTimeoutMs), output.constData());
        QCOMPARE(run.running.exitStatus(), QProcess::NormalExit);
        QVERIFY_REPORTING(output.count("Dialog shown: ") == before + 2,
                          "Asked more than Save As:\n" + output.right(6000));
        QVERIFY2(holdsPicture(dir.path(), QStringLiteral("edited_*.jpeg")), output.constData());
    }

    // A quit while a save is held at the saver's start asks whether to quit
    // without it; once that save ends the question closes by itself. With no
    // edit since, the program ends; with one, the edit is asked about, and
    // the save named there (p2) is written before the program ends.
    void savingQuestionClosesWhenItsSaveEnds_data()
    {
        QTest::addColumn<bool>("editedSince");
        QTest::newRow("nothing since the save") << false;
        QTest::newRow("an edit since, saved as p2") << true;
    }
    void savingQuestionClosesWhenItsSaveEnds()
    {
        QFETCH(bool, editedSince);
        CGatedSaverRun run;
        QVERIFY(!run.program.isEmpty());
        QTemporaryDir dir;
        const QString picture = makeJpeg(dir.path(), QStringLiteral("edited.jpg"));
        const QByteArray &output = run.output;
        QString window;
        QVERIFY2(startWithUnsavedEdit(run.running, run.output, picture,
                                      {QStringLiteral("accept:QFileDialog"), QStringLiteral("okButton"),
                                       QStringLiteral("keep:CMessageBox"), QStringLiteral("saveButton"),
                                       QStringLiteral("keep:QFileDialog"), QStringLiteral("okButton")},
                                      &window, run.program),
                 output.constData());
        QVERIFY2(pressKeysUntilADialog(QStringLiteral("ctrl+s"), window, output), output.constData());
        QVERIFY2(run.waitFor([&run]() { return run.saverStarted(); }), output.constData());
        if (editedSince)
            QVERIFY2(editPicture(window, run.output), output.constData());
        const QStringList windows = visibleWindows(run.running);
        const QByteArray saving = "Dialog shown: Your image is not saved yet.";
        QVERIFY2(pressKeysUntil(QStringLiteral("ctrl+q"), window, [&]() { return output.contains(saving); }),
                 output.constData());
        QString box;
        QVERIFY2(run.waitFor([&]() { return !(box = newWindow(run.running, windows)).isEmpty(); }), output.constData());

        QVERIFY(run.openGate());
        QVERIFY2(run.waitFor([&]() { return holdsPicture(dir.path(), QStringLiteral("edited_*.jpeg")); }),
                 output.constData());
        const auto closed = [&]() { return !visibleWindows(run.running).contains(box); };
        QVERIFY_REPORTING(run.waitFor(closed, kRunTimeoutMs / 4),
                          "The saving question stayed after its save ended:\n" + output.right(6000));
        if (editedSince) {
            const QByteArray question = "Dialog shown: The picture has been modified.";
            QVERIFY2(run.waitFor([&]() { return output.contains(question); }), output.constData());
            QString saveAs;
            QVERIFY2(run.waitFor([&]() { return !(saveAs = anotherNewWindow(run.running, windows, {box})).isEmpty(); }),
                     output.constData());
            QVERIFY(xdotool({QStringLiteral("windowfocus"), saveAs}));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
            QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("p2.jpeg")}));
            QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("Return")}));
        }
        QVERIFY_REPORTING(run.running.waitForFinished(kRunTimeoutMs), "The program did not end:\n" + output.right(6000));
        QCOMPARE(run.running.exitStatus(), QProcess::NormalExit);
        if (editedSince)
            QVERIFY_REPORTING(holdsPicture(dir.path(), QStringLiteral("p2.jpeg")),
                              "p2.jpeg was not written before the end:\n" + output.right(6000));
        QVERIFY2(output.count("Dialog shown: ") == (editedSince ? 6 : 3), output.constData());
    }

    // Two saves to one name held at the saver's start: it writes the first
    // and refuses the later (the file exists by then). The later edit was
    // never saved: after an undo and a redo back to it, a quit asks about it.
    void laterSaveRefusedStillCounts()
    {
        CGatedSaverRun run;
        QVERIFY(!run.program.isEmpty());
        QTemporaryDir dir;
        // Each edit turns the picture: the view shows which one is current.
        const QString picture = makeBrightPicture(dir.path(), QStringLiteral("edited.jpg"), QSize(640, 400));
        const QByteArray &output = run.output;
        QString window;
        // Both Save As take the proposal (it is not on disk yet); the refusal is closed.
        QVERIFY2(startWithUnsavedEdit(run.running, run.output, picture,
                                      {QStringLiteral("accept:QFileDialog"), QStringLiteral("okButton"),
                                       QStringLiteral("accept:QFileDialog"), QStringLiteral("okButton"),
                                       QStringLiteral("discardButton")},
                                      &window, run.program),
                 output.constData());
        QVERIFY2(pressKeysUntilADialog(QStringLiteral("ctrl+s"), window, output), output.constData());
        QVERIFY2(run.waitFor([&run]() { return run.saverStarted(); }), output.constData());
        QVERIFY2(editPicture(window, run.output), output.constData());
        const int dialogs = output.count("Dialog shown: ");
        QVERIFY2(pressKeysUntilADialog(QStringLiteral("ctrl+s"), window, output), output.constData());
        QVERIFY2(run.waitFor([&]() { return output.count("Dialog shown: ") >= dialogs + 2; }), output.constData());
        QVERIFY(run.openGate());
        const auto refused = [&run]() { return loggedLines(run.running, "BackgroundSaver imageSaveError") > 0; };
        QVERIFY_REPORTING(run.waitFor(refused), "No refusal:\n" + output.right(8000));
        QVERIFY2(holdsPicture(dir.path(), QStringLiteral("edited_*.jpeg")), output.constData());
        const auto upright = [](bool portrait) {
            return [portrait]() {
                const QRect shown = brightPictureOnScreen();
                return !shown.isEmpty() && (shown.height() > shown.width()) == portrait;
            };
        };
        QVERIFY2(pressKeysUntil(QStringLiteral("ctrl+z"), window, upright(true)), output.constData());
        QVERIFY2(pressKeysUntil(QStringLiteral("ctrl+shift+y"), window, upright(false)), output.constData());

        const QByteArray question = "Dialog shown: The picture has been modified.";
        QVERIFY2(
            pressKeysUntil(QStringLiteral("ctrl+q"), window,
                           [&]() { return output.contains(question) || run.running.state() == QProcess::NotRunning; }),
            output.constData());
        QVERIFY_REPORTING(output.contains(question), "Not asked about the refused save's edit:\n" + output.right(6000));
        QVERIFY2(run.running.waitForFinished(kRunTimeoutMs), output.constData());
    }

    // A Save As over the opened picture, another edit, and a Save As to
    // another name: that file is the edit of the original, as the window
    // shows it (here the picture turned twice), not the saved file edited again.
    void saveAsOverTheOpenedPicture()
    {
        {
            CSettings settings(nullptr, false);
            settings.remove(QStringLiteral("OrvaneLastSaveDir"));
            settings.sync();
        }
        QTemporaryDir dir;
        const QSize size(640, 400);
        const QString picture = makeBrightPicture(dir.path(), QStringLiteral("opened.jpg"), size);
        QVERIFY(!picture.isEmpty());
        QProcess running;
        QByteArray errors;
        QString window;
        // Each Save As is named with keys; replacing the opened picture: Yes.
        QVERIFY2(startWithUnsavedEdit(running, errors, picture,
                                      {QStringLiteral("keep:QFileDialog"), QStringLiteral("yesButton"),
                                       QStringLiteral("okButton"), QStringLiteral("keep:QFileDialog"),
                                       QStringLiteral("okButton")},
                                      &window),
                 errors.constData());
        const auto saveAs = [&](const QString &name) {
            const QStringList windows = visibleWindows(running);
            QString dialog;
            return pressKeysUntilADialog(QStringLiteral("ctrl+s"), window, errors)
                && QTest::qWaitFor([&]() { return !(dialog = newWindow(running, windows)).isEmpty(); }, kRunTimeoutMs)
                && xdotool({QStringLiteral("windowfocus"), dialog})
                && xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")}) && xdotool({QStringLiteral("type"), name})
                && xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        };
        QVERIFY_REPORTING(saveAs(QStringLiteral("opened.jpg")), "No Save As:\n" + errors.right(6000));
        // Turned once.
        QVERIFY2(QTest::qWaitFor([&]() { return QImage(picture).size() == size.transposed(); }, kRunTimeoutMs),
                 errors.constData());
        QVERIFY2(editPicture(window, errors), errors.constData());
        QVERIFY2(saveAs(QStringLiteral("c.jpeg")), errors.constData());
        const QString second = dir.filePath(QStringLiteral("c.jpeg"));
        QVERIFY2(QTest::qWaitFor([&]() { return !QImage(second).isNull(); }, kRunTimeoutMs), errors.constData());
        // Turned twice.
        const QByteArray mismatch = savedAgainst(second, size, 0);
        QVERIFY2(mismatch.isEmpty(), (mismatch + '\n' + errors.right(4000)).constData());
        running.kill();
        QVERIFY(running.waitForFinished(kRunTimeoutMs));
    }

    // With nothing to lose a quit signal (here a `timeout` ending a host run)
    // closes the message boxes nobody answers, and the run ends as a failed
    // start: a box of a window that never showed, and one before any window.
    void quitSignalClosesTheBoxesWhenNothingIsLost_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("box");
        QTest::newRow("host run without a picture")
            << QStringList{QStringLiteral("--plugin-name=lightroom")} << QByteArray("File path is empty");
        QTest::newRow("start with a missing picture")
            << QStringList{QStringLiteral("missing.jpg")} << QByteArray("does not exist.");
    }
    void quitSignalClosesTheBoxesWhenNothingIsLost()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, box);
        QTemporaryDir dir;
        QProcess running;
        prepare(running, programPath(), arguments);
        running.setWorkingDirectory(dir.path());
        QProcessEnvironment env = running.processEnvironment();
        env.insert(QStringLiteral("LNVO3_TEST_DIALOG_ANSWERS"), QStringLiteral("keep:CMessageBox"));
        running.setProcessEnvironment(env);
        QByteArray errors;
        connect(&running, &QProcess::readyReadStandardError, this, [&]() { errors += running.readAllStandardError(); });
        running.start();
        QTRY_VERIFY2_WITH_TIMEOUT(errors.contains("Dialog shown: ") && errors.contains(box), errors.constData(),
                                  kRunTimeoutMs);

        QCOMPARE(::kill(pid_t(running.processId()), SIGTERM), 0);
        QVERIFY2(running.waitForFinished(kRunTimeoutMs), errors.constData());
        QCOMPARE(running.exitStatus(), QProcess::NormalExit);
        QCOMPARE(qint8(running.exitCode()), qint8(-1));
        QVERIFY(!errors.contains("Main window shown"));
    }

    // The set-up asks the program to quit while a dialog is open that the
    // request waits for: a question over an unsaved edit, or the preferences.
    // When the user stops waiting in the set-up, the request is withdrawn:
    // the dialog closed, the program stays as the user left it, and a later
    // request of the set-up is carried out as any other.
    void setupWithdrawsItsQuitRequest_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("a question over an unsaved edit") << true << "ctrl+w" << "CMessageBox";
        QTest::newRow("the preferences, nothing unsaved") << false << "ctrl+comma" << "CPreferencesDlg";
    }
    void setupWithdrawsItsQuitRequest()
    {
        QFETCH(bool, edited);
        QFETCH(QString, keys);
        QFETCH(QString, dialog);
        QTemporaryDir dir;
        const QString picture = makeJpeg(dir.path(), QStringLiteral("edited.jpg"));
        QProcess running;
        QByteArray errors;
        QString window;
        const QStringList answers{QStringLiteral("keep:") + dialog, QStringLiteral("cancelButton")};
        QVERIFY2(startShown(running, errors, {picture}, answers, &window), errors.constData());
        QTRY_VERIFY2_WITH_TIMEOUT(errors.contains("Image opened: "), errors.constData(), kRunTimeoutMs);
        if (edited)
            QVERIFY2(editPicture(window, errors), errors.constData());
        const QStringList windows = visibleWindows(running);
        QVERIFY2(pressKeysUntilADialog(keys, window, errors), errors.constData());
        QString dialogWindow;
        QTRY_VERIFY_WITH_TIMEOUT(!(dialogWindow = newWindow(running, windows)).isEmpty(), kRunTimeoutMs);
        const QByteArray question = "Dialog shown: The picture has been modified.";
        const int questions = errors.count(question);

        CLinuxInstallerHost host(QFileInfo(programPath()).absolutePath());
        OrvaneFindInstalledProgramsPane pane(host);
        pane.didEnterPane();
        {
            CSetupBoxes boxes([&errors]() { return errors.contains("Quit requested by signal"); });
            QVERIFY(!pane.shouldExitPane(true));
            QVERIFY(boxes.waited);
            QCOMPARE(boxes.shown, (QStringList{QStringLiteral("You need to close Orvane Lineavo 3 to continue"),
                                               QStringLiteral("The set-up cannot go on while Orvane Lineavo 3 is running.")}));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(errors.contains("Quit request withdrawn"), errors.constData(), kRunTimeoutMs);

        // The user closes the dialog.
        QVERIFY(pressKeys(QStringLiteral("Escape"), dialogWindow));
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(running), windows, kRunTimeoutMs);
        QCOMPARE(running.state(), QProcess::Running);
        QCOMPARE(errors.count(question), questions);

        CSetupBoxes boxes([&errors]() { return errors.contains("Quit request declined"); });
        QVERIFY(!pane.shouldExitPane(true));
        if (edited) {
            // Asked once, answered with Cancel.
            QCOMPARE(errors.count(question), questions + 1);
            QCOMPARE(running.state(), QProcess::Running);
            running.kill();
            QVERIFY(running.waitForFinished(kRunTimeoutMs));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(running.state(), QProcess::NotRunning, kRunTimeoutMs);
            QCOMPARE(running.exitStatus(), QProcess::NormalExit);
            QVERIFY(pane.shouldExitPane(true));
        }
    }

    void killedRunLeavesStarted()
    {
        QProcess running;
        QByteArray errors;
        QVERIFY2(startUntilShown(running, errors), errors.constData());
        running.kill();
        QVERIFY(running.waitForFinished(kRunTimeoutMs));
        CSettings settings(nullptr, false);
        QCOMPARE(settings.value(QStringLiteral("appStandaloneCrashFlag")).toString(), QStringLiteral("started"));
    }

    // A scripted run after a crash leaves the crash for the next normal start
    // to report, and marks no run of its own in the user's settings.
    void scriptedRunKeepsOffTheCrashFlag()
    {
        QProcess crashing;
        QByteArray errors;
        QVERIFY2(startUntilShown(crashing, errors), errors.constData());
        QCOMPARE(::kill(pid_t(crashing.processId()), SIGSEGV), 0);
        QVERIFY(crashing.waitForFinished(kRunTimeoutMs));

        QTemporaryDir dir;
        const QString script = writeScript(dir.path(), QStringLiteral("quit.js"), "mainWindow.closeApp();\n");
        QVERIFY(!script.isEmpty());
        QVERIFY(runToEnd({QStringLiteral("--script=") + script}) != -1000);
        {
            CSettings settings(nullptr, false);
            QCOMPARE(settings.value(QStringLiteral("appStandaloneCrashFlag")).toString(), QStringLiteral("started"));
        }
        // What the next normal start reads.
        CCrashWatcher nextStart;
        QCOMPARE(nextStart.startRun(QStringLiteral("appStandaloneCrashFlag")), QStringLiteral("crashed"));
    }

    void missingBlurShapePackageEndsWithMinusOne()
    {
        // A copy of the program in a tree without share/lnvo3/Resources.
        QTemporaryDir tree;
        QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("bin")));
        const QString copy = tree.filePath(QStringLiteral("bin/OrvaneLineavo3"));
        QVERIFY(QFile::copy(programPath(), copy));
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QByteArray errors;
        QCOMPARE(runToEnd({}, &errors, copy), -1);
        QVERIFY2(errors.contains("Dialog shown: Cannot find resource package for blur shapes at "
                                 + QDir::cleanPath(tree.path()).toUtf8() + "/share/lnvo3/Resources/BlurShapes.lua"),
                 errors.constData());
        QVERIFY(!errors.contains("Main window shown"));
    }
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
