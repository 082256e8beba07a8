// The machine information: the log block from a fixture /proc and /sys, the
// real machine's reading, and the screens in device pixels.
#include "HardwareCollector.h"

#include "RecordingLogger.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <cstdio>

namespace {

// Creates the missing parent folders first, so a path several levels deep can be written straight
// into an empty temporary folder. True only when the file opened and every byte was accepted; a
// failed write gives -1, which never equals the size.
bool writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

QString displayLines(const HardwareDisplayInfo &display, int k)
{
    return QStringLiteral("Display #%1:\nSYS_Display_Model: %2\nSYS_Display_Width: %3\nSYS_Display_Height: %4\n"
                          "SYS_Display_Resolution: %5\nSYS_Display_PixelDensity: %6\n")
        .arg(k)
        .arg(display.model)
        .arg(display.width)
        .arg(display.height)
        .arg(QString::number(display.resolution, 'g', 6), QString::number(display.pixelDensity, 'g', 6));
}

// An X server of the test's own, as the test runner starts one: Xvfb takes
// the first free display itself (-displayfd, here its standard output) and
// admits only clients with its cookie. It ends with the test, and with the
// test's process where setpriv is there to tie it.
class XServer
{
public:
    // Asks the server to end and kills it only after ten seconds without success. This runs before
    // the members are destroyed, so the cookie file is still there while the server shuts down.
    ~XServer()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(10000);
        }
    }

    // The order matters: the cookie file must exist before the server is launched with -auth, but
    // the display number is known only once the server has reported it. Hence one cookie entry
    // before the launch and a second after it. On failure the reason is in *error, which must not
    // be null.
    bool start(const QString &screen, QString *error)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xauth = QStandardPaths::findExecutable(QStringLiteral("xauth"));
        if (xvfb.isEmpty() || xauth.isEmpty() || !m_folder.isValid()) {
            *error = QStringLiteral("Xvfb and xauth are needed, and a temporary folder");
            return false;
        }
        m_authority = m_folder.filePath(QStringLiteral("Xauthority"));
        // Sixteen bytes are filled as four 32-bit random numbers, then written as 32 hexadecimal
        // digits, the form xauth takes.
        QByteArray cookie(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(cookie.data()), 4);
        m_cookie = QString::fromLatin1(cookie.toHex());
        // The server reads its cookie from any entry; clients look theirs up by display.
        if (!addCookie(xauth, QStringLiteral(":0"), error))
            return false;
        QStringList arguments = {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                 QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                 QStringLiteral("-auth"), m_authority};
        QString program = xvfb;
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (!setpriv.isEmpty()) {
            // Prepending puts the words in reverse, so the command becomes "setpriv --pdeathsig
            // TERM Xvfb -displayfd 1 ...". setpriv replaces itself with Xvfb, so m_server still
            // controls the server process itself.
            arguments.prepend(xvfb);
            arguments.prepend(QStringLiteral("TERM"));
            arguments.prepend(QStringLiteral("--pdeathsig"));
            program = setpriv;
        }
        m_server.start(program, arguments);
        QByteArray number;
        QElapsedTimer waited;
        waited.start();
        // The number may arrive in pieces, and the line feed marks its end. Waiting in slices of
        // 100 ms lets the loop notice a server that has exited instead of using up the whole
        // minute.
        while (!number.contains('\n') && waited.elapsed() < 60000 && m_server.state() != QProcess::NotRunning) {
            m_server.waitForReadyRead(100);
            number += m_server.readAllStandardOutput();
        }
        number = number.trimmed();
        if (number.isEmpty()) {
            *error = QStringLiteral("the X server did not start: ") + QString::fromLocal8Bit(m_server.readAllStandardError());
            return false;
        }
        // "99\n" from the server becomes the display name ":99".
        m_display = QLatin1Char(':') + QString::fromLatin1(number);
        return addCookie(xauth, m_display, error);
    }

    // Empty until start() has read the server's number.
    QString display() const { return m_display; }
    QString authority() const { return m_authority; }

