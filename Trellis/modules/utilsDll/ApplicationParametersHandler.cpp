/*
 * Lets a program started without arguments receive them later from another process of the same
 * user. The handler creates a listener, which announces its token to each accepted peer, checks
 * the file path the peer replies with, and reads and deletes the file. The lines pass through
 * splitProgramArguments and the hand-over filter before the handler stores them and calls its
 * virtual hook. Once a file has been read, or could not be read, the listener closes its server,
 * and replies arriving later are dropped.
 */
#include "ApplicationParametersHandler.h"

#include "Log.h"
#include "storageLocation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QUuid>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ORVANE_NAMESPACE;

namespace {

const QByteArray kAnnouncement = QByteArrayLiteral("APP_CAN_HANDLE_CMD_LINE_ARGSlnvo3");
const QByteArray kArgumentsMessage = QByteArrayLiteral("CMD_LINE_ARGSlnvo3");
const QString kSocketName = QStringLiteral("APP_CAN_HANDLE_CMD_LINE_ARGSlnvo3");

// Longest reply line and arguments file that are read at all.
constexpr int kMaxLineBytes = 64 * 1024;
// Checked against the file's size and used again as the cap on the read itself, so a file that
// grows in between is still cut at 1 MiB.
constexpr qint64 kMaxArgumentsFileBytes = 1024 * 1024;

// The options of the program's command line, and those of them that a
// hand-over may carry.
const QSet<QString> &recognisedOptions()
{
    static const QSet<QString> names(programOptionNames().cbegin(), programOptionNames().cend());
    return names;
}

const QSet<QString> &handOverOptions()
{
    static const QSet<QString> names{QStringLiteral("plugin-name"),    QStringLiteral("process-image"),
                                     QStringLiteral("exit-code-file"), QStringLiteral("batch-mode"),
                                     QStringLiteral("session"),        QStringLiteral("select-preset")};
    return names;
}

// Compares the effective user of the connected process, as the kernel recorded it, with our own. A
// failed query counts as another user.
bool peerIsSameUser(const QLocalSocket *socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == geteuid();
}

// The listener treats the two failures differently: after Refused the file stays and listening
// goes on, after Failed the path is removed and listening ends.
enum class ReadResult { Ok, Refused, Failed };

// Reads the arguments file without following a link and only when it is a
// regular file of this user.
ReadResult readArgumentsFile(const QString &path, QByteArray &content)
{
    // O_NONBLOCK keeps the GUI thread from hanging when the path is a FIFO without a writer.
    // O_NOFOLLOW makes open fail with ELOOP when the last path component is a symbolic link, and
    // that becomes Refused below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP ? ReadResult::Refused : ReadResult::Failed;
    struct stat st{};
    ReadResult result = ReadResult::Ok;
    // The checks use the open descriptor rather than the path, so they describe the very file that
    // is read, even if the path is replaced meanwhile.
    if (fstat(fd, &st) != 0)
        result = ReadResult::Failed;
    else if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_size > kMaxArgumentsFileBytes)
        result = ReadResult::Refused;
    if (result == ReadResult::Ok) {
        QFile file;
        // With DontCloseHandle the QFile leaves the descriptor to the close call below; otherwise
        // it would be closed twice.
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            result = ReadResult::Failed;
        else
            content = file.read(kMaxArgumentsFileBytes);
    }
    ::close(fd);
    return result;
}

} // namespace

const QStringList &programOptionNames()
{
    static const QStringList names = {
        QStringLiteral("batch-mode"),     QStringLiteral("select-preset"),
        QStringLiteral("session"),        QStringLiteral("process-image"),
        QStringLiteral("touch-image"),    QStringLiteral("save-image"),
        QStringLiteral("no-save-dialog"), QStringLiteral("plugin-name"),
        QStringLiteral("mkcrm"),          QStringLiteral("app-result-xml-file-path"),
        QStringLiteral("script"),         QStringLiteral("exit-code-file"),
        QStringLiteral("terminate-app"),  QStringLiteral("script-timeout"),
    };
    return names;
}

