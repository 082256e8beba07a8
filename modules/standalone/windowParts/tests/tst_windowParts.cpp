// The main window's companions against a small window of the same object
// names: the interface locker, the before/after switcher, the top tool bar's
// buttons and tips, the page marker, the OpenGL viewport of the image views
// and the key forwarding to a focused editor.
#include "BeforeVsAfterSceneSwitcher.h"
#include "LNOpenGLViewport.h"
#include "MainWindowHelpers.h"
#include "MainWindowTopToolBar.h"
#include "MainWindowUiLocker.h"
#include "TriangleSignWidget.h"
#include "ViewTestSupport.h"

#include <CBaseGraphicsScene.h>
#include <CBeforeAfterView.h>
#include <CProgressLabel.h>
#include <DelayedCall.h>
#include <Settings.h>

#include <QtGui/QHelpEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

namespace {

// The parts of the main window the locker touches, by their object names.
struct LockedWindow
{
    // The locker finds the widgets by object name and the actions through the window's action list
    // and its direct children, so names and parents matter here more than the layout. Everything
    // hangs below `window`, which deletes it all when the struct goes.
    LockedWindow()
    {
        auto *central = new QWidget(&window);
        auto *layout = new QVBoxLayout(central);
        settingsWidget = new QWidget(central);
        settingsWidget->setObjectName(QStringLiteral("settingsWidget"));
        // Sits inside the settings widget, so that blocking takes the focus away from it.
        edit = new QLineEdit(settingsWidget);
        bottomWidget = new QWidget(central);
        bottomWidget->setObjectName(QStringLiteral("bottomWidget"));
        saveButton = new QPushButton(QStringLiteral("Save"), bottomWidget);
        toolPane = new QWidget(central);
        toolPane->setObjectName(QStringLiteral("correctionToolPane"));
        layout->addWidget(settingsWidget);
        layout->addWidget(bottomWidget);
        layout->addWidget(toolPane);
        window.setCentralWidget(central);
        menuBar = new QMenuBar(&window);
        menuBar->setObjectName(QStringLiteral("menuBar"));
        window.setMenuBar(menuBar);
        menu = menuBar->addMenu(QStringLiteral("File"));
        toolBar = new CMainWindowTopToolBar(&window);
        toolBar->setObjectName(QStringLiteral("toolBar"));
        window.addToolBar(toolBar);
        for (const char *name : {"actionSave", "actionRotate_Left", "actionUndo", "actionRedo", "actionFitToZoom"}) {
            // With the window as parent and addAction() below, the locker meets each of these
            // actions twice, in the action list and among the children. It must handle them once:
            // a second pass would store the state "disabled" that the first pass has just set, and
            // the unblock would leave the action off.
            auto *action = new QAction(QLatin1String(name), &window);
            action->setObjectName(QLatin1String(name));
            window.addAction(action);
            menu->addAction(action);
            actions.insert(QLatin1String(name), action);
        }
        // Owned by the window and shown only in its menu, as the form makes most.
        auto *rotate = new QAction(QStringLiteral("Rotate Right"), &window);
        rotate->setObjectName(QStringLiteral("actionRotate_Right"));
        menu->addAction(rotate);
        actions.insert(rotate->objectName(), rotate);
        QObject::connect(saveButton, &QPushButton::clicked, actions.value("actionSave"), &QAction::trigger);
    }

    // The widgets that the locker looks up by name. A name added to its list is covered by these
    // tests only when it gets a widget here too.
    QList<QWidget *> lockedWidgets() const { return {settingsWidget, menuBar, toolBar, bottomWidget, toolPane}; }
    // An unknown name gives null, so a new test must use one of the names inserted in the
    // constructor.
    QAction *action(const char *name) const { return actions.value(QLatin1String(name)); }

    QMainWindow window;
    QWidget *settingsWidget;
    QLineEdit *edit;
    QWidget *bottomWidget;
    QPushButton *saveButton;
    QWidget *toolPane;
    QMenuBar *menuBar;
    QMenu *menu;
    CMainWindowTopToolBar *toolBar;
    QMap<QString, QAction *> actions;
};

// The event goes to the application object itself, so it reaches the filters installed there
// whatever widget has the focus. sendEvent() delivers before it returns, which lets a test check
// the outcome on the next line and keeps the event on the stack.
void sendKey(QEvent::Type type, int key, bool autoRepeat = false)
{
    QKeyEvent event(type, key, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
}

// Counts paints instead of drawing. How many paints one event causes is not fixed, so the tests
// compare the counter with an earlier reading and never with an exact total.
class CCountingViewport : public CLNOpenGLViewport
{
public:
    using CLNOpenGLViewport::CLNOpenGLViewport;
    int paints = 0;

protected:
    void paintGL() override { ++paints; }
};

} // namespace

class TestWindowParts : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, so the application object has its engine before a view is
    // built.
    void initTestCase() { TestApplication::instance()->engine = &m_engine; }
    // Runs after each test function and after each data row, so a dock layout written by one row
    // cannot be restored by the next.
    void cleanup()
    {
        ORVANE_NAMESPACE::CSettings settings;
        for (const char *key : {"app_floatingdockWidgetSettings", "app_posdockWidgetSettings",
                                "app_settingWidgetVisible", "app_floatingWidgetVisible", "OrvaneMainWindowState"})
            settings.remove(QLatin1String(key));
    }

