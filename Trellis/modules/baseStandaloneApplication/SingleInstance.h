#pragma once
// One running instance per host mode and user, and the message channel to it.
//
// The instance that holds the lock file listens on a local socket; both lie
// in the user's private runtime folder (0700), the lock file is 0600, and the
// server accepts only peers of the same user (checked by the peer's uid). The
// uid is part of the socket name, so users on one machine never meet. A
// message is a text and a list of absolute file paths; the receiver
// acknowledges it and the sender confirms that it got the acknowledgement in
// time. Only a confirmed message is delivered (messageReceived), and only a
// confirmed one counts as sent, so both sides agree even when one of them
// stalls past the time-out. A malformed or oversized message is dropped with
// a log line. While the instance decides whether it closes, a message is held
// and its sender waits for the outcome; an instance that closes refuses
// messages, and their senders do their work themselves. Files are the
// sender's until the instance takes them (takeHandOver), right before it
// opens them: one that closes first hands them back. A sender that waits
// hears from the instance every second; silence, or the instance's end,
// ends the wait. GUI thread only.
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QTimer;

class CSingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit CSingleInstance(const QString &id, QObject *parent = nullptr);
    ~CSingleInstance() override;

    // "qtsingleapp-" + the id's first six letters + "-" + its CRC-16 in hex
    // + "-" + the uid.
    static QString socketName(const QString &id);
    // The folder of the lock file and the socket, where the socket's path
    // fits; created when missing. Empty when the user has no private folder
    // for them: then no instance holds the lock and each start runs on its own.
    QString lockFolder() const;
    QString socketPath() const;
    QString lockFilePath() const;

    // True when another instance holds the lock. Otherwise this one takes
    // it and starts to listen (once); when it cannot listen it gives the
    // lock up again, so that no later start waits on it.
    bool isRunning();
    // Whether the process at the other end of a connected local socket runs
    // as this (effective) user.
    static bool peerIsThisUser(qintptr socketDescriptor);

    enum class SendResult {
        Confirmed,           // the running instance acts on the message
        NoAnswer,            // no server, or none that acknowledged in time
        ServerOfAnotherUser, // nothing was sent: the socket is not this user's
        InstanceLeaving,     // the running instance closes (or went) and took nothing
        Cancelled,           // the wait was given up (setCancelWhile); nothing was taken
    };
    // Connects (waiting for a holder that does not listen yet), checks that
    // the server runs as this user and waits up to `timeoutMs` in all for its
    // acknowledgement. An instance that holds the message makes it wait for
    // as long as that instance takes to decide, and files wait until it takes
    // them, for as long as it keeps answering.
    SendResult send(const QString &message, const QStringList &files, int timeoutMs = 5000);
    // Whether send() confirmed the message.
    bool sendMessage(const QString &message, const QStringList &files, int timeoutMs = 5000);
    // After InstanceLeaving: waits up to `timeoutMs` until that instance has
    // ended, or has given the lock up (this one holds it then). False when
    // it still runs, or when the wait was given up.
    bool waitUntilGone(int timeoutMs);
    // Checked while send() or waitUntilGone() waits: true gives the wait up.
    void setCancelWhile(std::function<bool()> cancelled) { m_cancelWhile = std::move(cancelled); }

    // A message that arrives while `holding` answers true is held: its sender
    // waits until takeHeldMessages() or refuseMessages().
    void setHoldWhile(std::function<bool()> holding) { m_holdWhile = std::move(holding); }
    // The held messages are acknowledged now, as if they had just come.
    void takeHeldMessages();
    // This instance closes: the held messages, the files not taken yet and
    // all later messages are refused (their senders do their work).
    void refuseMessages();
    // The files of a delivered message become this instance's to open; false
    // (and nothing more to do) when their sender has given up meanwhile.
    bool takeHandOver(quint64 handOver);

signals:
    // `handOver` names delivered files for takeHandOver; 0 without files.
    void messageReceived(const QString &message, const QStringList &files, quint64 handOver);

private:
    struct Connection;
    void onNewConnection();
    void readFrom(const std::shared_ptr<Connection> &connection);
    void acknowledge(Connection &connection);
    void takeConfirmation(const std::shared_ptr<Connection> &connection);
    void refuse(Connection &connection);
    // Tells every sender that waits that this instance still answers.
    void startHeartbeat();
    void keepWaitingSendersInformed();
    bool cancelled() const { return m_cancelWhile && m_cancelWhile(); }

    QString m_id;
    QString m_socketName;
    QLocalServer *m_server = nullptr;
    int m_lockFd = -1;
    bool m_running = false;
    std::function<bool()> m_holdWhile;
    QList<std::shared_ptr<Connection>> m_held;
    // Delivered files not taken yet, by hand-over id.
    QHash<quint64, std::shared_ptr<Connection>> m_delivered;
    quint64 m_lastHandOver = 0;
    QTimer *m_heartbeat = nullptr;
    std::function<bool()> m_cancelWhile;
    bool m_refusing = false;
    // The process of the instance the last send() reached.
    qint64 m_runningPid = 0;
};
