// The sets that hold the tool items (the four corners with their lines, the
// eight points of the reference lines), the link label and the correction
// info block; and a screenshot of both tools over a photograph in the real
// process engine.
#include "CBaseCorrectionLineResourceHolder.h"
#include "CBaseGraphicsScene.h"
#include "CCorrectionItems.h"
#include "CEdge.h"
#include "CRectangleNode.h"
#include "Ckeystoning8PointsItems.h"
#include "CorrectionInfoWidget.h"
#include "AppStyleSheets.h"
#include "LinkPainter.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "RealEngineRig.h"
#include "RecordingLogger.h"
#include "ToolTestSupport.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTextEdit>

namespace {

// Upper limit in milliseconds for a single wait on the real engine. It is used for the first
// low-resolution picture and again for the loupe's result, and a wait ends as soon as its signal
// arrives.
constexpr int kRenderTimeoutMs = 60000;

// A filled four-point set in `group`, built the way the keystoning base builds it.
struct FilledSet
{
    // The order matters: the edges take node pointers, so the nodes come first, and allItems()
    // reads through m_eightPointsItems, so that set must exist before the loop. addToGroup() makes
    // the items children of `group`, which deletes them with itself unless they are deleted
    // earlier.
    FilledSet(QObject *owner, QGraphicsItemGroup *group, const QString &prefix)
    {
        auto node = [&](const char *suffix) { return new CRectangleNode(prefix + QLatin1String(suffix)); };
        items.m_leftTop = node("LeftTop");
        items.m_rightTop = node("RightTop");
        items.m_leftBottom = node("LeftBottom");
        items.m_rightBottom = node("RightBottom");
        items.m_left = new CEdge(items.m_leftTop, items.m_leftBottom, prefix + QStringLiteral("Left"));
        items.m_right = new CEdge(items.m_rightTop, items.m_rightBottom, prefix + QStringLiteral("Right"));
        items.m_top = new CEdge(items.m_leftTop, items.m_rightTop, prefix + QStringLiteral("Top"));
        items.m_bottom = new CEdge(items.m_leftBottom, items.m_rightBottom, prefix + QStringLiteral("Bottom"));
        items.m_eightPointsItems = new Ckeystoning8PointsItems(owner, prefix);
        for (QGraphicsItem *item : allItems())
            group->addToGroup(item);
        // The lines of the four-point set are switched on here. The eight-point set is left as its
        // constructor made it, which eightPointsStartHidden() relies on.
        for (CEdge *edge : {items.m_left, items.m_right, items.m_top, items.m_bottom})
            edge->setEdgeVisible(true);
    }
    QList<QGraphicsItem *> fourPointItems() const
    {
        return {items.m_leftTop, items.m_rightTop, items.m_leftBottom, items.m_rightBottom,
                items.m_left,    items.m_right,    items.m_top,        items.m_bottom};
    }
    // The four lines come first, then the points in the order of orderedPoints(). The list is
    // built anew on each call from the current pointers, so it must not be called once the set's
    // items are deleted.
    QList<QGraphicsItem *> eightPointItems() const
    {
        const Ckeystoning8PointsItems *e = items.m_eightPointsItems;
        QList<QGraphicsItem *> list{e->m_left, e->m_right, e->m_top, e->m_bottom};
        for (CRectangleNode *n : e->orderedPoints())
            list.append(n);
        return list;
    }
    QList<QGraphicsItem *> allItems() const { return fourPointItems() + eightPointItems(); }

    // Holds plain pointers to the items. The graphics items belong to the group they were added
    // to, so these pointers dangle once the group is gone.
    CCorrectionItems items;
};

// Order: left top, left bottom, right bottom, right top, that is, down the left side and up the
// right. This differs from the order in which FilledSet creates the nodes. No two corners share an
// x or a y, so a swapped pair shows up in a comparison.
const QVector<QPointF> kCorners{{20, 15}, {25, 80}, {180, 85}, {170, 10}};
// Two points per line, in the order of orderedPoints(): indices 0 and 1 lie on the left line, 2
// and 3 on the right, 4 and 5 on the bottom, 6 and 7 on the top. Index 2, (170, 75), is therefore
// the first node of the right line, and index 6, (160, 8), is m_topRight.
const QVector<QPointF> kEight{{30, 20}, {35, 80}, {170, 75}, {165, 25}, {150, 90}, {40, 88}, {160, 8}, {45, 12}};

} // namespace

