// The crop's plain geometry: the ratio calculator, the bounds functions, the
// layout over the scene, the rectangle move, the ratio fit and the items'
// own proposals, with the numbers worked out by hand.
#include "CropTestSupport.h"

#include "CropAspectRatioCalculator.h"
#include "CropCorrection.h"
#include "CropGraphicsItems.h"
#include "CropGraphicsRect.h"

#include <CBaseGraphicsScene.h>

#include <QtTest/QSignalSpy>

#include <memory>

Q_DECLARE_METATYPE(QRectF)

namespace {

// A crop rectangle on a scene of the given size, with the engine installed
// as the application's.
struct Fixture
{
    explicit Fixture(const QSizeF &sceneSize)
    {
        scene.setSceneRect(QRectF(QPointF(0, 0), sceneSize));
        group = new QGraphicsItemGroup;
        group->setHandlesChildEvents(false);
        scene.addItem(group);
        TestApplication::instance()->engine = &engine;
        rect = new CCropGraphicsRect(&module, group);
    }
    // The body runs before the members go: first the application lets go of the engine, then
    // module, scene and engine are destroyed in reverse order of declaration, the engine last.
    ~Fixture() { TestApplication::instance()->engine = nullptr; }

    void place(const QRectF &sceneRect)
    {
        // The size lives in the item's own rectangle, kept at origin (0, 0), and the place in its
        // position; current() puts the two together again. The last call passes the new geometry
        // on to the other items.
        rect->mainRect()->setRect(0, 0, sceneRect.width(), sceneRect.height());
        rect->mainRect()->setPos(sceneRect.topLeft());
        rect->updateItemsFromMainRect();
    }
    QRectF current() const
    {
        return QRectF(rect->mainRect()->pos(), rect->mainRect()->rect().size());
    }
    CCropPoint *handle(const QString &name) const
    {
        for (CCropPoint *p : rect->cropPoints())
            if (p->name() == name)
                return p;
        return nullptr;
    }

    AffineEngine engine;
    QGraphicsScene scene;
    QGraphicsItemGroup *group;
    CCropCorrection module;
    CCropGraphicsRect *rect;
};

} // namespace

// QtTest runs a slot ending in _data first and then the slot it is named after once per row; the
// rows carry both input and expected numbers, so a changed rule shows up in the tables.
class TestCropGeometry : public QObject
{
    Q_OBJECT
private slots:
    void calculator_data();
    void calculator();
    void calculatorMinimumSizes_data();
    void calculatorMinimumSizes();
    void closestPointOnRect_data();
    void closestPointOnRect();
    void tolerance_data();
    void tolerance();
    void layoutOverScene();
    void minimumSquareOnSmallScene();
    void sceneWithoutItsRectangle_data();
    void sceneWithoutItsRectangle();
    void move_data();
    void move();
    void moveWiderThanBounds();
    void moveConstrainedNeedsAllCorners();
    void ratioFit_data();
    void ratioFit();
    void ratioFitShrinksIntoOutline();
    void cornerProposal();
    void edgeProposals_data();
    void edgeProposals();
    void backgroundOpacity_data();
    void backgroundOpacity();
};

