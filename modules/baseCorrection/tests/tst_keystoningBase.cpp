// The keystoning base on a real After scene: the items it builds and wires,
// the normalised tool points it keeps through an engine whose conversions
// are an exact homography, and the state entries it adds.
#include "AppStyleSheets.h"
#include "RealEngineRig.h"
#include "CBaseCorrectionLineResourceHolder.h"
#include "CBaseGraphicsScene.h"
#include "CBaseKeystoningCorrection.h"
#include "CBeforeAfterView.h"
#include "CCorrectionItems.h"
#include "CCorrectionModuleHost.h"
#include "CEParameterKeys.h"
#include "CEdge.h"
#include "CRectangleNode.h"
#include "Ckeystoning8PointsItems.h"
#include "FocusController.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "RecordingLogger.h"
#include "SceneTestHost.h"
#include "StubModule.h"
#include "ToolTestSupport.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

// Item names are this prefix plus a suffix such as "LeftTop" or "8Points", which
// itemsAreBuiltIntoTheGroup() checks, so a change here must stay in step with attachToHost().
const QString kPrefix = QStringLiteral("AfterKeystoning");

// A concrete module thin enough to test the base through: it builds the scene items when it is
// attached, records what the base forwards to it, and reopens the base's members with the using
// declarations below so that tests can read and overwrite them.
class TestKeystoning : public StubModule<CBaseKeystoningCorrection>
{
    Q_OBJECT
public:
    TestKeystoning() : StubModule(3) {}

    // Left empty because the state test calls serializeSceneItems() and deserializeSceneItems()
    // directly and needs no module state around them.
    QByteArray serialize() override { return QByteArray(); }
    void deserialize(const QByteArray &, bool, const QString & = QString()) override {}
    // Fixture::group() looks the item group up under this same string, so the two have to match.
    QString key() const override { return QStringLiteral("Keystoning"); }

    // As the keystoning module does it.
    void attachToHost(ICorrectionModuleHost *) override
    {
        createSceneItems(sceneItemGroup(), m_afterSceneItems, kPrefix);
        m_afterSceneItems->markAllItems();
    }

    // Decides which tool storeCurrentPoints() works on: with eightPointTool set it hands over the
    // eight points, otherwise the base's answer, the four corners.
    QVector<QPointF> currentPoints() const override
    {
        if (eightPointTool)
            return m_afterSceneItems->m_eightPointsItems->points();
        return CBaseKeystoningCorrection::currentPoints();
    }
    // Records the call first and then passes it on, so a test sees the arguments while the base
    // still stores the points as it would without the override.
    void toolItemMoved(const CRectangleNode *node, const CEdge *edge, bool applyNow) override
    {
        moves.append({node, edge, applyNow});
        CBaseKeystoningCorrection::toolItemMoved(node, edge, applyNow);
    }

    using CBaseKeystoningCorrection::createSceneItems;
    using CBaseKeystoningCorrection::deserializeSceneItems;
    using CBaseKeystoningCorrection::m_8PointsToolItemsOnBeforeScene;
    using CBaseKeystoningCorrection::m_afterSceneItems;
    using CBaseKeystoningCorrection::m_itemsOnBeforeScene;
    using CBaseKeystoningCorrection::serializeSceneItems;
    using CBaseKeystoningCorrection::storeCurrentPoints;

    // The arguments of one toolItemMoved() call. The pointers serve for identity comparison;
    // nothing here owns them.
    struct Move
    {
        const CRectangleNode *node;
        const CEdge *edge;
        bool applyNow;
    };
    // Set by a test before it calls storeCurrentPoints(); currentPoints() reads it at each call,
    // so it can be switched on a living module, as toolsOverAPhotograph() does.
    bool eightPointTool = false;
    QList<Move> moves;
    QList<QPair<const CRectangleNode *, const CEdge *>> mouseReleases;
    QList<const CRectangleNode *> keyReleases;

public slots:
    // Keeps the sender pair and ignores the event, which is why the tests can emit the signal with
    // a null event.
    void onMouseReleaseEvent(const CRectangleNode *pNode, const CEdge *pEdge, QGraphicsSceneMouseEvent *)
    {
        mouseReleases.append({pNode, pEdge});
    }
    void onKeyReleaseEvent(const CRectangleNode *pNode) { keyReleases.append(pNode); }
};

