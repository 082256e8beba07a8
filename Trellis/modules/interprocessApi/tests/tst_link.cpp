// The link between two real processes on 127.0.0.1: this test drives the
// main program's end ("Orvane Lineavo 3"); ipcTestPeer plays the image saver
// ("ImageSaverDaemon") and sends every message back to its sender.

#include "ApplicationCommand.h"
#include "DataExchange.h"
#include "FileCommands.h"
#include "JSonProtocolData.h"
#include "RecordingLogger.h"
#include "ReportCommands.h"
#include "Settings.h"
#include "TcpFrameParser.h"
#include "TcpSessionSecret.h"
#include "TcpSocketFactory.h"
#include "TransportGate.h"

#include <OrvaneFramework/Value.h>

#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <sys/stat.h>

#include <memory>

using namespace IPC;
namespace Cmd = ApplicationCommand;

namespace {

// Both ids go into the settings keys for port and secret, so each process keeps its own pair in
// the shared store. The driver's factory is also made with kDriver.
const QString kDriver = QStringLiteral("Orvane Lineavo 3");
const QString kPeer = QStringLiteral("ImageSaverDaemon");
// An upper limit in milliseconds. The waits poll or listen for a signal and end early, so only a
// failing run takes this long.
constexpr int kWaitMs = 15000;

// A copy of one command, so that a test can compare it later without holding on to the command
// pointer the signal carried.
struct Received
{
    QString id;
    QVariantMap parameters;
};

// The main program's end, as the saving client makes it: it takes commands
// from `acceptedSender` only.
class CDriverExchange : public Orvane_IPC_Protocol::CDataExchange
{
public:
    CDriverExchange()
    {
        // Connected directly, so the copy is complete before the emitting code goes on; the slot
        // does not keep the pointer after it returns.
        connect(this, &CDataExchange::newCommandRecieved, this,
                [this](const Cmd::CApplicationCommand *command) {
                    Received r;
                    r.id = command->message()->id();
                    for (const QString &key : command->message()->keys())
                        r.parameters.insert(key, command->message()->value(key));
                    received.append(r);
                },
                Qt::DirectConnection);
    }
    // Counts every question, whether the answer is yes or no. A test can therefore wait for the
    // arrival of a message that must not become a command.
    bool registerSender(const QString &senderId) override
    {
        ++registeredSenders;
        return senderId == acceptedSender;
    }

    QString acceptedSender = kPeer;
    int registeredSenders = 0;
    QList<Received> received;
};

// Binds the port on loopback for a moment. The probe is closed when the function returns, which
// leaves the port to the caller.
bool portIsFree(int port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, quint16(port));
}

// A free port of the given parity whose next candidate (port + 2) is free too.
int freePort(int parity)
{
    for (int tries = 0; tries < 1000; ++tries) {
        // Draws from 20000 to 29999 and keeps the parity: 1234 with parity 1 gives 20000 + 2468 +
        // 1 = 22469, and 22471 must be free as well.
        const int port = 20000 + 2 * QRandomGenerator::global()->bounded(5000) + parity;
        if (portIsFree(port) && portIsFree(port + 2))
            return port;
    }
    // No valid port is 0, so init() can treat it as a failure.
    return 0;
}

// An invalid value removes the key instead of storing an empty one; init() uses this to forget the
// secrets of the previous test.
void store(const QString &key, const QVariant &value)
{
    OrvaneUtils::CSettings settings;
    if (value.isValid())
        settings.setValue(key, value);
    else
        settings.remove(key);
    // The peer is another process and can see only what has been written out, so the change must
    // not stay in this process.
    settings.sync();
}

// Opens the settings anew and syncs before reading, because the value may have been written by the
// peer process or the factory since the last look.
QVariant stored(const QString &key)
{
    OrvaneUtils::CSettings settings;
    settings.sync();
    return settings.value(key);
}

// The second field of statm is the number of resident pages, here taken as 4096 bytes each: 2500
// pages give 10240000 bytes. Gives 0 where the file cannot be opened.
qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    return statm.readAll().split(' ').value(1).toLongLong() * 4096;
}

QByteArray quitMessage()
{
    return Cmd::CQuitCommand().toByteArray();
}