// The listening side of one handler: the socket server and its token.
class CApplicationParametersListener
{
public:
    // Each early return leaves m_server not listening, a normal state: stopListening then does
    // nothing and isHandOverUnderway is false.
    explicit CApplicationParametersListener(CApplicationParametersHandler_Abstract *handler)
        : m_handler(handler)
        , m_token(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
        , m_folder(CApplicationParametersHandler_Abstract::handOverFolder())
    {
        if (m_folder.isEmpty() || !CStorageLocation::isPrivateFolder(m_folder)) {
            logInfo(QStringLiteral("Argument hand-over: no private runtime folder, not listening"));
            return;
        }
        const QString socketPath = CApplicationParametersHandler_Abstract::handOverSocketPath();
        {
            // Another program already waiting keeps its socket.
            QLocalSocket probe;
            // Blocks for at most 100 ms. The inner scope closes the probe's connection before the
            // socket path is touched.
            probe.connectToServer(socketPath);
            if (probe.waitForConnected(100) && peerIsSameUser(&probe)) {
                logInfo(QStringLiteral("Argument hand-over: another program is waiting, not listening"));
                return;
            }
        }
        // Clears a socket file left by a program that ended without closing its server; listen
        // would fail on the existing name. It must come after the probe, or a waiting program
        // would lose its socket.
        QLocalServer::removeServer(socketPath);
        // Has to precede listen, since the access rights are applied when the socket is created.
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        if (!m_server.listen(socketPath)) {
            logInfo(QStringLiteral("Argument hand-over: cannot listen: ") + m_server.errorString());
            return;
        }
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] { onNewConnection(); });
    }

    ~CApplicationParametersListener() { stopListening(); }

    // May be called repeatedly. Sockets already accepted stay connected, so their replies can
    // still come in afterwards.
    void stopListening()
    {
        if (!m_server.isListening())
            return;
        m_server.close(); // also removes the socket file
    }

    bool isListening() const { return m_server.isListening(); }
    // m_announcedPeers is not cleared when listening stops, hence the test of isListening first.
    bool isHandOverUnderway() const { return isListening() && !m_announcedPeers.isEmpty(); }