// Qt Test calls init() and cleanup() around each test function and around each data row, so a test
// may move, hide or recolour the items without affecting the next. The link, info block and
// screenshot tests leave the shared set alone and build what they need themselves.
class TestItemSets : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void eightPointsStartHidden();
    void eightPointsPlacement_data();
    void eightPointsPlacement();
    void eightPointsSaveAndRestore();
    void tabWalksTheEightPointsClockwise();

    void emptyFourPointSet();
    void fourPointPlacement_data();
    void fourPointPlacement();
    void horizonSubsetAndMarking();
    void fourPointSaveAndRestore();
    void lineColourOfOneSet();

    void linkClicks_data();
    void linkClicks();
    void linkCaptionStaysOverItsUnderline_data();
    void linkCaptionStaysOverItsUnderline();
    void infoBlockGrowsWithText();

    void screenshotOverPhotograph();

private:
    // The members are declared so that implicit destruction, which runs backwards, follows the
    // same order as cleanup(): set, owner, group, scene. Keep the group after the scene, or the
    // scene would delete a group that m_group still owns.
    std::unique_ptr<QGraphicsScene> m_scene;
    std::unique_ptr<QGraphicsItemGroup> m_group;
    std::unique_ptr<QObject> m_owner;
    std::unique_ptr<FilledSet> m_set;
};

void TestItemSets::init()
{
    // The explicit rectangle keeps the scene at 200 by 100 whatever the items do; kCorners and
    // kEight lie inside it.
    m_scene = std::make_unique<QGraphicsScene>(0, 0, 200, 100);
    m_group = std::make_unique<QGraphicsItemGroup>();
    // addItem() gives the scene ownership while m_group keeps its own, so the two must be
    // separated again before either is destroyed; cleanup() does that.
    m_scene->addItem(m_group.get());
    m_owner = std::make_unique<QObject>();
    m_set = std::make_unique<FilledSet>(m_owner.get(), m_group.get(), QStringLiteral("AfterKeystoning"));
}

void TestItemSets::cleanup()
{
    m_set.reset();
    m_owner.reset();
    // removeItem() hands ownership back to the caller. Without it the group would still be in the
    // scene's hands, and which of the two deletes it would depend on the order of the resets.
    // Resetting the group afterwards also deletes the items inside it.
    m_scene->removeItem(m_group.get());
    m_group.reset();
    m_scene.reset();
}

void TestItemSets::eightPointsStartHidden()
{
    const Ckeystoning8PointsItems *e = m_set->items.m_eightPointsItems;
    QVERIFY(!e->m_isVisible);
    for (QGraphicsItem *item : m_set->eightPointItems())
        QVERIFY(!item->isVisible());
    // A node has a visibility flag of its own besides that of QGraphicsItem, so both are checked.
    for (CRectangleNode *n : e->orderedPoints())
        QVERIFY(!n->isNodeVisible());
    QCOMPARE(e->m_leftTop->objectName(), QStringLiteral("AfterKeystoning8PointsLeftTop"));
    QCOMPARE(e->m_right->m_name, QStringLiteral("AfterKeystoning8PointsRight"));
    // The lines join the pairs of the point order.
    const QVector<CRectangleNode *> order = e->orderedPoints();
    // Listed in the order of the point pairs, with the bottom before the top: for i = 2 the bottom
    // line must join points 4 and 5. The ends are compared as sets, so it does not matter which
    // node is the first one of a line.
    const CEdge *lines[] = {e->m_left, e->m_right, e->m_bottom, e->m_top};
    for (int i = 0; i < 4; ++i) {
        const QSet<CRectangleNode *> ends{lines[i]->m_firstNode, lines[i]->m_secondNode};
        QCOMPARE(ends, (QSet<CRectangleNode *>{order.at(2 * i), order.at(2 * i + 1)}));
    }
}

