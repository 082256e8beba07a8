// The settings dock and its title: the height rule against the window's
// available height, the title's size by language, its floating property and
// button; the guards: moves that leave too little of it on the screens,
// resize cursors, activation on enter and leave, and the delayed call after
// mouse releases.
#include "DockWidget.h"

#include <DelayedCall.h>
#include <HiDpiPaletteToolButton.h>
#include <IMainWindowInterface.h>
#include <LanguageManager.h>

#include <QtGui/QMoveEvent>
#include <QtGui/QScreen>
#include <QtTest/QtTest>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMainWindow>

// A window that only answers the dock's questions.
class CDockOwner : public IMainWindowInterface
{
    Q_OBJECT
public:
    // Apart from the full-screen state, which the window itself supplies, this is the one answer
    // the dock asks for. The other overrides only make the class concrete.
    int availableDockHeight() const override { return available; }
    void setQuitEnabled(bool) override {}
    bool isCropToolInactive() const override { return true; }
    QList<IViewInterface *> imageViews() const override { return {}; }
    void setImageActionsEnabled(bool) override {}
    void browseFolderOfFile(const QString &) override {}
    void resetForNewImage() override {}
    bool openMultipleImages() override { return false; }
    bool openImage(const QSharedPointer<COrvaneImageWrapper> &, bool) override { return false; }
    bool openHostImage(const QSharedPointer<COrvaneImageWrapper> &) override { return false; }
    bool openFolder(const QString &) override { return false; }
    void clearOpenedImage() override {}
    bool returnResultToPhotoshop() override { return false; }
    bool saveOpenedFileTo(const QString &) override { return false; }
    void setImageModified(bool) override {}
    bool isImageModified() const override { return false; }
    void setOpenedFileTitle(const QString &) override {}
    void saveWindowState() override {}
    int canQuit() override { return 0; }

    int available = 1000;
};

// Replaces the delayed slot by a counter, so no window is activated by it, and opens the protected
// move guard to the tests.
class CCountingDock : public CDockWidget
{
    Q_OBJECT
public:
    using CDockWidget::CDockWidget;
    void onHandleMouseRelease() override { ++m_releaseCalls; }
    void setMoveGuard(bool on) { m_moveGuard = on; }
    bool moveGuard() const { return m_moveGuard; }
    int m_releaseCalls = 0;
};

// Marks a moment in the event loop: its slot is scheduled after the dock's own delayed call, so
// once done is set, that call has had its turn.
class CSentinel : public QObject
{
    Q_OBJECT
public slots:
    void done() { m_done = true; }

public:
    bool m_done = false;
};

