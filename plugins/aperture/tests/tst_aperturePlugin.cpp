// The Aperture plug-in driven by a fake Aperture: the test plays the main
// program by writing the exit-code file before reporting the end of a run.

#include "OrvaneAperturePluginlnvo3.h"

#include "ApplicationParametersHandler.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtTest/QtTest>

#include <sys/stat.h>

namespace {

// One object stands in for all three host interfaces, so a test passes it to the plug-in three
// times. It records the calls the tests look at and ignores the rest. Nothing happens on its own:
// each test moves the clock and reports the notices itself.
class FakeAperture : public IApertureEditManager, public IApertureWorkspace, public IApertureWindows
{
public:
    QStringList versions;
    QString session; // "ended" or "cancelled"
    QList<QStringList> launches;
    // Raised before use, so the first run gets 101 and afterwards nextPid is the id of the latest
    // run; endRun relies on that and so needs fixedPid at 0.
    qint64 nextPid = 100;
    qint64 fixedPid = 0; // the pid of a real process standing in for the program
    QStringList alerts;
    QStringList topLabels;
    QString bottomLabel;
    QString cancelText;
    int progress = -1;
    qint64 clock = 1000;
    bool timerRunning = false;

    QStringList selectedVersionIds() override { return versions; }
    QString editableVersionUniqueId(const QString &v) override { return QStringLiteral("u-") + v; }
    // Version v1 becomes u-v1 and then /library/u-v1.tif, so the launch arguments show that both
    // lookups were made.
    QString pathOfEditableFileForVersion(const QString &id) override { return QStringLiteral("/library/") + id + ".tif"; }
    void endEditSession() override { session = QStringLiteral("ended"); }
    void cancelEditSession() override { session = QStringLiteral("cancelled"); }

    bool launch(const QString &, const QStringList &arguments, qint64 *pid, QString *) override
    {
        launches << arguments;
        *pid = fixedPid ? fixedPid : ++nextPid;
        return true;
    }
    void bringToFront(qint64) override {}

    void loadWindow(bool) override {}
    void setTitle(const QString &) override {}
    void setSingleLabel(const QString &) override {}
    void setProgress(int, int, int value) override { progress = value; }
    void setTopLabel(const QString &text) override { topLabels << text; }
    void setBottomLabel(const QString &text) override { bottomLabel = text; }
    void setCancelButton(const QString &text, bool) override { cancelText = text; }
    void startTimer() override { timerRunning = true; }
    void stopTimer() override { timerRunning = false; }
    qint64 now() override { return clock; }
    void alert(const QString &message) override { alerts << message; }
    void systemLog(const QString &) override {}
};

// Ends the running main program with the given exit-code file content.
void endRun(FakeAperture &aperture, OrvaneAperturePluginlnvo3 &plugin, const QByteArray &code)
{
    // The file must be closed before the notice, as the plug-in opens it by name and could
    // otherwise miss buffered bytes. A failed QVERIFY leaves only this helper, not the calling
    // test.
    QFile f(plugin.exitCodeFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(code);
    f.close();
    plugin.appTerminated(aperture.nextPid);
}

const QString kSummary = QStringLiteral("%1 image(s) were successfully processed");

} // namespace

class TestAperturePlugin : public QObject
{
    Q_OBJECT

private slots:
    void singleVersionKeepsOnlyOnZero_data();
    void singleVersionKeepsOnlyOnZero();
    void batchAfterPresetRun();
    void presetRunWithoutPresetCancels();
    void cancelFinishesTheRunningVersion();
    void elapsedText_data();
    void elapsedText();
    void exitCodeFileIsPrivate();
    void handsOverOnceToItsOwnProgram();
};

// Only the number 0 keeps the edit; white space around it is allowed. The last three rows do not
// parse as a number and must cancel just as the real code 3 does.
void TestAperturePlugin::singleVersionKeepsOnlyOnZero_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("session");
    QTest::newRow("0") << QByteArray("0") << "ended";
    QTest::newRow("0 with new line") << QByteArray(" 0\n") << "ended";
    QTest::newRow("3") << QByteArray("3") << "cancelled";
    QTest::newRow("empty") << QByteArray() << "cancelled";
    QTest::newRow("0abc") << QByteArray("0abc") << "cancelled";
    QTest::newRow("-") << QByteArray("-") << "cancelled";
}

void TestAperturePlugin::singleVersionKeepsOnlyOnZero()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, session);
    FakeAperture aperture;
    aperture.versions = QStringList{QStringLiteral("v1")};
    OrvaneAperturePluginlnvo3 plugin(aperture, aperture, aperture, QStringLiteral("/opt/lnvo3/bin/OrvaneLineavo3"));
    plugin.beginEditSession();
    QCOMPARE(aperture.launches, (QList<QStringList>{{"--plugin-name", "aperture", "--exit-code-file",
                                                     plugin.exitCodeFilePath(), "--process-image",
                                                     "/library/u-v1.tif"}}));
    // Another program's end changes nothing.
    plugin.appTerminated(aperture.nextPid + 7);
    QVERIFY(aperture.session.isEmpty());
    endRun(aperture, plugin, content);
    QCOMPARE(aperture.session, session);
    QVERIFY(!QFile::exists(plugin.exitCodeFilePath()));
}

