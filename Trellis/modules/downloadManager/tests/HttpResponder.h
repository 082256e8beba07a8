#pragma once
// A small HTTP/1.1 responder on 127.0.0.1 for tests of the online services.
// Each path gets a canned answer: status, body, whether the length is sent,
// and whether the body stops early (held open, or the connection cut).
// Every request received is recorded.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QHostAddress>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>

// Header-only, so it carries no Q_OBJECT (test targets moc only their sources).
class HttpResponder : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        bool sendLength = true;
        // Bytes of the body sent before the answer stalls; -1: the whole body.
        int sendFirst = -1;
        // After sendFirst bytes: close the connection (true) or hold it open.
        bool cutAfterFirst = false;
        // Delay before the first body bytes go out. The network library holds
        // back progress reports for the first 100 ms of a transfer, so a test
        // that waits for a progress report sets this.
        int firstBytesDelayMs = 0;
        // Never answer at all.
        bool silent = false;
        QByteArray location;
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;
    };

    HttpResponder()
    {
        connect(&m_server, &QTcpServer::newConnection, this, &HttpResponder::onConnection);
        m_server.listen(QHostAddress::LocalHost, 0);
    }

    quint16 port() const { return m_server.serverPort(); }
    QString hostSetting() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
    }

    void setAnswer(const QByteArray &path, const Answer &answer) { m_answers.insert(path, answer); }
    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    // Sends the rest of every held body (then closes) or cuts every held connection.
    void releaseHeld(bool cut)
    {
        for (const auto &held : m_held) {
            if (!held.socket)
                continue;
            if (!cut)
                held.socket->write(held.rest);
            held.socket->flush();
            held.socket->disconnectFromHost();
        }
        m_held.clear();
    }

private:
    struct Held
    {
        QPointer<QTcpSocket> socket;
        QByteArray rest;
    };

    void onConnection()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto *buffer = new QByteArray;
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QObject::destroyed, [buffer]() { delete buffer; });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer]() {
                buffer->append(socket->readAll());
                handle(socket, *buffer);
            });
        }
    }

    void handle(QTcpSocket *socket, QByteArray &buffer)
    {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        const int length = request.headers.value("content-length").toInt();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);

        const QByteArray path = request.target.left(request.target.indexOf('?') < 0
                                                        ? request.target.size()
                                                        : request.target.indexOf('?'));
        Answer answer = m_answers.value(path, Answer{404, "not found"});
        if (answer.silent) {
            m_held.append({socket, QByteArray()});
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n";
        if (answer.sendLength)
            head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        if (!answer.location.isEmpty())
            head += "Location: " + answer.location + "\r\n";
        head += "Content-Type: application/octet-stream\r\nConnection: close\r\n\r\n";
        if (answer.sendFirst < 0) {
            socket->write(head + answer.body);
            socket->disconnectFromHost();
            return;
        }
        socket->write(head);
        socket->flush();
        m_held.append({socket, answer.body.mid(answer.sendFirst)});
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(answer.firstBytesDelayMs, this, [guarded, answer]() {
            if (!guarded)
                return;
            guarded->write(answer.body.left(answer.sendFirst));
            guarded->flush();
            if (answer.cutAfterFirst)
                guarded->abort();
        });
    }

    QTcpServer m_server;
    QHash<QByteArray, Answer> m_answers;
    QList<Request> m_requests;
    QList<Held> m_held;
};
