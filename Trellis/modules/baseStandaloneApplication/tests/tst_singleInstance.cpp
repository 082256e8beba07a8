#include "SingleInstance.h"

#include <QtCore/QFileInfo>
#include <QtTest/QtTest>

#include <atomic>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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
        const QFile::Permissions folder = QFileInfo(CSingleInstance::lockFolder()).permissions();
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
        QVERIFY(sender->wait(10000));
        QVERIFY(delivered);
        QCOMPARE(spy.at(0).at(0).toString(), message);
        QCOMPARE(spy.at(0).at(1).toStringList(), files);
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
