// The file-browser page of the real application and window: the folder shown
// at start, the breadcrumb and what its clicks may open, the sort menu, the
// thumbnail size, the recent files and folders, folders renamed or removed under the
// browser, and the thumbnail disk cache (in a second process the cache that
// cannot open).
#include "Application.h"
#include "DictionaryHooks.h"
#include "MainWindow.h"
#include "ShownDialogs.h"
#include "WindowTestSupport.h"

#include <BalloonMenu.h>
#include <CBaseGraphicsScene.h>
#include <CEutils.h>
#include <BalloonMenuButton.h>
#include <ColorBubbleCESlider.h>
#include <DiskCacheIndexFile.h>
#include <FileDataModel.h>
#include <FolderPathCtrl.h>
#include <HiDpiPaletteToolButton.h>
#include <ImageBrowserSortModel.h>
#include <LanguageManager.h>
#include <IProcessEngine.h>
#include <QImageDiskCache.h>
#include <RecentItems.h>
#include <RecordingLogger.h>
#include <ThumbnailsManager.h>
#include <ThumbnailsView.h>

#include <Settings.h>
#include <SharedUtils.h>
#include <storageLocation.h>
#include <TiltShiftCorrection.h>
#include <TiltShiftItemGroup.h>
#include <CCorrectionModuleHost.h>
#include <CSettingsWidget.h>
#include <ICorrectionModuleInterface.h>
#include <MainWindowUiLocker.h>

#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QDesktopServices>
#include <QtGui/QScreen>
#include <QtTest/QtTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLayout>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include <functional>

using namespace ORVANE_NAMESPACE;
using WindowTestSupport::CShownDialogs;
using WindowTestSupport::samplePath;

namespace {

const char kChildVariable[] = "LNVO3_BROWSER_TEST_CHILD";
// Folder events arrive from the watcher's own polling; a loaded machine is slow.
constexpr int kWatcherMs = WindowTestSupport::kLoadedMachineTimeoutMs;
// A second process of this program starts its window, opens and browses
// before it answers, each step within its own wait.
constexpr int kChildMs = 3 * kWatcherMs;

CApplication *app()
{
    return static_cast<CApplication *>(QCoreApplication::instance());
}

CMainWindow *window()
{
    return static_cast<CMainWindow *>(app()->baseMainWindow());
}

Ui_MainWindow &ui()
{
    return window()->form();
}

CRecentItems *recentFiles()
{
    return qobject_cast<CRecentItems *>(ui().actionRecent_images->menu());
}

CRecentItems *recentFolders()
{
    return qobject_cast<CRecentItems *>(ui().actionRecent_folders->menu());
}

CIntegerBubbleCESlider *thumbnailSlider()
{
    return window()->findChild<CIntegerBubbleCESlider *>(QStringLiteral("thumbnailSizeSlider"));
}

CBalloonMenuButton *sortButton()
{
    return window()->findChild<CBalloonMenuButton *>(QStringLiteral("fileBrowserSortButton"));
}

int rows(const CThumbnailsView *view)
{
    return view->model() ? view->model()->rowCount() : 0;
}

QStringList shownNames(const CThumbnailsView *view)
{
    QStringList names;
    for (int row = 0; row < rows(view); ++row)
        names << QFileInfo(view->model()->index(row, 0).data(CFileDataModel::SourcePathRole).toString()).fileName();
    return names;
}

bool thumbnailsLoaded(const CThumbnailsView *view)
{
    for (int row = 0; row < rows(view); ++row) {
        const int state = view->model()->index(row, 0).data(CFileDataModel::ThumbnailStateRole).toInt();
        if (state != CAbstractThumbnailsManager::ThumbnailLowResLoaded &&
            state != CAbstractThumbnailsManager::ThumbnailHiResLoaded)
            return false;
    }
    return rows(view) > 0;
}

QString thumbnailStates(const CThumbnailsView *view)
{
    QStringList states;
    for (int row = 0; row < rows(view); ++row)
        states << view->model()->index(row, 0).data(CFileDataModel::ThumbnailStateRole).toString();
    return states.join(QLatin1Char(' '));
}

QString windowText(const char *text)
{
    return QCoreApplication::translate("CMainWindow", text);
}

QString browserFolder()
{
    return ui().localDrivePath->folderPath();
}

void setBrowserFolder(const QString &folder)
{
    QVERIFY(QMetaObject::invokeMethod(window(), "setImageBrowserLocalDir", Qt::DirectConnection,
                                      Q_ARG(QString, folder), Q_ARG(bool, true), Q_ARG(bool, true)));
}

// Opened, and its first processing done: the engine has read the file.
bool openedAndProcessed(const QString &path)
{
    IProcessEngine *engine = app()->processEngine();
    return engine->openedImagePath() == path && !engine->isProcessingActive() && !window()->beforeScene()->isEmpty();
}

void invokeWithPath(const char *slot, const QString &path)
{
    QVERIFY(QMetaObject::invokeMethod(window(), slot, Qt::DirectConnection, Q_ARG(QString, path)));
}

QString copySample(const QString &sample, const QString &folder, const QString &as = QString())
{
    const QString target = folder + QLatin1Char('/') + (as.isEmpty() ? sample : as);
    QDir().mkpath(folder);
    return QFile::copy(samplePath(sample), target) ? target : QString();
}

// Takes the URLs the system's opener would get.
class CUrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls << url; }

public:
    QList<QUrl> urls;
};

// A file standing where a folder is expected: nothing can be created under it,
// even by root.
QString pathUnderRegularFile(const QTemporaryDir &dir)
{
    QFile blocker(dir.filePath(QStringLiteral("plain-file")));
    blocker.open(QIODevice::WriteOnly);
    blocker.write("x");
    return blocker.fileName() + QStringLiteral("/cache");
}

// The environment of a second process of this program that runs the test
// child `mode`, as a user of its own (not a second instance of this test's
// program) whose folders are under `home`.
QProcessEnvironment childEnvironment(const QTemporaryDir &home, const char *mode)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChildVariable), QString::fromLatin1(mode));
    const QStringList places = {QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"),
                                QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_DATA_HOME"),
                                QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("TMPDIR")};
    for (const QString &place : places) {
        const QString folder = home.filePath(place);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(place, folder);
    }
    // This run's preferences, whose service hosts refuse at once: the update
    // check of a slow start must not go out either.
    const QString preferences = QStringLiteral("/Orvane Labs/lnvo3/Preferences.ini");
    QDir().mkpath(QFileInfo(home.filePath(QStringLiteral("XDG_CONFIG_HOME") + preferences)).path());
    QFile::copy(qEnvironmentVariable("XDG_CONFIG_HOME") + preferences,
                home.filePath(QStringLiteral("XDG_CONFIG_HOME") + preferences));
    return environment;
}

