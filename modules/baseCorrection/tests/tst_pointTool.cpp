// The draggable point on a real After scene and view, with an engine whose
// picture is a homography of the scene: drags stop on the picture's outline,
// the Shift fine move steps by its tick rule, arrow keys move it and give the
// loupe back after the release delay, a drag whose release is lost still
// cleans up, and positions are saved relative to the scene rectangle.
#include "CBaseGraphicsScene.h"
#include "CEdge.h"
#include "CRectangleNode.h"
#include "RecordingLogger.h"
#include "Settings.h"
#include "ToolTestSupport.h"
#include "ZoomController.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>

namespace {

// The caller owns the returned event. The button is the left one even for a release, while buttons
// holds what is still pressed, so a release passes Qt::NoButton there.
QGraphicsSceneMouseEvent *sceneMouseEvent(QEvent::Type type, const QPointF &scenePos, Qt::MouseButtons buttons)
{
    auto *event = new QGraphicsSceneMouseEvent(type);
    event->setScenePos(scenePos);
    event->setButtons(buttons);
    event->setButton(Qt::LeftButton);
    return event;
}

bool cursorHidden()
{
    // overrideCursor returns null when no override is set, so it is tested before its shape is
    // read.
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BlankCursor;
}

} // namespace

// One window, scene and view serve all the tests, while each test gets a new point. Whatever a
// test changes in the shared objects has to be put back or tolerated by those after it.
class TestPointTool : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dragBeyondPictureStopsOnOutline();
    void fineMoveTicks_data();
    void fineMoveTicks();
    void arrowKeysMoveAndLoupeComesBack();
    void diagonalAndCommandKeySteps();
    void lostReleaseCleansUp_data();
    void lostReleaseCleansUp();
    void secondStartMoveHidesOnce();
    void pressStartsDrag_data();
    void pressStartsDrag();
    void focusOutDuringDragIsIgnored();
    void samePositionReleaseReportsNothing();
    void hidingReleasesLoupe();
    void sceneRectangleChanges();
    void serialisesRelativeToSceneRect();
    void emptySceneRectWritesNoPosition();
    void destroyingLinesAndPointsInEitherOrder_data();
    void destroyingLinesAndPointsInEitherOrder();

private:
    // Goes from scene to view to screen. mapFromScene rounds to whole pixels, so a position that
    // has been through here can be off by a fraction of a scene unit.
    QPoint globalOf(const QPointF &scenePoint) const
    {
        return m_view->viewport()->mapToGlobal(m_view->mapFromScene(scenePoint));
    }

    // The engine and the platform are declared before the window, so they are destroyed after it.
    HomographyEngine m_engine;
    FakeDragPlatform m_platform;
    std::unique_ptr<QMainWindow> m_window;
    // The window owns the scene as its child and the view as its central widget, so these pointers
    // are not deleted here. The point is the exception: cleanup deletes it.
    CBaseGraphicsScene *m_scene = nullptr;
    CBaseGraphicsView *m_view = nullptr;
    CRectangleNode *m_node = nullptr;
    QAction *m_menuAction = nullptr;
};

void TestPointTool::initTestCase()
{
    ToolTest::registerToolTypes();
    // The engine is set before the scene and view are built, so it is there for anything they ask
    // of it at construction.
    TestApplication::instance()->engine = &m_engine;
    // The fake platform supplies the pointer position, the Shift state and the timer ticks, so a
    // drag runs step by step without the real mouse.
    CRectangleNode::setDragPlatform(&m_platform);
    m_window = std::make_unique<QMainWindow>();
    m_menuAction = m_window->menuBar()->addMenu(QStringLiteral("File"))->menuAction();
    m_scene = new CBaseGraphicsScene(false, m_window.get());
    m_view = new CBaseGraphicsView;
    m_window->setCentralWidget(m_view);
    m_view->attachScene(m_scene);
    m_window->resize(640, 480);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // This preview gives the scene its rectangle of 300 by 200, on which the positions in the
    // tests below are based.
    m_engine.deliverPreview(false, ViewTest::drawnPhoto(300, 200), QSize(300, 200));
    QCOMPARE(m_scene->sceneRect(), QRectF(0, 0, 300, 200));
    // The drag maps the pointer through the view under the mouse.
    m_view->setAttribute(Qt::WA_UnderMouse, true);
    // Items in an inactive scene do not report focus, and the arrow key test needs a focused
    // point, so the scene is told that it is active.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(m_scene, &activate);
}

