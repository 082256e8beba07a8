// The window's rotation, screen modes, settings dock visibility and help
// links on the real application, process engine and corrections.
#include "Application.h"
#include "DictionaryHooks.h"
#include "MainWindow.h"
#include "WindowTestSupport.h"

#include <CCorrectionModuleHost.h>
#include <CEParameterKeys.h>
#include <CEutils.h>
#include <CEutilsPoints.h>
#include <DockWidget.h>
#include <IProcessEngine.h>
#include <MainWindowUiLocker.h>

#include <QtGui/QDesktopServices>
#include <QtGui/QScreen>
#include <QtTest/QtTest>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

namespace {

CApplication *app() { return static_cast<CApplication *>(QCoreApplication::instance()); }
CMainWindow *window() { return qobject_cast<CMainWindow *>(app()->mainWindow()); }
QString buildDir() { return QString::fromLocal8Bit(qgetenv("LNVO3_BUILD_DIR")); }

// Screenshots for people; the folder may not exist yet on a fresh build.
QString screenshotPath(const QString &name)
{
    QDir dir(buildDir() + QStringLiteral("/tests/screenshots"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// Window-system round trips and the renderings before them take their time
// on a loaded machine: a rendering beside a load on every core took over 20 s.
constexpr int kScreenModeTimeoutMs = WindowTestSupport::kLoadedMachineTimeoutMs;

bool waitForEngine()
{
    IProcessEngine *engine = app()->processEngine();
    return QTest::qWaitFor([engine] { return engine->isPictureLoaded() && !engine->isProcessingActive(); },
                           kScreenModeTimeoutMs);
}

// Answers the next modal box by clicking its button `name`; counts the boxes.
class CBoxAnswerer : public QObject
{
public:
    explicit CBoxAnswerer(const char *name) : m_name(QLatin1String(name)) { startTimer(20); }
    int boxes = 0;

protected:
    void timerEvent(QTimerEvent *) override
    {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return;
        if (auto *button = box->findChild<QPushButton *>(m_name)) {
            ++boxes;
            button->click();
        }
    }

private:
    QString m_name;
};

// Takes the URLs the window asks the desktop to open.
class CUrlCatcher : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

} // namespace

class TestWindowScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(CBaseApplication::engineStarted());
        QCOMPARE(app()->initialize(nullptr), CBaseApplication::InitWindowShown);
        window()->resize(1300, 850);
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QVERIFY(window()->openFile(buildDir() + QStringLiteral("/share/lnvo3/samples/Kite.jpg"), false, QString()));
        QVERIFY(waitForEngine());
    }

    void rotationWithoutCorrectionsAsksNothing()
    {
        IProcessEngine *engine = app()->processEngine();
        CEutils::setDefaultKeystoningPoints(1);
        const CEutils::DefaultKeystoningPoints turned = CEutils::defaultKeystoningPoints();
        const int start = engine->currentImageRotation();
        CBoxAnswerer answerer("cancelButton");
        // Two clockwise turns, then one back: rotation 2 turned back gives
        // the keystoning defaults of rotation 1.
        for (bool clockwise : {true, true, false}) {
            window()->form().actionRotate_Left->setEnabled(true);
            QMetaObject::invokeMethod(window(), clockwise ? "onRotateRight" : "onRotateLeft");
            QVERIFY(waitForEngine());
        }
        QCOMPARE(answerer.boxes, 0);
        QCOMPARE((engine->currentImageRotation() - start + 4) % 4, 1);
        QVERIFY(CEutils::defaultKeystoningPoints().eightPoints == turned.eightPoints);
    }

    void rotationWithCorrectionsAsksAndCancelChangesNothing()
    {
        IProcessEngine *engine = app()->processEngine();
        Orvane::Dictionary tilt;
        tilt.SetValueForKey(kCEKeystoningActive.toStdString(), true);
        tilt.SetValueForKey(kCEKeystoningUpDown.toStdString(), 12);
        QVERIFY(engine->addCEDictionaryParameters(tilt));
        QVERIFY(waitForEngine());
        QVERIFY(engine->hasCorrections(true));
        const int rotation = engine->currentImageRotation();
        CBoxAnswerer answerer("cancelButton");
        QMetaObject::invokeMethod(window(), "onRotateRight");
        QCOMPARE(answerer.boxes, 1);
        QVERIFY(waitForEngine());
        QCOMPARE(engine->currentImageRotation(), rotation);
        QVERIFY(engine->hasCorrections(true));
    }

    void fullScreenRoundTripWithEscape()
    {
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        const QRect normal = w->geometry();
        // The previous rendering's block lifts a moment after it ends; until
        // then the action is disabled and trigger() does nothing.
        QTRY_VERIFY_WITH_TIMEOUT(WindowTestSupport::windowIsQuiet(), kScreenModeTimeoutMs);
        ui.actionFull_Screen->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(w->isFullScreen(), kScreenModeTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), w->screen()->geometry(), kScreenModeTimeoutMs);
        QTRY_VERIFY(!ui.menuBar->isVisible());
        QVERIFY(!ui.actionMinimize->isEnabled());
        const QString standard = QLatin1Char('&') + QCoreApplication::translate("CMainWindow", "Standard Display")
            + QStringLiteral("     ");
        QTRY_COMPARE(ui.actionFull_Screen->text(), standard);
        QVERIFY(waitForEngine());
        QTest::qWait(300);
        QVERIFY(w->grab().save(screenshotPath(QStringLiteral("window_fullScreen.png"))));

        // With a tool open, Escape cancels the tool first, and only a second
        // Escape leaves full screen.
        QMetaObject::invokeMethod(w, "onCropTool");
        QTRY_COMPARE(app()->correctionModuleHost()->currentCorrectionId(), QStringLiteral("Crop"));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(app()->correctionModuleHost()->currentCorrectionId() != QStringLiteral("Crop"));
        QTRY_VERIFY_WITH_TIMEOUT(w->isFullScreen(), kScreenModeTimeoutMs);
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isFullScreen(), kScreenModeTimeoutMs);
        QTRY_VERIFY(ui.menuBar->isVisible());
        // Once a block for the processing that follows is lifted.
        QTRY_VERIFY(ui.actionMinimize->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(w->geometry(), normal, kScreenModeTimeoutMs);
        QTRY_COMPARE(ui.actionFull_Screen->text(), QLatin1Char('&')
                                                       + QCoreApplication::translate("CMainWindow", "Full Screen")
                                                       + QStringLiteral("     "));

        // After the round trip Escape still cancels a tool.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QMetaObject::invokeMethod(w, "onCropTool");
        QTRY_COMPARE(app()->correctionModuleHost()->currentCorrectionId(), QStringLiteral("Crop"));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(app()->correctionModuleHost()->currentCorrectionId() != QStringLiteral("Crop"));
        QTRY_VERIFY_WITH_TIMEOUT(!w->isFullScreen(), kScreenModeTimeoutMs);
    }

