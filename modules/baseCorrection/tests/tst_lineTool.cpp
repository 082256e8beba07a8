// The tool line: its plane geometry (tolerant inside test, nearest border
// point, the whole-line drag that keeps both ends on the picture), its ends
// on the scene border, the hit band, the solid, dashed and loupe-gap drawing,
// dragging it on a real After scene, its saved state and its tinted pictures.
#include "CBaseGraphicsScene.h"
#include "CBaseCorrectionLineResourceHolder.h"
#include "CEdge.h"
#include "CRectangleNode.h"
#include "LoupeSizes.h"
#include "RecordingLogger.h"
#include "Settings.h"
#include "ToolTestSupport.h"

#include <QtWidgets/QGraphicsItemGroup>

namespace {

// Pure red on the black background of the rendered image, so isRedish() can tell the line from the
// rest.
const QColor kRed(255, 0, 0);

// Accepts a line colour darkened by smoothing against black: (180, 0, 0) counts, (140, 0, 0) does
// not, and neither does white or grey because of the green and blue limits.
bool isRedish(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
}

// Whether any pixel of column x near row y is the line's colour.
bool redInColumn(const QImage &image, int x, int y)
{
    // Looks at seven rows, y - 3 to y + 3, so the test does not depend on which pixel row a thin
    // line falls on. The caller must keep those rows inside the image.
    for (int dy = -3; dy <= 3; ++dy)
        if (isRedish(image.pixel(x, y + dy)))
            return true;
    return false;
}

// Two points and their line, owned by the caller's scene once added.
struct Line
{
    // The edge is built from the two points, so they have to be declared before it: members are
    // initialised in declaration order, whatever the initialiser list says. The positions are set
    // afterwards.
    Line(const QPointF &a, const QPointF &b)
        : first(new CRectangleNode(QStringLiteral("first"))), second(new CRectangleNode(QStringLiteral("second"))),
          edge(new CEdge(first, second, QStringLiteral("edge")))
    {
        first->setPos(a);
        second->setPos(b);
    }
    // From here the scene deletes the three items. A line that is not added has to be deleted by
    // its test.
    void addTo(QGraphicsScene &scene)
    {
        scene.addItem(first);
        scene.addItem(second);
        scene.addItem(edge);
    }
    CRectangleNode *first;
    CRectangleNode *second;
    CEdge *edge;
};

} // namespace

class TestLineTool : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void insideOrOnBorder_data();
    void insideOrOnBorder();
    void nearestBorderPoint_data();
    void nearestBorderPoint();
    void restrictedTargets_data();
    void restrictedTargets();

    void newLineIsHiddenWithoutEnds();
    void endsOnSceneBorder_data();
    void endsOnSceneBorder();
    void hitBandKeepsScreenWidth();
    void drawsSolidDashedAndLoupeGap();
    void dragOnPictureKeepsBothEnds();
    void unrestrictedDragFollowsPointer();
    void serialisation();

    void tintedPictures();
    void storedColour_data();
    void storedColour();

private:
    // One engine for all test functions, installed as the application's engine in initTestCase().
    // A test that takes it away has to put it back for those that follow.
    HomographyEngine m_engine;
};

void TestLineTool::initTestCase()
{
    ToolTest::registerToolTypes();
    TestApplication::instance()->engine = &m_engine;
}

void TestLineTool::cleanupTestCase()
{
    // The engine is a member of this object, so the application's pointer is cleared before it can
    // dangle.
    TestApplication::instance()->engine = nullptr;
}

void TestLineTool::insideOrOnBorder_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<bool>("inside");
    QTest::newRow("centre") << QPointF(50, 25) << true;
    QTest::newRow("corner") << QPointF(0, 0) << true;
    // This row and the next enclose the tolerance: 0.09 beyond the side still counts as on the
    // border, 0.11 does not.
    QTest::newRow("just outside left") << QPointF(-0.09, 10) << true;
    QTest::newRow("outside left") << QPointF(-0.11, 10) << false;
    QTest::newRow("just below bottom") << QPointF(30, 50.09) << true;
    // Beyond the right and the bottom side by 0.2 each, more than the tolerance on both axes.
    QTest::newRow("beyond the corner") << QPointF(100.2, 50.2) << false;
    QTest::newRow("far") << QPointF(500, 500) << false;
}