void TestPointTool::cleanupTestCase()
{
    // The window takes the scene and view with it while engine and platform are still set. The two
    // globals are cleared afterwards, so neither keeps a pointer to a member of this object.
    m_window.reset();
    CRectangleNode::setDragPlatform(nullptr);
    TestApplication::instance()->engine = nullptr;
}

void TestPointTool::init()
{
    // A new platform drops the warps, the Shift state and the cursor position of the previous
    // test.
    m_platform = FakeDragPlatform();
    m_node = new CRectangleNode(QStringLiteral("AfterTestLeftTop"));
    m_node->m_restrictToImage = true;
    m_scene->itemGroup()->addToGroup(m_node);
    // The middle of the 300 by 200 scene, which leaves room to move in each direction.
    m_node->setPos(150, 100);
}

void TestPointTool::cleanup()
{
    // Deleting the item also takes it out of its group and its scene.
    delete m_node;
    m_node = nullptr;
    // The override cursor belongs to the whole application, so one left behind would spoil the
    // next test; it is checked after each of them.
    QVERIFY(!cursorHidden());
}

void TestPointTool::dragBeyondPictureStopsOnOutline()
{
    QSignalSpy started(m_node, &CRectangleNode::movingStarted);
    QSignalSpy released(m_node, &CRectangleNode::onMouseReleaseEventSignal);
    // The press lies 3 right of and 2 below the point's origin. The drag must keep that offset, so
    // pointer positions below are the wanted point plus (3, 2).
    const QPointF press = m_node->scenePos() + QPointF(3, 2);
    m_platform.cursor = globalOf(press);
    std::unique_ptr<QGraphicsSceneMouseEvent> down(sceneMouseEvent(QEvent::GraphicsSceneMousePress, press, Qt::LeftButton));
    m_node->startMove(down.get());
    QCOMPARE(started.count(), 1);
    QVERIFY(cursorHidden());
    QCOMPARE(m_platform.interval, CRectangleNode::kDragTickMs);
    QVERIFY(m_node->isLoupeAcquired());

    // Far up and left: the top-left part of the scene lies off the picture.
    m_platform.cursor = globalOf(QPointF(10, 10));
    // A tick stands for the drag timer firing: the point reads the pointer position then, not when
    // the cursor is set.
    m_platform.tick();
    const QPointF stopped = m_node->scenePos();
    QVERIFY2(ToolGeometry::pointInsideOrOnBorder(m_engine.imageRect(), m_engine.toImage.map(stopped)),
             qPrintable(QStringLiteral("(%1, %2)").arg(stopped.x()).arg(stopped.y())));
    // Inside the picture and less than 0.1 from its border together mean on the outline; the first
    // check alone would accept a point stuck in the middle.
    QVERIFY(m_engine.distanceToBorder(stopped) < 0.1);
    // The hidden pointer went back onto the point.
    QCOMPARE(m_platform.warps.last(), globalOf(stopped + QPointF(3, 2)));

    // Within the picture the point follows the pointer exactly.
    m_platform.cursor = globalOf(QPointF(150, 110) + QPointF(3, 2));
    m_platform.tick();
    // The tolerance of 1.5 covers the rounding of the pointer position to whole pixels.
    QVERIFY(QLineF(m_node->scenePos(), QPointF(150, 110)).length() < 1.5);

    // The point sits on the outline again, then the release snaps both inside.
    m_platform.cursor = globalOf(QPointF(295, 195));
    // This is the opposite corner from the first stop, so another part of the outline is tried.
    m_platform.tick();
    const QPointF atRelease = m_node->scenePos();
    QVERIFY(m_engine.distanceToBorder(atRelease) < 0.1);
    std::unique_ptr<QGraphicsSceneMouseEvent> up(
        sceneMouseEvent(QEvent::GraphicsSceneMouseRelease, atRelease + QPointF(3, 2), Qt::NoButton));
    m_node->finishMove(up.get());
    QVERIFY(ToolGeometry::pointInsideOrOnBorder(m_engine.imageRect(), m_engine.toImage.map(m_node->scenePos())));
    // The pointer is constrained separately: point plus offset may lie off the picture even when
    // the point does not, so the expected warp goes through constrainResultPoint.
    QCOMPARE(m_platform.warps.last(), globalOf(m_engine.constrainResultPoint(m_node->scenePos() + QPointF(3, 2))));
    QVERIFY(!cursorHidden());
    QVERIFY(!m_node->isLoupeAcquired());
    QCOMPARE(released.count(), 1);
    // The finished drag must also let go of the timer, or it would go on ticking for a point that
    // no longer moves.
    QVERIFY(!m_platform.timerNode);
}

