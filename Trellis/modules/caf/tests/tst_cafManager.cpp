// The module folder, the module list and the per-image module choice, with
// the real framework and engine stand-ins on files in a private HOME.
#include "CafTestSupport.h"

#include "CalibrationModuleLoader.h"
#include "RecordingLogger.h"
#include "Settings.h"
#include "SharedUtils.h"
#include "storageLocation.h"

#include <OrvaneFramework/Calibration.h>

#include <QtCore/QDataStream>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtTest/QSignalSpy>

using namespace CafTest;

// Lets a QVariant carry the pointer, which is how QSignalSpy stores the argument of the loader's
// signal and how loader() reads it back with value().
Q_DECLARE_METATYPE(Orvane::CalibrationModule *)

namespace {

// The root under which the first-launch test plants the module folders of other products for init
// to find.
QString dataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A list of three bodies: two modules of one camera (two lenses' versions),
// a blacklisted body, and a newer version known for one module.
CafWriter::List fixtureList()
{
    CafWriter::List list;
    list.version = "1.0.9.0";
    list.modules = {module("C100a_000", "TestCam", "Model 7", "Model 7 standard"),
                    module("C200b_001", "TestCam", "Model 7", "Model 7 wide"),
                    module("C300a_000", "Blocked", "Body 1"),
                    module("C400a_000", "OtherCam", "Model 9")};
    // The blacklist names make and model, not a module id, so C300a_000 stays in the list and
    // still matches its camera.
    list.blacklist = {{"Blocked", "Body 1"}};
    // Number, letters and version: 400, "a" and 2 stand for C400a_002, which makes C400a_000 and
    // C400a_001 out of date. The other modules have no such entry.
    list.newest = {{400, "a", 2}};
    return list;
}

// Opens the fixture list in place of the shipped one.
void useFixtureList(const CafWriter::List &list = fixtureList())
{
    // The manager closes its list before the file is overwritten, and init opens the new one. Init
    // also puts embedded modules back, so tests that need a known set of modules clear the folder
    // after this call. A failed check returns only from this helper.
    CAFModulesManager &m = manager();
    m.unloadCafList();
    QFile::setPermissions(CAFModulesManager::cafListFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(writeList(list));
    m.init();
    QVERIFY(m.isCafListLoaded());
}

// Writes the state by hand, field by field, so that a change in the manager's format shows up as a
// difference in bytes. QDataStream marks a null string differently from an empty one, so passing
// QString() for the id demands a null id.
QByteArray goldenState(const QString &exifFile, const QString &cid)
{
    // Descending keys, as a QMap of QString to QVariant is written.
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The entry count comes first, then key and value pairs. The keys first differ after "image_",
    // where "e" sorts after "c", so the EXIF file name precedes the module id.
    stream << qint32(2) << QStringLiteral("image_exifFileName") << QVariant(exifFile)
           << QStringLiteral("image_currentLoadedCId") << QVariant(cid);
    return bytes;
}

} // namespace

// The tests share one manager, one module folder and one settings store, and run in declared
// order. The first-launch test has to come first, because it ends by clearing the first-launch
// state for good.
class TestCafManager : public QObject
{
    Q_OBJECT

    RecordingProcessEngine m_engine;
    QTemporaryDir m_photos;

private slots:
    void initTestCase()
    {
        // QSignalSpy looks the argument type up at run time, which needs this registration besides
        // the declaration above.
        qRegisterMetaType<Orvane::CalibrationModule *>();
        // The stamp keeps the daily query quiet (the runner's hosts refuse anyway).
        ORVANE_NAMESPACE::CSettings().setValue(QLatin1String(CAFModulesManager::kLastCheckKey),
                                               QDateTime::currentDateTime().toString(Qt::ISODate));
        // The engine records the modules it is handed; stateRestoresTheModuleAndTheExif reads that
        // record to see that a null module is passed on.
        manager().setProcessEngine(&m_engine);
    }

    void cleanup()
    {
        // Puts the normal mode back even when a test that switched to mode 2 stopped at a failed
        // check.
        CafTestApplication::instance()->mode = 1;
        manager().applyPendingCafListReplacement();
    }

    // ---- seeding ----

    void firstLaunchCopiesOlderModules()
    {
        QVERIFY(ORVANE_NAMESPACE::isFirstLaunch());
        const QString lumora = dataRoot() + QStringLiteral("/Orvane Lumora v11/Modules/");
        const QString lineavo2 = dataRoot() + QStringLiteral("/Orvane Lineavo 2/Modules/");
        QVERIFY(QDir().mkpath(lumora));
        QVERIFY(writeModule(module("C500a_000", "LumoraCam", "L1"), lumora));
        // The same id is planted here and in the manager's own folder with different descriptions,
        // so the bytes tell which copy survived. The installed one must win.
        QVERIFY(writeModule(module("C600a_000", "SharedCam", "S1", "from Lumora"), lumora));
        QVERIFY(QDir().mkpath(CAFModulesManager::modulesFolder()));
        QVERIFY(writeModule(module("C600a_000", "SharedCam", "S1", "already here")));
        // Read before init, as the reference for the comparison after the copy.
        const QByteArray kept = readAll(CAFModulesManager::moduleFilePath(QStringLiteral("C600a_000")));

        {
            // No Lineavo 2 folder: neither its line nor a copy.
            CRecordingLogger logger;
            manager().init();
            QCOMPARE(logger.count(QStringLiteral("Attempts to copy CAFs from latest version of Lumora (") + lumora), 1);
            QCOMPARE(logger.count(QStringLiteral("Attempts to copy CAFs from Lineavo 2")), 0);
        }
        QVERIFY(QFile::exists(CAFModulesManager::moduleFilePath(QStringLiteral("C500a_000"))));
        QCOMPARE(readAll(CAFModulesManager::moduleFilePath(QStringLiteral("C600a_000"))), kept);
        // The list and the two embedded modules come from the product itself, not from the planted
        // folder. The version checked below is that of the shipped list.
        for (const char *name : {"CAFList1010.db", "C36841a_000.caf", "C35830a_001.caf"})
            QVERIFY2(QFile::exists(CAFModulesManager::modulesFolder() + QLatin1String(name)), name);
        QVERIFY(manager().isCafListLoaded());
        QCOMPARE(manager().cafListVersion(), QStringLiteral("1.0.1.0"));

        // The second folder appears only now. The next init still copies from it, since init does
        // not itself end the first launch; setNotFirstLaunch does that.
        QVERIFY(QDir().mkpath(lineavo2));
        QVERIFY(writeModule(module("C700a_000", "OldCam", "O1"), lineavo2));
        {
            CRecordingLogger logger;
            manager().init();
            QCOMPARE(logger.count(QStringLiteral("Attempts to copy CAFs from Lineavo 2 (") + lineavo2), 1);
        }
        QVERIFY(QFile::exists(CAFModulesManager::moduleFilePath(QStringLiteral("C700a_000"))));

        // Later launches copy nothing.
        ORVANE_NAMESPACE::setNotFirstLaunch();
        // Init copied from this very folder a moment ago, so only the cleared first-launch state
        // can keep C800a_000 out.
        QVERIFY(writeModule(module("C800a_000", "NewCam", "N1"), lineavo2));
        manager().init();
        QVERIFY(!QFile::exists(CAFModulesManager::moduleFilePath(QStringLiteral("C800a_000"))));
    }

    void moduleFolderThatCannotBeCreated()
    {
        // The folder is computed once per process: a second process sees it.
        QTemporaryDir home;
        const QString data = home.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        // A regular file takes the name of the product's folder, so no folder can be made at or
        // below that path.
        QFile blocker(data + QStringLiteral("/Orvane_Labs"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Should a query go out, it meets a refusing port, as in every test.
        QSettings preferences(home.filePath(QStringLiteral("config/Orvane Labs/lnvo3/Preferences.ini")), QSettings::IniFormat);
        preferences.setValue(QLatin1String(CAFModulesManager::kModuleHostKey), QStringLiteral("http://127.0.0.1:1"));
        // The object lives until the end of the test, so its content must be forced to disk before
        // the child starts and reads it.
        preferences.sync();
        QProcess child;
        // Starts from the full environment and overrides only what moves the child into its own
        // home. The first variable makes main take the runWithBlockedFolder branch.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LNVO3_CAF_BLOCKED_FOLDER"), QStringLiteral("1"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        child.setProcessEnvironment(env);
        // Runs this same test program again. The checks happen in the child, which reports them
        // through its exit code.
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(60000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    void deletedListAndEmbeddedModulesComeBack()
    {
        CAFModulesManager &m = manager();
        m.unloadCafList();
        // First case: the list and an embedded module are missing together, and a single init
        // brings both back. The second case below removes a module while the list stays.
        QVERIFY(QFile::remove(CAFModulesManager::cafListFilePath()));
        QVERIFY(m.removeCafFile(QStringLiteral("C36841a_000")));
        m.init();
        QVERIFY(m.isCafListLoaded());
        QVERIFY(QFile::exists(CAFModulesManager::moduleFilePath(QStringLiteral("C36841a_000"))));
        // With the list there, a deleted embedded module still comes back.
        QVERIFY(m.removeCafFile(QStringLiteral("C35830a_001")));
        m.init();
        QVERIFY(QFile::exists(CAFModulesManager::moduleFilePath(QStringLiteral("C35830a_001"))));
    }

    // ---- module files ----

    void moduleFileOperations()
    {
        CAFModulesManager &m = manager();
        QTemporaryDir empty;
        // A folder without modules counts as success, while removing a well-formed id that has no
        // file, as below, reports false.
        QVERIFY(m.addCafModules(empty.path()));
        QVERIFY(!m.removeCafFile(QStringLiteral("C999a_000")));

        // Ids that could leave the module folder touch nothing.
        QTemporaryDir outside;
        // The place that the id "../x" would reach if it were simply joined to the module folder
        // and given the suffix: one level up, as x.caf.
        const QString victim = QDir(CAFModulesManager::modulesFolder()).absoluteFilePath(QStringLiteral("../x.caf"));
        QVERIFY(QFile(victim).open(QIODevice::WriteOnly));
        QVERIFY(!m.removeCafFile(QStringLiteral("../x")));
        QVERIFY(!m.removeCafFile(QStringLiteral("../../x")));
        QVERIFY(QFile::exists(victim));
        // A refused id shows as an empty path or an invalid URL, so callers can test for it
        // without a separate error value.
        QVERIFY(CAFModulesManager::moduleFilePath(QStringLiteral("../../x")).isEmpty());
        QVERIFY(!CAFModulesManager::moduleDownloadUrl(QStringLiteral("../../x")).isValid());
        // The source is an installed module, so only the target name can be the reason for the
        // refusal.
        QVERIFY(!m.addCafModule(CAFModulesManager::moduleFilePath(QStringLiteral("C36841a_000")),
                                QStringLiteral("../y.caf")));
        QVERIFY(!QFile::exists(QDir(CAFModulesManager::modulesFolder()).absoluteFilePath(QStringLiteral("../y.caf"))));
        QVERIFY(QFile::remove(victim));

        // The content is still that of C36841a_000; the id found below therefore comes from the
        // file name. The copy is removed again so that later tests do not meet it.
        QVERIFY(m.addCafModule(CAFModulesManager::moduleFilePath(QStringLiteral("C36841a_000")),
                               QStringLiteral("C36841a_009.caf")));
        QVERIFY(CAFModulesManager::installedModuleIds().contains(QStringLiteral("C36841a_009")));
        QVERIFY(m.removeCafFile(QStringLiteral("C36841a_009")));
    }

    // An installed module qualifies when its number equals that of the wanted id; then higher
    // letters win, and only among equal letters the higher version. From C10a_009, C10b_001 and
    // C10b_000 the choice is C10b_001: b beats a despite version 009, then 001 beats 000. Reversed
    // rows show that the order of the input does not matter.
    void preferredInstalledModuleId_data()
    {
        QTest::addColumn<QString>("cid");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("preferred");
        QTest::newRow("versions 0 and 1") << "C10a_000" << QStringList{"C10a_000", "C10a_001"} << "C10a_001";
        QTest::newRow("versions 1 and 0") << "C10a_000" << QStringList{"C10a_001", "C10a_000"} << "C10a_001";
        QTest::newRow("letters before version") << "C10a_000" << QStringList{"C10b_000", "C10a_005"} << "C10b_000";
        QTest::newRow("letters before version, reversed") << "C10a_000" << QStringList{"C10a_005", "C10b_000"} << "C10b_000";
        QTest::newRow("mixed, three") << "C10a_000" << QStringList{"C10a_009", "C10b_001", "C10b_000"} << "C10b_001";
        QTest::newRow("mixed, three reversed") << "C10a_000" << QStringList{"C10b_000", "C10b_001", "C10a_009"} << "C10b_001";
        // Numbers are compared whole: C100a_001 begins with the characters "C10" but is module
        // 100, not 10.
        QTest::newRow("other numbers only") << "C10a_000" << QStringList{"C11a_000", "C100a_001"} << "";
        QTest::newRow("none installed") << "C10a_000" << QStringList{} << "";
        QTest::newRow("not an id") << "../10" << QStringList{"C10a_000"} << "";
    }
    void preferredInstalledModuleId()
    {
        QFETCH(QString, cid);
        QFETCH(QStringList, installed);
        QFETCH(QString, preferred);
        QCOMPARE(CAFModulesManager::preferredInstalledModuleId(cid, installed), preferred);
    }

    // Out-of-date verdicts and the dialog's classification, against the
    // fixture list (C400a has a newer version 002).
    void outOfDateAndModulesState_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QStringList>("candidates");
        // Holds one verdict per candidate, in the same order, so the two lists must have equal
        // length.
        QTest::addColumn<QList<bool>>("outOfDate");
        // 2 stands for a single candidate that is installed and current, 1 for a single one that
        // is out of date. No candidate, several of them, or a single one with nothing of it
        // installed give 0.
        QTest::addColumn<int>("state");
        QTest::newRow("nothing") << QStringList{} << QStringList{} << QList<bool>{} << 0;
        QTest::newRow("one installed current") << QStringList{"C100a_000"} << QStringList{"C100a_000"}
                                               << QList<bool>{false} << 2;
        QTest::newRow("one out of date") << QStringList{"C400a_000"} << QStringList{"C400a_000"} << QList<bool>{true} << 1;
        // The candidate is the newest version itself but is not installed. Since C400a_000 is, the
        // module counts as out of date and not as merely absent.
        QTest::newRow("absent, older installed") << QStringList{"C400a_000"} << QStringList{"C400a_002"}
                                                 << QList<bool>{true} << 1;
        QTest::newRow("two out of date") << QStringList{"C400a_000", "C400a_001"} << QStringList{"C400a_000", "C400a_001"}
                                         << QList<bool>{true, true} << 0;
        QTest::newRow("current and out of date") << QStringList{"C100a_000", "C400a_000"}
                                                 << QStringList{"C100a_000", "C400a_000"} << QList<bool>{false, true} << 0;
        QTest::newRow("absent, nothing of it installed") << QStringList{} << QStringList{"C100a_000"}
                                                         << QList<bool>{false} << 0;
        QTest::newRow("two installed current") << QStringList{"C100a_000", "C200b_001"}
                                               << QStringList{"C100a_000", "C200b_001"} << QList<bool>{false, false} << 0;
    }
    void outOfDateAndModulesState()
    {
        QFETCH(QStringList, installed);
        QFETCH(QStringList, candidates);
        QFETCH(QList<bool>, outOfDate);
        QFETCH(int, state);
        useFixtureList();
        // Cleared only after the fixture's init, which fills the folder with embedded modules. The
        // list lives in the same folder and is therefore written again on the next line.
        clearModulesFolder();
        QVERIFY(writeList(fixtureList()));
        // The camera written into the modules is the same for every id, as the verdicts depend on
        // ids and the list alone.
        for (const QString &cid : installed)
            QVERIFY(writeModule(module(cid.toStdString(), "TestCam", "Model 7")));
        for (int i = 0; i < candidates.size(); ++i)
            QCOMPARE(manager().isProfileOutOfDate(candidates[i]), outOfDate[i]);
        QCOMPARE(CCafDialog::modulesState(candidates), state);
    }

    void outOfDateOfAnEmptyIdIsFalse()
    {
        CRecordingLogger logger;
        QVERIFY(!manager().isProfileOutOfDate(QString()));
        QCOMPARE(logger.count(QStringLiteral("Module id shouldn't be empty!!!")), 1);
    }

    // ---- matching ----

    void matchingTheShippedList_data()
    {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("camera");
        // The expected name is the module's make followed by its model. Here the model already
        // begins with the make, so the make appears twice.
        QTest::newRow("Canon PowerShot G12") << "Canon" << "Canon PowerShot G12" << QStringList{"C36841a_000"}
                                             << "Canon Canon PowerShot G12";
        // The EXIF spells make and model differently from the module, yet they match, and the name
        // shown is the module's spelling.
        QTest::newRow("Nikon Coolpix P7000") << "NIKON CORPORATION" << "COOLPIX P7000" << QStringList{"C35830a_001"}
                                             << "Nikon Coolpix P7000";
        QTest::newRow("unknown camera") << "NoSuchMaker" << "Nothing 1" << QStringList{} << "";
    }
    void matchingTheShippedList()
    {
        QFETCH(QString, make);
        QFETCH(QString, model);
        QFETCH(QStringList, ids);
        QFETCH(QString, camera);
        CAFModulesManager &m = manager();
        m.unloadCafList();
        QFile::setPermissions(CAFModulesManager::cafListFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Earlier tests may have left a fixture list here. With the file gone, init puts the
        // shipped list back.
        QFile::remove(CAFModulesManager::cafListFilePath());
        m.init();
        const COrvaneImageWrapperPtr image = openImage(cameraPhoto(m_photos.filePath(QStringLiteral("shipped.jpg")), make, model));
        QVERIFY(image);
        m.setCurrentImage(true, image);
        // Setting the image and updating the verdict are separate steps: moduleFound is read only
        // after this call has worked it out for the current image.
        m.updateModuleFound();
        QCOMPARE(m.matchingModuleIds(), ids);
        QCOMPARE(m.moduleFound(), !ids.isEmpty());
        if (ids.isEmpty())
            return;
        m.loadModule(ids.first());
        // The module is there as soon as loadModule returns; no event loop has to run in between.
        QVERIFY(m.loadedModule());
        QCOMPARE(m.moduleCameraAndLens(m.loadedModule()).first, camera);
    }

    void matchingTheFixtureList_data()
    {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<bool>("found");
        QTest::newRow("two modules, list order") << "TestCam" << "Model 7" << QStringList{"C100a_000", "C200b_001"} << true;
        // A blacklisted body keeps its matching id, but no module counts as found. Code that needs
        // a usable module must ask moduleFound and not just look at the ids.
        QTest::newRow("blacklisted body") << "Blocked" << "Body 1" << QStringList{"C300a_000"} << false;
        QTest::newRow("unknown body") << "TestCam" << "Model 8" << QStringList{} << false;
    }
    void matchingTheFixtureList()
    {
        QFETCH(QString, make);
        QFETCH(QString, model);
        QFETCH(QStringList, ids);
        QFETCH(bool, found);
        useFixtureList();
        CAFModulesManager &m = manager();
        const COrvaneImageWrapperPtr image = openImage(cameraPhoto(m_photos.filePath(QStringLiteral("fixture.jpg")), make, model));
        QVERIFY(image);
        m.setCurrentImage(true, image);
        m.updateModuleFound();
        QCOMPARE(m.matchingModuleIds(), ids);
        QCOMPARE(m.moduleFound(), found);
        // The fixture gives C300a_000 no description of its own, so the blacklisted row sees the
        // default text of the module() helper.
        if (!ids.isEmpty())
            QCOMPARE(m.moduleDescription(ids.first()), found ? QStringLiteral("Model 7 standard") : QStringLiteral("Fixture module"));
    }

    void twoEntriesOfOneModuleGiveOneCandidate()
    {
        CAFModulesManager &m = manager();
        m.unloadCafList();
        QFile::setPermissions(CAFModulesManager::cafListFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(writeList(fixtureList()));
        {
            // The inner block matters: the connection and the query must be destroyed before
            // removeDatabase, or Qt warns that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
            db.setDatabaseName(CAFModulesManager::cafListFilePath());
            QVERIFY(db.open());
            QSqlQuery query(db);
            // Adds a second entry with its own raw id but the same module id as C100a_000@1, so
            // one module matches the camera by two rows.
            QVERIFY2(query.exec(QStringLiteral("INSERT INTO entries SELECT 'C100a_000@2', cid, make, model, lens, "
                                               "focal_min, focal_max, 99 FROM entries WHERE raw_id = 'C100a_000@1'")),
                     qPrintable(query.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
        m.init();
        const COrvaneImageWrapperPtr image = openImage(cameraPhoto(m_photos.filePath(QStringLiteral("twice.jpg")),
                                                                  QStringLiteral("TestCam"), QStringLiteral("Model 7")));
        m.setCurrentImage(true, image);
        // Two entries of C100a_000 and one of C200b_001 give three raw ids. Merging by module id
        // leaves two, in the order of the list.
        QCOMPARE(m.rawMatchingModuleIds().size(), 3);
        QCOMPARE(m.matchingModuleIds(), (QStringList{"C100a_000", "C200b_001"}));
    }

    void aListEntryThatLeavesTheFolderIsNoCandidate()
    {
        CafWriter::List list = fixtureList();
        // The camera matches this entry, so the id gets as far as the candidates and has to be
        // turned away there.
        list.modules.push_back(module("../../x", "Escape", "E1"));
        useFixtureList(list);
        CAFModulesManager &m = manager();
        const COrvaneImageWrapperPtr image = openImage(cameraPhoto(m_photos.filePath(QStringLiteral("escape.jpg")), "Escape", "E1"));
        QVERIFY(image);
        m.setCurrentImage(true, image);
        // Created after the image is set, so the single line counted below comes from the
        // matchingModuleIds call alone.
        CRecordingLogger logger;
        QVERIFY(m.matchingModuleIds().isEmpty());
        QCOMPARE(logger.count(QStringLiteral("Refused calibration module id \"../../x\"")), 1);
    }

    // ---- the camera's original file ----

    void originalFileBesideAnExport_data()
    {
        // The original's base name is what precedes the last dash: "IMG-0042-Edit.tif" leads to
        // "IMG-0042", not to "IMG". Without a dash nothing is looked up, and two fitting files
        // leave the choice open, so neither is taken.
        QTest::addColumn<QString>("exported");
        QTest::addColumn<QStringList>("originals");
        QTest::addColumn<int>("taken"); // index into originals, -1 none
        QTest::newRow("lower-case DNG") << "IMG_0042-Edit.tif" << QStringList{"IMG_0042.dng"} << 0;
        QTest::newRow("two candidates of that date") << "IMG_0042-Edit.tif" << QStringList{"IMG_0042.dng", "IMG_0042.JPG"} << -1;
        QTest::newRow("no dash") << "IMG_0042.tif" << QStringList{"IMG_0042.dng"} << -1;
        QTest::newRow("last dash only") << "IMG-0042-Edit.tif" << QStringList{"IMG-0042.jpg"} << 0;
    }
    void originalFileBesideAnExport()
    {
        QFETCH(QString, exported);
        QFETCH(QStringList, originals);
        QFETCH(int, taken);
        QTemporaryDir dir;
        for (const QString &name : originals)
            QVERIFY(!cameraPhoto(dir.filePath(name), QStringLiteral("TestCam"), QStringLiteral("Model 7")).isEmpty());
        const QString exportPath = dir.filePath(exported);
        QVERIFY(writePicture(exportPath));
        // The software tag marks the picture as an export of the product itself, which the
        // isImageFromOwnSoftware check below confirms before the search is tried.
        QVERIFY(tag(exportPath, {QStringLiteral("set Exif.Image.Software Ascii Orvane Lineavo 3"),
                                 QStringLiteral("set Exif.Image.Make Ascii TestCam"),
                                 QStringLiteral("set Exif.Image.Model Ascii Model 7"),
                                 QStringLiteral("set Exif.Photo.DateTimeOriginal Ascii 2024:05:01 10:20:30")}));
        const COrvaneImageWrapperPtr image = openImage(exportPath);
        QVERIFY(image);
        QVERIFY(CAFModulesManager::isImageFromOwnSoftware(image.data()));

        // On success the image takes its EXIF from the original, and filePath then names that file
        // instead of the export. On failure it goes on naming the export.
        QCOMPARE(CAFModulesManager::findOriginalFileExif(image, exportPath), taken >= 0);
        const QString source = taken >= 0 ? dir.filePath(originals[taken]) : exportPath;
        QCOMPARE(image->filePath(), source);
        CAFModulesManager &m = manager();
        m.setCurrentImage(true, image);
        QCOMPARE(m.isOriginalImage(), taken >= 0);
        QCOMPARE(m.exifFileName(), source);
        // The state carries the path of the EXIF source, so undo can return to it. The id must be
        // null, as no module was chosen for this image.
        QCOMPARE(m.serialize(), goldenState(source, QString()));
    }

    // ---- the undo state ----

    void stateWithoutAnImageIsEmpty()
    {
        // Without a current image there is nothing to save, so the result is empty whether or not
        // serialization is locked.
        QVERIFY(manager().serialize().isEmpty());
        manager().setSerializationLocked(true);
        QVERIFY(manager().serialize().isEmpty());
        manager().setSerializationLocked(false);
        QCOMPARE(manager().key(), QStringLiteral("CAFModulesManager_ID"));
    }

    void stateRestoresTheModuleAndTheExif()
    {
        useFixtureList();
        QVERIFY(writeModule(module("C100a_000", "TestCam", "Model 7")));
        CAFModulesManager &m = manager();
        QTemporaryDir dir;
        // The image starts with a file of its own that has no camera data written to it; the
        // second file supplies the EXIF that the state brings in.
        const QString own = dir.filePath(QStringLiteral("own-copy.jpg"));
        QVERIFY(drawnPhoto(320, 240).save(own, "JPEG"));
        const QString camera = cameraPhoto(dir.filePath(QStringLiteral("camera.jpg")), QStringLiteral("TestCam"),
                                           QStringLiteral("Model 7"));
        const COrvaneImageWrapperPtr image = openImage(own);
        QVERIFY(image);
        m.setCurrentImage(true, image);
        QSignalSpy loaded(&m, &CAFModulesManager::arbitraryAvailableCalibrationModuleLoaded);

        // Another file's EXIF and a module come back from a state.
        m.deserialize(goldenState(camera, QStringLiteral("C100a_000")));
        QCOMPARE(image->filePath(), camera);
        QVERIFY(m.loadedModule());
        QCOMPARE(m.currentLoadedCId(), QStringLiteral("C100a_000"));
        QCOMPARE(loaded.count(), 1);
        QVERIFY(m.moduleFound());
        // Serializing right after restoring must give back the same bytes, or an undo step would
        // itself look like a change.
        QCOMPARE(m.serialize(), goldenState(camera, QStringLiteral("C100a_000")));
        QCOMPARE(m.currentCafFilePath(), CAFModulesManager::moduleFilePath(QStringLiteral("C100a_000")));

        // The same id again: no reload, no signal.
        const Orvane::CalibrationModule *before = m.loadedModule();
        m.deserialize(goldenState(camera, QStringLiteral("C100a_000")));
        QCOMPARE(m.loadedModule(), before);
        QCOMPARE(loaded.count(), 1);

        // An id whose file is gone: no module, the id kept, no signal.
        QVERIFY(m.removeCafFile(QStringLiteral("C100a_000")));
        // The id is still current, but the path comes back empty once the module's file is gone.
        QVERIFY(m.currentCafFilePath().isEmpty());
        m.removeCafFile(QStringLiteral("C200b_001"));
        m.deserialize(goldenState(camera, QStringLiteral("C200b_001")));
        QVERIFY(!m.loadedModule());
        // The id that stays is the earlier C100a_000, not the requested C200b_001, although no
        // module is loaded any more. Code must not infer a loaded module from the id.
        QCOMPARE(m.currentLoadedCId(), QStringLiteral("C100a_000"));
        QCOMPARE(loaded.count(), 1);

        // An id that could leave the folder: nothing loaded, logged.
        {
            CRecordingLogger logger;
            m.deserialize(goldenState(camera, QStringLiteral("../../x")));
            QCOMPARE(logger.count(QStringLiteral("Refused calibration module id \"../../x\"")), 1);
            QCOMPARE(loaded.count(), 1);
        }

        // Empty bytes outside Photoshop mode: the image's own EXIF, no module.
        QVERIFY(writeModule(module("C100a_000", "TestCam", "Model 7")));
        m.deserialize(goldenState(camera, QString()));
        // After the failed loads the manager still holds C100a_000 as its id. Without clearing it,
        // the next state could pass for the module already current, and nothing would be loaded.
        m.setCurrentLoadedCId(QString());
        m.deserialize(goldenState(camera, QStringLiteral("C100a_000")));
        QVERIFY(m.loadedModule());
        const int handedBefore = m_engine.modules.size();
        m.deserialize(QByteArray());
        QCOMPARE(image->filePath(), own);
        QVERIFY(!m.loadedModule());
        // Null and not merely empty: the two are written as different bytes, and the state of an
        // image without a module carries a null id.
        QVERIFY(m.currentLoadedCId().isNull());
        QCOMPARE(m_engine.modules.size(), handedBefore + 1);
        // The engine is told of the unloading by being handed a null module exactly once, so it
        // does not go on with the old one.
        QCOMPARE(m_engine.modules.last(), nullptr);
        QVERIFY(m.currentImage());
    }

    void emptyStateInPhotoshopModeKeepsTheExif()
    {
        CAFModulesManager &m = manager();
        QTemporaryDir dir;
        const QString own = dir.filePath(QStringLiteral("own.jpg"));
        QVERIFY(drawnPhoto(320, 240).save(own, "JPEG"));
        const QString camera = cameraPhoto(dir.filePath(QStringLiteral("camera.jpg")), QStringLiteral("TestCam"),
                                           QStringLiteral("Model 7"));
        const COrvaneImageWrapperPtr image = openImage(own);
        m.setCurrentImage(true, image);
        // Brings in the other file's EXIF directly, without a state, so that only the mode decides
        // what the calls below do.
        QVERIFY(image->loadExifFromFile(camera));
        CafTestApplication::instance()->mode = 2;
        m.deserialize(QByteArray());
        QCOMPARE(image->filePath(), camera);
        // In mode 2 an explicit restore is ignored as well. The same call after the switch back to
        // mode 1 returns the image to its own file.
        m.restoreImageOwnExif();
        QCOMPARE(image->filePath(), camera);
        CafTestApplication::instance()->mode = 1;
        m.restoreImageOwnExif();
        QCOMPARE(image->filePath(), own);
    }

    // Calls made with no image open must end quietly: they log or return false, 0 or an empty
    // name. The last call has no result to check; it only has to return.
    void withoutAnImage()
    {
        CAFModulesManager &m = manager();
        CRecordingLogger logger;
        m.updateModuleFound();
        QCOMPARE(logger.count(QStringLiteral("Bug!!!")), 1);
        QVERIFY(!m.isOriginalImage());
        QCOMPARE(logger.count(QStringLiteral("Image should be valid!!!")), 1);
        QVERIFY(!m.requestOriginalImageExif());
        QCOMPARE(m.showCalibrationModulesDialog(), 0);
        QVERIFY(m.exifFileName().isEmpty());
        m.restoreImageOwnExif();
    }

    void oneInstalledCurrentModuleIsLoadedWithoutAWindow()
    {
        CafWriter::List list = fixtureList();
        // With the fixture's entry for version 002 left in, C400a_000 would be out of date and its
        // state 1. Without it the state is 2, the case that needs no window.
        list.newest.clear();
        useFixtureList(list);
        // Removes what earlier tests installed, so that the one module written below is the only
        // one present.
        clearModulesFolder();
        QVERIFY(writeList(list));
        QVERIFY(writeModule(module("C400a_000", "OtherCam", "Model 9")));
        CAFModulesManager &m = manager();
        const COrvaneImageWrapperPtr image = openImage(cameraPhoto(m_photos.filePath(QStringLiteral("other.jpg")),
                                                                  QStringLiteral("OtherCam"), QStringLiteral("Model 9")));
        m.setCurrentImage(true, image);
        QSignalSpy loaded(&m, &CAFModulesManager::arbitraryAvailableCalibrationModuleLoaded);
        // The result is 1 when the module is loaded directly, and again when it was already
        // current. The signal, by contrast, is emitted only for the actual load.
        QCOMPARE(m.showCalibrationModulesDialog(), 1);
        QCOMPARE(m.currentLoadedCId(), QStringLiteral("C400a_000"));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.first().first().toBool(), true);
        // The current module again: nothing reloaded, no signal.
        QCOMPARE(m.showCalibrationModulesDialog(), 1);
        QCOMPARE(loaded.count(), 1);
    }

    // ---- the loader ----

    void loader()
    {
        CalibrationModuleLoader loader;
        QSignalSpy loaded(&loader, &CalibrationModuleLoader::loaded);
        // Without an image the request is dropped and no signal is emitted, unlike a missing
        // module below, which is answered with a null pointer.
        loader.load(COrvaneImageWrapperPtr(), QStringLiteral("C36841a_000"));
        QCOMPARE(loaded.count(), 0);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("held.jpg"));
        QVERIFY(drawnPhoto(64, 64).save(path, "JPEG"));
        COrvaneImageWrapperPtr image = openImage(path);
        // Watches the image without keeping it alive, so the end of the test can tell whether the
        // loader holds a reference.
        const QWeakPointer<COrvaneImageWrapper> weak = image;
        loader.load(image, QStringLiteral("C999z_000"));
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(loaded.first().first().value<Orvane::CalibrationModule *>(), nullptr);

        QVERIFY(writeModule(module("C777a_000", "LoaderCam", "L7")));
        loader.load(image, QStringLiteral("C777a_000"));
        QCOMPARE(loaded.count(), 2);
        auto *loadedModule = loaded.last().first().value<Orvane::CalibrationModule *>();
        QVERIFY(loadedModule);
        QCOMPARE(QString::fromStdString(loadedModule->GetModuleID()), QStringLiteral("C777a_000"));
        // The module arrives with a reference that belongs to the receiver, who has to release it.
        loadedModule->Release();

        image.reset();
        // The test's own pointer is gone, so the loader alone keeps the image alive. The temporary
        // strong pointer ends with this statement and does not prolong that.
        QVERIFY(weak.toStrongRef());
        // A method of the loader, not of a smart pointer: it lets go of the image and clears the
        // module id, while the loader itself lives on.
        loader.reset();
        QVERIFY(!weak.toStrongRef());
        QVERIFY(loader.moduleId().isNull());
    }
};

// The child run of moduleFolderThatCannotBeCreated: its data root holds a
// regular file where the product's folder belongs.
int runWithBlockedFolder(int argc, char **argv)
{
    CafTestApplication app(argc, argv);
    CAFModulesManager &m = manager();
    m.init();
    // With no folder there is no list to ask about, so init must not write the daily stamp. A
    // stamp would hold back the query for a day once the folder can be made.
    const bool stamped = ORVANE_NAMESPACE::CSettings().contains(QLatin1String(CAFModulesManager::kLastCheckKey));
    const bool listed = QFile::exists(CAFModulesManager::cafListFilePath());
    // Zero only when all three hold: no list open, no stamp, no list file. The parent process sees
    // nothing but this number.
    return !m.isCafListLoaded() && !stamped && !listed ? 0 : 1;
}

int main(int argc, char **argv)
{
    // Decided before an application object exists, because runWithBlockedFolder creates its own
    // and a process may have only one. That branch also leaves out the engine's start-up.
    if (qEnvironmentVariableIsSet("LNVO3_CAF_BLOCKED_FOLDER"))
        return runWithBlockedFolder(argc, argv);
    CafTestApplication app(argc, argv);
    // The engine has to be up before the first test opens an image or module, and is shut down
    // only after qExec has returned. The result is kept so that it can be returned after that.
    Orvane::Engine::Initialize(Orvane::Engine::Configuration());
    TestCafManager tc;
    const int result = QTest::qExec(&tc, argc, argv);
    Orvane::Engine::Finalize();
    return result;
}
#include "tst_cafManager.moc"
