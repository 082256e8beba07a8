/*
 * Tests how a running program takes over command-line arguments from another process through a
 * local socket. A handler started without arguments listens and announces a token; the sender
 * writes the arguments, one per line, to a file named after the token and replies with its path;
 * the handler checks the file, filters the options and keeps the rest. Both ends run in one thread
 * here, so each wait has to turn the event loop or the handler could not answer. The socket and
 * folder paths come from the handler's static functions, and the last tests call its filter
 * directly.
 */
#include "ApplicationParametersHandler.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>
#include <QtTest/QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Arrays rather than literals, because argv is made of pointers to writable characters.
char g_program[] = "lnvo3";
char g_argument[] = "a.jpg";

// The sending side as a host plug-in performs it: take the token from the
// announcement, write the arguments file, name it in the reply.
class CTestSender
{
public:
    bool connectAndTakeToken()
    {
        m_socket.connectToServer(CApplicationParametersHandler_Abstract::handOverSocketPath());
        if (!m_socket.waitForConnected(2000))
            return false;
        // The program answers from its event loop, which QTRY keeps turning.
        QElapsedTimer timer;
        timer.start();
        // The two calls serve the two ends: processEvents lets the handler accept the connection
        // and send, and waitForReadyRead fetches the bytes for this socket. After 5 seconds the
        // line read is empty and the prefix check fails.
        while (!m_socket.canReadLine() && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            m_socket.waitForReadyRead(10);
        }
        const QByteArray line = m_socket.readLine().trimmed();
        if (!line.startsWith("APP_CAN_HANDLE_CMD_LINE_ARGSlnvo3 "))
            return false;
        // The token is all that follows the first space. The length check below stops a cut or
        // missing token here, before it is used as a file name.
        m_token = QString::fromLatin1(line.mid(line.indexOf(' ') + 1));
        return m_token.size() == 36;
    }

    QString argumentsPath() const
    {
        return CApplicationParametersHandler_Abstract::handOverFolder() + QLatin1Char('/') + m_token;
    }

    static bool writeArguments(const QString &path, const QStringList &arguments)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        // Every argument ends with a newline, the last one too. The file is closed on return, so
        // it is complete before nameFile() tells the handler about it.
        for (const QString &argument : arguments)
            file.write(argument.toUtf8() + '\n');
        return true;
    }

    void nameFile(const QString &path)
    {
        // The newline ends the message, and the path goes out as plain UTF-8 without quoting.
        // flush() starts the sending without waiting for the event loop.
        m_socket.write("CMD_LINE_ARGSlnvo3 " + path.toUtf8() + '\n');
        m_socket.flush();
    }

    // Empty until connectAndTakeToken() has succeeded; argumentsPath() is of use only after that.
    QString m_token;
    QLocalSocket m_socket;
};

struct CHandler : CApplicationParametersHandler_Abstract
{
    // With argc 1 the handler sees the program name alone and listens. With 2 it also sees "a.jpg"
    // and counts as started with work of its own.
    explicit CHandler(int argc = 1)
        : CApplicationParametersHandler_Abstract(argc, argv())
    {
    }
    static char **argv()
    {
        // Static, so the pointers stay valid for as long as a handler may look at them.
        static char *values[] = {g_program, g_argument, nullptr};
        return values;
    }
};

} // namespace

class TestApplicationParametersHandler : public QObject
{
    Q_OBJECT
private slots:
    void startedWithArgumentsDoesNotListen()
    {
        CHandler handler(2);
        QVERIFY(!QFile::exists(CApplicationParametersHandler_Abstract::handOverSocketPath()));
        // Arguments from its own command line don't count as received ones.
        QVERIFY(handler.receivedArguments().isEmpty());
    }