void TestItemSets::eightPointsPlacement_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("seven") << 7;
    QTest::newRow("eight") << 8;
    QTest::newRow("nine") << 9;
}

// A list of the wrong length must be refused as a whole: no point moves, and the error is logged
// once. Moving the first seven points of a short list would fail the "seven" row.
void TestItemSets::eightPointsPlacement()
{
    QFETCH(int, count);
    CRecordingLogger logger;
    Ckeystoning8PointsItems *e = m_set->items.m_eightPointsItems;
    const QVector<QPointF> before = e->points();
    QVector<QPointF> wanted = kEight;
    // For seven this drops the last point; for nine it appends a default point at (0, 0).
    wanted.resize(count);
    e->setPoints(wanted);
    if (count == 8) {
        QCOMPARE(e->points(), kEight);
        QCOMPARE(e->m_right->m_firstNode->pos(), kEight.at(2));
        QCOMPARE(logger.count(QStringLiteral("Incorrect invocation")), 0);
    } else {
        QCOMPARE(e->points(), before);
        QCOMPARE(logger.linesStartingWith(QStringLiteral("E ASSERT_X_RETURN")).size(), 1);
        QCOMPARE(logger.count(QStringLiteral("Incorrect invocation")), 1);
    }
}

void TestItemSets::eightPointsSaveAndRestore()
{
    Ckeystoning8PointsItems *e = m_set->items.m_eightPointsItems;
    e->setPoints(kEight);
    e->setVisible(true);
    for (QGraphicsItem *item : m_set->eightPointItems())
        QVERIFY(item->isVisible());
    for (QGraphicsItem *item : m_set->fourPointItems())
        QVERIFY(item->isVisible());
    const QByteArray bytes = e->serialize();
    const auto map = ToolTest::readMap(bytes);
    // Eight points and the visibility flag make nine entries. The map is sorted by key, which puts
    // "m_bottomLeft" first.
    QCOMPARE(map.size(), 9);
    QCOMPARE(map.firstKey(), QStringLiteral("m_bottomLeft"));
    QVERIFY(map.value(QStringLiteral("m_isVisible")).toBool());

    // Every point is shifted by (5, 3), so one that deserialize() failed to restore would differ
    // from kEight.
    QVector<QPointF> moved = kEight;
    for (QPointF &p : moved)
        p += QPointF(5, 3);
    e->setPoints(moved);
    e->setVisible(false);
    e->deserialize(bytes);
    QCOMPARE(e->points(), kEight);
    QVERIFY(e->m_isVisible);
    for (QGraphicsItem *item : m_set->eightPointItems())
        QVERIFY(item->isVisible());

    // A point missing from the map keeps its place; a missing flag hides the set.
    auto partial = map;
    partial.remove(QStringLiteral("m_topRight"));
    partial.remove(QStringLiteral("m_isVisible"));
    e->setPoints(moved);
    e->deserialize(ToolTest::writeMap(partial));
    // Index 6 was shifted from (160, 8) to (165, 11) and must stay there, while m_leftTop, still
    // in the map, goes back to (30, 20).
    QCOMPARE(e->m_topRight->pos(), moved.at(6));
    QCOMPARE(e->m_leftTop->pos(), kEight.at(0));
    QVERIFY(!e->m_isVisible);
    // Bytes that are no stream: every point stays, the set hides.
    e->setVisible(true);
    // The points are at their saved places from the call before, except m_topRight. The set was
    // shown again just above, so that its hiding can be put down to this call.
    e->deserialize(QByteArray("garbage"));
    QCOMPARE(e->m_leftTop->pos(), kEight.at(0));
    QVERIFY(!e->m_leftTop->isVisible());
}

