// The two installer panes driven by a fake installer and machine, over real
// files in the test's own folders.

#include "OrvaneFindInstalledProgramsPane.h"
#include "SetupFolder.h"
#include "finishpanePane.h"

#include "SharedUtils.h"

#include <QtCore/QDir>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>

#include <sys/stat.h>

namespace {

// Plays the host for the panes: it answers from fields the test sets and records what the panes
// ask for in other fields, which the test then compares.
class FakeInstaller : public IInstallerHost
{
public:
    // By bundle id; an id that is not in the map yields a default Application, which stands for
    // one that is not installed.
    QMap<QString, Application> applications;
    QStringList supportFolders;
    // The folders that exist for isDirectory(). Paths are compared as whole strings and the disk
    // is not looked at.
    QStringList directories;
    QList<RunningApplication> running;
    // The answer given to each askYesNo() question.
    bool answerYes = false;
    QStringList questions;
    QList<RunningApplication> quitRequests;
    QStringList alerts;
    QString chosenFolder;
    QString chooserStart;
    // The value of each setContinueEnabled() call, in order.
    QList<bool> continueStates;
    QStringList log;
    // The setup folder's path, which the first pane sets and the last pane reads and clears.
    QString setup;
    QString tmp;
    QStringList languages;
    QString store;
    bool succeeded = true;
    // One entry for each launch: the program, followed by its arguments.
    QList<QStringList> launches;

    Application findApplication(const QString &id) override { return applications.value(id); }
    QStringList applicationSupportFolders() override { return supportFolders; }
    bool isDirectory(const QString &path) override { return directories.contains(path); }
    QList<RunningApplication> runningApplications() override { return running; }
    void askToQuit(const RunningApplication &app) override { quitRequests << app; }
    bool installationSucceeded() override { return succeeded; }
    // Returns the key itself, so the tests expect the untranslated English texts.
    QString localized(const QString &key) override { return key; }
    bool askYesNo(const QString &text, const QString &, const QString &) override
    {
        questions << text;
        return answerYes;
    }
    void alert(const QString &text, const QString &) override { alerts << text; }
    QString chooseFolder(const QString &, const QString &start) override
    {
        chooserStart = start;
        return chosenFolder;
    }
    void setContinueEnabled(bool enabled) override { continueStates << enabled; }
    QString defaultPhotoshopPluginFolder() override { return QStringLiteral("/home/user"); }
    void systemLog(const QString &line) override { log << line; }
    void setSetupFolder(const QString &path) override { setup = path; }
    QString setupFolder() override { return setup; }
    QString temporaryFolder() override { return tmp; }
    QStringList preferredLanguages() override { return languages; }
    QString settingsStorePath() override { return store; }
    QString launcherPath() override { return QStringLiteral("/opt/lnvo3/bin/Orvane Lineavo 3 Launcher"); }
    bool launch(const QString &program, const QStringList &arguments, QString *) override
    {
        // Reports success without starting anything.
        launches << (QStringList{program} + arguments);
        return true;
    }
};

// Exists only as text in the fake host, both as a support folder and as the start of the plug-in
// folder's path.
const char kSupport[] = "/Library/Application Support";

// The ids in the order of the lines in the "Data" file. The order matters, as a test compares the
// whole file; the loop adds "phelements9" to "phelements16".
QStringList allIds()
{
    QStringList ids{"standalone", "lightroom", "aperture", "photoshopcs3", "photoshopcs4", "photoshopcs5",
                    "photoshopcs6", "photoshopcc"};
    for (int i = 9; i <= 16; ++i)
        ids << QStringLiteral("phelements%1").arg(i);
    return ids;
}

// Gives an empty string for a missing file as well as for an empty one.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Uses lstat, so a link would show its own mode and not its target's. Gives -1 when there is
// nothing at the path, which matches no expected mode.
int mode(const QString &path)
{
    struct stat st;
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// An id that matches no component changes nothing; the data rows with an empty checkedComponent
// count on this.
void check(OrvaneFindInstalledProgramsPane &pane, const QString &id, bool checked)
{
    for (OrvaneComponentInstallProp &prop : pane.components()) {
        if (prop.propID() == id)
            prop.setChecked(checked);
    }
}

} // namespace

// Qt Test calls init() before each test function and each data row, so every case begins with a
// new fake host. Files on disk outlast it, which is why tests that look at the store delete it
// first.
class TestInstallerPanes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void onlyCcFolderPreselectsCc();
    void hostVersionsFollowTheirLines();
    void runningApplicationKeepsThePane_data();
    void runningApplicationKeepsThePane();
    void pathFieldAndDestinationFile();
    void setupFolderIsPrivateAndRemovedExactly();
    void languageNumber_data();
    void languageNumber();
    void consentAndLanguageInOneWrite();
    void firstStartKeepsAStoredLanguage_data();
    void firstStartKeepsAStoredLanguage();
    void goingBackWritesNothing();

private:
    FakeInstaller m_host;
    QString m_tmp;
};