    void fullScreenFromTheButtonAndTheKey()
    {
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        auto *button = w->findChild<QToolButton *>(QStringLiteral("actionFull_Screen_button"));
        QVERIFY(button);
        QVERIFY(button->isVisible());
        // Not while the window is blocked for a processing run.
        QVERIFY(waitForEngine());
        QTRY_VERIFY_WITH_TIMEOUT(WindowTestSupport::windowIsQuiet(), kScreenModeTimeoutMs);
        QVERIFY(button->isEnabled());
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(w->isFullScreen(), kScreenModeTimeoutMs);
        QTRY_VERIFY(button->isChecked());
        // The desktop's own key, or F11 where it has none (plain X11).
        const QKeySequence keys = ui.actionFull_Screen->shortcut();
        QVERIFY(!keys.isEmpty());
        if (QKeySequence(QKeySequence::FullScreen).isEmpty())
            QCOMPARE(keys, QKeySequence(Qt::Key_F11));
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // The new size renders again; a key while that blocks the window is lost.
        QTRY_VERIFY_WITH_TIMEOUT(WindowTestSupport::windowIsQuiet(), kScreenModeTimeoutMs);
        QTest::keySequence(w, keys);
        QTRY_VERIFY_WITH_TIMEOUT(!w->isFullScreen(), kScreenModeTimeoutMs);
        QTRY_VERIFY(!button->isChecked());
        QTRY_VERIFY(ui.menuBar->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(WindowTestSupport::windowIsQuiet(), kScreenModeTimeoutMs);
        QTest::keySequence(w, keys);
        QTRY_VERIFY_WITH_TIMEOUT(w->isFullScreen(), kScreenModeTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(WindowTestSupport::windowIsQuiet(), kScreenModeTimeoutMs);
        button->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w->isFullScreen(), kScreenModeTimeoutMs);
    }

    void minimizeTakesTheFloatingDockAlong()
    {
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        CDockWidget *dock = ui.dockWidgetSettings;
        QTRY_VERIFY(dock->isVisible());
        // A docked dock is part of the window: minimising leaves it alone.
        QMetaObject::invokeMethod(w, "onMinimize");
        QVERIFY(w->isMinimized());
        QVERIFY(!dock->isHidden());
        w->showNormal();
        QTRY_VERIFY(!w->isMinimized());

        dock->setFloating(true);
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        QMetaObject::invokeMethod(w, "onMinimize");
        QVERIFY(w->isMinimized());
        QVERIFY(!dock->isVisible());
        w->showNormal();
        QTRY_VERIFY(dock->isVisible());
        QVERIFY(dock->isFloating());

        // A floating dock the user had hidden stays hidden after a restore.
        dock->hide();
        QMetaObject::invokeMethod(w, "onMinimize");
        w->showNormal();
        // The restore's state change, which would show it, is handled by now.
        QTRY_VERIFY(!w->isMinimized());
        QVERIFY(!dock->isVisible());
        dock->show();
        dock->setFloating(false);
        QTRY_VERIFY(ui.settingsWidgetWithButton->isVisible());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }

    void controlsKeyHidesAndShowsTheDock()
    {
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        QVERIFY(ui.stackedWidget->currentWidget() != ui.pageImageBrowser);
        QTRY_VERIFY(ui.dockWidgetSettings->isVisible());
        ui.actionHide_Controls->trigger();
        QVERIFY(!ui.dockWidgetSettings->isVisible());
        QCOMPARE(ui.actionHide_Controls->data().toBool(), true);
        QCOMPARE(ui.actionHide_Controls->text(), QCoreApplication::translate("CMainWindow", "&Show Controls"));
        QVERIFY(ui.settingsExpandCollapseButton->styleSheet().contains(QLatin1String("palette_show_idle.svg")));
        ui.actionHide_Controls->trigger();
        QVERIFY(ui.dockWidgetSettings->isVisible());
        QCOMPARE(ui.actionHide_Controls->data().toBool(), false);
        QVERIFY(ui.settingsExpandCollapseButton->styleSheet().contains(QLatin1String("palette_hide_idle.svg")));

        // Floating: the strip beside the column goes; a hidden floating dock
        // is shown by the key but not by showHideDockWidget.
        ui.dockWidgetSettings->setFloating(true);
        QTRY_VERIFY(!ui.settingsWidgetWithButton->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(ui.dockWidgetSettings));
        QTest::qWait(200);
        QVERIFY(ui.dockWidgetSettings->grab().save(screenshotPath(QStringLiteral("dock_floating.png"))));
        // The column has a fixed width: it never scrolls sideways, even
        // inside the floating frame.
        QVERIFY(!ui.scrollArea->horizontalScrollBar()->isVisible());
        ui.dockWidgetSettings->hide();
        w->showHideDockWidget(true);
        QVERIFY(!ui.dockWidgetSettings->isVisible());
        ui.actionHide_Controls->trigger();
        QVERIFY(ui.dockWidgetSettings->isVisible());
        ui.dockWidgetSettings->setFloating(false);
        QTRY_VERIFY(ui.settingsWidgetWithButton->isVisible());
        QVERIFY(ui.dockWidgetSettings->isVisible());
    }

    void helpLinksOpenOnlyHttps()
    {
        CUrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        for (const char *slot : {"onOnlineUserGuide", "onGettingStarted", "onVisitWebSite"})
            QMetaObject::invokeMethod(window(), slot);
        QCOMPARE(catcher.urls.size(), 3);
        for (const QUrl &url : catcher.urls)
            QCOMPARE(url.scheme(), QStringLiteral("https"));
        QVERIFY(catcher.urls.at(1).path().contains(QLatin1String("academy")));

        // A site configured without TLS is not opened.
        const QString prefs = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))
            + QStringLiteral("/Orvane Labs/lnvo3/Preferences.ini");
        QSettings file(prefs, QSettings::IniFormat);
        file.setValue(QStringLiteral("Web/BaseHost"), QStringLiteral("http://127.0.0.1:1"));
        file.sync();
        catcher.urls.clear();
        QMetaObject::invokeMethod(window(), "onVisitWebSite");
        QCOMPARE(catcher.urls.size(), 0);
        file.remove(QStringLiteral("Web/BaseHost"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    }
};

int main(int argc, char *argv[])
{
    // The application gets no test options: it would take them for files.
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    CApplication application(appArgc, appArgv);
    // As the program installs them.
    CEutils::setProcessingHook(applyDefaultParameters);
    CEutils::setStateHook(cleanupStateParameters);
    TestWindowScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowScreen.moc"