// A raw client of the driver's server: with `secret` it starts with the handshake.
std::unique_ptr<QTcpSocket> rawClient(int port, const QByteArray &handshake, const QByteArray &rest)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, quint16(port));
    // Callers must check for null, which means that no connection came about within kWaitMs.
    if (!socket->waitForConnected(kWaitMs))
        return nullptr;
    // One write for both parts, so the frames may reach the server together with the handshake.
    // With both parts empty nothing is sent and the socket just stays open.
    socket->write(handshake + rest);
    socket->flush();
    return socket;
}

// The payload is 8 bytes of magic and the 32-byte secret; with the 4-byte length in front the
// frame has 44 bytes.
QByteArray handshakeFrame(const QByteArray &secret)
{
    return CTcpFrameParser::frame(TcpSessionSecret::handshakePayload(secret));
}

// Three layers: the message, the envelope that names the sender, and the length frame. With the
// default sender the exchange accepts the command; raw clients use it to pass for the peer.
QByteArray quitFrame(const QString &sender = kPeer)
{
    return CTcpFrameParser::frame(CTransportGate::envelope(sender, quitMessage()));
}

} // namespace

// The driver's factory and exchange live in this process, the peer in a child process, and they
// find each other through ports and secrets in the settings. init() gives each test new ports and
// no secrets. Server, raw clients and test share one thread, so a wait has to run the event loop
// or nothing is accepted, read or answered.
class TestLink : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void commandsRoundTripInOrder();
    void unknownOrRefusedMessagesMakeNoCommand_data();
    void unknownOrRefusedMessagesMakeNoCommand();
    void portSearchSkipsAPortInUse();
    void noPortFreeWritesNothing();
    void storedPortZeroStartsAtTheDefault();
    void socketsWithoutTheSecretAreRefused_data();
    void socketsWithoutTheSecretAreRefused();
    void idleSocketIsClosedAfterFiveSeconds();
    void rightSecretIsServedAndNeverLogged();
    void newAuthenticatedPeerReplacesTheOld();
    void storeIsPrivate();
    void restartedPeerIsReachedAgain();
    void oldPortNeverGetsTheOldSecret();
    void refusedAttemptsPause();
    void oversizedFramesCloseTheConnection_data();
    void oversizedFramesCloseTheConnection();
    void messageAboveTheCapDoesNotBlockTheQueue();
    void frameCutOffGivesNoMessage();
    void tenFramesInOneWriteArriveInOnePass();
    void blockingSendAnswersBeforeReturning();

private:
    bool startDriver();
    bool startPeer();
    void killPeer();
    int commandsReceivedWithin(int count);

    // Declared first and so destroyed last, after the objects whose log lines it records. init()
    // clears it, which makes the counts cover one test only.
    CRecordingLogger m_log;
    std::unique_ptr<CTcpSocketFactory> m_factory;
    // Holds a plain pointer to the factory once startDriver() has run, so it has to go before
    // m_factory.
    std::unique_ptr<CDriverExchange> m_exchange;
    std::unique_ptr<QProcess> m_peer;
    int m_driverPort = 0;
    int m_peerPort = 0;
};

void TestLink::init()
{
    // The driver gets an odd port and the peer an even one. The port search moves in steps of 2,
    // so neither can run into the port of the other.
    m_driverPort = freePort(1);
    m_peerPort = freePort(0);
    QVERIFY(m_driverPort && m_peerPort);
    store(TcpSessionSecret::portKey(kDriver), m_driverPort);
    store(TcpSessionSecret::portKey(kPeer), m_peerPort);
    // Without a stored secret the driver does not try to connect, so each test decides when the
    // peer becomes reachable.
    store(TcpSessionSecret::secretKey(kDriver), QVariant());
    store(TcpSessionSecret::secretKey(kPeer), QVariant());
    // Only built here, not started: some tests still change the stored port or occupy it before
    // the server looks for one.
    m_factory = std::make_unique<CTcpSocketFactory>(kDriver);
    m_exchange = std::make_unique<CDriverExchange>();
    m_log.clear();
}

