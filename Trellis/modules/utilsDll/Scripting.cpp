/*
 * Runs a test script in a QtScript engine and writes a report ending in PASS or FAIL beside it.
 * setPathToScript() loads the text and opens the report, startScript() schedules run(), and run()
 * evaluates the script, emits the test signals and settles the verdict. Exceptions, time-outs and
 * failed checks meet in fail(), which keeps only the first message. The time-out must be set
 * before run() starts, since that is where the timer and the hard-exit thread are armed. That
 * thread shares the report stream with the runner, under reportLock.
 */
#include "Scripting.h"

#include "Log.h"
#include "Settings.h"
#include "SharedConstants.h"
#include "TemporarySettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QTextStream>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtCore/QTimerEvent>
#include <QtScript/QScriptEngine>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ScriptingPrivate.h"

namespace ORVANE_NAMESPACE {

namespace {

// fail() aborts the evaluation with this value, and run() recognises an aborted script by getting
// it back as the result.
const QString g_auxFailVal = QStringLiteral("lnvo3_script_fail");

// Both arrays are indexed by jsSignal, so their order must follow that enum. The leading 2 in the
// signatures is what Qt's SIGNAL() macro adds and receivers() expects.
const char *const kSignalNames[] = {"initializeTest", "startTest", "cleanupTest", "exceptionInTest"};
const char *const kSignalSignatures[] = {"2initializeTest()", "2startTest()", "2cleanupTest()",
                                         "2exceptionInTest()"};

// How often a long-running evaluation lets the event loop turn, so that the
// time-out timer can abort a script spinning in a JavaScript loop.
constexpr int kProcessEventsIntervalMs = 100;

} // namespace

// The hard exit of a run that is still going after its time-out plus the grace
// period, whatever nested loop it is stuck in. It runs on a thread of its own
// that the GUI thread cannot block; the state is shared so that the thread
// never touches a destroyed runner.
struct CScripting::Private::HardExit
{
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool disarmed = false;
    std::function<void()> lastWords; // called under mutex, just before the exit
};

QString qVariantToString(const QVariant &value)
{
    if (value.canConvert<QString>())
        return value.toString();
    QString text;
    QDebug(&text).nospace().noquote() << value;
    // The value itself as the debug stream prints it, without the variant's
    // "QVariant(<type>, ...)" wrapping.
    const QString wrapper = QStringLiteral("QVariant(") + QLatin1String(value.typeName()) + QStringLiteral(", ");
    // For QSize(3, 4) the text is "QVariant(QSize, QSize(3, 4))": 28 characters, less the
    // wrapper's 16 and the closing bracket, leave the 11 of "QSize(3, 4)".
    if (value.isValid() && text.startsWith(wrapper) && text.endsWith(QLatin1Char(')')))
        return text.mid(wrapper.size(), text.size() - wrapper.size() - 1);
    return text;
}

CScripting::CScripting()
    : d(new Private)
{
    // This signal reports exceptions thrown by script functions connected to signals; run() checks
    // the engine itself for the others.
    connect(&d->engine, SIGNAL(signalHandlerException(const QScriptValue &)), this,
            SLOT(handleJScriptException(const QScriptValue &)));
}

CScripting::~CScripting()
{
    // The hard-exit callback captures this, so it must be cleared before the members go.
    disarmHardExit();
}

void CScripting::setPathToScript(const QString &path)
{
    QFile script(path);
    if (!script.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = script.readAll();
    // Up to the first NUL byte, as the engine sees it.
    d->scriptText = QString::fromUtf8(content.constData());

    // With a second script, the stream lets go of the old file before that file is closed.
    if (d->reportFile.isOpen()) {
        QMutexLocker lock(&d->reportLock);
        d->reportStream.setDevice(nullptr);
        d->reportFile.close();
        d->testName.clear();
    }

    const QFileInfo info(path);
    d->testName = info.completeBaseName();
    d->reportFolder = info.absolutePath();
    // The script /tests/zoom.js reports to /tests/zoomReport.txt.
    const QString reportPath = info.absolutePath() + QDir::separator() + info.completeBaseName()
        + QStringLiteral("Report.txt");
    QFile::remove(reportPath);
    d->reportFile.setFileName(reportPath);
    // Without a report file the script can still run: the stream has no device, and log() drops
    // its lines.
    if (!d->reportFile.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    {
        QMutexLocker lock(&d->reportLock);
        d->reportStream.setDevice(&d->reportFile);
        d->reportStream.setCodec("UTF-8");
    }
    // reportLock is released before these calls, because log() takes it itself.
    log(QStringLiteral("Date and time: ") + QDateTime::currentDateTime().toString(Qt::ISODate));
    log(QStringLiteral("Build number: ") + QStringLiteral(LNVO3_VERSION_TEXT));
    log(QStringLiteral("Product name: ") + g_appTitle);
    d->startTime = QDateTime::currentMSecsSinceEpoch();
}

void CScripting::setTimeOut(int msec)
{
    d->timeOut = msec;
}

void CScripting::startScript()
{
    if (d->scriptText.isEmpty())
        return;
    // run() starts from the event loop, so the caller can finish its own set-up first, such as
    // registering objects.
    QTimer::singleShot(100, this, SLOT(run()));
}

bool CScripting::isScriptingMode() const
{
    return !d->scriptText.isEmpty();
}

QString CScripting::reportFolder() const
{
    return d->reportFolder;
}

bool CScripting::hasFailed() const
{
    return d->failed;
}

bool CScripting::hasVerdict() const
{
    return d->verdictWritten;
}

int CScripting::verdictExitCode() const
{
    // Before the verdict is written, 0 only means that nothing has failed so far; hasVerdict()
    // tells the two apart.
    return d->failed ? int(ScriptFailedExitCode) : 0;
}

QScriptEngine *CScripting::scriptEngine()
{
    return &d->engine;
}

void CScripting::makeObjectScriptable(const QString &name, QObject *object)
{
    if (!object || name.isEmpty())
        return;
    QScriptValue global = d->engine.globalObject();
    // The first registration of a name wins, and the engine's built-in globals can't be replaced.
    if (global.property(name).isValid())
        return;
    // With QtOwnership the script engine never deletes the object; its C++ owner does.
    global.setProperty(name, d->engine.newQObject(object, QScriptEngine::QtOwnership));
}

void CScripting::log(const QVariant &message)
{
    const QString text = qVariantToString(message);
    if (text.isEmpty())
        return;
    QMutexLocker lock(&d->reportLock);
    if (!d->reportStream.device())
        return;
    d->reportStream << text << '\n';
    // Flushed at each message, as std::_Exit() would lose buffered text.
    d->reportStream.flush();
}

void CScripting::fail(const QString &message)
{
    if (d->failed)
        return;
    d->failed = true;
    log(message);
    // The abort reaches only a running evaluation. For a failure outside one, the flag set above
    // is what turns the verdict to FAIL.
    d->engine.abortEvaluation(QScriptValue(g_auxFailVal));
    // A modal dialog may hold the script in a nested event loop; closing it lets the aborted call
    // return.
    if (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
}

QString CScripting::testName()
{
    return d->testName;
}

void CScripting::run()
{
    // A time-out of 0 or less means no limit: neither the timer nor the hard exit is armed.
    if (d->timeOut > 0) {
        d->timeOutTimerId = startTimer(d->timeOut, Qt::CoarseTimer);
        d->engine.setProcessEventsInterval(kProcessEventsIntervalMs);
        armHardExit();
    }
    makeObjectScriptable(QStringLiteral("scripting"), this);

    // The evaluation comes first because it is where the script connects its handlers; the signals
    // after it have no receivers until then.
    const QScriptValue result = d->engine.evaluate(d->scriptText, QString(), 1);

    invokeSignalForScript(initializeTestSignal);
    invokeSignalForScript(startTestSignal);

    // A failure anywhere (also in the startTest handlers, which run after the
    // evaluation has returned) makes the run fail.
    QString verdict = QStringLiteral("PASS");
    if (d->engine.hasUncaughtException()) {
        handleJScriptException(result);
        verdict = QStringLiteral("FAIL");
    } else if ((result.isString() && result.toString() == g_auxFailVal) || d->failed) {
        verdict = QStringLiteral("FAIL");
    }
    // Set before the cleanup, so that its handlers already see the failure through hasFailed().
    if (verdict != QLatin1String("PASS"))
        d->failed = true;

    invokeSignalForScript(cleanupTestSignal);
    // Leaves 3 seconds for work the cleanup has queued. A failure in that time still turns a PASS
    // into FAIL, because the flag is read again afterwards.
    keepWorking(3000);
    if (d->failed)
        verdict = QStringLiteral("FAIL");

    log(verdict);
    d->verdictWritten = true;
    // The verdict stands: from here a slow shutdown is no stuck script.
    disarmHardExit();
    emit testFinished();
    d->finished = true;
    // After a time-out the run ends the application itself; otherwise that is left to the
    // receivers of testFinished() or to a later timer tick.
    if (d->timedOut)
        QCoreApplication::exit(verdictExitCode());
}

QString CScripting::lastExceptionMessage(const QScriptValue &exception) const
{
    if (!d->engine.hasUncaughtException())
        return QString();
    const QString text = exception.isNull() ? d->engine.uncaughtException().toString() : exception.toString();
    return QStringList{QStringLiteral("uncaught exception at line"),
                       QString::number(d->engine.uncaughtExceptionLineNumber()), QStringLiteral("("), text,
                       QStringLiteral(")")}
        .join(QLatin1Char(' '));
}

void CScripting::handleJScriptException(const QScriptValue &exception)
{
    // Taken before the handlers run, since they may evaluate script code and change the engine's
    // exception state.
    const QString message = lastExceptionMessage(exception);
    // Disconnected so that an exception thrown by an exceptionInTest handler doesn't lead back
    // here.
    disconnect(&d->engine, nullptr, this, nullptr);
    invokeSignalForScript(exceptionInTestSignal);
    fail(message);
}

void CScripting::invokeSignalForScript(jsSignal signal)
{
    const char *name = kSignalNames[signal];
    // Without a connected handler nothing is logged, so a script with no cleanupTest handler gets
    // no test time line either.
    if (receivers(kSignalSignatures[signal]) <= 0)
        return;
    log(QStringLiteral("[%1] start of execute").arg(QLatin1String(name)));
    if (!d->engine.isEvaluating() && d->engine.globalObject().property(QStringLiteral("scripting")).isQObject()) {
        // Emitted from inside an evaluation, so that the time-out can abort a
        // handler that never returns (an abort reaches evaluations only).
        d->engine.evaluate(QStringLiteral("scripting.%1();").arg(QLatin1String(name)));
    } else {
        // Inside a running evaluation the signal is emitted directly, as aborting that evaluation
        // covers the handler too.
        QMetaObject::invokeMethod(this, name, Qt::AutoConnection);
    }
    log(QStringLiteral("[%1] finish of execute").arg(QLatin1String(name)));
    if (signal == cleanupTestSignal) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const float elapsed = d->startTime > 0 ? float(now - d->startTime) : 0.0f;
        log(QStringLiteral("Test time: %1").arg(double(elapsed / 1000.0f), 0, 'g', 6));
    }
}

void CScripting::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != d->timeOutTimerId) {
        QObject::timerEvent(event);
        return;
    }
    if (d->finished) {
        // The verdict stands; a late tick only ends the application.
        QCoreApplication::exit(verdictExitCode());
        return;
    }
    // Set before fail(), so that run() ends the application once the aborted script has unwound.
    // Further ticks before the verdict change nothing, as fail() acts only once.
    d->timedOut = true;
    fail(QStringLiteral("running is timed out"));
}

void CScripting::keepWorking(int msec)
{
    QElapsedTimer timer;
    timer.start();
    // The body runs at least once, so even 0 ms handles pending events.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, msec);
        // processEvents() alone may leave objects passed to deleteLater() alive, so their
        // deletions are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Keeps the loop from using a full core when no events are pending.
        QThread::msleep(10);
    } while (timer.elapsed() < msec);
}

