/*
 * Checks the free functions that keep settings, crash counters and the user id, partly through
 * their getters and partly through the raw bytes and permissions they leave on disk. Before each
 * test the settings store is emptied and the id folder removed, so a case starts like a first
 * launch and must set up whatever it reads. Writers run before readers inside a test, and a few
 * tests depend on that order, such as naming a launch mode before counting crashes. The overlay
 * test puts a temporary settings file over the store to show which readers look through it.
 */
#include "RecordingLogger.h"
#include "Settings.h"
#include "SettingsTestSupport.h"
#include "SharedUtils.h"
#include "TemporarySettings.h"

#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <sys/stat.h>

#include <memory>

using namespace ORVANE_NAMESPACE;

namespace {

int modeOf(const QString &path)
{
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
    // regular file with st_mode 0100600 gives 0600. A failed stat gives -1, which equals no real
    // mode, so a missing file fails the comparison.
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QString userIdPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Orvane Labs/OrvaneUserID");
}

// Anchored at both ends and lower case only, so an id that still has braces or capital letters
// does not match.
const QRegularExpression g_idForm(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

} // namespace

class TestSharedUtils : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        clearStore();
        // The whole folder goes, not just the id file, because userIdIsMadeOnceAndKept starts by
        // checking that the folder is absent.
        QDir(QFileInfo(userIdPath()).absolutePath()).removeRecursively();
    }
    void cleanup() { CSettings::setTemporarySettings(); }

    void freshStoreDefaults()
    {
        QVERIFY(isFirstLaunch());
        setNotFirstLaunch();
        QVERIFY(!isFirstLaunch());
        // No installer asked: no statistics until the user has answered.
        QVERIFY(!isStatisticSent());
        // isStatisticSent is false both for a refusal and for no answer at all; this second flag
        // tells them apart. It turns true once any answer is stored, even a "no", as
        // yesNoWritersStoreOneOrZero shows.
        QVERIFY(!isStatisticConsentRecorded());
        QVERIFY(crashReportSendingAllowed());
        QVERIFY(isLoggerEnabled());
        QVERIFY(useActionSave());
        QCOMPARE(getLogLevel(), QString("D"));
        QCOMPARE(getLastLaunchMode(), QString());
    }

    // A stored value means no for 0, false, no and off, whatever the case and with spaces around
    // it. The other rows mean yes, even the empty string, and "00" shows that the text is not read
    // as a number.
    void yesNoReaders_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("0") << QVariant("0") << false;
        QTest::newRow("false") << QVariant("false") << false;
        QTest::newRow("bool false") << QVariant(false) << false;
        QTest::newRow("No") << QVariant("No") << false;
        QTest::newRow(" OFF ") << QVariant(" OFF ") << false;
        QTest::newRow("1") << QVariant("1") << true;
        QTest::newRow("00") << QVariant("00") << true;
        QTest::newRow("yes") << QVariant("yes") << true;
        QTest::newRow("empty") << QVariant("") << true;
    }
    void yesNoReaders()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, expected);
        {
            // The inner block ends the writing object before the readers run. One value goes under
            // four keys to show that the readers share one rule whatever their defaults:
            // isStatisticSent is false when its key is missing, but true when the key holds an
            // empty string.
            CSettings settings;
            for (const char *key : {"OrvaneSendStat", "OrvaneSentCrashReport", "loggerEnabled", "UseActionSave"})
                settings.setValue(key, stored);
        }
        QCOMPARE(isStatisticSent(), expected);
        QCOMPARE(crashReportSendingAllowed(), expected);
        QCOMPARE(isLoggerEnabled(), expected);
        QCOMPARE(useActionSave(), expected);
    }

    void yesNoWritersStoreOneOrZero()
    {
        setStatisticSent(false);
        QVERIFY(isStatisticConsentRecorded());
        allowCrashReportSending(true);
        setLoggerEnabled(false);
        // Reading the file directly pins the stored form, 0 or 1 and not false or true. The test
        // asks for no flush, so the setters must have reached the disk by the time they return.
        const QByteArray text = fileBytes(storePath());
        QVERIFY(text.contains("OrvaneSendStat=0"));
        QVERIFY(text.contains("OrvaneSentCrashReport=1"));
        QVERIFY(text.contains("loggerEnabled=0"));
        QVERIFY(!isStatisticSent());
        QVERIFY(crashReportSendingAllowed());
        QVERIFY(!isLoggerEnabled());
        setStatisticSent(true);
        QVERIFY(isStatisticSent());
    }

    void persistentOnlyReadersIgnoreTheOverlay()
    {
        // Declared before the overlay, so it is destroyed after it and the overlay's folder
        // outlives the overlay.
        QTemporaryDir exeDir;
        ScopedOverlay scoped(exeDir.path());
        const CTemporarySettings &overlay = *scoped.overlay;

        setLoggerEnabled(false);
        setLogLevel("E");
        // The readers still give the defaults, true and "D", although false and "E" were just
        // written. The check of the overlay file below proves that the write did happen and went
        // there.
        QVERIFY(isLoggerEnabled());
        QCOMPARE(getLogLevel(), QString("D"));
        QVERIFY(fileBytes(overlay.tempSettingsPath()).contains("loggerEnabled=0"));

        setStatisticSent(false);
        // False is also the default, so this alone proves little; the next check shows that the
        // write stayed out of the persistent file.
        QVERIFY(!isStatisticSent());
        QVERIFY(!fileBytes(storePath()).contains("OrvaneSendStat"));
    }

    void crashCounters()
    {
        setLastLaunchMode("PS");
        QCOMPARE(getLastLaunchMode(), QString("PS"));
        // Takes no name: it counts for the mode stored by setLastLaunchMode, which therefore has
        // to be set first. Two calls after "PS" leave crashCounter_PS at 2, and "LR" still reads
        // 0.
        incrementCrashCounter();
        incrementCrashCounter();
        QCOMPARE(CSettings().value("crashCounter_PS").toInt(), 2);
        QCOMPARE(crashCounterForPlugin("PS"), 2);
        QCOMPARE(crashCounterForPlugin("LR"), 0);
        crashCounterReset("PS");
        // A reset removes the key instead of storing 0, and a missing key reads as 0.
        QVERIFY(!CSettings().contains("crashCounter_PS"));
        QCOMPARE(crashCounterForPlugin("PS"), 0);
    }

    void userIdIsMadeOnceAndKept()
    {
        QVERIFY(!QFileInfo::exists(QFileInfo(userIdPath()).absolutePath()));
        const QString id = getUserID();
        QVERIFY2(g_idForm.match(id).hasMatch(), qPrintable(id));
        // The file holds the bare 36 characters, with no line end after them.
        QCOMPARE(fileBytes(userIdPath()), id.toLatin1());
        QCOMPARE(getUserID(), id);
        // Private to the user, like everything under the data root.
        QCOMPARE(modeOf(userIdPath()), 0600);
        QCOMPARE(modeOf(QFileInfo(userIdPath()).absolutePath()), 0700);
    }

    void storedUserIds_data()
    {
        QTest::addColumn<QByteArray>("content");
        // An empty "kept" means that the content holds no usable id, so a new one is expected in
        // its place.
        QTest::addColumn<QString>("kept");
        const QByteArray upper = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";
        const QString lower = "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9";
        QTest::newRow("upper case with braces") << upper << lower;
        QTest::newRow("plain") << lower.toLatin1() << lower;
        QTest::newRow("longer file") << lower.toLatin1() + QByteArray(40, 'x') << lower;
        // The zero byte is added as its own array because a C string literal would end at it and
        // lose the "junk".
        QTest::newRow("zero byte") << lower.toLatin1() + QByteArray(1, '\0') + "junk" << lower;
        QTest::newRow("no uuid") << QByteArray("not an id") << QString();
        QTest::newRow("null uuid") << QByteArray("00000000-0000-0000-0000-000000000000") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void storedUserIds()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, kept);
        writeFile(userIdPath(), content);
        const QString id = getUserID();
        QVERIFY2(g_idForm.match(id).hasMatch(), qPrintable(id));
        if (kept.isEmpty()) {
            QCOMPARE(fileBytes(userIdPath()), id.toLatin1());
        } else {
            QCOMPARE(id, kept);
            // An accepted file stays byte for byte as it was: the row with braces is returned in
            // lower case without them, but is not rewritten that way.
            QCOMPARE(fileBytes(userIdPath()), content);
        }
    }

    void unwritableUserIdIsReported()
    {
        CRecordingLogger logger;
        // A file where the folder should be: the id cannot be stored.
        const QString folder = QFileInfo(userIdPath()).absolutePath();
        writeFile(folder, "in the way");
        const QString first = getUserID();
        const QString second = getUserID();
        QVERIFY(g_idForm.match(first).hasMatch());
        // With nowhere to store it, the id is not remembered between calls either; each call makes
        // a new one and logs its own error, hence two lines below.
        QVERIFY(first != second);
        const QStringList errors = logger.linesStartingWith("D Error during writing user ID to file " + userIdPath() + " : ");
        QCOMPARE(errors.size(), 2);
        // The folder path is a plain file here, which the removeRecursively in init would leave in
        // place for the next test.
        QFile::remove(folder);
    }

    void reportCourierIsNeverFoundThroughPath()
    {
        QTemporaryDir binDir;
        // The script creates this file when it runs, so its existence tells whether the copy found
        // through PATH was started.
        const QString marker = binDir.path() + "/ran";
        writeFile(binDir.path() + "/ReportCourier", "#!/bin/sh\ntouch '" + QFile::encodeName(marker) + "'\n");
        QFile::setPermissions(binDir.path() + "/ReportCourier", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(binDir.path()) + ':' + savedPath);
        // The test means something only if no real program lies beside the test binary.
        QVERIFY(!QFileInfo::exists(QCoreApplication::applicationDirPath() + "/ReportCourier"));
        startReportCourier();
        qputenv("PATH", savedPath);
        QVERIFY(!QFileInfo::exists(marker));
    }

    void platformNames()
    {
        QVERIFY(!systemVersion().isEmpty());
        // The expected path is built as text: a binary in /opt/app/bin gives /opt/app/lib/plugins.
        QCOMPARE(getQtPluginsDir(), QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../lib/plugins"));
    }
};

QTEST_GUILESS_MAIN(TestSharedUtils)
#include "tst_sharedUtils.moc"