void TestLineTool::insideOrOnBorder()
{
    QFETCH(QPointF, point);
    QFETCH(bool, inside);
    QCOMPARE(ToolGeometry::pointInsideOrOnBorder(QRectF(0, 0, 100, 50), point), inside);
}

void TestLineTool::nearestBorderPoint_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QPointF>("nearest");
    QTest::newRow("left of the picture") << QPointF(-20, 20) << QPointF(0, 20);
    QTest::newRow("above") << QPointF(60, -5) << QPointF(60, 0);
    // The distances are 5 to the right side, 95 to the left and 25 to the top and the bottom, so
    // the right side wins and y is kept.
    QTest::newRow("inside, nearer the right") << QPointF(95, 25) << QPointF(100, 25);
    QTest::newRow("on the bottom side") << QPointF(30, 50.05) << QPointF(30, 50);
    // Beyond two sides at once there is no perpendicular foot on either of them, so the answer is
    // the corner itself.
    QTest::newRow("diagonally beyond the top-left corner") << QPointF(-3, -4) << QPointF(0, 0);
    QTest::newRow("diagonally beyond the bottom-right corner") << QPointF(130, 70) << QPointF(100, 50);
}

void TestLineTool::nearestBorderPoint()
{
    QFETCH(QPointF, point);
    QFETCH(QPointF, nearest);
    const auto found = ToolGeometry::nearestPointOnRectBorder(QRectF(0, 0, 100, 50), point);
    QVERIFY(found);
    QCOMPARE(*found, nearest);
    // A rectangle without width has no usable border, so the result is empty rather than some
    // point.
    QVERIFY(!ToolGeometry::nearestPointOnRectBorder(QRectF(0, 0, 0, 50), point));
}

void TestLineTool::restrictedTargets_data()
{
    QTest::addColumn<QPointF>("c1");
    QTest::addColumn<QPointF>("c2");
    QTest::addColumn<bool>("moves");
    QTest::addColumn<QPointF>("t1");
    QTest::addColumn<QPointF>("t2");
    QTest::newRow("both inside") << QPointF(10, 10) << QPointF(30, 20) << true << QPointF(10, 10) << QPointF(30, 20);
    // The first end needs 5 to the right to reach the border, and the second gets the same shift,
    // from 15 to 20. That keeps the line's length and direction.
    QTest::newRow("first out") << QPointF(-5, 10) << QPointF(15, 10) << true << QPointF(0, 10) << QPointF(20, 10);
    // The same the other way round: the second end goes back by 10, from 110 to 100, and takes the
    // first from 80 to 70.
    QTest::newRow("second out") << QPointF(80, 10) << QPointF(110, 20) << true << QPointF(70, 10)
                                << QPointF(100, 20);
    // The first end lands on the picture's origin: a real target, not a failure.
    QTest::newRow("into the top-left corner") << QPointF(-10, -10) << QPointF(20, 0) << true << QPointF(0, 0)
                                              << QPointF(30, 10);
    // Moving by the first end's 10 brings the second from -5 to 5, which is inside, so this shift
    // is taken.
    QTest::newRow("both out, first's correction fits")
        << QPointF(-10, 20) << QPointF(-5, 40) << true << QPointF(0, 20) << QPointF(5, 40);
    // The first end's shift of 1 would leave the second at x = -19, so the second's shift of 20 is
    // used and the first lands on 19.
    QTest::newRow("both out, second's correction fits")
        << QPointF(-1, 10) << QPointF(-20, 30) << true << QPointF(19, 10) << QPointF(0, 30);
    // The line is 130 long and the picture 100 wide. Shifting by 10 puts the second end at 130,
    // shifting by -20 puts the first at -30, so there is no target and the line must not move.
    QTest::newRow("longer than the picture") << QPointF(-10, 20) << QPointF(120, 20) << false << QPointF()
                                             << QPointF();
}

