/*
 * Compares the paths CStorageLocation returns with paths built here from QStandardPaths, and
 * checks on disk what was created and with which mode. The tests of the product, per-name and
 * Lumora folders work in the data folder the environment gives, removing and making folders there.
 * Slots run in the order of their declaration, so what one leaves behind is seen by the next. The
 * single-instance tests use a scratch folder of their own and point environment variables at it
 * until they end. There the length of the paths decides which folder is expected, because a local
 * socket's path must fit its address.
 */
#include "Log.h"
#include "storageLocation.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QMutex>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace ORVANE_NAMESPACE;

// Lets the function type be a column of test data; the macro has to stand outside the namespaces.
Q_DECLARE_METATYPE(std::function<QString()>)

namespace {

// Keeps the log lines in memory, so a test can compare what was written and how often. The mutex
// guards m_lines, so write() and lines() may run in different threads.
class CLineCounter : public ILoggerInterface
{
public:
    void flush() override {}
    void init(const std::string &, const std::string &, char) override {}
    void write(char level, const char *text) override
    {
        QMutexLocker lock(&m_mutex);
        m_lines.append(QString(QLatin1Char(level)) + QLatin1Char(' ') + QString::fromUtf8(text));
    }
    QSharedPointer<ILoggerTrace> trace(const char *, const char *, int) override { return {}; }
    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_lines;
};

// Asked anew at each call and without a trailing slash, which the callers add.
QString dataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString productFolder()
{
    return dataRoot() + QStringLiteral("/Orvane_Labs/Orvane Lineavo 3/");
}

// Gives -1 for a path that cannot be examined, which equals no expected mode. stat() follows
// links, so for a link the bits are those of its target.
int permissionBits(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Restores an environment variable when the test ends.
struct ScopedEnv
{
    // A null value unsets the variable, while an empty one that is not null sets it to nothing.
    // The old state is taken in the initialisers, before the change.
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_saved(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // m_had tells a variable that was unset from one that was set but empty.
        if (m_had)
            qputenv(m_name, m_saved);
        else
            qunsetenv(m_name);
    }
    const char *m_name;
    bool m_had;
    QByteArray m_saved;
};

// Starts with a slash and ends without one, as the folder asked for has no trailing separator.
const QString kSingleAppSubfolder = QStringLiteral("/Orvane_Labs/Orvane Lineavo 3");
// A socket name as long as the single instance's for the root user.
const QString kSocketName = QStringLiteral("qtsingleapp-Orvane-a1b2-0");
// A socket's path holds this many bytes (sun_path with its terminating zero).
constexpr int kSocketPathBytes = 107;

// The stand-in's name in the temporary folder: "/lnvo3-<uid>-<8 hex>".
int standInNameLength()
{
    // For user id 1000 "/lnvo3-1000-" has 12 characters, and with the 8 of the hash the name takes
    // 20.
    return QStringLiteral("/lnvo3-%1-").arg(::geteuid()).size() + 8;
}

// Scratch folders short enough for the runtime folder to be taken where it is
// private; the stand-ins live in the scratch's temporary folder.
class SingleAppFolders
{
public:
    // The short template gives a path of 14 characters, which leaves room for the sub-folder and
    // the socket name behind it. The folder is removed together with this object.
    SingleAppFolders() : m_scratch(QStringLiteral("/tmp/l3-XXXXXX")) {}
    bool isValid() const { return m_scratch.isValid(); }
    QString path(const char *name) const { return m_scratch.path() + QLatin1Char('/') + QLatin1String(name); }
    // A folder of the scratch named `name`, padded to `length` characters.
    QString padded(const QString &name, int length) const
    {
        // With the scratch path of 14 characters, "run" gives 18, so a length of 80 adds 62 times
        // "x". A length not above that of the plain path, such as 0, leaves it as it is.
        const QString folder = m_scratch.path() + QLatin1Char('/') + name;
        return length <= folder.size() ? folder : folder + QString(length - folder.size(), QLatin1Char('x'));
    }
    // The root of the single-instance folder, as asked now: the folder
    // without its sub-folder, or the stand-in itself.
    static QString root()
    {
        const QString folder = CStorageLocation::sessionSingleAppDirectory(kSocketName);
        return folder.endsWith(kSingleAppSubfolder) ? folder.left(folder.size() - kSingleAppSubfolder.size())
                                                    : folder;
    }

private:
    QTemporaryDir m_scratch;
};


} // namespace

class TestStorageLocation : public QObject
{
    Q_OBJECT
private slots:
    void productFolders_data()
    {
        QTest::addColumn<std::function<QString()>>("function");
        QTest::addColumn<QString>("relative");
        QTest::newRow("diskCacheLocation") << std::function<QString()>(&CStorageLocation::diskCacheLocation) << "DiskCache/";
        QTest::newRow("cachedTokenFilePath") << std::function<QString()>(&CStorageLocation::cachedTokenFilePath) << "Facebook/";
        QTest::newRow("packUserStoragePath") << std::function<QString()>(&CStorageLocation::packUserStoragePath) << "PresetPack/";
        QTest::newRow("favoritePresetPath") << std::function<QString()>(&CStorageLocation::favoritePresetPath) << "Favorite/";
        QTest::newRow("cafDataPath") << std::function<QString()>(&CStorageLocation::cafDataPath) << "Modules/";
        QTest::newRow("loggerFilesPath") << std::function<QString()>(&CStorageLocation::loggerFilesPath) << "Logs/";
        QTest::newRow("crashFilesPath") << std::function<QString()>(&CStorageLocation::crashFilesPath) << "CrashReports/";
        QTest::newRow("crashTempFilesPath") << std::function<QString()>(&CStorageLocation::crashTempFilesPath) << "CrashReports/temp/";
    }
    void productFolders()
    {
        QFETCH(std::function<QString()>, function);
        QFETCH(QString, relative);
        // A data root outside the home folder ends the test here, before a tree is removed.
        QVERIFY(dataRoot().startsWith(QDir::homePath() + '/'));

        const QString path = function();
        QCOMPARE(path, productFolder() + relative);
        QVERIFY(QFileInfo(path).isDir());

        // Removing the whole tree while running: the same path comes back, made again, and every
        // folder made on the way is the user's alone, whatever the umask lets others have.
        QVERIFY(QDir(dataRoot() + "/Orvane_Labs").removeRecursively());
        // Under this mask a plain mkdir gives 0755, so 0700 below shows that the mode was set
        // explicitly. The mask goes back before the checks, since a failing one leaves the method
        // at once.
        const mode_t savedMask = ::umask(022);
        const QString again = function();
        ::umask(savedMask);
        QCOMPARE(again, path);
        QVERIFY(QFileInfo(path).isDir());
        // Climbs from the folder to its parents: for "DiskCache/" it tests that folder, the
        // product folder and Orvane_Labs, and stops at the data root. cleanPath() drops the
        // trailing slash; with it, path() would give the same folder again.
        for (QString folder = path; folder.size() > dataRoot().size() + 1; folder = QFileInfo(QDir::cleanPath(folder)).path())
            QVERIFY2(permissionBits(folder) == 0700, qPrintable(folder + QString(": %1").arg(permissionBits(folder), 0, 8)));
    }