// Runs after failed tests too, when some of these may be null; both killPeer() and reset() accept
// that. The peer goes first, then the exchange, then the factory it points to.
void TestLink::cleanup()
{
    killPeer();
    m_exchange.reset();
    m_factory.reset();
}

// The exchange gets its transport only after the server is listening. On failure it stays without
// one, so callers wrap this in QVERIFY.
bool TestLink::startDriver()
{
    if (!m_factory->startServer())
        return false;
    m_exchange->setTransport(m_factory.get());
    return true;
}

// At most one peer runs at a time: an earlier one is killed first. Returns true only when the new
// process has printed a line that begins with "listening".
bool TestLink::startPeer()
{
    killPeer();
    m_peer = std::make_unique<QProcess>();
    // The peer's error output goes straight to the test's own, so stdout carries only what the
    // peer prints there and the first line can be tested.
    m_peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_peer->start(QStringLiteral(LNVO3_IPC_PEER), QStringList());
    if (!m_peer->waitForStarted(kWaitMs))
        return false;
    QElapsedTimer waited;
    waited.start();
    // Ends on a full line, on the death of the peer or on time-out. In the last two cases
    // readLine() may return nothing, and the test for "listening" fails.
    while (!m_peer->canReadLine() && m_peer->state() == QProcess::Running && waited.elapsed() < kWaitMs)
        QTest::qWait(10);
    return m_peer->readLine().startsWith("listening");
}

// Kills instead of asking, so the peer cannot tidy up: its port and secret stay in the store,
// which the restart tests depend on. Waiting for the end means that its sockets are closed on
// return. Does nothing without a peer.
void TestLink::killPeer()
{
    if (!m_peer)
        return;
    m_peer->kill();
    m_peer->waitForFinished(kWaitMs);
    m_peer.reset();
}

// Returns the real number received, which can be below count after a time-out or above it. The
// number runs from the start of the test, so a second call has to ask for the total, not for the
// newcomers.
int TestLink::commandsReceivedWithin(int count)
{
    QElapsedTimer waited;
    waited.start();
    while (m_exchange->received.size() < count && waited.elapsed() < kWaitMs)
        QTest::qWait(10);
    return m_exchange->received.size();
}

