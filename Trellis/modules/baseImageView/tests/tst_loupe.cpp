// The loupe: its sizes, the square it asks the engine for, which renders it
// accepts, when the scene creates and removes it, and how it follows a
// dragged node.
#include "CBaseGraphicsScene.h"
#include "CGraphicsPixmapItem.h"
#include "CLoupeGraphicsItem.h"
#include "LoupeSizes.h"
#include "ViewTestSupport.h"

#include <QtGui/QScreen>
#include <QtWidgets/QGraphicsItemGroup>

namespace {

// A scene with a 3000 x 2000 result and one node at (1000, 800), wired so that pressing the node
// attaches the loupe and releasing it detaches the loupe. The engine passed in has to be the one
// already published in TestApplication.
struct LoupeFixture
{
    explicit LoupeFixture(FakeEngine *engine)
    {
        engine->deliverPreview(false, ViewTest::drawnPhoto(300, 200), QSize(3000, 2000));
        scene.addItem(&node);
        node.setPos(1000, 800);
        QObject::connect(&node, &StandInNode::acquireLoupe, &scene, &CBaseGraphicsScene::attachLoupe);
        QObject::connect(&node, &StandInNode::releaseLoupe, &scene, &CBaseGraphicsScene::detachLoupe);
    }
    // The scene owns added items and would delete the node, which is a member of this struct, so
    // the node is taken back first.
    ~LoupeFixture() { scene.removeItem(&node); }
    // A shown view of the scene at a quarter of the image's size.
    void showView(CBaseGraphicsView &view, const QSize &size)
    {
        view.attachScene(&scene);
        view.resize(size);
        // At 25 % the image measures 750 x 500 pixels. It fits a view of 800 x 600, while one of
        // 600 x 400 has to scroll.
        view.setZoom(25);
        view.show();
    }
    CBaseGraphicsScene scene{false};
    StandInNode node;
};

} // namespace

