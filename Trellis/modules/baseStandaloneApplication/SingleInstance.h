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
// a log line. GUI thread only.
#include <QtCore/QObject>
#include <QtCore/QStringList>

class QLocalServer;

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
    };
    // Connects (waiting for a holder that does not listen yet), checks that
    // the server runs as this user and waits up to `timeoutMs` in all for its
    // acknowledgement.
    SendResult send(const QString &message, const QStringList &files, int timeoutMs = 5000);
    // Whether send() confirmed the message.
    bool sendMessage(const QString &message, const QStringList &files, int timeoutMs = 5000);

signals:
    void messageReceived(const QString &message, const QStringList &files);

private:
    void onNewConnection();

    QString m_id;
    QString m_socketName;
    QLocalServer *m_server = nullptr;
    int m_lockFd = -1;
    bool m_running = false;
};
