// Dragging with the hand tool over real image views: the single view and the
// before/after pair, whose before image is the after image shifted.
#include "HandTool.h"
#include "PositionController.h"

#include <NavigationTestSupport.h>
#include <RecordingLogger.h>
#include <ZoomController.h>

#include <QtGui/QKeyEvent>
#include <QtTest/QtTest>

using namespace NavigationTest;

namespace {

const QSize kImage(2000, 1500);
const QSize kViewSize(400, 300);
const QPoint kCentre(200, 150);
// What the after image shows at (x, y) the before image shows at (x + 100, y + 50); the
// expectations below add or subtract this.
const QPointF kShift(100, 50);

} // namespace

// Each test, and each row of a data-driven one, gets new scenes, new views and a new tool from
// init(). The tests send mouse events to a view or call the tool's slots, then read scroll bars,
// scene points, cursors and the settle timer to see what the tool did to the views.
class TestHandDrag : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dragInPairMovesBothViewsTogether();
    void positionsAreReappliedAfterTheLastStep();
    void doubleClickCancelsTheReapplication();
    void deletedViewIsDroppedWhileTheTimerIsPending();
    void pressRules_data();
    void pressRules();
    void pressCursorDependsOnFit_data();
    void pressCursorDependsOnFit();
    void spaceBar_data();
    void spaceBar();
    void centringOnAPointMovesEveryView();
    void withoutEngineOnlyThePressedViewPans();
    void zoomChangeRestoresTheOpenHand();

private:
    void drag(CBaseGraphicsView *view, const QList<QPoint> &path);
    QList<CBaseGraphicsView *> views() const { return {m_single.get(), m_before.get(), m_after.get()}; }

    ShiftEngine m_engine;
    std::unique_ptr<CBaseGraphicsScene> m_resultScene;
    std::unique_ptr<CBaseGraphicsScene> m_initialScene;
    std::unique_ptr<CBaseGraphicsView> m_single;
    std::unique_ptr<CBaseGraphicsView> m_before;
    std::unique_ptr<CBaseGraphicsView> m_after;
    std::unique_ptr<CHandTool> m_tool;
    // Belongs to m_tool: the pointer is valid only as long as that tool lives, and init() fetches
    // it anew.
    QTimer *m_settle = nullptr;
};

void TestHandDrag::initTestCase()
{
    m_engine.shift = kShift;
}

void TestHandDrag::init()
{
    m_resultScene = filledScene(false, kImage);
    m_initialScene = filledScene(true, kImage);
    m_single.reset(new AfterView);
    m_before.reset(new CBaseGraphicsView);
    m_after.reset(new AfterView);
    showView(m_single.get(), m_resultScene.get(), kViewSize, &m_engine);
    showView(m_before.get(), m_initialScene.get(), kViewSize, &m_engine);
    showView(m_after.get(), m_resultScene.get(), kViewSize, &m_engine);
    for (CBaseGraphicsView *view : views())
        view->setScrollRatios(0.5, 0.5);

    m_tool.reset(new CHandTool);
    m_tool->setProcessEngine(&m_engine);
    m_tool->setBlocked(false);
    for (CBaseGraphicsView *view : views())
        m_tool->registerView(view);
    // The tests start with the tool on; those that need it off call onFastPreview() first.
    m_tool->onHandTool();
    // Looked up by type alone, so this counts on the tool having one QTimer among its children.
    m_settle = m_tool->findChild<QTimer *>();
    QVERIFY(m_settle);
}

void TestHandDrag::cleanup()
{
    // The tool goes first, while the views registered with it still exist, and the scenes go last,
    // after the views that show them. A test may have reset some of these already; resetting an
    // empty unique_ptr does nothing.
    m_tool.reset();
    m_single.reset();
    m_before.reset();
    m_after.reset();
    m_resultScene.reset();
    m_initialScene.reset();
}