// The browser shows `folder`, filled with `count` copies of a sample, scrolled
// to the last one, which is then double-clicked as a user opens it: the path
// of that picture, empty when it did not open.
QString openLastOfManyFromTheBrowser(const QString &folder, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("kite-%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(folder + QLatin1Char('/') + name)
            && copySample(QStringLiteral("Kite.jpg"), folder, name).isEmpty())
            return QString();
    }
    setBrowserFolder(folder);
    CThumbnailsView *view = ui().imageBrowserView;
    if (!QTest::qWaitFor([&] { return rows(view) == count; }, kWatcherMs))
        return QString();
    const QModelIndex last = view->model()->index(count - 1, 0);
    view->scrollTo(last);
    if (!QTest::qWaitFor([&] { return view->viewport()->rect().contains(view->visualRect(last).center()); }))
        return QString();
    const QString path = last.data(CFileDataModel::SourcePathRole).toString();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(last).center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(last).center());
    return !path.isEmpty() && QTest::qWaitFor([&] { return openedAndProcessed(path); }, kWatcherMs) ? path
                                                                                                     : QString();
}

void saveScreenshot(const QString &name)
{
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    // The browser's viewports may be OpenGL: the screen holds what they drew.
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    shot.save(QStringLiteral("/tmp/shots/") + name);
}

} // namespace

