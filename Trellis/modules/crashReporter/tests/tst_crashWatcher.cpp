// The crash flag across real runs: a probe process installs the watcher and
// ends cleanly, is killed, or crashes; the next start reads what it left.
#include "CrashWatcher.h"
#include "posix/PosixCrashParser.h"
#include "posix/PosixCrashWatcherImplementation.h"

#include <Settings.h>
#include <SharedConstants.h>
#include <SharedUtils.h>
#include <ZipCompression.h>
#include <storageLocation.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <csignal>

using namespace ORVANE_NAMESPACE;

namespace {

const QString g_probe = QStringLiteral(LNVO3_CRASH_PROBE);

// The flag is written by the probe, which is another process, so sync() has to come before value()
// to see its latest state. A key that was never set gives an empty string.
QString flagValue(const QString &key)
{
    CSettings settings;
    settings.sync();
    return settings.value(key).toString();
}

// The defaults are what a caller gets for a probe that did not finish: an empty previous value and
// exit code -1.
struct ProbeRun
{
    QString previous;
    QProcess::ExitStatus status = QProcess::NormalExit;
    int exitCode = -1;
};

// Runs the probe to its end; `program` may be a link to it.
ProbeRun runProbe(const QString &key, const QString &action, const QString &program = g_probe)
{
    QProcess probe;
    probe.start(program, {key, action});
    ProbeRun run;
    // On a timeout the QProcess is destroyed on return, which kills a probe that is still running.
    if (!probe.waitForFinished(30000))
        return run;
    const QString out = QString::fromLocal8Bit(probe.readAllStandardOutput());
    // Takes what follows the "=" in the first line: "previous=x" gives "x", and "previous=" gives
    // an empty string. Later lines, such as "ready", are ignored.
    run.previous = out.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('='), 1);
    run.status = probe.exitStatus();
    run.exitCode = probe.exitCode(); // the signal number after a crash
    return run;
}

// Returns bare file names, so a caller has to put crashFilesPath() in front to open one.
QStringList queuedReports() { return QDir(CStorageLocation::crashFilesPath()).entryList({QStringLiteral("*.zip")}, QDir::Files); }

// Has to match the base name the probe sets, g_appTitle, plus the reporter's extension. The parts
// are joined without a separator, so the folder path must end in one.
QString savedReport() { return CStorageLocation::crashTempFilesPath() + g_appTitle + QStringLiteral(".crash"); }

} // namespace

