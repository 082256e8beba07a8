#include "SingleInstance.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QLocalSocket>
#include <QtTest/QtTest>

#include <atomic>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The thread a holder leaves behind: it ends the holder when the test
// closes the pipe.
void *waitForRelease(void *readEnd)
{
    char c;
    while (::read(*static_cast<int *>(readEnd), &c, 1) > 0) {
    }
    ::_exit(0);
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void socketNamesDifferPerModeAndCarryTheUid()
    {
        const QString uid = QString::number(::getuid());
        QStringList names;
        for (const char *tag : {"Standalone", "PS", "LR", "AP"}) {
            const QString name = CSingleInstance::socketName(QStringLiteral("Orvane-Lineavo-3-") + tag);
            QVERIFY2(name.startsWith(QStringLiteral("qtsingleapp-Orvane-")), qPrintable(name));
            QVERIFY(name.endsWith(QLatin1Char('-') + uid));
            names.append(name);
        }
        names.removeDuplicates();
        QCOMPARE(names.size(), 4);
    }

    void lockFileAndFolderArePrivate()
    {
        CSingleInstance first(QStringLiteral("Orvane-Lineavo-3-Test-Private"));
        QVERIFY(!first.isRunning());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther;
        const QFile::Permissions lock = QFileInfo(first.lockFilePath()).permissions();
        QVERIFY(lock & QFile::ReadOwner && lock & QFile::WriteOwner);
        QVERIFY(!(lock & others));
        const QFile::Permissions folder = QFileInfo(first.lockFolder()).permissions();
        QVERIFY(!(folder & others));
    }

    void messageReachesTheRunningInstance_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("bring to top") << "bringToTop" << QStringList{};
        // Commas and line breaks in names survive: nothing is joined.
        QTest::newRow("files") << "" << QStringList{"/p/a,b.jpg", "/p/c\nd.tif"};
    }
    void messageReachesTheRunningInstance()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, files);
        const QString id = QStringLiteral("Orvane-Lineavo-3-Test-Message");
        CSingleInstance running(id);
        QVERIFY(!running.isRunning());
        QSignalSpy spy(&running, &CSingleInstance::messageReceived);

        CSingleInstance second(id);
        QVERIFY(second.isRunning());
        // The sender blocks for the acknowledgement, which the receiver sends
        // from this thread's event loop: send from another thread.
        std::atomic<bool> delivered{false};
        std::unique_ptr<QThread> sender(QThread::create([&]() { delivered = second.sendMessage(message, files, 5000); }));
        sender->start();
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), message);
        QCOMPARE(spy.at(0).at(1).toStringList(), files);
        // Files stay the sender's until they are taken.
        const quint64 handOver = spy.at(0).at(2).value<quint64>();
        QCOMPARE(handOver != 0, !files.isEmpty());
        if (handOver) {
            QVERIFY(sender->isRunning());
            QVERIFY(running.takeHandOver(handOver));
        }
        QVERIFY(sender->wait(10000));
        QVERIFY(delivered);
    }

    // Delivered files that the instance has not taken when it closes go back
    // to their sender, which does its work itself; once taken, or once the
    // sender has given up, there is nothing to hand back.
    void filesNotTakenGoBackToTheirSender()
    {
        const QString id = QStringLiteral("Orvane-Lineavo-3-Test-HandBack");
        CSingleInstance running(id);
        QVERIFY(!running.isRunning());
        QSignalSpy spy(&running, &CSingleInstance::messageReceived);
        CSingleInstance second(id);
        QVERIFY(second.isRunning());
        std::atomic<int> result{-1};
        std::unique_ptr<QThread> sender(QThread::create(
            [&]() { result = int(second.send(QString(), {QStringLiteral("/p/a.jpg")}, 5000)); }));
        sender->start();
        QTRY_COMPARE(spy.count(), 1);
        const quint64 handOver = spy.at(0).at(2).value<quint64>();
        QVERIFY(handOver != 0);
        running.refuseMessages();
        QTRY_VERIFY(sender->isFinished());
        QCOMPARE(result.load(), int(CSingleInstance::SendResult::InstanceLeaving));
        QVERIFY(!running.takeHandOver(handOver));
    }

    // A message that comes while the instance decides whether it closes is
    // held: its sender waits for the outcome, however long. Taken, it is
    // delivered and confirmed; refused, the sender learns that the instance
    // closes, nothing is delivered, and every later message is refused too.
    void heldMessageWaitsForTheOutcome_data()
    {
        QTest::addColumn<bool>("closes");
        QTest::newRow("the instance stays") << false;
        QTest::newRow("the instance closes") << true;
    }
    void heldMessageWaitsForTheOutcome()
    {
        QFETCH(bool, closes);
        const QString id = QStringLiteral("Orvane-Lineavo-3-Test-Held");
        CSingleInstance running(id);
        QVERIFY(!running.isRunning());
        bool asked = false;
        running.setHoldWhile([&asked]() { return asked = true; });
        QSignalSpy spy(&running, &CSingleInstance::messageReceived);

        CSingleInstance second(id);
        QVERIFY(second.isRunning());
        const auto sendFromAThread = [&second](const QString &file, std::atomic<int> &result) {
            return std::unique_ptr<QThread>(QThread::create([&second, file, &result]() {
                result = int(second.send(QString(), {file}, 200));
            }));
        };
        std::atomic<int> result{-1};
        // A held sender is not bound by its time-out.
        const QDeadlineTimer senderTimeOut(200);
        std::unique_ptr<QThread> sender = sendFromAThread(QStringLiteral("/p/a.jpg"), result);
        sender->start();
        QTRY_VERIFY(asked && senderTimeOut.hasExpired());
        QVERIFY2(sender->isRunning(), qPrintable(QStringLiteral("the sender ended with %1").arg(result.load())));
        QCOMPARE(spy.count(), 0);

        running.setHoldWhile({});
        if (closes)
            running.refuseMessages();
        else
            running.takeHeldMessages();
        if (closes) {
            QTRY_VERIFY(sender->isFinished());
            QCOMPARE(result.load(), int(CSingleInstance::SendResult::InstanceLeaving));
            // A later start is told at once.
            std::unique_ptr<QThread> later = sendFromAThread(QStringLiteral("/p/b.jpg"), result);
            later->start();
            QTRY_VERIFY(later->isFinished());
            QCOMPARE(result.load(), int(CSingleInstance::SendResult::InstanceLeaving));
            QCOMPARE(spy.count(), 0);
        } else {
            QTRY_COMPARE(spy.count(), 1);
            QCOMPARE(spy.at(0).at(1).toStringList(), QStringList{QStringLiteral("/p/a.jpg")});
            QVERIFY(running.takeHandOver(spy.at(0).at(2).value<quint64>()));
            QTRY_VERIFY(sender->isFinished());
            QCOMPARE(result.load(), int(CSingleInstance::SendResult::Confirmed));
        }
    }

    // Frames a local process can write to the socket: each is dropped, no message arrives, and
    // the instance still takes the next good message.
    void malformedFramesAreDropped_data()
    {
        QTest::addColumn<QByteArray>("payload");
        auto be32 = [](quint32 v) {
            QByteArray b;
            QDataStream(&b, QIODevice::WriteOnly) << v;
            return b;
        };
        const QByteArray nullText = be32(0xffffffffu);
        QTest::newRow("list of 2^31 names") << nullText + be32(0x80000000u);
        QTest::newRow("more names than bytes") << nullText + be32(1000) + be32(0);
        QTest::newRow("name of odd byte length") << nullText + be32(1) + be32(3) + QByteArray("abc");
        QTest::newRow("truncated name") << nullText + be32(1) + be32(200) + QByteArray(10, 'a');
    }
    void malformedFramesAreDropped()
    {
        QFETCH(QByteArray, payload);
        const QString id = QStringLiteral("Orvane-Lineavo-3-Test-Hostile");
        CSingleInstance running(id);
        QVERIFY(!running.isRunning());
        QSignalSpy spy(&running, &CSingleInstance::messageReceived);

        QLocalSocket hostile;
        hostile.connectToServer(running.socketPath());
        QVERIFY(hostile.waitForConnected(5000));
        QByteArray frame;
        QDataStream(&frame, QIODevice::WriteOnly) << quint32(payload.size());
        hostile.write(frame + payload);
        QVERIFY(hostile.waitForBytesWritten(5000));
        QTRY_COMPARE(hostile.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(spy.count(), 0);

        CSingleInstance second(id);
        QVERIFY(second.isRunning());
        std::atomic<bool> delivered{false};
        std::unique_ptr<QThread> sender(
            QThread::create([&]() { delivered = second.sendMessage(QStringLiteral("after"), {}, 5000); }));
        sender->start();
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(sender->wait(10000));
        QVERIFY(delivered);
    }

    // The peer check itself: a socket whose other end runs as another user is refused.
    void peerOfAnotherUserIsRefused()
    {
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        QVERIFY(CSingleInstance::peerIsThisUser(pair[0]));
        ::close(pair[0]);
        ::close(pair[1]);
        if (::geteuid() != 0)
            QSKIP("needs root to run a peer as another user");

        // Under /tmp itself: the test's own temporary folder is not open to the other user.
        QTemporaryDir dir(QStringLiteral("/tmp/lnvo3-peer-XXXXXX"));
        QVERIFY(dir.isValid());
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("peer")));
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, path.constData(), sizeof addr.sun_path);
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Another user listens; the test connects to it and looks at its uid.
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (::setgid(65534) != 0 || ::setuid(65534) != 0
                || ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(s, 1) != 0)
                ::_exit(1);
            char c = 'r';
            ::write(ready[1], &c, 1);
            const int peer = ::accept(s, nullptr, nullptr);
            ::read(peer, &c, 1);
            ::_exit(0);
        }
        char c = 0;
        ::close(ready[1]);
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QCOMPARE(::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        QVERIFY(!CSingleInstance::peerIsThisUser(s));
        ::close(s);
        ::close(ready[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
    }

    void sendWithoutRunningInstanceFails()
    {
        CSingleInstance lonely(QStringLiteral("Orvane-Lineavo-3-Test-Nobody"));
        QVERIFY(!lonely.sendMessage(QStringLiteral("bringToTop"), {}, 500));
    }

    // A holder of the lock that does not answer (hung, or not listening yet)
    // never counts as having taken the files.
    void silentHolderMeansNoDelivery()
    {
        const QString id = QStringLiteral("Orvane-Lineavo-3-Test-Silent");
        CSingleInstance probe(id);
        const QByteArray path = QFile::encodeName(probe.lockFilePath());
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        CSingleInstance second(id);
        QVERIFY(second.isRunning());
        QVERIFY(!second.sendMessage(QString(), {QStringLiteral("/p/a.jpg")}, 500));
        ::close(fd);
    }

    // A lock file that is not this user's own is not taken, held or not: its
    // holder could have every start send its files to a socket of its own.
    // The start runs on its own, without the lock.
    void lockFileOfAnotherUserIsNotTaken()
    {
        // The suite runs as root (CI): a run without it cannot check this.
        QVERIFY2(::geteuid() == 0, "needs root to make a file of another user");
        const QString id = QStringLiteral("Orvane-Lineavo-3-Test-Foreign-Lock");
        CSingleInstance probe(id);
        const QByteArray path = QFile::encodeName(probe.lockFilePath());
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::fchown(fd, 65534, 65534), 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        CSingleInstance second(id);
        QVERIFY(!second.isRunning());
        QVERIFY(!QFileInfo::exists(second.socketPath()));
        ::close(fd);
        QVERIFY(QFile::remove(probe.lockFilePath()));
    }

    // An instance that cannot listen holds no lock: a later start runs on its
    // own instead of handing its files to an instance nobody can reach.
    void instanceThatCannotListenGivesTheLockUp()
    {
        const QString id = QStringLiteral("Orvane-Lineavo-3-Test-Deaf");
        CSingleInstance deaf(id);
        // Something that is no socket and cannot be removed as one sits at the socket's path.
        QVERIFY(QDir().mkpath(deaf.socketPath()));
        QVERIFY(!deaf.isRunning());
        CSingleInstance next(id);
        QVERIFY(!next.isRunning());
        QVERIFY(QDir().rmdir(deaf.socketPath()));
    }

    // A holder whose main thread has ended while another of its threads
    // still runs, as a killed instance whose threads have not all gone yet:
    // it still holds the lock and its socket, so it has not gone. A start
    // that took it for gone went on sending to it, and gave up with "does not
    // answer" when the socket went in the middle of a send.
    void holderWhoseMainThreadEndedHasNotGone()
    {
        const QString id = QStringLiteral("Orvane-Lineavo-3-Test-Leaving");
        CSingleInstance probe(id);
        const QByteArray lockPath = QFile::encodeName(probe.lockFilePath());
        const QByteArray socketPath = QFile::encodeName(probe.socketPath());
        QFile::remove(probe.socketPath());
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        qstrncpy(addr.sun_path, socketPath.constData(), sizeof addr.sun_path);
        int release[2];
        QCOMPARE(::pipe(release), 0);
        const pid_t holder = ::fork();
        QVERIFY(holder >= 0);
        if (holder == 0) {
            // Only system calls here: the holder takes the lock, listens, and
            // leaves a thread behind that waits for the test.
            ::close(release[1]);
            const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
            const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0
                || ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(s, 4) != 0)
                ::_exit(1);
            pthread_t waiter;
            if (::pthread_create(&waiter, nullptr, waitForRelease, &release[0]) != 0)
                ::_exit(1);
            // The main thread alone ends (no exit of the process, no unwinding).
            ::syscall(SYS_exit, 0);
        }
        ::close(release[0]);
        int releaseEnd = release[1];
        const auto reap = qScopeGuard([&] {
            if (releaseEnd >= 0)
                ::close(releaseEnd);
            ::waitpid(holder, nullptr, 0);
        });
        // The main thread gone, the waiter still there.
        QByteArray seen;
        const bool leaderEnded = QTest::qWaitFor([&] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(holder));
            seen = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray("<gone>");
            const QList<QByteArray> fields = seen.mid(seen.lastIndexOf(')') + 2).split(' ');
            return fields.value(0) == "Z" && fields.value(17) == "2";
        }, 10000);
        QVERIFY2(leaderEnded, seen.constData());

        CSingleInstance second(id);
        QVERIFY(second.isRunning());
        QCOMPARE(int(second.send(QString(), {QStringLiteral("/p/a.jpg")}, 300)),
                 int(CSingleInstance::SendResult::NoAnswer));
        QVERIFY(!second.waitUntilGone(300));
        // Its last thread gone, the lock is free: this start holds it.
        ::close(std::exchange(releaseEnd, -1));
        QVERIFY(second.waitUntilGone(10000));
        QVERIFY(!second.isRunning());
    }

    void lockIsFreedWithItsHolder()
    {
        const QString id = QStringLiteral("Orvane-Lineavo-3-Test-Release");
        {
            CSingleInstance holder(id);
            QVERIFY(!holder.isRunning());
        }
        CSingleInstance next(id);
        QVERIFY(!next.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleInstance.moc"
