/*
 * Runs the macOS window, cursor, menu bar, screen and process helpers against real widgets and a
 * real child process, so it needs a desktop session in which windows can be shown and activated.
 * Tests that need a window build it on the stack, wait until it is exposed or active, and then
 * call the helpers, mostly with its winId(). Changes that the window system completes later are
 * polled with the QTRY_ macros, while results due at once are compared directly. Two local
 * recorders keep what comes back: the full-screen callbacks and the hover events of a widget.
 */
#include "MacOSFunctions.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMainWindow>

namespace {

// Keeps the callbacks in order of arrival, so one list comparison checks both which ones came and
// their sequence.
struct CRecordingHandler : CWindowFullScreenModeSwitchHandler_Abstract
{
    void onEnteredFullScreenMode() override { events << QStringLiteral("entered"); }
    void onExitedFullScreenMode() override { events << QStringLiteral("exited"); }
    QStringList events;
};

class CEventRecorder : public QWidget
{
public:
    QList<QEvent::Type> types;

protected:
    bool event(QEvent *event) override
    {
        // Other events, such as paint or activation, are left out, since they would upset the
        // exact list comparisons in hoverFlick. Recorded events still go on to QWidget.
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave || event->type() == QEvent::MouseMove)
            types << event->type();
        return QWidget::event(event);
    }
};

} // namespace

class TestMacOSFunctions : public QObject
{
    Q_OBJECT
private slots:
    void nullHandlesDoNothing()
    {
        MacOSMinimizeWindow(0);
        MacOSDeminituarize(0);
        MacOSToggleFullScreenMode(0);
        MacOSSetClosingWindowEnabled(0, false);
        MacOSBringToTop(0, true);
        MacOSBringToBottom(0, false);
        MacOSSetBehaviorForExpose(0);
        MacOSSetFullscreenCapable(0, nullptr);
        QVERIFY(!MacOSIsFullScreenMode(0));
        // Starts as true so that the check below proves the call wrote false and did not just
        // leave the variable alone.
        bool found = true;
        QCOMPARE(MacOSGetDisplayID(0, found), 0u);
        QVERIFY(!found);
        found = true;
        QCOMPARE(MacOSGetDisplayID(0x7fffffff, found), 0u); // no widget of this process
        QVERIFY(!found);
    }