// All rows use ratio 4/3, a minimum of 32 and bounds of 1000 by 800, set in calculator(). Handle
// numbers are 1 to 3 along the top, 4 right, 5 to 7 along the bottom and 8 left. The corner
// opposite a dragged corner stays put; an edge handle keeps the centre line.
void TestCropGeometry::calculator_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<QRectF>("rect");
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("expected");
    const QRectF r(100, 100, 400, 300);
    QTest::newRow("top-left on the diagonal") << 1 << r << QPointF(150, 120) << QPointF(137.931034, 128.448276);
    // x stops at 0, which makes the width 500, the height 500 / (4/3) = 375 and the top 400 - 375
    // = 25.
    QTest::newRow("top-left slides to the left border") << 1 << r << QPointF(-50, -80) << QPointF(0, 25);
    // The height ends at 32 and the width at 32 * 4/3 = 42.667, measured back from (500, 400).
    QTest::newRow("top-left keeps the minimum") << 1 << r << QPointF(490, 395) << QPointF(457.333333, 368);
    QTest::newRow("bottom-right, x limit only") << 7 << r << QPointF(1200, 900) << QPointF(1000, 775);
    // Width 900 would need height 675 over a bottom edge at 400, so the top border limits the
    // height to 400 and with it the width to 533.333.
    QTest::newRow("top-right, x then y limit") << 3 << r << QPointF(1200, -100) << QPointF(633.333333, 0);
    // The height grows evenly about the centre line y = 250. Width 900 needs 675, more than the
    // 500 that fit around 250, so the width falls back to 500 * 4/3 = 666.667.
    QTest::newRow("right handle refits its height") << 4 << r << QPointF(1200, 250) << QPointF(766.666667, 250);
    // The centre line x = 70 leaves 70 to the left border, so the width ends at 140, the height at
    // 105 and the bottom at 405.
    QTest::newRow("bottom handle refits its width")
        << 6 << QRectF(20, 300, 100, 75) << QPointF(70, 900) << QPointF(70, 405);
    // The proposed point is the new edge: a jump from inside to beyond the
    // border stops on the border, not short of it.
    QTest::newRow("top handle jumping past the border") << 2 << r << QPointF(300, -50) << QPointF(300, 0);
    QTest::newRow("left handle jumping past the border") << 8 << r << QPointF(-40, 250) << QPointF(0, 250);
    // Numbers outside 1 to 8 give the null point.
    QTest::newRow("handle 0") << 0 << r << QPointF(150, 120) << QPointF(0, 0);
    QTest::newRow("handle 9") << 9 << r << QPointF(150, 120) << QPointF(0, 0);
}

void TestCropGeometry::calculator()
{
    QFETCH(int, handle);
    QFETCH(QRectF, rect);
    QFETCH(QPointF, point);
    QFETCH(QPointF, expected);
    const QPointF got = CCropAspectRatioCalculator::calculate(handle, 4.0 / 3.0, 32, rect,
                                                              QRectF(0, 0, 1000, 800), point);
    QVERIFY2(closeTo(got, expected), qPrintable(QStringLiteral("(%1, %2)").arg(got.x()).arg(got.y())));
}

void TestCropGeometry::calculatorMinimumSizes_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QPointF>("expected");
    // The top-left corner dragged onto the fixed corner ends at the minimum:
    // the shorter side is 32.
    QTest::newRow("portrait 0.5") << 0.5 << QPointF(500 - 32, 400 - 64);
    QTest::newRow("square") << 1.0 << QPointF(500 - 32, 400 - 32);
}

void TestCropGeometry::calculatorMinimumSizes()
{
    QFETCH(double, ratio);
    QFETCH(QPointF, expected);
    // The pointer leaves a box of 1 by 1 before the fixed corner (500, 400), far under the
    // minimum. At ratio 0.5 the width is the shorter side, so it becomes 32 and the height 32 /
    // 0.5 = 64.
    const QPointF got = CCropAspectRatioCalculator::calculate(1, ratio, 32, QRectF(100, 100, 400, 300),
                                                              QRectF(0, 0, 1000, 800), QPointF(499, 399));
    QVERIFY(closeTo(got, expected));
}

void TestCropGeometry::closestPointOnRect_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("onRect");
    QTest::addColumn<QPointF>("onRectOrCorner");
    // For the outside points in this table the two functions agree: x is clamped to 0..100 and y
    // to 0..50.
    QTest::newRow("right of it") << QPointF(120, 20) << QPointF(100, 20) << QPointF(100, 20);
    QTest::newRow("above it") << QPointF(30, -7) << QPointF(30, 0) << QPointF(30, 0);
    QTest::newRow("beyond bottom-right") << QPointF(130, 70) << QPointF(100, 50) << QPointF(100, 50);
    QTest::newRow("beyond top-left") << QPointF(-5, -5) << QPointF(0, 0) << QPointF(0, 0);
    QTest::newRow("beyond bottom-left") << QPointF(-10, 60) << QPointF(0, 50) << QPointF(0, 50);
}