void TestPointTool::fineMoveTicks_data()
{
    QTest::addColumn<bool>("highZoom");
    QTest::addColumn<QList<int>>("deltas");
    // The steps are running totals from the start of the drag, not the result of one tick: at low
    // zoom 1, 2 and -3 give 1, 3 and 0.
    QTest::addColumn<QList<int>>("steps");
    // Below 150 % every pixel is a step.
    QTest::newRow("low zoom") << false << QList<int>{1, 2, -3} << QList<int>{1, 3, 0};
    // At 150 % or more four pixels make a step; smaller moves step on every fourth tick.
    QTest::newRow("high zoom, small moves") << true << QList<int>{4, 1, 2, 3, 1, 1} << QList<int>{1, 1, 1, 1, 2, 2};
    // Each delta is divided by four: 4 and 4 give totals of 1 and 2, then 8 adds two steps and
    // makes 4.
    QTest::newRow("high zoom, four pixels") << true << QList<int>{4, 4, 8} << QList<int>{1, 2, 4};
    // The first -4 is one step back. The next three ticks of -1 change nothing, and the fourth
    // takes the total to -2. Small moves count as ticks and are not added up: in the row above, 1,
    // 2 and 3 together make 6 pixels yet give no step.
    QTest::newRow("high zoom, backwards") << true << QList<int>{-4, -1, -1, -1, -1} << QList<int>{-1, -1, -1, -1, -2};
}

void TestPointTool::fineMoveTicks()
{
    QFETCH(bool, highZoom);
    QFETCH(QList<int>, deltas);
    QFETCH(QList<int>, steps);
    CZoomController &zoom = Singleton<CZoomController>::instance();
    // The zoom controller is a singleton and keeps its zoom between rows, so the low zoom row has
    // to come first and later rows find the zoom already raised.
    if (highZoom && zoom.zoom() < 150) {
        zoom.setProcessEngine(&m_engine);
        zoom.registerView(m_view, CZoomController::PrimaryView);
        // The limit of 40 ends the loop if the zoom stops rising; the check below then skips the
        // row.
        for (int i = 0; i < 40 && zoom.zoom() < 150; ++i)
            zoom.onZoomIn(m_view, QPoint(10, 10));
    }
    if (highZoom != (zoom.zoom() >= 150))
        QSKIP("the zoom controller did not reach the zoom this row needs");

    // The outline would cut moves short and falsify the step count, so the restriction is off.
    m_node->m_restrictToImage = false;
    // With a loupe factor of 2 one step is worth 0.5 scene units, which is the factor in the
    // comparison below: three steps move the point by 1.5.
    QMetaObject::invokeMethod(m_node, "onLoupeZoomFactorChanged", Q_ARG(qreal, 2.0));
    QCOMPARE(m_node->loupeZoomFactor(), 2.0);
    QSignalSpy tooltip(m_node, &CRectangleNode::setToolTipVisible);
    const QPointF press = m_node->scenePos();
    m_platform.cursor = QPoint(300, 300);
    std::unique_ptr<QGraphicsSceneMouseEvent> down(sceneMouseEvent(QEvent::GraphicsSceneMousePress, press, Qt::LeftButton));
    m_node->startMove(down.get());
    // Shift goes down after the drag has begun, so an ordinary drag changes to the fine move on
    // its way.
    m_platform.shift = true;
    const QPointF start = m_node->pos();
    for (int i = 0; i < deltas.size(); ++i) {
        // The tick warps the pointer; the next move starts from the last known place.
        m_platform.cursor = m_platform.warps.isEmpty() ? QPoint(300, 300) : m_platform.warps.last();
        // This call comes with the pointer unmoved and makes that place the start for the delta.
        // It must take no step and must not count towards the four ticks, or the totals would be
        // reached too early.
        QMetaObject::invokeMethod(m_node, "updatePositionByTimer");
        m_platform.cursor += QPoint(deltas.at(i), 0);
        m_platform.tick();
        QCOMPARE(m_node->pos().x() - start.x(), steps.at(i) * 0.5);
        QCOMPARE(m_node->pos().y(), start.y());
    }
    // The tooltip must have been told to hide: the argument of the last signal is false.
    QVERIFY(tooltip.count() > 0 && !tooltip.last().at(0).toBool());
    std::unique_ptr<QGraphicsSceneMouseEvent> up(sceneMouseEvent(QEvent::GraphicsSceneMouseRelease, press, Qt::NoButton));
    m_node->finishMove(up.get());
}