class TestMainWindowBrowser : public QObject
{
    Q_OBJECT
public:
    explicit TestMainWindowBrowser(CRecordingLogger *logger) : m_logger(logger) {}

private:
    CRecordingLogger *m_logger;
    QTemporaryDir m_root;
    // Short enough for the whole path to fit the page tool bar.
    QTemporaryDir m_shortRoot{QStringLiteral("/tmp/lnvo3-XXXXXX")};
    std::unique_ptr<CShownDialogs> m_dialogs;

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        QCOMPARE(app()->initialize(nullptr), CBaseApplication::InitWindowShown);
        QVERIFY(window());
        // The stored thumbnail size comes back just after the first show: a
        // browser filled before then lays out other columns than it keeps.
        QTRY_VERIFY_WITH_TIMEOUT(!CDelayedCall::isActive(window(), "loadThumbnailsSize"), kWatcherMs);
        m_dialogs = std::make_unique<CShownDialogs>();
    }

    void init() { m_dialogs->texts.clear(); }

    // The first start shows the sample pictures with the folder's controls,
    // the slider at its default and the sort keys before the directions.
    void startShowsTheDefaultFolder()
    {
        const QString samples = QDir::cleanPath(CStorageLocation::getSamplePicturesLocation());
        QCOMPARE(QDir::cleanPath(browserFolder()), samples);
        const int pictures = QDir(samples).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
        QVERIFY(pictures > 0);
        QTRY_COMPARE(rows(ui().imageBrowserView), pictures);
        QCOMPARE(ui().stackedWidget->currentWidget(), ui().pageImageBrowser);
        QCOMPARE(ui().imageBrowserStackedWidget->currentWidget(), ui().imageBrowserPage);
        QVERIFY(ui().imageBrowserButton->isChecked());
        QVERIFY(!ui().recentImagesButton->isChecked());
        QVERIFY(recentFolders()->items().isEmpty() ||
                QDir::cleanPath(recentFolders()->items().first()) == samples);

        QSlider *inner = thumbnailSlider()->innerSlider();
        // The stored size comes back once the window is shown.
        QTRY_COMPARE(thumbnailSlider()->value().toInt(), 7);
        QCOMPARE(inner->minimum(), 2);
        QCOMPARE(inner->maximum(), 10);
        QCOMPARE(inner->singleStep(), 1);
        QCOMPARE(inner->pageStep(), 2);

        QStringList kinds;
        for (QAction *action : sortButton()->actions())
            kinds << (action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(kinds, QStringList({windowText("Shooting date"), windowText("Modification date"),
                                     windowText("Alphabetical order"), windowText("File type"), QStringLiteral("-"),
                                     windowText("Ascending"), windowText("Descending")}));
        QCOMPARE(windowText("Shooting date"), QStringLiteral("By shooting date"));
    }

    // The first picture of the run, double-clicked in the browser (the last
    // of many, so the browser must scroll back to it later): the miniature
    // effect starts with its default band in the middle. Before the first
    // preview the after scene has no rectangle of its own.
    void firstPictureFromTheBrowserHasTheDefaultBand()
    {
        QVERIFY(app()->processEngine()->openedImagePath().isEmpty());
        const QString path = openLastOfManyFromTheBrowser(m_root.filePath(QStringLiteral("many")), 40);
        QVERIFY(!path.isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(ui().settingsWidget->isEnabled() && !window()->uiLocker()->isApplied(), kWatcherMs);

        auto *tool = ui().settingsWidget->findChild<QAbstractButton *>(QStringLiteral("tiltshiftTool"));
        QVERIFY(tool);
        tool->click();
        CCorrectionModuleHost *host = app()->correctionModuleHost();
        QCOMPARE(host->currentCorrectionId(), QStringLiteral("TiltShift"));
        CTiltShiftItemGroup *group = nullptr;
        for (ICorrectionModuleInterface *module : host->modules()) {
            if (auto *tiltShift = dynamic_cast<CTiltShiftCorrection *>(module))
                group = tiltShift->itemGroup();
        }
        QVERIFY(group);
        const CTiltShiftCorrection::Params defaults;
        const CTiltShiftCorrection::Params &params = group->m_params;
        auto near = [](double a, double b) { return qAbs(a - b) < 1e-6; };
        const QString shown = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                  .arg(params.position.x()).arg(params.position.y())
                                  .arg(params.centerToStartDeltaTop).arg(params.centerToEndDeltaTop)
                                  .arg(params.centerToStartDeltaBottom).arg(params.centerToEndDeltaBottom);
        QVERIFY2(near(params.position.x(), defaults.position.x()) && near(params.position.y(), defaults.position.y())
                     && near(params.centerToStartDeltaTop, defaults.centerToStartDeltaTop)
                     && near(params.centerToEndDeltaTop, defaults.centerToEndDeltaTop)
                     && near(params.centerToStartDeltaBottom, defaults.centerToStartDeltaBottom)
                     && near(params.centerToEndDeltaBottom, defaults.centerToEndDeltaBottom),
                 qPrintable(shown));
        // The band's centre lies on the picture's centre.
        const QRectF picture = window()->afterScene()->sceneRect();
        QVERIFY(window()->afterScene()->hasImageRect());
        QVERIFY2(picture.width() > 100 && picture.width() < 20000, qPrintable(QString::number(picture.width())));
        QVERIFY(host->cancelCurrentCorrection());
        QTRY_COMPARE(host->currentCorrectionId(), QStringLiteral("Empty_Correction_ID"));
    }

    // Back from the editor the browser shows the picture just edited again,
    // and the full-screen button sits in its tool bar's corner beside, not
    // over, the thumbnail-size slider.
    void leavingTheEditorShowsTheEditedThumbnail()
    {
        CThumbnailsView *view = ui().imageBrowserView;
        if (!app()->processEngine()->openedImagePath().isEmpty())
            QVERIFY2(window()->closeOpenedFile(), qPrintable(m_dialogs->texts.join(QLatin1Char('|'))));
        QVERIFY(!openLastOfManyFromTheBrowser(m_root.filePath(QStringLiteral("many")), 40).isEmpty());
        const QModelIndexList selected = view->selectionModel()->selectedIndexes();
        QCOMPARE(selected.size(), 1);
        // Meanwhile the hidden browser was scrolled away from it.
        view->scrollToTop();
        QVERIFY(!view->viewport()->rect().intersects(view->visualRect(selected.first())));
        QVERIFY2(window()->closeOpenedFile(), qPrintable(m_dialogs->texts.join(QLatin1Char('|'))));
        QCOMPARE(ui().stackedWidget->currentWidget(), ui().pageImageBrowser);

        auto *button = window()->findChild<QToolButton *>(QStringLiteral("actionFull_Screen_button"));
        QVERIFY(button);
        QCOMPARE(button->parentWidget(), ui().imageBrowserPageToolbar);
        QTRY_VERIFY(button->isVisible());
        QWidget *bar = ui().imageBrowserPageToolbar;
        QTRY_VERIFY(button->geometry().right() < bar->width() && button->x() >= 0);
        for (QWidget *control : bar->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (control == button || !control->isVisible())
                continue;
            QVERIFY2(!control->geometry().intersects(button->geometry()),
                     qPrintable(control->objectName() + QLatin1Char(' ') + control->metaObject()->className()));
        }
        QTRY_VERIFY(view->viewport()->rect().intersects(view->visualRect(selected.first())));
    }

    void breadcrumbJoinsTheComponents()
    {
        QVERIFY(m_shortRoot.isValid());
        const QString trip = m_shortRoot.filePath(QStringLiteral("Volumes/Data/Photos/2016/Trip"));
        QVERIFY(QDir().mkpath(trip));
        setBrowserFolder(trip);
        QCOMPARE(browserFolder(), trip);
        // The page tool bar's resizing fits the path again.
        const int narrowWidth = window()->width();
        window()->resize(1500, window()->height());
        QTRY_VERIFY(ui().imageBrowserPageToolbar->width() > 1300);
        const QStringList parts = trip.mid(1).split(QLatin1Char('/'));
        QCOMPARE(ui().localDrivePath->displayText(), QLatin1Char('/') + parts.join(QStringLiteral(" / ")));
        QVERIFY(ui().localDrivePath->displayText().endsWith(QStringLiteral("Volumes / Data / Photos / 2016 / Trip")));
        const QList<CFolderPathCtrl::FolderPathSegment> segments = ui().localDrivePath->segments();
        QCOMPARE(segments.size(), parts.size());
        QCOMPARE(segments.first().text, QLatin1Char('/') + parts.first());
        QCOMPARE(segments.first().left, 0);
        QCOMPARE(segments.last().text, QStringLiteral("Trip"));
        QVERIFY(ui().localDrivePath->toolTip().isEmpty());
        window()->resize(narrowWidth, window()->height());
        QTRY_VERIFY(ui().localDrivePath->displayText().contains(QChar(0x2026)));
    }

    // At the smallest window the sample pictures' path leaves the sort button
    // and the slider their room in every language: shortened where needed.
    void folderPathLeavesTheBarsControlsFree_data()
    {
        QTest::addColumn<uint>("language");
        QTest::newRow("English") << 1033u;
        QTest::newRow("German") << 1031u;
        QTest::newRow("Japanese") << 1041u;
    }
    void folderPathLeavesTheBarsControlsFree()
    {
        QFETCH(uint, language);
        CLanguageManager *languages = CLanguageManager::instance();
        const auto row = WindowTestSupport::languageRow;
        const auto back = qScopeGuard([&] { languages->changeLanguage(row(1033)); });
        QVERIFY(row(language) >= 0);
        // English is the language of the run already: nothing changes.
        QVERIFY(languages->changeLanguage(row(language)) || language == 1033u);
        window()->resize(1008, 729);
        QTRY_COMPARE(window()->width(), 1008);
        setBrowserFolder(QDir::cleanPath(CStorageLocation::getSamplePicturesLocation()));
        QWidget *bar = ui().imageBrowserPageToolbar;
        CFolderPathCtrl *path = ui().localDrivePath;
        QWidget *slider = thumbnailSlider();
        auto free = [&] {
            const QMargins margins = bar->layout()->contentsMargins();
            return path->isVisible() && path->geometry().right() < sortButton()->geometry().left()
                   && sortButton()->geometry().right() < slider->geometry().left()
                   && slider->geometry().right() < bar->width() - margins.right();
        };
        QTRY_VERIFY2(free(), qPrintable(QStringLiteral("path %1-%2, sort %3-%4, slider %5-%6, bar %7")
                                            .arg(path->x()).arg(path->geometry().right())
                                            .arg(sortButton()->x()).arg(sortButton()->geometry().right())
                                            .arg(slider->x()).arg(slider->geometry().right())
                                            .arg(bar->width())));
        QVERIFY(path->displayText().endsWith(QStringLiteral("Samples")));
        saveScreenshot(QStringLiteral("browser-path-%1.png").arg(language));
    }

    // Too long for the tool bar: shortened in the middle, the whole path as
    // tooltip; a very narrow bar still leaves the path 50 pixels.
    void breadcrumbShortensALongPath()
    {
        const QString longName = QString(120, QLatin1Char('n'));
        const QString folder = m_root.filePath(QString(80, QLatin1Char('h')) + QLatin1Char('/') + longName);
        QVERIFY(QDir().mkpath(folder));
        setBrowserFolder(folder);
        CFolderPathCtrl *path = ui().localDrivePath;
        QVERIFY(path->displayText().contains(QChar(0x2026)));
        QCOMPARE(path->toolTip(), folder);
        QVERIFY(path->width() <= ui().imageBrowserPageToolbar->width());

        ui().imageBrowserPageToolbar->setFixedWidth(120);
        QTRY_COMPARE(ui().imageBrowserPageToolbar->width(), 120);
        QVERIFY(path->displayText().contains(QChar(0x2026)));
        QVERIFY2(path->width() >= 50, qPrintable(QString::number(path->width())));
        ui().imageBrowserPageToolbar->setMinimumWidth(50);
        ui().imageBrowserPageToolbar->setMaximumWidth(QWIDGETSIZE_MAX);
    }

    void breadcrumbOpensOnlyExistingLocalFolders_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("opened");
        const QString existing = m_root.filePath(QStringLiteral("Volumes/Data"));
        QDir().mkpath(existing);
        QFile file(m_root.filePath(QStringLiteral("note.txt")));
        file.open(QIODevice::WriteOnly);
        QTest::newRow("existing folder") << QUrl::fromLocalFile(existing) << true;
        QTest::newRow("missing folder") << QUrl::fromLocalFile(m_root.filePath(QStringLiteral("gone"))) << false;
        QTest::newRow("regular file") << QUrl::fromLocalFile(file.fileName()) << false;
        QTest::newRow("web address") << QUrl(QStringLiteral("https://example.invalid/")) << false;
        QTest::newRow("empty") << QUrl() << false;
    }

    void breadcrumbOpensOnlyExistingLocalFolders()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, opened);
        CUrlRecorder recorder;
        for (const char *scheme : {"file", "https", "http"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
        emit ui().localDrivePath->linkActivated(url);
        for (const char *scheme : {"file", "https", "http"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        QCOMPARE(recorder.urls.size(), opened ? 1 : 0);
    }

    // The menu checks the stored order; a new key re-sorts and is stored.
    void sortMenuFollowsTheStoredOrder()
    {
        const QString folder = m_root.filePath(QStringLiteral("sorting"));
        QVERIFY(!copySample(QStringLiteral("Kite.jpg"), folder, QStringLiteral("a.jpg")).isEmpty());
        QVERIFY(!copySample(QStringLiteral("Path.jpg"), folder, QStringLiteral("b.jpg")).isEmpty());
        CSettings().setValue(QStringLiteral("SettingsNameFileBrowserSortOrder"), 20);
        setBrowserFolder(folder);
        QTRY_COMPARE(rows(ui().imageBrowserView), 2);
        QCOMPARE(shownNames(ui().imageBrowserView), QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));

        CBalloonMenuButton *button = sortButton();
        button->click();
        QTRY_VERIFY(button->menu());
        QCOMPARE(button->menu()->objectName(), QStringLiteral("FileBrowserBalloonMenu"));
        QStringList checked;
        for (QAction *action : button->actions()) {
            if (action->isChecked())
                checked << action->text();
        }
        QCOMPARE(checked, QStringList({windowText("Alphabetical order"), windowText("Ascending")}));

        QAction *fileType = button->actions().at(3);
        fileType->trigger();
        QCOMPARE(CSettings().value(QStringLiteral("SettingsNameFileBrowserSortOrder")).toInt(), 24);
        auto *model = qobject_cast<CImageBrowserSortModel *>(ui().imageBrowserView->model());
        QVERIFY(model);
        QCOMPARE(model->sortFlags(), 24);
        // Same type: by name within it.
        QCOMPARE(shownNames(ui().imageBrowserView), QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
        button->actions().at(6)->trigger();
        QCOMPARE(model->sortFlags(), 40);
        QCOMPARE(shownNames(ui().imageBrowserView), QStringList({QStringLiteral("b.jpg"), QStringLiteral("a.jpg")}));

        button->actions().at(2)->trigger();
        button->actions().at(5)->trigger();
        QCOMPARE(CSettings().value(QStringLiteral("SettingsNameFileBrowserSortOrder")).toInt(), 20);
        QCOMPARE(shownNames(ui().imageBrowserView), QStringList({QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
        if (button->isChecked())
            button->click();
        QTRY_VERIFY(!button->menu());
    }

    // v on the slider stands for 12 - v columns; a zoom request is one step,
    // whatever its size.
    void thumbnailSliderSetsTheColumns()
    {
        CIntegerBubbleCESlider *slider = thumbnailSlider();
        CThumbnailsView *view = ui().imageBrowserView;
        slider->setValue(4, true);
        QCOMPARE(view->columnCountForCellSize(view->gridSize().width()), 8);
        slider->setValue(9, true);
        QCOMPARE(view->columnCountForCellSize(view->gridSize().width()), 3);
        slider->setValue(6, true);
        for (int delta : {120, 1, -1, -120}) {
            const int before = slider->value().toInt();
            QVERIFY(QMetaObject::invokeMethod(window(), "onZoomFileBrowserView", Qt::DirectConnection,
                                              Q_ARG(int, delta)));
            QCOMPARE(slider->value().toInt(), before + (delta > 0 ? 1 : -1));
        }
        slider->setValue(7, true);
    }

    // Opened folders and files join the recent menus and open again from
    // them; the close action names where it returns to.
    void recentFilesAndFoldersFillAndReopen()
    {
        const QString folder = m_root.filePath(QStringLiteral("recent"));
        const QString picture = copySample(QStringLiteral("Kite.jpg"), folder);
        QVERIFY(!picture.isEmpty());
        invokeWithPath("onUserWantsToOpenFolder", folder);
        QCOMPARE(browserFolder(), folder);
        QCOMPARE(recentFolders()->items().first(), folder);

        invokeWithPath("onUserWantsToOpenFile", picture);
        QTRY_COMPARE(app()->processEngine()->openedImagePath(), picture);
        QCOMPARE(recentFiles()->items().first(), picture);
        QCOMPARE(ui().action_Close->toolTip(), QStringLiteral("Return to image browser"));
        QVERIFY(window()->closeOpenedFile());
        QCOMPARE(ui().stackedWidget->currentWidget(), ui().pageImageBrowser);
        QCOMPARE(browserFolder(), folder);
        QTRY_VERIFY_WITH_TIMEOUT(shownNames(ui().recentFilesView).contains(QStringLiteral("Kite.jpg")), kWatcherMs);

        ui().recentImagesButton->click();
        QCOMPARE(ui().imageBrowserStackedWidget->currentWidget(), ui().recentFilesPage);
        QVERIFY(!ui().localDrivePath->isVisible());
        emit recentFiles()->openRecentItem(picture);
        QTRY_COMPARE(app()->processEngine()->openedImagePath(), picture);
        QCOMPARE(ui().action_Close->toolTip(), QStringLiteral("Return to recent images"));
        QVERIFY(window()->closeOpenedFile());

        setBrowserFolder(m_root.path());
        emit recentFolders()->openRecentItem(folder);
        QCOMPARE(ui().imageBrowserStackedWidget->currentWidget(), ui().imageBrowserPage);
        QVERIFY(ui().imageBrowserButton->isChecked());
        QCOMPARE(browserFolder(), folder);
        QVERIFY(m_dialogs->texts.isEmpty());
    }

    // A rename of the opened image reaches the engine, the title and the
    // recent files; that of another file leaves the recent files alone.
    void renamedOpenedImageKeepsTitleAndRecentEntry()
    {
        const QString folder = m_root.filePath(QStringLiteral("renaming"));
        const QString picture = copySample(QStringLiteral("Kite.jpg"), folder, QStringLiteral("before.jpg"));
        const QString other = copySample(QStringLiteral("Path.jpg"), folder, QStringLiteral("other.jpg"));
        setBrowserFolder(folder);
        QTRY_COMPARE(rows(ui().imageBrowserView), 2);
        recentFiles()->addItem(other);
        invokeWithPath("onUserWantsToOpenFile", picture);
        QTRY_VERIFY_WITH_TIMEOUT(openedAndProcessed(picture), kWatcherMs);

        const QString renamed = folder + QStringLiteral("/after.jpg");
        QVERIFY(QFile::rename(picture, renamed));
        QTRY_VERIFY_WITH_TIMEOUT(window()->windowTitle().endsWith(QStringLiteral(" - after.jpg")), kWatcherMs);
        QCOMPARE(app()->processEngine()->openedImagePath(), renamed);
        QCOMPARE(recentFiles()->items().first(), renamed);
        QVERIFY(!recentFiles()->items().contains(picture));

        QVERIFY(QFile::rename(other, folder + QStringLiteral("/moved.jpg")));
        QTRY_VERIFY_WITH_TIMEOUT(shownNames(ui().imageBrowserView).contains(QStringLiteral("moved.jpg")), kWatcherMs);
        QVERIFY(recentFiles()->items().contains(other));
        QVERIFY2(!window()->isImageModified(), qPrintable(m_dialogs->texts.join(QLatin1Char('|'))));
        QVERIFY2(window()->closeOpenedFile(), qPrintable(m_dialogs->texts.join(QLatin1Char('|'))));
    }

    // The opened image's folder gets a new name: the browser follows it, also
    // when the editor hands back to the browser.
    void renamedFolderOfTheOpenedImageIsShownOnReturn()
    {
        const QString folder = m_root.filePath(QStringLiteral("trip"));
        const QString picture = copySample(QStringLiteral("Kite.jpg"), folder);
        invokeWithPath("onUserWantsToOpenFile", picture);
        QTRY_VERIFY_WITH_TIMEOUT(openedAndProcessed(picture), kWatcherMs);
        QCOMPARE(browserFolder(), folder);
        // The browser watches the folder once it has scanned it.
        QTRY_COMPARE(rows(ui().imageBrowserView), 1);
        const QString renamed = m_root.filePath(QStringLiteral("trip-2016"));
        QVERIFY(QDir().rename(folder, renamed));
        QTRY_COMPARE_WITH_TIMEOUT(browserFolder(), renamed, kWatcherMs);
        QVERIFY(!recentFolders()->items().contains(folder));
        QVERIFY(recentFolders()->items().contains(renamed));
        QVERIFY2(window()->closeOpenedFile(), qPrintable(m_dialogs->texts.join(QLatin1Char('|'))));
        QCOMPARE(ui().stackedWidget->currentWidget(), ui().pageImageBrowser);
        QCOMPARE(browserFolder(), renamed);
        QTRY_COMPARE(shownNames(ui().imageBrowserView), QStringList({QStringLiteral("Kite.jpg")}));
    }

    // Another process renames the browsed folder, that of the picture opened
    // from the browser: the browser follows, and the open dialog's folder the
    // window stores when it closes ("mw.recentFolder") is the new one.
    void renamedBrowsedFolderIsTheStoredOpenFolder()
    {
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("holiday"));
        const QString renamed = home.filePath(QStringLiteral("holiday 2016"));
        QVERIFY(!copySample(QStringLiteral("Kite.jpg"), folder).isEmpty());
        QProcessEnvironment environment = childEnvironment(home, "renamedFolder");
        environment.insert(QStringLiteral("LNVO3_CHILD_FOLDER"), folder);
        environment.insert(QStringLiteral("LNVO3_CHILD_RENAMED"), renamed);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QString output;
        while (!output.contains(QLatin1String("browsing\n")) && child.waitForReadyRead(kChildMs))
            output += QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(output.contains(QLatin1String("browsing\n")), qPrintable(output));
        QVERIFY(QDir().rename(folder, renamed));
        QVERIFY(child.waitForFinished(kChildMs));
        output += QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(child.exitCode() == 0, qPrintable(output + QString::fromUtf8(child.readAllStandardError())));
        QVERIFY2(output.contains(QStringLiteral("browser: %1\n").arg(renamed)), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("dialogs: 0\n")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("open folder: %1\n").arg(renamed)), qPrintable(output));
    }

    // A start with a picture named relative to the working folder: the recent
    // files hold its absolute path; back in the browser the columns follow the
    // thumbnail-size slider; the size is stored unchanged at the end, also
    // when the browser was never shown, and the picture's folder is stored as
    // the open dialog's.
    void startWithAPictureOnTheCommandLine_data()
    {
        QTest::addColumn<bool>("backToTheBrowser");
        QTest::newRow("back to the browser") << true;
        QTest::newRow("quit from the editor") << false;
    }
    void startWithAPictureOnTheCommandLine()
    {
        QFETCH(bool, backToTheBrowser);
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral("start"));
        const QString picture = copySample(QStringLiteral("Kite.jpg"), folder);
        QVERIFY(!picture.isEmpty());
        QProcess child;
        QProcessEnvironment environment = childEnvironment(home, "startWithAPicture");
        if (!backToTheBrowser)
            environment.insert(QStringLiteral("LNVO3_CHILD_QUIT_IN_EDITOR"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.setWorkingDirectory(folder);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("Kite.jpg")});
        QVERIFY(child.waitForFinished(kChildMs));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(child.exitCode() == 0, qPrintable(output + QString::fromUtf8(child.readAllStandardError())));
        QVERIFY2(output.contains(QStringLiteral("recent: %1\n").arg(picture)), qPrintable(output));
        QCOMPARE(output.contains(QStringLiteral("slider: 7 columns: 5\n")), backToTheBrowser);
        QVERIFY2(output.contains(QStringLiteral("stored size: 7\n")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("open folder: %1\n").arg(folder)), qPrintable(output));
    }

    // The open dialog starts in the folder an earlier run stored, on a fresh
    // profile in the sample pictures; the window stores it again at the end.
    void openDialogStartsInTheStoredFolder_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("fresh profile") << false;
        QTest::newRow("stored by an earlier run") << true;
    }
    void openDialogStartsInTheStoredFolder()
    {
        QFETCH(bool, stored);
        QTemporaryDir home;
        const QString earlier = home.filePath(QStringLiteral("earlier"));
        QVERIFY(QDir().mkpath(earlier));
        QVERIFY(QDir().mkpath(home.filePath(QStringLiteral("HOME/Pictures/Orvane Lineavo 3 Samples"))));
        QProcessEnvironment environment = childEnvironment(home, "openDialog");
        if (stored)
            environment.insert(QStringLiteral("LNVO3_CHILD_STORED"), earlier);
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(kChildMs));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(child.exitCode() == 0, qPrintable(output + QString::fromUtf8(child.readAllStandardError())));
        const QRegularExpressionMatch samples = QRegularExpression(QStringLiteral("samples: (.+)\n")).match(output);
        QVERIFY2(samples.hasMatch() && QFileInfo(samples.captured(1)).isDir(), qPrintable(output));
        const QString expected = stored ? earlier : samples.captured(1);
        QVERIFY2(output.contains(QStringLiteral("dialog folder: %1\n").arg(expected)), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("open folder: %1\n").arg(expected)), qPrintable(output));
    }

    // Opening a deleted recent file warns and drops every unreadable entry,
    // two neighbours included, from the menu and the recent-files page.
    void deletedRecentFilesLeaveMenuAndView()
    {
        const QString folder = m_root.filePath(QStringLiteral("vanishing"));
        const QString kept = copySample(QStringLiteral("Path.jpg"), folder, QStringLiteral("kept.jpg"));
        const QString first = copySample(QStringLiteral("Kite.jpg"), folder, QStringLiteral("first.jpg"));
        const QString second = copySample(QStringLiteral("Autumn.jpg"), folder, QStringLiteral("second.jpg"));
        for (const QString &path : {kept, second, first})
            recentFiles()->addItem(path);
        QVERIFY(QFile::remove(first));
        QVERIFY(QFile::remove(second));

        emit recentFiles()->openRecentItem(first);
        QCOMPARE(m_dialogs->texts.size(), 1);
        QVERIFY(m_dialogs->texts.first().contains(QStringLiteral("The selected image could not be found")));
        QVERIFY(!recentFiles()->items().contains(first));
        QVERIFY(!recentFiles()->items().contains(second));
        QCOMPARE(recentFiles()->items().first(), kept);
        QTRY_VERIFY(shownNames(ui().recentFilesView).contains(QStringLiteral("kept.jpg")));
        QVERIFY(!shownNames(ui().recentFilesView).contains(QStringLiteral("first.jpg")));
        QVERIFY(!shownNames(ui().recentFilesView).contains(QStringLiteral("second.jpg")));
        QVERIFY(app()->processEngine()->openedImagePath().isEmpty());
    }

    void missingRecentFolderWarnsAndLeavesTheMenu()
    {
        const QString folder = m_root.filePath(QStringLiteral("short-lived"));
        QVERIFY(QDir().mkpath(folder));
        recentFolders()->addItem(folder);
        QVERIFY(QDir(folder).removeRecursively());
        const QString before = browserFolder();
        emit recentFolders()->openRecentItem(folder);
        QCOMPARE(m_dialogs->texts.size(), 1);
        QVERIFY(m_dialogs->texts.first().contains(QStringLiteral("The selected folder could not be found")));
        QVERIFY(!recentFolders()->items().contains(folder));
        QCOMPARE(browserFolder(), before);
    }

    // The browsed folder goes: the browser moves to the nearest parent and
    // the folder leaves the recent folders.
    void removedBrowsedFolderMovesToItsParent()
    {
        const QString parent = m_root.filePath(QStringLiteral("a/b"));
        const QString browsed = parent + QStringLiteral("/c");
        QVERIFY(!copySample(QStringLiteral("Kite.jpg"), browsed).isEmpty());
        setBrowserFolder(browsed);
        QTRY_COMPARE(rows(ui().imageBrowserView), 1);
        QCOMPARE(recentFolders()->items().first(), browsed);
        QVERIFY(QDir(browsed).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(browserFolder(), parent, kWatcherMs);
        QVERIFY(!recentFolders()->items().contains(browsed));
        QCOMPARE(recentFolders()->items().first(), parent);
        QVERIFY(m_dialogs->texts.isEmpty());
    }

    void diskCacheSlotCount_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("slotCount");
        QTest::newRow("zero") << QVariant(0) << 2;
        QTest::newRow("one") << QVariant(1) << 2;
        QTest::newRow("negative") << QVariant(-1) << 2;
        QTest::newRow("five") << QVariant(5) << 5;
        QTest::newRow("unset") << QVariant() << 3000;
    }

    void diskCacheSlotCount()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, slotCount);
        QTemporaryDir folder;
        CSettings settings;
        const QVariant windowCache = settings.value(QStringLiteral("diskCacheLocation"));
        settings.setValue(QStringLiteral("diskCacheLocation"), folder.path());
        if (stored.isValid())
            settings.setValue(QStringLiteral("diskCacheMaxItemsCount"), stored);
        else
            settings.remove(QStringLiteral("diskCacheMaxItemsCount"));
        {
            CMainWindow::DiskCachePtr cache = CMainWindow::createThumbnailDiskCache();
            QVERIFY(cache);
            QVERIFY(cache->isWritable());
        }
        settings.remove(QStringLiteral("diskCacheMaxItemsCount"));
        settings.setValue(QStringLiteral("diskCacheLocation"), windowCache);
        QFile index(folder.filePath(
            DiskCache::CQImageDiskCache::indexFileName(QCoreApplication::applicationName())));
        QVERIFY(index.open(QIODevice::ReadOnly));
        DiskCache::IndexData data;
        QVERIFY(DiskCache::parseIndex(index.readAll(), &data));
        QCOMPARE(data.slotCount, slotCount);
        QCOMPARE(data.thumbnailBound, 700);
        QCOMPARE(data.slotSize, qint64(196608));
    }

    // The window's cache is the views' and never deletes its files.
    void windowCacheRefusesToDeleteItsFiles()
    {
        auto *manager = dynamic_cast<CThumbnailsManager *>(ui().imageBrowserView->fileModel()->thumbnailsManager());
        QVERIFY(manager);
        DiskCache::CQImageDiskCache *cache = manager->diskCache();
        QVERIFY(cache);
        auto *recentManager =
            dynamic_cast<CThumbnailsManager *>(ui().recentFilesView->fileModel()->thumbnailsManager());
        QCOMPARE(recentManager->diskCache(), cache);
        const QDir folder(CSettings().value(QStringLiteral("diskCacheLocation")).toString());
        const QString imageFile = folder.filePath(
            DiskCache::CQImageDiskCache::imageFileName(QCoreApplication::applicationName()));
        QVERIFY(QFileInfo::exists(imageFile));
        m_logger->clear();
        QVERIFY(!cache->clear());
        QVERIFY(cache->isOpen());
        QVERIFY(QFileInfo::exists(imageFile));
        QCOMPARE(m_logger->count(QStringLiteral("Unsupported!")), 1);
    }

    // A second process whose cache folder cannot exist: the warning, a
    // working browser without a cache, and the thumbnail size stored at the end.
    void unavailableDiskCacheLeavesAWorkingBrowser()
    {
        QTemporaryDir home;
        QProcess child;
        QProcessEnvironment environment = childEnvironment(home, "noDiskCache");
        environment.insert(QStringLiteral("LNVO3_CHILD_CACHE"), pathUnderRegularFile(home));
        environment.insert(QStringLiteral("LNVO3_CHILD_FOLDER"), QFileInfo(samplePath(QStringLiteral("Kite.jpg"))).path());
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        QVERIFY(child.waitForFinished(kChildMs));
        const QString output = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(child.exitCode() == 0, qPrintable(output + QString::fromUtf8(child.readAllStandardError())));
        QVERIFY2(output.contains(QStringLiteral("warnings: 1")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("cache: none")), qPrintable(output));
        const QString samples = QFileInfo(samplePath(QStringLiteral("Kite.jpg"))).path();
        const int pictures = QDir(samples).entryList({QStringLiteral("*.jpg")}, QDir::Files).size();
        QVERIFY2(output.contains(QStringLiteral("rows: %1").arg(pictures)), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("stored size: 4")), qPrintable(output));
    }

    // For people to look at: the sample pictures with the sort menu open.
    void screenshotOfTheSortMenu()
    {
        setBrowserFolder(QFileInfo(samplePath(QStringLiteral("Kite.jpg"))).path());
        QTRY_VERIFY2_WITH_TIMEOUT(thumbnailsLoaded(ui().imageBrowserView), qPrintable(thumbnailStates(ui().imageBrowserView)), 30000);
        CBalloonMenuButton *button = sortButton();
        button->click();
        QTRY_VERIFY(button->menu() && button->menu()->isVisible());
        QTest::qWaitForWindowExposed(button->menu());
        QCoreApplication::processEvents();
        saveScreenshot(QStringLiteral("browser-sort-menu.png"));
        button->click();
    }
};