private:
    // Needs m_authority and m_cookie to be set. The "." is xauth's short form for the
    // MIT-MAGIC-COOKIE-1 protocol. The exit status is tested before the code because the code
    // means nothing after a crash.
    bool addCookie(const QString &xauth, const QString &display, QString *error)
    {
        QProcess add;
        add.start(xauth, {QStringLiteral("-q"), QStringLiteral("-f"), m_authority, QStringLiteral("add"), display,
                          QStringLiteral("."), m_cookie});
        if (add.waitForFinished(30000) && add.exitStatus() == QProcess::NormalExit && add.exitCode() == 0)
            return true;
        *error = QStringLiteral("xauth did not add the cookie for %1: %2")
                     .arg(display, QString::fromLocal8Bit(add.readAllStandardError()));
        return false;
    }

    // Declared before m_server and therefore destroyed after it; the folder and the cookie file in
    // it are deleted at that point.
    QTemporaryDir m_folder;
    QProcess m_server;
    QString m_authority;
    QString m_cookie;
    QString m_display;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before each test
// function.
class tst_hardwareInfo : public QObject
{
    Q_OBJECT

private:
    // Shared by all the tests, so init() empties it to keep one test's lines out of the next one's
    // counts.
    CRecordingLogger m_logger;

private slots:
    void init() { m_logger.clear(); }