void TestLineTool::restrictedTargets()
{
    QFETCH(QPointF, c1);
    QFETCH(QPointF, c2);
    QFETCH(bool, moves);
    QFETCH(QPointF, t1);
    QFETCH(QPointF, t2);
    // Identity conversions stand in for those between scene and picture, so the rows can be read
    // in one coordinate system.
    const auto same = [](const QPointF &p) { return p; };
    const auto targets = ToolGeometry::restrictedLineTargets(c1, c2, QRectF(0, 0, 100, 50), same, same);
    QCOMPARE(bool(targets), moves);
    // Without targets there is nothing to dereference; the expected points of that row are
    // placeholders.
    if (!targets)
        return;
    QCOMPARE(targets->first, t1);
    QCOMPARE(targets->second, t2);
}

void TestLineTool::newLineIsHiddenWithoutEnds()
{
    QGraphicsScene scene(0, 0, 200, 100);
    Line line(QPointF(20, 20), QPointF(80, 60));
    // Before the line is in a scene it has no rectangle to end on: no ends, an empty shape that
    // cannot be hit, and hidden.
    QVERIFY(!line.edge->isVisible());
    QVERIFY(!line.edge->m_isVisible);
    QCOMPARE(line.edge->m_endCount, 0);
    QVERIFY(line.edge->shape().isEmpty());
    // A press on the line is not reported as a position, unlike a press on one of its points.
    QVERIFY(!line.edge->isPositionReportedOnPress());
    QVERIFY(line.first->isPositionReportedOnPress());
    QCOMPARE(line.edge->zValue(), 1001.0);
    line.addTo(scene);
    // Entering the scene hands its rectangle to the points, and they to the line.
    QCOMPARE(line.edge->m_endCount, 2);
}

void TestLineTool::endsOnSceneBorder_data()
{
    QTest::addColumn<QPointF>("a");
    QTest::addColumn<QPointF>("b");
    QTest::addColumn<int>("endCount");
    QTest::addColumn<QPointF>("firstEnd");
    QTest::addColumn<QPointF>("secondEnd");
    QTest::newRow("horizontal") << QPointF(50, 30) << QPointF(120, 30) << 2 << QPointF(0, 30) << QPointF(200, 30);
    // The first end lies beyond the first point, not at the top: the first point is the lower one,
    // so its end is at y = 100.
    QTest::newRow("vertical") << QPointF(40, 70) << QPointF(40, 20) << 2 << QPointF(40, 100) << QPointF(40, 0);
    // The slope is one half, so the line meets the rectangle exactly in two corners. A corner
    // belongs to two sides but must be counted as one end.
    QTest::newRow("through a corner") << QPointF(50, 25) << QPointF(100, 50) << 2 << QPointF(0, 0)
                                      << QPointF(200, 100);
    // Two points in one place give no direction, so there are no ends.
    QTest::newRow("same position") << QPointF(60, 60) << QPointF(60, 60) << 0 << QPointF() << QPointF();
}

void TestLineTool::endsOnSceneBorder()
{
    QFETCH(QPointF, a);
    QFETCH(QPointF, b);
    QFETCH(int, endCount);
    QFETCH(QPointF, firstEnd);
    QFETCH(QPointF, secondEnd);
    Line line(a, b);
    // Called directly with a rectangle, since these items are in no scene that would supply one.
    line.edge->adjust(QRectF(0, 0, 200, 100));
    QCOMPARE(line.edge->m_endCount, endCount);
    // The drawing state is the number of ends, so a line without ends can be recognised by it.
    QCOMPARE(line.edge->drawingState(), endCount);
    if (endCount == 2) {
        QCOMPARE(line.edge->m_firstEnd, firstEnd);
        QCOMPARE(line.edge->m_secondEnd, secondEnd);
        // firstPoint() is the end on the border, not the position of the first node.
        QCOMPARE(line.edge->firstPoint(), firstEnd);
    } else {
        QVERIFY(line.edge->shape().isEmpty());
    }
    // No scene owns these items. The line goes first because it refers to both points.
    delete line.edge;
    delete line.first;
    delete line.second;
}

