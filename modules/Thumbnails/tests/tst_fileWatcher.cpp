// The inotify folder watcher on a real folder, with the changes made by
// other processes where it matters.

#include "LinuxFileWatcher.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

bool shell(const QString &command)
{
    return QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command}) == 0;
}

QString pathOf(const QSignalSpy &spy, int row, int column = 0)
{
    return spy.at(row).at(column).value<QFileInfo>().filePath();
}

quint64 inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

// The names the spy's signals carry, "old>new" for renames, sorted.
QStringList namesOf(const QSignalSpy &spy)
{
    QStringList names;
    for (const QList<QVariant> &args : spy) {
        QStringList parts;
        for (const QVariant &arg : args)
            parts << arg.value<QFileInfo>().fileName();
        names << parts.join(QLatin1Char('>'));
    }
    names.sort();
    return names;
}

// Steps run in this process, between two looks of the watcher: "rm A",
// "mv A B", "write A text" (a new file, or a rewrite in place).
bool runSteps(const QDir &dir, const QStringList &steps)
{
    for (const QString &step : steps) {
        const QStringList w = step.split(QLatin1Char(' '));
        const QByteArray a = QFile::encodeName(dir.filePath(w.value(1)));
        const QByteArray b = QFile::encodeName(dir.filePath(w.value(2)));
        if (w.first() == QLatin1String("rm") && ::unlink(a.constData()) != 0)
            return false;
        if (w.first() == QLatin1String("mv") && ::rename(a.constData(), b.constData()) != 0)
            return false;
        if (w.first() == QLatin1String("write")) {
            QFile file(dir.filePath(w.value(1)));
            if (!file.open(QIODevice::WriteOnly) || file.write(w.value(2).toUtf8()) != w.value(2).size())
                return false;
        }
    }
    return true;
}

} // namespace