void TestItemSets::tabWalksTheEightPointsClockwise()
{
    QGraphicsView view(m_scene.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // A scene counts as active only after a WindowActivate event. Sending it by hand keeps the
    // focus checks independent of whether the window system really activates the view.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(m_scene.get(), &activate);
    Ckeystoning8PointsItems *e = m_set->items.m_eightPointsItems;
    e->setPoints(kEight);
    e->setVisible(true);
    // Hidden points are skipped.
    e->m_rightBottom->setNodeVisible(false);
    e->m_topLeft->setFocus();
    QCOMPARE(m_scene->focusItem(), e->m_topLeft);
    // Seven points are visible, as m_rightBottom is hidden and left out between m_rightTop and
    // m_bottomRight. Starting from m_topLeft, the seventh Tab comes back to it, and the eighth
    // shows that the walk goes round again.
    const QList<CRectangleNode *> expected{e->m_topRight, e->m_rightTop, e->m_bottomRight, e->m_bottomLeft,
                                           e->m_leftBottom, e->m_leftTop, e->m_topLeft, e->m_topRight};
    for (CRectangleNode *next : expected) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &tab);
        QCOMPARE(m_scene->focusItem(), next);
    }
    // The focus is on m_topRight after the eighth Tab, so one step back must give m_topLeft.
    QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
    QCoreApplication::sendEvent(&view, &backtab);
    QCOMPARE(m_scene->focusItem(), e->m_topLeft);
    // While a point is dragged, Tab stays where it is.
    e->connectNode(e->m_topLeft, nullptr);
    // The drag is simulated by the point's own signals, with no mouse involved. movingEnded()
    // below closes it again.
    emit e->m_topLeft->movingStarted();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &tab);
    QCOMPARE(m_scene->focusItem(), e->m_topLeft);
    emit e->m_topLeft->movingEnded();
}

void TestItemSets::emptyFourPointSet()
{
    CRecordingLogger logger;
    CCorrectionItems empty;
    QVERIFY(empty.points().isEmpty());
    QCOMPARE(logger.count(QStringLiteral("Null node")), 1);
    // This call and the next have no check after them: the test passes if they return with every
    // item pointer null.
    empty.showHorizonItems();
    empty.setLineColor(Qt::red);
}

void TestItemSets::fourPointPlacement_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("three") << 3;
    QTest::newRow("four") << 4;
    QTest::newRow("five") << 5;
}

// The corners are first set to known places, so that a refused list of three or five can be told
// from one that was partly applied. With three or five points kCorners must remain and one error
// is logged; with four, the new corners are taken.
void TestItemSets::fourPointPlacement()
{
    QFETCH(int, count);
    CRecordingLogger logger;
    CCorrectionItems &items = m_set->items;
    items.setPoints(kCorners);
    QCOMPARE(items.points(), kCorners);
    QCOMPARE(items.m_leftBottom->pos(), kCorners.at(1));
    QCOMPARE(items.m_rightTop->pos(), kCorners.at(3));
    QVector<QPointF> wanted{{1, 1}, {2, 90}, {190, 95}, {195, 2}, {100, 50}};
    wanted.resize(count);
    items.setPoints(wanted);
    QCOMPARE(items.points(), count == 4 ? wanted : kCorners);
    QCOMPARE(logger.count(QStringLiteral("Incorrect invocation")), count == 4 ? 0 : 1);
}

void TestItemSets::horizonSubsetAndMarking()
{
    CCorrectionItems &items = m_set->items;
    items.setPoints(kCorners);
    items.showHorizonItems();
    // The horizon tool needs just the top line and its two ends. The loop below checks both
    // directions: these three are visible and the other five are hidden.
    const QList<QGraphicsItem *> shown{items.m_leftTop, items.m_rightTop, items.m_top};
    for (QGraphicsItem *item : m_set->fourPointItems())
        QCOMPARE(item->isVisible(), shown.contains(item));
    QVERIFY(!items.m_leftBottom->isNodeVisible());
    QVERIFY(!items.m_bottom->m_isVisible);
    // The hidden corners still count.
    QCOMPARE(items.points(), kCorners);

    // Marking reaches into the nested eight-point set too. Its points are checked in full, its
    // lines by the left and the bottom one.
    items.markAllItems();
    for (CRectangleNode *n : {items.m_leftTop, items.m_rightTop, items.m_leftBottom, items.m_rightBottom})
        QVERIFY(n->m_restrictToImage);
    for (CEdge *edge : {items.m_left, items.m_right, items.m_top, items.m_bottom, items.m_eightPointsItems->m_left,
                        items.m_eightPointsItems->m_bottom})
        QVERIFY(edge->m_restrictToImage);
    for (CRectangleNode *n : items.m_eightPointsItems->orderedPoints())
        QVERIFY(n->m_restrictToImage);
}