void TestLineTool::hitBandKeepsScreenWidth()
{
    QGraphicsScene scene(0, 0, 200, 100);
    QGraphicsView view(&scene);
    view.scale(2, 2);
    Line line(QPointF(50, 50), QPointF(150, 50));
    line.addTo(scene);
    // 10 screen pixels at 200 % are 5 scene units on each side.
    QCOMPARE(line.edge->boundingRect(), QRectF(0, 45, 200, 10));
    // 4.5 units from the line is within the band of 5, and 5.5 is outside it.
    QVERIFY(line.edge->shape().contains(QPointF(100, 54.5)));
    QVERIFY(!line.edge->shape().contains(QPointF(100, 55.5)));
}

void TestLineTool::drawsSolidDashedAndLoupeGap()
{
    QGraphicsScene scene(0, 0, 300, 100);
    Line line(QPointF(100, 50), QPointF(250, 50));
    line.addTo(scene);
    line.edge->setEdgeVisible(true);
    line.edge->m_lineResources.setColor(kRed);
    // Source and target are the same rectangle, so one scene unit is one pixel and an x in the
    // scene can be used as an image column.
    auto render = [&scene] {
        QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        scene.render(&painter, QRectF(0, 0, 300, 100), QRectF(0, 0, 300, 100));
        return image;
    };
    // Both limits are included: a solid stretch from 115 to 235 gives 121.
    auto columns = [](const QImage &image, int from, int to) {
        int red = 0;
        for (int x = from; x <= to; ++x)
            red += redInColumn(image, x, 50) ? 1 : 0;
        return red;
    };

    const QImage idle = render();
    // Solid between the points (clear of their icons), dashed beyond them.
    QCOMPARE(columns(idle, 115, 235), 121);
    // The range has 71 columns. A solid line would fill them and a missing one none, so a count
    // strictly between 20 and 55 shows dashes without fixing their exact phase.
    const int dashed = columns(idle, 10, 80);
    QVERIFY2(dashed > 20 && dashed < 55, qPrintable(QString::number(dashed)));
    const int dashedRight = columns(idle, 265, 295);
    QVERIFY(dashedRight > 8 && dashedRight < 25);

    // The first point under the loupe: a gap around it, solid stubs in the ring.
    line.first->setFocus();
    // Focus is what makes the point ask for the loupe, and the line takes its gap from that.
    QVERIFY(line.first->needsLoupe());
    const QImage loupe = render();
    // The stubs fill the ring between these two radii around the point. With a diameter of 100 and
    // a guide span of 20, inner would be 40 and outer 50.
    const int inner = (LoupeSizes::diameter() - LoupeSizes::guideSpan()) / 2;
    const int outer = LoupeSizes::diameter() / 2;
    // The ranges stop two pixels short of the ring's edges, where smoothing makes the colour
    // uncertain. With radii of 40 and 50 the left stub is counted from 52 to 58, seven columns,
    // which is outer - inner - 3.
    QCOMPARE(columns(loupe, 100 - inner + 2, 100 + inner - 2), 0);
    QCOMPARE(columns(loupe, 100 - outer + 2, 100 - inner - 2), outer - inner - 3);
    QCOMPARE(columns(loupe, 100 + inner + 2, 235), 235 - 100 - inner - 1);
    // The range holds 100 - outer - 3 columns, which a solid line would fill; fewer means that it
    // is still dashed beyond the ring.
    const int dashedBeforeRing = columns(loupe, 2, 100 - outer - 2);
    QVERIFY(dashedBeforeRing < 100 - outer - 3);
}

