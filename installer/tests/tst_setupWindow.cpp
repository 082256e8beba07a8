// The set-up window on a real window system: the two pages as the set-up
// program builds them, over an installed tree made here (a launcher that
// records its arguments, bundled sample pictures), clicked through the
// window as a user clicks.

#include "LinuxInstallerHost.h"
#include "MissingTranslations.h"
#include "SetupWizard.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QWindow>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <cstdio>

namespace {

QString storePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Orvane Labs/lnvo3/Data.plist");
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A press and release at the widget's centre, delivered to its window as
// the window system delivers them: a control outside the window's visible
// part, or covered, does not get it.
void clickThroughWindow(QWidget *widget)
{
    QWidget *top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(top, widget->rect().center()));
}

template<typename T>
T *child(QWidget *wizard, const char *name)
{
    return wizard->findChild<T *>(QLatin1String(name));
}

const char kPluginFile[] = "libPhotoshopPlugin-connectorlnvo3.so";

// Answers the folder chooser the set-up opens: notes where it started and
// picks `choice`.
struct FolderChooserAnswer : QObject
{
    QString choice;
    QString startedIn;
    bool shown = false;

    explicit FolderChooserAnswer(QString folder) : choice(std::move(folder))
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this]() {
            auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (shown || !chooser || !chooser->isVisible())
                return;
            shown = true;
            startedIn = chooser->directory().absolutePath();
            chooser->setDirectory(choice);
            static_cast<QDialog *>(chooser)->accept();
        });
        timer->start(20);
    }
};

// Notes the text of each message box the set-up shows and closes it.
struct MessageBoxAnswer : QObject
{
    QStringList texts;

    MessageBoxAnswer()
    {
        auto *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this]() {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            texts << box->text();
            QMetaObject::invokeMethod(box->buttons().first(), "click", Qt::QueuedConnection);
        });
        timer->start(20);
    }
};

void saveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name);
}

const char kChildVariable[] = "LNVO3_SETUP_TEST_CHILD";

// The set-up as its program runs it, in a process of its own: the catalogues
// of the desktop's languages, the installation's pages over the tree in
// `bin`'s folder, clicked through to the end. The last page's heading goes to
// the output.
int runSetupAsItsProgramDoes(int argc, char **argv, const QString &bin)
{
    QApplication application(argc, argv);
    CSetupWizard::installTranslations(QLocale::system(), &application);
    CLinuxInstallerHost host(bin);
    CSetupWizard wizard(host, CSetupWizard::Mode::Installation);
    wizard.show();
    if (!QTest::qWaitForWindowExposed(&wizard))
        return 2;
    clickThroughWindow(wizard.button(QWizard::CommitButton));
    if (!QTest::qWaitFor([&wizard]() { return wizard.currentId() == int(CSetupWizard::FinishPageId); }))
        return 3;
    std::printf("Page: %s\n", child<QLabel>(&wizard, "topLabel")->text().toUtf8().constData());
    std::fflush(stdout);
    clickThroughWindow(wizard.button(QWizard::FinishButton));
    return QTest::qWaitFor([&wizard]() { return !wizard.isVisible(); }) ? 0 : 4;
}

} // namespace