void TestLink::commandsRoundTripInOrder()
{
    QVERIFY(startDriver());
    QSignalSpy sent(m_exchange.get(), &CDriverExchange::dataWasSent);

    const Orvane::Dictionary dictionary{{"Crop", Orvane::Value(Orvane::Dictionary{{"angle", Orvane::Value(1.5)}})}};
    QList<std::shared_ptr<Cmd::CApplicationCommand>> commands;
    // Entries 0 to 2 are queued before the peer runs, 3 to 7 are sent over the open connection.
    // The first also carries a nested dictionary, an empty string and a path with a blank and a
    // non-ASCII letter.
    commands << std::make_shared<Cmd::CFileProcessCommand>(90, true, false, dictionary, QStringLiteral("/in/é 1.jpg"),
                                                           QStringLiteral("/out/1.tif"), QString(),
                                                           QStringLiteral("/in/exif.jpg"));
    commands << std::make_shared<Cmd::CCancelPendingTasksCommand>() << std::make_shared<Cmd::CQuitCommand>()
             << std::make_shared<Cmd::CCrashCommand>() << std::make_shared<Cmd::CSaveApprovedCommand>();
    auto started = std::make_shared<Cmd::CFileProcessingStartedCommand>();
    started->setParameter(Cmd::Keys::InputFileName, QStringLiteral("/in/1.jpg"));
    started->setParameter(Cmd::Keys::OutputFileName, QStringLiteral("/out/1.tif"));
    auto progress = std::make_shared<Cmd::CProcessingProgressCommand>();
    progress->setParameter(Cmd::Keys::ProgressCount, 42.5);
    progress->setParameter(Cmd::Keys::ProcessedCount, 1);
    progress->setParameter(Cmd::Keys::TotalCount, 3);
    auto finished = std::make_shared<Cmd::CFileProcessingFinishedCommand>();
    finished->setParameter(Cmd::Keys::InputFileName, QStringLiteral("/in/1.jpg"));
    finished->setParameter(Cmd::Keys::ErrorCode, int(Cmd::OutputFolderNotFound));
    commands << started << progress << finished;

    // Queued before the peer exists: with no secret stored nothing is even tried.
    for (int i = 0; i < 3; ++i)
        m_exchange->sendData(kPeer, commands.at(i)->toByteArray(), false);
    // Time for a connection attempt to show up in the log, if there were one.
    QTest::qWait(300);
    QCOMPARE(m_log.count(QStringLiteral("Connecting to ImageSaverDaemon")), 0);
    QVERIFY(startPeer());
    // Starting the peer is enough to release the queue; nothing is sent again here.
    QCOMPARE(commandsReceivedWithin(3), 3);
    QCOMPARE(sent.size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(sent.at(i).at(0).toLongLong(), qlonglong(commands.at(i)->toByteArray().size() + 4));

    for (int i = 3; i < commands.size(); ++i)
        m_exchange->sendData(kPeer, commands.at(i)->toByteArray(), false);
    // The total, with the first three included.
    QCOMPARE(commandsReceivedWithin(8), 8);
    for (int i = 0; i < commands.size(); ++i) {
        QCOMPARE(m_exchange->received.at(i).id, commands.at(i)->message()->id());
        for (const QString &key : commands.at(i)->message()->keys())
            QCOMPARE(m_exchange->received.at(i).parameters.value(key), commands.at(i)->message()->value(key));
        // The loop above looks only at keys that were sent; the equal count rules out extra ones
        // in the echo.
        QCOMPARE(m_exchange->received.at(i).parameters.size(), commands.at(i)->message()->count());
    }
    const auto &file = m_exchange->received.at(0).parameters;
    QCOMPARE(file.value(Cmd::Keys::JpegQuality).toInt(), 90);
    // The dictionary travels as text inside one parameter, so it has to be parsed again before it
    // can be compared.
    QCOMPARE(Cmd::CBaseSingleFileCommand::dictionaryFromText(file.value(Cmd::Keys::Dictionary).toString()),
             dictionary);
}

void TestLink::unknownOrRefusedMessagesMakeNoCommand_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("acceptedSender");
    QTest::addColumn<QString>("logged");

    // The sender is accepted here, so the id is looked up and reported. In the next row the sender
    // is turned down, and an empty text means that the log is not checked.
    QTest::newRow("unknown id") << "CNoSuchCommand" << kPeer << "Unknown protocol command ID: CNoSuchCommand";
    QTest::newRow("refused sender") << "CQuitCommand" << "SomeoneElse" << "";
}

void TestLink::unknownOrRefusedMessagesMakeNoCommand()
{
    QFETCH(QString, id);
    QFETCH(QString, acceptedSender);
    QFETCH(QString, logged);
    m_exchange->acceptedSender = acceptedSender;
    QVERIFY(startDriver());
    QVERIFY(startPeer());
    QSignalSpy sent(m_exchange.get(), &CDriverExchange::dataWasSent);
    // Built from plain protocol data, since no command class has the unknown id. create() hands
    // over ownership, hence the unique_ptr.
    m_exchange->sendData(kPeer, std::unique_ptr<CJSonProtocolData>(CJSonProtocolData::create(id))->toByteArray(), false);
    // The echo decodes, so its sender is always asked about.
    QTRY_COMPARE_WITH_TIMEOUT(m_exchange->registeredSenders, 1, kWaitMs);
    // Sending succeeds in both rows; the message is turned away only when its echo comes back.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(m_exchange->received.size(), 0);
    if (!logged.isEmpty())
        QCOMPARE(m_log.count(logged), 1);
}

void TestLink::portSearchSkipsAPortInUse()
{
    QTcpServer squatter;
    // Occupies the stored port, say 22469, so the search has to move on to 22471, which freePort()
    // found free.
    QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(m_driverPort)));
    QVERIFY(startDriver());
    QCOMPARE(m_factory->serverPort(), m_driverPort + 2);
    // The port really used must be written back. The round trip below then shows that the peer
    // finds the driver there.
    QCOMPARE(stored(TcpSessionSecret::portKey(kDriver)).toInt(), m_driverPort + 2);
    QVERIFY(startPeer());
    m_exchange->sendData(kPeer, quitMessage(), false);
    QCOMPARE(commandsReceivedWithin(1), 1);
}