// Four runs: the preset run ends with 1 and the images with 0, 5 and 0. That gives two successes
// and one failure, and the failed image neither stops the batch nor cancels the session.
void TestAperturePlugin::batchAfterPresetRun()
{
    FakeAperture aperture;
    aperture.versions = QStringList{QStringLiteral("v1"), QStringLiteral("v2"), QStringLiteral("v3")};
    OrvaneAperturePluginlnvo3 plugin(aperture, aperture, aperture, QStringLiteral("/opt/lnvo3/bin/OrvaneLineavo3"));
    plugin.beginEditSession();
    // Every run of the batch repeats these arguments, session id included; only the tail differs.
    const QStringList common{"--plugin-name", "aperture", "--exit-code-file", plugin.exitCodeFilePath(),
                             "--batch-mode=true", "--session", plugin.sessionId()};
    QVERIFY(!plugin.sessionId().isEmpty());
    QCOMPARE(aperture.launches.last(), common + QStringList({"--select-preset=true"}));
    QCOMPARE(aperture.topLabels.last(), QStringLiteral("Selecting preset..."));
    endRun(aperture, plugin, "1");
    QCOMPARE(aperture.topLabels.last(), QStringLiteral("Processing image 1 out of 3..."));
    QCOMPARE(aperture.launches.last(), common + QStringList({"--process-image", "/library/u-v1.tif"}));
    endRun(aperture, plugin, "0");
    endRun(aperture, plugin, "5");
    QCOMPARE(aperture.launches.last(), common + QStringList({"--process-image", "/library/u-v3.tif"}));
    QCOMPARE(aperture.progress, 3);
    endRun(aperture, plugin, "0");
    QCOMPARE(aperture.launches.size(), 4);
    QCOMPARE(aperture.alerts, QStringList{kSummary.arg(2) + "\n1 image(s) could not be processed."});
    QCOMPARE(aperture.session, QStringLiteral("ended"));
    QVERIFY(!aperture.timerRunning);
}

// 0 is the success of an image run but not of the preset run, which needs 1. The session is
// cancelled after the first launch and the summary counts 0 images.
void TestAperturePlugin::presetRunWithoutPresetCancels()
{
    FakeAperture aperture;
    aperture.versions = QStringList{QStringLiteral("v1"), QStringLiteral("v2")};
    OrvaneAperturePluginlnvo3 plugin(aperture, aperture, aperture, QStringLiteral("/opt/lnvo3/bin/OrvaneLineavo3"));
    plugin.beginEditSession();
    endRun(aperture, plugin, "0");
    QCOMPARE(aperture.alerts, QStringList{kSummary.arg(0)});
    QCOMPARE(aperture.session, QStringLiteral("cancelled"));
    QCOMPARE(aperture.launches.size(), 1);
}

// Cancelling during version 2 lets that run end and be counted, so there are three launches, the
// preset run and two images, and versions 3 to 5 never start. The session still ends normally.
void TestAperturePlugin::cancelFinishesTheRunningVersion()
{
    FakeAperture aperture;
    aperture.versions = QStringList{"v1", "v2", "v3", "v4", "v5"};
    OrvaneAperturePluginlnvo3 plugin(aperture, aperture, aperture, QStringLiteral("/opt/lnvo3/bin/OrvaneLineavo3"));
    plugin.beginEditSession();
    endRun(aperture, plugin, "1");
    endRun(aperture, plugin, "0");
    plugin.cancel(); // during version 2
    QCOMPARE(aperture.cancelText, QStringLiteral("Cancelling..."));
    // 3725 s is 3600 + 2 * 60 + 5. The fake timer never ticks, so the label changes only because
    // appTerminated refreshes it.
    aperture.clock += 3725;
    endRun(aperture, plugin, "0");
    QCOMPARE(aperture.bottomLabel, QStringLiteral("1 hours 2 minutes 5 seconds elapsed"));
    QCOMPARE(aperture.alerts, QStringList{kSummary.arg(2)});
    QCOMPARE(aperture.session, QStringLiteral("ended"));
    QCOMPARE(aperture.launches.size(), 3);
}

void TestAperturePlugin::elapsedText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("3725") << qint64(3725) << "1 hours 2 minutes 5 seconds elapsed";
    QTest::newRow("60") << qint64(60) << "1 minutes elapsed";
    QTest::newRow("0") << qint64(0) << "0 seconds elapsed";
    QTest::newRow("3600") << qint64(3600) << "1 hours elapsed";
    QTest::newRow("3601") << qint64(3601) << "1 hours 1 seconds elapsed";
}

void TestAperturePlugin::elapsedText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(OrvaneAperturePluginlnvo3::elapsedText(seconds), text);
}