void TestLineTool::dragOnPictureKeepsBothEnds()
{
    CBaseGraphicsScene scene(false);
    CBaseGraphicsView view;
    view.attachScene(&scene);
    view.resize(600, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Gives the engine a picture, so that its conversions have something to restrict the drag to.
    m_engine.deliverPreview(false, ViewTest::drawnPhoto(300, 200), QSize(300, 200));
    Line line(QPointF(120, 80), QPointF(200, 90));
    for (QGraphicsItem *item : std::initializer_list<QGraphicsItem *>{line.first, line.second, line.edge})
        scene.itemGroup()->addToGroup(item);
    line.edge->setEdgeVisible(true);
    // Switches on the check that unrestrictedDragFollowsPointer() leaves out.
    line.edge->m_restrictToImage = true;
    QSignalSpy released(line.edge, &CEdge::onMouseReleaseEventSignal);
    // Both ends have to keep this distance and direction throughout the drag, also while one of
    // them is held at the border.
    const QPointF offset = line.second->pos() - line.first->pos();

    // The midpoint of the two points, clear of their icons, so the press takes the line and not a
    // node.
    const QPoint grab = view.mapFromScene(QPointF(160, 85));
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, grab);
    QVERIFY(line.edge->isPressed());
    // Far into the top-left: the first end stops on the picture's corner.
    ViewTest::sendMouse(view.viewport(), QEvent::MouseMove, grab - QPoint(400, 300), Qt::NoButton, Qt::LeftButton);
    // Checked in picture coordinates, because the picture is not an upright rectangle in the
    // scene.
    for (CRectangleNode *node : {line.first, line.second})
        QVERIFY(ToolGeometry::pointInsideOrOnBorder(m_engine.imageRect(), m_engine.toImage.map(node->scenePos())));
    QVERIFY(QLineF(m_engine.toImage.map(line.first->scenePos()), QPointF(0, 0)).length() < 1e-6);
    QVERIFY(QLineF(line.second->pos() - line.first->pos(), offset).length() < 1e-9);

    // Back towards the middle the line follows the pointer again.
    ViewTest::sendMouse(view.viewport(), QEvent::MouseMove, grab + QPoint(0, 10), Qt::NoButton, Qt::LeftButton);
    // The expected place is the start plus the pointer's whole way since the press. A drag that
    // added steps to the last place would keep the error from being stopped at the corner.
    const QPointF moved = view.mapToScene(grab + QPoint(0, 10)) - view.mapToScene(grab);
    QVERIFY(QLineF(line.first->pos(), QPointF(120, 80) + moved).length() < 1e-6);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, grab + QPoint(0, 10));
    QCOMPARE(released.count(), 1);
    // A drag of the whole line names no node; the second argument tells which line was released.
    QVERIFY(!released.at(0).at(0).value<const CRectangleNode *>());
    QCOMPARE(released.at(0).at(1).value<const CEdge *>(), line.edge);

    // A press and release on the same spot reports nothing.
    const QPoint again = view.mapFromScene((line.first->pos() + line.second->pos()) / 2);
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, again);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, again);
    // The count is still the one from the drag before.
    QCOMPARE(released.count(), 1);

    // Without an engine the step is dropped instead of moving blindly.
    TestApplication::instance()->engine = nullptr;
    const QPointF before = line.first->pos();
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, again);
    ViewTest::sendMouse(view.viewport(), QEvent::MouseMove, again + QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
    // The pointer moved by (5, 5) but the point must not: the restriction cannot be worked out
    // without the engine's conversions.
    QCOMPARE(line.first->pos(), before);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, again + QPoint(5, 5));
    // Puts the shared engine back for the test functions that follow.
    TestApplication::instance()->engine = &m_engine;
}