void TestInstallerPanes::init()
{
    // Assigning a new object clears the recorded questions, launches and log lines of the case
    // before.
    m_host = FakeInstaller();
    m_tmp = QDir::tempPath();
    m_host.tmp = m_tmp;
    m_host.supportFolders = QStringList{QLatin1String(kSupport)};
    m_host.store = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                   + QStringLiteral("/Orvane Labs/lnvo3/Data.plist");
    // English, so a test that expects another language number has to set its own list.
    m_host.languages = QStringList{QStringLiteral("en_GB.UTF-8")};
}

// With only the CC plug-in folder present, its component is preselected besides the standalone
// application, and the rest are written as not chosen.
void TestInstallerPanes::onlyCcFolderPreselectsCc()
{
    m_host.directories = QStringList{QLatin1String(kSupport) + "/Adobe/Plug-Ins/CC"};
    OrvaneFindInstalledProgramsPane pane(m_host);
    pane.didEnterPane();
    QVERIFY(pane.shouldExitPane(true));
    QStringList expected;
    // " c" marks a chosen component and " n" one that is not; each line ends with a newline, the
    // last one too.
    for (const QString &id : allIds())
        expected << id + (id == "standalone" || id == "photoshopcc" ? " c" : " n");
    QCOMPARE(readFile(m_host.setup + "/Data"), expected.join('\n') + '\n');
    // The first component is the standalone application, which the user cannot untick.
    QVERIFY(!pane.components().first().isEnabled());

    // Without an Application Support folder nothing is preselected.
    FakeInstaller bare;
    bare.directories = m_host.directories;
    OrvaneFindInstalledProgramsPane barePane(bare);
    barePane.didEnterPane();
    // "photoshopcc" is the line just before "phelements9", so " c" followed by that name would
    // mean it was ticked. The plug-in folder is still listed here, but without a support folder it
    // is not found.
    QVERIFY(!barePane.dataText().contains(" c\nphelements9") && barePane.dataText().contains("photoshopcc n"));
    QVERIFY(bare.log.contains("Application support dir array cannot be extracted for photoshop plugins"));
}

// The versions found are written under the line of the component they belong to, and only while
// that component is chosen.
void TestInstallerPanes::hostVersionsFollowTheirLines()
{
    m_host.applications["com.adobe.Lightroom4"] = {true, true, "4.4"};
    m_host.applications["com.adobe.lightroomCC"] = {true, true, "1.0"};
    // This entry has no version text and appears in the list as "6.x".
    m_host.applications["com.adobe.Lightroom6"] = {true, false, ""};
    m_host.applications["com.apple.Aperture"] = {true, true, "3.6"};
    OrvaneFindInstalledProgramsPane pane(m_host);
    pane.didEnterPane();
    // The versions come out in ascending order, whatever order they were set in above.
    QCOMPARE(pane.lightroomVersions(), QStringLiteral("1.0, 4.4, 6.x"));
    QVERIFY(pane.dataText().startsWith("standalone c\nlightroom c\n \"1.0, 4.4, 6.x\"\naperture c\n"
                                       "ORVANEAPERTUREINSTALLEDVERSION \"3.6\"\nphotoshopcs3 n\n"));

    // Coming back keeps the user's choices and does not detect again.
    check(pane, "lightroom", false);
    // With no applications left, a second detection would untick Aperture. It stays ticked, and
    // Lightroom stays unticked and loses its version line.
    m_host.applications.clear();
    pane.didEnterPane();
    QVERIFY(pane.dataText().startsWith("standalone c\nlightroom n\naperture c\n"));
}