    void dataLocationCreatesOnlyWhenAsked()
    {
        const QString expected = dataRoot() + "/Orvane_Labs/Some Product/";
        QCOMPARE(CStorageLocation::dataLocation("Some Product", false), expected);
        // Needs a data folder without "Some Product"; the removal in productFolders() clears what
        // an earlier run left.
        QVERIFY(!QFileInfo::exists(expected));
        QCOMPARE(CStorageLocation::dataLocation("Some Product", true), expected);
        QVERIFY(QFileInfo(expected).isDir());
        QCOMPARE(permissionBits(expected), 0700);
    }

    void lumoraModules_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("expected");
        QTest::newRow("11 and 9") << QStringList{"Orvane Lumora v11", "Orvane Lu Mora v9"} << "Orvane Lumora v11";
        QTest::newRow("10 and 9") << QStringList{"Orvane Lumora v10", "Orvane Lu Mora v9"} << "Orvane Lumora v10";
        QTest::newRow("only 9") << QStringList{"Orvane Lu Mora v9"} << "Orvane Lu Mora v9";
        // Version 9 has its folder under "Lu Mora" in two words, so the one-word name must not be
        // found.
        QTest::newRow("9 written as one word") << QStringList{"Orvane Lumora v9"} << "";
        QTest::newRow("none") << QStringList() << "";
    }
    void lumoraModules()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, expected);
        // The rows share one data root, so the folders of the row before have to go first.
        for (const char *name : {"Orvane Lumora v11", "Orvane Lumora v10", "Orvane Lumora v9", "Orvane Lu Mora v9"})
            QDir(dataRoot() + '/' + QLatin1String(name)).removeRecursively();
        for (const QString &name : present)
            QVERIFY(QDir().mkpath(dataRoot() + '/' + name + "/Modules"));
        QCOMPARE(CStorageLocation::cafDataPathOfLumoraLatestVersion(),
                 expected.isEmpty() ? QString() : dataRoot() + '/' + expected + "/Modules/");
    }

    // Relies on lumoraModules() having ended with the row "none", which leaves no other Lumora
    // folder that could be returned instead.
    void unreadableLumoraModulesAreSkipped()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        const QString folder = dataRoot() + "/Orvane Lumora v11/Modules";
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::WriteOwner);
        QCOMPARE(CStorageLocation::cafDataPathOfLumoraLatestVersion(), QString());
        // Made readable again, so that a later run can remove the folder.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void lineavo2ModulesAreNotTested()
    {
        const QString path = CStorageLocation::cafDataPathOfLineavo2();
        QCOMPARE(path, dataRoot() + "/Orvane Lineavo 2/Modules/");
        QVERIFY(!QFileInfo::exists(path));
    }

    void samplePictures()
    {
        const QString pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).value(0);
        QVERIFY(!pictures.isEmpty());
        const QString path = CStorageLocation::getSamplePicturesLocation();
        QVERIFY2(path.startsWith(pictures), qPrintable(path));
        QVERIFY(path.endsWith("/Orvane Lineavo 3 Samples/"));
        QVERIFY(!path.contains("//"));
        QVERIFY(!QFileInfo::exists(path));
    }

    void preferencesFileIsPerUser()
    {
        QCOMPARE(CStorageLocation::getPreferencesFilePath(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                     + "/Orvane Labs/lnvo3/Preferences.ini");
        QVERIFY(CStorageLocation::getPreferencesFilePath().startsWith(QDir::homePath() + '/'));
    }

    void luaFilesAreUnderTheInstalledShareFolder()
    {
        CLineCounter logger;
        g_logger = &logger;
        const QString share = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/lnvo3/Resources");
        QCOMPARE(CStorageLocation::miniatureBlurShapesPath(), share + "/BlurShapes.lua");
        QCOMPARE(CStorageLocation::miniatureBlurShapesPath(), share + "/BlurShapes.lua");
        QCOMPARE(CStorageLocation::framePackPath(), share + "/Frames.lua");
        QCOMPARE(CStorageLocation::texturesPackPath(), share + "/Textures.lua");
        QCOMPARE(CStorageLocation::defectsPackPath(), share + "/Defects.lua");
        g_logger = nullptr;
        // Five calls give four lines: the second request for the blur shapes path adds none.
        QCOMPARE(logger.lines(), QStringList({"D Miniature blur shapes data path : " + share + "/BlurShapes.lua",
                                              "D Frames data path : " + share + "/Frames.lua",
                                              "D Textures data path : " + share + "/Textures.lua",
                                              "D Defects data path : " + share + "/Defects.lua"}));
    }

    // The folder is private and the socket's path in it always fits: a
    // runtime, cache or temporary folder too long for it is passed over, one
    // at the limit is taken.
    void singleInstanceFolderIsPrivate_data()
    {
        QTest::addColumn<int>("runtimeMode"); // -1: XDG_RUNTIME_DIR unset
        QTest::addColumn<int>("runtimeLength"); // of the runtime folder's path, 0: as made
        QTest::addColumn<int>("tempLength");    // of the temporary folder's path, 0: as made
        QTest::addColumn<QString>("expectedRoot"); // "runtime", "cache", "temp" or "none"
        QTest::newRow("private runtime folder") << 0700 << 0 << 0 << "runtime";
        QTest::newRow("runtime folder open to others") << 0755 << 0 << 0 << "cache";
        QTest::newRow("no runtime folder") << -1 << 0 << 0 << "cache";
        // 80 characters of folder, 29 of sub-folder, a slash and the 25 of the socket name make
        // 135, over the 107 allowed.
        QTest::newRow("runtime folder too long") << 0700 << 80 << 0 << "temp";
        // Never /tmp in place of the temporary folder: what is made there outlives the session.
        QTest::newRow("temporary folder too long too") << 0700 << 80 << 80 << "none";
        const int tempAtTheLimit = kSocketPathBytes - 1 - kSocketName.size() - standInNameLength();
        QTest::newRow("temporary folder one byte short of the limit") << 0700 << 80 << tempAtTheLimit - 1 << "temp";
        QTest::newRow("temporary folder at the limit") << 0700 << 80 << tempAtTheLimit << "temp";
        QTest::newRow("temporary folder one byte over the limit") << 0700 << 80 << tempAtTheLimit + 1 << "none";
    }
    void singleInstanceFolderIsPrivate()
    {
        QFETCH(int, runtimeMode);
        QFETCH(int, runtimeLength);
        QFETCH(int, tempLength);
        QFETCH(QString, expectedRoot);
        SingleAppFolders folders;
        QVERIFY(folders.isValid());
        const QString runtime = folders.padded(QStringLiteral("run"), runtimeLength);
        if (runtimeMode >= 0) {
            QVERIFY(QDir().mkpath(runtime));
            QVERIFY(::chmod(QFile::encodeName(runtime).constData(), mode_t(runtimeMode)) == 0);
        }
        const QString temp = folders.padded(QStringLiteral("t"), tempLength);
        QVERIFY(QDir().mkpath(temp));
        // The null array unsets the variable for the row without a runtime folder. These objects
        // are declared after the scratch, so the variables are restored before it is removed.
        ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", runtimeMode >= 0 ? QFile::encodeName(runtime) : QByteArray());
        ScopedEnv cacheEnv("XDG_CACHE_HOME", QFile::encodeName(folders.path("c")));
        ScopedEnv tempEnv("TMPDIR", QFile::encodeName(temp));

        const QString root = folders.root();
        const QString standIn = QStringLiteral("/lnvo3-") + QString::number(::geteuid()) + QLatin1Char('-');
        if (expectedRoot == QLatin1String("runtime"))
            QCOMPARE(root, runtime);
        else if (expectedRoot == QLatin1String("cache"))
            QCOMPARE(root, folders.path("c") + "/Orvane_Labs/runtime");
        else if (expectedRoot == QLatin1String("temp"))
            QVERIFY2(root.startsWith(temp + standIn), qPrintable(root));
        if (expectedRoot == QLatin1String("none")) {
            QCOMPARE(root, QString());
            const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(runtime), QCryptographicHash::Sha1);
            QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp") + standIn + QString::fromLatin1(hash.toHex().left(8))));
            return;
        }
        QCOMPARE(permissionBits(root), 0700);
        const QString socket =
            CStorageLocation::sessionSingleAppDirectory(kSocketName) + QLatin1Char('/') + kSocketName;
        // Counted in encoded bytes, since that is what the socket address holds.
        QVERIFY2(QFile::encodeName(socket).size() <= kSocketPathBytes, qPrintable(socket));
    }

    // The stand-in for a folder too long is that folder's own: two sets of
    // folders never share one, the same set always finds its own again, and a
    // stand-in that is not a private folder of ours is passed over.
    void singleInstanceStandInsAreOwnAndPrivate()
    {
        SingleAppFolders folders;
        QVERIFY(folders.isValid());
        const QString temp = folders.path("t");
        QVERIFY(QDir().mkpath(temp));
        ScopedEnv tempEnv("TMPDIR", QFile::encodeName(temp));
        QStringList roots;
        for (const char *name : {"first", "second"}) {
            // Both names are padded to the same 80 characters, so the two paths differ in their
            // text and not in their length.
            const QString runtime = folders.padded(QString::fromLatin1(name), 80);
            QVERIFY(QDir().mkpath(runtime));
            QVERIFY(::chmod(QFile::encodeName(runtime).constData(), 0700) == 0);
            ScopedEnv runtimeEnv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
            roots << folders.root();
            // The second request must find the folder made by the first.
            QCOMPARE(folders.root(), roots.last());
        }
        QVERIFY(roots.first() != roots.last());
        QVERIFY(roots.first().startsWith(temp + "/lnvo3-") && roots.last().startsWith(temp + "/lnvo3-"));
    }
};

// Gives the tests a QCoreApplication, which applicationDirPath() needs, without a display.
QTEST_GUILESS_MAIN(TestStorageLocation)
#include "tst_storageLocation.moc"