void TestItemSets::fourPointSaveAndRestore()
{
    CRecordingLogger logger;
    CCorrectionItems &items = m_set->items;
    items.setPoints(kCorners);
    items.m_eightPointsItems->setPoints(kEight);
    // Hidden before saving, so the saved state has one line off. After the restore the bottom line
    // must still be hidden, while the left one, which showHorizonItems() hides below, must be
    // back.
    items.m_bottom->setEdgeVisible(false);
    const QByteArray bytes = items.serialize();
    const auto map = ToolTest::readMap(bytes);
    // Four corners, four lines and the nested eight-point set make nine entries.
    QCOMPARE(map.size(), 9);
    QVERIFY(map.contains(QStringLiteral("LeftTopItem")));
    QVERIFY(map.contains(QStringLiteral("8pointsItems")));

    items.setPoints({{5, 5}, {6, 60}, {150, 70}, {140, 4}});
    items.showHorizonItems();
    items.m_eightPointsItems->setPoints(QVector<QPointF>(8, QPointF(100, 50)));
    items.deserialize(bytes);
    QCOMPARE(items.points(), kCorners);
    QCOMPARE(items.m_eightPointsItems->points(), kEight);
    QVERIFY(items.m_leftBottom->isVisible());
    QVERIFY(items.m_left->isVisible());
    QVERIFY(!items.m_bottom->isVisible());
    QCOMPARE(logger.linesStartingWith(QStringLiteral("E ASSERT")).size(), 0);

    // Without "LeftTopItem" the corner stays; without "8pointsItems" it is reported.
    auto partial = map;
    partial.remove(QStringLiteral("LeftTopItem"));
    partial.remove(QStringLiteral("8pointsItems"));
    // Both corners are moved away from their saved places first. The left top has no entry and
    // stays at (60, 40); the right top has one and returns from (150, 20) to (170, 10).
    items.m_leftTop->setPos(60, 40);
    items.m_rightTop->setPos(150, 20);
    items.deserialize(ToolTest::writeMap(partial));
    QCOMPARE(items.m_leftTop->pos(), QPointF(60, 40));
    QCOMPARE(items.m_rightTop->pos(), kCorners.at(3));
    QCOMPARE(logger.linesStartingWith(QStringLiteral("E ASSERT in")).size(), 1);
}

void TestItemSets::lineColourOfOneSet()
{
    CCorrectionItems &items = m_set->items;
    // A null pixmap means that no colour was set on this line itself yet. The same test after
    // setLineColor() then shows which lines it reached.
    for (CEdge *edge : {items.m_left, items.m_right, items.m_top, items.m_bottom})
        QVERIFY(edge->m_lineResources.m_fullIdlePixmap.isNull());
    items.setLineColor(Qt::red);
    for (CEdge *edge : {items.m_left, items.m_right, items.m_top, items.m_bottom})
        QVERIFY(!edge->m_lineResources.m_fullIdlePixmap.isNull());
    // The eight-point lines keep theirs.
    QVERIFY(items.m_eightPointsItems->m_left->m_lineResources.m_fullIdlePixmap.isNull());
}