void TestPointTool::arrowKeysMoveAndLoupeComesBack()
{
    QVERIFY(ORVANE_NAMESPACE::CSettings().contains(QStringLiteral("loupeReleaseTimeout")));
    // The delay is fixed here because the lower limit of 1300 ms near the end of the test is
    // derived from it.
    QCOMPARE(ORVANE_NAMESPACE::CSettings().value(QStringLiteral("loupeReleaseTimeout")).toInt(), 1500);
    // The qualified call goes round the point's own setFocus, after which the loupe is held. The
    // spies also start later, so the one request counted below comes from the key press.
    m_node->QGraphicsItem::setFocus();
    QVERIFY(m_node->hasFocus());
    QSignalSpy acquired(m_node, &CRectangleNode::acquireLoupe);
    QSignalSpy releasedLoupe(m_node, &CRectangleNode::releaseLoupe);
    QSignalSpy keyReleased(m_node, &CRectangleNode::onKeyReleaseEventSignal);
    QSignalSpy keyMoved(m_node, &CRectangleNode::posChangedAfterKeyPress);

    const QPointF start = m_node->pos();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // The event is sent to the scene, which passes keys on to its focused item.
    QCoreApplication::sendEvent(m_scene, &press);
    // The last argument marks the event as an auto-repeat. It moves the point by one more unit,
    // which makes 2 in all.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(m_scene, &repeat);
    QCOMPARE(m_node->pos(), start + QPointF(2, 0));
    QCOMPARE(keyMoved.count(), 2);
    // The repeat does not ask again.
    QCOMPARE(acquired.count(), 1);
    QVERIFY(m_scene->loupe());

    QElapsedTimer sinceRelease;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(m_scene, &release);
    sinceRelease.start();
    QCOMPARE(keyReleased.count(), 1);
    // Right after the key release the loupe is still held, as the release is merely scheduled.
    QVERIFY(m_node->isLoupeAcquired());
    // The wait may last 10 seconds, far beyond the 1500 ms delay, so a slow machine does not fail
    // the test.
    QTRY_COMPARE_WITH_TIMEOUT(releasedLoupe.count(), 1, 10000);
    // The delayed call's timer is coarse: allow it to fire a little early.
    QVERIFY2(sinceRelease.elapsed() >= 1300, qPrintable(QString::number(sinceRelease.elapsed())));
    QVERIFY(!m_node->isLoupeAcquired());
    QVERIFY(!m_scene->loupe());
}

void TestPointTool::diagonalAndCommandKeySteps()
{
    m_node->QGraphicsItem::setFocus();
    const QPointF start = m_node->pos();
    // Left gets no release in this test. It moves the point by (-1, 0) and stays pending, so Up
    // then moves it by (-1, -1), to (-2, -1) in all.
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(m_scene, &left);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(m_scene, &up);
    // The pending Left step still counts.
    QCOMPARE(m_node->pos(), start + QPointF(-2, -1));
    // With the Ctrl modifier the pending Left is left out: the point goes up by one, from (-2, -1)
    // to (-2, -2).
    QKeyEvent commandUp(QEvent::KeyPress, Qt::Key_Up, Qt::ControlModifier);
    QCoreApplication::sendEvent(m_scene, &commandUp);
    QCOMPARE(m_node->pos(), start + QPointF(-2, -2));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(m_scene, &release);
    // The loupe may be gone after a key release just when the point does not need it.
    QVERIFY(!m_node->needsLoupe() || m_node->isLoupeAcquired());
}