class TestSetupWindow : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tree;
    QString m_bin;
    QString m_launched;
    QString m_samples;
    QString m_library;

    QStringList launchedArguments() const
    {
        return QString::fromUtf8(fileBytes(m_launched)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase()
    {
        // bin/ with a launcher that records its arguments, share/ with three sample files.
        m_bin = m_tree.filePath(QStringLiteral("bin"));
        const QString bundled = m_tree.filePath(QStringLiteral("share/lnvo3/samples"));
        QVERIFY(QDir().mkpath(m_bin) && QDir().mkpath(bundled));
        m_launched = m_tree.filePath(QStringLiteral("launched.txt"));
        const QString launcher = m_bin + QStringLiteral("/Orvane Lineavo 3 Launcher");
        QVERIFY(writeFile(launcher, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + m_launched.toUtf8() + "'\n"));
        QVERIFY(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        for (const char *name : {"Lake.jpg", "Tower.jpg"}) {
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::darkGreen);
            QVERIFY(picture.save(bundled + QLatin1Char('/') + QLatin1String(name), "JPEG"));
        }
        QVERIFY(writeFile(bundled + QStringLiteral("/Lake.json"), "{\"License\": \"CC-BY-SA-4.0\"}"));
        // lib/ with the Photoshop connector.
        QVERIFY(QDir().mkpath(m_tree.filePath(QStringLiteral("lib"))));
        m_library = m_tree.filePath(QStringLiteral("lib/") + QLatin1String(kPluginFile));
        QVERIFY(writeFile(m_library, "the connector"));
        m_samples = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)
                    + QStringLiteral("/Orvane Lineavo 3 Samples");
    }

    void init()
    {
        QFile::remove(storePath());
        QFile::remove(m_launched);
        QDir(m_samples).removeRecursively();
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Adobe")).removeRecursively();
        QFile::remove(QDir::home().filePath(QLatin1String(kPluginFile)));
    }

    // Both pages in order, the plug-in folder found and typed in, a user's
    // own picture under a sample's name kept, the consent not given.
    void installationHostsBothPanes()
    {
        const QString ccFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                 + QStringLiteral("/Adobe/Plug-Ins/CC");
        QVERIFY(QDir().mkpath(ccFolder));
        QVERIFY(QDir().mkpath(m_samples));
        QVERIFY(writeFile(m_samples + QStringLiteral("/Lake.jpg"), "the user's own"));

        CLinuxInstallerHost host(m_bin);
        CSetupWizard wizard(host, CSetupWizard::Mode::Installation);
        wizard.show();
        // No window manager activates it here.
        wizard.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        QCOMPARE(wizard.currentId(), int(CSetupWizard::ComponentPageId));
        QCOMPARE(wizard.currentPage()->title(), QStringLiteral("Select components to install"));
        auto *list = child<QListWidget>(&wizard, "componentList");
        QCOMPARE(list->count(), 16);
        QCOMPARE(list->item(0)->text(), QStringLiteral("standalone application"));
        QCOMPARE(list->item(0)->checkState(), Qt::Checked);
        QVERIFY(!(list->item(0)->flags() & Qt::ItemIsEnabled));
        for (int row = 1; row < list->count(); ++row) {
            const bool cc = list->item(row)->data(Qt::UserRole).toString() == QLatin1String("photoshopcc");
            QCOMPARE(list->item(row)->checkState(), cc ? Qt::Checked : Qt::Unchecked);
            QCOMPARE(bool(list->item(row)->flags() & Qt::ItemIsEnabled), cc);
        }
        QVERIFY(!child<QLabel>(&wizard, "nothingFoundLabel")->isVisible());

        // The plug-in folder typed in; emptied, it is the choice the page
        // started with (no plug-in), and Install stays as it was.
        auto *path = child<QLineEdit>(&wizard, "pathField");
        QVERIFY(path->isEnabled());
        QAbstractButton *install = wizard.button(QWizard::CommitButton);
        QVERIFY(install->isVisible() && install->isEnabled());
        clickThroughWindow(path);
        QTRY_VERIFY(path->hasFocus());
        QTest::keyClicks(path, ccFolder);
        QVERIFY(install->isEnabled());
        QCOMPARE(install->text(), QStringLiteral("Install"));
        path->selectAll();
        QTest::keyClick(path, Qt::Key_Backspace);
        QVERIFY(install->isEnabled());
        QTest::keyClicks(path, ccFolder);
        QVERIFY(install->isEnabled());
        clickThroughWindow(install);

        QTRY_COMPARE(wizard.currentId(), int(CSetupWizard::FinishPageId));
        QCOMPARE(wizard.currentPage()->title(), QStringLiteral("Finalization"));
        QCOMPARE(child<QLabel>(&wizard, "topLabel")->text(), QStringLiteral("You have successfully installed Orvane Lineavo 3"));
        auto *launch = child<QCheckBox>(&wizard, "launchCheckBox");
        auto *statistics = child<QCheckBox>(&wizard, "statisticsCheckBox");
        QVERIFY(launch->isVisible() && launch->isChecked());
        QCOMPARE(launch->text(), QStringLiteral("Launch Orvane Lineavo 3 standalone application now"));
        QVERIFY(statistics->isVisible() && !statistics->isChecked());
        QVERIFY(statistics->text().startsWith(QStringLiteral("I agree to participate anonymously")));
        QVERIFY(child<QLabel>(&wizard, "samplesLabel")->text().contains(m_samples));
        const QString plugin = ccFolder + QLatin1Char('/') + QLatin1String(kPluginFile);
        QCOMPARE(child<QLabel>(&wizard, "pluginLabel")->text(), QStringLiteral("The Photoshop plug-in is in %1.").arg(plugin));
        QCOMPARE(QFileInfo(plugin).canonicalFilePath(), QFileInfo(m_library).canonicalFilePath());
        QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());

        // The pictures are in place, the user's own one untouched.
        QCOMPARE(fileBytes(m_samples + QStringLiteral("/Lake.jpg")), QByteArray("the user's own"));
        QVERIFY(QImage(m_samples + QStringLiteral("/Tower.jpg")).size() == QSize(64, 48));
        QVERIFY(QFile::exists(m_samples + QStringLiteral("/Lake.json")));

        QVERIFY(!QFile::exists(storePath()));
        clickThroughWindow(wizard.button(QWizard::FinishButton));
        QTRY_VERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Accepted));

        const QSettings store(storePath(), QSettings::IniFormat);
        QCOMPARE(store.value(QStringLiteral("OrvaneSendStat")).toString(), QStringLiteral("0"));
        QCOMPARE(store.value(QStringLiteral("OrvaneAppLanguage")).toString(), QStringLiteral("1031"));
        QTRY_COMPARE(launchedArguments(), QStringList{QStringLiteral("--start-standalone")});
    }

    // A machine without photo editors: said so, and nothing is in the way;
    // no plug-in folder named, no plug-in put anywhere. Ticked, the consent
    // is given. Not launching now starts the launcher to end at once.
    void nothingFoundIsAnAnswer()
    {
        CLinuxInstallerHost host(m_bin);
        CSetupWizard wizard(host, CSetupWizard::Mode::Installation);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QVERIFY(child<QLabel>(&wizard, "nothingFoundLabel")->isVisible());
        auto *list = child<QListWidget>(&wizard, "componentList");
        for (int row = 1; row < list->count(); ++row)
            QCOMPARE(list->item(row)->checkState(), Qt::Unchecked);
        clickThroughWindow(wizard.button(QWizard::CommitButton));
        QTRY_COMPARE(wizard.currentId(), int(CSetupWizard::FinishPageId));
        QVERIFY(!child<QLabel>(&wizard, "pluginLabel")->isVisible());
        QVERIFY(!QFileInfo::exists(QDir::home().filePath(QLatin1String(kPluginFile))));
        QVERIFY(!QFileInfo::exists(m_bin + QLatin1Char('/') + QLatin1String(kPluginFile)));
        clickThroughWindow(child<QCheckBox>(&wizard, "launchCheckBox"));
        clickThroughWindow(child<QCheckBox>(&wizard, "statisticsCheckBox"));
        clickThroughWindow(wizard.button(QWizard::FinishButton));
        QTRY_VERIFY(!wizard.isVisible());
        const QSettings store(storePath(), QSettings::IniFormat);
        QCOMPARE(store.value(QStringLiteral("OrvaneSendStat")).toString(), QStringLiteral("1"));
        QTRY_COMPARE(launchedArguments(), QStringList{QStringLiteral("--terminate-app=true")});
        QCOMPARE(QDir(m_samples).entryList(QDir::Files).size(), 3);
    }

    // The program is found running also when an update has replaced its
    // file meanwhile (here a stand-in under the program's name, deleted).
    void programRunningFromAReplacedFileIsFound()
    {
        QTemporaryDir folder;
        const QString standIn = folder.filePath(QStringLiteral("OrvaneLineavo3"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), standIn));
        QVERIFY(QFile::setPermissions(standIn, QFile::ReadOwner | QFile::ExeOwner));
        QProcess running;
        running.start(standIn, {QStringLiteral("120")});
        QVERIFY(running.waitForStarted());
        QVERIFY(QFile::remove(standIn));
        CLinuxInstallerHost host(m_bin);
        QStringList names;
        for (const IInstallerHost::RunningApplication &application : host.runningApplications())
            names << application.name;
        running.kill();
        running.waitForFinished();
        QVERIFY2(names.contains(QStringLiteral("Orvane Lineavo 3")), qPrintable(names.join(QLatin1Char(','))));
    }

    // At the program's first start: the last page alone, no launch choice,
    // no launcher; the samples installed. Only ticking the box agrees: going
    // on without it, by the button or by Return, or closing the window is a
    // no, so the question comes once.
    void firstStartAsksOnlyTheConsent_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("stored");
        QTest::newRow("ticked") << "tick" << "1";
        QTest::newRow("finished") << "finish" << "0";
        QTest::newRow("return") << "return" << "0";
        QTest::newRow("closed") << "close" << "0";
    }
    void firstStartAsksOnlyTheConsent()
    {
        QFETCH(QString, answer);
        QFETCH(QString, stored);
        CLinuxInstallerHost host(m_bin);
        CSetupWizard wizard(host, CSetupWizard::Mode::FirstStart);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QCOMPARE(wizard.pageIds(), QList<int>{CSetupWizard::FinishPageId});
        QVERIFY(!child<QCheckBox>(&wizard, "launchCheckBox")->isVisible());
        auto *statistics = child<QCheckBox>(&wizard, "statisticsCheckBox");
        QVERIFY(statistics->isVisible() && !statistics->isChecked());
        QCOMPARE(QDir(m_samples).entryList(QDir::Files).size(), 3);
        if (answer == QLatin1String("close")) {
            wizard.close();
        } else if (answer == QLatin1String("return")) {
            wizard.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&wizard));
            QTest::keyClick(wizard.windowHandle(), Qt::Key_Return);
        } else {
            if (answer == QLatin1String("tick"))
                clickThroughWindow(statistics);
            clickThroughWindow(wizard.button(QWizard::FinishButton));
        }
        QTRY_VERIFY(!wizard.isVisible());
        const QSettings store(storePath(), QSettings::IniFormat);
        QCOMPARE(store.value(QStringLiteral("OrvaneSendStat")).toString(), stored);
        QVERIFY(!QFile::exists(m_launched));
    }

    // Browse starts in the home folder; the folder chosen there gets the
    // connector, in place of an earlier plug-in of the same name, and the
    // last page says where it is.
    void browsedFolderGetsThePlugin()
    {
        const QString folder = QDir::home().filePath(QStringLiteral("Photoshop Plug-ins"));
        QVERIFY(QDir().mkpath(folder));
        const QString plugin = folder + QLatin1Char('/') + QLatin1String(kPluginFile);
        QVERIFY(writeFile(plugin, "an earlier plug-in"));

        CLinuxInstallerHost host(m_bin);
        CSetupWizard wizard(host, CSetupWizard::Mode::Installation);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        FolderChooserAnswer answer(folder);
        clickThroughWindow(child<QPushButton>(&wizard, "browseButton"));
        QTRY_VERIFY(answer.shown);
        QCOMPARE(answer.startedIn, QDir::homePath());
        QTRY_COMPARE(child<QLineEdit>(&wizard, "pathField")->text(), folder);
        clickThroughWindow(wizard.button(QWizard::CommitButton));
        QTRY_COMPARE(wizard.currentId(), int(CSetupWizard::FinishPageId));

        auto *pluginLabel = child<QLabel>(&wizard, "pluginLabel");
        QVERIFY(pluginLabel->isVisible());
        QCOMPARE(pluginLabel->text(), QStringLiteral("The Photoshop plug-in is in %1.").arg(plugin));
        QCOMPARE(fileBytes(plugin), QByteArray("the connector"));
        QCOMPARE(QFileInfo(plugin).canonicalFilePath(), QFileInfo(m_library).canonicalFilePath());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden), QStringList{QLatin1String(kPluginFile)});
        QCOMPARE(child<QLabel>(&wizard, "topLabel")->text(), QStringLiteral("You have successfully installed Orvane Lineavo 3"));
        wizard.reject();
        QDir(folder).removeRecursively();
    }

    // A typed folder is taken as the command line takes it: "~" is the home
    // folder; a relative name is refused with a message and the page stays,
    // instead of a folder made in the set-up's working folder.
    void typedFolderIsAFullPath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("installedIn"); // below the home folder; empty: refused
        QTest::newRow("~/psx") << "~/psx" << "psx";
        QTest::newRow("~/psx/../ps") << "~/psx/../ps" << "ps";
        QTest::newRow("psx") << "psx" << "";
        QTest::newRow("./psx") << "./psx" << "";
        QTest::newRow("~other/psx") << "~other/psx" << "";
    }
    void typedFolderIsAFullPath()
    {
        QFETCH(QString, typed);
        QFETCH(QString, installedIn);
        QTemporaryDir working;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(working.path()));
        const auto back = qScopeGuard([&before]() { QDir::setCurrent(before); });

        CLinuxInstallerHost host(m_bin);
        CSetupWizard wizard(host, CSetupWizard::Mode::Installation);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        auto *path = child<QLineEdit>(&wizard, "pathField");
        path->setFocus();
        QTest::keyClicks(path, typed);
        MessageBoxAnswer boxes;
        clickThroughWindow(wizard.button(QWizard::CommitButton));
        if (installedIn.isEmpty()) {
            QTRY_COMPARE(boxes.texts, QStringList{QStringLiteral("The Photoshop plugin destination must be a full folder "
                                                                 "path, starting with / or ~/: ") + typed});
            QCOMPARE(wizard.currentId(), int(CSetupWizard::ComponentPageId));
        } else {
            QTRY_COMPARE(wizard.currentId(), int(CSetupWizard::FinishPageId));
            const QString plugin = QDir::home().filePath(installedIn + QLatin1Char('/') + QLatin1String(kPluginFile));
            QCOMPARE(child<QLabel>(&wizard, "pluginLabel")->text(), QStringLiteral("The Photoshop plug-in is in %1.").arg(plugin));
            QCOMPARE(QFileInfo(plugin).canonicalFilePath(), QFileInfo(m_library).canonicalFilePath());
            QVERIFY(boxes.texts.isEmpty());
            QDir(QFileInfo(plugin).path()).removeRecursively();
        }
        QCOMPARE(QDir(working.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        wizard.reject();
    }

    // A named folder that cannot take the plug-in is said so, and the
    // installation did not succeed; so is an installation without it.
    void pluginThatCannotBeInstalledIsSaid_data()
    {
        QTest::addColumn<bool>("libraryThere");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder in the way") << true << "could not be copied to";
        QTest::newRow("not in the installation") << false << "is missing from this installation";
    }
    void pluginThatCannotBeInstalledIsSaid()
    {
        QFETCH(bool, libraryThere);
        QFETCH(QString, reason);
        const QString folder = QDir::home().filePath(QStringLiteral("Blocked"));
        QVERIFY(QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(kPluginFile)));
        if (!libraryThere)
            QVERIFY(QFile::rename(m_library, m_library + QStringLiteral(".away")));

        CLinuxInstallerHost host(m_bin);
        CSetupWizard wizard(host, CSetupWizard::Mode::Installation);
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        auto *path = child<QLineEdit>(&wizard, "pathField");
        path->setFocus();
        QTest::keyClicks(path, folder);
        clickThroughWindow(wizard.button(QWizard::CommitButton));
        QTRY_COMPARE(wizard.currentId(), int(CSetupWizard::FinishPageId));
        const QString text = child<QLabel>(&wizard, "pluginLabel")->text();
        if (!libraryThere)
            QVERIFY(QFile::rename(m_library + QStringLiteral(".away"), m_library));
        QVERIFY2(text.startsWith(QStringLiteral("The Photoshop plug-in could not be installed: ")) && text.contains(reason),
                 qPrintable(text));
        QCOMPARE(child<QLabel>(&wizard, "topLabel")->text(), QStringLiteral("The installation did not succeed."));
        QVERIFY(QFileInfo(folder + QLatin1Char('/') + QLatin1String(kPluginFile)).isDir());
        wizard.reject();
        QDir(folder).removeRecursively();
    }

    // The set-up program speaks the first of the desktop's languages that it
    // has pages in, and records that language, so the program opens in the
    // language the set-up spoke.
    void recordedLanguageIsTheOneThePagesSpeak_data()
    {
        QTest::addColumn<QString>("languages"); // LANGUAGE, the desktop's list
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("recorded");
        QTest::newRow("Italian, then German") << "it:de" << "Orvane Lineavo 3 wurde erfolgreich installiert" << "1031";
        QTest::newRow("Brazilian Portuguese, then Canadian French")
            << "pt_BR:fr_CA" << QString::fromUtf8("Orvane Lineavo 3 a bien été installé") << "1036";
        QTest::newRow("English, then German")
            << "en:de" << "You have successfully installed Orvane Lineavo 3" << "1033";
        QTest::newRow("Italian alone") << "it" << "You have successfully installed Orvane Lineavo 3" << "1033";
    }
    void recordedLanguageIsTheOneThePagesSpeak()
    {
        QFETCH(QString, languages);
        QFETCH(QString, page);
        QFETCH(QString, recorded);
        QProcess setup;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildVariable), m_bin);
        env.insert(QStringLiteral("LANGUAGE"), languages);
        env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        setup.setProcessEnvironment(env);
        setup.setProcessChannelMode(QProcess::MergedChannels);
        setup.start(QCoreApplication::applicationFilePath(), QStringList());
        const bool ended = setup.waitForFinished(60000);
        if (!ended) {
            setup.kill();
            setup.waitForFinished();
        }
        const QByteArray output = setup.readAll();
        QVERIFY2(ended && setup.exitStatus() == QProcess::NormalExit && setup.exitCode() == 0, output.constData());
        QVERIFY2(output.contains("Page: " + page.toUtf8() + '\n'), output.constData());
        const QSettings store(storePath(), QSettings::IniFormat);
        QCOMPARE(store.value(QStringLiteral("OrvaneAppLanguage")).toString(), recorded);
    }

    // Every text of both pages, the toolkit's buttons and the folder chooser
    // included, in the user's language, with the catalogues the set-up
    // program loads: no lookup in any context finds nothing. The first
    // start's page too.
    void everyTextInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("back");
        QTest::addColumn<QString>("browse");
        QTest::newRow("de") << "de" << QString::fromUtf8("< &Zurück") << "Durchsuchen...";
        QTest::newRow("fr") << "fr" << QString::fromUtf8("< &Précédent") << "Parcourir...";
        QTest::newRow("ja") << "ja" << QString::fromUtf8("< 戻る(&B)") << QString::fromUtf8("参照...");
    }
    void everyTextInTheUsersLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, back);
        QFETCH(QString, browse);
        const QString ccFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                 + QStringLiteral("/Adobe/Plug-Ins/CC");
        CMissingTranslations missing;
        // Qt looks up all key names when it reads a shortcut; none is shown here.
        missing.ignoreContext(QStringLiteral("QShortcut"));
        QObject catalogues;
        CSetupWizard::installTranslations(QLocale(language), &catalogues);
        QString backShown, browseShown;
        {
            CLinuxInstallerHost host(m_bin);
            CSetupWizard wizard(host, CSetupWizard::Mode::Installation);
            wizard.show();
            QVERIFY(QTest::qWaitForWindowExposed(&wizard));
            backShown = wizard.button(QWizard::BackButton)->text();
            browseShown = child<QPushButton>(&wizard, "browseButton")->text();
            saveScreenshot(&wizard, QStringLiteral("setup_components_%1.png").arg(language));
            FolderChooserAnswer answer(QDir::homePath());
            clickThroughWindow(child<QPushButton>(&wizard, "browseButton"));
            QTRY_VERIFY(answer.shown);
            QVERIFY(QDir().mkpath(ccFolder));
            auto *path = child<QLineEdit>(&wizard, "pathField");
            path->clear();
            path->setFocus();
            QTest::keyClicks(path, ccFolder);
            clickThroughWindow(wizard.button(QWizard::CommitButton));
            QTRY_COMPARE(wizard.currentId(), int(CSetupWizard::FinishPageId));
            QVERIFY(child<QLabel>(&wizard, "pluginLabel")->isVisible());
            saveScreenshot(&wizard, QStringLiteral("setup_finish_%1.png").arg(language));
            clickThroughWindow(wizard.button(QWizard::FinishButton));
            QTRY_VERIFY(!wizard.isVisible());
        }
        {
            CLinuxInstallerHost host(m_bin);
            CSetupWizard wizard(host, CSetupWizard::Mode::FirstStart);
            wizard.show();
            QVERIFY(QTest::qWaitForWindowExposed(&wizard));
            saveScreenshot(&wizard, QStringLiteral("setup_firstStart_%1.png").arg(language));
            wizard.close();
        }
        const QStringList untranslated = missing.missing();
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));
        QCOMPARE(backShown, back);
        QCOMPARE(browseShown, browse);
    }
};

int main(int argc, char *argv[])
{
    const QString setupBin = qEnvironmentVariable(kChildVariable);
    if (!setupBin.isEmpty())
        return runSetupAsItsProgramDoes(argc, argv, setupBin);
    // The user's first language, as the desktop names it, decides the stored one.
    qputenv("LANGUAGE", "de_DE:en");
    QApplication application(argc, argv);
    TestSetupWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_setupWindow.moc"