void CScripting::armHardExit()
{
    if (d->hardExit)
        return;
    auto state = std::make_shared<Private::HardExit>();
    state->lastWords = [this] {
        // The GUI thread may be stuck holding the lock; never wait for it.
        if (d->reportLock.tryLock()) {
            if (d->reportStream.device()) {
                d->reportStream << "running is still stuck after its time-out: hard exit" << '\n'
                                << "FAIL" << '\n';
                d->reportStream.flush();
            }
            d->reportLock.unlock();
        }
    };
    d->hardExit = state;
    // A hard exit runs no destructor: the overlay's private folder is removed here.
    const CTemporarySettings *overlay = CSettings::temporarySettings();
    // The path is copied here so that the thread needs neither the settings nor the overlay
    // object.
    const QString overlayFolder = overlay ? overlay->folderPath() : QString();
    // The steady clock keeps the deadline in place when the system time is changed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(d->timeOut)
        + std::chrono::milliseconds(hardExitGraceMs);
    std::thread([state, deadline, overlayFolder] {
        std::unique_lock<std::mutex> lock(state->mutex);
        // Returns true only when disarmed; a spurious wake-up goes on waiting, and the deadline
        // gives false.
        if (state->wakeUp.wait_until(lock, deadline, [&] { return state->disarmed; }))
            return;
        // The mutex stays held from here to the exit, so disarmHardExit() blocks and the runner
        // can't be destroyed while the callback uses it.
        state->lastWords();
        if (!overlayFolder.isEmpty())
            QDir(overlayFolder).removeRecursively();
        std::fputs("lnvo3: scripted run stuck after its time-out, exiting\n", stderr);
        std::_Exit(ScriptHungExitCode);
    }).detach();
}

void CScripting::disarmHardExit()
{
    // A second call does nothing, so both run() and the destructor may disarm.
    if (!d || !d->hardExit)
        return;
    {
        std::lock_guard<std::mutex> lock(d->hardExit->mutex);
        d->hardExit->disarmed = true;
        // Drops the captured this. The thread may outlive the runner, but holds the shared state
        // through its own pointer.
        d->hardExit->lastWords = nullptr;
    }
    d->hardExit->wakeUp.notify_all();
    d->hardExit.reset();
}

} // namespace ORVANE_NAMESPACE
