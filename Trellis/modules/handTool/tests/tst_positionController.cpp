// The recorded view positions: applied on request, kept after applying, and
// forgotten with their view.
#include "HandTool.h"
#include "PositionController.h"

#include <NavigationTestSupport.h>

#include <QtTest/QtTest>

using namespace NavigationTest;

// Qt Test runs the slots in the order declared, and the empty-map test has to come before anything
// is recorded in the one controller instance they share.
class TestPositionController : public QObject
{
    Q_OBJECT
private slots:
    void applyingAnEmptyMapDoesNothing();
    void registeredViewIsCentredAndApplyingTwiceIsStable();
    void destroyedViewIsForgotten();
};

void TestPositionController::applyingAnEmptyMapDoesNothing()
{
    CPositionController *controller = CPositionController::instance();
    QCOMPARE(controller, CPositionController::instance());
    QVERIFY(controller->relativeCenters().isEmpty());
    controller->onUpdateViewPosition();
    QVERIFY(controller->relativeCenters().isEmpty());
}

void TestPositionController::registeredViewIsCentredAndApplyingTwiceIsStable()
{
    std::unique_ptr<CBaseGraphicsScene> scene = filledScene(false, QSize(2000, 1500));
    AfterView view;
    showView(&view, scene.get(), QSize(400, 300));
    view.setScrollRatios(0.1, 0.9);

    CHandTool tool;
    tool.registerView(&view);
    CPositionController *controller = CPositionController::instance();
    // Registering records the middle instead of the view's present (0.1, 0.9), so the view has to
    // end up somewhere it was not before.
    QCOMPARE(controller->relativeCenters().value(&view), QPointF(0.5, 0.5));
    controller->onUpdateViewPosition();
    const int h = view.horizontalScrollBar()->value();
    const int v = view.verticalScrollBar()->value();
    QCOMPARE(h, view.horizontalScrollBar()->maximum() / 2);
    QCOMPARE(v, view.verticalScrollBar()->maximum() / 2);

    controller->setRelativeCenter(&view, QPointF(0.25, 0.75));
    controller->onUpdateViewPosition();
    // The recorded value is a share of the scroll range, not a step, so a second application lands
    // on the same place.
    controller->onUpdateViewPosition();
    // The product is cut to a whole step: a maximum of 1601 gives 400 from 400.25.
    QCOMPARE(view.horizontalScrollBar()->value(), int(view.horizontalScrollBar()->maximum() * 0.25));
    QCOMPARE(view.verticalScrollBar()->value(), int(view.verticalScrollBar()->maximum() * 0.75));
}

void TestPositionController::destroyedViewIsForgotten()
{
    std::unique_ptr<CBaseGraphicsScene> scene = filledScene(false, QSize(2000, 1500));
    CPositionController *controller = CPositionController::instance();
    IViewInterface *address = nullptr;
    {
        // The inner scope destroys the view while the controller still has its entry; address is
        // only compared as a key afterwards.
        AfterView view;
        address = &view;
        controller->setRelativeCenter(&view, QPointF(0.3, 0.3));
        QVERIFY(controller->relativeCenters().contains(address));
    }
    QVERIFY(!controller->relativeCenters().contains(address));
    // With the entry gone, applying has no destroyed view to reach; the test passes if this call
    // simply returns.
    controller->onUpdateViewPosition();
}

QTEST_MAIN(TestPositionController)
#include "tst_positionController.moc"