void TestLink::noPortFreeWritesNothing()
{
    // From 32765 the search has only 32767 left, so holding both leaves it without a candidate. If
    // something else on the machine has one of them, the test is skipped.
    QTcpServer a, b;
    if (!a.listen(QHostAddress::LocalHost, 32765) || !b.listen(QHostAddress::LocalHost, 32767))
        QSKIP("ports 32765 and 32767 are not free here");
    store(TcpSessionSecret::portKey(kDriver), 32765);
    QString error;
    QVERIFY(!m_factory->startServer(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!m_factory->isServerStarted());
    // A failed start must leave the store as it was: the old port is still there and no secret has
    // been made for a server that does not run.
    QCOMPARE(stored(TcpSessionSecret::portKey(kDriver)).toInt(), 32765);
    QVERIFY(!stored(TcpSessionSecret::secretKey(kDriver)).isValid());
}

void TestLink::storedPortZeroStartsAtTheDefault()
{
    store(TcpSessionSecret::portKey(kDriver), 0);
    QVERIFY(startDriver());
    const int port = stored(TcpSessionSecret::portKey(kDriver)).toInt();
    QCOMPARE(port, m_factory->serverPort());
    // Port 0 counts as not set, and the search starts at 10505. It may end higher if that port is
    // taken, but steps of 2 keep it odd: 10505, 10507, 10509.
    QVERIFY(port >= 10505);
    QCOMPARE(port % 2, 1);
}

void TestLink::socketsWithoutTheSecretAreRefused_data()
{
    QTest::addColumn<bool>("wrongSecret");
    QTest::addColumn<QByteArray>("first");

    QTest::newRow("envelope without handshake") << false << quitFrame();
    QTest::newRow("wrong secret") << true << QByteArray();
    const quint32 cap = CTcpFrameParser::kMaxFrameBytes;
    // A length at the cap is allowed for later frames, but before the handshake it must be refused
    // at once instead of waiting for 16 MiB.
    QTest::newRow("first length 16 MiB") << false << QByteArray(reinterpret_cast<const char *>(&cap), 4);
}

void TestLink::socketsWithoutTheSecretAreRefused()
{
    QFETCH(bool, wrongSecret);
    QFETCH(QByteArray, first);
    QVERIFY(startDriver());
    QByteArray secret = TcpSessionSecret::storedSecret(kDriver);
    // Flips one bit, so the secret has the right length and is still wrong.
    secret[0] = char(secret[0] ^ 0x80);
    // A well-formed quit frame follows in each row. It must not become a command even though its
    // own bytes are in order.
    auto client = rawClient(m_factory->serverPort(), wrongSecret ? handshakeFrame(secret) : QByteArray(),
                            first + quitFrame());
    QVERIFY(client);
    // The limit of 3 seconds is below the 5 seconds of the idle time-out, so a pass means that the
    // bytes were refused, not that the time ran out.
    QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, 3000);
    // Gives a late command the chance to arrive before the list is expected to be empty.
    QTest::qWait(100);
    QCOMPARE(m_exchange->received.size(), 0);
    QCOMPARE(m_log.count(QStringLiteral("W IPC peer refused")), 1);
}

void TestLink::idleSocketIsClosedAfterFiveSeconds()
{
    QVERIFY(startDriver());
    auto client = rawClient(m_factory->serverPort(), QByteArray(), QByteArray());
    QVERIFY(client);
    QElapsedTimer open;
    open.start();
    QSignalSpy closed(client.get(), &QTcpSocket::disconnected);
    QVERIFY(closed.wait(7000));
    // The bounds of 4.5 and 7 seconds leave room around the 5 for coarse timers, for the
    // connection made before the clock starts, and for a slow machine.
    QVERIFY2(open.elapsed() >= 4500, qPrintable(QString::number(open.elapsed())));
    QCOMPARE(m_log.count(QStringLiteral("W IPC peer refused")), 1);
}