private:
    void onNewConnection()
    {
        // Several connections may be queued by the time the signal is handled, so the queue is
        // emptied.
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsSameUser(socket)) {
                logInfo(QStringLiteral("Argument hand-over: peer of another user refused"));
                socket->abort();
                // abort emits no disconnected signal for a socket that has already disconnected,
                // so deletion is also requested here. A second deleteLater on one object is
                // harmless.
                socket->deleteLater();
                continue;
            }
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { onReadyRead(socket); });
            // Runs before the deferred deletion, so the set does not keep a pointer to a deleted
            // socket.
            QObject::connect(socket, &QLocalSocket::disconnected, socket,
                             [this, socket] { m_announcedPeers.remove(socket); });
            m_announcedPeers.insert(socket);
            socket->write(kAnnouncement + ' ' + m_token.toLatin1() + '\n');
        }
    }

    void onReadyRead(QLocalSocket *socket)
    {
        // An incomplete line stays in the socket's buffer until a later readyRead brings its
        // newline.
        while (socket->canReadLine()) {
            const QByteArray line = socket->readLine(kMaxLineBytes).trimmed();
            // Only the first blank separates, so a path may contain blanks. In "CMD_LINE_ARGSlnvo3
            // /r/my file" the blank is at 18 and the path starts at 19. Without a blank the path
            // is empty, which ends listening.
            const int blank = line.indexOf(' ');
            const QByteArray kind = blank < 0 ? line : line.left(blank);
            // Lines of another kind are skipped, and the peer still counts as not having replied.
            if (kind != kArgumentsMessage)
                continue;
            const QString path = blank < 0 ? QString() : QFile::decodeName(line.mid(blank + 1));
            // The first arguments line settles this peer: it leaves the set, is disconnected, and
            // further lines from it are not read.
            m_announcedPeers.remove(socket);
            socket->disconnectFromServer();
            onArgumentsFileNamed(path);
            return;
        }
        // No complete line is left at this point, so more than 64 KiB here means a line over the
        // limit.
        if (socket->bytesAvailable() > kMaxLineBytes)
            socket->abort();
    }

    // What a listener does with the path a peer names.
    void onArgumentsFileNamed(const QString &path)
    {
        // Reached with a closed server when a second peer replies after the first one's file was
        // taken.
        if (!isListening())
            return;
        if (path.isEmpty()) {
            stopListening();
            return;
        }
        const QFileInfo info(path);
        // The name must be exactly the announced token and the folder exactly ours. cleanPath
        // makes "/r//x" and "/r/x" compare equal. A mismatch leaves the file alone and the
        // listener waiting.
        if (info.fileName() != m_token || QDir::cleanPath(info.path()) != QDir::cleanPath(m_folder)) {
            logInfo(QStringLiteral("Argument hand-over: file not meant for this program ignored: ") + path);
            return;
        }
        QByteArray content;
        switch (readArgumentsFile(path, content)) {
        case ReadResult::Refused:
            logInfo(QStringLiteral("Argument hand-over: refused arguments file (not a regular file of this user): ")
                    + path);
            return;
        case ReadResult::Failed:
            QFile::remove(path);
            stopListening();
            return;
        case ReadResult::Ok:
            break;
        }
        QFile::remove(path);

        // File names are bytes: they are decoded, and encoded again below, with
        // the program's file-name codec, so that a name that is not UTF-8 still
        // names its file.
        QStringList arguments;
        const QList<QByteArray> pieces = content.split('\n');
        for (const QByteArray &piece : pieces) {
            // Each argument ends in a newline, so "a\nb\n" splits into "a", "b" and an empty
            // piece, which is dropped here. An empty argument therefore cannot be handed over.
            if (!piece.isEmpty())
                arguments.append(QFile::decodeName(piece.constData()));
        }
        arguments = CApplicationParametersHandler_Abstract::handedOverArguments(arguments);
        std::list<std::string> bytes;
        for (const QString &argument : qAsConst(arguments))
            bytes.push_back(QFile::encodeName(argument).toStdString());
        // Stops before the handler is called, so at most one file is taken. Listening ends even
        // when the filter kept nothing, but then the handler is not called.
        stopListening();
        if (!bytes.empty()) {
            m_handler->onApplicationCommandLineArgumentsReceived(bytes);
            m_handler->onArgumentsHandedOver();
        }
    }

    // Not owned; the handler owns this listener.
    CApplicationParametersHandler_Abstract *m_handler;
    const QString m_token;
    const QString m_folder;
    QLocalServer m_server;
    // Peers that were given the token and have not replied.
    QSet<QLocalSocket *> m_announcedPeers;
};

// With arguments present m_listener stays null, which the other methods check for. Connections are
// handled from the event loop, so creating the listener here does not call the virtual hook during
// construction.
CApplicationParametersHandler_Abstract::CApplicationParametersHandler_Abstract(int argc, char **)
{
    if (argc != 1)
        return;
    ASSERT_X(QCoreApplication::instance(), QStringLiteral("argument hand-over needs the application object"));
    m_listener.reset(new CApplicationParametersListener(this));
}

// Defaulted here because unique_ptr needs the complete listener type to delete it.
CApplicationParametersHandler_Abstract::~CApplicationParametersHandler_Abstract() = default;

const QStringList &CApplicationParametersHandler_Abstract::receivedArguments() const
{
    return m_receivedArguments;
}

void CApplicationParametersHandler_Abstract::onArgumentsProcessed() const
{
    if (m_listener)
        m_listener->stopListening();
}