void TestAperturePlugin::exitCodeFileIsPrivate()
{
    FakeAperture aperture;
    QString folder;
    {
        // The inner scope destroys the plug-in before the last check. No session is begun, so "/x"
        // is never started.
        OrvaneAperturePluginlnvo3 plugin(aperture, aperture, aperture, QStringLiteral("/x"));
        QCOMPARE(QFileInfo(plugin.exitCodeFilePath()).fileName(), QStringLiteral("lnvo3-exit-code-for-aperture"));
        folder = QFileInfo(plugin.exitCodeFilePath()).absolutePath();
        struct stat st;
        QCOMPARE(lstat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // A file left behind makes the folder non-empty, so the destructor must remove it with its
        // contents.
        QFile left(plugin.exitCodeFilePath());
        QVERIFY(left.open(QIODevice::WriteOnly));
    }
    QVERIFY(!QFileInfo::exists(folder));
}

namespace {

// A main program started without arguments: it waits on the real hand-over
// listener and records what it receives.
struct ListeningProgram
{
    QProcess process;
    QString record;

    explicit ListeningProgram(const QString &recordPath)
        : record(recordPath)
    {
        // Starts this same test executable again; main sees --listen and calls runListener, which
        // writes to recordPath. That gives the test a real process id for the plug-in's peer check
        // to match.
        process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--listen"), recordPath});
        process.waitForStarted();
    }
    ~ListeningProgram()
    {
        // A listener that was never answered runs on, so it is ended here and waited for before
        // the test goes on.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
    QStringList received()
    {
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Each argument ends with a new line, so "a\nb\n" splits into a, b and an empty tail,
        // which is dropped. No file yet means nothing was received.
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        lines.removeLast();
        return lines;
    }
};

int runListener(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString record = QString::fromLocal8Bit(argv[2]);
    // The handler is given the program name alone, ended by a null as argv is, so --listen and the
    // record path cannot pass as received arguments.
    char *programOnly[] = {argv[0], nullptr};
    CApplicationParametersHandler_Abstract handler(1, programOnly);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (handler.receivedArguments().isEmpty())
            return;
        QFile f(record);
        f.open(QIODevice::WriteOnly);
        // The first entry is skipped so that the record can equal the plug-in's launch arguments,
        // which hold no program name.
        for (const QString &a : handler.receivedArguments().mid(1))
            f.write(a.toUtf8() + '\n');
        app.quit();
    });
    poll.start(20);
    return app.exec();
}

} // namespace

void TestAperturePlugin::handsOverOnceToItsOwnProgram()
{
    QTemporaryDir dir;
    const QString socketPath = CApplicationParametersHandler_Abstract::handOverSocketPath();
    FakeAperture aperture;
    aperture.versions = QStringList{QStringLiteral("v1")};

    // A listener of another process is not answered.
    {
        ListeningProgram stranger(dir.filePath("stranger"));
        // The id 4242 is reported as launched while the listener runs under its own id, so the
        // peer check must refuse it.
        aperture.fixedPid = 4242;
        OrvaneAperturePluginlnvo3 plugin(aperture, aperture, aperture, QStringLiteral("/x"));
        plugin.beginEditSession();
        plugin.appLaunched(4242);
        // Waits for the socket, so that the refusals below come from the process check and not
        // from a missing listener.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath), 30000);
        for (int i = 0; i < 5; ++i)
            QVERIFY(!plugin.offerHandOver());
        QVERIFY(stranger.received().isEmpty());
    }

    ListeningProgram program(dir.filePath("record"));
    aperture.fixedPid = program.process.processId();
    OrvaneAperturePluginlnvo3 plugin(aperture, aperture, aperture, QStringLiteral("/x"));
    plugin.beginEditSession();
    QVERIFY(!plugin.offerHandOver()); // no launched notice yet
    plugin.appLaunched(aperture.fixedPid);
    // Offered again and again until the program listens (the host's poll).
    bool handedOver = false;
    // The macro evaluates its expression more than once and a second offer returns false, so
    // handedOver keeps the first success.
    QTRY_VERIFY_WITH_TIMEOUT(handedOver = handedOver || plugin.offerHandOver(), 30000);
    // The listener quits only after it has written the record, so the end of the process means the
    // file is complete.
    QVERIFY(program.process.waitForFinished(30000));
    QCOMPARE(program.received(), aperture.launches.last());
    // A second announcement is not answered, nor one after the 5 s.
    QVERIFY(!plugin.offerHandOver());
    ListeningProgram late(dir.filePath("late"));
    aperture.fixedPid = late.process.processId();
    OrvaneAperturePluginlnvo3 latePlugin(aperture, aperture, aperture, QStringLiteral("/x"));
    latePlugin.beginEditSession();
    latePlugin.appLaunched(aperture.fixedPid);
    // Only the fake clock moves: 6 s after the notice is past the 5 s limit, so the plug-in
    // refuses before it connects.
    aperture.clock += 6;
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socketPath), 30000);
    QVERIFY(!latePlugin.offerHandOver());
    QVERIFY(late.received().isEmpty());
}

int main(int argc, char **argv)
{
    // Must come before the application object below, since runListener creates its own and a
    // process may hold only one.
    if (argc == 3 && qstrcmp(argv[1], "--listen") == 0)
        return runListener(argc, argv);
    QCoreApplication app(argc, argv);
    TestAperturePlugin test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_aperturePlugin.moc"
