// How long the saver stays: a minute after its last file, and for ever
// before its first command. Kept apart from the other saver tests, which it
// would hold up for two minutes.

#include "SaverDriver.h"

#include <csignal>

using namespace SaverDriver;

// Runs two saver processes side by side: one driven through the fixture, the other started with
// its own home directory and sent nothing. The driven one gets a cancel command, then a file just
// before a minute has passed, and has to exit by itself about a minute after that file. The other
// has to be running still at the end. Both timers start at an observed zero progress reply, so the
// order of sending, waiting and timing matters.
class TestSaverLifetime : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Cmd::registerCommandFactories(); }
    void init() { m_driver.setUpDriver(); }
    void cleanup() { QVERIFY(m_driver.tearDownDriver()); }

    void idleQuitAMinuteAfterTheLastFile();

private:
    bool zerosSince(int from) const
    {
        // The caller passes the reply count taken before its command, so an earlier zero reply is
        // not mistaken for the new one.
        return m_driver.indexOf([](const Reply &r) { return r.isProgress(0, 0); }, from) >= 0;
    }

    CSaverFixture m_driver;
};

void TestSaverLifetime::idleQuitAMinuteAfterTheLastFile()
{
    // A saver of another home, which never hears a command, meanwhile.
    QTemporaryDir otherHome;
    QVERIFY(otherHome.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), otherHome.path());
    // These variables take precedence over HOME in the XDG lookup, so changing HOME alone could
    // leave both savers sharing directories.
    for (const char *xdg : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        environment.insert(QString::fromLatin1(xdg), otherHome.filePath(QString::fromLatin1(xdg)));
    QProcess untouched;
    untouched.setProcessEnvironment(environment);
    untouched.setProcessChannelMode(QProcess::ForwardedChannels);
    untouched.start(QStringLiteral(LNVO3_SAVER), QStringList());
    QVERIFY(untouched.waitForStarted(kWaitMs));

    QVERIFY(m_driver.startSaver());
    const QString photo = writePhoto(m_driver.m_dir->filePath(QStringLiteral("in.jpg")), 64, 48);
    m_driver.send(Cmd::CCancelPendingTasksCommand());
    QVERIFY(waitUntil([this] { return zerosSince(0); }));
    QElapsedTimer sinceCancel;
    sinceCancel.start();

    // A file 59 s after the cancel starts the minute again.
    QTest::qWait(int(59000 - sinceCancel.elapsed()));
    QCOMPARE(m_driver.m_saver->state(), QProcess::Running);
    const int from = m_driver.m_exchange->replies.size();
    m_driver.send(fileCommand(photo, m_driver.m_dir->filePath(QStringLiteral("out.jpg"))));
    QVERIFY(m_driver.finishedCount(1));
    QCOMPARE(m_driver.finished().first().code(), 0);
    QVERIFY(waitUntil([&] { return zerosSince(from); }));
    QElapsedTimer sinceLastFile;
    sinceLastFile.start();

    // This is 62 s after the cancel but only about 3 s after the file: a minute counted from the
    // cancel would have ended already.
    QTest::qWait(int(62000 - sinceCancel.elapsed()));
    QCOMPARE(m_driver.m_saver->state(), QProcess::Running);
    QVERIFY(m_driver.saverExited(65000));
    const qint64 idle = sinceLastFile.elapsed();
    QVERIFY2(idle >= 58000 && idle <= 62000, qPrintable(QString::number(idle)));
    QCOMPARE(m_driver.m_saver->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_driver.m_saver->exitCode(), 0);
    QCOMPARE(stored(kFlagKey).toString(), QStringLiteral("finished"));

    QCOMPARE(untouched.state(), QProcess::Running);
    ::kill(pid_t(untouched.processId()), SIGTERM);
    // SIGTERM has to lead to an orderly end with exit code 0.
    QVERIFY(untouched.waitForFinished(kWaitMs));
    QCOMPARE(untouched.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestSaverLifetime)
#include "tst_saverLifetime.moc"