class TestDockWidget : public QObject
{
    Q_OBJECT

private slots:
    void heightFollowsContentAndSpace_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("settingsHeight"); // the content is 21 taller
        QTest::addColumn<int>("fixedHeight");    // 0: not fixed
        QTest::addColumn<int>("rightMargin");
        // Content is 879 + 21 = 900, below the limit of 1000 * 0.95 = 950, so the dock takes the
        // content's height.
        QTest::newRow("floating, fits") << true << 1000 << 879 << 900 << 9;
        // Content of 1200 is cut to the limit of 950, and the margin grows to make room for the
        // scroll bar.
        QTest::newRow("floating, too tall") << true << 1000 << 1179 << 950 << 17;
        // 999 * 0.95 is 949.05, and the conversion to int drops the fraction.
        QTest::newRow("floating, 0.95 truncated") << true << 999 << 1179 << 949 << 17;
        // 979 + 21 is exactly the available 1000, which still fits. One pixel more, in the next
        // row, does not. The 0.95 share plays no part while docked.
        QTest::newRow("docked, equal") << false << 1000 << 979 << 0 << 9;
        QTest::newRow("docked, one more") << false << 1000 << 980 << 0 << 17;
    }
    void heightFollowsContentAndSpace()
    {
        QFETCH(bool, floating);
        QFETCH(int, available);
        QFETCH(int, settingsHeight);
        QFETCH(int, fixedHeight);
        QFETCH(int, rightMargin);
        CDockOwner owner;
        owner.available = available;
        // Owned by the window, which deletes it at the end of the test.
        auto *dock = new CDockWidget(&owner);
        // Has to come before setFloating(), whose topLevelChanged signal already runs the height
        // rule and asserts that there is a window.
        dock->setMainWindow(&owner);
        owner.addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->setFloating(floating);
        dock->onWidgetHeightChanged(settingsHeight);
        QCOMPARE(dock->contentHeight(), settingsHeight + 21);
        // A floating row expects minimum and maximum to be equal, which fixes the height. A docked
        // row expects the full range.
        if (fixedHeight) {
            QCOMPARE(dock->minimumHeight(), fixedHeight);
            QCOMPARE(dock->maximumHeight(), fixedHeight);
        } else {
            QCOMPARE(dock->minimumHeight(), 0);
            QCOMPARE(dock->maximumHeight(), QWIDGETSIZE_MAX);
        }
        QCOMPARE(dock->title()->rowLayout()->contentsMargins(), QMargins(10, 4, rightMargin, 4));
        // Read by property name, as a style sheet selector does, and not through isFloating().
        QCOMPARE(dock->title()->property("floating").toBool(), floating);
        // Back to docked, the height is free again.
        dock->setFloating(false);
        QCOMPARE(dock->maximumHeight(), QWIDGETSIZE_MAX);
    }

    // No main window is set, so the new content height is stored but the height limits stay as
    // they were. The test relies on the failed ASSERT letting the program go on to the early
    // return.
    void withoutWindowTheHeightStays()
    {
        CDockWidget dock;
        dock.setMaximumHeight(500);
        dock.onWidgetHeightChanged(900);
        QCOMPARE(dock.maximumHeight(), 500);
    }

    void titleWidthByLanguage_data()
    {
        QTest::addColumn<unsigned>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("German") << 1031u << 374;
        QTest::newRow("Japanese") << 1041u << 336;
        QTest::newRow("French") << 1036u << 339;
        // English has no case of its own and shares the default width with the unlisted language
        // in the next row.
        QTest::newRow("English") << 1033u << 324;
        QTest::newRow("other") << 1049u << 324;
    }
    void titleWidthByLanguage()
    {
        QFETCH(unsigned, language);
        QFETCH(int, width);
        QCOMPARE(CDockWidget::widthForLanguage(language), width);
    }

    void titleHoldsOneButtonAtItsRightEnd()
    {
        CDockWidget dock;
        CDockTitle *title = dock.title();
        QCOMPARE(dock.titleBarWidget(), title);
        QCOMPARE(title->objectName(), QStringLiteral("dockTitleWidget"));
        // The width depends on the interface language of the run, so it is asked for and not
        // written as a number.
        QCOMPARE(title->size(), QSize(CDockWidget::currentLanguageWidth(), 23));
        QCOMPARE(title->sizeHint(), title->size());
        CHiDpiPaletteToolButton *button = dock.addTitleButton(QStringLiteral("resetAllCorrections"));
        QVERIFY(button);
        QCOMPARE(button->objectName(), QStringLiteral("resetAllCorrections"));
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        QCOMPARE(title->titleButton(), button);
        // The constructor put a stretch into the row first, so the button comes after it as the
        // last item and is pushed to the right.
        QCOMPARE(title->rowLayout()->indexOf(button), title->rowLayout()->count() - 1);
        // Without a dock, isFloating() must answer false and not dereference the null pointer.
        CDockTitle orphan(nullptr);
        QVERIFY(!orphan.property("floating").toBool());
    }

    void titleLeavesTheMouseToTheDock()
    {
        CDockWidget dock;
        // A new event starts out accepted, so the flag is cleared only because the title calls
        // ignore().
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(dock.title(), &press);
        QVERIFY(!press.isAccepted());
    }

    // Each row names a corner of the joint screen area and an offset from it. The pairs one pixel
    // apart pin down the limit on each side, while the other coordinate stays well inside.
    void moves_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QPoint>("offset"); // from the edge of the screen area named by the row
        QTest::addColumn<QString>("edge");
        QTest::addColumn<bool>("accepted");
        // The dock is 200 wide: at left = 69 - 200 its last 69 pixels stay on screen.
        QTest::newRow("69 px left on the left") << false << QPoint(69 - 200, 10) << "topLeft" << true;
        // The corner would be at -132 from the left edge, one pixel past the limit of -131.
        QTest::newRow("68 px left on the left") << false << QPoint(68 - 200, 10) << "topLeft" << false;
        // The limit is the area's right edge moved in by 69, and QRect::contains() counts the edge
        // itself as inside. The bottom rows work the same way.
        QTest::newRow("69 px from the right") << false << QPoint(-69, 10) << "topRight" << true;
        QTest::newRow("68 px from the right") << false << QPoint(-68, 10) << "topRight" << false;
        QTest::newRow("69 px from the bottom") << false << QPoint(10, -69) << "bottomLeft" << true;
        QTest::newRow("68 px from the bottom") << false << QPoint(10, -68) << "bottomLeft" << false;
        // In full screen the 69 pixel margin is dropped, so the corner may go right up to the
        // right and bottom edges.
        QTest::newRow("full screen: near the right") << true << QPoint(-1, 10) << "topRight" << true;
        QTest::newRow("full screen: bottom corner") << true << QPoint(-1, -1) << "bottomRight" << true;
        // The allowance for hanging off the left edge is dropped too, so a single pixel outside is
        // refused.
        QTest::newRow("full screen: off the left") << true << QPoint(-1, 10) << "topLeft" << false;
    }
    void moves()
    {
        QFETCH(bool, fullScreen);
        QFETCH(QPoint, offset);
        QFETCH(QString, edge);
        QFETCH(bool, accepted);
        CDockOwner owner;
        if (fullScreen)
            owner.setWindowState(Qt::WindowFullScreen);
        CCountingDock dock;
        dock.setMainWindow(&owner);
        dock.resize(200, 300);
        // Builds the same bounding rectangle as moveEvent(), so the rows hold for any screen
        // layout.
        QRect area;
        for (const QScreen *screen : QGuiApplication::screens())
            area |= screen->availableGeometry();
        const QPoint corner = edge == "topLeft" ? area.topLeft()
            : edge == "topRight"                ? area.topRight()
            : edge == "bottomLeft"              ? area.bottomLeft()
                                                : area.bottomRight();
        // Serves as the event's old position and differs from where the dock is put next, so the
        // final position tells whether the dock was sent back.
        const QPoint before(50, 60);
        dock.move(120, 130);
        // A hand-made event does not move the dock. Accepted, it leaves the dock at (120, 130);
        // refused, moveEvent() moves it to the old position (50, 60).
        QMoveEvent event(corner + offset, before);
        QCoreApplication::sendEvent(&dock, &event);
        QCOMPARE(event.isAccepted(), accepted);
        QCOMPARE(dock.pos(), accepted ? QPoint(120, 130) : before);
        // The guard must be down after both outcomes, or the next move would pass unchecked.
        QVERIFY(!dock.moveGuard());
    }

    void resizeCursorsBecomeArrows_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("expected");
        QTest::newRow("vertical") << int(Qt::SizeVerCursor) << int(Qt::ArrowCursor);
        QTest::newRow("horizontal") << int(Qt::SizeHorCursor) << int(Qt::ArrowCursor);
        QTest::newRow("other") << int(Qt::CrossCursor) << int(Qt::CrossCursor);
    }
    void resizeCursorsBecomeArrows()
    {
        QFETCH(int, shape);
        QFETCH(int, expected);
        CCountingDock dock;
        // setCursor() delivers CursorChange before it returns, so the filter has already replaced
        // the shape when the next line reads it.
        dock.setCursor(Qt::CursorShape(shape));
        QCOMPARE(int(dock.cursor().shape()), expected);
    }

    void focusFollowsTheMouse()
    {
        CDockOwner owner;
        auto *dock = new CCountingDock(&owner);
        dock->setMainWindow(&owner);
        dock->onWidgetHeightChanged(300);
        owner.addDockWidget(Qt::RightDockWidgetArea, dock);
        // Only a floating dock is a window of its own that can become the active one.
        dock->setFloating(true);
        owner.show();
        dock->show();
        // A window that is not yet on the screen cannot be activated reliably, so the test waits
        // for it.
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(dock, &enter);
        // The window system grants activation some time later, so the comparison is repeated until
        // it holds or times out. The cast gives both sides the same type, as the macro requires.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dock));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(dock, &leave);
        // The dock's parent is the owner window, which gets the activation back when the mouse
        // leaves.
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&owner));
    }

    // What is counted is the delayed slot and not a height: three quick releases must lead to a
    // single call.
    void releasesAdjustTheHeightOnce()
    {
        CCountingDock dock;
        CSentinel sentinel;
        // Set by hand to show that a release also clears a guard that was left on.
        dock.setMoveGuard(true);
        for (int i = 0; i < 3; ++i) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&dock, &release);
        }
        QVERIFY(!dock.moveGuard());
        // Nothing may run at once; the call is due 1000 ms after the last release.
        QCOMPARE(dock.m_releaseCalls, 0);
        // Due after the dock's call; by then every release has had its chance.
        CDelayedCall::invoke(1200, &sentinel, "done", true);
        // The long limit only matters on a slow machine; normally the wait ends after about 1.2
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(sentinel.m_done, 10000);
        QCOMPARE(dock.m_releaseCalls, 1);
    }
};

QTEST_MAIN(TestDockWidget)
#include "tst_dockWidget.moc"