// The flags live in the settings and outlast a test, because init() does not reset them. Qt Test
// runs the slots in declared order, so cleanQuitLeavesFinished() must stay ahead of the other
// tests that use g_standaloneCrashFlag: it expects no earlier value.
class TestCrashWatcher : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before each test and each data row, so that a report queued earlier is not counted
        // again. Sending is off by default here; a test that needs the sender allows it itself.
        QDir(CStorageLocation::crashFilesPath()).removeRecursively();
        allowCrashReportSending(false);
    }

    void cleanQuitLeavesFinished()
    {
        const ProbeRun run = runProbe(g_standaloneCrashFlag, QStringLiteral("quit"));
        QCOMPARE(run.status, QProcess::NormalExit);
        QCOMPARE(run.previous, QString());
        QCOMPARE(flagValue(g_standaloneCrashFlag), g_appFinished);
        // The second run shows the value the first one left, since a start returns the old flag
        // before the new run replaces it.
        QCOMPARE(runProbe(g_standaloneCrashFlag, QStringLiteral("quit")).previous, g_appFinished);
        QVERIFY(QDir(CStorageLocation::crashFilesPath()).entryList({QStringLiteral("*.marker")}, QDir::Files).isEmpty());
    }

    void killLeavesStarted()
    {
        // Does not use runProbe(), which waits for the end, because this probe has to stay alive
        // while another one starts and quits.
        QProcess probe;
        probe.start(g_probe, {g_lRCrashFlag, QStringLiteral("hang")});
        QVERIFY(probe.waitForStarted());
        QByteArray out;
        // Output can arrive in pieces, so it is collected until "ready" is complete. The probe
        // prints that after startRun(), so the flag can be read from then on.
        while (!out.contains("ready\n") && probe.waitForReadyRead(30000))
            out += probe.readAllStandardOutput();
        QVERIFY(out.contains("ready\n"));
        QCOMPARE(flagValue(g_lRCrashFlag), g_appStarted);

        // A start of another mode meanwhile must not take the live run's marker.
        QCOMPARE(runProbe(g_pSCrashFlag, QStringLiteral("quit")).status, QProcess::NormalExit);

        ::kill(pid_t(probe.processId()), SIGKILL);
        // SIGKILL cannot be caught, so no handler runs and the flag keeps the value it had while
        // the probe was alive.
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(flagValue(g_lRCrashFlag), g_appStarted);
        // A killed run is told apart from a crashed one: the next start gets g_appStarted, not
        // g_appCrashed.
        QCOMPARE(runProbe(g_lRCrashFlag, QStringLiteral("quit")).previous, g_appStarted);
        QCOMPARE(flagValue(g_pSCrashFlag), g_appFinished);
    }

    void crashWithReportsAllowedIsSeenByTheNextStart_data()
    {
        // Each row runs the test below once, with init() before it; the value is the action passed
        // to the probe.
        QTest::addColumn<QString>("action");
        QTest::newRow("main thread") << QStringLiteral("segv");
        // The handler runs on the worker's own alternate stack.
        QTest::newRow("stack overflow in a worker thread") << QStringLiteral("thread-overflow");
    }
    void crashWithReportsAllowedIsSeenByTheNextStart()
    {
        QFETCH(QString, action);
        allowCrashReportSending(true);
        const ProbeRun crashed = runProbe(g_pSCrashFlag, action);
        QCOMPARE(crashed.status, QProcess::CrashExit);
        QCOMPARE(crashed.exitCode, SIGKILL); // the reporter ends the process itself

        // The sender packs the saved report into the upload queue.
        QTRY_COMPARE_WITH_TIMEOUT(queuedReports().size(), 1, 20000);
        // The sender is a process of its own that can outlive the probe, so both its results are
        // polled for. The saved report may go only after the archive appears, hence the second
        // wait.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(savedReport()), 20000);
        // Readable by the user only, in folders of the user only.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther;
        // One shared bit is enough to fail: mode 0640, for example, leaves ReadGroup set in the
        // masked value.
        for (const QString &path : {CStorageLocation::crashFilesPath() + queuedReports().first(),
                                    CStorageLocation::crashFilesPath(), CStorageLocation::crashTempFilesPath()})
            QVERIFY2(!(QFileInfo(path).permissions() & others), qPrintable(path));
        QTemporaryDir unpacked;
        DecompressFiles(CStorageLocation::crashFilesPath() + queuedReports().first(), unpacked.path());
        QFile report(unpacked.filePath(g_appTitle + QStringLiteral(".crash")));
        QVERIFY(report.open(QIODevice::ReadOnly));
        // The probe's exit code is 9, from the reporter's SIGKILL, but the report must name the
        // signal that started it, 11 for SIGSEGV. The newlines on both sides make the match a
        // whole line.
        QVERIFY(report.readAll().contains("\nsignal=11\n"));

        // The crash is handed over once: this start returns g_appCrashed, and its own clean end
        // then sets the flag to g_appFinished.
        QCOMPARE(runProbe(g_pSCrashFlag, QStringLiteral("quit")).previous, g_appCrashed);
        QCOMPARE(flagValue(g_pSCrashFlag), g_appFinished);
    }

    void crashWithReportsDisallowedKeepsStarted()
    {
        const ProbeRun crashed = runProbe(g_aPCrashFlag, QStringLiteral("segv"));
        QCOMPARE(crashed.status, QProcess::CrashExit);
        // Here the probe dies of SIGSEGV itself, not of the reporter's SIGKILL, and the next start
        // sees the same value as after a kill.
        QCOMPARE(crashed.exitCode, SIGSEGV);
        QCOMPARE(runProbe(g_aPCrashFlag, QStringLiteral("quit")).previous, g_appStarted);
        QVERIFY(!QFileInfo::exists(savedReport()));
        QVERIFY(queuedReports().isEmpty());
    }

    // A scripted run: the report is saved and the flag marked, but no sender
    // runs and the signal takes its own course.
    void scriptedRunCrashSavesTheReportOnly()
    {
        allowCrashReportSending(true);
        const ProbeRun crashed = runProbe(g_standaloneCrashFlag, QStringLiteral("script-segv"));
        QCOMPARE(crashed.status, QProcess::CrashExit);
        QCOMPARE(crashed.exitCode, SIGSEGV);
        // With no sender started, nothing packs or removes the report, so it stays where the
        // handler saved it.
        QVERIFY(QFileInfo::exists(savedReport()));
        QVERIFY(queuedReports().isEmpty());
        QCOMPARE(runProbe(g_standaloneCrashFlag, QStringLiteral("quit")).previous, g_appCrashed);
    }

    // The sender comes from the real executable's folder, not from the
    // folder argv[0] names.
    void senderIsNotTakenFromArgv0()
    {
        allowCrashReportSending(true);
        QTemporaryDir decoy;
        QVERIFY(decoy.isValid());
        // The fake sender creates this file when it runs, so its existence shows that the wrong
        // program was started.
        const QString planted = decoy.filePath("planted-ran");
        QFile fake(decoy.filePath("ReportCourier"));
        QVERIFY(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\ntouch '" + QFile::encodeName(planted) + "'\n");
        fake.close();
        // Without the execute permission the fake could not run at all, and the test would pass
        // whatever folder was searched.
        QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString link = decoy.filePath("OrvaneLineavo3");
        QVERIFY(QFile::link(g_probe, link));

        // Starting through the link makes argv[0] name the decoy folder, while /proc/self/exe
        // still leads to the real probe.
        QCOMPARE(runProbe(g_standaloneCrashFlag, QStringLiteral("segv"), link).status, QProcess::CrashExit);
        // Waiting for the archive first makes sure the real sender has done its work before the
        // planted file is looked for.
        QTRY_COMPARE_WITH_TIMEOUT(queuedReports().size(), 1, 20000);
        QVERIFY(!QFileInfo::exists(planted));
    }

    void enablingTwiceOnlyLogs()
    {
        QProcess probe;
        probe.start(g_probe, {g_standaloneCrashFlag, QStringLiteral("enable-twice")});
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
        // Exactly one message is expected: the first enabling is silent and the second one logs.
        QCOMPARE(probe.readAllStandardError().count("Crash reporter is already enabled"), 1);
    }

    void parserConvertsOnlyItsReports()
    {
        QTemporaryDir dir;
        CPosixCrashParser parser;
        QCOMPARE(parser.reportFileExtension(), QStringLiteral(".crash"));
        const QString other = dir.filePath("log.txt");
        // A path with another extension comes back unchanged, even though no such file exists, and
        // no text file is made.
        QCOMPARE(parser.convertToText(other), other);
        QVERIFY(!QFileInfo::exists(other + ".txt"));

        const QString report = dir.filePath("r.crash");
        QFile file(report);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A small but complete report: the header line, key=value lines, then the frames after
        // "backtrace:".
        file.write("lnvo3-crash-report 1\nsignal=11\npid=42\ntime=0\nbacktrace:\nprobe(main+0x1)\n");
        file.close();
        // The extension is added, not replaced, so r.crash becomes r.crash.txt; the original is
        // removed after the conversion.
        QCOMPARE(parser.convertToText(report), report + ".txt");
        QVERIFY(!QFileInfo::exists(report));
        QFile text(report + ".txt");
        QVERIFY(text.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(text.readAll());
        QVERIFY2(content.contains("Signal: 11 (Segmentation fault)"), qPrintable(content));
        QVERIFY(content.contains("Pid: 42"));
        QVERIFY(content.contains("  probe(main+0x1)"));

        // The extension is right but the header line is missing, so the parser returns the same
        // path and must leave the file in place.
        const QString garbage = dir.filePath("g.crash");
        QFile g(garbage);
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write("not a report");
        g.close();
        QCOMPARE(parser.convertToText(garbage), garbage);
        QVERIFY(QFileInfo::exists(garbage));
    }
};

// Creates a QCoreApplication, so no display is needed. The moc include below is required because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCrashWatcher)
#include "tst_crashWatcher.moc"