// Press at the first point, move through the others; no release.
void TestHandDrag::drag(CBaseGraphicsView *view, const QList<QPoint> &path)
{
    // The path must not be empty. The left button is still held at the end, so a test that wants
    // the drag finished sends the release itself.
    sendMouse(view, QEvent::MouseButtonPress, path.first(), Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i < path.size(); ++i)
        sendMouse(view, QEvent::MouseMove, path.at(i), Qt::NoButton, Qt::LeftButton);
}

void TestHandDrag::dragInPairMovesBothViewsTogether()
{
    const QPoint press(230, 170);
    const QPointF grabbed(qRound(sceneAt(m_after.get(), press).x()), qRound(sceneAt(m_after.get(), press).y()));
    sendMouse(m_after.get(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    for (CBaseGraphicsView *view : views())
        QVERIFY(view->isHiResUpdatesFrozen());

    // Three steps up and left, then a jump of (210, 190) from (90, 60) to (300, 250), so both
    // directions and a large step are covered.
    for (const QPoint &pointer : {QPoint(200, 150), QPoint(150, 110), QPoint(90, 60), QPoint(300, 250)}) {
        sendMouse(m_after.get(), QEvent::MouseMove, pointer, Qt::NoButton, Qt::LeftButton);
        // The grabbed pixel stays under the pointer.
        const QPointF shown = shownAt(m_after.get(), grabbed);
        QVERIFY2(qAbs(shown.x() - pointer.x()) <= 1 && qAbs(shown.y() - pointer.y()) <= 1,
                 qPrintable(QStringLiteral("grabbed pixel at %1,%2").arg(shown.x()).arg(shown.y())));
        // The other views show the matching image point at their centres.
        const QPointF centre = sceneAt(m_after.get(), kCentre);
        // With the after view centred on (1000, 750), the before view must be centred on (1100,
        // 800) to show the same detail. The 1.5 leaves room for rounding, as scroll bars hold
        // whole numbers.
        const QPointF beforeCentre = sceneAt(m_before.get(), kCentre);
        const QPointF singleCentre = sceneAt(m_single.get(), kCentre);
        QVERIFY(qAbs(beforeCentre.x() - (centre.x() + kShift.x())) <= 1.5);
        QVERIFY(qAbs(beforeCentre.y() - (centre.y() + kShift.y())) <= 1.5);
        QVERIFY(qAbs(singleCentre.x() - centre.x()) <= 1.5 && qAbs(singleCentre.y() - centre.y()) <= 1.5);
    }
    // The positions went to the position controller as well.
    for (CBaseGraphicsView *view : views()) {
        double h = 0;
        double v = 0;
        view->scrollRatios(&h, &v);
        const QPointF stored = CPositionController::instance()->relativeCenters().value(view);
        QVERIFY(qAbs(stored.x() - h) < 0.01 && qAbs(stored.y() - v) < 0.01);
    }

    sendMouse(m_after.get(), QEvent::MouseButtonRelease, QPoint(300, 250), Qt::LeftButton, Qt::NoButton);
    for (CBaseGraphicsView *view : views())
        QVERIFY(!view->isHiResUpdatesFrozen());
}

void TestHandDrag::positionsAreReappliedAfterTheLastStep()
{
    QCOMPARE(m_settle->interval(), 500);
    QVERIFY(m_settle->isSingleShot());
    drag(m_after.get(), {QPoint(200, 150), QPoint(150, 100)});
    sendMouse(m_after.get(), QEvent::MouseButtonRelease, QPoint(150, 100), Qt::LeftButton, Qt::NoButton);
    QVERIFY(m_settle->isActive());
    // Taken after the release, so it is the position the tool should bring back.
    const int beforeValue = m_before->horizontalScrollBar()->value();
    // Something scrolls the before view away in the meantime.
    m_before->scrollBy(40, 30);
    QCOMPARE(m_before->horizontalScrollBar()->value(), beforeValue + 40);
    // QTRY_COMPARE runs the event loop while it waits, which lets the 500 ms timer fire; its
    // default limit of five seconds is well above that.
    QTRY_COMPARE(m_before->horizontalScrollBar()->value(), beforeValue);
    QVERIFY(!m_settle->isActive());
}

void TestHandDrag::doubleClickCancelsTheReapplication()
{
    drag(m_after.get(), {QPoint(200, 150), QPoint(150, 100)});
    QVERIFY(m_settle->isActive());
    sendMouse(m_after.get(), QEvent::MouseButtonDblClick, QPoint(150, 100), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(!m_settle->isActive());
}

void TestHandDrag::deletedViewIsDroppedWhileTheTimerIsPending()
{
    drag(m_after.get(), {QPoint(200, 150), QPoint(150, 100)});
    sendMouse(m_after.get(), QEvent::MouseButtonRelease, QPoint(150, 100), Qt::LeftButton, Qt::NoButton);
    QVERIFY(m_settle->isActive());
    // Converted while the view still exists; afterwards the pointer serves only as a map key and
    // is not dereferenced.
    IViewInterface *gone = m_single.get();
    // From here on views() would contain a null, so the rest of the test names the pair directly.
    m_single.reset();
    QVERIFY(!CPositionController::instance()->relativeCenters().contains(gone));

    m_before->scrollBy(40, 30);
    const int moved = m_before->horizontalScrollBar()->value();
    // The interval is 500 ms, so 2000 ms leaves ample time. Afterwards the before view must be
    // back by the 40 it was scrolled, which shows that the deleted view did not stop the others
    // from being restored.
    QSignalSpy fired(m_settle, &QTimer::timeout);
    QVERIFY(fired.wait(2000));
    QCOMPARE(m_before->horizontalScrollBar()->value(), moved - 40);

    // The tool goes on with the remaining views.
    drag(m_after.get(), {QPoint(150, 100), QPoint(250, 200)});
    const QPointF centre = sceneAt(m_after.get(), kCentre);
    QVERIFY(qAbs(sceneAt(m_before.get(), kCentre).x() - (centre.x() + kShift.x())) <= 1.5);
}

void TestHandDrag::pressRules_data()
{
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("toolOn");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("left button") << false << int(Qt::LeftButton) << true << true;
    QTest::newRow("left with right") << false << int(Qt::LeftButton | Qt::RightButton) << true << true;
    // Blocking refuses the press but not the move after it: accepted is false in this row, while
    // pans below comes out true.
    QTest::newRow("blocked") << true << int(Qt::LeftButton) << true << false;
    QTest::newRow("right button only") << false << int(Qt::RightButton) << true << false;
    QTest::newRow("tool off") << false << int(Qt::LeftButton) << false << false;
}

void TestHandDrag::pressRules()
{
    QFETCH(bool, blocked);
    QFETCH(int, buttons);
    QFETCH(bool, toolOn);
    QFETCH(bool, accepted);

    m_tool->setBlocked(blocked);
    if (!toolOn)
        m_tool->onFastPreview();
    const Qt::MouseButtons held(buttons);
    // The button that causes the press: left whenever it is among the held ones, so the row with
    // both buttons sends a left press with the right one down as well.
    const Qt::MouseButton button = held.testFlag(Qt::LeftButton) ? Qt::LeftButton : Qt::RightButton;
    const int beforeValue = m_before->horizontalScrollBar()->value();
    sendMouse(m_after.get(), QEvent::MouseButtonPress, QPoint(200, 150), button, held);
    // Freeze and timer both follow the acceptance of the press. The tool is new for each row, so a
    // timer left over from an earlier one cannot be what is running.
    QCOMPARE(m_after->isHiResUpdatesFrozen(), accepted);
    QCOMPARE(m_settle->isActive(), accepted);

    // A move pans while the tool is on and the left button is held, accepted press or not.
    sendMouse(m_after.get(), QEvent::MouseMove, QPoint(160, 150), Qt::NoButton, held);
    const bool pans = toolOn && held.testFlag(Qt::LeftButton);
    // The move changed x alone, by 40, so the horizontal bar is enough. It is read from the view
    // that did not get the move, so the pan has to reach the partner.
    QCOMPARE(m_before->horizontalScrollBar()->value() != beforeValue, pans);
}

void TestHandDrag::pressCursorDependsOnFit_data()
{
    QTest::addColumn<bool>("atFit");
    QTest::addColumn<QString>("duringDrag");
    QTest::newRow("at fit") << true << ":/icons/cursors/hand.png";
    QTest::newRow("above fit") << false << ":/icons/cursors/draging.png";
}

void TestHandDrag::pressCursorDependsOnFit()
{
    // The zoom controller is one instance for the process and keeps its state between rows, so
    // each row sets the zoom it needs.
    QFETCH(bool, atFit);
    QFETCH(QString, duringDrag);
    // The process's zoom controller has no views here: only its numbers change.
    if (atFit)
        CZoomController::instance().onFit();
    else
        CZoomController::instance().onZoomDefault();
    // The open hand is expected before the press in both rows; fit makes a difference only during
    // the drag.
    for (CBaseGraphicsView *view : views())
        QVERIFY(sameCursorImage(view->viewport()->cursor(), ":/icons/cursors/hand.png"));

    drag(m_after.get(), {QPoint(200, 150), QPoint(150, 100)});
    QVERIFY(sameCursorImage(m_after->viewport()->cursor(), duringDrag.toLatin1().constData()));
    sendMouse(m_after.get(), QEvent::MouseButtonRelease, QPoint(150, 100), Qt::LeftButton, Qt::NoButton);
    QVERIFY(sameCursorImage(m_after->viewport()->cursor(), ":/icons/cursors/hand.png"));

    m_tool->onFastPreview();
    for (CBaseGraphicsView *view : views()) {
        QCOMPARE(view->viewport()->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(view->isInteractive());
    }
}

void TestHandDrag::spaceBar_data()
{
    // Each key: press (true) or release, auto-repeated, inside the tool.
    QTest::addColumn<bool>("onBefore");
    QTest::addColumn<QList<QList<bool>>>("keys");
    QTest::addColumn<bool>("onAfter");

    QTest::newRow("press switches on") << false << QList<QList<bool>>{{true, false, true}} << true;
    QTest::newRow("release switches off")
        << false << QList<QList<bool>>{{true, false, true}, {false, false, true}} << false;
    QTest::newRow("auto-repeat changes nothing")
        << false << QList<QList<bool>>{{true, true, true}, {false, true, true}} << false;
    QTest::newRow("outside the tool nothing") << false << QList<QList<bool>>{{true, false, false}} << false;
    QTest::newRow("release also ends a chosen tool") << true << QList<QList<bool>>{{false, false, true}} << false;
    QTest::newRow("press keeps a chosen tool") << true << QList<QList<bool>>{{true, false, true}} << true;
}

void TestHandDrag::spaceBar()
{
    QFETCH(bool, onBefore);
    QFETCH(QList<QList<bool>>, keys);
    QFETCH(bool, onAfter);

    // init() left the tool on, so the rows that begin with it off switch it off here.
    if (!onBefore)
        m_tool->onFastPreview();
    QCOMPARE(m_tool->isActive(), onBefore);
    for (const QList<bool> &key : keys) {
        // The event is handed straight to the slot and not sent to a widget, so the row decides
        // whether it counts as inside the tool.
        const QKeyEvent event(key.at(0) ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier,
                              QString(), key.at(1));
        m_tool->onSpacebarEvent(&event, key.at(2));
    }
    QCOMPARE(m_tool->isActive(), onAfter);
    // While the tool is on the views give up their own interaction, so interactive is the opposite
    // of active.
    for (CBaseGraphicsView *view : views())
        QCOMPARE(view->isInteractive(), !onAfter);
}

void TestHandDrag::centringOnAPointMovesEveryView()
{
    // Works with the tool off too.
    m_tool->onFastPreview();
    const QPointF point(800, 600);
    // The point is in the coordinates of the view passed in, here the before image: (800, 600)
    // there is (700, 550) in the after image, where the other two views must be centred.
    m_tool->onMoveCentersToPointOfScene(m_before.get(), point);
    const QPointF beforeCentre = sceneAt(m_before.get(), kCentre);
    QVERIFY(qAbs(beforeCentre.x() - point.x()) <= 1 && qAbs(beforeCentre.y() - point.y()) <= 1);
    for (CBaseGraphicsView *view : {m_single.get(), m_after.get()}) {
        const QPointF centre = sceneAt(view, kCentre);
        QVERIFY(qAbs(centre.x() - (point.x() - kShift.x())) <= 1 && qAbs(centre.y() - (point.y() - kShift.y())) <= 1);
    }
    // Centring starts the same timer as a drag, though the tool is off and no button was pressed.
    QVERIFY(m_settle->isActive());
}

void TestHandDrag::withoutEngineOnlyThePressedViewPans()
{
    CRecordingLogger logger;
    CHandTool tool;
    tool.setBlocked(false);
    for (CBaseGraphicsView *view : views())
        tool.registerView(view);
    // The tool from init() has the engine and is already on; removing it leaves the local one
    // alone to answer the mouse. m_settle goes with it and must not be used from here on.
    m_tool.reset();
    tool.onHandTool();

    const QPoint press(200, 150);
    const QPointF grabbed(qRound(sceneAt(m_after.get(), press).x()), qRound(sceneAt(m_after.get(), press).y()));
    const int beforeValue = m_before->horizontalScrollBar()->value();
    sendMouse(m_after.get(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    sendMouse(m_after.get(), QEvent::MouseMove, QPoint(120, 90), Qt::NoButton, Qt::LeftButton);
    // The press and the single move bring the message at least twice between them; the exact
    // number is left open.
    QVERIFY(logger.count(QStringLiteral("no process engine")) >= 2);
    const QPointF shown = shownAt(m_after.get(), grabbed);
    QVERIFY(qAbs(shown.x() - 120) <= 1 && qAbs(shown.y() - 90) <= 1);
    QCOMPARE(m_before->horizontalScrollBar()->value(), beforeValue);

    // Centring goes on with (0, 0) for the converted point.
    tool.onMoveCentersToPointOfScene(m_before.get(), QPointF(800, 600));
    const QPointF centre = sceneAt(m_before.get(), kCentre);
    QVERIFY(qAbs(centre.x() - 800) <= 1 && qAbs(centre.y() - 600) <= 1);
}

void TestHandDrag::zoomChangeRestoresTheOpenHand()
{
    // The cross differs from the open hand and from the arrow, so a change made by the slot shows.
    for (CBaseGraphicsView *view : views())
        view->setViewCursor(QCursor(Qt::CrossCursor), 0);
    // Called by name through the meta-object, which does not depend on the slot's access level;
    // the call returns false if the name is not found, hence the QVERIFY.
    QVERIFY(QMetaObject::invokeMethod(m_tool.get(), "onZoomChanged"));
    for (CBaseGraphicsView *view : views())
        QVERIFY(sameCursorImage(view->viewport()->cursor(), ":/icons/cursors/hand.png"));

    // With the tool off the slot must leave the cursor alone, so the cross stays.
    m_tool->onFastPreview();
    for (CBaseGraphicsView *view : views())
        view->setViewCursor(QCursor(Qt::CrossCursor), 0);
    QVERIFY(QMetaObject::invokeMethod(m_tool.get(), "onZoomChanged"));
    for (CBaseGraphicsView *view : views())
        QCOMPARE(view->viewport()->cursor().shape(), Qt::CrossCursor);
}

QTEST_MAIN(TestHandDrag)
#include "tst_handDrag.moc"