void TestLink::rightSecretIsServedAndNeverLogged()
{
    QVERIFY(startDriver());
    const QByteArray secret = TcpSessionSecret::storedSecret(kDriver);
    QCOMPARE(secret.size(), 32);
    // 32 raw bytes are stored as 64 hex digits, which is also the form searched for in the log
    // below.
    QCOMPARE(stored(TcpSessionSecret::secretKey(kDriver)).toString(), QString::fromLatin1(secret.toHex()));
    auto client = rawClient(m_factory->serverPort(), handshakeFrame(secret), quitFrame());
    QVERIFY(client);
    QCOMPARE(commandsReceivedWithin(1), 1);
    QCOMPARE(m_exchange->received.at(0).id, QStringLiteral("CQuitCommand"));
    // A round trip with the peer too, then no line may hold either secret.
    QVERIFY(startPeer());
    m_exchange->sendData(kPeer, quitMessage(), false);
    QCOMPARE(commandsReceivedWithin(2), 2);
    const QString peerSecret = stored(TcpSessionSecret::secretKey(kPeer)).toString();
    QCOMPARE(peerSecret.size(), 64);
    for (const QString &line : m_log.lines()) {
        // Ignores case, because hex digits may be written either way.
        QVERIFY2(!line.contains(QString::fromLatin1(secret.toHex()), Qt::CaseInsensitive), qPrintable(line));
        QVERIFY2(!line.contains(peerSecret, Qt::CaseInsensitive), qPrintable(line));
    }
    QCOMPARE(m_log.count(QStringLiteral("refused")), 0);
}

void TestLink::newAuthenticatedPeerReplacesTheOld()
{
    QVERIFY(startDriver());
    QSignalSpy lost(m_factory.get(), &CTcpSocketFactory::fatalError);
    const QByteArray handshake = handshakeFrame(TcpSessionSecret::storedSecret(kDriver));
    auto first = rawClient(m_factory->serverPort(), handshake, quitFrame());
    QVERIFY(first);
    QCOMPARE(commandsReceivedWithin(1), 1);
    // A restarted peer whose old socket is still open takes over; the saver
    // would quit on a fatalError, so the old one raises none.
    auto second = rawClient(m_factory->serverPort(), handshake, quitFrame());
    QVERIFY(second);
    QCOMPARE(commandsReceivedWithin(2), 2);
    // The server closes the older socket itself; the test never touches it.
    QTRY_COMPARE_WITH_TIMEOUT(first->state(), QAbstractSocket::UnconnectedState, kWaitMs);
    QCOMPARE(lost.size(), 0);
    // The new connection has to stay in service after the change, without a second handshake.
    second->write(quitFrame());
    QCOMPARE(commandsReceivedWithin(3), 3);
}

void TestLink::storeIsPrivate()
{
    QVERIFY(startDriver());
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                         + QStringLiteral("/Orvane Labs/lnvo3/Data.plist");
    struct stat file {}, folder {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &file), 0);
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder), 0);
    // The mask drops the file type bits: a mode of 0100600 becomes 0600. The file holds the
    // secrets as readable hex, so only its owner may open it, and only the owner may enter the
    // folder.
    QCOMPARE(int(file.st_mode & 0777), 0600);
    QCOMPARE(int(folder.st_mode & 0777), 0700);
}

void TestLink::restartedPeerIsReachedAgain()
{
    QVERIFY(startDriver());
    QSignalSpy lost(m_factory.get(), &CTcpSocketFactory::fatalError);
    QSignalSpy errors(m_exchange.get(), &CDriverExchange::sendingErrorOccurred);
    QVERIFY(startPeer());
    m_exchange->sendData(kPeer, quitMessage(), false);
    QCOMPARE(commandsReceivedWithin(1), 1);

    killPeer();
    // Both directions of the link are gone.
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 2, kWaitMs);
    // Both messages are sent while no peer exists. They must wait in the queue, keep their order
    // and raise no sending error.
    m_exchange->sendData(kPeer, Cmd::CCrashCommand().toByteArray(), false);
    m_exchange->sendData(kPeer, Cmd::CCancelPendingTasksCommand().toByteArray(), false);
    QTest::qWait(300);
    // Makes the new peer start on another port, so the driver only reaches it by reading the store
    // again. freePort() has checked that port too.
    store(TcpSessionSecret::portKey(kPeer), m_peerPort + 2);
    QVERIFY(startPeer());
    QCOMPARE(commandsReceivedWithin(3), 3);
    QCOMPARE(m_exchange->received.at(1).id, Cmd::CCrashCommand::id());
    QCOMPARE(m_exchange->received.at(2).id, Cmd::CCancelPendingTasksCommand::id());
    QCOMPARE(errors.size(), 0);
}