// An empty question means that the running application does not matter and the pane may be left.
void TestInstallerPanes::runningApplicationKeepsThePane_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("bundleId");
    QTest::addColumn<QString>("checkedComponent");
    QTest::addColumn<QString>("question");
    // The name is all in lower case here, so it has to be recognized without regard to case.
    QTest::newRow("product by name") << "orvane lineavo 3" << "" << "" << "You need to close orvane lineavo 3 to continue";
    QTest::newRow("product by id") << "Lineavo" << "com.orvane.lnvo3.standalone" << ""
                                   << "You need to close Lineavo to continue";
    // The same running Photoshop matters in this row but not in "photoshop, nothing checked": a
    // host is asked about only when a component for it is chosen.
    QTest::newRow("photoshop, cs4 checked") << "Photoshop" << "" << "photoshopcs4"
                                            << "You need to close Photoshop to continue";
    QTest::newRow("photoshop, nothing checked") << "Photoshop" << "" << "" << "";
    QTest::newRow("elements by id") << "PSE" << "com.adobe.PhotoshopElements" << "phelements16"
                                    << "You need to close PSE to continue";
    QTest::newRow("process without an id") << "bash" << "" << "lightroom" << "";
    // The id matches the product, but without a name there is nothing to put in the question, so
    // none is asked.
    QTest::newRow("nameless product") << "" << "com.orvane.lnvo3.standalone" << "" << "";
}

// Tells apart the two outcomes by the expected question: either one question, one quit request and
// no setup folder, or a pane that is left with its folder written.
void TestInstallerPanes::runningApplicationKeepsThePane()
{
    QFETCH(QString, name);
    QFETCH(QString, bundleId);
    QFETCH(QString, checkedComponent);
    QFETCH(QString, question);
    m_host.running = {{name, bundleId}};
    m_host.answerYes = true;
    OrvaneFindInstalledProgramsPane pane(m_host);
    pane.didEnterPane();
    check(pane, checkedComponent, true);
    // Even after a yes the pane is not left at once: the application is only asked to quit, and
    // the user has to continue again.
    QCOMPARE(pane.shouldExitPane(true), question.isEmpty());
    QCOMPARE(m_host.questions, question.isEmpty() ? QStringList() : QStringList{question});
    QCOMPARE(m_host.quitRequests.size(), question.isEmpty() ? 0 : 1);
    QCOMPARE(m_host.setup.isEmpty(), !question.isEmpty());
}

void TestInstallerPanes::pathFieldAndDestinationFile()
{
    OrvaneFindInstalledProgramsPane pane(m_host);
    pane.didEnterPane();
    QCOMPARE(pane.pathLabel(), QStringLiteral("Photoshop plugin destination:"));
    QVERIFY(pane.pathFieldEnabled());
    // With the field emptied, the folder chooser has to start at the host's default folder,
    // "/home/user".
    pane.setPathFieldText(QString());
    m_host.chosenFolder = QStringLiteral("/opt/plug-ins");
    pane.browsePathButtonClicked();
    QCOMPARE(m_host.chooserStart, QStringLiteral("/home/user"));
    // Emptied, the field is the page's first choice (no plug-in): Continue stays.
    QCOMPARE(m_host.continueStates, (QList<bool>{true, true}));
    // Every Photoshop component unchecked: the folder is still recorded.
    QVERIFY(pane.shouldExitPane(true));
    // The file holds the path alone, without a newline.
    QCOMPARE(readFile(m_host.setup + "/orvane-photoshop-dest.txt"), QStringLiteral("/opt/plug-ins"));

    // A "Data" that cannot be written keeps the user on the pane.
    QVERIFY(QFile::remove(m_host.setup + "/Data"));
    // A folder in the place of the "Data" file makes writing it fail, although the setup folder
    // itself is still there.
    QVERIFY(QDir().mkdir(m_host.setup + "/Data"));
    QVERIFY(!pane.shouldExitPane(true));
    QCOMPARE(m_host.alerts, QStringList{"Failed to install. Please delete the following directory: " + m_host.setup});
    // No last pane runs in this test, so the setup folder is removed here.
    SetupFolder::remove(m_host.setup);
}

