// The main window on the real application, process engine, views, framework
// and corrections, started through initialize() as the program starts it:
// its form, modules, actions and shortcuts, the view switches as undo steps,
// the minimum-size rule, the language switch, the tools on a photograph, and
// screenshots for people.
#include "Application.h"
#include "MainWindow.h"
#include "WindowTestSupport.h"

#include <CBaseGraphicsScene.h>
#include <CBaseGraphicsView.h>
#include <CBeforeAfterView.h>
#include <CCorrectionModuleHost.h>
#include <CSettingsWidget.h>
#include <CropCorrection.h>
#include <CropGraphicsRect.h>
#include <CUndoCommand.h>
#include <CUndoController.h>
#include <DockWidget.h>
#include <HandTool.h>
#include <ICorrectionModuleInterface.h>
#include <IProcessEngine.h>
#include <IViewInterface.h>
#include <LNOpenGLViewport.h>
#include <LanguageManager.h>
#include <MainWindowUiLocker.h>
#include <FileSelectionForExifDialog.h>
#include <CEParameterKeys.h>
#include <ProcessEngineTypes.h>
#include <ZoomController.h>

#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtGui/QCursor>
#include <QtCore/QTemporaryDir>
#include <QtGui/QScreen>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QShortcut>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>

using namespace ORVANE_NAMESPACE;

namespace {

CApplication *app()
{
    return static_cast<CApplication *>(QCoreApplication::instance());
}

CMainWindow *window()
{
    return qobject_cast<CMainWindow *>(app()->mainWindow());
}

QString buildDir()
{
    return QString::fromLocal8Bit(qgetenv("LNVO3_BUILD_DIR"));
}

QString screenshotPath(const QString &name)
{
    QDir dir(buildDir() + QStringLiteral("/tests/screenshots"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

QStringList objectNames(const QList<QAction *> &actions)
{
    QStringList names;
    for (QAction *action : actions)
        names << (action->isSeparator() ? QStringLiteral("|") : action->objectName());
    return names;
}

QStringList undoTexts()
{
    QUndoStack *stack = CUndoController::instance().undoStack();
    QStringList texts;
    for (int i = 0; i < stack->count(); ++i)
        texts << stack->text(i);
    return texts;
}

// A host-mode run of this executable reports its tool bar and Edit menu.
int hostModeChild(int argc, char **argv)
{
    // This run also takes the desktop OpenGL path of the views.
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    int appArgc = argc;
    CApplication application(appArgc, argv);
    application.initialize(nullptr);
    CMainWindow *w = qobject_cast<CMainWindow *>(application.mainWindow());
    if (!w)
        return 2;
    QTextStream out(stdout);
    out << "toolbar=" << objectNames(w->form().toolBar->actions()).join(QLatin1Char(',')) << '\n';
    out << "edit=" << objectNames(w->form().menu_Edit->actions()).join(QLatin1Char(',')) << '\n';
    out << "page=" << w->form().stackedWidget->currentWidget()->objectName() << '\n';
    QStringList viewports;
    for (IViewInterface *view : w->imageViews())
        viewports << view->graphicsView()->viewport()->metaObject()->className();
    out << "viewports=" << viewports.join(QLatin1Char(',')) << '\n';
    out << "openGLViewports=" << w->findChildren<CLNOpenGLViewport *>().size() << '\n';
    out << "menuBar=" << w->form().menuBar->isVisibleTo(w) << " bottomBar=" << w->form().bottomToolBar->isVisibleTo(w)
        << " save=" << w->form().saveButton->isVisibleTo(w) << '\n';
    out.flush();
    return 0;
}

// Every photograph of these tests opens: a box saying one could not be
// opened is a fault of the run, though the dismisser closes it.
class COpenErrorWatch : public QObject
{
public:
    QStringList shown;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = event->type() == QEvent::Show ? qobject_cast<QDialog *>(watched) : nullptr;
        if (!dialog)
            return false;
        const QString text = QCoreApplication::translate("CMainWindow", "Sorry, file could not be opened");
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text() == text)
                shown << text;
        }
        return false;
    }
};

// Takes the window's close events: a quit that reaches the window is
// counted and leaves it open.
struct CCloseCatcher : QObject
{
    int closes = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::Close)
            return false;
        ++closes;
        event->ignore();
        return true;
    }
};

// The moment after a rendering is over too: the views, which keep Exit and the
// close button disabled for 500 ms after it, have enabled them again. A quit
// check that starts earlier meets their timer inside its key press.
bool quitAllowedAgain()
{
    if (!WindowTestSupport::windowIsQuiet() || !window()->isQuitEnabled())
        return false;
    for (const CBaseGraphicsView *view : window()->findChildren<CBaseGraphicsView *>()) {
        if (view->isProcessing())
            return false;
    }
    return true;
}

// What quitAllowedAgain() saw, for a wait that ended without it.
QString quitState()
{
    QStringList processing;
    for (const CBaseGraphicsView *view : window()->findChildren<CBaseGraphicsView *>()) {
        if (view->isProcessing())
            processing << view->objectName();
    }
    return QStringLiteral("quiet %1, Exit enabled %2, views processing: %3")
        .arg(WindowTestSupport::windowIsQuiet())
        .arg(window()->isQuitEnabled())
        .arg(processing.join(QStringLiteral(", ")));
}