void TestCropGeometry::closestPointOnRect()
{
    QFETCH(QPointF, point);
    QFETCH(QPointF, onRect);
    QFETCH(QPointF, onRectOrCorner);
    const QRectF bounds(0, 0, 100, 50);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // the class.
    QVERIFY(closeTo(::closestPointOnRect(bounds, point), onRect));
    QVERIFY(closeTo(closestPointOnRectOrCorner(bounds, point), onRectOrCorner));
    // A rectangle without width and an empty list of lines both answer with the origin, whatever
    // the point.
    QCOMPARE(::closestPointOnRect(QRectF(0, 0, 0, 50), point), QPointF(0, 0));
    QCOMPARE(closestPointOnLines({}, point), QPointF(0, 0));
}

void TestCropGeometry::tolerance_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");
    QTest::newRow("on the border") << QPointF(100, 25) << true;
    QTest::newRow("0.05 outside an edge") << QPointF(100.05, 25) << true;
    QTest::newRow("0.15 outside an edge") << QPointF(100.15, 25) << false;
    QTest::newRow("0.05 beyond a corner") << QPointF(-0.05, 50.05) << true;
    QTest::newRow("0.2 beyond a corner") << QPointF(100.2, 50.2) << false;
    QTest::newRow("far outside") << QPointF(300, 300) << false;
}

void TestCropGeometry::tolerance()
{
    QFETCH(QPointF, point);
    QFETCH(bool, inside);
    QCOMPARE(pointInRectWithTolerance(QRectF(0, 0, 100, 50), point), inside);
}

void TestCropGeometry::layoutOverScene()
{
    Fixture f(QSizeF(1000, 800));
    QSignalSpy changed(f.rect, &CCropGraphicsRect::cropRectChanged);
    QSignalSpy moved(f.rect, &CCropGraphicsRect::cropRectMoved);
    QVERIFY(f.rect->setCropRect(QRectF(0.25, 0.25, 0.5, 0.5)));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(f.current(), QRectF(250, 200, 500, 400));
    QCOMPARE(f.handle(QStringLiteral("CropMidleTop"))->pos(), QPointF(500, 200));
    QCOMPARE(f.handle(QStringLiteral("CropRightMidle"))->pos(), QPointF(750, 400));
    const QList<CLine *> grid = f.rect->gridLines();
    QVERIFY(closeTo(grid[0]->line().y1(), 333.333));
    QVERIFY(closeTo(grid[1]->line().y1(), 466.667));
    QVERIFY(closeTo(grid[2]->line().x1(), 416.667));
    QVERIFY(closeTo(grid[3]->line().x1(), 583.333));
    QCOMPARE(f.rect->normalizedCropRect(), QRectF(0.25, 0.25, 0.5, 0.5));

    // Within the fuzzy tolerance nothing changes and nothing is announced.
    changed.clear();
    QVERIFY(!f.rect->setCropRect(QRectF(0.25 + 1e-15, 0.25, 0.5, 0.5)));
    QCOMPARE(changed.count(), 0);

    // Laid out on a scene whose arithmetic leaves traces, the rectangle is
    // kept as given: a state handed back is that state, to the last bit.
    f.group->setPos(QPointF(5e-10, 5e-10));
    QVERIFY(f.rect->setCropRect(QRectF(0, 0, 1, 1)));
    // Shows that the value derived from the items does carry the trace; without it the exact check
    // below would prove nothing.
    QVERIFY(f.rect->normalizedCropRect().x() != 0.0);
    const QRectF kept = f.rect->cropRect();
    QVERIFY2(kept.x() == 0 && kept.y() == 0 && kept.width() == 1 && kept.height() == 1,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(kept.x()).arg(kept.y()).arg(kept.width()).arg(kept.height())));
}

// A scene whose rectangle was never set answers with its items' bounds, here
// far beyond int: the crop keeps to finite, int-sized geometry, and on the
// image scene before its first picture it does not follow that rectangle.
void TestCropGeometry::sceneWithoutItsRectangle_data()
{
    QTest::addColumn<bool>("imageScene");
    QTest::newRow("plain scene") << false;
    QTest::newRow("image scene before its picture") << true;
}