void TestItemSets::linkClicks_data()
{
    QTest::addColumn<bool>("icons");
    QTest::addColumn<QString>("text");
    // Positions are in pixels of the link. A value of -1 stands for the last pixel that reacts,
    // which depends on the font and is worked out in linkClicks().
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("releaseX");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("activated");
    QTest::newRow("text only, first pixel") << false << QStringLiteral("Dismiss") << 0 << 0 << int(Qt::LeftButton)
                                            << true;
    QTest::newRow("text only, last pixel") << false << QStringLiteral("Dismiss") << -1 << -1 << int(Qt::LeftButton)
                                           << true;
    QTest::newRow("right of the text") << false << QStringLiteral("Dismiss") << 150 << 150 << int(Qt::LeftButton)
                                       << false;
    // The icon alone is 21 pixels wide, so x = 20 is its last pixel and x = 21 in the next row
    // already misses.
    QTest::newRow("icon, no text") << true << QString() << 20 << 20 << int(Qt::LeftButton) << true;
    QTest::newRow("beside the icon") << true << QString() << 21 << 21 << int(Qt::LeftButton) << false;
    QTest::newRow("right button") << false << QStringLiteral("OK") << 3 << 3 << int(Qt::RightButton) << true;
    // A release over the link after a press elsewhere is no click.
    QTest::newRow("pressed outside") << false << QStringLiteral("Dismiss") << 150 << 3 << int(Qt::LeftButton)
                                     << false;
    QTest::newRow("released outside") << false << QStringLiteral("Dismiss") << 3 << 150 << int(Qt::LeftButton)
                                      << false;
}

void TestItemSets::linkClicks()
{
    QFETCH(bool, icons);
    QFETCH(QString, text);
    QFETCH(int, pressX);
    QFETCH(int, releaseX);
    QFETCH(int, button);
    QFETCH(bool, activated);
    LinkPainter link;
    // Wide enough that x = 150 is still inside the widget but beyond the word "Dismiss": a click
    // there reaches the link and must be turned down by its own check of the position.
    link.resize(200, 21);
    const QString icon = QStringLiteral(":/icons/keystoning/line-point.svg");
    link.setIconsAndText(icons ? icon : QString(), icons ? icon : QString(), icons ? icon : QString(), text);
    link.show();
    QVERIFY(QTest::qWaitForWindowExposed(&link));
    const int width = link.hotWidth();
    QFont font(QStringLiteral("RobotoRegular"));
    font.setPixelSize(12);
    // The expected width is measured here independently, with the 12 pixel font, and not taken
    // from the link. For an icon without text it comes to 21 + 0.
    const int textWidth = text.isEmpty() ? 0 : (icons ? 16 : 0) + QFontMetrics(font).horizontalAdvance(text);
    QCOMPARE(width, (icons ? 21 : 0) + textWidth);
    QSignalSpy spy(&link, &LinkPainter::linkActivated);
    const auto b = Qt::MouseButton(button);
    QTest::mousePress(&link, b, Qt::NoModifier, QPoint(pressX < 0 ? width - 1 : pressX, 10));
    QTest::mouseRelease(&link, b, Qt::NoModifier, QPoint(releaseX < 0 ? width - 1 : releaseX, 10));
    QCOMPARE(spy.count(), activated ? 1 : 0);
    if (releaseX == 150 && pressX != 150)
        QVERIFY(link.isPressed());
}

void TestItemSets::linkCaptionStaysOverItsUnderline_data()
{
    QTest::addColumn<bool>("icons");
    QTest::addColumn<QString>("text");
    // Two icon settings times four captions give eight rows, with names such as "icons, Update
    // module" and "Update module".
    for (const bool icons : {true, false}) {
        for (const char *text : {"Open original image", "Update module", "Download module", "Choose module"})
            QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(icons ? "icons, " : "").arg(text)))
                << icons << QString::fromLatin1(text);
    }
}