void TestLink::oldPortNeverGetsTheOldSecret()
{
    QVERIFY(startDriver());
    QVERIFY(startPeer());
    m_exchange->sendData(kPeer, quitMessage(), false);
    QCOMPARE(commandsReceivedWithin(1), 1);
    QSignalSpy lost(m_factory.get(), &CTcpSocketFactory::fatalError);
    killPeer();
    // Waits until the driver has noticed the loss of both directions; otherwise the message below
    // could go to the old connection.
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 2, kWaitMs);

    // The peer's port and secret are still stored; someone else takes the port.
    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost, quint16(m_peerPort)));
    m_log.clear();
    m_exchange->sendData(kPeer, quitMessage(), false);
    // Long enough for several attempts, if the driver made any.
    QTest::qWait(1500);
    // Not even a connection may be opened: the handshake would be the first thing sent on it and
    // would give the secret away.
    QVERIFY(!squatter.hasPendingConnections());
    QCOMPARE(m_log.count(QStringLiteral("Connecting to ImageSaverDaemon")), 0);
}

void TestLink::refusedAttemptsPause()
{
    QVERIFY(startDriver());
    // A fresh secret beside a port where nobody listens: every connect is refused.
    store(TcpSessionSecret::secretKey(kPeer), QString(64, QLatin1Char('a')));
    m_exchange->sendData(kPeer, quitMessage(), false);
    QTest::qWait(2000);
    const int attempts = m_log.count(QStringLiteral("Connecting to ImageSaverDaemon"));
    // At least 2 attempts show that the driver tries again. At most 25 in 2 seconds mean 80 ms or
    // more between them on average; loopback refuses almost at once, so without a pause there
    // would be far more.
    QVERIFY2(attempts >= 2 && attempts <= 25, qPrintable(QString::number(attempts)));
}

void TestLink::oversizedFramesCloseTheConnection_data()
{
    QTest::addColumn<quint32>("length");
    // A reader that set aside the announced length would ask for almost 4 GiB. The second row is
    // the smallest length that must be refused.
    QTest::newRow("0xFFFFFFF0") << 0xFFFFFFF0u;
    QTest::newRow("cap + 1") << CTcpFrameParser::kMaxFrameBytes + 1;
}

void TestLink::oversizedFramesCloseTheConnection()
{
    QFETCH(quint32, length);
    QVERIFY(startDriver());
    const qint64 before = residentBytes();
    // The right secret comes first, so the connection is closed for the length of the frame and
    // not for the handshake.
    auto client = rawClient(m_factory->serverPort(), handshakeFrame(TcpSessionSecret::storedSecret(kDriver)),
                            QByteArray(reinterpret_cast<const char *>(&length), 4) + QByteArray(1024, 'x'));
    QVERIFY(client);
    QTRY_COMPARE_WITH_TIMEOUT(client->state(), QAbstractSocket::UnconnectedState, kWaitMs);
    // The limit of 10 MiB lies below the 16 MiB cap, so filling a buffer of even the shorter
    // announced length would show.
    QVERIFY(residentBytes() - before < 10 * 1024 * 1024);
    QCOMPARE(m_exchange->received.size(), 0);
}

void TestLink::messageAboveTheCapDoesNotBlockTheQueue()
{
    QVERIFY(startDriver());
    QVERIFY(startPeer());
    QSignalSpy errors(m_exchange.get(), &CDriverExchange::sendingErrorOccurred);
    Cmd::CFileProcessingStartedCommand huge;
    // This one parameter has as many characters as a frame may have bytes, so with header and
    // envelope the message is certainly above the cap.
    huge.setParameter(Cmd::Keys::InputFileName, QString(int(CTcpFrameParser::kMaxFrameBytes), QLatin1Char('p')));
    m_exchange->sendData(kPeer, huge.toByteArray(), false);
    m_exchange->sendData(kPeer, quitMessage(), false);
    // Only the quit command arrives: the large one is dropped with an error and does not hold up
    // what was queued behind it.
    QCOMPARE(commandsReceivedWithin(1), 1);
    QCOMPARE(m_exchange->received.at(0).id, Cmd::CQuitCommand::id());
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("message too large"));
}

