// The launcher as a real program: copied beside a fake main program that
// records its arguments, then beside a wrapper of the real one.

#include "AuxApplicationDelegate.h"
#include "LauncherHost.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>

namespace {

// The record is written under another name and then moved, so a test polling for it finds it
// complete or not at all. A NUL cannot occur inside an argument, so spaces and quotes survive the
// trip. Because the script keeps running, a launcher that waited for it would hit the timeout in
// Installation::run.
const char kRecorder[] = R"(#!/bin/sh
# Records the arguments NUL-separated, then stays until the test removes the record.
for a in "$@"; do printf '%s\0' "$a"; done > "$FAKE_RECORD.part"
mv "$FAKE_RECORD.part" "$FAKE_RECORD"
while [ -e "$FAKE_RECORD" ]; do sleep 0.05; done
)";

// Runs the program named by LNVO3_PROGRAM with the arguments the launcher passed and records its
// exit status, so the record appears only after that program has ended.
const char kWrapper[] = R"(#!/bin/sh
"$LNVO3_PROGRAM" "$@"
echo $? > "$FAKE_RECORD.part"
mv "$FAKE_RECORD.part" "$FAKE_RECORD"
)";

// Records the window-system platform the main program was given.
const char kPlatformRecorder[] = R"(#!/bin/sh
printf '%s' "${QT_QPA_PLATFORM-unset}" > "$FAKE_RECORD.part"
mv "$FAKE_RECORD.part" "$FAKE_RECORD"
)";

QString readAll(const QString &path)
{
    // A file that cannot be opened reads as an empty string, which then fails the caller's
    // comparison.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The extra permissions replace the default execute bit: passing 0 leaves a file that can be read
// and written but not run. A failed QVERIFY marks the test as failed but returns only from this
// helper, not from the test that called it.
void writeExecutable(const QString &path, const QByteArray &text, QFile::Permissions extra = QFile::ExeOwner)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    // Linux refuses to execute a file that is still open for writing, and closing also flushes the
    // text.
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | extra));
}

// A folder holding a copy of the launcher and, when given, a main program.
struct Installation
{
    // The folder is deleted with its contents when the Installation goes out of scope. That
    // removes the record, which is what lets a kRecorder script leave its loop.
    QTemporaryDir dir;
    QString launcher;
    QString record;

    explicit Installation(const QByteArray &mainProgram = QByteArray(),
                          QFile::Permissions mainPermissions = QFile::ExeOwner)
    {
        launcher = dir.filePath(QStringLiteral("Orvane Lineavo 3 Launcher"));
        record = dir.filePath(QStringLiteral("record"));
        // It has to be a real copy: the launcher resolves links to its own binary and searches the
        // folder it ends up in, so a link would lead it away from the main program placed here.
        QFile::copy(QString::fromLocal8Bit(qgetenv("LNVO3_LAUNCHER")), launcher);
        // An empty text means that no main program is installed at all.
        if (!mainProgram.isEmpty())
            writeExecutable(dir.filePath(QStringLiteral("OrvaneLineavo3")), mainProgram, mainPermissions);
    }