void TestPointTool::lostReleaseCleansUp_data()
{
    // The number picks the event that interrupts the drag in place of a mouse release.
    QTest::addColumn<int>("how");
    QTest::newRow("application inactive") << 0;
    QTest::newRow("mouse grab lost") << 1;
    QTest::newRow("window deactivated") << 2;
}

void TestPointTool::lostReleaseCleansUp()
{
    QFETCH(int, how);
    QSignalSpy ended(m_node, &CRectangleNode::movingEnded);
    QSignalSpy releasedLoupe(m_node, &CRectangleNode::releaseLoupe);
    // A real press through the view: the menu bar goes off, the drag starts.
    const QPoint at = m_view->mapFromScene(m_node->scenePos());
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(m_node->isMoving());
    QVERIFY(cursorHidden());
    QVERIFY(!m_menuAction->isEnabled());

    if (how == 0) {
        QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
        QCoreApplication::sendEvent(qApp, &inactive);
    } else if (how == 1) {
        QEvent ungrab(QEvent::UngrabMouse);
        // Sent straight to the item, as the scene does when an item loses the mouse grab.
        m_scene->sendEvent(m_node, &ungrab);
    } else {
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(m_window.get(), &deactivate);
        // The window is activated again for the tests that follow; the drag must stay ended all
        // the same.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(m_window.get(), &activate);
    }
    QVERIFY(!m_node->isMoving());
    QVERIFY(!cursorHidden());
    QVERIFY(m_menuAction->isEnabled());
    QCOMPARE(releasedLoupe.count(), 1);
    QCOMPARE(ended.count(), 1);
    QVERIFY(!m_platform.timerNode);
    // The late release finds no drag to end, so movingEnded stays at one and the cleanup does not
    // run twice.
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(ended.count(), 1);
}

void TestPointTool::secondStartMoveHidesOnce()
{
    CRecordingLogger logger;
    const QPointF press = m_node->scenePos();
    std::unique_ptr<QGraphicsSceneMouseEvent> down(sceneMouseEvent(QEvent::GraphicsSceneMousePress, press, Qt::LeftButton));
    m_node->startMove(down.get());
    // Override cursors form a stack. A second start that hid the pointer again would need two
    // restores, but finishMove comes once and the pointer would stay hidden.
    m_node->startMove(down.get());
    QCOMPARE(logger.count(QStringLiteral("Bug!!!")), 1);
    std::unique_ptr<QGraphicsSceneMouseEvent> up(sceneMouseEvent(QEvent::GraphicsSceneMouseRelease, press, Qt::NoButton));
    m_node->finishMove(up.get());
    // One show undoes the one hide.
    QVERIFY(!cursorHidden());
}

void TestPointTool::pressStartsDrag_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("drags");
    QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::NoModifier) << true;
    QTest::newRow("left with Shift") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << true;
    // The control-click: the right button with Ctrl alone.
    QTest::newRow("right with Ctrl") << int(Qt::RightButton) << int(Qt::ControlModifier) << true;
    QTest::newRow("right") << int(Qt::RightButton) << int(Qt::NoModifier) << false;
    // The modifiers are compared as a whole: Ctrl with another key is not the control-click.
    QTest::newRow("right with Ctrl and Shift") << int(Qt::RightButton) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                               << false;
}

void TestPointTool::pressStartsDrag()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, drags);
    QSignalSpy acquired(m_node, &CRectangleNode::acquireLoupe);
    const QPoint at = m_view->mapFromScene(m_node->scenePos());
    const auto b = Qt::MouseButton(button);
    QTest::mousePress(m_view->viewport(), b, Qt::KeyboardModifiers(modifiers), at);
    QCOMPARE(m_node->isMoving(), drags);
    QCOMPARE(cursorHidden(), drags);
    // The second argument of acquireLoupe is true for a plain press and false when Shift is held.
    if (drags)
        QCOMPARE(acquired.at(0).at(1).toBool(), !(modifiers & Qt::ShiftModifier));
    // The release is sent for the rows without a drag too, and must leave the point at rest and
    // the menu enabled there as well.
    QTest::mouseRelease(m_view->viewport(), b, Qt::KeyboardModifiers(modifiers), at);
    QVERIFY(!m_node->isMoving());
    QVERIFY(m_menuAction->isEnabled());
}

