// The settings dock's guards: moves that leave too little of it on the
// screens, resize cursors, activation on enter and leave, and the delayed
// height adjustment after mouse releases.
#include "DockWidget.h"

#include <DelayedCall.h>

#include <QtGui/QMoveEvent>
#include <QtGui/QScreen>
#include <QtTest/QtTest>
#include <QtWidgets/QMainWindow>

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
    void moves_data()
    {
        QTest::addColumn<bool>("fullScreen");
        QTest::addColumn<QPoint>("offset"); // from the edge of the screen area named by the row
        QTest::addColumn<QString>("edge");
        QTest::addColumn<bool>("accepted");
        // The dock is 200 wide: at left = 69 - 200 its last 69 pixels stay on screen.
        QTest::newRow("69 px left on the left") << false << QPoint(69 - 200, 10) << "topLeft" << true;
        QTest::newRow("68 px left on the left") << false << QPoint(68 - 200, 10) << "topLeft" << false;
        QTest::newRow("69 px from the right") << false << QPoint(-69, 10) << "topRight" << true;
        QTest::newRow("68 px from the right") << false << QPoint(-68, 10) << "topRight" << false;
        QTest::newRow("69 px from the bottom") << false << QPoint(10, -69) << "bottomLeft" << true;
        QTest::newRow("68 px from the bottom") << false << QPoint(10, -68) << "bottomLeft" << false;
        QTest::newRow("full screen: near the right") << true << QPoint(-1, 10) << "topRight" << true;
        QTest::newRow("full screen: bottom corner") << true << QPoint(-1, -1) << "bottomRight" << true;
        QTest::newRow("full screen: off the left") << true << QPoint(-1, 10) << "topLeft" << false;
    }
    void moves()
    {
        QFETCH(bool, fullScreen);
        QFETCH(QPoint, offset);
        QFETCH(QString, edge);
        QFETCH(bool, accepted);
        QWidget owner;
        if (fullScreen)
            owner.setWindowState(Qt::WindowFullScreen);
        CCountingDock dock("Settings", &owner);
        dock.resize(200, 300);
        QRect area;
        for (const QScreen *screen : QGuiApplication::screens())
            area |= screen->availableGeometry();
        const QPoint corner = edge == "topLeft" ? area.topLeft()
            : edge == "topRight"                ? area.topRight()
            : edge == "bottomLeft"              ? area.bottomLeft()
                                                : area.bottomRight();
        const QPoint before(50, 60);
        dock.move(120, 130);
        QMoveEvent event(corner + offset, before);
        QCoreApplication::sendEvent(&dock, &event);
        QCOMPARE(event.isAccepted(), accepted);
        QCOMPARE(dock.pos(), accepted ? QPoint(120, 130) : before);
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
        CCountingDock dock("Settings", nullptr);
        dock.setCursor(Qt::CursorShape(shape));
        QCOMPARE(int(dock.cursor().shape()), expected);
    }

    void focusFollowsTheMouse()
    {
        QMainWindow owner;
        auto *dock = new CCountingDock("Settings", &owner, &owner);
        owner.addDockWidget(Qt::RightDockWidgetArea, dock);
        dock->setFloating(true);
        owner.show();
        dock->show();
        QVERIFY(QTest::qWaitForWindowExposed(dock));
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(dock, &enter);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(dock));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(dock, &leave);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&owner));
    }

    void releasesAdjustTheHeightOnce()
    {
        CCountingDock dock("Settings", nullptr);
        CSentinel sentinel;
        dock.setMoveGuard(true);
        for (int i = 0; i < 3; ++i) {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&dock, &release);
        }
        QVERIFY(!dock.moveGuard());
        QCOMPARE(dock.m_releaseCalls, 0);
        // Due after the dock's call; by then every release has had its chance.
        CDelayedCall::invoke(1200, &sentinel, "done", true);
        QTRY_VERIFY_WITH_TIMEOUT(sentinel.m_done, 10000);
        QCOMPARE(dock.m_releaseCalls, 1);
    }
};

QTEST_MAIN(TestDockWidget)
#include "tst_dockWidget.moc"