    // --- interface locker ---

    void blockAndUnblockWithoutWaitChangeNothing()
    {
        LockedWindow w;
        // One action starts disabled, so that both starting states are watched for a change.
        w.action("actionRotate_Left")->setEnabled(false);
        QList<QSignalSpy *> spies;
        // The spies are connected before the locker exists, so a change made by its constructor
        // would be counted as well.
        for (QAction *action : w.actions)
            spies.append(new QSignalSpy(action, &QAction::changed));
        CMainWindowUiLocker locker(&w.window);
        locker.block();
        // The block is still waiting for its 800 ms, so this call brings the count back to 0,
        // drops the waiting call and finds nothing applied that it would have to undo.
        locker.unblock();
        // Nothing is left pending that could block later.
        QVERIFY(!CDelayedCall::isActive(&locker, "updateBlockingState"));
        // Delivers what is already posted but does not wait for the 800 ms; a call still waiting
        // is what the check above rules out.
        QCoreApplication::processEvents();
        for (QSignalSpy *spy : spies)
            QCOMPARE(spy->count(), 0);
        qDeleteAll(spies);
        QVERIFY(w.settingsWidget->isEnabled());
        QVERIFY(!locker.isApplied());
    }

    // Undo and Redo start in different states, so the test sees that the locker neither disables
    // the one nor enables the other, both while blocked and afterwards.
    void blockedStateCoversTheWindow()
    {
        LockedWindow w;
        w.action("actionUndo")->setEnabled(true);
        w.action("actionRedo")->setEnabled(false);
        CMainWindowUiLocker locker(&w.window);
        locker.block(false);
        QVERIFY(locker.isApplied());
        for (QWidget *widget : w.lockedWidgets())
            QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
        // The locker does not know this button; it is disabled because its parent, the bottom
        // widget, is.
        QVERIFY(!w.saveButton->isEnabled());
        QVERIFY(!w.action("actionSave")->isEnabled());
        // This action was never added to the window with addAction(), so it shows that the actions
        // the window merely owns are locked too.
        QVERIFY(!w.action("actionRotate_Right")->isEnabled());
        QVERIFY(w.action("actionUndo")->isEnabled());
        QVERIFY(!w.action("actionRedo")->isEnabled());
        locker.unblock(false);
        QVERIFY(!locker.isApplied());
        for (QWidget *widget : w.lockedWidgets())
            QVERIFY(widget->isEnabled());
        QVERIFY(w.action("actionSave")->isEnabled());
        QVERIFY(w.action("actionRotate_Right")->isEnabled());
        QVERIFY(w.action("actionUndo")->isEnabled());
        QVERIFY(!w.action("actionRedo")->isEnabled());
        // The stored state has to be gone after the unblock: setting an invalid QVariant removes a
        // dynamic property.
        QVERIFY(!w.action("actionSave")->property("previousEnabledState").isValid());
    }

    // The count goes 1, 2, 3 and back to 2 and 1 without scheduling anything. Only the unblock
    // that reaches 0 starts the 200 ms wait, and the state stays applied until that has run.
    void nestedBlocksNeedEveryUnblock()
    {
        LockedWindow w;
        CMainWindowUiLocker locker(&w.window);
        locker.block(false);
        locker.block();
        locker.block();
        locker.unblock();
        locker.unblock();
        QVERIFY(!CDelayedCall::isActive(&locker, "updateBlockingState"));
        QVERIFY(locker.isApplied());
        locker.unblock();
        QVERIFY(CDelayedCall::isActive(&locker, "updateBlockingState"));
        // Polls while the event loop runs, which the delayed call needs in order to fire.
        QTRY_VERIFY(!locker.isApplied());
        QVERIFY(w.action("actionSave")->isEnabled());
        // A block while the release is pending keeps the window blocked.
        locker.block(false);
        // The count reaches 0 and the release is scheduled; the next block makes it 1 again and
        // drops the scheduled call. As the state is still applied, nothing is disabled a second
        // time and the stored action states survive.
        locker.unblock();
        locker.block();
        QVERIFY(!CDelayedCall::isActive(&locker, "updateBlockingState"));
        QVERIFY(locker.isApplied());
        locker.unblock(false);
        QVERIFY(!locker.isApplied());
        // More unblocks than blocks do nothing.
        locker.unblock(false);
        // The count is unsigned: taking 1 from 0 would wrap to a huge number, and the next block
        // would then not be seen as the first one.
        QCOMPARE(locker.blockCount(), quint64(0));
        QVERIFY(!locker.isApplied());
    }