void TestCropGeometry::sceneWithoutItsRectangle()
{
    QFETCH(bool, imageScene);
    AffineEngine engine;
    TestApplication::instance()->engine = &engine;
    std::unique_ptr<QGraphicsScene> scene(imageScene ? new CBaseGraphicsScene(false) : new QGraphicsScene);
    scene->addRect(QRectF(-3e9, -3e9, 6e9, 6e9));
    auto *group = new QGraphicsItemGroup;
    group->setHandlesChildEvents(false);
    scene->addItem(group);
    CCropCorrection module;
    auto *rect = new CCropGraphicsRect(&module, group);
    const QRectF placed(rect->mainRect()->pos(), rect->mainRect()->rect().size());
    QVERIFY2(qAbs(placed.x()) < 1e9 && qAbs(placed.y()) < 1e9 && placed.width() < 2e9 && placed.height() < 2e9,
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
    if (imageScene) {
        QSignalSpy changed(rect, &CCropGraphicsRect::cropRectChanged);
        scene->addRect(QRectF(-5e9, -5e9, 1e10, 1e10));
        // Asking for the rectangle makes the scene work out its grown item bounds now and send
        // sceneRectChanged; without the call the signal might not have come yet and the count of 0
        // would mean little.
        scene->sceneRect();
        QCOMPARE(changed.count(), 0);
        QCOMPARE(QRectF(rect->mainRect()->pos(), rect->mainRect()->rect().size()), placed);
    }
    // The scene and its items go while module and engine still exist; left to the end of scope,
    // the module would go first.
    scene.reset();
    TestApplication::instance()->engine = nullptr;
}

void TestCropGeometry::minimumSquareOnSmallScene()
{
    Fixture f(QSizeF(20, 500));
    // Half of 20 is 10, under the minimum of 32, so the result is the minimum square at the
    // origin, even though 32 is wider than the scene.
    f.rect->setCropRect(QRectF(0.1, 0.1, 0.5, 0.5));
    QCOMPARE(f.current(), QRectF(0, 0, 32, 32));
}

// A 40 by 20 rectangle in 100 by 50 leaves its top-left corner x from 0 to 60 and y from 0 to 30;
// a proposal outside is clamped in each axis by itself.
void TestCropGeometry::move_data()
{
    QTest::addColumn<QPointF>("proposal");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("inside") << QPointF(30, 10) << QPointF(30, 10);
    QTest::newRow("corner on the border") << QPointF(60, 30) << QPointF(60, 30);
    QTest::newRow("slides along the right border") << QPointF(70, 10) << QPointF(60, 10);
    QTest::newRow("settles into the corner") << QPointF(70, 40) << QPointF(60, 30);
    QTest::newRow("beyond the top-left corner") << QPointF(-5, -5) << QPointF(0, 0);
}

void TestCropGeometry::move()
{
    QFETCH(QPointF, proposal);
    QFETCH(QPointF, expected);
    Fixture f(QSizeF(100, 50));
    f.engine.result = QSize(100, 50);
    f.place(QRectF(0, 0, 40, 20));
    f.rect->onMainRectPosChanged(proposal);
    QCOMPARE(f.current(), QRectF(expected, QSizeF(40, 20)));
}

void TestCropGeometry::moveWiderThanBounds()
{
    Fixture f(QSizeF(100, 50));
    f.engine.result = QSize(100, 50);
    f.place(QRectF(0, 0, 120, 20));
    // At 120 wide the rectangle cannot fit, so it stays put, even for the last proposal, which
    // changes y alone.
    for (const QPointF &proposal : {QPointF(1, 0), QPointF(-10, 5), QPointF(0, 10)}) {
        f.rect->onMainRectPosChanged(proposal);
        QCOMPARE(f.current().topLeft(), QPointF(0, 0));
    }
    // No result size yet: no constraint at all.
    f.engine.result = QSize(0, 0);
    f.rect->onMainRectPosChanged(QPointF(-10, 5));
    QCOMPARE(f.current().topLeft(), QPointF(-10, 5));
}

void TestCropGeometry::moveConstrainedNeedsAllCorners()
{
    // The opened image is the scene shifted by (10, 0): scene x 10..110 is
    // image x 0..100 would be off the scene, so the image covers scene 0..90.
    Fixture f(QSizeF(100, 50));
    f.engine.result = QSize(100, 50);
    f.engine.opened = QSize(100, 50);
    f.engine.toInitial = QTransform::fromTranslate(10, 0);
    f.module.additionalControlTouched(CropMode::constrainToImage());
    f.place(QRectF(0, 0, 40, 20));
    // The right edge would be at scene 100, image 110. The last fitting place has it at scene 90,
    // so the left edge ends at 90 - 40 = 50.
    f.rect->onMainRectPosChanged(QPointF(60, 10));
    QCOMPARE(f.current().topLeft(), QPointF(50, 10));

    // A corner the engine cannot carry into the image stops the move.
    f.engine.failConversions = true;
    f.rect->onMainRectPosChanged(QPointF(20, 10));
    QCOMPARE(f.current().topLeft(), QPointF(50, 10));
    QVERIFY(!f.rect->isCropRectInsideImage());
}

void TestCropGeometry::ratioFit_data()
{
    QTest::addColumn<QSizeF>("scene");
    QTest::addColumn<QSize>("opened");
    QTest::addColumn<QRectF>("main");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QRectF>("expected");
    // Ratio 0 takes the opened image's own 4/3: width 600 stays, the height becomes 450, and the
    // centre y = 250 puts the top at 25.
    QTest::newRow("own ratio, landscape image")
        << QSizeF(3000, 3000) << QSize(4000, 3000) << QRectF(100, 100, 600, 300) << 0.0 << QRectF(100, 25, 600, 450);
    // The image's 3/4 is turned to 4/3 because the rectangle is wider than tall.
    QTest::newRow("own ratio, portrait image")
        << QSizeF(3000, 3000) << QSize(3000, 4000) << QRectF(100, 100, 600, 300) << 0.0 << QRectF(100, 25, 600, 450);
    // 600 by 300 about the centre (150, 300) would start at x = -150 and slides to 0; y is 300 -
    // 150 = 150.
    QTest::newRow("ratio 2 clamped into the scene")
        << QSizeF(1000, 1000) << QSize(1000, 1000) << QRectF(0, 0, 300, 600) << 2.0 << QRectF(0, 150, 600, 300);
    // 800 by 400 is wider than the scene and shrinks to 500 by 250; about the centre (400, 400) it
    // would overhang, so it slides to (0, 150).
    QTest::newRow("ratio 2 scaled into the scene")
        << QSizeF(500, 400) << QSize(500, 400) << QRectF(0, 0, 800, 800) << 2.0 << QRectF(0, 150, 500, 250);
    // -1 means no ratio: the size stays and x moves from 450 to 500 - 100 = 400.
    QTest::newRow("free keeps the rectangle")
        << QSizeF(500, 400) << QSize(500, 400) << QRectF(450, 10, 100, 50) << -1.0 << QRectF(400, 10, 100, 50);
}

void TestCropGeometry::ratioFit()
{
    QFETCH(QSizeF, scene);
    QFETCH(QSize, opened);
    QFETCH(QRectF, main);
    QFETCH(double, ratio);
    QFETCH(QRectF, expected);
    Fixture f(scene);
    f.engine.opened = opened;
    f.engine.result = scene.toSize();
    f.place(main);
    QCOMPARE(f.rect->rectForAspectRatio(ratio), expected);
}

void TestCropGeometry::ratioFitShrinksIntoOutline()
{
    // The opened image, carried into the scene, is a square of side 930.5
    // centred on (1000, 1000): a centred square fits up to that height.
    Fixture f(QSizeF(2000, 2000));
    f.engine.opened = QSize(1000, 1000);
    f.engine.result = QSize(2000, 2000);
    // 1000.2 is the image side with 0.1 added at both ends, so 930.5 is the scene length of that
    // widened side and the bare image covers about 930.3.
    const double scale = 930.5 / 1000.2;
    QTransform toAfter;
    toAfter.translate(1000 - scale * 500, 1000 - scale * 500);
    toAfter.scale(scale, scale);
    f.engine.toInitial = toAfter.inverted();
    f.place(QRectF(500, 500, 1000, 1000));
    QCOMPARE(f.rect->rectForAspectRatio(1.0).height(), 1000.0);

    f.module.additionalControlTouched(CropMode::constrainToImage());
    const QRectF fitted = f.rect->rectForAspectRatio(1.0);
    QCOMPARE(fitted.height(), 929.0);
    QCOMPARE(fitted.center(), QPointF(1000, 1000));

    // Without four converted corners there is no outline to shrink into.
    f.engine.failConversions = true;
    QCOMPARE(f.rect->rectForAspectRatio(1.0).height(), 1000.0);
}

void TestCropGeometry::cornerProposal()
{
    Fixture f(QSizeF(1000, 800));
    CCropPoint *topLeft = f.handle(QStringLiteral("CropLeftTop"));
    topLeft->setPos(100, 100);
    topLeft->m_ratio = 1.5;
    // The pointer's 30 across becomes 18 across and 12 down, a step in the ratio 1.5, so the
    // corner moves along its diagonal. Ratio 0, below, passes the pointer through.
    QVERIFY(closeTo(topLeft->computeConstrainedPosition(QPointF(130, 100)), QPointF(118, 112)));
    topLeft->m_ratio = 0;
    QCOMPARE(topLeft->computeConstrainedPosition(QPointF(130, 100)), QPointF(130, 100));
}

void TestCropGeometry::edgeProposals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPointF>("at");
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QPointF>("proposed");
    QTest::newRow("top edge") << QStringLiteral("CropMidleTop") << QPointF(200, 100) << QPointF(250, 40)
                              << QPointF(200, 40);
    QTest::newRow("left edge") << QStringLiteral("CropLeftMidle") << QPointF(100, 150) << QPointF(60, 300)
                               << QPointF(60, 150);
}