    void fourLinesOfAHostPlugInArrive()
    {
        CHandler handler;
        CTestSender sender;
        QVERIFY(sender.connectAndTakeToken());
        // The last path holds a space and a letter outside ASCII: one line is one argument, so
        // neither needs quoting.
        const QStringList arguments{QStringLiteral("--plugin-name"), QStringLiteral("aperture"),
                                    QStringLiteral("--process-image"), QStringLiteral("/photos/Été 1.tif")};
        QVERIFY(CTestSender::writeArguments(sender.argumentsPath(), arguments));
        sender.nameFile(sender.argumentsPath());
        QTRY_VERIFY(!handler.receivedArguments().isEmpty());
        // The program's own path is put in front, which gives the list the shape of a normal argv.
        QCOMPARE(handler.receivedArguments(), QStringList{QCoreApplication::applicationFilePath()} + arguments);
        // An accepted file is removed once it has been read.
        QVERIFY(!QFile::exists(sender.argumentsPath()));
        // One file per listener: the socket is gone.
        QTRY_VERIFY(!QFile::exists(CApplicationParametersHandler_Abstract::handOverSocketPath()));
    }

    // A runtime folder too long for the socket's path (sun_path holds 107
    // bytes): the program listens in a short private stand-in instead, passes
    // over one that was planted, and the hand-over arrives.
    void longRuntimeFolderStillTakesTheHandOver_data()
    {
        QTest::addColumn<int>("length"); // of the runtime folder's path
        QTest::addColumn<bool>("planted"); // the stand-in's name made a link to a folder open to all
        QTest::newRow("74 bytes") << 74 << false;
        QTest::newRow("100 bytes") << 100 << false;
        QTest::newRow("stand-in planted") << 80 << true;
    }
    void longRuntimeFolderStillTakesTheHandOver()
    {
        QFETCH(int, length);
        QFETCH(bool, planted);
        // A short root of its own, whatever the temporary folder: the rows'
        // lengths count from it, and the stand-in made in the temporary
        // folder must leave room for the socket.
        QTemporaryDir scratch(QStringLiteral("/tmp/l3-XXXXXX"));
        QVERIFY(scratch.isValid());
        const QString temp = scratch.filePath(QStringLiteral("t"));
        QVERIFY(QDir().mkpath(temp));
        const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));
        // The guards put the environment back even when a failing check returns early. Being
        // declared after `scratch`, they run before its folder is deleted.
        const auto restoreTemp = qScopeGuard([hadTemp, &savedTemp]() {
            if (hadTemp)
                qputenv("TMPDIR", savedTemp);
            else
                qunsetenv("TMPDIR");
        });
        const QString base = scratch.filePath(QStringLiteral("run"));
        QVERIFY(base.size() < length);
        // Pads the path to the exact length of the row: "/tmp/l3-XXXXXX/run" has 18 characters, so
        // the row with 80 adds 62 times "r".
        const QString runtime = base + QString(length - base.size(), QLatin1Char('r'));
        QVERIFY(QDir().mkpath(runtime));
        // Access for the owner alone, as is required of an XDG runtime folder.
        QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        const auto restore = qScopeGuard([&savedRuntime]() { qputenv("XDG_RUNTIME_DIR", savedRuntime); });
        // Builds the expected name independently of the handler: the temporary folder, "/lnvo3-",
        // the effective user id, "-" and the first 8 hex digits of the SHA-1 of the runtime path.
        // User 1000 gets "lnvo3-1000-" and 8 digits, and another runtime folder gives another
        // name.
        const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(runtime), QCryptographicHash::Sha1);
        const QString standIn = QDir::tempPath() + QStringLiteral("/lnvo3-") + QString::number(geteuid())
                                + QLatin1Char('-') + QString::fromLatin1(hash.toHex().left(8));
        const QString open = scratch.filePath(QStringLiteral("open"));
        if (planted) {
            QVERIFY(QDir().mkpath(open));
            // An explicit chmod, because the umask would take bits away from the mode mkpath()
            // asks for.
            QCOMPARE(chmod(QFile::encodeName(open).constData(), 0777), 0);
            QVERIFY(QFile::link(open, standIn));
        }
        const QString folder = CApplicationParametersHandler_Abstract::handOverFolder();
        {
            CHandler handler;
            CTestSender sender;
            QVERIFY(sender.connectAndTakeToken());
            QVERIFY(CTestSender::writeArguments(sender.argumentsPath(), {QStringLiteral("a.jpg")}));
            sender.nameFile(sender.argumentsPath());
            QTRY_COMPARE(handler.receivedArguments(),
                         (QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("a.jpg")}));
        }
        // Compares the beginning only, because with the name taken by a link the handler has to
        // choose a different one. isDir() follows links, so the link check is needed beside it.
        QVERIFY2(folder.startsWith(standIn) && QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink(),
                 qPrintable(folder));
        struct stat st{};
        QCOMPARE(stat(QFile::encodeName(folder).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        if (planted) {
            // Nothing may have been created through the link. QDir::System makes the listing
            // include sockets, which it would otherwise leave out.
            QCOMPARE(QDir(open).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList());
            // Removes the link itself, not the folder it points to.
            QVERIFY(QFile::remove(standIn));
        }
        QDir(folder).removeRecursively();
    }

    void scriptOptionsAreRefused()
    {
        CHandler handler;
        CTestSender sender;
        QVERIFY(sender.connectAndTakeToken());
        // "--script" and "--mkcrm" must go together with the value after them, while
        // "--script-timeout=1" carries its value inside. "--plugin-name" with its value and the
        // file remain, in their order.
        QVERIFY(CTestSender::writeArguments(
            sender.argumentsPath(),
            {QStringLiteral("--script"), QStringLiteral("/tmp/evil.js"), QStringLiteral("--plugin-name"),
             QStringLiteral("aperture"), QStringLiteral("--script-timeout=1"), QStringLiteral("--mkcrm"),
             QStringLiteral("true"), QStringLiteral("a.jpg")}));
        sender.nameFile(sender.argumentsPath());
        QTRY_VERIFY(!handler.receivedArguments().isEmpty());
        QCOMPARE(handler.receivedArguments(),
                 (QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--plugin-name"),
                              QStringLiteral("aperture"), QStringLiteral("a.jpg")}));
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("symbolic link") << "symlink";
        QTest::newRow("file of another user") << "foreign";
        QTest::newRow("not the announced token") << "wrong token";
        QTest::newRow("outside the runtime folder") << "elsewhere";
    }

    // A refused file is left alone and a later correct one is still taken.
    void refusedFiles()
    {
        QFETCH(QString, kind);
        CHandler handler;
        CTestSender sender;
        QVERIFY(sender.connectAndTakeToken());
        const QString folder = CApplicationParametersHandler_Abstract::handOverFolder();
        // Lies in the right folder under a name that is not the token. The rows make their wrong
        // file from it, so that each breaks one rule.
        const QString real = folder + QStringLiteral("/real-arguments");
        QVERIFY(CTestSender::writeArguments(real, {QStringLiteral("--plugin-name"), QStringLiteral("evil")}));
        QString named = sender.argumentsPath();
        QTemporaryDir elsewhere;
        if (kind == QLatin1String("symlink")) {
            QVERIFY(QFile::link(real, named));
        } else if (kind == QLatin1String("foreign")) {
            // Giving a file to another user takes root's rights, so the row is skipped for anyone
            // else.
            if (geteuid() != 0)
                QSKIP("only root can make a file of another user");
            QVERIFY(QFile::rename(real, named));
            QCOMPARE(chown(QFile::encodeName(named).constData(), 65534, 65534), 0);
        } else if (kind == QLatin1String("wrong token")) {
            named = real;
        } else {
            // The right file name in the wrong folder: the token alone must not be enough.
            named = elsewhere.path() + QLatin1Char('/') + sender.m_token;
            QVERIFY(QFile::copy(real, named));
        }
        sender.nameFile(named);
        // The handler hangs up on a refusal. Waiting for that shows the decision has been made; an
        // empty result before it would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(sender.m_socket.state() == QLocalSocket::UnconnectedState, 5000);
        QVERIFY(handler.receivedArguments().isEmpty());
        // exists() follows a link to its target, so the second test accepts the link itself as
        // still being there.
        QVERIFY(QFileInfo(named).exists() || QFileInfo(named).isSymLink());
        QFile::remove(named);

        CTestSender second;
        // A new connection has to read its own announcement; the second sender uses the token it
        // was given there.
        QVERIFY(second.connectAndTakeToken());
        QVERIFY(CTestSender::writeArguments(second.argumentsPath(), {QStringLiteral("b.jpg")}));
        second.nameFile(second.argumentsPath());
        QTRY_COMPARE(handler.receivedArguments(),
                     (QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("b.jpg")}));
    }

    void nothingIsTakenAfterProcessing()
    {
        CHandler handler;
        // Once the program has dealt with its arguments the handler stops listening, so a late
        // sender can't connect.
        handler.onArgumentsProcessed();
        QLocalSocket socket;
        socket.connectToServer(CApplicationParametersHandler_Abstract::handOverSocketPath());
        QVERIFY(!socket.waitForConnected(500));
    }

    void emptyPiecesAreDropped()
    {
        CHandler handler;
        CTestSender sender;
        QVERIFY(sender.connectAndTakeToken());
        QFile file(sender.argumentsPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The empty line in the middle is dropped, and the last argument counts although no
        // newline ends it.
        file.write("first\n\nlast");
        file.close();
        sender.nameFile(sender.argumentsPath());
        QTRY_COMPARE(handler.receivedArguments(),
                     (QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("first"),
                                  QStringLiteral("last")}));
    }

    void handedOverArguments_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("files and host options")
            << QStringList{"--plugin-name=aperture", "--exit-code-file", "/tmp/code", "--batch-mode", "true",
                           "--session", "s1", "--select-preset", "p", "x.tif"}
            << QStringList{"--plugin-name=aperture", "--exit-code-file", "/tmp/code", "--batch-mode", "true",
                           "--session", "s1", "--select-preset", "p", "x.tif"};
        // The value is part of the option, so the file after it must not be taken for one.
        QTest::newRow("script with inline value")
            << QStringList{"--script=/tmp/a.js", "x.tif"} << QStringList{"x.tif"};
        // Each refused option takes its value along: "true" and the path would otherwise be left
        // over as if they were files.
        QTest::newRow("other options with values")
            << QStringList{"--terminate-app", "true", "--app-result-xml-file-path", "/tmp/r.xml", "y.jpg"}
            << QStringList{"y.jpg"};
        // What follows starts with "--", so it is an option of its own and not the value of
        // "--mkcrm".
        QTest::newRow("refused option without value")
            << QStringList{"--mkcrm", "--plugin-name", "aperture"} << QStringList{"--plugin-name", "aperture"};
        // An option that isn't known is dropped alone, since nothing tells whether it has a value;
        // "z.jpg" stays.
        QTest::newRow("unknown option") << QStringList{"--scriptx", "z.jpg"} << QStringList{"z.jpg"};
        // Only "--" starts an option, as for the program's parser.
        QTest::newRow("option without dashes")
            << QStringList{"-xscript", "/tmp/a.jpg", "q.jpg"} << QStringList{"-xscript", "/tmp/a.jpg", "q.jpg"};
        // "--script" can't be the value of "--batch-mode", which is dropped for lack of one.
        // "--script" then goes with "a.js", and nothing is left.
        QTest::newRow("allowed option left without value")
            << QStringList{"--batch-mode", "--script", "a.js"} << QStringList{};
        // Kept, "--session" would take the file as its value.
        QTest::newRow("file after a refused option")
            << QStringList{"--session", "--script=/x.js", "/tmp/a.jpg"} << QStringList{"/tmp/a.jpg"};
    }

    void handedOverArguments()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, kept);
        QCOMPARE(CApplicationParametersHandler_Abstract::handedOverArguments(given), kept);
    }
};

// A QCoreApplication is enough for sockets and the event loop, so these tests run without a
// display.
QTEST_GUILESS_MAIN(TestApplicationParametersHandler)
#include "tst_applicationParametersHandler.moc"
