/*
 * Checks where CSettings puts its values: in the user's persistent store or, while a
 * CTemporarySettings is set, in a temporary overlay file. Most checks write through a CSettings
 * object and then read the file's bytes, so that a value held just in memory does not pass. The
 * overlay is process-wide state shared by all the tests, which is why it is detached after each
 * one. The last tests imitate other processes by setting file times, holding the lock file or
 * rewriting the store directly.
 */
#include "RecordingLogger.h"
#include "Settings.h"
#include "SettingsTestSupport.h"
#include "TemporarySettings.h"
#include "storageLocation.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

using namespace ORVANE_NAMESPACE;

class TestSettings : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row, so no row sees the store or the folder of
    // an earlier one.
    void init()
    {
        clearStore();
        m_exeDir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_exeDir->isValid());
    }
    // Runs after a failed test as well, where a QVERIFY has returned early, so a registered
    // overlay does not carry over to the next test.
    void cleanup()
    {
        CSettings::setTemporarySettings();
        m_exeDir.reset();
    }

    void storeIsPerUserAndWrittenOnSync()
    {
        CSettings settings;
        QVERIFY(!settings.usingTemporarySettings());
        QCOMPARE(settings.value("missing", 5).toInt(), 5);
        // The value must be found in the file as well as through the object, and sync() is what
        // makes the file current at this point.
        settings.setValue("OrvaneSendStat", "0");
        settings.sync();
        QCOMPARE(settings.value("OrvaneSendStat").toString(), QString("0"));

        QVERIFY(fileBytes(storePath()).contains("OrvaneSendStat=0"));
        QVERIFY2(storePath().startsWith(QDir::homePath() + '/'), qPrintable(storePath()));
        QVERIFY(!QFileInfo::exists("/Library/Application Support/Orvane Labs/lnvo3/Data.plist"));
        // Service hosts and consent are the user's own: 0600 in a 0700 folder.
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(storePath()).constData(), &st), 0);
        // st_mode also holds the file type, so the mask keeps just the nine permission bits for
        // the comparison.
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QCOMPARE(::stat(QFile::encodeName(QFileInfo(storePath()).absolutePath()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void storeIsTheSameWhateverTheScope()
    {
        {
            // The block destroys this object, which writes its value, before the second one is
            // built with the default scope.
            CSettings systemScope(QSettings::SystemScope);
            systemScope.setValue("scoped", 3);
        }
        CSettings settings;
        QCOMPARE(settings.value("scoped").toInt(), 3);
    }

    void overlayWritesReachTheDiskAtOnce()
    {
        ScopedOverlay scoped(m_exeDir->path());
        // The second argument makes this object bypass the overlay, so both destinations can be
        // used side by side.
        CSettings persistent(nullptr, true);
        CSettings settings;
        QVERIFY(settings.usingTemporarySettings());
        QVERIFY(!persistent.usingTemporarySettings());

        const QString overlayFile = scoped.overlay->tempSettingsPath();
        QCOMPARE(QFileInfo(overlayFile).fileName(), QString("lnvo3.ini"));
        QCOMPARE(g_temporarySettingsFilePath, overlayFile);

        settings.setValue("inOverlay", 1);
        // No sync() comes before this read: an overlay write must be on disk when setValue()
        // returns. The persistent object below does need its sync().
        QVERIFY(fileBytes(overlayFile).contains("inOverlay=1"));
        persistent.setValue("inStore", 2);
        persistent.sync();

        // Each key must be in its own file and absent from the other, and neither object may see
        // the other's key.
        QVERIFY(!fileBytes(storePath()).contains("inOverlay"));
        QVERIFY(fileBytes(storePath()).contains("inStore=2"));
        QVERIFY(!fileBytes(overlayFile).contains("inStore"));
        QVERIFY(!persistent.contains("inOverlay"));
        QVERIFY(!settings.contains("inStore"));

        settings.remove("inOverlay");
        QVERIFY(!fileBytes(overlayFile).contains("inOverlay"));
    }

    void overlayEmulatesOneGroupLevel()
    {
        ScopedOverlay scoped(m_exeDir->path());
        CSettings settings;
        settings.beginGroup("CropCorrection");
        settings.setValue("cropIsEnable", true);
        const QByteArray text = fileBytes(scoped.overlay->tempSettingsPath());
        // The group becomes a section of the INI file, and the key inside it carries no prefix.
        QVERIFY(text.contains("[CropCorrection]"));
        QVERIFY(text.contains("cropIsEnable=true"));
        QCOMPARE(settings.value("cropIsEnable").toBool(), true);
        QVERIFY(settings.contains("cropIsEnable"));
        settings.endGroup();
        // Outside the group the key must not be found, so the lookup yields the default "top" and
        // not the stored true.
        QVERIFY(!settings.contains("cropIsEnable"));
        QCOMPARE(settings.value("cropIsEnable", "top").toString(), QString("top"));

        settings.beginGroup("A");
        settings.beginGroup("B");
        // A second beginGroup() replaces the first instead of nesting: the group is "B", not
        // "A/B", and one endGroup() leads back to the top, not to "A".
        QCOMPARE(settings.group(), QString("B"));
        settings.endGroup();
        QCOMPARE(settings.group(), QString());

        // Other objects never see this object's group.
        settings.beginGroup("A");
        CSettings other;
        QCOMPARE(other.group(), QString());
    }

    void overlayArraysAreKeptOnDisk()
    {
        ScopedOverlay scoped(m_exeDir->path());
        {
            // The writing object is gone before the array is read, so the second object has to
            // find the values in the overlay.
            CSettings settings;
            settings.beginWriteArray("recent");
            for (int i = 0; i < 3; ++i) {
                settings.setArrayIndex(i);
                settings.setValue("path", QString("/p/%1.jpg").arg(i));
            }
            settings.endArray();
        }
        // Indexes 0 to 2 were written, so the stored size is 3, and beginReadArray() must return
        // the same number.
        QVERIFY(fileBytes(scoped.overlay->tempSettingsPath()).contains("size=3"));
        CSettings settings;
        QCOMPARE(settings.beginReadArray("recent"), 3);
        settings.setArrayIndex(2);
        QCOMPARE(settings.value("path").toString(), QString("/p/2.jpg"));
        settings.endArray();
    }

    void overlayIsSharedByThreads()
    {
        ScopedOverlay scoped(m_exeDir->path());
        constexpr int threads = 4;
        constexpr int keysPerThread = 5;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            // Each thread has its own CSettings, so the overlay is all they share. The index t is
            // captured by value because the loop goes on while the thread runs.
            workers.emplace_back([t] {
                CSettings settings;
                for (int i = 0; i < keysPerThread; ++i)
                    settings.setValue(QString("t%1/k%2").arg(t).arg(i), i);
            });
        }
        for (std::thread &worker : workers)
            worker.join();
        const QByteArray text = fileBytes(scoped.overlay->tempSettingsPath());
        // Each entry holds one equals sign, and neither keys nor values contain another, so 4
        // threads with 5 keys make 20. A lost update would lower the count.
        QCOMPARE(int(text.count('=')), threads * keysPerThread);
    }

    void overlayIsSeededFromTheDefaultFile_data()
    {
        QTest::addColumn<bool>("withDefaults");
        QTest::newRow("default file present") << true;
        QTest::newRow("no default file") << false;
    }
    void overlayIsSeededFromTheDefaultFile()
    {
        QFETCH(bool, withDefaults);
        // Written first, so that the file is in place when the overlay is built for that folder.
        if (withDefaults)
            writeFile(m_exeDir->path() + "/DefaultTemporarySettins.ini", "[General]\npreset=42\n");
        ScopedOverlay scoped(m_exeDir->path());
        CSettings settings;
        // Keys of the [General] section are read without a group, so the seeded value appears as
        // plain "preset".
        QCOMPARE(settings.contains("preset"), withDefaults);
        QCOMPARE(settings.value("preset", 0).toInt(), withDefaults ? 42 : 0);
        // The seed file itself is never written.
        settings.setValue("preset", 7);
        if (withDefaults)
            QCOMPARE(fileBytes(m_exeDir->path() + "/DefaultTemporarySettins.ini"), QByteArray("[General]\npreset=42\n"));
    }

    // A program started through PATH has a bare name as argv[0]: the current folder, which
    // anyone may have prepared, must not seed the overlay.
    void overlayIsNotSeededFromTheCurrentFolder()
    {
        writeFile(m_exeDir->path() + "/DefaultTemporarySettins.ini", "[General]\npreset=42\n");
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_exeDir->path()));
        CRecordingLogger logger;
        auto overlay = std::make_unique<CTemporarySettings>("OrvaneLineavo3");
        // Restored before any further check: a failing check returns at once and would leave later
        // tests in a folder about to be deleted.
        QDir::setCurrent(previous);
        CSettings::setTemporarySettings(overlay.get());
        QVERIFY(!CSettings().contains("preset"));
        CSettings::setTemporarySettings();
        QCOMPARE(logger.count(QStringLiteral("no defaults from the relative path")), 1);
    }

    void overlayLifecycleIsLogged()
    {
        CRecordingLogger logger;
        // Built while no overlay exists, to show that an object looks up the current overlay when
        // used and not just when constructed.
        auto early = std::make_unique<CSettings>();
        auto overlay = std::make_unique<CTemporarySettings>(
            QFile::encodeName(m_exeDir->path() + "/OrvaneLineavo3").constData());
        const QString file = overlay->tempSettingsPath();
        const QString folder = QFileInfo(file).absolutePath();
        CSettings::setTemporarySettings(overlay.get());
        // Comparing the whole list shows that building the overlay logs nothing; the line comes
        // from making it the current one.
        QCOMPARE(logger.lines(), QStringList{"D Info: settings are now stored in file: " + file});

        // Built before the overlay: follows it, but is not told when it goes.
        QVERIFY(early->usingTemporarySettings());
        CSettings first;
        CSettings second;
        CSettings persistentOnly(nullptr, true);
        first.setValue("k", 1);
        QVERIFY(QFileInfo::exists(file));

        overlay.reset();
        // Three objects were built while the overlay was set, and three lines of each kind are
        // expected; the early object adds none.
        QCOMPARE(logger.linesStartingWith("D Temporary settings file is to be destoyed: " + file).size(), 3);
        QCOMPARE(logger.linesStartingWith("D Persistent settings will be used").size(), 3);
        QVERIFY(!QFileInfo::exists(folder));

        // Nothing has called setTemporarySettings() yet: destroying the overlay must by itself
        // send existing objects back to the store, and its values must not come along.
        QVERIFY(!first.usingTemporarySettings());
        QVERIFY(!early->usingTemporarySettings());
        QVERIFY(!first.contains("k"));
        first.setValue("k", 2);
        first.sync();
        QVERIFY(fileBytes(storePath()).contains("k=2"));

        CSettings::setTemporarySettings();
        QCOMPARE(logger.lines().last(), QString("D Info: settings are now stored in system"));
    }

    void invalidTemporaryFolderStaysPrivate()
    {
        CRecordingLogger logger;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        // The parent folder does not exist, so no temporary folder can be created there. The old
        // value returns right after construction, before any check can leave the test.
        qputenv("TMPDIR", QFile::encodeName(m_exeDir->path() + "/missing/tmp"));
        auto overlay = std::make_unique<CTemporarySettings>(
            QFile::encodeName(m_exeDir->path() + "/OrvaneLineavo3").constData());
        qputenv("TMPDIR", savedTmp);

        QCOMPARE(logger.linesStartingWith("E ASSERT_X in ").size(), 1);
        QVERIFY(logger.lines().first().endsWith(": Temporary folder is not valid!"));

        const QString file = overlay->tempSettingsPath();
        // An empty folder path joined with "/lnvo3.ini" would give a file in the root folder,
        // which is the result ruled out here.
        QVERIFY2(file != "/lnvo3.ini", qPrintable(file));
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        QVERIFY2(file.startsWith(cache + '/'), qPrintable(file));
        // Qt's permission flags use one hexadecimal digit per class, so 0x0077 selects group and
        // others, who must have no rights. An octal 0077 would test different bits.
        QCOMPARE(QFile(QFileInfo(file).absolutePath()).permissions() & 0x0077, QFile::Permissions());

        CSettings::setTemporarySettings(overlay.get());
        CSettings settings;
        settings.setValue("scripted", 1);
        QVERIFY(fileBytes(file).contains("scripted=1"));
        const QString folder = QFileInfo(file).absolutePath();
        // The fallback folder belongs to the overlay just as a temporary one does, and must vanish
        // with it.
        overlay.reset();
        QVERIFY(!QFileInfo::exists(folder));
    }

    void preferencesFileValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stored") << QByteArray("[General]\nhost=example.org\n") << "example.org";
        // A key that is present but empty must count as missing and give the fallback.
        QTest::newRow("empty value") << QByteArray("[General]\nhost=\n") << "fallback";
        QTest::newRow("missing key") << QByteArray("[General]\nother=1\n") << "fallback";
        // Empty content stands for no file at all, since the test writes the file only when there
        // is content.
        QTest::newRow("no file") << QByteArray() << "fallback";
    }
    void preferencesFileValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, expected);
        const QString path = CStorageLocation::getPreferencesFilePath();
        QFile::remove(path);
        if (!content.isEmpty())
            writeFile(path, content);
        // The overlay plays no part.
        ScopedOverlay scoped(m_exeDir->path());
        // The same key gets a different value in the overlay, so a lookup that consulted it would
        // return "overlay.example" and fail.
        CSettings().setValue("host", "overlay.example");
        QCOMPARE(CSettings::getStringFromPreferencesFile("host", "fallback"), expected);
    }

    // QSettings takes a store of unchanged size and modification millisecond
    // as unchanged: two processes writing it within one millisecond (the
    // program and the saver handing over their link secrets) would each keep,
    // and write back, a stale copy. Every write moves the time on.
    void writesMoveTheStoreTimeOn()
    {
        { CSettings settings; settings.setValue("k", "aaaa"); settings.sync(); }
        // As if the last copy had been written in a millisecond still to come.
        const qint64 ahead = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
        // The access time is left alone. The milliseconds are split into seconds and nanoseconds:
        // 1700000000123 becomes 1700000000 s and 123000000 ns.
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ahead / 1000), long(ahead % 1000) * 1000000}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(storePath()).constData(), times, 0), 0);
        // A new QFileInfo is built on each call, because one that is kept may return a cached
        // time.
        const auto modified = [] { return QFileInfo(storePath()).lastModified().toMSecsSinceEpoch(); };
        { CSettings settings; settings.setValue("k", "bbbb"); settings.sync(); }
        QCOMPARE(modified(), ahead + 1);
        { CSettings settings; settings.setValue("k", "cccc"); } // written when destroyed
        QCOMPARE(modified(), ahead + 2);
        { CSettings settings; settings.sync(); QCOMPARE(settings.value("k").toString(), QString("cccc")); }
        // A sync() without changes must not touch the file, so the time stays at ahead + 2.
        QCOMPARE(modified(), ahead + 2);
    }

    // A process stopped while it syncs keeps the store's lock: the others wait
    // a few seconds, then write as QSettings alone would, and say so.
    void heldLockDelaysButNeverStopsAWrite()
    {
        { CSettings settings; settings.setValue("k", "before"); settings.sync(); }
        // There is no O_CREAT, so the lock file must already exist from the sync above. flock()
        // belongs to the open file description, so this descriptor shuts out others opened in the
        // same process and can play the stopped one.
        const int held = ::open(QFile::encodeName(storePath() + ".sync").constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX), 0);
        CRecordingLogger logger;
        { CSettings settings; settings.setValue("k", "after"); settings.sync(); }
        ::close(held);
        QVERIFY(fileBytes(storePath()).contains("k=after"));
        QVERIFY(!logger.linesStartingWith("E Settings are written without their lock").isEmpty());
    }

    // Another process rewrote the store at the same size within the same
    // millisecond: QSettings keeps this process's copy, the disk has the new value.
    void valueOnDiskSeesWhatAnotherProcessWrote()
    {
        { CSettings settings; settings.setValue("peer", "aaaa"); settings.sync(); }
        // This object stays alive through the rewrite, so QSettings keeps its copy with "aaaa" in
        // memory.
        CSettings held;
        QCOMPARE(held.value("peer").toString(), QString("aaaa"));
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(storePath()).constData(), &before), 0);
        QByteArray bytes = fileBytes(storePath());
        QVERIFY(bytes.contains("peer=aaaa"));
        // Both values have four characters, so the size stays the same; the check before it
        // ensures that the replacement really finds something.
        writeFile(storePath(), bytes.replace("peer=aaaa", "peer=bbbb"));
        // Putting the old modification time back, to the nanosecond, completes the disguise: size
        // and time now match what QSettings remembers.
        const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(storePath()).constData(), times, 0), 0);

        CSettings later;
        later.sync();
        // This proves the premise. If QSettings had read the file again here, the next check would
        // say nothing about valueOnDisk().
        QCOMPARE(later.value("peer").toString(), QString("aaaa"));
        QCOMPARE(CSettings::valueOnDisk("peer").toString(), QString("bbbb"));
        QCOMPARE(CSettings::valueOnDisk("missing"), QVariant());
        // Reading from disk must leave no ".read-" files behind. Hidden entries are listed too,
        // since a name starting with a dot would otherwise be missed.
        const QStringList left = QDir(QFileInfo(storePath()).absolutePath()).entryList(QDir::Hidden | QDir::Files);
        QVERIFY2(left.filter(".read-").isEmpty(), qPrintable(left.join(' ')));
    }

private:
    // Stands in for the program's folder: overlays are given this path, or a program name within
    // it, and look there for the defaults file.
    std::unique_ptr<QTemporaryDir> m_exeDir;
};

// Needs just a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