    void displayOfAShownWindow()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        bool found = false;
        // The id is 0 here, the same value as for the failed lookups above, so only the found flag
        // tells the two cases apart.
        QCOMPARE(MacOSGetDisplayID(window.winId(), found), 0u);
        QVERIFY(found);
    }

    void onlyTheLastWindowReportsFullScreenChanges()
    {
        QWidget first, second;
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        CRecordingHandler firstHandler, secondHandler;
        MacOSSetFullscreenCapable(first.winId(), &firstHandler);
        // This registration takes the place of the first one, so toggling the first window below
        // must leave firstHandler empty.
        MacOSSetFullscreenCapable(second.winId(), &secondHandler);
        MacOSToggleFullScreenMode(first.winId());
        MacOSToggleFullScreenMode(second.winId());
        QTRY_VERIFY(MacOSIsFullScreenMode(second.winId()));
        // Toggling back has to follow the wait above, because the switch to full screen is not
        // complete when the first toggle returns.
        MacOSToggleFullScreenMode(second.winId());
        QTRY_COMPARE(secondHandler.events, (QStringList{"entered", "exited"}));
        QVERIFY(firstHandler.events.isEmpty());
        // From here on the handler gets nothing more: the next toggle does bring the window to
        // full screen, yet the list stays at two entries.
        MacOSOnFullScreenModeSwitchHandlerDeleted();
        MacOSToggleFullScreenMode(second.winId());
        QTRY_VERIFY(MacOSIsFullScreenMode(second.winId()));
        QCOMPARE(secondHandler.events.size(), 2);
    }

    void popupsCloseWhenTheApplicationResigns()
    {
        QWidget window;
        auto *combo = new QComboBox(&window);
        combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMenu menu;
        menu.addAction(QStringLiteral("item"));
        menu.popup(QPoint(10, 10));
        combo->showPopup();
        QTRY_VERIFY(menu.isVisible());
        // The list of a combo box lives in a popup window of its own, so its visibility has to be
        // read from that window and not from the combo box.
        QWidget *list = combo->view()->window();
        QTRY_VERIFY(list->isVisible());
        // One call has to close both kinds of popup, the free-standing menu and the combo box
        // list.
        TopLevelWindowDeactivator::deactivateAllTopLevelWidgets();
        QTRY_VERIFY(!menu.isVisible());
        QTRY_VERIFY(!list->isVisible());
    }

    void hoverFlick()
    {
        CEventRecorder widget;
        widget.setMouseTracking(true); // moves without a button reach tracking widgets only
        widget.resize(100, 100);
        widget.show();
        widget.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&widget));
        const QPoint inside = widget.mapToGlobal(QPoint(50, 50));
        QCursor::setPos(inside);
        // Drops events that showing the widget or placing the pointer may already have caused, so
        // that only those of the flick are compared.
        widget.types.clear();
        ORVANE_NAMESPACE::flickHoverEvent(&widget);
        QCOMPARE(QCursor::pos(), inside);
        QCOMPARE(widget.types, (QList<QEvent::Type>{QEvent::Leave, QEvent::Enter, QEvent::MouseMove}));

        // The point (300, 300) lies outside the 100 by 100 widget, so the flick may send Leave but
        // must not send Enter or a move after it.
        QCursor::setPos(widget.mapToGlobal(QPoint(300, 300)));
        widget.types.clear();
        ORVANE_NAMESPACE::flickHoverEvent(&widget);
        QCOMPARE(widget.types, QList<QEvent::Type>{QEvent::Leave});
    }

    void screenDpi()
    {
        getScreenDpi(nullptr, nullptr);
        // The value -1 can't be a resolution, so a positive result shows that the call filled it
        // in. Either output may be null, and the other is still written.
        int horizontal = -1;
        getScreenDpi(&horizontal, nullptr);
        QVERIFY(horizontal > 0);
        int vertical = -1;
        getScreenDpi(nullptr, &vertical);
        QVERIFY(vertical > 0);
    }

    void creationDate()
    {
        QVERIFY(getFileCreationDate(QString()).isNull());
        QVERIFY(getFileCreationDate(QStringLiteral("/nonexistent/file")).isNull());
        QTemporaryFile file;
        QVERIFY(file.open());
        const QDateTime created = getFileCreationDate(file.fileName());
        if (created.isNull())
            QSKIP("the file system keeps no creation time");
        // The creation time comes back in whole seconds, so the check against the current time
        // below needs some slack and allows two minutes either way.
        QCOMPARE(created.time().msec(), 0);
        QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTime())) < 120);
    }

    void cursorHidesAreCounted()
    {
        // Two hides need two shows: after the first show one hide is still open and the override
        // cursor stays, after the second it goes. The third show is surplus and must do no harm.
        MacOSShowCursor(false);
        MacOSShowCursor(false);
        QVERIFY(QGuiApplication::overrideCursor());
        MacOSShowCursor(true);
        QVERIFY(QGuiApplication::overrideCursor());
        MacOSShowCursor(true);
        MacOSShowCursor(true);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void menuBarItems()
    {
        QMainWindow window;
        QAction *file = window.menuBar()->addMenu(QStringLiteral("File"))->menuAction();
        window.show();
        // The two functions have to act on the same items: what this one disables,
        // WindowActivator::enableMenuBar(true) enables again.
        MacOSEnableMenuBar(false);
        QVERIFY(!file->isEnabled());
        WindowActivator::enableMenuBar(true);
        QVERIFY(file->isEnabled());
    }

    void versionOfARunningProgram()
    {
        QCOMPARE(UtilsDll::binaryFileVersionByProcessName(nullptr, nullptr), QString());
        // Relies on no program of this name running on the test machine; the answer is then an
        // empty string, as for null arguments.
        QCOMPARE(UtilsDll::binaryFileVersionByProcessName("CFBundleVersion", "Aperture"), QString());
        QCOMPARE(UtilsDll::currentProcessName(), QFileInfo(QCoreApplication::applicationFilePath()).fileName());

        // A host-like program: <bundle>/MacOS/<executable> with <bundle>/Info.plist.
        QTemporaryDir bundle;
        QVERIFY(QDir(bundle.path()).mkpath(QStringLiteral("MacOS")));
        const QString executable = bundle.filePath(QStringLiteral("MacOS/lnvo3hostprobe"));
        // The copy runs under a name no other process should have, which makes the lookup by name
        // unambiguous. QFile::copy() carries the permissions over, so the copy can be executed.
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), executable));
        QFile plist(bundle.filePath(QStringLiteral("Info.plist")));
        QVERIFY(plist.open(QIODevice::WriteOnly));
        plist.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                    "<key>CFBundleName</key><string>Probe</string>"
                    "<key>CFBundleVersion</key><string>5.4.3</string></dict></plist>");
        plist.close();
        QProcess host;
        // The 30 seconds of sleep outlast the polling below, so the process is still there to be
        // found.
        host.start(executable, {QStringLiteral("30")});
        QVERIFY(host.waitForStarted());
        QTRY_COMPARE(UtilsDll::binaryFileVersionByProcessName("CFBundleVersion", "lnvo3hostprobe"),
                     QStringLiteral("5.4.3"));
        // The process has to be gone before the temporary folder that holds its executable is
        // removed at the end of the test.
        host.kill();
        host.waitForFinished();
    }
};

QTEST_MAIN(TestMacOSFunctions)
#include "tst_macOSFunctions.moc"