void TestPointTool::focusOutDuringDragIsIgnored()
{
    const QPointF press = m_node->scenePos();
    std::unique_ptr<QGraphicsSceneMouseEvent> down(sceneMouseEvent(QEvent::GraphicsSceneMousePress, press, Qt::LeftButton));
    m_node->startMove(down.get());
    QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
    // The event goes directly to the item, so it sees a focus loss while the scene's own focus
    // item stays the same.
    m_scene->sendEvent(m_node, &out);
    QVERIFY(m_node->isMoving());
    QVERIFY(m_node->isLoupeAcquired());
    std::unique_ptr<QGraphicsSceneMouseEvent> up(sceneMouseEvent(QEvent::GraphicsSceneMouseRelease, press, Qt::NoButton));
    m_node->finishMove(up.get());
    // Outside a drag the focus out gives the loupe back.
    m_node->setFocus();
    QVERIFY(m_node->isLoupeAcquired());
    m_scene->sendEvent(m_node, &out);
    QVERIFY(!m_node->isLoupeAcquired());
}

void TestPointTool::samePositionReleaseReportsNothing()
{
    QSignalSpy started(m_node, &CRectangleNode::movingStarted);
    QSignalSpy ended(m_node, &CRectangleNode::movingEnded);
    QSignalSpy released(m_node, &CRectangleNode::onMouseReleaseEventSignal);
    // Press and release use the same pixel, so the point does not move.
    const QPoint at = m_view->mapFromScene(m_node->scenePos());
    QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(started.count(), 1);
    QCOMPARE(ended.count(), 1);
    // The start and end signals still come as a pair, but the release signal stays away, so its
    // listeners do not take a plain click for a new position.
    QCOMPARE(released.count(), 0);
    QVERIFY(m_menuAction->isEnabled());
}

void TestPointTool::hidingReleasesLoupe()
{
    m_node->setFocus();
    QVERIFY(m_node->isLoupeAcquired());
    QVERIFY(m_scene->loupe());
    m_node->setNodeVisible(false);
    QVERIFY(!m_node->isLoupeAcquired());
    // Hiding must clear both sides: the point's own flag and the loupe in the scene.
    QVERIFY(!m_scene->loupe());
    QVERIFY(!m_node->isNodeVisible());
}

void TestPointTool::sceneRectangleChanges()
{
    QSignalSpy adjusted(m_node, &CRectangleNode::posChangedAfterAdjusting);
    QCOMPARE(m_node->cachedSceneRect(), QRectF(0, 0, 300, 200));
    // A width that differs by 1e-13 counts as unchanged, so rounding noise does not set off an
    // adjustment.
    QMetaObject::invokeMethod(m_node, "onSceneRectChanged", Q_ARG(QRectF, QRectF(0, 0, 300 + 1e-13, 200)));
    QCOMPARE(adjusted.count(), 0);
    QMetaObject::invokeMethod(m_node, "onSceneRectChanged", Q_ARG(QRectF, QRectF(0, 0, 100, 50)));
    QCOMPARE(adjusted.count(), 1);
    // The point is clamped and not scaled: (150, 100) lies outside 100 by 50 and goes to the
    // corner (100, 50), where scaling would have given (50, 25).
    QCOMPARE(m_node->pos(), QPointF(100, 50));
    // The real rectangle is given back to the point before the test ends.
    QMetaObject::invokeMethod(m_node, "onSceneRectChanged", Q_ARG(QRectF, m_scene->sceneRect()));
}