// With the application font as the program sets it, the caption is measured
// with the font it is drawn with: it ends where its underline ends, with no
// glyph past it.
void TestItemSets::linkCaptionStaysOverItsUnderline()
{
    QFETCH(bool, icons);
    QFETCH(QString, text);
    ORVANE_NAMESPACE::loadFonts();
    const QFont applicationFont = QApplication::font();
    // A failing check returns from the function at once. The guard puts the font back on that path
    // as well, so the tests that follow run with the font they expect.
    const auto restoreFont = qScopeGuard([&] { QApplication::setFont(applicationFont); });
    ORVANE_NAMESPACE::useIntegerFontMetrics();

    QWidget panel;
    panel.setAutoFillBackground(true);
    QPalette palette = panel.palette();
    // On a black ground the white underline and the caption can be found by brightness alone.
    palette.setColor(QPalette::Window, Qt::black);
    panel.setPalette(palette);
    panel.resize(300, 21);
    auto *link = new LinkPainter(&panel);
    link->setGeometry(0, 0, 300, 21);
    const QString icon = QStringLiteral(":/icons/correctionInfo/distortion_ok_%1.svg");
    link->setIconsAndText(icons ? icon.arg(QStringLiteral("idle")) : QString(),
                          icons ? icon.arg(QStringLiteral("hover")) : QString(),
                          icons ? icon.arg(QStringLiteral("down")) : QString(), text);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    const QImage shot = panel.grab().toImage();
    const int hot = link->hotWidth();
    const int underlineY = link->height() - 2;
    // The search starts right of the icon, whose bright pixels would otherwise count as caption.
    const int textLeft = icons ? 36 : 0;
    QCOMPARE(shot.pixelColor(hot - 1, underlineY), QColor(Qt::white));
    // Stays -1 if no bright pixel is found, which then fails the check below. With a hot width of
    // 100 the underline ends at x = 99, and the caption may end at 96 to 99.
    int rightmost = -1;
    // With a height of 21 the underline is in row 19 and the scan stops after row 17, so neither
    // the underline nor the row above it counts. The threshold of 60 out of 255 passes over faint
    // antialiased edges.
    for (int y = 0; y < underlineY - 1; ++y) {
        for (int x = textLeft; x < shot.width(); ++x) {
            if (qGray(shot.pixel(x, y)) > 60)
                rightmost = qMax(rightmost, x);
        }
    }
    // The last glyph's own side bearing leaves a pixel or two free.
    QVERIFY2(rightmost <= hot - 1 && rightmost >= hot - 4,
             qPrintable(QStringLiteral("caption ends at x = %1, its underline at %2").arg(rightmost).arg(hot - 1)));
}

void TestItemSets::infoBlockGrowsWithText()
{
    QWidget pane;
    auto *info = new CorrectionInfoWidget(&pane);
    QVERIFY(!info->isVisible() && info->isHidden());
    QCOMPARE(info->findChild<QWidget *>(QStringLiteral("correctionInfoContainer")) != nullptr, true);
    info->resize(260, 100);
    pane.show();
    info->show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    // A new size, as resizing a visible widget to the size it already has sends no resize event.
    // The later steps to 261 and 600 change the width for the same reason.
    info->resize(260, 120);
    const int empty = info->message()->height();
    QVERIFY(empty >= info->message()->minimumSizeHint().height() || empty > 0);

    info->message()->setText(QString(QStringLiteral("The picture's EXIF data did not allow a fully automated "
                                                     "correction. "))
                                 .repeated(6));
    info->resize(261, 120);
    const int tall = info->message()->height();
    // Six repeats of the sentence wrap over several lines at this width, so the block must be more
    // than twice its empty height. It must also show the text in full, hence no scroll bar.
    QVERIFY2(tall > empty * 2, qPrintable(QStringLiteral("%1 %2").arg(empty).arg(tall)));
    QCOMPARE(info->message()->verticalScrollBar()->isVisible(), false);
    // Wider, the text wraps over fewer lines and the block shrinks.
    info->resize(600, 120);
    QVERIFY(info->message()->height() < tall);

    // The click lands on the inner link, while the spy listens to the info block, which has to
    // pass the signal on.
    QSignalSpy spy(info, &CorrectionInfoWidget::linkActivated);
    info->link()->setIconsAndText(QString(), QString(), QString(), QStringLiteral("OK"));
    QTest::mouseClick(info->link(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 10));
    QCOMPARE(spy.count(), 1);
}