    void logBlockFromFixture()
    {
        QTemporaryDir root;
        // The two processors differ on purpose: the block must show the first one's model and its
        // 2600 MHz as 2.6 GHz.
        QVERIFY(writeFile(root.filePath("proc/cpuinfo"),
                          "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7 CPU @ 2.60GHz\n"
                          "cpu MHz\t\t: 2600.000\n\nprocessor\t: 1\nmodel name\t: other\ncpu MHz\t\t: 800.0\n"));
        // Exactly 16 GiB of memory, one KiB less than 8 GiB of swap.
        QVERIFY(writeFile(root.filePath("proc/meminfo"),
                          "MemTotal:       16777216 kB\nMemFree:         1000 kB\nSwapTotal:       8388607 kB\n"));
        // The driver and PCI id together give the model "i915 8086:3E92". The cards below have no
        // uevent file and fall back to their folder names.
        QVERIFY(writeFile(root.filePath("sys/class/drm/card0/device/uevent"),
                          "DRIVER=i915\nPCI_CLASS=30000\nPCI_ID=8086:3E92\n"));
        // A connector and a render node must not count as graphics processors, which leaves three
        // cards. card10 sorts before card2 as text, so the expected order proves that the cards
        // are sorted by number.
        QVERIFY(QDir().mkpath(root.filePath("sys/class/drm/card0-HDMI-A-1")));
        QVERIFY(QDir().mkpath(root.filePath("sys/class/drm/card10")));
        QVERIFY(QDir().mkpath(root.filePath("sys/class/drm/card2")));
        QVERIFY(QDir().mkpath(root.filePath("sys/class/drm/renderD128")));

        CLinuxHardwareInfo reader(root.path());
        reader.collect();
        const QStringList blocks = m_logger.linesStartingWith(QStringLiteral("D Hardware Info: \n"));
        QCOMPARE(blocks.size(), 1);

        // Sizes are rounded down: 16777216 / 1048576 is 16, while 8388607 / 1048576 is just under
        // 8 and gives 7. System version, architecture, language and processor count belong to the
        // running machine, not the fixture, so they are filled in here.
        QString expected = QStringLiteral(
            "D Hardware Info: \n"
            "-----------Hardware Info begin--------------\n"
            "SYS_Platform: Linux\n"
            "SYS_Version: %1\n"
            "SYS_Architecture: %2\n"
            "SYS_Language: %3\n"
            "SYS_CPU_Model: Intel(R) Core(TM) i7 CPU @ 2.60GHz\n"
            "SYS_CPU_Speed: 2.6\n"
            "SYS_CPU_Count: %4\n"
            "SYS_Memory_Size: 16\n"
            "SYS_Swap_Size: 7\n"
            "SYS_OpenCL_Available: false\n"
            "Number of GPUs found: 3\n"
            "GPU #1:\nSYS_GPU_Model: i915 8086:3E92\nSYS_GPU_OpenCL_Version: \nSYS_GPU_Memory: 0\nSYS_GPU_PerfRank: 0\n"
            "GPU #2:\nSYS_GPU_Model: card2\nSYS_GPU_OpenCL_Version: \nSYS_GPU_Memory: 0\nSYS_GPU_PerfRank: 0\n"
            "GPU #3:\nSYS_GPU_Model: card10\nSYS_GPU_OpenCL_Version: \nSYS_GPU_Memory: 0\nSYS_GPU_PerfRank: 0\n"
            "Number of displays found: 1\n")
                               .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(),
                                    QLocale::system().name())
                               .arg(reader.cpuCount());
        expected += displayLines(reader.displays().first(), 1);
        expected += QStringLiteral("-----------Hardware Info end--------------");
        QCOMPARE(blocks.first(), expected);
    }

    // With an empty root, texts are empty and numbers zero, yet one display is still listed,
    // because screens come from the GUI library and not from the root folder.
    void missingFilesGiveEmptyValues()
    {
        QTemporaryDir root;
        CLinuxHardwareInfo reader(root.path());
        reader.collect();
        QCOMPARE(reader.cpuModel(), QString());
        QCOMPARE(reader.cpuSpeed(), 0.0f);
        QCOMPARE(reader.memorySize(), 0);
        QVERIFY(reader.gpus().isEmpty());
        const QString block = m_logger.linesStartingWith(QStringLiteral("D Hardware Info")).value(0);
        QVERIFY(block.contains(QLatin1String("\nSYS_CPU_Model: \nSYS_CPU_Speed: 0\n")));
        QVERIFY(block.contains(QLatin1String("\nNumber of GPUs found: 0\nNumber of displays found: 1\n")));
    }

    // The collector is one object per process, so this test needs to be the first to call its
    // collect(); the other tests use readers of their own.
    void collectorReadsThisMachineOnce()
    {
        HardwareCollector &collector = HardwareCollector::instance();
        QSignalSpy finished(&collector, &HardwareCollector::finished);
        QVERIFY(!collector.isFinished());
        collector.collect();
        QVERIFY(collector.isFinished());
        QCOMPARE(finished.count(), 1);
        const ComputerData data = collector.computerData();
        QCOMPARE(data.platform, QStringLiteral("Linux"));
        QVERIFY(data.cpuCount > 0);
        QVERIFY(data.memorySize > 0 || QFile::exists("/proc/meminfo") == false);
        QCOMPARE(data.displays.size(), 1);
        // The left side is in device pixels and the right in logical ones, so they agree at a
        // pixel ratio of 1.
        QCOMPARE(data.displays.first().width, QGuiApplication::primaryScreen()->size().width());
        QCOMPARE(m_logger.count(QStringLiteral("Number of displays found: 1")), 1);

        // A second collect() must neither signal nor log again.
        m_logger.clear();
        collector.collect();
        QCOMPARE(finished.count(), 1);
        QVERIFY(m_logger.lines().isEmpty());
    }

    // A 2880 x 1800 screen scaled by 2 is 1440 x 900 logical pixels; the
    // description gives it in device pixels.
    void scaledScreenInDevicePixels()
    {
        // Declared before the child process, so the server outlives it on every way out.
        XServer server;
        QString error;
        QVERIFY2(server.start(QStringLiteral("2880x1800x24"), &error), qPrintable(error));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        // An inherited platform choice, such as offscreen, would keep the child away from the X
        // server.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("DISPLAY"), server.display());
        env.insert(QStringLiteral("XAUTHORITY"), server.authority());
        child.setProcessEnvironment(env);
        // The scale factor takes effect when the GUI application is created, so this same program
        // is run again with the changed environment.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-displays")});
        QVERIFY2(child.waitForFinished(60000), qPrintable(QString::fromUtf8(child.readAllStandardError())));
        QVERIFY2(child.exitCode() == 0, qPrintable(QString::fromUtf8(child.readAllStandardError())));
        // Count, width, height and pixel ratio. The ratio of 2 shows that scaling was really on;
        // without it an unscaled screen would give the same 2880 x 1800.
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), QStringLiteral("1 2880 1800 2"));
    }
};

int main(int argc, char *argv[])
{
    // Handled before Qt Test sees the arguments, since this option is not one of its own.
    if (argc == 2 && qstrcmp(argv[1], "--print-displays") == 0) {
        QGuiApplication application(argc, argv);
        // Built after the application object, because the screens are taken at construction.
        // displays() is used here without collect().
        CLinuxHardwareInfo reader;
        const QList<HardwareDisplayInfo> displays = reader.displays();
        std::printf("%d %d %d %g\n", int(displays.size()), displays.value(0).width, displays.value(0).height,
                    QGuiApplication::primaryScreen()->devicePixelRatio());
        return 0;
    }
    QGuiApplication application(argc, argv);
    tst_hardwareInfo test;
    // The result is nonzero when a test failed, which makes it the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hardwareInfo.moc"
