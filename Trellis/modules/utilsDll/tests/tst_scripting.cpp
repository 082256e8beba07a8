// The script runner: verdicts, report and time-outs. Whole runs go through a
// second process (this executable started with "--child"), because a run ends
// the application and a stuck one ends the process.

#include "Scripting.h"
#include "Settings.h"
#include "TemporarySettings.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstring>

using namespace ORVANE_NAMESPACE;

namespace {

// The part of the application shell and main window that drives a run.
// With "slow-shutdown" the run takes longer to end, after its verdict, than
// its time-out and the hard exit's grace period together.
int childMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Needs the script path in argv[2] and the time-out in argv[3]; with fewer arguments it
    // returns 100 before any overlay or runner exists.
    if (argc < 4)
        return 100;
    // The settings overlay of a scripted run, as the program sets it.
    CTemporarySettings overlay(argv[0]);
    CSettings::setTemporarySettings(&overlay);
    // runChild() finds the overlay folder by this exact prefix, so the text here and the parsing
    // there must change together.
    std::printf("Overlay: %s\n", qPrintable(overlay.folderPath()));
    // Standard output is a pipe here and therefore buffered. Without the flush, a run that ends in
    // a hard exit could lose the line.
    std::fflush(stdout);
    CScripting &runner = Singleton<CScripting>::instance();
    runner.setPathToScript(QString::fromLocal8Bit(argv[2]));
    const int timeOut = QByteArray(argv[3]).toInt();
    runner.setTimeOut(timeOut);
    // The connection is queued because QCoreApplication::exit() has no effect before the event
    // loop runs. Should the signal come while startScript() is still on the stack, the exit waits
    // until app.exec() delivers it, and the verdict code is read at that moment.
    QObject::connect(&runner, &CScripting::testFinished, &app,
                     [&runner] { QCoreApplication::exit(runner.verdictExitCode()); }, Qt::QueuedConnection);
    runner.startScript();
    const int code = app.exec();
    // The sleep comes after the event loop has ended, so it delays the end of the process but not
    // the verdict. With a time-out of 4000 it lasts 6000 ms plus the grace period.
    if (argc >= 5 && std::strcmp(argv[4], "slow-shutdown") == 0)
        QThread::msleep(ulong(timeOut + CScripting::hardExitGraceMs + 2000));
    return code;
}

// Runs a script in a child; its exit code, and the overlay folder it reported.
int runChild(const QString &scriptPath, int timeOut, QString *overlayFolder, const QStringList &extra = {})
{
    QProcess child;
    // The child's error output goes straight to the test's own, which leaves standard output to be
    // captured for the overlay line.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--child"), scriptPath, QString::number(timeOut)} + extra);
    // A child that did not start, crashed or ran past 60 seconds gives -1000, which no Unix exit
    // code can equal, so it cannot pass for a verdict. The kill and second wait end a child that
    // is still running.
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit) {
        child.kill();
        child.waitForFinished();
        return -1000;
    }
    const QByteArray output = child.readAllStandardOutput();
    // The marker is 9 characters long and the path runs to the line end. For "Overlay: /tmp/x\n"
    // the marker is at 0 and the line end at 15, so 15 - 0 - 9 = 6 characters are taken. Without
    // the marker the caller's string is left as it was.
    const int at = output.indexOf("Overlay: ");
    if (at >= 0)
        *overlayFolder = QString::fromLocal8Bit(output.mid(at + 9, output.indexOf('\n', at) - at - 9));
    return child.exitCode();
}

// Returns the full path, or an empty string when the file cannot be opened or is written short.
// The file is closed on return, so its buffered text is on disk before a runner or child opens it.
QString writeScript(const QTemporaryDir &folder, const QString &name, const QByteArray &text)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

// A file that cannot be opened reads as empty text, which then fails the caller's content checks.
// Text mode turns "\r\n" into "\n", so counting line ends gives the same result on each platform.
QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Tests that start a script do so through runChild(). The others build their own CScripting in
// this process and use just its path, log and failure calls, so nothing here ends the test
// program.
class TestScripting : public QObject
{
    Q_OBJECT
private slots:
    // Strings in reportHas must appear in the listed order, while those in reportLacks must not
    // appear anywhere. Rows that need no time-out of their own pass -1.
    void runs_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("timeOut");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("reportHas");
        QTest::addColumn<QStringList>("reportLacks");
        const QStringList nothing;
        const QStringList phaseLines{"start of execute", "Test time"};