// Checks the loupe at three levels: the size calculation alone, the scene's rules with nothing
// shown, and the painted pixels of a shown view. Renders are emitted by the tests, so the moment
// of their arrival is under control.
class TestLoupe : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // A new engine for each test function or data row, so requests recorded earlier are not
        // counted again.
        m_engine = std::make_unique<FakeEngine>();
        TestApplication::instance()->engine = m_engine.get();
    }

    void sizesFollowTheDesktop_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("diameter");
        QTest::addColumn<int>("guideSpan");
        QTest::newRow("1920") << 1920 << 130 << 76;
        // Sizes scale with the longer desktop side relative to 1920 and are rounded up: 130 * 2560
        // / 1920 = 173.3 gives 174, and 76 * 2560 / 1920 = 101.3 gives 102.
        QTest::newRow("2560") << 2560 << 174 << 102;
        // Without a usable side the sizes for 1920 apply.
        QTest::newRow("no screen") << 0 << 130 << 76;
        QTest::newRow("1600 rounds up") << 1600 << 109 << 64;
    }
    void sizesFollowTheDesktop()
    {
        QFETCH(int, side);
        QFETCH(int, diameter);
        QFETCH(int, guideSpan);
        const LoupeSizes::Sizes s = LoupeSizes::forDesktopSide(side);
        QCOMPARE(s.diameter, diameter);
        QCOMPARE(s.guideSpan, guideSpan);
    }

    void loupeTakesTheScreenSizes()
    {
        LoupeFixture f(m_engine.get());
        f.scene.attachLoupe(&f.node, true);
        QVERIFY(f.scene.loupe());
        int side = 0;
        // The longest side of any screen's virtual desktop decides, whether it is a width or a
        // height.
        for (QScreen *screen : QGuiApplication::screens())
            side = qMax(side, qMax(screen->virtualSize().width(), screen->virtualSize().height()));
        const int d = LoupeSizes::forDesktopSide(side).diameter;
        QCOMPARE(LoupeSizes::diameter(), d);
        // The halves come from integer division. A diameter of 130 starts at -65, while an odd one
        // such as 109 starts at -54 and reaches one pixel further to the right and down.
        QCOMPARE(f.scene.loupe()->boundingRect(), QRectF(-d / 2, -d / 2, d, d));
    }

    // Magnification = view scale x multiplier (4); the square is never smaller than D.
    void requestSquare_data()
    {
        // The side is the diameter divided by the magnification, but at least the diameter. A
        // scale of 0.1 magnifies by 0.4, so 1 / 0.4 = 2.5 diameters are needed. A scale of 1
        // magnifies by 4, where a quarter would do, but the full diameter is requested.
        QTest::addColumn<double>("viewScale");
        QTest::addColumn<double>("sidePerDiameter");
        QTest::newRow("0.25: 1:1") << 0.25 << 1.0;
        QTest::newRow("0.1: drawn at 0.4") << 0.1 << 2.5;
        QTest::newRow("1: still D") << 1.0 << 1.0;
    }
    void requestSquare()
    {
        QFETCH(double, viewScale);
        QFETCH(double, sidePerDiameter);
        LoupeFixture f(m_engine.get());
        f.scene.setLoupeZoomFactor(viewScale);
        f.scene.attachLoupe(&f.node, true);
        // Drops what the set-up may have requested, so the single entry checked below belongs to
        // the move.
        m_engine->loupeRequests.clear();
        f.node.setPos(1200, 900);
        QCOMPARE(m_engine->loupeRequests.size(), 1);
        QVERIFY(m_engine->forcedInBackground);
        const double side = LoupeSizes::diameter() * sidePerDiameter;
        const QRectF r = m_engine->loupeRequests.first();
        QCOMPARE(r.center(), QPointF(1200, 900));
        QCOMPARE(r.width(), side);
        QCOMPARE(r.height(), side);
    }

    // The loupe compares the rectangle that comes with a render with its own current square. This
    // is what keeps a late render of an earlier position from being shown after the node has moved
    // on.
    void acceptsOnlyTheRenderForItsPosition()
    {
        LoupeFixture f(m_engine.get());
        f.scene.attachLoupe(&f.node, true);
        CLoupeGraphicsItem *loupe = f.scene.loupe();
        QPixmap render(130, 130);
        render.fill(Qt::magenta);
        const QRectF current = loupe->requestRect().translated(0.3, -0.2);
        // Shifting there and back returns to the requested square except for floating point
        // rounding, so the match must not depend on exact equality.
        emit m_engine->loupeResultImageProcessed(render, current.translated(-0.3, 0.2));
        // Equal cache keys show that the loupe holds the delivered pixmap itself and not a
        // converted copy.
        QCOMPARE(loupe->loupePixmap().cacheKey(), render.cacheKey());

        // A render for an earlier position is dropped and the preview shows.
        f.node.setPos(1100, 800);
        QVERIFY(loupe->loupePixmap().isNull()); // every move clears it
        // This rectangle still lies around (1000, 800), 100 pixels to the left of where the node
        // is now.
        emit m_engine->loupeResultImageProcessed(render, current);
        QVERIFY(loupe->loupePixmap().isNull());

        // A square with fractional edges around the new position: it starts at (1035.3, 734.6).
        // Rounded to whole pixels that is (1035, 735), which leaves a sub-pixel offset of 0.3 and
        // -0.4.
        const QRectF r(1100.0 - 64.7, 800.0 - 65.4, 129.4, 130.8);
        emit m_engine->loupeResultImageProcessed(render, r);
        QVERIFY(!loupe->loupePixmap().isNull());
        QVERIFY(qAbs(loupe->subPixelOffset().x() - (r.x() - qRound(r.x()))) < 1e-9);
        QVERIFY(qAbs(loupe->subPixelOffset().y() - (r.y() - qRound(r.y()))) < 1e-9);
        // An empty pixmap for the right position takes the render away again.
        emit m_engine->loupeResultImageProcessed(QPixmap(), r);
        QVERIFY(loupe->loupePixmap().isNull());
    }

    void attachRules()
    {
        LoupeFixture f(m_engine.get());
        QSignalSpy attached(&f.scene, &CBaseGraphicsScene::loupeAttached);
        f.scene.attachLoupe(nullptr, true);
        QVERIFY(!f.scene.loupe());

        // A scene of the initial image refuses a loupe, even for a valid node.
        CBaseGraphicsScene before(true);
        StandInNode other;
        before.addItem(&other);
        before.attachLoupe(&other, true);
        QVERIFY(!before.loupe());
        before.removeItem(&other);

        // While the loupe is disallowed, attaching does nothing and is not remembered: the loupe
        // does not appear when it is allowed again, as the node is not being moved.
        f.scene.allowLoupe(false);
        f.scene.attachLoupe(&f.node, true);
        QVERIFY(!f.scene.loupe());
        f.scene.allowLoupe(true);

        f.scene.attachLoupe(&f.node, false);
        QCOMPARE(attached.count(), 1);
        QVERIFY(!f.scene.loupe()->toolTipGroup()->isVisible());
        f.scene.setToolTipVisible(true);
        // Passing false would hide the tool tip for a new loupe. It stays visible here, so the
        // repeated call returned before touching anything.
        f.scene.attachLoupe(&f.node, false); // the same node: nothing changes
        QCOMPARE(attached.count(), 1);
        QVERIFY(f.scene.loupe()->toolTipGroup()->isVisible());

        StandInNode stranger;
        // Only the node that the loupe follows can release it.
        f.scene.detachLoupe(&stranger);
        QVERIFY(f.scene.loupe());
        QPointF where;
        // Returns true when a loupe was open and writes the position it had. The second call finds
        // none and returns false, and the pointer may be left out.
        QVERIFY(f.scene.closeLoupe(&where));
        QCOMPARE(where, QPointF(1000, 800));
        QVERIFY(!f.scene.closeLoupe());
    }

    void allowingAgainReattachesToAMovingFocusedNode()
    {
        LoupeFixture f(m_engine.get());
        f.scene.attachLoupe(&f.node, true);
        // Disallowing also removes a loupe that is already open.
        f.scene.allowLoupe(false);
        QVERIFY(!f.scene.loupe());
        // Focus and movement together tell the scene which node is in the middle of a drag. With
        // both set, allowing the loupe brings it back without a new attachLoupe call.
        f.node.setFocus();
        f.node.moving = true;
        f.scene.allowLoupe(true);
        QVERIFY(f.scene.loupe());
        QCOMPARE(f.scene.loupe()->trackedNode(), static_cast<const ILoupeNode *>(&f.node));
    }

    void zoomChangeIsPassedOnWithTheMultiplier()
    {
        LoupeFixture f(m_engine.get());
        f.scene.attachLoupe(&f.node, true);
        QSignalSpy changed(&f.scene, &CBaseGraphicsScene::loupeZoomFactorChanged);
        m_engine->loupeRequests.clear();
        f.scene.setLoupeZoomFactor(0.5);
        QCOMPARE(changed.count(), 1);
        // The signal carries the multiplier 4, while the loupe itself receives the view scale of
        // 0.5.
        QCOMPARE(changed.first().first().toDouble(), 4.0);
        QCOMPARE(f.scene.loupe()->zoomFactor(), 0.5);
        // A new scale changes the square that is needed, so a render is requested although the
        // node has not moved.
        QCOMPARE(m_engine->loupeRequests.size(), 1);
        f.scene.setLoupeZoomFactor(0.5); // unchanged
        f.scene.setLoupeZoomFactor(0);   // ignored
        QCOMPARE(changed.count(), 1);
    }

    // Pressing and dragging the node in a view: the loupe appears, stays on
    // the node and asks for a render at every step; the release removes it.
    void followsADraggedNode()
    {
        LoupeFixture f(m_engine.get());
        CBaseGraphicsView view;
        f.showView(view, QSize(800, 600));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // View coordinates of the node's centre, where the press has to land to hit its 12 pixel
        // circle.
        QPoint at = view.mapFromScene(f.node.scenePos());
        ViewTest::sendMouse(view.viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        QVERIFY(f.scene.loupe());
        m_engine->loupeRequests.clear();
        for (int step = 1; step <= 4; ++step) {
            // At 25 % a step of 10 x 6 pixels moves the node by about 40 x 24 in the scene, so
            // four steps take it from (1000, 800) to about (1160, 896).
            at += QPoint(10, 6);
            ViewTest::sendMouse(view.viewport(), QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            QCOMPARE(f.scene.loupe()->scenePos(), f.node.scenePos());
        }
        // Without this check the comparisons in the loop would also hold for a node that never
        // moved.
        QVERIFY(f.node.scenePos() != QPointF(1000, 800));
        QCOMPARE(m_engine->loupeRequests.size(), 4);
        QCOMPARE(m_engine->loupeRequests.last().center(), f.node.scenePos());
        ViewTest::sendMouse(view.viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!f.scene.loupe());
    }

    void previewIsShownWhileTheRenderIsPending()
    {
        LoupeFixture f(m_engine.get());
        CBaseGraphicsView view;
        f.showView(view, QSize(600, 400));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        f.scene.attachLoupe(&f.node, true);
        QVERIFY(f.scene.loupe()->loupePixmap().isNull());
        const QPoint centre = view.mapFromScene(f.node.scenePos());
        // A magenta render replaces the preview inside the circle.
        QPixmap render(f.scene.loupe()->requestRect().size().toSize());
        render.fill(Qt::magenta);
        emit m_engine->loupeResultImageProcessed(render, f.scene.loupe()->requestRect());
        const QImage shot = ViewTest::grabWidget(view.viewport());
        // 20 pixels from the centre is inside the circle, whose radius is at least half of the
        // diameter, and clear of the node's own mark with its radius of 6. One full diameter away
        // is outside the loupe.
        QCOMPARE(shot.pixelColor(centre + QPoint(20, 0)), QColor(Qt::magenta));
        QVERIFY(shot.pixelColor(centre + QPoint(LoupeSizes::diameter(), 0)) != QColor(Qt::magenta));
    }

    // Stubs of the tool lines through the dragged node fill the ring near
    // the rim; the centre stays clear. Only for edges drawn as tool lines.
    void guideStubsInTheRing_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("moving");
        QTest::addColumn<bool>("stubs");
        // The two rows after this one each change a single condition, so both the movement and the
        // state are shown to be necessary.
        QTest::newRow("dragged tool line") << int(ILoupeEdge::kToolLineState) << true << true;
        QTest::newRow("not moved") << int(ILoupeEdge::kToolLineState) << false << false;
        QTest::newRow("other state") << 1 << true << false;
    }
    void guideStubsInTheRing()
    {
        QFETCH(int, state);
        QFETCH(bool, moving);
        QFETCH(bool, stubs);
        LoupeFixture f(m_engine.get());
        StandInNode far;
        f.scene.addItem(&far);
        far.setPos(1600, 800); // a horizontal line through the node
        StandInEdge edge(&f.node, &far);
        edge.state = state;
        edge.pixmap = QPixmap(8, 3);
        edge.pixmap.fill(Qt::green);
        f.scene.addItem(edge.edgeItem());
        f.node.edge1 = &edge;
        // Set by hand, as no press is sent here. It is done before the loupe is attached.
        f.node.moving = moving;
        CBaseGraphicsView view;
        f.showView(view, QSize(600, 400));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        f.scene.attachLoupe(&f.node, false);
        QPixmap render(f.scene.loupe()->requestRect().size().toSize());
        render.fill(Qt::magenta);
        emit m_engine->loupeResultImageProcessed(render, f.scene.loupe()->requestRect());
        const QImage shot = ViewTest::grabWidget(view.viewport());
        const QPoint c = view.mapFromScene(f.node.scenePos());
        // The ring lies between the inner radius (D - span) / 2 and the rim at D / 2. With a
        // diameter of 130 and a span of 76 that is 27 to 65 pixels, and the middle is at 46.
        const int ringMiddle = (LoupeSizes::diameter() / 2 + (LoupeSizes::diameter() - LoupeSizes::guideSpan()) / 2) / 2;
        const QColor ring = shot.pixelColor(c + QPoint(ringMiddle, 0));
        const QColor otherSide = shot.pixelColor(c - QPoint(ringMiddle, 0));
        // Four pixels inside the inner radius, 23 in the example above, where the stubs must not
        // reach.
        const QColor clear = shot.pixelColor(c + QPoint((LoupeSizes::diameter() - LoupeSizes::guideSpan()) / 2 - 4, 0));
        QCOMPARE(ring == QColor(Qt::green), stubs);
        // The other node lies to the right only, yet a stub is expected on the left too, because
        // the guide runs through the node.
        QCOMPARE(otherSide == QColor(Qt::green), stubs);
        QCOMPARE(clear, QColor(Qt::magenta));
        // The edge and the far node are local and go away before the fixture does. The node first
        // forgets the edge, then both items are taken out of the scene so that it does not keep or
        // delete them.
        f.node.edge1 = nullptr;
        f.scene.removeItem(edge.edgeItem());
        f.scene.removeItem(&far);
    }

private:
    std::unique_ptr<FakeEngine> m_engine;
};

// Creates the TestApplication in which init publishes its engines, so these tests do not run under
// a plain QApplication.
LNVO3_VIEW_TEST_MAIN(TestLoupe)
#include "tst_loupe.moc"