namespace {

bool waitUntil(const std::function<bool()> &condition)
{
    for (int turn = 0; turn < 3000 && !condition(); ++turn)
        QTest::qWait(10);
    return condition();
}

// The window of `application` is the browser's; 0 when it worked.
int browseWithoutDiskCache(CApplication &application, const CRecordingLogger &logger)
{
    CSettings().setValue(QStringLiteral("diskCacheLocation"), qEnvironmentVariable("LNVO3_CHILD_CACHE"));
    // A user who has answered the statistics question.
    setStatisticSent(false);
    if (application.initialize(nullptr) != CBaseApplication::InitWindowShown)
        return 10;
    auto *mainWindow = static_cast<CMainWindow *>(application.baseMainWindow());
    Ui_MainWindow &form = mainWindow->form();
    auto *manager = dynamic_cast<CThumbnailsManager *>(form.imageBrowserView->fileModel()->thumbnailsManager());
    std::printf("warnings: %d\n", logger.count(QStringLiteral("disk cache is unavailable")));
    std::printf("cache: %s\n", manager && manager->diskCache() ? "some" : "none");
    QMetaObject::invokeMethod(mainWindow, "setImageBrowserLocalDir", Qt::DirectConnection,
                              Q_ARG(QString, qEnvironmentVariable("LNVO3_CHILD_FOLDER")), Q_ARG(bool, false),
                              Q_ARG(bool, true));
    waitUntil([&form]() { return rows(form.imageBrowserView) == 5; });
    waitUntil([&form]() { return thumbnailsLoaded(form.imageBrowserView); });
    std::printf("rows: %d\n", rows(form.imageBrowserView));
    mainWindow->findChild<CIntegerBubbleCESlider *>(QStringLiteral("thumbnailSizeSlider"))->setValue(4, true);
    return 0;
}

// The window of `application` opens the picture of LNVO3_CHILD_FOLDER from the
// browser, says "browsing" once the browser watches that folder and waits for
// another process to rename it to LNVO3_CHILD_RENAMED; 0 when the browser
// followed.
int browseARenamedFolder(CApplication &application)
{
    setStatisticSent(false);
    if (application.initialize(nullptr) != CBaseApplication::InitWindowShown)
        return 10;
    CShownDialogs dialogs;
    auto *mainWindow = static_cast<CMainWindow *>(application.baseMainWindow());
    Ui_MainWindow &form = mainWindow->form();
    const QString picture = qEnvironmentVariable("LNVO3_CHILD_FOLDER") + QStringLiteral("/Kite.jpg");
    QMetaObject::invokeMethod(mainWindow, "onUserWantsToOpenFile", Qt::DirectConnection, Q_ARG(QString, picture));
    // The browser watches the folder once it has scanned it.
    if (!QTest::qWaitFor([&]() { return application.processEngine()->openedImagePath() == picture &&
                                        rows(form.imageBrowserView) == 1; }, kWatcherMs))
        return 11;
    std::printf("browsing\n");
    std::fflush(stdout);
    const QString renamed = qEnvironmentVariable("LNVO3_CHILD_RENAMED");
    const bool followed = QTest::qWaitFor([&]() { return form.localDrivePath->folderPath() == renamed; }, kWatcherMs);
    std::printf("browser: %s\n", qPrintable(form.localDrivePath->folderPath()));
    mainWindow->closeOpenedFile();
    std::printf("dialogs: %d\n", int(dialogs.texts.size()));
    return followed ? 0 : 12;
}

// The window of `application`, started with "Kite.jpg" of the working folder
// on the command line: the recent files once it is open, then (unless
// LNVO3_CHILD_QUIT_IN_EDITOR is set), back in the browser, the thumbnail-size
// slider and the columns the browser shows; 0 when the picture opened and the
// browser came back.
int startWithAPicture(CApplication &application)
{
    setStatisticSent(false);
    if (application.initialize(nullptr) != CBaseApplication::InitImageOpened)
        return 10;
    CShownDialogs dialogs;
    auto *mainWindow = static_cast<CMainWindow *>(application.baseMainWindow());
    Ui_MainWindow &form = mainWindow->form();
    IProcessEngine *engine = application.processEngine();
    // The window loads the stored thumbnail size a moment after its first show.
    if (!QTest::qWaitFor([&]() { return openedAndProcessed(engine->openedImagePath())
                                        && !CDelayedCall::isActive(mainWindow, "loadThumbnailsSize"); }, kWatcherMs))
        return 11;
    auto *recent = qobject_cast<CRecentItems *>(form.actionRecent_images->menu());
    std::printf("recent: %s\n", qPrintable(recent ? recent->items().join(QLatin1Char('|')) : QString()));
    if (qEnvironmentVariableIsSet("LNVO3_CHILD_QUIT_IN_EDITOR"))
        return 0;
    if (!mainWindow->closeOpenedFile() || !engine->openedImagePath().isEmpty())
        return 12;
    CThumbnailsView *view = form.imageBrowserView;
    auto *slider = mainWindow->findChild<CIntegerBubbleCESlider *>(QStringLiteral("thumbnailSizeSlider"));
    auto columns = [view]() { return view->columnCountForCellSize(view->gridSize().width()); };
    // A wrong size stays wrong: the wait ends only when it has become right.
    const bool shown = QTest::qWaitFor(
        [&]() { return view->isVisible() && rows(view) == 1 && columns() == 12 - slider->value().toInt(); },
        kWatcherMs);
    std::printf("slider: %d columns: %d\n", slider->value().toInt(), columns());
    return shown || rows(view) == 1 ? 0 : 13;
}

// The window of `application` after a start with the open dialog's folder
// LNVO3_CHILD_STORED stored (none when empty): the folder the open dialog
// shows; 0 when it showed.
int showTheOpenDialog(CApplication &application)
{
    const QString stored = qEnvironmentVariable("LNVO3_CHILD_STORED");
    if (!stored.isEmpty())
        CSettings(nullptr, false).setValue(QStringLiteral("mw.recentFolder"), stored);
    setStatisticSent(false);
    if (application.initialize(nullptr) != CBaseApplication::InitWindowShown)
        return 10;
    struct Catch : QObject {
        QString folder;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            auto *files = event->type() == QEvent::Show ? qobject_cast<QFileDialog *>(watched) : nullptr;
            if (files) {
                folder = files->directory().absolutePath();
                QTimer::singleShot(0, files, &QDialog::reject);
            }
            return false;
        }
    } dialog;
    qApp->installEventFilter(&dialog);
    auto *mainWindow = static_cast<CMainWindow *>(application.baseMainWindow());
    mainWindow->form().action_Open->trigger();
    qApp->removeEventFilter(&dialog);
    std::printf("dialog folder: %s\n", qPrintable(QDir::cleanPath(dialog.folder)));
    std::printf("samples: %s\n", qPrintable(QDir::cleanPath(CStorageLocation::getSamplePicturesLocation())));
    return dialog.folder.isEmpty() ? 11 : 0;
}

