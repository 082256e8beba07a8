// The before/after view: the middle button shows the initial image while it
// is held and the release restores the view's own scene, zoom and scroll
// position; the switch is refused while a tool is active or an item is dragged.
#include "CBaseGraphicsScene.h"
#include "CBeforeAfterView.h"
#include "CLoupeGraphicsItem.h"
#include "ViewTestSupport.h"

#include <QtWidgets/QScrollBar>

// Sends mouse events to a real view or calls its switch methods, then compares scene, zoom, scroll
// bars and emitted signals. The engine is shared by the test functions, but each of them builds
// its own PairFixture, so a changed correction or scene does not leak into the next one.
class TestBeforeAfter : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Has to happen before the first fixture creates its scenes.
        TestApplication::instance()->engine = &m_engine;
        // Registers the pointer types that the view's signals carry, so that the signal spies can
        // record them.
        qRegisterMetaType<IViewInterface *>();
        qRegisterMetaType<QMouseEvent *>();
    }

    void middleButtonShowsBeforeAndReleaseRestores()
    {
        PairFixture f(&m_engine);
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        f.view.setZoom(50);
        f.view.setScrollRatios(0.3, 0.6);
        // The scroll bar values are kept as integers and compared exactly after the release, so
        // even a shift by one pixel fails the test.
        const int h = f.view.horizontalScrollBar()->value();
        const int v = f.view.verticalScrollBar()->value();
        QList<bool> centres; // isUpdateViewPosition of each updateCenters
        // The signal hands out its size and points by non-const reference, which a QSignalSpy
        // cannot store as values, so a lambda collects the flag. The connection ends with the
        // view, before the captured list goes out of scope.
        connect(&f.view, &CBaseGraphicsView::updateCenters, this,
                [&](IViewInterface *, QSizeF &, QPointF &, QPointF &, bool apply) { centres.append(apply); });
        QSignalSpy requests(&f.view, &CBaseGraphicsView::visibleRectChanged);
        QSignalSpy switched(&f.view, &CBeforeAfterView::switchedToOtherScene);
        QSignalSpy back(&f.view, &CBeforeAfterView::switchedToThisScene);
        QVERIFY(!f.view.isBeforeView());

        const QPoint at(300, 200);
        ViewTest::sendMouse(f.view.viewport(), QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
        QCOMPARE(switched.count(), 1);
        QCOMPARE(f.view.scene(), &f.initialScene);
        QVERIFY(f.view.isBeforeView());
        QCOMPARE(centres.count(), 1);
        // Going to the initial image reports the centres with true. The way back reports them once
        // more with false, as checked after the release.
        QCOMPARE(centres.first(), true);
        // The initial image's visible region is asked for at once ...
        QVERIFY(requests.count() >= 1);
        QCOMPARE(requests.last().at(0).toBool(), true);
        QCOMPARE(requests.last().at(2).toRect(), f.view.visibleImageRect());
        // ... and scrolling while it is shown asks for nothing.
        const int asked = requests.count();
        // The scroll moves the shown initial image away from the start position, so the comparison
        // of the scroll bars after the release also proves that the old position is restored.
        f.view.scrollBy(40, 40);
        QCOMPARE(requests.count(), asked);
        // A second switch is refused.
        QVERIFY(!f.view.switchToOtherScene(at));

        ViewTest::sendMouse(f.view.viewport(), QEvent::MouseButtonRelease, at, Qt::MiddleButton, Qt::NoButton);
        QCOMPARE(back.count(), 1);
        QCOMPARE(f.view.scene(), &f.resultScene);
        QVERIFY(!f.view.isBeforeView());
        QCOMPARE(f.view.zoom(), 50.0);
        QCOMPARE(f.view.horizontalScrollBar()->value(), h);
        QCOMPARE(f.view.verticalScrollBar()->value(), v);
        QCOMPARE(centres.count(), 2);
        QCOMPARE(centres.last(), false);
        // Back on its own scene, the view has asked for the result image again, so the last
        // request carries false.
        QCOMPARE(requests.last().at(0).toBool(), false);
    }

    // The single view at fit shows the initial image at its own fit; beside
    // another visible view the zoom stays.
    void fitFollowsInTheSingleViewOnly_data()
    {
        QTest::addColumn<bool>("pair");
        QTest::newRow("single view") << false;
        QTest::newRow("side by side") << true;
    }
    void fitFollowsInTheSingleViewOnly()
    {
        QFETCH(bool, pair);
        // The wide result is limited by the width of the view and the tall initial image by its
        // height, so each image has its own fit.
        PairFixture f(&m_engine, QSize(4000, 2000), QSize(2000, 3000));
        CBaseGraphicsView before;
        before.attachScene(&f.initialScene);
        if (pair) {
            // The neighbour has to be both visible and listed in the window to count as a second
            // view.
            before.show();
            f.window.views.append(&before);
        }
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        const double resultFit = f.view.fitToViewZoom();
        f.view.setZoom(resultFit);
        QVERIFY(f.view.switchToOtherScene(QPoint(400, 300)));
        const double shown = f.view.zoom();
        if (pair)
            QCOMPARE(shown, resultFit);
        else
            QCOMPARE(shown, f.view.fitToViewZoom());
        // Guards the single-view row: if both fits were equal, the comparison above would pass
        // even though the zoom had not followed.
        QVERIFY(pair || shown != resultFit);
        QVERIFY(f.view.switchToThisScene());
        // Whatever zoom the initial image was shown at, the way back restores the one set before
        // the switch.
        QCOMPARE(f.view.zoom(), resultFit);
    }

    void refusedWhileAToolIsActiveOrAnItemIsDragged()
    {
        PairFixture f(&m_engine);
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        // A correction other than the empty id makes the host report a tool in use, so the middle
        // press leaves the scene as it is.
        f.host.correction = QStringLiteral("Keystoning");
        ViewTest::sendMouse(f.view.viewport(), QEvent::MouseButtonPress, QPoint(100, 100), Qt::MiddleButton,
                            Qt::MiddleButton);
        QCOMPARE(f.view.scene(), &f.resultScene);
        ViewTest::sendMouse(f.view.viewport(), QEvent::MouseButtonRelease, QPoint(100, 100), Qt::MiddleButton,
                            Qt::NoButton);

        f.host.correction = emptyCorrectionId();
        StandInNode node;
        f.resultScene.addItem(&node);
        // Makes the node the scene's mouse grabber, the state an item is in while it is dragged,
        // without sending any drag events.
        node.grabMouse();
        QVERIFY(!f.view.switchToOtherScene(QPoint(100, 100)));
        node.ungrabMouse();
        // The scene owns added items, so the node, a local variable, is taken back. The switch
        // that follows succeeds, which shows that the grab caused the refusal.
        f.resultScene.removeItem(&node);
        QVERIFY(f.view.switchToOtherScene(QPoint(100, 100)));
    }

    void releaseWithoutSwitchChangesNothing()
    {
        PairFixture f(&m_engine);
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QSignalSpy back(&f.view, &CBeforeAfterView::switchedToThisScene);
        QSignalSpy released(&f.view, &CBaseGraphicsView::mouseReleaseSignal);
        // A left click never switches the scene, so its release must not report a way back.
        ViewTest::sendMouse(f.view.viewport(), QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
        ViewTest::sendMouse(f.view.viewport(), QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton,
                            Qt::NoButton);
        QCOMPARE(back.count(), 0);
        QCOMPARE(released.count(), 1); // once, not again by the base view
        QCOMPARE(f.view.scene(), &f.resultScene);
    }

    void switchClosesTheLoupeAndReportsItsPoint()
    {
        PairFixture f(&m_engine);
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        StandInNode node;
        f.resultScene.addItem(&node);
        node.setPos(1500, 1000);
        // Opens the loupe directly on the scene. No press is sent, so the node is not the mouse
        // grabber and the switch is allowed.
        f.resultScene.attachLoupe(&node, true);
        QVERIFY(f.resultScene.loupe());
        QSignalSpy onScene(&f.view, &CBaseGraphicsView::mouseOnScenePoint);
        QSignalSpy entered(&f.view, &CBaseGraphicsView::mouseEnteredOnView);
        QVERIFY(f.view.switchToOtherScene(QPoint(10, 10)));
        QVERIFY(!f.resultScene.loupe());
        QCOMPARE(onScene.count(), 1);
        QCOMPARE(onScene.first().at(1).toBool(), true);
        QCOMPARE(entered.count(), 1);
        f.resultScene.removeItem(&node);
    }

private:
    // Outlives the fixtures, which are local to the test functions. Its crop and shift keep their
    // defaults here.
    FakeEngine m_engine;
};

// The application is created before the test object and destroyed after it, so the engine member
// is gone before the application is.
LNVO3_VIEW_TEST_MAIN(TestBeforeAfter)
#include "tst_beforeAfter.moc"