void TestLink::frameCutOffGivesNoMessage()
{
    QVERIFY(startDriver());
    QSignalSpy readingErrors(m_exchange.get(), &CDriverExchange::readingErrorOccurred);
    QSignalSpy lost(m_factory.get(), &CTcpSocketFactory::fatalError);
    // The 60 bytes hold the length and the start of the payload; the header strings of the message
    // alone take more than that.
    auto client = rawClient(m_factory->serverPort(), handshakeFrame(TcpSessionSecret::storedSecret(kDriver)),
                            quitFrame().left(60));
    QVERIFY(client);
    QTRY_VERIFY_WITH_TIMEOUT(m_factory->currentInputConnection() != nullptr, kWaitMs);
    client->disconnectFromHost();
    // One loss, not two as with a real peer, because a raw client gives the driver only an
    // incoming connection.
    QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, kWaitMs);
    QCOMPARE(m_exchange->received.size(), 0);
    QCOMPARE(readingErrors.size(), 0);
}

void TestLink::tenFramesInOneWriteArriveInOnePass()
{
    QVERIFY(startDriver());
    auto client = rawClient(m_factory->serverPort(), handshakeFrame(TcpSessionSecret::storedSecret(kDriver)),
                            QByteArray());
    QVERIFY(client);
    QTRY_VERIFY_WITH_TIMEOUT(m_factory->currentInputConnection() != nullptr, kWaitMs);
    // -1 means no command yet, 0 that the count has been scheduled, and a positive value is the
    // result.
    int seenAfterFirstPass = -1;
    connect(m_exchange.get(), &CDriverExchange::newCommandRecieved, this, [&] {
        if (seenAfterFirstPass < 0) {
            seenAfterFirstPass = 0;
            // The timer fires once control is back in the event loop, after the slot that reads
            // the socket has finished. Had each pass delivered one frame, the count would be 1
            // instead of 10.
            QTimer::singleShot(0, this, [&] { seenAfterFirstPass = m_exchange->received.size(); });
        }
    });
    QByteArray ten;
    for (int i = 0; i < 10; ++i)
        ten += quitFrame();
    client->write(ten);
    client->flush();
    QTRY_VERIFY_WITH_TIMEOUT(seenAfterFirstPass > 0, kWaitMs);
    QCOMPARE(seenAfterFirstPass, 10);
}

void TestLink::blockingSendAnswersBeforeReturning()
{
    QVERIFY(startDriver());
    // Nobody stored a secret: a blocking query ends with its time-out, raised
    // to a second, before it returns; and leaves no entry behind.
    QSignalSpy queryErrors(m_factory.get(), &CTcpSocketFactory::outputConnectionQueryError);
    // The second round would meet an entry left by the first, and the log is searched for that
    // clash below.
    for (int i = 0; i < 2; ++i) {
        m_factory->queryOutputConnection(kPeer, true, 10);
        // Checked without running the event loop in between, so the signal must have been raised
        // inside the call.
        QCOMPARE(queryErrors.size(), i + 1);
    }
    QCOMPARE(m_log.count(QStringLiteral("incompatible mode")), 0);

    QSignalSpy sent(m_exchange.get(), &CDriverExchange::dataWasSent);
    QVERIFY(startPeer());
    m_exchange->sendData(kPeer, quitMessage(), true);
    // Again no wait before the check: the blocking call itself has connected and written the
    // message.
    QCOMPARE(sent.size(), 1);
    // The connection is kept: the next message is written at once, even without blocking.
    m_exchange->sendData(kPeer, quitMessage(), false);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(commandsReceivedWithin(2), 2);
}

// Sockets, timers and the child process need an event loop but no display.
QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