// Built in the order the application destroys it: the scene (with the main
// window) goes first, the module (with the host) after it.
struct Fixture
{
    // The scene and the engine go into the host before setCorrectionModuleHost(), because the
    // tests use the built items straight after it. The group is shown last: in Qt a child of a
    // hidden group reports itself as not visible, and the corners' visibility is checked.
    Fixture()
    {
        // Wide enough for the whole picture quad, whose farthest corner is at (270, 170).
        scene->setSceneRect(0, 0, 320, 200);
        host.afterScene = scene.get();
        host.engine = &engine;
        TestApplication::instance()->engine = &engine;
        module.setCorrectionModuleHost(&host);
        group()->show();
    }
    // The engine is a member and dies after this body has run, so the application's pointer is
    // cleared while it is still valid.
    ~Fixture() { TestApplication::instance()->engine = nullptr; }

    QGraphicsItemGroup *group() const { return host.groups.value(QStringLiteral("Keystoning")); }
    CCorrectionItems *items() const { return module.m_afterSceneItems; }
    Ckeystoning8PointsItems *eight() const { return items()->m_eightPointsItems; }
    // Left top, left bottom, right bottom, right top: the order of kCorners. The tests compare by
    // index, so both lists must keep it.
    QVector<CRectangleNode *> corners() const
    {
        return {items()->m_leftTop, items()->m_leftBottom, items()->m_rightBottom, items()->m_rightTop};
    }
    // The four corners followed by the eight points, twelve nodes in all.
    QVector<CRectangleNode *> allNodes() const { return corners() + eight()->orderedPoints(); }

    // Members are destroyed in reverse order of declaration, so the engine, to which both the host
    // and the application point, has to stay first to outlive the others.
    HomographyEngine engine;
    SceneTestHost host;
    TestKeystoning module;
    std::unique_ptr<QGraphicsScene> scene = std::make_unique<QGraphicsScene>();
};

QVector<QPointF> positions(const QVector<CRectangleNode *> &nodes)
{
    QVector<QPointF> out;
    for (const CRectangleNode *node : nodes)
        out.append(node->pos());
    return out;
}

// Compares each axis on its own, and a difference equal to the tolerance still passes. Lists of
// different length are unequal. The tolerance is there because a trip through the homography and
// back does not return the exact doubles.
bool samePoints(const QVector<QPointF> &a, const QVector<QPointF> &b, double tolerance = 1e-6)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].x() - b[i].x()) > tolerance || std::abs(a[i].y() - b[i].y()) > tolerance)
            return false;
    }
    return true;
}

// Inside the picture, which HomographyEngine shows as the quad (50, 40),
// (250, 30), (270, 170), (40, 160) of the After scene.
const QVector<QPointF> kCorners = {{70, 55}, {65, 145}, {245, 150}, {235, 50}};
// The first four run like kCorners; then come the bottom pair and the top pair, both from right to
// left. No two points are equal, so a swapped pair cannot go unnoticed.
const QVector<QPointF> kEightPoints = {{60, 50}, {62, 150}, {250, 155}, {240, 45},
                                       {200, 150}, {100, 148}, {200, 45}, {90, 50}};
// A small square near the middle that shares no point with kCorners, so a corner that was not put
// back is told apart from one that was.
const QVector<QPointF> kElsewhere = {{150, 100}, {150, 105}, {155, 105}, {155, 100}};

} // namespace

class KeystoningBaseTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // As the host does when it is created.
        qRegisterMetaType<QVector<QPointF>>("ToolPoints");
        // Qt can stream a QVariant holding this vector once its stream operators are registered;
        // sceneItemsSurviveTheirStateMap() turns such a map into bytes and back.
        qRegisterMetaTypeStreamOperators<QVector<QPointF>>("ToolPoints");
    }

    void itemsAreBuiltIntoTheGroup()
    {
        Fixture f;
        // Eight lines, four for each tool, and twelve nodes, four corners plus eight points. They
        // are direct children of the group.
        QCOMPARE(f.group()->childItems().size(), 8 + 12);
        const QStringList cornerNames = {kPrefix + "LeftTop", kPrefix + "LeftBottom", kPrefix + "RightBottom",
                                         kPrefix + "RightTop"};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(f.corners()[i]->name(), cornerNames[i]);
            QVERIFY(f.corners()[i]->m_restrictToImage);
            QVERIFY(f.corners()[i]->isVisible());
        }
        // The end order matters as well as the pairing: the side lines run from top to bottom and
        // the other two from left to right.
        const struct
        {
            CEdge *edge;
            CRectangleNode *first;
            CRectangleNode *second;
            const char *suffix;
        } lines[] = {{f.items()->m_left, f.items()->m_leftTop, f.items()->m_leftBottom, "Left"},
                     {f.items()->m_right, f.items()->m_rightTop, f.items()->m_rightBottom, "Right"},
                     {f.items()->m_top, f.items()->m_leftTop, f.items()->m_rightTop, "Top"},
                     {f.items()->m_bottom, f.items()->m_leftBottom, f.items()->m_rightBottom, "Bottom"}};
        for (const auto &line : lines) {
            QCOMPARE(line.edge->m_name, kPrefix + QLatin1String(line.suffix));
            QCOMPARE(line.edge->m_firstNode, line.first);
            QCOMPARE(line.edge->m_secondNode, line.second);
            QCOMPARE(line.edge->parentItem(), f.group());
        }
        QVERIFY(f.eight());
        // The eight-point set is a QObject child of the module and is deleted with it, while its
        // nodes, checked below, are children of the scene group.
        QCOMPARE(f.eight()->parent(), &f.module);
        // The fixture has shown the group, so this proves that the eight-point tool is hidden on
        // its own account and the rectangle is the tool a user starts with.
        QVERIFY(!f.eight()->isVisible());
        for (CRectangleNode *node : f.eight()->orderedPoints()) {
            QCOMPARE(node->parentItem(), f.group());
            QVERIFY(!node->isVisible());
            QVERIFY(node->name().startsWith(kPrefix + "8Points"));
        }
    }

    void nothingIsBuiltWithoutAGroup()
    {
        TestKeystoning module;
        CCorrectionItems items;
        module.createSceneItems(nullptr, &items, kPrefix);
        // With a null group the call returns without creating a thing, so the pointers of the
        // holder remain null and can be tested as such.
        QVERIFY(!items.m_leftTop && !items.m_left && !items.m_eightPointsItems);
    }

    // Tab walks the corners clockwise from the top-left one.
    void tabCyclesTheCornersClockwise()
    {
        Fixture f;
        QGraphicsView view(f.scene.get());
        view.show();
        view.activateWindow();
        // Key events reach the focus item of a scene through an active window, so the test has to
        // wait for it before it sends Tab.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        // Stands in for a mouse click on the starting corner. sendEvent() delivers it at once, so
        // the node has handled it before it is given the focus.
        QEvent clicked(QEvent::Type(CRectangleNode::kNodeClickedEventType));
        QCoreApplication::sendEvent(f.items()->m_leftTop, &clicked);
        f.items()->m_leftTop->setFocus();
        // Clockwise, unlike corners(), and closed: the fourth Tab has to return to the top-left
        // corner where the walk began.
        const QVector<CRectangleNode *> expected = {f.items()->m_rightTop, f.items()->m_rightBottom,
                                                    f.items()->m_leftBottom, f.items()->m_leftTop};
        for (CRectangleNode *next : expected) {
            QTest::keyClick(&view, Qt::Key_Tab);
            QCOMPARE(f.scene->focusItem(), static_cast<QGraphicsItem *>(next));
        }
    }

    // Storing the tool points and placing the nodes from them again puts
    // every item back, and each tool keeps its own set.
    void storedPointsPutEveryItemBack_data()
    {
        QTest::addColumn<bool>("eightPointTool");
        QTest::newRow("four corners") << false;
        QTest::newRow("eight points") << true;
    }
    void storedPointsPutEveryItemBack()
    {
        QFETCH(bool, eightPointTool);
        Fixture f;
        // Both tools get known places whichever row runs, so that the idle tool can be checked for
        // staying untouched.
        f.items()->setPoints(kCorners);
        f.eight()->setPoints(kEightPoints);
        f.module.eightPointTool = eightPointTool;
        // A single point is a set neither tool would produce. If it is still there after storing,
        // the idle tool's set was not written.
        const QVector<QPointF> otherSet = {{0.5, 0.5}};
        (eightPointTool ? f.module.m_itemsOnBeforeScene : f.module.m_8PointsToolItemsOnBeforeScene) = otherSet;

        f.module.storeCurrentPoints();

        const QVector<QPointF> &stored =
            eightPointTool ? f.module.m_8PointsToolItemsOnBeforeScene : f.module.m_itemsOnBeforeScene;
        const QVector<QPointF> scene = eightPointTool ? kEightPoints : kCorners;
        QCOMPARE(stored.size(), scene.size());
        // The expected values come from the engine itself: scene points become picture pixels, and
        // a stored value is the pixel divided by the picture size of 200 x 100. A pixel at x = 50
        // must be stored as 0.25.
        const QVector<QPointF> pixels = f.engine.convertPoints(scene, AfterToInitial);
        for (int i = 0; i < stored.size(); ++i) {
            // The bounds are strict because the chosen points lie inside the picture and not on
            // its border.
            QVERIFY(stored[i].x() > 0 && stored[i].x() < 1 && stored[i].y() > 0 && stored[i].y() < 1);
            QVERIFY(qFuzzyCompare(stored[i].x() * 200, pixels[i].x()));
            QVERIFY(qFuzzyCompare(stored[i].y() * 100, pixels[i].y()));
        }
        QCOMPARE(eightPointTool ? f.module.m_itemsOnBeforeScene : f.module.m_8PointsToolItemsOnBeforeScene, otherSet);

        // Move everything away, then back from the stored points.
        f.items()->setPoints(kElsewhere);
        // Piles all eight nodes on one spot, so their right places can come from nowhere but the
        // stored set.
        f.eight()->setPoints(QVector<QPointF>(8, QPointF(140, 90)));
        // The number of points selects the tool: four go to the corners, eight to the eight-point
        // set. The result holds the same points in scene coordinates.
        const QVector<QPointF> placed = f.module.placeNodesFromNormalizedPoints(&f.engine, stored, f.items(),
                                                                                InitialToAfter);
        QVERIFY(samePoints(placed, scene));
        // The tool that was not addressed must stay where it was moved to a moment ago.
        if (eightPointTool) {
            QVERIFY(samePoints(f.eight()->points(), kEightPoints));
            QCOMPARE(positions(f.corners()), kElsewhere);
        } else {
            QVERIFY(samePoints(positions(f.corners()), kCorners));
            QCOMPARE(f.eight()->points(), QVector<QPointF>(8, QPointF(140, 90)));
        }
    }

    void placingRefusesWhatItCannotPlace_data()
    {
        QTest::addColumn<QVector<QPointF>>("normalized");
        QTest::addColumn<bool>("withItems");
        QTest::addColumn<int>("expectedSize");
        QTest::addColumn<bool>("logged");
        // An empty set and missing items are ordinary cases: the result is empty and nothing is
        // logged.
        QTest::newRow("empty set") << QVector<QPointF>() << true << 0 << false;
        QTest::newRow("no items") << QVector<QPointF>(4, QPointF(0.5, 0.5)) << false << 0 << false;
        // Six and three points fit neither tool. They are converted and returned in full count,
        // but no node moves and an assertion is logged.
        QTest::newRow("six points") << QVector<QPointF>(6, QPointF(0.5, 0.5)) << true << 6 << true;
        QTest::newRow("odd count") << QVector<QPointF>(3, QPointF(0.5, 0.5)) << true << 3 << true;
    }
    void placingRefusesWhatItCannotPlace()
    {
        QFETCH(QVector<QPointF>, normalized);
        QFETCH(bool, withItems);
        QFETCH(int, expectedSize);
        QFETCH(bool, logged);
        Fixture f;
        f.items()->setPoints(kCorners);
        f.eight()->setPoints(kEightPoints);
        // Created after the setup, so the count below belongs to the placing call.
        CRecordingLogger log;
        const QVector<QPointF> placed = f.module.placeNodesFromNormalizedPoints(
            &f.engine, normalized, withItems ? f.items() : nullptr, InitialToAfter);
        QCOMPARE(placed.size(), expectedSize);
        // Both tools are checked, since a refused set must not move part of either one.
        QCOMPARE(positions(f.corners()), kCorners);
        QCOMPARE(f.eight()->points(), kEightPoints);
        QCOMPARE(log.count(QStringLiteral("ASSERT in")) > 0, logged);
    }

    // What storing does when the points cannot be normalised properly.
    void storingWithoutPictureOrOffThePicture()
    {
        Fixture f;
        f.items()->setPoints(kCorners);
        // Stores a good set first; the part without an engine has to leave precisely this one in
        // place.
        f.module.storeCurrentPoints();
        const QVector<QPointF> stored = f.module.m_itemsOnBeforeScene;
        QCOMPARE(stored.size(), 4);

        // No engine: nothing converts, nothing is stored.
        f.host.engine = nullptr;
        CRecordingLogger log;
        QVERIFY(CBaseKeystoningCorrection::setNormalizedPoints(nullptr, kCorners, AfterToInitial, true, false)
                    .isEmpty());
        // Different places from those stored before, so an unchanged set cannot be the result of
        // storing the same points again.
        f.items()->setPoints({{10, 10}, {10, 20}, {20, 20}, {20, 10}});
        f.module.storeCurrentPoints();
        // The recorder spans the static call and storeCurrentPoints(), so the two together give
        // one message.
        QCOMPARE(log.count(QStringLiteral("You can not be here")), 1);
        QCOMPARE(f.module.m_itemsOnBeforeScene, stored);

        // A corner off the picture is reported and kept as it is.
        f.host.engine = &f.engine;
        log.clear();
        // The second corner is off the picture: the quad's left side runs from (50, 40) to (40,
        // 160) and stands at x = 45 when y = 100, so a corner at x = 20 is left of it and its
        // normalised x is negative.
        f.items()->setPoints({{70, 55}, {20, 100}, {245, 150}, {235, 50}});
        f.module.storeCurrentPoints();
        QCOMPARE(log.count(QStringLiteral("Point must be normalized")), 1);
        QCOMPARE(f.module.m_itemsOnBeforeScene.size(), 4);
        QVERIFY(f.module.m_itemsOnBeforeScene[1].x() < 0);
    }

    // Every node and line reaches the module; a script move stores the points.
    void itemsReachTheModule()
    {
        Fixture f;
        const QVector<CRectangleNode *> nodes = f.allNodes();
        for (CRectangleNode *node : nodes) {
            // Emitted by hand with a null edge and event, which tests the connection without
            // sending real input to the scene.
            emit node->onMouseReleaseEventSignal(node, nullptr, nullptr);
            emit node->onKeyReleaseEventSignal(node);
        }
        // Equal sizes mean one call for each signal; an item connected twice would make the list
        // longer, and a forgotten one shorter.
        QCOMPARE(f.module.mouseReleases.size(), nodes.size());
        QCOMPARE(f.module.keyReleases.size(), nodes.size());
        for (int i = 0; i < nodes.size(); ++i) {
            QCOMPARE(f.module.mouseReleases[i].first, nodes[i]);
            QCOMPARE(f.module.keyReleases[i], nodes[i]);
        }
        // Emptied so that the lines are counted from zero and their indices match the edges list.
        f.module.mouseReleases.clear();
        const QVector<CEdge *> edges = {f.items()->m_left,  f.items()->m_right, f.items()->m_top,
                                        f.items()->m_bottom, f.eight()->m_left,  f.eight()->m_right,
                                        f.eight()->m_top,    f.eight()->m_bottom};
        for (CEdge *edge : edges)
            emit edge->onMouseReleaseEventSignal(nullptr, edge, nullptr);
        QCOMPARE(f.module.mouseReleases.size(), edges.size());
        for (int i = 0; i < edges.size(); ++i)
            QCOMPARE(f.module.mouseReleases[i].second, edges[i]);

        // The moves below make the base store the corners, so they are first put where they can be
        // normalised.
        f.items()->setPoints(kCorners);
        for (CRectangleNode *node : nodes)
            emit node->posChangedAfterScript(node);
        QCOMPARE(f.module.moves.size(), nodes.size());
        for (int i = 0; i < nodes.size(); ++i) {
            QCOMPARE(f.module.moves[i].node, nodes[i]);
            QCOMPARE(f.module.moves[i].edge, nullptr);
            // A script move arrives with applyNow false and without a line.
            QVERIFY(!f.module.moves[i].applyNow);
        }
        // Nodes of the eight-point tool were moved too, yet four points are stored, because
        // currentPoints() goes by the tool in use and not by the node that moved.
        QCOMPARE(f.module.m_itemsOnBeforeScene.size(), 4);
    }

    // A key-moved node is reported by the focused After view as a press there.
    void keyMoveIsReportedByTheFocusedView()
    {
        Fixture f;
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *view = new CBaseGraphicsView(&window);
        view->setScene(f.scene.get());
        auto *edit = new QLineEdit(&window);
        layout->addWidget(view);
        layout->addWidget(edit);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        CRectangleNode *node = f.items()->m_rightBottom;
        // Placed before the spy exists, so the count starts with the key signal.
        node->setPos(233, 122);
        QSignalSpy reported(view, &CBaseGraphicsView::mouseOnScenePoint);

        view->setFocus();
        // The window system may hand over the focus later than setFocus() returns, hence the
        // retrying comparison.
        QTRY_COMPARE(QApplication::focusWidget(), view);
        emit node->posChangedAfterKeyPress(node, nullptr);
        QCOMPARE(reported.count(), 1);
        QCOMPARE(reported.first().at(0).toPointF(), QPointF(233, 122));
        QCOMPARE(reported.first().at(1).toBool(), false);
        QCOMPARE(reported.first().at(2).toBool(), true);

        // With the focus in the line edit the same signal must be dropped by the view, and the
        // count stays at one.
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        emit node->posChangedAfterKeyPress(node, nullptr);
        QCOMPARE(reported.count(), 1);
    }

    void sceneItemsSurviveTheirStateMap()
    {
        Fixture f;
        f.items()->setPoints(kCorners);
        f.module.storeCurrentPoints();
        // Written straight into the member, since the fixture's tool in use is the rectangle and
        // storing would not fill this set.
        f.module.m_8PointsToolItemsOnBeforeScene = QVector<QPointF>(8, QPointF(0.25, 0.75));
        QMap<QString, QVariant> map;
        // An entry of the module's own, already in the map: serializeSceneItems() has to add its
        // four entries beside it, which makes five.
        map.insert(QStringLiteral("toolInUse"), true);
        f.module.serializeSceneItems(map);
        QCOMPARE(map.size(), 5);
        const QByteArray bytes = ToolTest::writeMap(map);
        const QVector<QPointF> four = f.module.m_itemsOnBeforeScene;
        const QVector<QPointF> eight = f.module.m_8PointsToolItemsOnBeforeScene;

        // Spoils the corners, the visibility and both point sets, so whatever is right afterwards
        // was restored from the bytes.
        f.items()->setPoints(kElsewhere);
        f.group()->hide();
        f.module.m_itemsOnBeforeScene.clear();
        f.module.m_8PointsToolItemsOnBeforeScene.clear();

        QMap<QString, QVariant> read = ToolTest::readMap(bytes);
        CRecordingLogger log;
        f.module.deserializeSceneItems(read);
        QVERIFY(samePoints(positions(f.corners()), kCorners));
        QVERIFY(f.group()->isVisible());
        QCOMPARE(f.module.m_itemsOnBeforeScene, four);
        QCOMPARE(f.module.m_8PointsToolItemsOnBeforeScene, eight);
        QCOMPARE(log.count(QStringLiteral("ASSERT")), 0);

        // A map without the visibility hides the group; every missing entry is logged.
        read.remove(QStringLiteral("afterSceneItemVisibility"));
        read.remove(QStringLiteral("itemsOnBeforeScene"));
        f.module.deserializeSceneItems(read);
        QVERIFY(!f.group()->isVisible());
        // A missing point set leaves the member empty instead of keeping the one from the earlier
        // restore.
        QVERIFY(f.module.m_itemsOnBeforeScene.isEmpty());
        QCOMPARE(f.module.m_8PointsToolItemsOnBeforeScene, eight);
        // One assertion for each of the two removed entries; the first restore had logged none.
        QCOMPARE(log.count(QStringLiteral("ASSERT in")), 2);
    }

    // The real engine under a keystoning correction: the tools the base builds
    // come back where they were from their normalised points; screenshots of
    // the four-point and the eight-point tool over a photograph are written
    // for a person to look at.
    void toolsOverAPhotograph()
    {
        // Has to precede the engine objects and is paired with Finalize() at the end, after the
        // engine is gone.
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
        QTemporaryDir dir;
        const QString path = RealEngine::wallpaperOrDrawnPhoto(dir);
        QVERIFY(!path.isEmpty());
        const COrvaneImageWrapperPtr photo = RealEngine::readPhoto(path);
        QVERIFY(photo);

        auto engine = std::make_unique<CProcessEngine>();
        TestApplication::instance()->engine = engine.get();
        // Destroyed as the application does it: the view and the scene first.
        auto *host = new CCorrectionModuleHost;
        auto *module = new TestKeystoning;
        {
            CBaseGraphicsScene scene(false);
            CBeforeAfterView view;
            RealEngine::joinView(&view, &scene, engine.get(), host);
            view.resize(900, 600);
            view.show();
            QVERIFY(QTest::qWaitForWindowExposed(&view));
            host->registerModule(module);

            // Listens before the picture is opened, so an early preview is not lost.
            QSignalSpy previews(&scene, &CBaseGraphicsScene::loResUpdated);
            engine->resetBeforeOpen();
            QVERIFY(engine->openImage(photo, 1));
            // The preview may have come during openImage(); waiting alone would then sit out the
            // timeout for one that is already here.
            QVERIFY(previews.count() > 0 || previews.wait(60000));
            // Forgets the previews of the plain picture, so that the next wait ends with one sent
            // after the correction was added.
            previews.clear();
            const Orvane::Dictionary keystoning{{kCEKeystoningActive.toStdString(), Orvane::Value(true)},
                                                {kCEKeystoningUpDown.toStdString(), Orvane::Value(30.0)},
                                                {kCEKeystoningLeftRight.toStdString(), Orvane::Value(-10.0)}};
            QVERIFY(engine->addCEDictionaryParameters(keystoning));
            QVERIFY(previews.wait(60000));
            view.setZoom(view.fitToViewZoom());

            // Corners a fifth inside the picture, shown on the corrected scene.
            const QSizeF size = engine->originalImageSize();
            const QVector<QPointF> onPicture = {{0.2, 0.2}, {0.2, 0.8}, {0.8, 0.8}, {0.8, 0.2}};
            CCorrectionItems *items = module->m_afterSceneItems;
            const QVector<QPointF> corners =
                module->placeNodesFromNormalizedPoints(engine.get(), onPicture, items, InitialToAfter);
            QCOMPARE(corners.size(), 4);
            // The correction moved them off their uncorrected place.
            QVERIFY(QLineF(corners[0], QPointF(0.2 * size.width(), 0.2 * size.height())).length() > 1.0);
            module->storeCurrentPoints();
            // The tolerance is in normalised units: on a picture 2000 pixels wide, 1e-4 is 0.2
            // pixels.
            QVERIFY(samePoints(module->m_itemsOnBeforeScene, onPicture, 1e-4));
            // Shifts two opposite corners and leaves the other two, so placing from the stored
            // points has visible work to do.
            items->setPoints({corners[0] + QPointF(30, 20), corners[1], corners[2] - QPointF(15, 40), corners[3]});
            module->placeNodesFromNormalizedPoints(engine.get(), module->m_itemsOnBeforeScene, items, InitialToAfter);
            QVERIFY(samePoints(items->points(), corners, 0.1));

            // Shown and tinted as the keystoning module does for its rectangle tool.
            items->setLineColor(loadCorrectionLineColor());
            for (CEdge *edge : {items->m_left, items->m_right, items->m_top, items->m_bottom})
                edge->setEdgeVisible(true);
            QGraphicsItemGroup *group = host->itemGroupFor(module->key());
            group->show();
            // Lets the event loop run so that pending updates are painted before the view is
            // grabbed.
            QTest::qWait(200);
            QVERIFY(ViewTest::grabWidget(&view).save(ViewTest::screenshotPath(QStringLiteral("keystoning-4-points.png"))));

            // The eight-point tool instead.
            for (CRectangleNode *node : {items->m_leftTop, items->m_leftBottom, items->m_rightBottom, items->m_rightTop})
                node->setNodeVisible(false);
            // Both tools share one scene group, so the rectangle is hidden item by item; hiding
            // the group would take the eight points with it.
            for (CEdge *edge : {items->m_left, items->m_right, items->m_top, items->m_bottom})
                edge->setEdgeVisible(false);
            Ckeystoning8PointsItems *eight = items->m_eightPointsItems;
            for (CEdge *edge : {eight->m_left, eight->m_right, eight->m_top, eight->m_bottom})
                edge->m_lineResources.setColor(loadCorrectionLineColor());
            eight->setVisible(true);
            // Same order as kEightPoints: the four around the picture, then the bottom and the top
            // pair.
            const QVector<QPointF> eightOnPicture = {{0.15, 0.2}, {0.18, 0.8}, {0.85, 0.78}, {0.82, 0.22},
                                                     {0.7, 0.85},  {0.3, 0.86}, {0.72, 0.12}, {0.28, 0.14}};
            const QVector<QPointF> eightOnScene =
                module->placeNodesFromNormalizedPoints(engine.get(), eightOnPicture, items, InitialToAfter);
            QCOMPARE(eightOnScene.size(), 8);
            // From here storeCurrentPoints() reads the eight points and fills their set, and the
            // rectangle's set is left alone.
            module->eightPointTool = true;
            module->storeCurrentPoints();
            QVERIFY(samePoints(module->m_8PointsToolItemsOnBeforeScene, eightOnPicture, 1e-4));
            // Collapses the tool onto its first point, so the remaining seven have to travel back.
            eight->setPoints(QVector<QPointF>(8, eightOnScene[0]));
            module->placeNodesFromNormalizedPoints(engine.get(), module->m_8PointsToolItemsOnBeforeScene, items,
                                                   InitialToAfter);
            QVERIFY(samePoints(eight->points(), eightOnScene, 0.1));
            QTest::qWait(200);
            QVERIFY(ViewTest::grabWidget(&view).save(ViewTest::screenshotPath(QStringLiteral("keystoning-8-points.png"))));
        }
        // The order matters: the host goes while the engine it was joined to still exists, then
        // the application's pointer is cleared, then the engine is freed, and the library is shut
        // down last.
        delete host;
        TestApplication::instance()->engine = nullptr;
        engine.reset();
        Orvane::Engine::Finalize();
    }
};

// The Q_OBJECT classes are declared in this source file, so moc's output has to be included after
// them.
LNVO3_VIEW_TEST_MAIN(KeystoningBaseTest)
#include "tst_keystoningBase.moc"