        // Comparing the number 1 with the string '1' has to succeed, so this row also fixes that
        // compare() is not strict about types.
        QTest::newRow("passing script")
            << "function start() { scripting.compare(1, '1'); scripting.log('body ran'); }\n"
               "scripting.startTest.connect(start);"
            << -1 << 0
            << QStringList{"Build number: 3.1.251.0", "Product name: Orvane Lineavo 3",
                           "[startTest] start of execute", "body ran", "[startTest] finish of execute", "PASS"} << nothing;
        QTest::newRow("failed compare inside startTest")
            << "scripting.startTest.connect(function() { scripting.compare(1, 2); });" << -1
            << int(CScripting::ScriptFailedExitCode)
            << QStringList{"fail reason: compare actual (1) != expected (2)", "FAIL"} << nothing;
        QTest::newRow("evaluation returns the failure marker")
            << "'lnvo3_script_fail';" << -1 << int(CScripting::ScriptFailedExitCode) << QStringList{"FAIL"} << nothing;
        // This string extends the failure marker by "ed": the marker must match as a whole, not as
        // a prefix.
        QTest::newRow("other strings pass") << "'lnvo3_script_failed';" << -1 << 0 << QStringList{"PASS"} << nothing;
        QTest::newRow("no handlers, no phase lines") << "var x = 1;" << -1 << 0 << QStringList{"PASS"} << phaseLines;
        QTest::newRow("top-level throw")
            << "var a = 1;\nthrow new Error('boom');" << -1 << int(CScripting::ScriptFailedExitCode)
            << QStringList{"uncaught exception at line 2 ( Error: boom )", "FAIL"} << nothing;
        QTest::newRow("throw in a handler")
            << "scripting.startTest.connect(function() { throw new Error('late'); });" << -1
            << int(CScripting::ScriptFailedExitCode) << QStringList{"Error: late", "FAIL"} << nothing;
        // The finish line is expected although the handler never returns by itself: aborting it
        // must still close the phase in the report.
        QTest::newRow("spinning script is aborted by the time-out")
            << "scripting.startTest.connect(function() { while (true) {} });" << 1000
            << int(CScripting::ScriptFailedExitCode) << QStringList{"running is timed out", "[startTest] finish of execute", "FAIL"} << nothing;
        // The wait of 600000 ms is far longer than the 60 seconds runChild() allows, so the
        // expected code can come only from the process ending early.
        QTest::newRow("script stuck in a nested loop ends the process")
            << "scripting.startTest.connect(function() { scripting.wait(600000); });" << 1000
            << int(CScripting::ScriptHungExitCode) << QStringList{"running is timed out", "hard exit", "FAIL"} << nothing;
    }

    void runs()
    {
        QFETCH(QString, script);
        QFETCH(int, timeOut);
        QFETCH(int, exitCode);
        QFETCH(QStringList, reportHas);
        QFETCH(QStringList, reportLacks);

        QTemporaryDir folder;
        const QString scriptPath = writeScript(folder, QStringLiteral("case1.js"), script.toUtf8());
        QVERIFY(!scriptPath.isEmpty());

        QString overlayFolder;
        QCOMPARE(runChild(scriptPath, timeOut, &overlayFolder), exitCode);
        // Also after a hard exit, which runs no destructor.
        QVERIFY(!overlayFolder.isEmpty());
        QVERIFY2(!QFileInfo::exists(overlayFolder), qPrintable(overlayFolder));

        // The report lies beside the script and takes its base name: case1.js gives
        // case1Report.txt.
        const QString report = readAll(folder.filePath(QStringLiteral("case1Report.txt")));
        int from = 0;
        // Each search starts behind the previous hit, so a text that occurs too early does not
        // count. In the passing row, "body ran" must stand between the start and finish lines.
        for (const QString &expected : reportHas) {
            const int at = report.indexOf(expected, from);
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing in order: ") + expected + "\n" + report));
            from = at + expected.size();
        }
        for (const QString &absent : reportLacks)
            QVERIFY2(!report.contains(absent), qPrintable(absent));
        // The last word of the report and the exit code must agree, in failing rows too.
        const bool passed = report.trimmed().endsWith(QLatin1String("PASS"));
        QCOMPARE(passed, exitCode == 0);
    }

    // Once the verdict is written, a slow end of the application is no stuck run.
    void slowShutdownAfterTheVerdictIsNoHardExit()
    {
        QTemporaryDir folder;
        const QString scriptPath = writeScript(folder, QStringLiteral("quick.js"), "var done = 1;");
        QVERIFY(!scriptPath.isEmpty());
        QString overlayFolder;
        // Longer than the runner's own wait after a script, so that the verdict comes first.
        QCOMPARE(runChild(scriptPath, 4000, &overlayFolder, {QStringLiteral("slow-shutdown")}), 0);
        const QString report = readAll(folder.filePath(QStringLiteral("quickReport.txt")));
        QVERIFY2(!report.contains(QLatin1String("hard exit")), qPrintable(report));
        QVERIFY2(report.trimmed().endsWith(QLatin1String("PASS")), qPrintable(report));
    }

    void secondScriptStartsAFreshReport()
    {
        QTemporaryDir folder;
        CScripting runner;
        runner.setPathToScript(writeScript(folder, QStringLiteral("a.js"), "var a;"));
        runner.log(QStringLiteral("for a"));
        runner.setPathToScript(writeScript(folder, QStringLiteral("b.js"), "var b;"));
        runner.log(QStringLiteral("for b"));
        QCOMPARE(runner.testName(), QStringLiteral("b"));
        const QString first = readAll(folder.filePath(QStringLiteral("aReport.txt")));
        const QString second = readAll(folder.filePath(QStringLiteral("bReport.txt")));
        // Three header lines and one logged line make four line ends. A fifth would mean that text
        // meant for b had reached the report of a.
        QCOMPARE(first.count(QLatin1Char('\n')), 4);
        QVERIFY(first.endsWith(QLatin1String("for a\n")));
        QCOMPARE(second.count(QLatin1Char('\n')), 4);
        QVERIFY(second.startsWith(QLatin1String("Date and time: ")));
        QVERIFY(second.endsWith(QLatin1String("for b\n")));
    }

    void missingScriptLeavesScriptingModeOff()
    {
        CScripting runner;
        runner.setPathToScript(QStringLiteral("/nonexistent/script.js"));
        QVERIFY(!runner.isScriptingMode());
    }

    void reportLinesAndSingleFailure()
    {
        QTemporaryDir folder;
        const QString scriptPath = writeScript(folder, QStringLiteral("crop1.js"), "var a;");
        QVERIFY(!scriptPath.isEmpty());

        CScripting runner;
        // There is no report yet, so this text must go nowhere; the line count below would show
        // it.
        runner.log(QStringLiteral("before any report"));
        runner.setPathToScript(scriptPath);
        QVERIFY(runner.isScriptingMode());
        QCOMPARE(runner.testName(), QStringLiteral("crop1"));
        // An empty value must add no line, or the point would not be at index 3.
        runner.log(QString());
        runner.log(QVariant(QPoint(3, 4)));
        runner.fail(QStringLiteral("first failure"));
        // Only the first failure is reported. A second line would raise the count from 6 to 7.
        runner.fail(QStringLiteral("second failure"));
        QVERIFY(runner.hasFailed());
        QCOMPARE(runner.verdictExitCode(), int(CScripting::ScriptFailedExitCode));

        const QStringList lines = readAll(folder.filePath(QStringLiteral("crop1Report.txt"))).split('\n');
        QCOMPARE(lines.size(), 6); // three header lines, the point, the failure, the final line end
        QVERIFY(lines.at(0).startsWith(QLatin1String("Date and time: ")));
        QCOMPARE(lines.at(3), QStringLiteral("QPoint(3,4)"));
        QCOMPARE(lines.at(4), QStringLiteral("first failure"));
    }
};

int main(int argc, char **argv)
{
    // Checked before anything else, since childMain() builds its own QApplication and a process
    // may hold just one; QTest would also not know the argument.
    if (argc >= 2 && std::strcmp(argv[1], "--child") == 0)
        return childMain(argc, argv);
    QApplication app(argc, argv);
    TestScripting test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scripting.moc"