// Draws a 3000x2000 picture at `wide` and a 1000x3000 one at `tall` in one
// folder, and opens the wide one in the single view of the active window.
void openWideBesideTall(const QString &wide, const QString &tall, const QColor &colour)
{
    for (const auto &picture : {qMakePair(wide, QSize(3000, 2000)), qMakePair(tall, QSize(1000, 3000))}) {
        QImage image(picture.second, QImage::Format_RGB32);
        image.fill(colour);
        QVERIFY(image.save(picture.first, "JPG"));
    }
    QVERIFY(WindowTestSupport::openPicture(wide, true));
    CMainWindow *w = window();
    Ui_MainWindow &ui = w->form();
    if (ui.stackedWidget->currentWidget() != ui.pageSingleView)
        w->onViewSingle();
    QTRY_VERIFY((QApplication::setActiveWindow(w), w->isActiveWindow()));
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
    COpenErrorWatch m_openErrors;

private slots:
    void cleanup()
    {
        const QStringList shown = m_openErrors.shown;
        m_openErrors.shown.clear();
        // A function that failed half-way may leave a block of its own or a
        // rendering behind: the next one starts on a quiet window, instead of
        // every later one waiting its full time on it.
        const bool quiet = QTest::qWaitFor(WindowTestSupport::windowIsQuiet, 30000);
        if (!quiet) {
            if (CMainWindowUiLocker *locker = window()->uiLocker()) {
                while (locker->blockCount() > 0)
                    locker->unblock(false);
            }
        }
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
        QVERIFY2(quiet, "the window was left blocked or rendering");
    }

    void initTestCase()
    {
        QCoreApplication::instance()->installEventFilter(&m_openErrors);
        QVERIFY(CBaseApplication::engineStarted());
        QCOMPARE(app()->initialize(nullptr), CBaseApplication::InitWindowShown);
        QVERIFY(window());
        window()->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    // A fresh Standalone window: the browser page, the module order, the
    // disabled history, the window's names and keys.
    void construction()
    {
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        QCOMPARE(w->objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Orvane Lineavo 3.1"));
        QCOMPARE(ui.stackedWidget->currentWidget(), ui.pageImageBrowser);

        QStringList keys;
        QList<int> orders;
        for (ICorrectionModuleInterface *module : app()->correctionModuleHost()->modules()) {
            keys << module->serializableInterface()->key();
            orders << module->order();
            QVERIFY2(!module->isEnabled(), qPrintable(keys.last()));
        }
        // The host lists them by order; the settings column follows it.
        QCOMPARE(keys, (QStringList{"Distortion", "Anamorphosis", "Keystoning", "Horizon", "Crop", "TiltShift"}));
        QCOMPARE(orders, (QList<int>{0, 1, 3, 4, 5, 6}));

        QVERIFY(!ui.actionUndo->isEnabled());
        QVERIFY(!ui.actionRedo->isEnabled());
        QCOMPARE(ui.actionSave_As->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        QVERIFY(ui.action_Save->shortcut().isEmpty());
        QCOMPARE(ui.actionRedo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+Y")));
        QCOMPARE(ui.actionUndo->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
        QCOMPARE(ui.actionCompareBeforeVsAfter->shortcut(), QKeySequence(QStringLiteral("D")));
        QVERIFY(!ui.actionCompareBeforeVsAfter->isEnabled());
        QCOMPARE(ui.dockWidgetSettings->allowedAreas(), Qt::RightDockWidgetArea);
        QVERIFY(!(ui.dockWidgetSettings->features() & QDockWidget::DockWidgetClosable));
        QCOMPARE(ui.saveButton->maximumWidth() + 1, ui.cancelButton->maximumWidth());
    }

    // A cast by the serialisation ids finds the form part, by the window
    // interface's id the window itself.
    void interfaceCasts()
    {
        CMainWindow *w = window();
        QCOMPARE(w->qt_metacast("CACFA073-CC06-41BD-A594-F56B26D0B697"),
                 static_cast<void *>(static_cast<ISerializableUiInterface *>(w)));
        QCOMPARE(w->qt_metacast("104F2567-D45C-4219-8719-C5A207397CDC"),
                 static_cast<void *>(static_cast<ISerializableInterface *>(static_cast<SerializableUiImpl *>(w))));
        QCOMPARE(w->qt_metacast("B024AFF8-FED4-45F5-8FEB-22F9C6A153AA"),
                 static_cast<void *>(static_cast<IMainWindowInterface *>(w)));
        QCOMPARE(w->qt_metacast("CMainWindow"), static_cast<void *>(w));
        QCOMPARE(w->key(), QStringLiteral("MainWindow"));
    }

    // The small slots: rounded scene sizes clear the labels until both sizes
    // are positive; the cursor nudge goes right, then back; the browser
    // page slots switch only on true.
    void inlineSlots()
    {
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        QVERIFY(QMetaObject::invokeMethod(w, "onInitialImageSizeChanged", Q_ARG(QSize, QSize(640, 480))));
        QVERIFY(QMetaObject::invokeMethod(w, "onAfterSceneRectChanged", Q_ARG(QRectF, QRectF(0, 0, 99.5, 0.4))));
        QVERIFY(ui.labelSingleSize->text().isEmpty());
        QVERIFY(ui.labelDBeforeSize->text().isEmpty());
        QVERIFY(QMetaObject::invokeMethod(w, "onAfterSceneRectChanged", Q_ARG(QRectF, QRectF(0, 0, 99.5, 80.2))));
        QVERIFY(ui.labelSingleSize->text().contains(QLatin1String("100")));
        QVERIFY(ui.labelDBeforeSize->text().contains(QLatin1String("640")));
        QVERIFY(QMetaObject::invokeMethod(w, "onAfterViewIsSwithedToOtherScene"));
        QVERIFY(ui.labelSingleSize->text().contains(QLatin1String("640")));
        QVERIFY(ui.actionCompareBeforeVsAfter->isChecked());
        QVERIFY(QMetaObject::invokeMethod(w, "onAfterViewIsSwithedToThisScene"));
        QVERIFY(ui.labelSingleSize->text().contains(QLatin1String("100")));
        QVERIFY(!ui.actionCompareBeforeVsAfter->isChecked());

        const QPoint start(400, 300);
        QCursor::setPos(start);
        QTRY_COMPARE(QCursor::pos(), start);
        QVERIFY(QMetaObject::invokeMethod(w, "updateCursorOverScene"));
        QTRY_COMPARE(QCursor::pos(), start + QPoint(1, 0));
        QVERIFY(QMetaObject::invokeMethod(w, "updateCursorOverScene"));
        QTRY_COMPARE(QCursor::pos(), start);

        QVERIFY(QMetaObject::invokeMethod(w, "onRecentImagesMode", Q_ARG(bool, true)));
        QVERIFY(!w->imageBrowserModeActive());
        QVERIFY(QMetaObject::invokeMethod(w, "onImageBrowserMode", Q_ARG(bool, false)));
        QVERIFY(!w->imageBrowserModeActive());
        QVERIFY(QMetaObject::invokeMethod(w, "onImageBrowserMode", Q_ARG(bool, true)));
        QVERIFY(w->imageBrowserModeActive());
    }

    void formObjectNames_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name :
             {"centralWidget", "stackedWidget", "pageSingleView", "graphicsViewSingle", "widgetSingleSize",
              "labelSingleSize", "pageBeforeAfter", "widgetGVBefore", "graphicsViewDBefore", "widgetDBeforeSize",
              "labelDBeforeSize", "verticalLine", "widgetGVAfter", "graphicsViewDAfter", "widgetDAfterSize",
              "labelDAfterSize", "pageImageBrowser", "leftToolbar", "imageBrowserButton", "recentImagesButton",
              "imageBrowserPageToolbar", "openImageButton", "openFolderButton", "localDrivePath",
              "imageBrowserStackedWidget", "imageBrowserPage", "imageBrowserView", "recentFilesPage",
              "recentFilesView", "correctionToolPane", "wBackgroundProgressWidget", "settingsWidgetWithButton",
              "hideSettingsWidget", "settingsExpandCollapseButton", "bottomWidget", "pushButtonPreferences",
              "pushButtonHelp", "cancelButton", "saveButton", "menuBar", "menu_Help", "menu_File", "menu_Display",
              "menu_Edit", "menuWindow", "toolBar", "dockWidgetSettings", "dockWidgetContents", "scrollArea",
              "scrollAreaWidgetContents_2", "settingsWidget", "bottomToolBar", "dockTitleWidget",
              "resetAllCorrections", "actionFull_Screen_button", "actionAbout", "actionSpliter", "action_Open",
              "action_Save", "actionSave_As", "action_Preferences", "actionFull_Screen", "actionHide_Controls",
              "actionHide_Loupe", "actionOnline_User_Guide", "actionGetting_started", "actionCheck_for_updates",
              "actionVisit_web_site", "action_Exit", "actionMake_Crash", "actionMake_ImageSaverCrash",
              "actionCrop", "actionBottomHelp", "actionBottomPreferences", "actionBottomSave",
              "actionBottomCancel", "actionUndo", "actionRedo", "action_Close", "actionRecent_images",
              "actionOpen_Folder", "actionView_Double", "actionView_Single", "actionFitToZoom",
              "actionOneByOneZoom", "actionCompareBeforeVsAfter", "actionShowGridOverlay", "actionRotate_Left",
              "actionRotate_Right", "actionSwitchToPrevFile", "actionSwitchToNextFile", "actionOpen_Folder_2",
              "actionRecent_folders", "actionMinimize"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void formObjectNames()
    {
        QFETCH(QString, name);
        QVERIFY(window()->findChild<QObject *>(name));
    }

    // The menus and the top tool bar in Standalone.
    void menusAndToolBar()
    {
        Ui_MainWindow &ui = window()->form();
        QCOMPARE(objectNames(ui.menuBar->actions()),
                 (QStringList{"", "", "", "", ""}));
        QCOMPARE(objectNames(ui.menu_Edit->actions()),
                 (QStringList{"actionUndo", "actionRedo", "|", "actionRotate_Left", "actionRotate_Right", "|",
                              "action_Preferences"}));
        QCOMPARE(objectNames(ui.toolBar->actions()),
                 (QStringList{"action_Open", "actionSave_As", "|", "actionView_Double", "actionView_Single", "|",
                              "actionFitToZoom", "actionOneByOneZoom", "|", "actionCompareBeforeVsAfter", "|",
                              "actionShowGridOverlay", "|", "actionRotate_Left", "actionRotate_Right", "|",
                              "actionSwitchToPrevFile", "action_Close", "actionSwitchToNextFile", "|"}));
        QCOMPARE(ui.menu_File->title(), QStringLiteral("F&ile"));
        // English shows its own texts for some source texts.
        QCOMPARE(ui.actionAbout->text(), QStringLiteral("&About Orvane Lineavo 3"));
        QCOMPARE(ui.action_Open->text(), QStringLiteral("&Open file..."));
        QCOMPARE(ui.actionRecent_images->text(), QStringLiteral("Open recent file"));
        // The tool strip's actions live in no menu.
        for (QAction *action : {ui.actionHide_Loupe, ui.actionOpen_Folder, ui.actionCrop})
            QVERIFY2(action->associatedWidgets().size() <= 1, qPrintable(action->objectName()));
    }

    // A host mode strips the file commands and their separators.
    void hostModeStripsFileCommands()
    {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QTemporaryDir dir;
        const QString photo = WindowTestSupport::samplePath(QStringLiteral("Kite.jpg"));
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--host-child"), QStringLiteral("--plugin-name=lightroom"),
                     QStringLiteral("--process-image=") + photo});
        QVERIFY(child.waitForFinished(WindowTestSupport::kLoadedMachineTimeoutMs));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QVERIFY2(out.contains(QLatin1String("toolbar=")), "the host-mode run did not open its image");
        QVERIFY2(out.contains(QLatin1String("toolbar=actionView_Double,actionView_Single,|,actionFitToZoom,"
                                            "actionOneByOneZoom,|,actionCompareBeforeVsAfter,|,"
                                            "actionShowGridOverlay\n")),
                 qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("edit=actionUndo,actionRedo,action_Preferences\n")), qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("page=pageSingleView")), qPrintable(out));
        // Under desktop OpenGL each view has exactly one OpenGL viewport.
        QVERIFY2(out.contains(QLatin1String("viewports=CLNOpenGLViewport,CLNOpenGLViewport,CLNOpenGLViewport\n")),
                 qPrintable(out));
        QVERIFY2(out.contains(QLatin1String("openGLViewports=3\n")), qPrintable(out));
        // A host run works with the bottom bar instead of the menu bar.
        QVERIFY2(out.contains(QLatin1String("menuBar=0 bottomBar=1 save=1\n")), qPrintable(out));
        // This run is on raster viewports.
        QVERIFY(window()->findChildren<CLNOpenGLViewport *>().isEmpty());
    }

    void minimumSizeRule_data()
    {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("wide") << QRect(0, 0, 1280, 800) << QSize(1008, 729);
        QTest::newRow("low") << QRect(0, 0, 1024, 700) << QSize(1000, 530);
        QTest::newRow("narrow and tall") << QRect(0, 0, 900, 1200) << QSize(900, 530);
        QTest::newRow("exactly enough") << QRect(10, 20, 1008, 729) << QSize(1008, 729);
    }
    void minimumSizeRule()
    {
        QFETCH(QRect, available);
        QFETCH(QSize, minimum);
        QCOMPARE(CMainWindow::minimumSizeFor(available), minimum);
    }

    // The window's own state is part of every step: a step taken on the
    // browser page comes back as the single view, one on the double view as
    // the double view.
    void viewSwitchesAreUndoSteps()
    {
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Kite.jpg"), true));
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        QTRY_VERIFY(undoTexts().isEmpty());
        QVERIFY(!ui.actionUndo->isEnabled());

        ui.actionView_Double->trigger();
        QCOMPARE(ui.stackedWidget->currentWidget(), ui.pageBeforeAfter);
        ui.actionView_Single->trigger();
        QCOMPARE(ui.stackedWidget->currentWidget(), ui.pageSingleView);
        QCOMPARE(undoTexts(), (QStringList{"Switch to Double view", "Switch to Single view"}));
        QVERIFY(ui.actionUndo->isEnabled());
        // Each step holds the window's, the engine's and the host's state.
        QUndoStack *stack = CUndoController::instance().undoStack();
        const auto *step = dynamic_cast<const CUndoCommand *>(stack->command(stack->count() - 1));
        QVERIFY(step);
        for (const char *key : {"MainWindow", "ProcessEngine", "CorrectionModuleHost"})
            QVERIFY2(step->currentState().contains(QLatin1String(key)), key);

        ui.actionUndo->trigger();
        QCOMPARE(ui.stackedWidget->currentWidget(), ui.pageBeforeAfter);
        QVERIFY(ui.actionView_Double->isChecked());
        ui.actionRedo->trigger();
        QCOMPARE(ui.stackedWidget->currentWidget(), ui.pageSingleView);
        QVERIFY(ui.actionView_Single->isChecked());
    }

    // Window shortcuts work only while the window is the active window.
    void shortcutsOnlyWhileActive()
    {
        IProcessEngine *engine = app()->processEngine();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Kite.jpg")));
        CMainWindow *w = window();
        // The locker quiets the window while the engine works.
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive() && !w->uiLocker()->isApplied(), 20000);
        QSignalSpy fit(w->form().actionFitToZoom, &QAction::triggered);
        QSignalSpy oneToOne(w->form().actionOneByOneZoom, &QAction::triggered);
        QList<QSignalSpy *> zoomSpies;
        for (QShortcut *shortcut : w->findChildren<QShortcut *>()) {
            const QString keys = shortcut->key().toString();
            if (keys == QLatin1String("Ctrl++") || keys == QLatin1String("Ctrl+=") || keys == QLatin1String("Ctrl+-"))
                zoomSpies << new QSignalSpy(shortcut, &QShortcut::activated);
        }
        QCOMPARE(zoomSpies.size(), 3);
        // Keys go to the active window, as the window system delivers them.
        auto press = [] {
            QWindow *active = QGuiApplication::focusWindow();
            QVERIFY(active);
            for (Qt::Key key : {Qt::Key_0, Qt::Key_1, Qt::Key_Plus, Qt::Key_Equal, Qt::Key_Minus})
                QTest::keyClick(active, key, Qt::ControlModifier);
        };

        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        press();
        QCOMPARE(fit.count() + oneToOne.count(), 0);
        for (QSignalSpy *spy : zoomSpies)
            QCOMPARE(spy->count(), 0);

        other.hide();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        press();
        QCOMPARE(fit.count(), 1);
        QCOMPARE(oneToOne.count(), 1);
        for (QSignalSpy *spy : zoomSpies)
            QCOMPARE(spy->count(), 1);
        qDeleteAll(zoomSpies);
    }

    // Letters typed into a text field stay the field's: the one-key
    // shortcuts (C crop, G grid, P controls) do not fire; a command key still
    // reaches the window.
    void typingInATextField()
    {
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        IProcessEngine *engine = app()->processEngine();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Kite.jpg")));
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive() && !w->uiLocker()->isApplied(), 20000);
        QSignalSpy crop(ui.actionCrop, &QAction::triggered);
        QSignalSpy grid(ui.actionShowGridOverlay, &QAction::triggered);
        QSignalSpy controls(ui.actionHide_Controls, &QAction::triggered);
        QSignalSpy fit(ui.actionFitToZoom, &QAction::triggered);
        QLineEdit field(ui.centralWidget);
        field.show();
        // Focused while the window is quiet: a block that began just before
        // would hand the focus back to the widget that had it then.
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive() && !w->uiLocker()->isApplied()
                                     && (QApplication::setActiveWindow(w), field.setFocus(), field.hasFocus()),
                                 20000);
        QWindow *handle = w->windowHandle();
        for (Qt::Key key : {Qt::Key_C, Qt::Key_G, Qt::Key_P})
            QTest::keyClick(handle, key);
        QCOMPARE(field.text(), QStringLiteral("cgp"));
        QCOMPARE(crop.count() + grid.count() + controls.count(), 0);
        // The typing may have started a tile of the view: its block swallows keys. Lifting a block
        // activates the window again, and the window system confirms that after the lift.
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive() && !w->uiLocker()->isApplied(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(field.hasFocus(), 5000);
        QTest::keyClick(handle, Qt::Key_0, Qt::ControlModifier);
        QVERIFY2(fit.count() == 1, qPrintable(QStringLiteral("fit enabled %1, triggered %2")
                                                  .arg(ui.actionFitToZoom->isEnabled())
                                                  .arg(fit.count())));
    }

    // The own-state bytes: an image-browser page reads back as the single
    // view; cut bytes change nothing but the page.
    void ownStateRoundTrip()
    {
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        w->onViewDouble();
        const QByteArray doubleState = w->serializeOwnState();
        ui.stackedWidget->setCurrentWidget(ui.pageImageBrowser);
        const QByteArray browserState = w->serializeOwnState();
        w->onViewSingle();
        w->deserializeOwnState(doubleState, false, QString());
        QCOMPARE(ui.stackedWidget->currentWidget(), ui.pageBeforeAfter);
        w->deserializeOwnState(browserState, false, QString());
        QCOMPARE(ui.stackedWidget->currentWidget(), ui.pageSingleView);
        w->onViewDouble();
        w->deserializeOwnState(doubleState.left(2), false, QString());
        QCOMPARE(ui.stackedWidget->currentWidget(), ui.pageSingleView);
        w->onViewSingle();
    }

    // Reset All on a freshly opened image adds no step.
    void resetAllOnFreshImage()
    {
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg"), true));
        QTRY_VERIFY(undoTexts().isEmpty());
        QVERIFY(QMetaObject::invokeMethod(window(), "onResetAll"));
        QVERIFY(undoTexts().isEmpty());
        QVERIFY(!window()->form().actionUndo->isEnabled());
    }

    // Each tool opens from its pane with its tool pane in the strip; Return
    // applies it unless a text field has the focus; Escape cancels it.
    void toolsFromTheirPanes_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("button");
        QTest::newRow("Keystoning") << "Keystoning" << "rectTool";
        QTest::newRow("Horizon") << "Horizon" << "horizonHTool";
        QTest::newRow("Crop") << "Crop" << "cropTool";
        QTest::newRow("TiltShift") << "TiltShift" << "tiltshiftTool";
    }
    void toolsFromTheirPanes()
    {
        QFETCH(QString, key);
        QFETCH(QString, button);
        IProcessEngine *engine = app()->processEngine();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        CCorrectionModuleHost *host = app()->correctionModuleHost();
        // The locker keeps the settings column disabled while the engine works.
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive() && !w->uiLocker()->isApplied(), 20000);
        auto *toolButton = ui.settingsWidget->findChild<QAbstractButton *>(button);
        QVERIFY(toolButton);
        auto open = [&] {
            toolButton->click();
            return host->currentCorrectionId() == key;
        };
        QVERIFY2(open(), qPrintable(host->currentCorrectionId() + QLatin1Char(' ') +
                                    QString::number(toolButton->isEnabled()) + QString::number(toolButton->isChecked())));
        QVERIFY(ui.correctionToolPane->isVisibleTo(w));
        QVERIFY(ui.correctionToolPane->layout()->count() > 0);
        QVERIFY(!ui.actionSave_As->isEnabled());
        QVERIFY(!ui.actionRotate_Left->isEnabled());
        // Tab also closes the menu bar with an Escape of its own, which must
        // not reach the tool.
        QTest::keyClick(w->windowHandle(), Qt::Key_Tab);
        QCOMPARE(host->currentCorrectionId(), key);

        // Return with a text field focused goes to the field.
        QLineEdit field(ui.correctionToolPane);
        field.show();
        // The first opening of a tool may hand the activation around once.
        QTRY_VERIFY((QApplication::setActiveWindow(w), field.setFocus(), field.hasFocus()));
        QTest::keyClick(w, Qt::Key_Return);
        QCOMPARE(host->currentCorrectionId(), key);
        field.hide();
        w->setFocus();

        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_COMPARE(host->currentCorrectionId(), QStringLiteral("Empty_Correction_ID"));
        QVERIFY(!ui.correctionToolPane->isVisibleTo(w));

        QVERIFY(open());
        QTest::keyClick(w, Qt::Key_Return);
        QTRY_COMPARE(host->currentCorrectionId(), QStringLiteral("Empty_Correction_ID"));
        QCOMPARE(undoTexts().last(), QStringLiteral("Apply and close tool"));
    }

    // Return with a line edit or a combo box focused goes to that editor and
    // leaves the tool open; a slider takes no Return, so there it applies the
    // tool. Space holds the hand tool meanwhile.
    void returnGoesToTheFocusedEditor_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<bool>("applies");
        QTest::newRow("line edit") << "QLineEdit" << false;
        // A closed list has its choice made: Return applies the tool.
        QTest::newRow("combo box") << "QComboBox" << true;
        QTest::newRow("editable combo box") << "editable QComboBox" << false;
        QTest::newRow("slider") << "QSlider" << true;
    }
    void returnGoesToTheFocusedEditor()
    {
        QFETCH(QString, editor);
        QFETCH(bool, applies);
        IProcessEngine *engine = app()->processEngine();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        CCorrectionModuleHost *host = app()->correctionModuleHost();
        host->cancelCurrentCorrection();
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive() && !w->uiLocker()->isApplied(), 20000);
        auto *horizon = ui.settingsWidget->findChild<QAbstractButton *>(QStringLiteral("horizonHTool"));
        QVERIFY(horizon);
        horizon->click();
        QCOMPARE(host->currentCorrectionId(), QStringLiteral("Horizon"));

        std::unique_ptr<QWidget> field;
        if (editor == QLatin1String("QLineEdit"))
            field.reset(new QLineEdit(ui.centralWidget));
        else if (editor.endsWith(QLatin1String("QComboBox"))) {
            auto *combo = new QComboBox(ui.centralWidget);
            combo->setEditable(editor.startsWith(QLatin1String("editable")));
            field.reset(combo);
        }
        else
            field.reset(new QSlider(Qt::Horizontal, ui.centralWidget));
        field->setFocusPolicy(Qt::StrongFocus);
        field->show();
        // The tool's start may block the window for a moment: focused once it is quiet.
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive() && !w->uiLocker()->isApplied()
                                     && (QApplication::setActiveWindow(w), field->setFocus(), field->hasFocus()),
                                 20000);
        QTest::keyClick(w->windowHandle(), Qt::Key_Return);
        if (applies) {
            QTRY_COMPARE(host->currentCorrectionId(), QStringLiteral("Empty_Correction_ID"));
            QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive() && !w->uiLocker()->isApplied(), 20000);
            horizon->click();
        }
        QCOMPARE(host->currentCorrectionId(), QStringLiteral("Horizon"));

        field.reset();
        QTRY_VERIFY((QApplication::setActiveWindow(w), w->setFocus(), w->isActiveWindow()));
        CHandTool &hand = CHandTool::instance();
        // Sent to the window's widget, the press and the release reach the
        // filter with no window-system event in between: a focus-out reported
        // late would take the activation away from the window between them,
        // and a release outside the active window leaves the hand tool on.
        QTest::keyPress(w, Qt::Key_Space);
        QVERIFY(hand.isActive());
        QTest::keyRelease(w, Qt::Key_Space);
        QVERIFY(!hand.isActive());

        QTest::keyClick(w->windowHandle(), Qt::Key_Return);
        QTRY_COMPARE(host->currentCorrectionId(), QStringLiteral("Empty_Correction_ID"));
    }

    // A tool opened while the locker blocks the window keeps Save As and the
    // rotations disabled after the unblock: the window's rules decided last.
    void toolOpenedDuringBlock()
    {
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        CCorrectionModuleHost *host = app()->correctionModuleHost();
        // A rendering that started first would keep this block from applying at once.
        QTRY_VERIFY_WITH_TIMEOUT(WindowTestSupport::windowIsQuiet(), 20000);
        QVERIFY(ui.actionSave_As->isEnabled());
        QVERIFY(ui.actionRotate_Left->isEnabled());
        w->uiLocker()->block(false);
        QVERIFY(w->uiLocker()->isApplied());
        host->processUserActionAndNotify(QStringLiteral("Crop"), QStringLiteral("SpecificCorrectionActivated"),
                                         QStringLiteral("manualCrop"));
        QCOMPARE(host->currentCorrectionId(), QStringLiteral("Crop"));
        w->uiLocker()->unblock(false);
        QVERIFY(!w->uiLocker()->isApplied());
        QVERIFY(!ui.actionSave_As->isEnabled());
        QVERIFY(!ui.actionRotate_Left->isEnabled());
        QVERIFY(!ui.actionRotate_Right->isEnabled());
        host->cancelCurrentCorrection();
        QTRY_VERIFY(ui.actionSave_As->isEnabled());
        QVERIFY(ui.actionRotate_Left->isEnabled());
    }

    // Ctrl+Q while processing keeps Exit disabled is not dropped: the window
    // closes when the processing ends (its close event is caught here). The
    // engine's start and end of a rendering are signalled by hand, always in
    // pairs: an end without a start would leave the views' moment after it
    // (Exit enabled 500 ms later) to a later function.
    void quitAskedDuringProcessingIsKept()
    {
        QObject *engine = app()->processEngine()->asQObject();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        QTRY_VERIFY((QApplication::setActiveWindow(w), w->setFocus(), w->isActiveWindow()));
        // The previous function's last change renders 200 ms later: that
        // rendering would end inside the key press below and carry out the
        // quit, and its start would keep this block from applying at once.
        QVERIFY2(QTest::qWaitFor(quitAllowedAgain, 20000), qPrintable(quitState()));
        CCloseCatcher catcher;
        w->installEventFilter(&catcher);
        bool ended = false;
        // However the checks end, a kept quit is used up while the close is
        // still caught, and the rendering's block is lifted.
        auto restore = qScopeGuard([&] {
            if (!ended) {
                QMetaObject::invokeMethod(engine, "processingFinished");
                QCoreApplication::processEvents();
            }
            w->removeEventFilter(&catcher);
        });
        QVERIFY(QMetaObject::invokeMethod(engine, "processingStarted"));
        QVERIFY2(QTest::qWaitFor([w] { return w->uiLocker()->isApplied(); }, 20000),
                 "the rendering's block was not applied");
        QVERIFY(!w->form().action_Exit->isEnabled());
        QTest::keyClick(w->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(catcher.closes, 0);
        ended = true;
        QVERIFY(QMetaObject::invokeMethod(engine, "processingFinished"));
        QTRY_COMPARE(catcher.closes, 1);
        // Nothing is left over for a later rendering.
        QVERIFY(QMetaObject::invokeMethod(engine, "processingStarted"));
        QVERIFY(QMetaObject::invokeMethod(engine, "processingFinished"));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(catcher.closes, 1);
        QVERIFY2(QTest::qWaitFor(quitAllowedAgain, 20000), qPrintable(quitState()));
        QCOMPARE(catcher.closes, 1);
    }

    // Ctrl+Q in the moment after a processing, while the views still keep
    // Exit disabled, quits as soon as they enable it again.
    void quitAskedJustAfterProcessingIsCarriedOut()
    {
        QObject *engine = app()->processEngine()->asQObject();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        QTRY_VERIFY((QApplication::setActiveWindow(w), w->setFocus(), w->isActiveWindow()));
        // The views' own moment after the opening's rendering would end
        // inside the key press below and carry out the quit at once.
        QVERIFY2(QTest::qWaitFor(quitAllowedAgain, 20000), qPrintable(quitState()));
        CCloseCatcher catcher;
        w->installEventFilter(&catcher);
        // A quit still kept is used up here, not by a later processing.
        auto restore = qScopeGuard([&] {
            w->setQuitEnabled(true);
            QCoreApplication::processEvents();
            w->removeEventFilter(&catcher);
        });
        // As the views do for a moment after a processing.
        w->setQuitEnabled(false);
        QTest::keyClick(w->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(catcher.closes, 0);
        w->setQuitEnabled(true);
        QTRY_COMPARE(catcher.closes, 1);
        // Nothing is left over for a later rendering.
        QVERIFY(QMetaObject::invokeMethod(engine, "processingStarted"));
        QVERIFY(QMetaObject::invokeMethod(engine, "processingFinished"));
        QVERIFY2(QTest::qWaitFor(quitAllowedAgain, 20000), qPrintable(quitState()));
        QCOMPARE(catcher.closes, 1);
    }

    // A change is work to lose as soon as it is made: a quit asked in the
    // 200 ms before its rendering starts gets the save question, not a silent
    // end. (The program test does the same for a rotation.)
    void changeIsWorkToLoseBeforeItsRendering()
    {
        IProcessEngine *engine = app()->processEngine();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg"), true));
        CMainWindow *w = window();
        // This program runs without the dictionary hooks that count an
        // untouched picture as unchanged.
        app()->processEngine()->setCurrentDictionaryAsSaveDictionary();
        w->setImageModified(false);
        QVERIFY(!w->hasWorkToLose());
        auto undo = qScopeGuard([&] {
            // The clean-up's waits say when the window stayed busy.
            auto settle = [] {
                if (!QTest::qWaitFor(WindowTestSupport::windowIsQuiet, WindowTestSupport::kLoadedMachineTimeoutMs))
                    qWarning("the window was still busy after %d ms", WindowTestSupport::kLoadedMachineTimeoutMs);
            };
            settle();
            engine->changeCEPropertyFloat(kCEKeystoningUpDown, 0.0);
            engine->changePropertyBool(kCEKeystoningActive, false);
            settle();
            app()->processEngine()->setCurrentDictionaryAsSaveDictionary();
            w->setImageModified(false);
        });
        // No event is handled between the change and the question asked.
        engine->changePropertyBool(kCEKeystoningActive, true);
        QVERIFY(engine->changeCEPropertyFloat(kCEKeystoningUpDown, 0.2));
        QVERIFY(CDelayedCall::isActive(engine->asQObject(), "reprocessImageAfterChangeCEParameter"));
        QVERIFY(w->hasWorkToLose());
        QVERIFY(w->isImageModified());
        QVERIFY2(QTest::qWaitFor(WindowTestSupport::windowIsQuiet, WindowTestSupport::kLoadedMachineTimeoutMs),
                 "the change's rendering did not end");
        QVERIFY(w->hasWorkToLose());
    }

    // "C" opens the crop tool as an undo step; Escape cancels it.
    void cropKey()
    {
        IProcessEngine *engine = app()->processEngine();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        CCorrectionModuleHost *host = app()->correctionModuleHost();
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive() && !w->uiLocker()->isApplied(), 20000);
        QTRY_VERIFY((QApplication::setActiveWindow(w), w->setFocus(), w->isActiveWindow()));
        QTest::keyClick(w->windowHandle(), Qt::Key_C);
        QCOMPARE(host->currentCorrectionId(), QStringLiteral("Crop"));
        QCOMPARE(undoTexts().last(), QStringLiteral("Activate crop tool"));
        QTest::keyClick(w->windowHandle(), Qt::Key_Escape);
        QTRY_COMPARE(host->currentCorrectionId(), QStringLiteral("Empty_Correction_ID"));
    }

    // The engine's new transform parameters reach the crop module before the
    // undo controller refreshes the last step, so a deferred crop restore is
    // in that step's after-state.
    void deferredCropRestoreBeforeLastStepRefresh()
    {
        IProcessEngine *engine = app()->processEngine();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        CCorrectionModuleHost *host = app()->correctionModuleHost();
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive() && !w->uiLocker()->isApplied(), 20000);
        auto *cropButton = w->form().settingsWidget->findChild<QAbstractButton *>(QStringLiteral("cropTool"));
        QVERIFY(cropButton);
        cropButton->click();
        QCOMPARE(host->currentCorrectionId(), QStringLiteral("Crop"));
        auto *crop = qobject_cast<CCropCorrection *>(host->moduleById(QStringLiteral("Crop"))->qobject());
        QVERIFY(crop && crop->cropGraphicsRect());
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive(), 20000);

        const QByteArray before = crop->serialize();
        const QRectF rectBefore = crop->cropGraphicsRect()->normalizedCropRect();
        QVERIFY(crop->cropGraphicsRect()->setCropRect(QRectF(0.2, 0.25, 0.5, 0.4)));
        CUndoController::instance().createUndoCommand(QStringLiteral("Crop rect moved"));
        QVERIFY(crop->serialize() != before);
        crop->deserialize(before, true);
        QVERIFY(QMetaObject::invokeMethod(engine->asQObject(), "transformOutParamsChanged"));
        const QRectF restored = crop->cropGraphicsRect()->normalizedCropRect();
        QVERIFY2(qAbs(restored.x() - rectBefore.x()) < 1e-6 && qAbs(restored.width() - rectBefore.width()) < 1e-6,
                 qPrintable(QStringLiteral("%1 %2").arg(restored.x()).arg(restored.width())));
        QUndoStack *stack = CUndoController::instance().undoStack();
        const auto *step = dynamic_cast<const CUndoCommand *>(stack->command(stack->count() - 1));
        QVERIFY(step);
        QCOMPARE(step->currentState().value(QStringLiteral("CorrectionModuleHost")), host->serialize());
        host->cancelCurrentCorrection();
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive() && !w->uiLocker()->isApplied(), 20000);
    }

    // Holding the compare key shows the before scene until it is released.
    void compareKeyShowsBefore()
    {
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        w->onViewSingle();
        ui.actionCompareBeforeVsAfter->setEnabled(true);
        QTRY_VERIFY(ui.actionCompareBeforeVsAfter->isEnabled());
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyPress(w, Qt::Key_D);
        QTRY_VERIFY(ui.graphicsViewSingle->isShowingOtherScene());
        QVERIFY(ui.actionCompareBeforeVsAfter->isChecked());
        QTest::keyRelease(w, Qt::Key_D);
        QTRY_VERIFY(!ui.graphicsViewSingle->isShowingOtherScene());
        QVERIFY(!ui.actionCompareBeforeVsAfter->isChecked());
    }

    // Ctrl+1 from the fit view: the detail tile the view asks for inside its
    // zoom change is rendered for 100 %, one picture pixel to one screen
    // pixel. Ctrl+0 back to the fit asks for no full-resolution tile.
    void tileLevelFollowsTheZoomKeys()
    {
        IProcessEngine *engine = app()->processEngine();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        w->onViewSingle();
        auto idle = [engine, w] { return !engine->isProcessingActive() && !w->uiLocker()->isApplied(); };
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w->windowHandle(), Qt::Key_0, Qt::ControlModifier);
        QTRY_VERIFY(CZoomController::instance().zoom() < 75);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);

        QSignalSpy tiles(engine->asQObject(), SIGNAL(hiResResultImageProcessed(CProcessedImagePixmap, QRect, bool)));
        auto firstTile = [&tiles](QSize *pixels, QRect *rect) {
            for (const QList<QVariant> &args : qAsConst(tiles)) {
                const auto pixmap = qvariant_cast<CProcessedImagePixmap>(args.at(0));
                if (!pixmap.isNull()) {
                    *pixels = pixmap.size();
                    *rect = args.at(1).toRect();
                    return true;
                }
            }
            return false;
        };
        QTest::keyClick(w->windowHandle(), Qt::Key_1, Qt::ControlModifier);
        QTRY_COMPARE(CZoomController::instance().zoom(), 100.0);
        QSize pixels;
        QRect rect;
        QTRY_VERIFY_WITH_TIMEOUT(firstTile(&pixels, &rect), 20000);
        const QSize picture = w->afterScene()->sceneRect().size().toSize();
        const QRect covered = rect.intersected(QRect(QPoint(0, 0), picture));
        QVERIFY2(qAbs(pixels.width() - covered.width()) <= 1,
                 qPrintable(QStringLiteral("%1 pixels for %2").arg(pixels.width()).arg(covered.width())));
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);

        tiles.clear();
        QTest::keyClick(w->windowHandle(), Qt::Key_0, Qt::ControlModifier);
        QTRY_VERIFY(CZoomController::instance().zoom() < 75);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QCoreApplication::processEvents();
        if (firstTile(&pixels, &rect)) {
            const QRect whole = rect.intersected(QRect(QPoint(0, 0), picture));
            QVERIFY2(pixels.width() * 2 <= whole.width() + 1,
                     qPrintable(QStringLiteral("%1 pixels for %2").arg(pixels.width()).arg(whole.width())));
        }
    }

    // Starting and ending a rendering disables and enables the close
    // button: the shown window is neither hidden nor re-created for it, and
    // keeps the keyboard focus.
    void processingKeepsTheWindowMapped()
    {
        IProcessEngine *engine = app()->processEngine();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        auto idle = [engine, w] { return !engine->isProcessingActive() && !w->uiLocker()->isApplied(); };
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        struct Watch : QObject {
            QList<QEvent::Type> seen;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Hide || event->type() == QEvent::WinIdChange)
                    seen << event->type();
                return false;
            }
        } watch;
        w->installEventFilter(&watch);
        const WId before = w->winId();
        QSignalSpy started(engine->asQObject(), SIGNAL(processingStarted()));
        QSignalSpy finished(engine->asQObject(), SIGNAL(processingFinished()));
        engine->changePropertyBool(kCEKeystoningActive, true);
        QVERIFY(engine->changeCEPropertyFloat(kCEKeystoningUpDown, 0.2));
        engine->forceProcessImage();
        QTRY_VERIFY_WITH_TIMEOUT(started.count() > 0 && finished.count() > 0 && idle(), 20000);
        // The views enable closing again a moment after the rendering.
        QTRY_VERIFY(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QCoreApplication::processEvents();
        w->removeEventFilter(&watch);
        QVERIFY2(watch.seen.isEmpty(), qPrintable(QString::number(watch.seen.size())));
        QCOMPARE(w->winId(), before);
        QVERIFY(w->isVisible());
        QVERIFY(w->isActiveWindow());
        QVERIFY(engine->changeCEPropertyFloat(kCEKeystoningUpDown, 0.0));
        engine->changePropertyBool(kCEKeystoningActive, false);
        engine->forceProcessImage();
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
    }

    // The zoom label shows over the views after the view switches: the page
    // raised by each switch does not cover it.
    void zoomLabelAfterViewSwitches()
    {
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        w->onViewDouble();
        w->onViewSingle();
        QVERIFY(QMetaObject::invokeMethod(w, "onZoomChanged", Q_ARG(double, 50.0), Q_ARG(bool, true)));
        QWidget *label = nullptr;
        for (QWidget *candidate : w->findChildren<QWidget *>()) {
            if (candidate->inherits("CZoomLevelLabel"))
                label = candidate;
        }
        QVERIFY(label);
        QTRY_VERIFY(label->isVisible());
        QWidget *parent = label->parentWidget();
        const QRect shown(label->mapTo(w, QPoint(0, 0)), label->size());
        QVERIFY(QRect(QPoint(0, 0), w->size()).contains(shown));
        // Siblings stacked above it must leave it free.
        const QObjectList siblings = parent->children();
        for (int i = siblings.indexOf(label) + 1; i < siblings.size(); ++i) {
            auto *above = qobject_cast<QWidget *>(siblings.at(i));
            if (above && above->isVisible() && !above->isWindow())
                QVERIFY2(!above->geometry().intersects(label->geometry()), qPrintable(above->objectName()));
        }
        QVERIFY(w->form().stackedWidget->geometry().isValid());
    }

    // 100 % (Ctrl+1) keeps the picture point the fit view shows at its
    // centre there: on a new picture, after a pan at 100 % and a return to
    // fit, and then on the next picture of the folder, of another size.
    void oneToOneKeepsTheCentre()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString wide = folder.filePath(QStringLiteral("a-wide.jpg"));
        const QString tall = folder.filePath(QStringLiteral("b-tall.jpg"));
        openWideBesideTall(wide, tall, QColor(90, 120, 150));
        if (QTest::currentTestFailed())
            return;
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        QGraphicsView *view = ui.graphicsViewSingle;
        auto centreOffset = [w, view] {
            const QPointF shown = view->mapToScene(view->viewport()->rect().center());
            return QLineF(shown, w->afterScene()->sceneRect().center()).length();
        };
        auto key = [w](Qt::Key key) {
            QTRY_VERIFY_WITH_TIMEOUT(WindowTestSupport::windowIsQuiet(), 20000);
            QTest::keyClick(w->windowHandle(), key, Qt::ControlModifier);
        };
        CZoomController &zoom = CZoomController::instance();

        key(Qt::Key_1);
        QTRY_COMPARE(zoom.zoom(), 100.0);
        QTRY_VERIFY2(centreOffset() <= 2, qPrintable(QString::number(centreOffset())));

        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->minimum());
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
        QVERIFY2(centreOffset() > 200, qPrintable(QString::number(centreOffset())));
        key(Qt::Key_0);
        QTRY_VERIFY(zoom.zoom() < 75);
        key(Qt::Key_1);
        QTRY_COMPARE(zoom.zoom(), 100.0);
        QTRY_VERIFY2(centreOffset() <= 2, qPrintable(QString::number(centreOffset())));

        key(Qt::Key_0);
        QTRY_VERIFY(zoom.zoom() < 75);
        QTRY_VERIFY_WITH_TIMEOUT(WindowTestSupport::windowIsQuiet() && ui.actionSwitchToNextFile->isEnabled(), 20000);
        QWidget *next = ui.toolBar->widgetForAction(ui.actionSwitchToNextFile);
        QVERIFY(next);
        // This program runs without the dictionary hooks that count an
        // untouched picture as unchanged: no save question before the next.
        app()->processEngine()->setCurrentDictionaryAsSaveDictionary();
        w->setImageModified(false);
        QTest::mouseClick(next, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(app()->processEngine()->openedImagePath(), tall, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(w->afterScene()->sceneRect().size().toSize(), QSize(1000, 3000), 20000);
        QTRY_VERIFY(zoom.zoom() < 75);
        key(Qt::Key_1);
        QTRY_COMPARE(zoom.zoom(), 100.0);
        QTRY_VERIFY2(centreOffset() <= 2, qPrintable(QString::number(centreOffset())));
    }

    // A picture opened while the view shows the last one at 100 % opens
    // fitted, however it comes: by the next-file key, or by an open request
    // (the browser's and a hand-over's way in).
    void newPictureOpensFittedAfterOneToOne_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("next-file key") << true;
        QTest::newRow("open request") << false;
    }
    void newPictureOpensFittedAfterOneToOne()
    {
        QFETCH(bool, byKey);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString wide = folder.filePath(QStringLiteral("a-wide.jpg"));
        const QString tall = folder.filePath(QStringLiteral("b-tall.jpg"));
        openWideBesideTall(wide, tall, QColor(120, 90, 150));
        if (QTest::currentTestFailed())
            return;
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        CZoomController &zoom = CZoomController::instance();
        QTRY_VERIFY_WITH_TIMEOUT(WindowTestSupport::windowIsQuiet(), 20000);
        QTest::keyClick(w->windowHandle(), Qt::Key_1, Qt::ControlModifier);
        QTRY_COMPARE(zoom.zoom(), 100.0);

        QTRY_VERIFY_WITH_TIMEOUT(WindowTestSupport::windowIsQuiet() && ui.actionSwitchToNextFile->isEnabled(), 20000);
        // This program runs without the dictionary hooks that count an
        // untouched picture as unchanged: no save question before the next.
        app()->processEngine()->setCurrentDictionaryAsSaveDictionary();
        w->setImageModified(false);
        if (byKey) {
            QTest::keyClick(w->windowHandle(), Qt::Key_Right);
            QTRY_COMPARE_WITH_TIMEOUT(app()->processEngine()->openedImagePath(), tall, 20000);
        } else {
            QVERIFY(WindowTestSupport::openPicture(tall, true));
        }
        QTRY_COMPARE_WITH_TIMEOUT(w->afterScene()->sceneRect().size().toSize(), QSize(1000, 3000), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(WindowTestSupport::windowIsQuiet(), 20000);
        QGraphicsView *view = ui.graphicsViewSingle;
        // The whole picture shows, at the fit zoom of its own view.
        QTRY_VERIFY2(zoom.zoom() == zoom.fitZoom() && zoom.zoom() < 75,
                     qPrintable(QStringLiteral("zoom %1, fit %2").arg(zoom.zoom()).arg(zoom.fitZoom())));
        const QRectF shown = view->mapToScene(view->viewport()->rect()).boundingRect();
        QVERIFY2(shown.adjusted(-1, -1, 1, 1).contains(w->afterScene()->sceneRect()),
                 qPrintable(QStringLiteral("%1 x %2 at %3, %4 shown")
                                .arg(shown.width()).arg(shown.height()).arg(shown.x()).arg(shown.y())));
    }

    // Each tool-bar tip is as tall as its text needs.
    void toolBarTipsFitTheirText()
    {
        // The tool bar shows with a picture.
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        int shown = 0;
        for (QToolButton *button : w->form().toolBar->findChildren<QToolButton *>()) {
            if (!button->isVisible() || !button->defaultAction() || button->defaultAction()->toolTip().isEmpty())
                continue;
            QHelpEvent help(QEvent::ToolTip, button->rect().center(), button->mapToGlobal(button->rect().center()));
            QCoreApplication::sendEvent(button, &help);
            QWidget *tip = nullptr;
            QTRY_VERIFY((tip = [] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top->inherits("QTipLabel") && top->isVisible())
                        return top;
                return static_cast<QWidget *>(nullptr);
            }()) != nullptr);
            auto *text = qobject_cast<QLabel *>(tip);
            QVERIFY(text);
            const QSize needed = text->sizeHint();
            QVERIFY2(tip->height() >= needed.height(),
                     qPrintable(QStringLiteral("%1: %2 < %3").arg(text->text()).arg(tip->height()).arg(needed.height())));
            ++shown;
            const QPointer<QWidget> shownTip(tip);
            QToolTip::hideText();
            QTRY_VERIFY(!shownTip || !shownTip->isVisible());
        }
        QVERIFY(shown > 0);
    }

    // While the Horizon tool is open the crop's "Constrain to image" box is
    // disabled but stays ticked, and is drawn ticked.
    void disabledConstrainBoxShowsItsTick()
    {
        IProcessEngine *engine = app()->processEngine();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        QTRY_VERIFY_WITH_TIMEOUT(!engine->isProcessingActive() && !w->uiLocker()->isApplied(), 20000);
        ui.dockWidgetSettings->show();
        QCheckBox *constrain = nullptr;
        for (QCheckBox *box : ui.settingsWidget->findChildren<QCheckBox *>()) {
            if (box->text() == QCoreApplication::translate("CCropSettings", "Constrain to image"))
                constrain = box;
        }
        QVERIFY(constrain);
        if (!constrain->isChecked()) {
            QVERIFY(constrain->isEnabled());
            constrain->click();
        }
        QVERIFY(constrain->isChecked());
        auto *horizon = ui.settingsWidget->findChild<QAbstractButton *>(QStringLiteral("horizonHTool"));
        QVERIFY(horizon);
        horizon->click();
        CCorrectionModuleHost *host = app()->correctionModuleHost();
        QCOMPARE(host->currentCorrectionId(), QStringLiteral("Horizon"));
        QTRY_VERIFY(!constrain->isEnabled());
        QVERIFY(constrain->isChecked());
        const QImage ticked = constrain->grab().toImage();
        {
            const QSignalBlocker blocker(constrain);
            constrain->setChecked(false);
        }
        const QImage unticked = constrain->grab().toImage();
        {
            const QSignalBlocker blocker(constrain);
            constrain->setChecked(true);
        }
        QVERIFY(ticked != unticked);
        QVERIFY(host->cancelCurrentCorrection());
        QTRY_COMPARE(host->currentCorrectionId(), QStringLiteral("Empty_Correction_ID"));
    }

    // The file dialog that "Open original image" opens from its own light
    // dialog keeps the labels readable on its dark background.
    void fileDialogLabelsAreReadable()
    {
        CMainWindow *w = window();
        CFileSelectionForExifDialog exif(w, COrvaneImageWrapperPtr());
        struct Inspect : QObject {
            QStringList dark;
            int seen = 0;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                auto *files = qobject_cast<QFileDialog *>(watched);
                if (!files || event->type() != QEvent::Show)
                    return false;
                ++seen;
                for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
                    auto *label = files->findChild<QLabel *>(QString::fromLatin1(name));
                    if (!label || qGray(label->palette().color(label->foregroundRole()).rgb()) < 128)
                        dark << QString::fromLatin1(name);
                }
                QTimer::singleShot(0, files, &QDialog::reject);
                return false;
            }
        } inspect;
        qApp->installEventFilter(&inspect);
        QVERIFY(QMetaObject::invokeMethod(&exif, "onLoadExifData"));
        qApp->removeEventFilter(&inspect);
        QCOMPARE(inspect.seen, 1);
        QVERIFY2(inspect.dark.isEmpty(), qPrintable(inspect.dark.join(QLatin1Char(' '))));
    }

    // A photograph in the before/after view, the dock with its six frames and
    // a tool pane open; then the same with the dock floating.
    void screenshots()
    {
        IProcessEngine *engine = app()->processEngine();
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        w->onViewDouble();
        ui.dockWidgetSettings->show();
        auto idle = [engine, w] { return !engine->isProcessingActive() && !w->uiLocker()->isApplied(); };
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        ui.actionFitToZoom->trigger();
        auto *tool = ui.settingsWidget->findChild<QAbstractButton *>(QStringLiteral("rectTool"));
        QVERIFY(tool);
        tool->click();
        QTest::qWait(1000);
        QTRY_VERIFY_WITH_TIMEOUT(idle(), 20000);
        QTest::qWait(300);
        QVERIFY(w->grab().save(screenshotPath(QStringLiteral("mainWindow-beforeAfter.png"))));

        ui.dockWidgetSettings->setFloating(true);
        ui.dockWidgetSettings->move(w->geometry().right() - 420, w->geometry().top() + 120);
        QTest::qWait(800);
        QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(
            screenshotPath(QStringLiteral("mainWindow-dockFloating.png"))));
        ui.dockWidgetSettings->setFloating(false);
        app()->correctionModuleHost()->cancelCurrentCorrection();

        ui.actionFull_Screen->trigger();
        if (QTest::qWaitFor([w] { return w->isFullScreen(); }, 3000)) {
            QTest::qWait(800);
            QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(
                screenshotPath(QStringLiteral("mainWindow-fullScreen.png"))));
            ui.actionFull_Screen->trigger();
            QTRY_VERIFY(!w->isFullScreen());
        }
    }

    // A language change keeps the picture sizes under the views.
    void imageSizeLabelsAfterALanguageChange()
    {
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("Path.jpg")));
        Ui_MainWindow &ui = window()->form();
        const QList<QLabel *> labels{ui.labelSingleSize, ui.labelDBeforeSize, ui.labelDAfterSize};
        QStringList shown;
        for (QLabel *label : labels)
            shown << label->text();
        QVERIFY2(!shown.contains(QString()), qPrintable(shown.join(QLatin1Char('|'))));
        CLanguageManager *languages = CLanguageManager::instance();
        const auto row = WindowTestSupport::languageRow;
        const auto back = qScopeGuard([&] { languages->changeLanguage(row(1033)); });
        QVERIFY(row(1031) >= 0);
        QVERIFY(languages->changeLanguage(row(1031)));
        QTRY_VERIFY(ui.menu_File->title() != QLatin1String("F&ile"));
        // The same sizes; only the unit may read otherwise.
        QStringList german;
        for (QLabel *label : labels)
            german << label->text();
        for (int i = 0; i < labels.size(); ++i)
            QVERIFY2(!german.at(i).isEmpty() && german.at(i).section(QLatin1Char(' '), 0, 2)
                                                    == shown.at(i).section(QLatin1Char(' '), 0, 2),
                     qPrintable(german.join(QLatin1Char('|')) + QStringLiteral(" after ") + shown.join(QLatin1Char('|'))));
    }

    // French re-applies the texts and widens the dock and its title to 339.
    void frenchInterface()
    {
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        CLanguageManager *languages = CLanguageManager::instance();
        languages->loadLanguages();
        int french = -1;
        for (int row = 0; row < languages->model()->rowCount(); ++row) {
            if (languages->model()->index(row, 1).data().toUInt() == 1036)
                french = row;
        }
        QVERIFY(french >= 0);
        QVERIFY(languages->changeLanguage(french));
        QTRY_COMPARE(ui.dockWidgetSettings->width(), 339);
        QCOMPARE(ui.dockWidgetSettings->titleBarWidget()->width(), 339);
        QCOMPARE(ui.scrollArea->minimumWidth(), 327);
        QCOMPARE(ui.scrollArea->maximumWidth(), 339);
        QCOMPARE(ui.settingsWidget->minimumWidth(), 327);
        QVERIFY(ui.menu_File->title() != QLatin1String("F&ile"));
        QVERIFY(ui.cancelButton->text() != QLatin1String("Cancel"));
        QTest::qWait(500);
        QVERIFY(w->grab().save(screenshotPath(QStringLiteral("mainWindow-french.png"))));

        int english = -1;
        for (int row = 0; row < languages->model()->rowCount(); ++row) {
            if (languages->model()->index(row, 1).data().toUInt() == 1033)
                english = row;
        }
        QVERIFY(languages->changeLanguage(english));
        QTRY_COMPARE(ui.dockWidgetSettings->width(), 324);
        QCOMPARE(ui.menu_File->title(), QStringLiteral("F&ile"));
    }
};

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--host-child") == 0) {
            // The child's own arguments, without the marker.
            std::vector<char *> args{argv[0]};
            for (int j = 1; j < argc; ++j) {
                if (j != i)
                    args.push_back(argv[j]);
            }
            args.push_back(nullptr);
            return hostModeChild(int(args.size()) - 1, args.data());
        }
    }
    // A message box that a run raises is dismissed and logged instead of
    // waiting for a click; one saying a photograph could not be opened still
    // fails the test (COpenErrorWatch).
    qputenv("LNVO3_TEST_DISMISS_DIALOGS", "1");
    // The application gets no test options: it would take them for files.
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    CApplication application(appArgc, appArgv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainWindow.moc"