// Covers the setup folder from creation to removal, with links placed at three points: beside it,
// inside it and in its place. The victim folder's file must survive them all.
void TestInstallerPanes::setupFolderIsPrivateAndRemovedExactly()
{
    // A link planted under the fixed name, to a folder of someone else's files.
    QTemporaryDir victim;
    QFile bait(victim.filePath("keep"));
    QVERIFY(bait.open(QIODevice::WriteOnly));
    bait.close();
    const QString planted = m_tmp + "/orvane-setup-data";
    // A link left by an earlier run would make QFile::link fail.
    QFile::remove(planted);
    QVERIFY(QFile::link(victim.path(), planted));

    OrvaneFindInstalledProgramsPane pane(m_host);
    pane.didEnterPane();
    pane.setPathFieldText(QStringLiteral("/opt/plug-ins"));
    QVERIFY(pane.shouldExitPane(true));
    const QString folder = m_host.setup;
    // The random ending keeps the new folder apart from the planted name, which is the same text
    // without it.
    QVERIFY(folder.startsWith(m_tmp + "/orvane-setup-data-"));
    QCOMPARE(mode(folder), 0700);
    QCOMPARE(mode(folder + "/Data"), 0600);
    QCOMPARE(mode(folder + "/orvane-photoshop-dest.txt"), 0600);
    // Removing the folder has to delete this link and not go on into the folder it points to.
    QVERIFY(QFile::link(victim.path(), folder + "/link"));

    finishpanePane last(m_host);
    QVERIFY(last.didEnterPane());
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(m_host.setup.isEmpty());
    // The planted link was neither used nor removed, as the panes work only with the path the host
    // holds.
    QVERIFY(QFileInfo(planted).isSymLink());
    QVERIFY(QFile::exists(victim.filePath("keep")));

    // A setup folder swapped for a link is refused, its target untouched.
    m_host.setup = m_tmp + "/swapped";
    QVERIFY(QFile::link(victim.path(), m_host.setup));
    finishpanePane again(m_host);
    again.didEnterPane();
    QVERIFY(QFile::exists(victim.filePath("keep")));
    // Removes the links themselves, not the folder they point to.
    QFile::remove(m_tmp + "/swapped");
    QFile::remove(planted);
}

// The rows cover region and encoding parts, upper case, and names that fall back to English: "pt",
// "C" and an empty one.
void TestInstallerPanes::languageNumber_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("number");
    QTest::newRow("fr") << "fr" << "1036";
    QTest::newRow("fr_CA") << "fr_CA" << "1036";
    QTest::newRow("FR") << "FR" << "1036";
    QTest::newRow("de_DE.UTF-8") << "de_DE.UTF-8" << "1031";
    QTest::newRow("ja_JP") << "ja_JP" << "1041";
    QTest::newRow("pt") << "pt" << "1033";
    QTest::newRow("C") << "C" << "1033";
    QTest::newRow("empty") << "" << "1033";
}

void TestInstallerPanes::languageNumber()
{
    QFETCH(QString, locale);
    QFETCH(QString, number);
    QCOMPARE(finishpanePane::languageNumber(locale), number);
}