void TestPointTool::serialisesRelativeToSceneRect()
{
    QGraphicsScene small(0, 0, 200, 100);
    QGraphicsScene large(0, 0, 400, 200);
    // Created on the heap because a scene deletes the items it holds.
    CRectangleNode *source = new CRectangleNode(QStringLiteral("source"));
    // Added to a scene whose rectangle is already set: the node takes it.
    small.addItem(source);
    QCOMPARE(source->cachedSceneRect(), QRectF(0, 0, 200, 100));
    source->setPos(50, 25);
    const QByteArray bytes = source->serialize();
    const auto map = ToolTest::readMap(bytes);
    // The position is stored as a fraction of the rectangle: 50 of 200 and 25 of 100 both give
    // 0.25.
    QCOMPARE(map.value(QStringLiteral("position")).toPointF(), QPointF(0.25, 0.25));
    QCOMPARE(map.value(QStringLiteral("isVisible")).toBool(), true);

    CRectangleNode *target = new CRectangleNode(QStringLiteral("target"));
    large.addItem(target);
    target->deserialize(bytes);
    // The fractions are applied to the other scene's size: 0.25 of 400 is 100 and 0.25 of 200 is
    // 50.
    QCOMPARE(target->pos(), QPointF(100, 50));
    // Bytes without entries keep the node as it is.
    target->deserialize(QByteArray());
    QCOMPARE(target->pos(), QPointF(100, 50));
}

void TestPointTool::emptySceneRectWritesNoPosition()
{
    CRecordingLogger logger;
    // This point is in no scene, so it has no rectangle to divide its position by. Nothing else
    // owns it, so it can live on the stack.
    CRectangleNode lonely(QStringLiteral("lonely"));
    lonely.setPos(40, 30);
    const auto map = ToolTest::readMap(lonely.serialize());
    // The entry is left out altogether, so a reader can tell "no position" from a stored (0, 0).
    // The visibility is written regardless.
    QVERIFY(!map.contains(QStringLiteral("position")));
    QVERIFY(map.contains(QStringLiteral("isVisible")));
    QCOMPARE(logger.linesStartingWith(QStringLiteral("E ASSERT_X")).size(), 1);

    // Restoring those bytes elsewhere keeps the position there.
    QGraphicsScene scene(0, 0, 400, 200);
    CRectangleNode *placed = new CRectangleNode(QStringLiteral("placed"));
    scene.addItem(placed);
    placed->setPos(10, 20);
    placed->deserialize(lonely.serialize());
    // The missing entry leaves (10, 20) alone; the point moves neither to the origin nor to the
    // (40, 30) it had elsewhere.
    QCOMPARE(placed->pos(), QPointF(10, 20));
}

void TestPointTool::destroyingLinesAndPointsInEitherOrder_data()
{
    QTest::addColumn<bool>("lineFirst");
    QTest::newRow("line first") << true;
    QTest::newRow("points first") << false;
}

void TestPointTool::destroyingLinesAndPointsInEitherOrder()
{
    QFETCH(bool, lineFirst);
    auto *a = new CRectangleNode(QStringLiteral("a"));
    auto *b = new CRectangleNode(QStringLiteral("b"));
    // The line registers itself with both points. None of the three is in a scene, so the test has
    // to delete each of them.
    auto *line = new CEdge(a, b, QStringLiteral("line"));
    QCOMPARE(a->m_firstEdge, line);
    QCOMPARE(b->m_firstEdge, line);
    if (lineFirst) {
        delete line;
        // The line must clear the pointers to itself in both points, or their destructors would
        // follow a dangling one.
        QVERIFY(!a->m_firstEdge && !a->m_secondEdge);
        QVERIFY(!b->m_firstEdge);
        QVERIFY(!a->firstEdge());
        delete a;
        delete b;
    } else {
        delete a;
        QVERIFY(!line->m_firstNode);
        // The deleted point clears its own end of the line and leaves the other in place.
        QCOMPARE(line->m_secondNode, b);
        // A line without one of its points computes no ends and draws nothing.
        line->adjust(QRectF(0, 0, 100, 100));
        QCOMPARE(line->m_endCount, 0);
        delete b;
        // With both ends null the line can still be deleted, without reaching for points that are
        // gone.
        QVERIFY(!line->m_secondNode);
        delete line;
    }
}

LNVO3_VIEW_TEST_MAIN(TestPointTool)
#include "tst_pointTool.moc"