    // Runs the launcher to its end; a failure's alert goes to stderr.
    int run(const QStringList &arguments, QByteArray *errors = nullptr, bool display = false)
    {
        // The child gets this process's environment plus the record's path. Unless a display is
        // asked for, the offscreen platform makes hasDisplay return false, so the launcher creates
        // no QApplication and its alert goes to stderr instead of a box that would wait for a
        // click.
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FAKE_RECORD"), record);
        if (!display)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(dir.path());
        // Files, not pipes: the main program inherits them and outlives the launcher.
        const QString errorFile = dir.filePath(QStringLiteral("stderr"));
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(errorFile);
        process.start(launcher, arguments);
        // Negative results lie outside the range of real exit codes: -1 when the launcher did not
        // start or did not end within 60 seconds, -2 when it crashed.
        if (!process.waitForFinished(60000))
            return -1;
        if (errors) {
            QFile f(errorFile);
            if (f.open(QIODevice::ReadOnly))
                *errors = f.readAll();
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    bool recorded() const { return QFile::exists(record); }

    QStringList recordedArguments() const
    {
        QFile f(record);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Each argument ends with a NUL, so the split leaves an empty part at the end: "a\0b\0"
        // gives "a", "b" and "". An empty record gives one empty part, and dropping it leaves an
        // empty list, as expected for a start without arguments.
        QList<QByteArray> parts = f.readAll().split('\0');
        parts.removeLast();
        QStringList args;
        for (const QByteArray &p : parts)
            args << QString::fromUtf8(p);
        return args;
    }

};

// Lets a test run the delegate in-process. The test sets program and startResult to choose what
// the delegate meets; the other fields keep what it did. With program left empty, the main program
// counts as not installed.
class RecordingHost : public ILauncherHost
{
public:
    QString program;
    bool startResult = true;
    QStringList started;
    bool hidden = false;
    QStringList logLines;
    QStringList alerts;

    QString mainProgramPath() override { return program; }
    bool startDetached(const QString &, const QStringList &arguments, bool hiddenStart, QString *error) override
    {
        started = arguments;
        hidden = hiddenStart;
        if (!startResult)
            *error = QStringLiteral("exec failed");
        return startResult;
    }
    void systemLog(const QString &line) override { logLines << line; }
    void showAlert(const QString &text) override { alerts << text; }
};

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

private slots:
    void handsFilesToMainProgram_data();
    void handsFilesToMainProgram();
    void filesAfterStartArePassedOnce();
    void failedStartIsShownAndStillEndsWithZero_data();
    void failedStartIsShownAndStillEndsWithZero();
    void realProgramEndsHiddenWithFive();
    void platformIsLeftToQt();
    void alertWindow();
};

void TestLauncher::handsFilesToMainProgram_data()
{
    QTest::addColumn<QStringList>("launcherArgs");
    QTest::addColumn<QStringList>("mainArgs");
    const QString pn = QStringLiteral("--plugin-name");
    const QString lr = QStringLiteral("lightroom");
    const QString pi = QStringLiteral("--process-image");
    const QString ss = QStringLiteral("--start-standalone");
    QTest::newRow("nothing") << QStringList() << QStringList{QStringLiteral("--terminate-app=true"), pn, lr};
    QTest::newRow("standalone") << QStringList{ss} << QStringList();
    QTest::newRow("one file") << QStringList{"a"} << QStringList{pn, lr, pi, "a"};
    QTest::newRow("two files") << QStringList{"a", "b"} << QStringList{pn, lr, "a", "b"};
    QTest::newRow("process-image") << QStringList{pi, "x.tif"} << QStringList{pn, lr, pi, "x.tif"};
    QTest::newRow("process-image= form") << QStringList{"--process-image=x.tif"} << QStringList{pn, lr, pi, "x.tif"};
    // "lightroom" is consumed as the value of --plugin-name, so x.tif is the only file and gets
    // --process-image.
    QTest::newRow("file after option value") << QStringList{pn, lr, "x.tif"} << QStringList{pn, lr, pi, "x.tif"};
    QTest::newRow("standalone with file") << QStringList{ss, "a"} << QStringList{ss, pn, lr, pi, "a"};
    QTest::newRow("same file twice") << QStringList{"a", "a"} << QStringList{pn, lr, pi, "a"};
    QTest::newRow("empty arguments skipped") << QStringList{"", "a", ""} << QStringList{pn, lr, pi, "a"};
    // The '=' spelling counts as a plugin name already given, so no default is added.
    QTest::newRow("other host kept") << QStringList{"--plugin-name=aperture", "a"}
                                     << QStringList{"--plugin-name=aperture", pi, "a"};
    // "-7" and "code" are values although one looks like an option and the other like a file. That
    // leaves two files, so --process-image is not added.
    QTest::newRow("option values stay with options")
        << QStringList{"--session", "-7", "--exit-code-file", "code", "a", "b"}
        << QStringList{"--session", "-7", "--exit-code-file", "code", pn, lr, "a", "b"};
    // The option only announces a file; as none follows, the result is the same as for no
    // arguments.
    QTest::newRow("process-image without file") << QStringList{pi}
                                                << QStringList{QStringLiteral("--terminate-app=true"), pn, lr};
    // Here --plugin-name does reach the collected options, but without a file they are replaced as
    // a whole, so the name appears once, with its default value.
    QTest::newRow("dangling option value") << QStringList{pn}
                                           << QStringList{QStringLiteral("--terminate-app=true"), pn, lr};
    QTest::newRow("file names with spaces and quotes")
        << QStringList{"my photo.jpg", "it's \"b\".tif"} << QStringList{pn, lr, "my photo.jpg", "it's \"b\".tif"};
}

void TestLauncher::handsFilesToMainProgram()
{
    QFETCH(QStringList, launcherArgs);
    QFETCH(QStringList, mainArgs);
    Installation install(kRecorder);
    // The recorder is still running or not yet started when this returns, so the 0 is the
    // launcher's own status.
    QCOMPARE(install.run(launcherArgs), 0);
    // The launcher has ended; the main program stays until its folder goes.
    QTRY_VERIFY_WITH_TIMEOUT(install.recorded(), 30000);
    QCOMPARE(install.recordedArguments(), mainArgs);
}

void TestLauncher::filesAfterStartArePassedOnce()
{
    RecordingHost host;
    host.program = QStringLiteral("/opt/lnvo3/bin/OrvaneLineavo3");
    AuxApplicationDelegate delegate(host);
    delegate.initDelegate({QStringLiteral("a.jpg")});
    // Only b.jpg is new: a.jpg is already in the list and the null string counts as empty.
    delegate.openFiles({QStringLiteral("b.jpg"), QStringLiteral("a.jpg"), QString()});
    QCOMPARE(delegate.applicationDidFinishLaunching(), 0);
    QCOMPARE(host.started, (QStringList{"--plugin-name", "lightroom", "a.jpg", "b.jpg"}));
    QVERIFY(!host.hidden);
    QVERIFY(host.alerts.isEmpty());
}

void TestLauncher::failedStartIsShownAndStillEndsWithZero_data()
{
    QTest::addColumn<QByteArray>("mainProgram");
    QTest::addColumn<int>("permissions");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray() << int(QFile::ExeOwner) << QStringLiteral("is not installed");
    QTest::newRow("not executable") << QByteArray("#!/bin/sh\n") << 0 << QStringLiteral("is not installed");
    // This file passes the check in mainProgramPath, so the failure comes from the spawn, which
    // cannot find the interpreter. In the two rows before it the path comes back empty and no
    // start is tried.
    QTest::newRow("cannot run") << QByteArray("#!/nonexistent/interpreter\n") << int(QFile::ExeOwner)
                                << QStringLiteral("could not be started");
}

void TestLauncher::failedStartIsShownAndStillEndsWithZero()
{
    QFETCH(QByteArray, mainProgram);
    QFETCH(int, permissions);
    QFETCH(QString, message);
    Installation install(mainProgram, QFile::Permissions(permissions));
    QByteArray errors;
    QCOMPARE(install.run({QStringLiteral("a.jpg")}, &errors), 0);
    QVERIFY2(QString::fromLocal8Bit(errors).contains(message), errors.constData());
    QVERIFY(!install.recorded());

    // In-process, where the system log line is seen.
    RecordingHost host;
    // Matters only in the "cannot run" row, the one where program is not empty. The delegate shows
    // one alert in every row but writes the log line only when the path is empty.
    host.startResult = false;
    host.program = LauncherHost(install.dir.path()).mainProgramPath();
    AuxApplicationDelegate delegate(host);
    QCOMPARE(delegate.applicationDidFinishLaunching(), 0);
    QCOMPARE(host.alerts.size(), 1);
    const QStringList logLines = host.program.isEmpty()
        ? QStringList{"Error looking for appp bundle with ID: com.orvane.lnvo3.standalone"} : QStringList();
    QCOMPARE(host.logLines, logLines);
}

void TestLauncher::realProgramEndsHiddenWithFive()
{
    Installation install(kWrapper);
    // No arguments lead to the hidden start with --terminate-app=true. The launcher's status stays
    // 0 whatever the main program returns; that status is read from the record, trimmed because
    // echo adds a newline.
    QCOMPARE(install.run({}, nullptr, true), 0);
    QTRY_VERIFY_WITH_TIMEOUT(install.recorded(), 120000);
    QCOMPARE(readAll(install.record).trimmed(), QStringLiteral("5"));
}

// On a display, Qt picks the platform plug-in as for every other program:
// nothing is said about a missing one, and the main program is not told one.
void TestLauncher::platformIsLeftToQt()
{
    Installation install(kPlatformRecorder);
    QByteArray errors;
    QCOMPARE(install.run({QStringLiteral("--start-standalone")}, &errors, true), 0);
    QTRY_VERIFY_WITH_TIMEOUT(install.recorded(), 30000);
    QVERIFY2(!errors.contains("Could not find the Qt platform plugin"), errors.constData());
    // The script prints "unset" only if the variable does not exist; an empty one would print
    // nothing. The test therefore has to be run without QT_QPA_PLATFORM in its environment, as
    // run() adds none when a display is asked for.
    QCOMPARE(readAll(install.record), QStringLiteral("unset"));
}

void TestLauncher::alertWindow()
{
    QScopedPointer<QMessageBox> box(
        LauncherHost::createAlert(QStringLiteral("Orvane Lineavo 3 is not installed.")));
    // show() returns at once, whereas exec() would block until somebody closed the box.
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.data()));
    QCOMPARE(box->informativeText(), QStringLiteral("Orvane Lineavo 3 is not installed."));
    const QString folder = qEnvironmentVariable("LNVO3_BUILD_DIR") + QStringLiteral("/tests/screenshots");
    // Saving the image does not create folders, so the path has to exist first.
    QDir().mkpath(folder);
    QVERIFY(box->grab().save(folder + QStringLiteral("/launcher_alert.png")));
}

QTEST_MAIN(TestLauncher)
#include "tst_launcher.moc"