bool CApplicationParametersHandler_Abstract::isHandOverUnderway() const
{
    return m_listener && m_listener->isHandOverUnderway();
}

// The program path goes first, as in argv, so the list can be read like an ordinary command line.
void CApplicationParametersHandler_Abstract::onApplicationCommandLineArgumentsReceived(
    const std::list<std::string> &arguments)
{
    m_receivedArguments.clear();
    m_receivedArguments.append(QCoreApplication::applicationFilePath());
    for (const std::string &argument : arguments)
        m_receivedArguments.append(QFile::decodeName(QByteArray::fromStdString(argument)));
}

QString CApplicationParametersHandler_Abstract::handOverFolder()
{
    // The runtime folder a host's plug-in looks in; a short private stand-in
    // where the socket's path would not fit.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return CStorageLocation::privateSocketFolder(runtime.isEmpty() ? runtime : QDir::cleanPath(runtime), QString(),
                                                 kSocketName);
}

QString CApplicationParametersHandler_Abstract::handOverSocketPath()
{
    const QString folder = handOverFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kSocketName;
}

// For "--session a b.nef --foo=1" the result is the option session with value "a" and both
// arguments in its source, the file "b.nef", and the unknown option with value "--foo=1".
QList<ProgramArgument> splitProgramArguments(const QStringList &arguments)
{
    QList<ProgramArgument> items;
    // An index rather than a pointer, because appending to the list can move its items.
    int pending = -1; // the option waiting for its value
    for (const QString &argument : arguments) {
        if (!argument.startsWith(QLatin1String("--"))) {
            if (pending >= 0) {
                ProgramArgument &option = items[pending];
                option.value = argument;
                option.hasValue = true;
                option.source.append(argument);
                pending = -1;
            } else {
                ProgramArgument file;
                file.value = argument;
                file.source = QStringList{argument};
                items.append(file);
            }
            continue;
        }
        // A new option drops one still waiting for its value.
        pending = -1;
        const QString body = argument.mid(2);
        // Splits at the first '=' only: "--process-image=a=b" has the value "a=b".
        const int equals = body.indexOf(QLatin1Char('='));
        ProgramArgument item;
        item.name = equals < 0 ? body : body.left(equals);
        item.source = QStringList{argument};
        // An unknown option does not wait for a value, so in "--foo x" the "x" becomes a file of
        // its own.
        if (!recognisedOptions().contains(item.name)) {
            item.kind = ProgramArgument::Kind::UnknownOption;
            item.value = argument;
            items.append(item);
            continue;
        }
        item.kind = ProgramArgument::Kind::Option;
        if (equals >= 0) {
            item.value = body.mid(equals + 1);
            item.hasValue = true;
        }
        items.append(item);
        // "--session=" already has a value, an empty one, and does not take the next argument.
        if (equals < 0)
            pending = items.size() - 1;
    }
    return items;
}

QStringList CApplicationParametersHandler_Abstract::handedOverArguments(const QStringList &arguments)
{
    QStringList kept;
    // Splitting first ties a value to its option: "--script t a.nef" keeps only "a.nef", as "t"
    // goes with the refused option. Kept items are copied from source, in their original spelling.
    for (const ProgramArgument &item : splitProgramArguments(arguments)) {
        switch (item.kind) {
        case ProgramArgument::Kind::File:
            kept.append(item.source);
            break;
        case ProgramArgument::Kind::UnknownOption:
            logInfo(QStringLiteral("Argument hand-over: unknown option refused: ") + item.value);
            break;
        case ProgramArgument::Kind::Option:
            if (!handOverOptions().contains(item.name))
                logInfo(QStringLiteral("Argument hand-over: option refused: ") + item.name);
            else if (item.hasValue)
                kept.append(item.source);
            // Without its value the option is absent anyway; kept, it would
            // take the next file kept as its value.
            break;
        }
    }
    return kept;
}