void TestLineTool::unrestrictedDragFollowsPointer()
{
    QGraphicsScene scene(0, 0, 300, 200);
    QGraphicsView view(&scene);
    view.resize(400, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    Line line(QPointF(100, 100), QPointF(200, 120));
    line.addTo(scene);
    line.edge->setEdgeVisible(true);
    const QPoint grab = view.mapFromScene(QPointF(150, 110));
    QTest::mousePress(view.viewport(), Qt::LeftButton, Qt::NoModifier, grab);
    // At a scale of 1 this takes the points to (10, 10) and (110, 30), still inside the scene
    // rectangle, so nothing holds them back and both must show the full shift.
    ViewTest::sendMouse(view.viewport(), QEvent::MouseMove, grab + QPoint(-90, -90), Qt::NoButton, Qt::LeftButton);
    const QPointF delta = view.mapToScene(grab + QPoint(-90, -90)) - view.mapToScene(grab);
    // No picture check: only the scene rectangle holds the points.
    QCOMPARE(line.first->pos(), QPointF(100, 100) + delta);
    QCOMPARE(line.second->pos(), QPointF(200, 120) + delta);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, Qt::NoModifier, grab + QPoint(-90, -90));
}

void TestLineTool::serialisation()
{
    CRecordingLogger logger;
    QGraphicsScene scene(0, 0, 200, 100);
    Line line(QPointF(10, 10), QPointF(90, 50));
    line.addTo(scene);
    line.edge->setEdgeVisible(true);
    const auto map = ToolTest::readMap(line.edge->serialize());
    // The line's own position stays at the origin while its points carry the geometry, so that is
    // what gets saved.
    QCOMPARE(map.value(QStringLiteral("position")).toPointF(), QPointF(0, 0));
    QCOMPARE(map.value(QStringLiteral("isVisible")).toBool(), true);
    QCOMPARE(line.edge->key(), QStringLiteral("edgeNode"));

    // A missing entry is reported and that part of the state kept.
    line.edge->deserialize(ToolTest::writeMap({{QStringLiteral("position"), QPointF(0.5, 0.5)}}));
    // The position is saved as a fraction of the scene rectangle: 0.5 of 200 x 100 gives (100,
    // 50).
    QCOMPARE(line.edge->pos(), QPointF(100, 50));
    QVERIFY(line.edge->m_isVisible);
    QCOMPARE(logger.count(QStringLiteral("Fail")), 1);
    line.edge->deserialize(ToolTest::writeMap({{QStringLiteral("isVisible"), false}}));
    // The map had no position this time, so the one from the step before is kept while the
    // visibility is taken over.
    QCOMPARE(line.edge->pos(), QPointF(100, 50));
    QVERIFY(!line.edge->isVisible());
    QCOMPARE(logger.count(QStringLiteral("Fail")), 2);
    // No bytes at all (the set's map lacked the key): nothing changes.
    line.edge->deserialize(QByteArray());
    QCOMPARE(line.edge->pos(), QPointF(100, 50));
    QVERIFY(!line.edge->m_isVisible);
    // Empty bytes are not treated as a map with two missing entries, so the count stays at 2.
    QCOMPARE(logger.count(QStringLiteral("Fail")), 2);
}