class TestFileWatcher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qRegisterMetaType<QFileInfo>("QFileInfo"); }

    void addingAndRemovingFolders()
    {
        QTemporaryDir tmp;
        CLinuxFileWatcher watcher;
        writeFile(tmp.filePath("file.jpg"));
        QVERIFY(!watcher.addWatchingDir(QString()));
        QVERIFY(!watcher.addWatchingDir(tmp.filePath("missing")));
        QVERIFY(!watcher.addWatchingDir(tmp.filePath("file.jpg")));
        QCOMPARE(watcher.watchingDirsCount(), 0);

        QVERIFY(watcher.addWatchingDir(tmp.path()));
        QVERIFY(watcher.addWatchingDir(tmp.path() + "/"));
        QCOMPARE(watcher.watchingDirsCount(), 1);
        QVERIFY(watcher.removeWatchingDir(tmp.path()));
        QCOMPARE(watcher.watchingDirsCount(), 1);

        // Added twice and removed once: still watched.
        QSignalSpy added(&watcher, &CFileWatcher::fileDirAdded);
        writeFile(tmp.filePath("new.jpg"));
        QVERIFY(added.wait(2500));
        QCOMPARE(pathOf(added, 0), tmp.filePath("new.jpg"));

        QVERIFY(watcher.removeWatchingDir(tmp.path()));
        QVERIFY(!watcher.removeWatchingDir(tmp.path()));
        QCOMPARE(watcher.watchingDirsCount(), 0);
        QCOMPARE(CLinuxFileWatcher::normalizedPath("/"), QString());
        QCOMPARE(CLinuxFileWatcher::normalizedPath("/a//b/./c/"), QStringLiteral("/a/b/c"));
    }

    void itemsAddedOnceRenamedRemovedModified()
    {
        QTemporaryDir tmp;
        QDir(tmp.path()).mkdir("sub");
        writeFile(tmp.filePath("keep.jpg"));
        writeFile(tmp.filePath("gone.jpg"));
        CLinuxFileWatcher watcher;
        QVERIFY(watcher.addWatchingDir(tmp.path()));
        QSignalSpy added(&watcher, &CFileWatcher::fileDirAdded);
        QSignalSpy removed(&watcher, &CFileWatcher::fileDirRemoved);
        QSignalSpy renamed(&watcher, &CFileWatcher::fileDirRenamed);
        QSignalSpy modified(&watcher, &CFileWatcher::fileDirModified);

        QElapsedTimer clock;
        clock.start();
        writeFile(tmp.filePath("new.jpg"));
        QVERIFY(added.wait(2500));
        QCOMPARE(pathOf(added, 0), tmp.filePath("new.jpg"));
        // Gone and back within 15 s: announced once.
        QVERIFY(shell(QStringLiteral("rm '%1' && echo y > '%1'").arg(tmp.filePath("new.jpg"))));
        QTest::qWait(2000);
        QCOMPARE(added.count(), 1);

        QVERIFY(shell(QStringLiteral("mv '%1' '%2'").arg(tmp.filePath("keep.jpg"), tmp.filePath("moved.jpg"))));
        QVERIFY(renamed.wait(2500));
        QCOMPARE(pathOf(renamed, 0, 0), tmp.filePath("keep.jpg"));
        QCOMPARE(pathOf(renamed, 0, 1), tmp.filePath("moved.jpg"));

        removed.clear();
        QVERIFY(shell(QStringLiteral("rm '%1'").arg(tmp.filePath("gone.jpg"))));
        QTRY_VERIFY_WITH_TIMEOUT(!removed.isEmpty(), 2500);
        QTest::qWait(1200);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(pathOf(removed, 0), tmp.filePath("gone.jpg"));

        modified.clear();
        QVERIFY(shell(QStringLiteral("echo more >> '%1'").arg(tmp.filePath("moved.jpg"))));
        QVERIFY(modified.wait(2500));
        QCOMPARE(pathOf(modified, 0), tmp.filePath("moved.jpg"));

        // Deeper changes are not reported.
        added.clear();
        removed.clear();
        modified.clear();
        renamed.clear();
        writeFile(tmp.filePath("sub/deep.jpg"));
        QTest::qWait(1500);
        QVERIFY(added.isEmpty() && removed.isEmpty() && modified.isEmpty() && renamed.isEmpty());
    }

    // Changes that land in one batch. A removed entry and an added one are
    // one file renamed only when the kernel reported that rename and the file
    // is still the one it was.
    void changesWithinOneBatch_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("steps");
        // The new file must be given the inode of the file removed just before.
        QTest::addColumn<QString>("reusesInodeOf");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("renamed");
        QTest::newRow("a removal and a creation that reuse the inode")
            << QStringList{"A.jpg"} << QStringList{"rm A.jpg", "write R.jpg cathedral"} << QStringLiteral("A.jpg")
            << QStringList{"A.jpg"} << QStringList{"R.jpg"} << QStringList{};
        QTest::newRow("a removal then a rename")
            << QStringList{"Autumn.jpg", "Cups.jpg"} << QStringList{"rm Autumn.jpg", "mv Cups.jpg Cups2.jpg"}
            << QString() << QStringList{"Autumn.jpg"} << QStringList{} << QStringList{"Cups.jpg>Cups2.jpg"};
        QTest::newRow("two renames in a row")
            << QStringList{"A.jpg"} << QStringList{"mv A.jpg B.jpg", "mv B.jpg C.jpg"} << QString() << QStringList{}
            << QStringList{} << QStringList{"A.jpg>C.jpg"};
        QTest::newRow("a rename then a rewrite of the renamed file")
            << QStringList{"A.jpg"} << QStringList{"mv A.jpg B.jpg", "write B.jpg another-picture"} << QString()
            << QStringList{"A.jpg"} << QStringList{"B.jpg"} << QStringList{};
    }
    void changesWithinOneBatch()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, steps);
        QFETCH(QString, reusesInodeOf);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, added);
        QFETCH(QStringList, renamed);
        // The file system hands a freed inode to the next new file most of
        // the time, not always: a fresh folder and watcher until it does.
        for (int attempt = 0;; ++attempt) {
            QTemporaryDir tmp;
            const QDir dir(tmp.path());
            for (const QString &name : files)
                writeFile(dir.filePath(name), name.toUtf8());
            const quint64 freed = reusesInodeOf.isEmpty() ? 0 : inodeOf(dir.filePath(reusesInodeOf));
            CLinuxFileWatcher watcher;
            QVERIFY(watcher.addWatchingDir(tmp.path()));
            QSignalSpy removedSpy(&watcher, &CFileWatcher::fileDirRemoved);
            QSignalSpy addedSpy(&watcher, &CFileWatcher::fileDirAdded);
            QSignalSpy renamedSpy(&watcher, &CFileWatcher::fileDirRenamed);
            QVERIFY(runSteps(dir, steps));
            if (freed != 0 && inodeOf(dir.filePath(added.first())) != freed) {
                QVERIFY2(attempt < 50, "the file system never gave the new file the removed file's inode in 50 tries");
                continue;
            }
            const int expected = removed.size() + added.size() + renamed.size();
            const auto seen = [&] { return removedSpy.count() + addedSpy.count() + renamedSpy.count(); };
            QVERIFY2(QTest::qWaitFor([&] { return seen() >= expected; }, 5000),
                     qPrintable(QStringLiteral("removed %1, added %2, renamed %3")
                                    .arg(namesOf(removedSpy).join(','), namesOf(addedSpy).join(','),
                                         namesOf(renamedSpy).join(','))));
            QCOMPARE(namesOf(removedSpy), removed);
            QCOMPARE(namesOf(addedSpy), added);
            QCOMPARE(namesOf(renamedSpy), renamed);
            break;
        }
    }

    void aFileBeingWrittenGivesAboutOneEventASecond()
    {
        QTemporaryDir tmp;
        writeFile(tmp.filePath("growing.jpg"));
        CLinuxFileWatcher watcher;
        QVERIFY(watcher.addWatchingDir(tmp.path()));
        QSignalSpy modified(&watcher, &CFileWatcher::fileDirModified);
        QProcess writer;
        writer.start(QStringLiteral("/bin/sh"),
                     {QStringLiteral("-c"),
                      QStringLiteral("for i in $(seq 30); do echo chunk >> '%1'; sleep 0.1; done")
                          .arg(tmp.filePath("growing.jpg"))});
        QVERIFY(writer.waitForStarted());
        // About 3 s of writing, longer on a busy machine: at most one event per
        // second it took, and the last one.
        QElapsedTimer writing;
        writing.start();
        while (writer.state() != QProcess::NotRunning)
            QTest::qWait(50);
        const int seconds = int((writing.elapsed() + 999) / 1000);
        QTest::qWait(1500);
        QVERIFY2(modified.count() >= 2 && modified.count() <= seconds + 2,
                 qPrintable(QStringLiteral("%1 events in %2 s").arg(modified.count()).arg(seconds)));
        for (int i = 0; i < modified.count(); ++i)
            QCOMPARE(pathOf(modified, i), tmp.filePath("growing.jpg"));
    }

    void watchedFolderRenamedAndRemoved()
    {
        QTemporaryDir tmp;
        const QString folder = tmp.filePath("photos");
        QDir(tmp.path()).mkdir("photos");
        CLinuxFileWatcher watcher;
        QVERIFY(watcher.addWatchingDir(folder));
        QVERIFY(watcher.addWatchingDir(folder));
        QSignalSpy renamed(&watcher, &CFileWatcher::watchingDirRenamed);
        QSignalSpy removed(&watcher, &CFileWatcher::watchingDirRemoved);

        const QString trip = tmp.filePath("trip");
        QVERIFY(shell(QStringLiteral("mv '%1' '%2'").arg(folder, trip)));
        QVERIFY(renamed.wait(2500));
        QCOMPARE(pathOf(renamed, 0, 0), folder);
        QCOMPARE(pathOf(renamed, 0, 1), trip);
        // The count came along, and events under the new name are matched.
        QSignalSpy added(&watcher, &CFileWatcher::fileDirAdded);
        writeFile(trip + "/after.jpg");
        QVERIFY(added.wait(2500));
        QCOMPARE(pathOf(added, 0), trip + "/after.jpg");
        QVERIFY(watcher.removeWatchingDir(trip));
        QCOMPARE(watcher.watchingDirsCount(), 1);

        QVERIFY(shell(QStringLiteral("rm -r '%1'").arg(trip)));
        QVERIFY(removed.wait(2500));
        QCOMPARE(pathOf(removed, 0), trip);
        QCOMPARE(watcher.watchingDirsCount(), 0);
    }

    // An activation of the watcher's descriptor that comes after its events
    // were read (a nested event loop run from another notifier's activation
    // reads them first) returns at once: it does not hold the program until
    // the next change in a watched folder. Should the read block, a helper
    // thread frees it with a change of its own, and the test fails.
    void aLateActivationReturnsAtOnce_data()
    {
        QTest::addColumn<bool>("watchesRemoved");
        QTest::newRow("while watching") << false;
        QTest::newRow("after the watches were removed") << true;
    }
    void aLateActivationReturnsAtOnce()
    {
        QFETCH(bool, watchesRemoved);
        // Below a folder of its own: the watched parent stays quiet.
        QTemporaryDir tmp;
        QVERIFY(QDir(tmp.path()).mkdir("photos"));
        QTemporaryDir rescueDir;
        CLinuxFileWatcher watcher;
        QVERIFY(watcher.addWatchingDir(tmp.filePath("photos")));
        const QList<QSocketNotifier *> notifiers = watcher.findChildren<QSocketNotifier *>();
        QCOMPARE(notifiers.size(), 1);
        const int fd = int(notifiers.first()->socket());
        const auto pending = [fd]() {
            int bytes = -1;
            return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
        };
        if (watchesRemoved) {
            // Their removal is reported on the descriptor; the watcher reads it.
            watcher.clearWatchingDirs();
            QTRY_COMPARE(pending(), 0);
        }
        QCOMPARE(pending(), 0);

        const QByteArray rescuePath = QFile::encodeName(rescueDir.path());
        std::mutex mutex;
        std::condition_variable returned;
        bool done = false;
        bool rescued = false;
        std::thread rescuer([&]() {
            std::unique_lock<std::mutex> lock(mutex);
            if (returned.wait_for(lock, std::chrono::seconds(20), [&done]() { return done; }))
                return;
            rescued = true;
            ::inotify_add_watch(fd, rescuePath.constData(), IN_CREATE);
            const int file = ::open((rescuePath + "/rescue").constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
            if (file >= 0)
                ::close(file);
        });
        QEvent activation(QEvent::SockAct);
        QCoreApplication::sendEvent(notifiers.first(), &activation);
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        returned.notify_one();
        rescuer.join();
        QVERIFY2(!rescued, "the late activation blocked until the next change");
    }
};

QTEST_GUILESS_MAIN(TestFileWatcher)
#include "tst_fileWatcher.moc"