// Goes through three states of the store: none yet, one with other keys in it, and a failed
// installation.
void TestInstallerPanes::consentAndLanguageInOneWrite()
{
    // Removes the folder as well as the file, so the modes checked below are those the pane gives
    // to both when it makes them.
    QDir(QFileInfo(m_host.store).absolutePath()).removeRecursively();
    m_host.languages = QStringList{QStringLiteral("de_DE.UTF-8"), QStringLiteral("en")};
    finishpanePane last(m_host);
    QVERIFY(last.didEnterPane());
    QCOMPARE(last.topLabel(), QStringLiteral("You have successfully installed Orvane Lineavo 3"));
    last.m_sendStatisticsCheckBox = false;
    last.didExitPane(true);
    QCOMPARE(mode(m_host.store), 0600);
    QCOMPARE(mode(QFileInfo(m_host.store).absolutePath()), 0700);
    {
        // The block ends this QSettings before the pane opens the same file again.
        QSettings store(m_host.store, QSettings::IniFormat);
        QCOMPARE(store.value("OrvaneSendStat").toString(), QStringLiteral("0"));
        QCOMPARE(store.value("OrvaneAppLanguage").toString(), QStringLiteral("1031"));
    }
    // The utilities library reads the same store and has to take "0" as a no.
    QVERIFY(!OrvaneUtils::isStatisticSent());

    // A store with other keys and consent "1": only the two keys change.
    {
        // Changes are written to the file when this object is destroyed at the end of the block,
        // before the pane runs again.
        QSettings store(m_host.store, QSettings::IniFormat);
        store.setValue("OrvaneSendStat", "1");
        store.setValue("app_launchMode", "standalone");
        // A value that is not plain text, to show that the pane's write brings back its type and
        // content unchanged.
        store.setValue("CheckForUpdate/lastCheckDate", QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    }
    m_host.languages = QStringList{QStringLiteral("fr_CA")};
    // The pane does not keep stored languages by default, so German, "1031", gives way to "1036"
    // for "fr_CA", and the consent goes from "1" back to "0".
    last.didExitPane(true);
    QSettings store(m_host.store, QSettings::IniFormat);
    QCOMPARE(store.value("OrvaneSendStat").toString(), QStringLiteral("0"));
    QCOMPARE(store.value("OrvaneAppLanguage").toString(), QStringLiteral("1036"));
    QCOMPARE(store.value("app_launchMode").toString(), QStringLiteral("standalone"));
    QCOMPARE(store.value("CheckForUpdate/lastCheckDate").toDateTime(), QDateTime(QDate(2026, 1, 2), QTime(3, 4)));
    // One launch for each of the two forward exits.
    QCOMPARE(m_host.launches.size(), 2);
    QCOMPARE(m_host.launches.first(), (QStringList{m_host.launcherPath(), "--start-standalone"}));

    // A failed installation writes nothing.
    QFile::remove(m_host.store);
    // The pane asks the host again at each write, so changing the answer now is enough to stop it.
    m_host.succeeded = false;
    last.writeSendDataProperty("1");
    QVERIFY(!QFile::exists(m_host.store));
}

// At the program's first start a language stored already is the user's
// choice and stays; without one, or with one that names no number, the
// desktop's is recorded.
void TestInstallerPanes::firstStartKeepsAStoredLanguage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("recorded");
    QTest::newRow("German stored") << "1031" << "1031";
    QTest::newRow("English stored") << "1033" << "1033";
    // Empty stands for a store without the key: the test then writes no file beforehand.
    QTest::newRow("none") << "" << "1036";
    QTest::newRow("not a number") << "German" << "1036";
}

void TestInstallerPanes::firstStartKeepsAStoredLanguage()
{
    QFETCH(QString, stored);
    QFETCH(QString, recorded);
    QFile::remove(m_host.store);
    // The temporary QSettings is destroyed at the end of this statement, which puts the value on
    // disk before the pane reads it.
    if (!stored.isEmpty())
        QSettings(m_host.store, QSettings::IniFormat).setValue("OrvaneAppLanguage", stored);
    // French differs from both stored numbers, "1031" and "1033", so the result shows whether the
    // stored or the desktop's language won.
    m_host.languages = QStringList{QStringLiteral("fr_FR.UTF-8")};
    finishpanePane last(m_host);
    last.setKeepStoredLanguage(true);
    QVERIFY(last.didEnterPane());
    // Called directly, as the wizard does at first start; didExitPane would start the launcher as
    // well.
    last.writeSendDataProperty("0");
    const QSettings store(m_host.store, QSettings::IniFormat);
    QCOMPARE(store.value("OrvaneAppLanguage").toString(), recorded);
    QCOMPARE(store.value("OrvaneSendStat").toString(), QStringLiteral("0"));
}

// Going back must be free of side effects: no setup folder, no launch and no store.
void TestInstallerPanes::goingBackWritesNothing()
{
    QFile::remove(m_host.store);
    OrvaneFindInstalledProgramsPane pane(m_host);
    pane.didEnterPane();
    // Going back is allowed at once, and the setup folder is made only on the way forward.
    QVERIFY(pane.shouldExitPane(false));
    QVERIFY(m_host.setup.isEmpty());

    finishpanePane last(m_host);
    last.didEnterPane();
    last.didExitPane(false);
    QVERIFY(m_host.launches.isEmpty());
    QVERIFY(!QFile::exists(m_host.store));
    // Without the tick the launcher is still started, but with the argument that makes it
    // terminate.
    last.m_launchProgramCheckBox = false;
    last.didExitPane(true);
    QCOMPARE(m_host.launches, (QList<QStringList>{{m_host.launcherPath(), "--terminate-app=true"}}));
}

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestInstallerPanes)
#include "tst_installerPanes.moc"