void TestLineTool::tintedPictures()
{
    CBaseCorrectionLineResourceHolder holder;
    // The pictures do not exist before a colour is set; setColor() makes all four at once.
    for (const QPixmap *p : {&holder.m_fullIdlePixmap, &holder.m_fullHoverPixmap, &holder.m_dashIdlePixmap,
                             &holder.m_dashHoverPixmap})
        QVERIFY(p->isNull());
    holder.setColor(kRed);
    for (const QPixmap *p : {&holder.m_fullIdlePixmap, &holder.m_fullHoverPixmap, &holder.m_dashIdlePixmap,
                             &holder.m_dashHoverPixmap}) {
        QVERIFY(!p->isNull());
        QVERIFY(p->width() / p->devicePixelRatio() <= 6);
    }
    // The light rows take the colour wherever the picture is drawn; its alpha stays.
    const struct
    {
        const QIcon &icon;
        const QPixmap &tinted;
        int rows;
        QSize size;
    } cases[] = {{holder.m_fullIdleIcon, holder.m_fullIdlePixmap, 1, QSize(1, 2)},
                 {holder.m_fullHoverIcon, holder.m_fullHoverPixmap, 2, QSize(1, 3)},
                 {holder.m_dashIdleIcon, holder.m_dashIdlePixmap, 1, QSize(6, 2)},
                 {holder.m_dashHoverIcon, holder.m_dashHoverPixmap, 2, QSize(6, 3)}};
    for (const auto &c : cases) {
        QCOMPARE(c.tinted.size() / c.tinted.devicePixelRatio(), c.size);
        // Converted to a format without premultiplied alpha; otherwise a half-transparent pixel
        // would read as a darker red and the comparison below would fail.
        const QImage tinted = c.tinted.toImage().convertToFormat(QImage::Format_ARGB32);
        // QIcon may return less than the requested size but not more, so asking for a width of 6
        // serves the pictures that are 1 wide as well.
        const QImage source = c.icon.pixmap(QSize(6, c.rows + 1))
                                  .toImage()
                                  .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(tinted.size(), source.size());
        // Guards the loop against passing on a fully transparent picture, where no colour would
        // ever be compared.
        int coloured = 0;
        for (int y = 0; y < std::min(c.rows, tinted.height()); ++y) {
            for (int x = 0; x < tinted.width(); ++x) {
                const QRgb t = tinted.pixel(x, y);
                QCOMPARE(qAlpha(t), qAlpha(source.pixel(x, y)));
                // A fully transparent pixel has no meaningful colour, so its red, green and blue
                // are not compared.
                if (qAlpha(t) > 0) {
                    QCOMPARE(qRgb(qRed(t), qGreen(t), qBlue(t)), kRed.rgb());
                    ++coloured;
                }
                // The dashes' gaps stay transparent.
                if (c.size.width() == 6 && x >= 3)
                    QCOMPARE(qAlpha(t), 0);
            }
        }
        QVERIFY(coloured > 0);
        // Rows below the light ones keep the picture's own colours.
        for (int y = c.rows; y < tinted.height(); ++y)
            for (int x = 0; x < tinted.width(); ++x)
                QCOMPARE(tinted.pixel(x, y), source.pixel(x, y));
    }
}

void TestLineTool::storedColour_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QColor>("loaded");
    QTest::newRow("nothing stored") << QVariant() << QColor(QStringLiteral("#eeeeee"));
    QTest::newRow("a colour") << QVariant(QStringLiteral("#12ab34")) << QColor(QStringLiteral("#12ab34"));
    // Text that names no colour is treated like a missing entry and gives the default.
    QTest::newRow("not a colour") << QVariant(QStringLiteral("bluish")) << QColor(QStringLiteral("#eeeeee"));
}

void TestLineTool::storedColour()
{
    QFETCH(QVariant, stored);
    QFETCH(QColor, loaded);
    ORVANE_NAMESPACE::CSettings settings;
    // An invalid variant stands for a missing entry, so the key is removed instead of being
    // written; that also clears what the row before has saved.
    if (stored.isValid())
        settings.setValue(QStringLiteral("OrvaneEdgePenColor"), stored);
    else
        settings.remove(QStringLiteral("OrvaneEdgePenColor"));
    QCOMPARE(loadCorrectionLineColor(), loaded);
    saveCorrectionLineColor(QColor(10, 20, 30, 40));
    // Saved as #rrggbb, so the alpha of 40 is lost: 10, 20 and 30 become 0a, 14 and 1e, and the
    // colour comes back opaque.
    QCOMPARE(settings.value(QStringLiteral("OrvaneEdgePenColor")).toString(), QStringLiteral("#0a141e"));
    QCOMPARE(loadCorrectionLineColor(), QColor(10, 20, 30));
}

LNVO3_VIEW_TEST_MAIN(TestLineTool)
#include "tst_lineTool.moc"