int runChild(int argc, char *argv[], const QString &mode)
{
    CRecordingLogger logger;
    int result = 0;
    {
        // The application deletes its window, which stores the thumbnail size
        // and the open dialog's folder.
        CApplication application(argc, argv);
        CEutils::setProcessingHook(applyDefaultParameters);
        CEutils::setStateHook(cleanupStateParameters);
        if (mode == QLatin1String("noDiskCache"))
            result = browseWithoutDiskCache(application, logger);
        else if (mode == QLatin1String("startWithAPicture"))
            result = startWithAPicture(application);
        else if (mode == QLatin1String("openDialog"))
            result = showTheOpenDialog(application);
        else
            result = browseARenamedFolder(application);
    }
    std::printf("stored size: %d\n", CThumbnailsView::savedVignetteSize());
    std::printf("open folder: %s\n",
                qPrintable(QDir::cleanPath(CSettings().value(QStringLiteral("mw.recentFolder")).toString())));
    std::fflush(stdout);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString childMode = qEnvironmentVariable(kChildVariable);
    if (!childMode.isEmpty())
        return runChild(argc, argv, childMode);

    CRecordingLogger logger;
    // The application gets no picture: it starts on the browser page.
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    CApplication application(appArgc, appArgv);
    // The program's own dictionary hooks: an untouched picture counts as unchanged.
    CEutils::setProcessingHook(applyDefaultParameters);
    CEutils::setStateHook(cleanupStateParameters);
    QTemporaryDir cacheFolder;
    CSettings().setValue(QStringLiteral("diskCacheLocation"), cacheFolder.path());
    // The installed sample pictures, which the first start shows.
    const QString samples = CStorageLocation::getSamplePicturesLocation();
    QDir().mkpath(samples);
    for (const QString &name : QDir(QFileInfo(samplePath(QStringLiteral("Kite.jpg"))).path())
                                   .entryList({QStringLiteral("*.jpg")}, QDir::Files))
        QFile::copy(samplePath(name), samples + QLatin1Char('/') + name);
    TestMainWindowBrowser test(&logger);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainWindowBrowser.moc"