void TestItemSets::screenshotOverPhotograph()
{
    // Initialize() and Finalize() bracket the use of the engine. The inner block makes sure that
    // the view, the scene and the engine object are destroyed before Finalize() runs.
    QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
    ORVANE_NAMESPACE::loadFonts();
    ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
    QTemporaryDir dir;
    const QString path = RealEngine::wallpaperOrDrawnPhoto(dir);
    QVERIFY(!path.isEmpty());
    {
        // Declared before the scene and the view, so it is destroyed after them; the view holds a
        // pointer to it.
        auto engine = std::make_unique<CProcessEngine>();
        TestApplication::instance()->engine = engine.get();
        CBaseGraphicsScene scene(false);
        CBaseGraphicsView view;
        view.attachScene(&scene);
        view.setProcessEngine(engine.get());
        // Connected before the picture is opened, so that the fit-to-view zoom set further down
        // reaches the engine too.
        connect(&view, &CBaseGraphicsView::zoomFactorChanged, engine.get(), &CProcessEngine::setZoomFactor);
        view.resize(1000, 620);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The spy must exist before openImage(), or an early picture would go unseen. The count is
        // looked at before wait(), since wait() notices only signals that come after it was
        // called.
        QSignalSpy shown(&scene, &CBaseGraphicsScene::loResUpdated);
        const COrvaneImageWrapperPtr image = RealEngine::readPhoto(path);
        QVERIFY(image);
        engine->resetBeforeOpen();
        QVERIFY(engine->openImage(image, 1));
        QVERIFY(shown.count() > 0 || shown.wait(kRenderTimeoutMs));
        // The fitting zoom depends on the size of the picture, so it is set once the first
        // rendering is in the scene.
        view.setZoom(view.fitToViewZoom());
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&scene, &activate);

        const QRectF r = scene.sceneRect();
        QObject owner;
        FilledSet set(&owner, scene.itemGroup(), QStringLiteral("AfterKeystoning"));
        const QColor colour = loadCorrectionLineColor();
        set.items.setLineColor(colour);
        Ckeystoning8PointsItems *e = set.items.m_eightPointsItems;
        // setLineColor() colours just the four-point lines, as lineColourOfOneSet() checks, so
        // these are coloured one by one.
        for (CEdge *edge : {e->m_left, e->m_right, e->m_top, e->m_bottom})
            edge->m_lineResources.setColor(colour);
        // Turns fractions of the picture into scene coordinates, counted from (0, 0). In a scene
        // of 1000 by 600, at(0.2, 0.2) is (200, 120). The tools thus sit alike on a photograph of
        // whatever size.
        auto at = [&r](double x, double y) { return QPointF(r.width() * x, r.height() * y); };
        set.items.setPoints({at(0.2, 0.2), at(0.15, 0.82), at(0.86, 0.8), at(0.8, 0.18)});
        e->setPoints({at(0.3, 0.3), at(0.32, 0.7), at(0.7, 0.68), at(0.69, 0.32), at(0.62, 0.74), at(0.4, 0.76),
                      at(0.6, 0.26), at(0.42, 0.24)});
        e->setVisible(true);
        set.items.markAllItems();
        // One corner under the loupe, as while it is moved with the keys.
        QSignalSpy magnified(engine.get(), SIGNAL(loupeResultImageProcessed(QPixmap, QRectF)));
        // Focus on a corner is what brings up the loupe. The spy above is already listening, so a
        // quick result is not missed.
        set.items.m_rightTop->setFocus();
        QVERIFY(scene.loupe());
        QVERIFY(magnified.count() > 0 || magnified.wait(kRenderTimeoutMs));
        // Leaves the event loop time to paint the magnified picture before the view is grabbed.
        QTest::qWait(200);
        const QImage shot = ViewTest::grabWidget(&view);
        const QString file = ViewTest::screenshotPath(QStringLiteral("correction-tools-4-and-8-points.png"));
        QVERIFY(shot.save(file));
        qInfo() << "screenshot:" << file;
        // Takes the focus off the corner before that corner is deleted.
        scene.itemGroup()->setFocus();
        // allItems() is evaluated once, before the first delete, so the loop does not read the set
        // again. Deleting an item also takes it out of the scene and its group.
        for (QGraphicsItem *item : set.allItems())
            delete item;
        // The application object holds a plain pointer, so it is cleared while the engine still
        // exists; the engine goes at the end of this block.
        TestApplication::instance()->engine = nullptr;
    }
    Orvane::Engine::Finalize();
}

LNVO3_VIEW_TEST_MAIN(TestItemSets)
#include "tst_itemSets.moc"