void TestCropGeometry::edgeProposals()
{
    QFETCH(QString, name);
    QFETCH(QPointF, at);
    QFETCH(QPointF, pointer);
    QFETCH(QPointF, proposed);
    Fixture f(QSizeF(1000, 800));
    CCropPoint *handle = f.handle(name);
    // With the rectangle still listening, the proposal would be acted on and could move the
    // handle; cut off, it is just recorded.
    QObject::disconnect(handle, nullptr, f.rect, nullptr);
    handle->setPos(at);
    QList<QPointF> proposals;
    connect(handle, &CCropPoint::itemPosWillChanged, this,
            [&proposals](CCropPoint *, QPointF pos, QPointF) { proposals.append(pos); });

    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(Qt::LeftButton);
    press.setButtons(Qt::LeftButton);
    press.setScenePos(at);
    // sendEvent() hands the event straight to the handle, without the scene's search for an item
    // under the mouse. The press gives no proposal of its own, or the list below would hold two.
    f.scene.sendEvent(handle, &press);
    QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
    move.setButtons(Qt::LeftButton);
    move.setScenePos(pointer);
    f.scene.sendEvent(handle, &move);
    QCOMPARE(proposals, QList<QPointF>{proposed});
    // The handle itself never moves under the pointer.
    QCOMPARE(handle->pos(), at);
}

void TestCropGeometry::backgroundOpacity_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("alpha");
    QTest::newRow("below range") << -5 << 255;
    // Alpha is 255 minus the opacity value, which is clamped to 0..255 first: 255 - 102 = 153.
    QTest::newRow("default") << 102 << 153;
    QTest::newRow("above range") << 300 << 0;
}

void TestCropGeometry::backgroundOpacity()
{
    QFETCH(int, value);
    QFETCH(int, alpha);
    CCropOverlayRect mask;
    mask.setBackgroundOpacity(value);
    QCOMPARE(mask.maskAlpha(), alpha);
}

LNVO3_VIEW_TEST_MAIN(TestCropGeometry)
#include "tst_geometry.moc"