    // "before" is the state of Save ahead of the block, "during" what happens to it while blocked,
    // "after" the state expected once the block is lifted.
    void enabledStatesAfterTheBlock_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<int>("during"); // 0 nothing, 1 other code enables, 2 window rule disables, 3 rule enables
        QTest::addColumn<bool>("after");
        QTest::newRow("disabled stays disabled") << false << 0 << false;
        QTest::newRow("enabled stays enabled") << true << 0 << true;
        // The direct setEnabled(true) disagrees with the stored "false", so onActionChanged()
        // drops the stored state. The unblock finds none and enables the action.
        QTest::newRow("enabled by other code") << false << 1 << true;
        // The window's rules disabled an action the locker had disabled
        // already (Save or Rotate while a tool opened): no change signal.
        QTest::newRow("rule disables an enabled action") << true << 2 << false;
        // Here the stored state turns from false to true while the action itself stays disabled;
        // the unblock then enables it.
        QTest::newRow("rule enables a disabled action") << false << 3 << true;
    }
    void enabledStatesAfterTheBlock()
    {
        QFETCH(bool, before);
        QFETCH(int, during);
        QFETCH(bool, after);
        LockedWindow w;
        QAction *save = w.action("actionSave");
        save->setEnabled(before);
        CMainWindowUiLocker locker(&w.window);
        locker.block(false);
        QVERIFY(!save->isEnabled());
        if (during == 1)
            save->setEnabled(true);
        else if (during >= 2)
            CMainWindowUiLocker::setActionEnabled(&locker, save, during == 3);
        // Only a direct setEnabled() shows during the block. The decision of a window rule is kept
        // for the unblock, so in the rows with 2 and 3 the action is still disabled here.
        QCOMPARE(save->isEnabled(), during == 1);
        locker.unblock(false);
        QCOMPARE(save->isEnabled(), after);
        // Without a block the rule applies at once.
        CMainWindowUiLocker::setActionEnabled(&locker, save, !after);
        QCOMPARE(save->isEnabled(), !after);
        // Without a locker the state is set directly, which serves a window that has not created
        // one.
        CMainWindowUiLocker::setActionEnabled(nullptr, save, after);
        QCOMPARE(save->isEnabled(), after);
    }

    void unblockClosesMenusAndGivesTheFocusBack()
    {
        LockedWindow w;
        w.window.resize(400, 300);
        w.window.show();
        w.window.activateWindow();
        // A widget has the focus only in the active window, so the checks below mean nothing
        // before this.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.edit->setFocus();
        QTRY_VERIFY(w.edit->hasFocus());
        CMainWindowUiLocker locker(&w.window);
        // The locker remembers the focus widget before it disables anything. Disabling the
        // settings widget then takes the focus from the line edit inside it.
        locker.block(false);
        QVERIFY(!w.edit->hasFocus());
        // The menu is a popup window of its own, so it can be opened although the menu bar is
        // disabled.
        w.menu->popup(w.window.mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(w.menu->isVisible());
        // Lifting the block first enables the widgets, then hides the menus of the bar, then
        // activates the window and sets the focus. The remembered line edit gets it because it is
        // enabled and visible again by then.
        locker.unblock(false);
        QTRY_VERIFY(!w.menu->isVisible());
        QTRY_VERIFY(w.edit->hasFocus());
    }

    void destroyingABlockedLockerRestores()
    {
        LockedWindow w;
        {
            // The inner scope ends the locker while the window lives on. Its destructor sets the
            // count to 0 and lifts the state at once, since a delayed call would come too late for
            // an object that is going.
            CMainWindowUiLocker locker(&w.window);
            locker.block(false);
            QVERIFY(!w.settingsWidget->isEnabled());
        }
        QVERIFY(w.settingsWidget->isEnabled());
        QVERIFY(w.action("actionSave")->isEnabled());
    }

    // --- before/after switcher ---

    void switcherFollowsTheHeldKey_data()
    {
        // Each row sends one event while the "before" scene is shown; "stillBefore" tells whether
        // the view must go on showing it.
        QTest::addColumn<int>("endType");
        QTest::addColumn<int>("endKey");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("stillBefore");
        QTest::newRow("release of D") << int(QEvent::KeyRelease) << int(Qt::Key_D) << false << false;
        // A key held down produces repeated releases and presses. They must not count as letting
        // go, or the view would flicker between the scenes.
        QTest::newRow("auto-repeated release") << int(QEvent::KeyRelease) << int(Qt::Key_D) << true << true;
        QTest::newRow("auto-repeated D press") << int(QEvent::KeyPress) << int(Qt::Key_D) << true << true;
        // A press of a key other than the switcher's ends the comparison as well.
        QTest::newRow("another key") << int(QEvent::KeyPress) << int(Qt::Key_A) << false << false;
    }
    void switcherFollowsTheHeldKey()
    {
        QFETCH(int, endType);
        QFETCH(int, endKey);
        QFETCH(bool, autoRepeat);
        QFETCH(bool, stillBefore);
        PairFixture f(&m_engine);
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        // The switcher gets the address of this pointer, not the view itself. The pointer is
        // declared before the switcher and so outlives it.
        CBeforeAfterView *current = &f.view;
        QObject button;
        CBeforeVsAfterSceneSwitcher switcher(&button, QKeySequence(QStringLiteral("D")), &current);
        QSignalSpy changed(&switcher, &CBeforeVsAfterSceneSwitcher::sceneChanged);
        switcher.switchScene(true);
        QVERIFY(f.view.isShowingOtherScene());
        QVERIFY(f.view.switcherFlag());
        switcher.switchScene(true); // a second time: nothing
        QCOMPARE(changed.count(), 1);
        sendKey(QEvent::Type(endType), endKey, autoRepeat);
        QCOMPARE(switcher.showsBefore(), stillBefore);
        QCOMPARE(f.view.isShowingOtherScene(), stillBefore);
        QCOMPARE(f.view.switcherFlag(), stillBefore);
        // One signal for the change to "before", and a second one only when the event has ended
        // it.
        QCOMPARE(changed.count(), stillBefore ? 1 : 2);
        if (!stillBefore)
            QCOMPARE(changed.last().at(0).toBool(), false);
        // Once back, keys pass unseen.
        sendKey(QEvent::KeyRelease, Qt::Key_D);
        // Both kinds of row end at 2: where the scene was still "before", this release is the real
        // end and adds the second signal; where it had ended already, the release adds none.
        QCOMPARE(changed.count(), 2);
    }

    void switcherWithoutViewKeepsItsState()
    {
        // With no current view the switcher must still keep its own state and report it, since the
        // pointer may be null at the time a key is held.
        CBeforeAfterView *current = nullptr;
        QObject button;
        CBeforeVsAfterSceneSwitcher switcher(&button, QKeySequence(QStringLiteral("D")), &current);
        QSignalSpy changed(&switcher, &CBeforeVsAfterSceneSwitcher::sceneChanged);
        switcher.switchFromAfterToBefore();
        QVERIFY(switcher.showsBefore());
        sendKey(QEvent::KeyRelease, Qt::Key_D);
        QVERIFY(!switcher.showsBefore());
        switcher.switchFromBeforeToAfter();
        // One signal for going to "before" and one for the release. The last call finds the state
        // already back and adds none.
        QCOMPARE(changed.count(), 2);
    }

    // --- top tool bar ---

    void toolbarTips_data()
    {
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("expected");
        // The blanks go first, then " (Ctrl+O)" is added, and the mnemonic "&" is removed last.
        QTest::newRow("shortcut appended") << " &Open Image " << "Ctrl+O" << "" << "Open Image (Ctrl+O)";
        QTest::newRow("no shortcut") << "&Open Image" << "" << "" << "Open Image";
        QTest::newRow("doubled ampersand") << "Save && Close" << "Ctrl+W" << "" << "Save & Close (Ctrl+W)";
        // Nothing follows this "&", so it cannot mark a mnemonic and is kept.
        QTest::newRow("trailing ampersand") << "Drag &" << "" << "" << "Drag &";
        // The mask replaces what stands inside the parentheses; the parentheses themselves come
        // from the function.
        QTest::newRow("mask") << "Zoom" << "Ctrl+0" << "press %1" << "Zoom (press Ctrl+0)";
        // A shortcut alone makes no tooltip: without a text the result stays empty.
        QTest::newRow("empty tip") << "" << "Ctrl+0" << "" << "";
        QTest::newRow("mnemonic group") << QString::fromUtf8("名前を付けて保存(&A)") << "Ctrl+S" << ""
                                        << QString::fromUtf8("名前を付けて保存 (Ctrl+S)");
        QTest::newRow("mnemonic group after a blank") << "Save (&S) now" << "" << "" << "Save now";
        // The character after "(&" is another "&", so this is no mnemonic group; the pair then
        // becomes a single "&".
        QTest::newRow("parenthesised doubled ampersand") << "Drag (&&) drop" << "" << "" << "Drag (&) drop";
        // The fourth character is "r" and not ")", so the parentheses stay and just the "&" goes.
        QTest::newRow("ampersand in longer parentheses") << "Drag (&Drop)" << "" << "" << "Drag (Drop)";
    }
    void toolbarTips()
    {
        QFETCH(QString, tip);
        QFETCH(QString, keys);
        QFETCH(QString, mask);
        QFETCH(QString, expected);
        QCOMPARE(formatToolbarTip(tip, QKeySequence(keys), mask), expected);
    }

    // An action without a tooltip of its own shows its text: QAction gives it
    // with every "&" gone, so "(&A)" must not come back as "(A)".
    void toolbarTipOfAnActionWithoutATooltip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("expected");
        // QAction answers "(A)" here. The tip equals the one derived from the text, so it is built
        // again from the text, where "(&A)" is still recognised and removed whole.
        QTest::newRow("Japanese text") << QString::fromUtf8("名前を付けて保存(&A)...") << ""
                                       << QString::fromUtf8("名前を付けて保存 (Ctrl+S)");
        QTest::newRow("English text") << "Save &As..." << "" << "Save As (Ctrl+S)";
        // The tooltip differs from the derived one and is taken as it is, with its "(A)".
        QTest::newRow("own tooltip") << QString::fromUtf8("名前を付けて保存(&A)...") << "Save it (A)"
                                     << "Save it (A) (Ctrl+S)";
    }
    void toolbarTipOfAnActionWithoutATooltip()
    {
        QFETCH(QString, text);
        QFETCH(QString, tip);
        QFETCH(QString, expected);
        QAction action(text, nullptr);
        action.setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
        if (!tip.isEmpty())
            action.setToolTip(tip);
        QCOMPARE(toolbarTipText(&action), expected);
    }

    void toolbarButtonsAreNamedAndTextless()
    {
        // The actions have no parent and are declared after the bar, so they are destroyed before
        // it and take themselves off it.
        CMainWindowTopToolBar bar;
        QAction open(QStringLiteral("&Open"), nullptr);
        open.setObjectName(QStringLiteral("action_Open"));
        open.setToolTip(QStringLiteral("&Open Image"));
        open.setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
        open.setProperty("addShortcutForToolbarTip", true);
        // Has neither an object name nor the property, so its button must stay unnamed and show
        // the plain tip without the shortcut.
        QAction plain(QStringLiteral("Plain"), nullptr);
        plain.setToolTip(QStringLiteral("Plain tip"));
        plain.setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
        bar.addAction(&open);
        bar.addAction(&plain);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        auto *button = qobject_cast<QToolButton *>(bar.widgetForAction(&open));
        QVERIFY(button);
        QCOMPARE(button->objectName(), QStringLiteral("action_Open_button"));
        QVERIFY(button->text().isEmpty());
        // The change is sent to the bar and to the button, and either would bring the text back:
        // actionEvent() clears it on the one path, eventFilter() on the other.
        open.setText(QStringLiteral("&Ouvrir"));
        QVERIFY(button->text().isEmpty());
        QCOMPARE(bar.widgetForAction(&plain)->objectName(), QString());

        // Sent by hand in place of hovering. The filter reads the global position from the event
        // to place the tip.
        QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(button, &tip);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Open Image (Ctrl+O)"));
        QToolTip::hideText();
        QWidget *plainButton = bar.widgetForAction(&plain);
        QHelpEvent plainTip(QEvent::ToolTip, QPoint(2, 2), plainButton->mapToGlobal(QPoint(2, 2)));
        // The filter lets this one pass, and the button itself then shows the action's tooltip.
        QCoreApplication::sendEvent(plainButton, &plainTip);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Plain tip"));
        QToolTip::hideText();

        // A removed action's button is no longer filtered before it goes.
        QPointer<QWidget> gone = button;
        bar.removeAction(&open);
        // The QPointer turns null when the button is destroyed; waiting lets a deferred deletion
        // run in the event loop.
        QTRY_VERIFY(!gone);
    }

    // --- page marker ---

    void pageMarkerOutlinesOnlyTheSlantedSides()
    {
        CTriangleSignWidget marker;
        QCOMPARE(marker.size(), QSize(10, 18));
        QImage image(marker.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // With DrawChildren alone the window background is left out, so pixels outside the
        // triangle keep the transparent fill.
        marker.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // Far enough inside that the outline does not reach it, so it has the exact fill colour
        // even at the right edge.
        QCOMPARE(image.pixelColor(9, 9), QColor(0x1b, 0x1b, 0x1b));
        // On this row the slanted side is still near the right edge, so a pixel at the left lies
        // well outside the triangle.
        QCOMPARE(image.pixelColor(0, 1).alpha(), 0);
        // The tip at the middle of the left edge carries the outline.
        QVERIFY(image.pixelColor(0, 9).red() > 0x1b);
    }

    // --- OpenGL viewport ---

    void viewsGetOneViewportByTheRule_data()
    {
        QTest::addColumn<bool>("openGL");
        QTest::newRow("raster") << false;
        QTest::newRow("OpenGL") << true;
    }
    void viewsGetOneViewportByTheRule()
    {
        QFETCH(bool, openGL);
        // Read by the rule only; the program sets it before the application exists.
        QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, openGL);
        // A failed check returns from the function at once; the guard resets the attribute then
        // too, so the later tests do not run with it.
        auto restore = qScopeGuard([] { QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, false); });
        CBaseGraphicsScene scene(false);
        CBaseGraphicsView view;
        QCOMPARE(CLNOpenGLViewport::installOn(&view), openGL);
        QWidget *viewport = view.viewport();
        // A second call must give the same answer and keep the viewport it finds, so callers need
        // not remember whether they have called it.
        QCOMPARE(CLNOpenGLViewport::installOn(&view), openGL);
        QCOMPARE(view.viewport(), viewport);
        QCOMPARE(view.findChildren<QOpenGLWidget *>().size(), openGL ? 1 : 0);
        // Replacing a viewport deletes the old one with its children, so the label has to move to
        // the new one.
        QCOMPARE(view.progressLabel()->parentWidget(), view.viewport());
        QVERIFY(ViewTest::showsRedResult(&m_engine, &view, &scene));
    }

    void viewportRepaintsWithItsView()
    {
        // No layout ties the two widgets, so a resize of the view can cause a repaint only because
        // the viewport watches its parent.
        QWidget view;
        auto *viewport = new CCountingViewport(&view);
        viewport->resize(100, 100);
        view.resize(100, 100);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The first paint must be over before the counter is read, or it would pass for the effect
        // of the resize.
        QTRY_VERIFY(viewport->paints > 0);
        // The view's own resize repaints the surface.
        int before = viewport->paints;
        view.resize(200, 150);
        QTRY_VERIFY(viewport->paints > before);
        before = viewport->paints;
        // Hiding and showing the parent must bring a fresh paint as well, not just a change of
        // size.
        view.hide();
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(viewport->paints > before);

        // After a move to another parent the old one is no longer watched.
        QWidget other;
        other.resize(100, 100);
        viewport->setParent(&other);
        // setParent() hides a widget, so it has to be shown again.
        viewport->show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        // A repaint still waiting from the move would raise the counter later and be blamed on the
        // old parent, so it has to run out before the reading.
        QTRY_VERIFY(!CDelayedCall::isActive(viewport, "update"));
        QCoreApplication::processEvents();
        before = viewport->paints;
        view.resize(120, 120);
        QCoreApplication::processEvents();
        // The old parent's resize must leave the counter alone; the events were processed just
        // before, so that a wrong repaint would have had its chance.
        QCOMPARE(viewport->paints, before);
        other.resize(140, 140);
        QTRY_VERIFY(viewport->paints > before);
    }

    // --- dock layout ---

    void floatingDockComesBackWhereAScreenShowsIt_data()
    {
        // Distance from the stored point down to the last usable row of the screen.
        QTest::addColumn<int>("roomBelowTop"); // A.bottom() - y; -1: a point on no screen
        QTest::addColumn<bool>("dockedVisible");
        QTest::addColumn<bool>("floating");
        // The boundary pair: 24 pixels are just enough for the dock to come back floating, 23 make
        // it dock.
        QTest::newRow("24 above the bottom") << 24 << true << true;
        QTest::newRow("23 above the bottom") << 23 << true << false;
        QTest::newRow("screen gone, shown") << -1 << true << false;
        // Docked again, the dock follows the visibility stored for docked ones, here hidden.
        QTest::newRow("screen gone, hidden") << -1 << false << false;
    }
    void floatingDockComesBackWhereAScreenShowsIt()
    {
        QFETCH(int, roomBelowTop);
        QFETCH(bool, dockedVisible);
        QFETCH(bool, floating);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The negative value stands for a monitor that has been unplugged: the point lies far from
        // where a screen normally is.
        const QPoint pos = roomBelowTop < 0 ? QPoint(-30000, -30000)
                                            : QPoint(area.left() + 100, area.bottom() - roomBelowTop);
        {
            // The scope ends this settings object before the restore reads the values.
            ORVANE_NAMESPACE::CSettings settings;
            settings.setValue(QStringLiteral("app_floatingdockWidgetSettings"), true);
            settings.setValue(QStringLiteral("app_posdockWidgetSettings"), pos);
            settings.setValue(QStringLiteral("app_settingWidgetVisible"), dockedVisible);
            // True in each row, so the hidden row proves that a dock which comes back docked does
            // not take this value.
            settings.setValue(QStringLiteral("app_floatingWidgetVisible"), true);
        }
        QMainWindow window;
        auto *dock = new QDockWidget(&window);
        dock->setObjectName(QStringLiteral("dockWidgetSettings"));
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
        window.show();
        restoreDockWidgetsState(&window, {dock});
        QCOMPARE(dock->isFloating(), floating);
        if (floating)
            QCOMPARE(dock->pos(), pos);
        else
            QCOMPARE(dock->isVisible(), dockedVisible);
        QCOMPARE(dockedDockWidgets({dock}).size(), floating ? 0 : 1);
    }

    void savingAFloatingDock()
    {
        QMainWindow window;
        auto *dock = new QDockWidget(&window);
        dock->setObjectName(QStringLiteral("dockWidgetSettings"));
        window.addDockWidget(Qt::RightDockWidgetArea, dock);
        window.show();
        // Floating first, then moving: a docked dock is placed by the window's layout.
        dock->setFloating(true);
        dock->move(200, 150);
        dock->show();
        saveDockWidgetsState({dock});
        ORVANE_NAMESPACE::CSettings settings;
        QCOMPARE(settings.value(QStringLiteral("app_floatingdockWidgetSettings")).toBool(), true);
        // Compared with the real position and not with (200, 150), because a window manager may
        // shift the window.
        QCOMPARE(settings.value(QStringLiteral("app_posdockWidgetSettings")).toPoint(), dock->pos());
        // No dock is docked, so none of the docked ones can be visible; the floating one is
        // counted by the next key.
        QCOMPARE(settings.value(QStringLiteral("app_settingWidgetVisible")).toBool(), false);
        QCOMPARE(settings.value(QStringLiteral("app_floatingWidgetVisible")).toBool(), true);
        // An order record of no entries: a big-endian count of 0.
        QCOMPARE(settings.value(QStringLiteral("OrvaneMainWindowState")).toByteArray(), QByteArray(4, '\0'));
    }

    void dockOrderRecordRestacksDockedDocks_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QStringList>("order"); // top to bottom afterwards
        QByteArray saved;
        {
            QDataStream stream(&saved, QIODevice::WriteOnly);
            // The record maps a vertical position to a dock name, and the map sorts by position:
            // "second" at 10 comes above "first" at 400. "nowhere" belongs to no dock and must be
            // passed over.
            stream << QMap<int, QString>{{10, QStringLiteral("second")}, {400, QStringLiteral("first")},
                                         {700, QStringLiteral("nowhere")}};
        }
        QTest::newRow("saved order") << saved << QStringList{"second", "first"};
        QTest::newRow("empty record") << QByteArray() << QStringList{"first", "second"};
        // The cut goes through the last string written, so the record cannot be read whole and the
        // docks must stay as they were.
        QTest::newRow("truncated record") << saved.left(saved.size() - 3) << QStringList{"first", "second"};
    }
    void dockOrderRecordRestacksDockedDocks()
    {
        QFETCH(QByteArray, record);
        QFETCH(QStringList, order);
        ORVANE_NAMESPACE::CSettings().setValue(QStringLiteral("OrvaneMainWindowState"), record);
        QMainWindow window;
        window.setCentralWidget(new QWidget(&window));
        QList<QDockWidget *> docks;
        for (const char *name : {"first", "second"}) {
            auto *dock = new QDockWidget(QLatin1String(name), &window);
            dock->setObjectName(QLatin1String(name));
            dock->setWidget(new QWidget(dock));
            // Docks added to the same area are stacked in the order of adding, so "first" starts
            // above "second".
            window.addDockWidget(Qt::RightDockWidgetArea, dock);
            docks.append(dock);
        }
        window.resize(600, 500);
        window.show();
        // The positions compared below are real only once the window has been laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        restoreDockWidgetsState(&window, docks);
        // Reads the order from where the docks are on the screen, not from any list that the
        // restore works with.
        const auto topToBottom = [&docks] {
            QList<QDockWidget *> byY = docks;
            std::sort(byY.begin(), byY.end(), [](QDockWidget *a, QDockWidget *b) { return a->y() < b->y(); });
            QStringList names;
            for (QDockWidget *dock : byY)
                names << dock->objectName();
            return names;
        };
        // The layout may move the docks a little later, so the order is polled.
        QTRY_COMPARE(topToBottom(), order);
    }

    void fullScreenButtonSitsInTheVisibleBar()
    {
        QWidget window;
        auto *toolBar = new QWidget(&window);
        toolBar->setGeometry(0, 0, 300, 40);
        auto *browserBar = new QWidget(&window);
        browserBar->setGeometry(0, 50, 200, 30);
        auto *button = new QWidget(&window);
        button->resize(20, 20);
        // The choice between the bars goes by their visibility, and a child is visible only in a
        // shown window.
        window.show();
        placeFullScreenButton(button, toolBar, browserBar);
        QCOMPARE(button->parentWidget(), toolBar);
        // The position counts from the bar, which is now the parent: (277, 17) in a bar of 300 x
        // 40.
        QCOMPARE(button->pos(), QPoint(300 - 20 - 3, 40 - 20 - 3));
        toolBar->hide();
        placeFullScreenButton(button, toolBar, browserBar);
        QCOMPARE(button->parentWidget(), browserBar);
        // In the bar of 200 x 30 the same rule gives (177, 7).
        QCOMPARE(button->pos(), QPoint(200 - 20 - 3, 30 - 20 - 3));
        browserBar->hide();
        placeFullScreenButton(button, toolBar, browserBar);
        // With both bars hidden the call changes nothing, so the button stays in the bar it was in
        // last.
        QCOMPARE(button->parentWidget(), browserBar);
    }

    // --- key forwarding ---

    void enterGoesToAFocusedEditor_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("used");
        QTest::newRow("line edit, Enter") << "lineEdit" << int(Qt::Key_Enter) << true;
        // A closed list has its choice made: the window's Return applies the
        // tool. A list's field being typed in takes it as its commit.
        QTest::newRow("combo box, Return") << "comboBox" << int(Qt::Key_Return) << false;
        QTest::newRow("editable combo box, Return") << "editableComboBox" << int(Qt::Key_Return) << true;
        // The slider ignores Enter: the window's Enter applies the tool.
        QTest::newRow("slider, Enter") << "slider" << int(Qt::Key_Enter) << false;
        QTest::newRow("slider, Right") << "slider" << int(Qt::Key_Right) << true;
        // A push button is no editor, so the key is not offered to it although it has the focus.
        QTest::newRow("button, Enter") << "button" << int(Qt::Key_Enter) << false;
        QTest::newRow("line edit, Left") << "lineEdit" << int(Qt::Key_Left) << true;
        // The empty name finds no widget in the map below, so the window itself gets the focus.
        QTest::newRow("nothing focused") << "" << int(Qt::Key_Enter) << false;
    }
    void enterGoesToAFocusedEditor()
    {
        QFETCH(QString, editor);
        QFETCH(int, key);
        QFETCH(bool, used);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *lineEdit = new QLineEdit(QStringLiteral("text"), &window);
        auto *comboBox = new QComboBox(&window);
        comboBox->addItems({QStringLiteral("a"), QStringLiteral("b")});
        auto *editableComboBox = new QComboBox(&window);
        editableComboBox->setEditable(true);
        editableComboBox->addItems({QStringLiteral("a"), QStringLiteral("b")});
        auto *slider = new QSlider(Qt::Horizontal, &window);
        auto *button = new QPushButton(QStringLiteral("b"), &window);
        for (QWidget *w : QList<QWidget *>{lineEdit, comboBox, editableComboBox, slider, button})
            layout->addWidget(w);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QMap<QString, QWidget *> byName{
            {"lineEdit", lineEdit}, {"comboBox", comboBox}, {"editableComboBox", editableComboBox}, {"slider", slider}, {"button", button}};
        if (QWidget *target = byName.value(editor)) {
            target->setFocus();
            QTRY_VERIFY(target->hasFocus());
        } else {
            window.setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), &window);
        }
        QCOMPARE(forwardKeyToFocusedEditor(key, &window), used);
        // Without a window the answer is false for every row, whatever has the focus.
        QVERIFY(!forwardKeyToFocusedEditor(key, nullptr));
        // The shortened name matches "comboBox" and "editableComboBox" alike: after either the
        // window must have the focus back, also when the key was not used.
        if (editor.endsWith("omboBox"))
            QTRY_COMPARE(QApplication::focusWidget(), &window);
    }

private:
    // Shared by the tests that show images; as a member it outlives the views and scenes they
    // create locally.
    FakeEngine m_engine;
};

LNVO3_VIEW_TEST_MAIN(TestWindowParts)
#include "tst_windowParts.moc"
