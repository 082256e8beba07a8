// The zoom controller over real image views: fit, wheel steps through the
// levels, double clicks, the zoom actions and views that come and go.
#include "ZoomController.h"

#include <HandTool.h>
#include <ISceneItemInterface.h>
#include <NavigationTestSupport.h>
#include <RecordingLogger.h>

#include <QtTest/QtTest>
#include <QtWidgets/QGraphicsRectItem>

using namespace NavigationTest;

namespace {

// An on-image slider, where a double click must not zoom.
class SliderItem : public QGraphicsRectItem, public ISceneItemInterface
{
public:
    using QGraphicsRectItem::QGraphicsRectItem;
    bool isSliderItem() const override { return true; }
};

// Returns -1 for a zoom that is not a fixed level, such as a fit of 37.4.
int levelIndex(double zoom)
{
    const QVector<double> &levels = CZoomController::zoomLevels();
    for (int i = 0; i < levels.size(); ++i) {
        if (qFuzzyCompare(levels.at(i), zoom))
            return i;
    }
    return -1;
}

} // namespace

// Each test builds its own controller and shown view through setUp, then drives them with real
// mouse and wheel events or direct slot calls. Qt Test runs a function ending in _data first to
// fill the table for the test of the same name, and calls cleanup after each row, so no row sees
// the views or the controller of an earlier one.
class TestZoomSteps : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void levelsAreFixed();
    void fitUsesTheViewSizeLessTwelvePixels_data();
    void fitUsesTheViewSizeLessTwelvePixels();
    void wheelSteps_data();
    void wheelSteps();
    void wheelZoomKeepsThePointUnderThePointer();
    void wheelDeltaRule_data();
    void wheelDeltaRule();
    void doubleClick_data();
    void doubleClick();
    void fitFollowsTheViewSize();
    void zoomActionsCentreOnThePrimaryView();
    void otherViewOfThePairFollowsTheStep();
    void secondaryViewBoundsOnlyTheMinimum();
    void deletedViewIsDropped();
    void unregisteredViewIsReported();
    void withoutEngineTheZoomStepsWithoutRecentring();

private:
    // A shown primary view of a filled result scene, registered with a fresh controller.
    void setUp(const QSize &image, const QSize &viewSize, bool allowBelowFit = false);
    // The view's pointer-position checks: the pixel under `pointer` before a
    // step is within 1 px of it afterwards wherever the scroll range allows.
    void verifyPixelKept(const QPointF &pixel, const QPoint &pointer);
    // The default position lies inside the view sizes used by the tests that turn the wheel, the
    // narrowest being 386 pixels wide.
    void wheel(int delta, const QPoint &pos = QPoint(200, 150)) { sendWheel(m_view.get(), pos, delta); }

    // Declared before the controller and the views that hold a pointer to it, so it is destroyed
    // after them.
    ShiftEngine m_engine;
    std::unique_ptr<CZoomController> m_controller;
    std::unique_ptr<CBaseGraphicsScene> m_scene;
    std::unique_ptr<CBaseGraphicsScene> m_initialScene;
    std::unique_ptr<CBaseGraphicsView> m_view;
    std::unique_ptr<CBaseGraphicsView> m_other;
};

void TestZoomSteps::cleanup()
{
    // The views go first, while the controller that listens to their destruction and the scenes
    // they show still exist.
    m_other.reset();
    m_view.reset();
    m_controller.reset();
    m_scene.reset();
    m_initialScene.reset();
    m_engine.shift = QPointF();
    // The hand tool is shared by the whole program. If doubleClick left it on, a later row such as
    // "hand tool off" would start in the wrong state.
    CHandTool::instance().onFastPreview();
}

void TestZoomSteps::setUp(const QSize &image, const QSize &viewSize, bool allowBelowFit)
{
    // A controller of its own instead of instance(), so each test starts from the initial zoom of
    // 25 with no views registered.
    m_controller.reset(new CZoomController);
    m_controller->setProcessEngine(&m_engine);
    m_controller->setAllowZoomBelowFit(allowBelowFit);
    m_scene = filledScene(false, image);
    m_view.reset(new AfterView);
    m_controller->registerView(m_view.get(), CZoomController::PrimaryView);
    // Showing reports the view's activity, which sets the fit.
    showView(m_view.get(), m_scene.get(), viewSize, &m_engine);
    m_controller->onFit();
    QCOMPARE(m_view->zoom(), m_controller->fitZoom());
}

// Compares where the pixel is shown now with where the pointer is. Near an image edge the view
// cannot scroll far enough to hold the pixel, so each axis is checked only when the needed scroll
// position lies at least 1 px inside the range.
void TestZoomSteps::verifyPixelKept(const QPointF &pixel, const QPoint &pointer)
{
    const double z = m_view->zoom() / 100.0;
    const QPointF shown = shownAt(m_view.get(), pixel);
    const QSizeF extent = m_view->sceneRect().size() * z;
    const QSize viewport = m_view->viewport()->size();
    // Scroll position the pixel needs, and whether the scroll range has it.
    const double left = pixel.x() * z - pointer.x();
    // Pixel row 1000 at 28 % lies 280 px down the zoomed image; to show it at pointer y 200 the
    // view must be scrolled by 80.
    const double top = pixel.y() * z - pointer.y();
    if (left >= 1 && left <= extent.width() - viewport.width() - 1)
        QVERIFY2(qAbs(shown.x() - pointer.x()) <= 1.0,
                 qPrintable(QStringLiteral("x %1 at %2 %").arg(shown.x()).arg(m_view->zoom())));
    if (top >= 1 && top <= extent.height() - viewport.height() - 1)
        QVERIFY2(qAbs(shown.y() - pointer.y()) <= 1.0,
                 qPrintable(QStringLiteral("y %1 at %2 %").arg(shown.y()).arg(m_view->zoom())));
}

void TestZoomSteps::levelsAreFixed()
{
    const QVector<double> &levels = CZoomController::zoomLevels();
    QCOMPARE(levels.size(), 38);
    QCOMPARE(levels.first(), 1.0);
    QCOMPARE(levels.last(), 400.0);
    QVERIFY(std::is_sorted(levels.cbegin(), levels.cend()));
    // Without a view, fit, minimum and zoom hold the same start value, which is what lets the
    // first fit be followed.
    CZoomController fresh;
    QCOMPARE(fresh.zoom(), 25.0);
    QCOMPARE(fresh.fitZoom(), 25.0);
    QCOMPARE(fresh.minimumZoom(), 25.0);
}

void TestZoomSteps::fitUsesTheViewSizeLessTwelvePixels_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("viewSize");
    QTest::addColumn<double>("fit");
    // The view leaves 200 x 300 for an image of 100 x 100, which would allow 200 %, but a fit
    // never enlarges here.
    QTest::newRow("small image is capped at 100") << QSize(100, 100) << QSize(212, 312) << 100.0;
    // Both directions agree: (1012 - 12) / 4000 and (762 - 12) / 3000 are 0.25.
    QTest::newRow("4000 x 3000 in 1012 x 762") << QSize(4000, 3000) << QSize(1012, 762) << 25.0;
    // The width gives 374 / 1000, or 37.4 %, and the height 588 / 1000; the smaller one is used.
    // The odd value is no fixed level, which the wheel tests rely on.
    QTest::newRow("width decides") << QSize(1000, 1000) << QSize(386, 600) << 37.4;
    // The height gives 500 / 2000, or 25 %, against 1188 / 3000, or 39.6 %, for the width.
    QTest::newRow("height decides") << QSize(3000, 2000) << QSize(1200, 512) << 25.0;
}

void TestZoomSteps::fitUsesTheViewSizeLessTwelvePixels()
{
    QFETCH(QSize, image);
    QFETCH(QSize, viewSize);
    QFETCH(double, fit);
    setUp(image, viewSize);
    QCOMPARE(m_controller->fitZoom(), fit);
    QCOMPARE(m_controller->zoom(), fit);
    QCOMPARE(m_view->zoom(), fit);
    // The whole photograph is shown.
    const QRectF shown = m_view->mapFromScene(m_view->sceneRect()).boundingRect();
    // One pixel of tolerance on each side, since mapping to the viewport rounds to whole pixels.
    QVERIFY(QRectF(m_view->viewport()->rect()).adjusted(-1, -1, 1, 1).contains(shown));
}

void TestZoomSteps::wheelSteps_data()
{
    QTest::addColumn<bool>("allowBelowFit");
    QTest::addColumn<QString>("steps"); // '+' a wheel turn up, '-' down
    QTest::addColumn<QList<double>>("zooms"); // after each step

    // The 18 levels above a fit of 37.4; 35 is missing because it lies below the fit.
    const QList<double> upFromFit{40, 45, 50, 55, 60, 70, 80, 90, 100, 120, 140, 160, 180, 200, 250, 300, 350, 400};
    QList<double> upAndStay = upFromFit;
    // The 19th turn has no level left and must stay at 400.
    upAndStay << 400;
    QTest::newRow("from fit up to 400 and no further") << false << QString(19, QLatin1Char('+')) << upAndStay;
    QList<double> downToFit = upFromFit;
    std::reverse(downToFit.begin(), downToFit.end());
    // The way down starts at 400, so its first result is 350. That leaves 17 levels, then the fit,
    // then one turn that changes nothing: 19 results for 19 turns.
    downToFit.removeFirst();
    downToFit << 37.4 << 37.4;
    QTest::newRow("back down to fit and no further")
        << false << QString(18, QLatin1Char('+')) + QString(19, QLatin1Char('-')) << upFromFit + downToFit;
    // The fit is reached again from 40 although it is not in the level table, and stepping up from
    // it returns to 40.
    QTest::newRow("fit is a step between levels") << false << "+-+" << QList<double>{40, 37.4, 40};
    // The minimum is 37.4 / 5 = 7.48, and only levels above it are steps, so 8 is the last one and
    // 7 is out. The minimum itself is not a step: the 14th turn stays at 8.
    QTest::newRow("below fit allowed: down to 8, not to 7.48")
        << true << QString(14, QLatin1Char('-'))
        << QList<double>{35, 30, 28, 25, 22, 20, 18, 16, 14, 12, 10, 9, 8, 8};
}

void TestZoomSteps::wheelSteps()
{
    QFETCH(bool, allowBelowFit);
    QFETCH(QString, steps);
    QFETCH(QList<double>, zooms);
    setUp(QSize(1000, 1000), QSize(386, 600), allowBelowFit);
    QCOMPARE(m_controller->fitZoom(), 37.4);
    QCOMPARE(m_controller->minimumZoom(), allowBelowFit ? 7.48 : 37.4);

    // Created after setUp, so the automatic corrections made while the view was being shown are
    // not recorded.
    QSignalSpy changed(m_controller.get(), &CZoomController::zoomChanged);
    QList<double> seen;
    for (const QChar step : steps) {
        wheel(step == QLatin1Char('+') ? 120 : -120);
        seen << m_view->zoom();
    }
    // Checked first, because the loop below indexes both lists with the same i.
    QCOMPARE(seen.size(), zooms.size());
    for (int i = 0; i < zooms.size(); ++i)
        QVERIFY2(qFuzzyCompare(seen.at(i), zooms.at(i)),
                 qPrintable(QStringLiteral("step %1: %2").arg(i).arg(seen.at(i))));
    // Every change caused by the wheel must be announced as user input.
    for (const QList<QVariant> &args : changed)
        QCOMPARE(args.at(1).toBool(), true);
}

void TestZoomSteps::wheelZoomKeepsThePointUnderThePointer()
{
    setUp(QSize(4000, 3000), QSize(1012, 762));
    QCOMPARE(m_view->zoom(), 25.0);
    const QList<QPoint> pointers{{300, 200}, {700, 500}, {506, 381}};
    // Counts the turns and also picks the pointer, so the position changes with each turn and the
    // centres cannot simply be reused from the step before.
    int steps = 0;
    // Up to 400 % and back to fit, the pointer moving now and then.
    for (int direction : {120, -120}) {
        double previous = -1;
        // Ends with the turn that no longer moves the zoom. The start value of -1 equals no zoom,
        // so each direction makes at least one turn.
        while (m_view->zoom() != previous) {
            previous = m_view->zoom();
            const QPoint pointer = pointers.at(steps++ % pointers.size());
            const QPointF under = sceneAt(m_view.get(), pointer);
            // Rounded to the nearest whole pixel, as the check works on image pixels.
            const QPointF pixel(std::floor(under.x() + 0.5), std::floor(under.y() + 0.5));
            wheel(direction, pointer);
            if (m_view->zoom() != previous)
                verifyPixelKept(pixel, pointer);
        }
    }
    QCOMPARE(m_view->zoom(), 25.0);
    // Guards against a loop that ends early: from 25 to 400 there are 21 steps, and each direction
    // adds one turn without effect, 44 in all.
    QVERIFY(steps > 30);
}

// The rows pin down how deltas become steps. A delta of 120 or more steps once, whatever its size;
// smaller ones are counted as events and not summed, so four of 30 do nothing and the fifth in one
// direction steps.
void TestZoomSteps::wheelDeltaRule_data()
{
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<int>("levels"); // levels moved, up positive

    QTest::newRow("120 steps") << QList<int>{120} << 1;
    QTest::newRow("each 120 steps") << QList<int>{120, 120, -120} << 1;
    QTest::newRow("a large delta is still one step") << QList<int>{480} << 1;
    QTest::newRow("four small deltas do nothing") << QList<int>{30, 30, 30, 30} << 0;
    QTest::newRow("the fifth small delta steps") << QList<int>{119, 119, 119, 119, 119} << 1;
    // Two groups of five give two steps down, from 100 to 80.
    QTest::newRow("ten small deltas step twice") << QVector<int>(10, -24).toList() << -2;
    // If the four turns up still counted, the five turns down would not give exactly one step.
    QTest::newRow("a turn back after four up starts afresh")
        << QList<int>{24, 24, 24, 24, -24, -24, -24, -24, -24} << -1;
}

void TestZoomSteps::wheelDeltaRule()
{
    QFETCH(QList<int>, deltas);
    QFETCH(int, levels);
    setUp(QSize(4000, 3000), QSize(1012, 762));
    // Starting at 100 leaves room for steps in both directions, away from the fit and from 400.
    m_controller->onZoomDefault();
    // The wheel counters are shared by all views: one step up and one down clears them.
    wheel(120);
    wheel(-120);
    QCOMPARE(m_view->zoom(), 100.0);

    for (int delta : deltas)
        wheel(delta);
    // Compares places in the level table, not percentages: 120 is at index 29 and 100 at index 28,
    // so one step up gives 1.
    QCOMPARE(levelIndex(m_view->zoom()) - levelIndex(100.0), levels);
}

void TestZoomSteps::doubleClick_data()
{
    QTest::addColumn<bool>("startAtFit");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("handToolOn");
    QTest::addColumn<bool>("onSlider");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("cursor");

    QTest::newRow("fit to 100") << true << int(Qt::LeftButton) << true << false << 100.0
                                << ":/icons/cursors/zoom-in.png";
    QTest::newRow("100 back to fit") << false << int(Qt::LeftButton) << true << false << 25.0
                                     << ":/icons/cursors/zoom-out.png";
    // The last three rows expect the zoom to stay at the fit of 25; their empty cursor tells the
    // test to stop after checking that.
    QTest::newRow("right button") << true << int(Qt::RightButton) << true << false << 25.0 << "";
    QTest::newRow("hand tool off") << true << int(Qt::LeftButton) << false << false << 25.0 << "";
    QTest::newRow("on a slider") << true << int(Qt::LeftButton) << true << true << 25.0 << "";
}

void TestZoomSteps::doubleClick()
{
    QFETCH(bool, startAtFit);
    QFETCH(int, button);
    QFETCH(bool, handToolOn);
    QFETCH(bool, onSlider);
    QFETCH(double, zoom);
    QFETCH(QString, cursor);

    setUp(QSize(4000, 3000), QSize(1012, 762));
    // After setUp the view is at fit, so only the rows that start at 100 need this step.
    if (!startAtFit)
        m_controller->onZoomDefault();
    if (handToolOn)
        CHandTool::instance().onHandTool();
    const QPoint pointer(300, 200);
    // Read before the click, because afterwards the view shows another zoom.
    const QPointF under = sceneAt(m_view.get(), pointer);
    if (onSlider) {
        // The slider covers 80 x 80 scene units around the clicked point, which is 20 x 20 px on
        // screen at 25 %.
        auto *slider = new SliderItem(QRectF(under - QPointF(40, 40), QSizeF(80, 80)));
        // Above the scene's loupe layer, which covers the whole image.
        slider->setZValue(10);
        m_scene->addItem(slider);
    }

    const Qt::MouseButton b = Qt::MouseButton(button);
    sendMouse(m_view.get(), QEvent::MouseButtonDblClick, pointer, b, b);
    QCOMPARE(m_view->zoom(), zoom);
    QCOMPARE(m_controller->zoom(), zoom);
    if (cursor.isEmpty())
        return;
    // Has to come soon after the click, as the controller asks for this cursor for 300 ms only.
    QVERIFY(sameCursorImage(m_view->viewport()->cursor(), cursor.toLatin1().constData()));
    // Only the way to 100 % keeps the pixel; going to fit records no centres.
    if (zoom == 100.0)
        verifyPixelKept(QPointF(std::floor(under.x() + 0.5), std::floor(under.y() + 0.5)), pointer);
    // The zoom cursor is temporary.
    QTRY_VERIFY(!sameCursorImage(m_view->viewport()->cursor(), cursor.toLatin1().constData()));
}

void TestZoomSteps::fitFollowsTheViewSize()
{
    setUp(QSize(4000, 3000), QSize(1012, 762));
    QSignalSpy changed(m_controller.get(), &CZoomController::zoomChanged);
    // At fit the zoom follows the fit.
    m_view->resize(512, 387);
    // Both 500 / 4000 and 375 / 3000 give 12.5 %. The macro keeps the event loop running until the
    // resize has reached the controller.
    QTRY_COMPARE(m_controller->fitZoom(), 12.5);
    QCOMPARE(m_view->zoom(), 12.5);
    QVERIFY(!changed.isEmpty());
    // The zoom moved because the limits changed, so it is announced as not being user input.
    QCOMPARE(changed.last(), (QList<QVariant>{12.5, false}));

    // Above fit it stays.
    m_controller->onZoomDefault();
    // Removes the signal of onZoomDefault, so that the empty list below speaks for the resize
    // alone.
    changed.clear();
    m_view->resize(1012, 762);
    QTRY_COMPARE(m_controller->fitZoom(), 25.0);
    QCOMPARE(m_view->zoom(), 100.0);
    // The fit went from 12.5 to 25, but the zoom of 100 is neither at fit nor below the minimum,
    // so there is nothing to announce.
    QVERIFY(changed.isEmpty());
}

void TestZoomSteps::zoomActionsCentreOnThePrimaryView()
{
    setUp(QSize(4000, 3000), QSize(1012, 762));
    m_controller->onZoomDefault();
    const QPoint centre(506, 381);
    // Moves the view away from the image centre; otherwise a zoom that always went back to the
    // middle would pass too.
    m_view->setScrollRatios(0.3, 0.6);
    for (const char *action : {"onZoomPlus", "onZoomPlus", "onZoomMinus"}) {
        const QPointF under = sceneAt(m_view.get(), centre);
        // The plus and minus slots are private, so they are called by name through the meta
        // object, which also proves that the names exist.
        QVERIFY(QMetaObject::invokeMethod(m_controller.get(), action));
        verifyPixelKept(QPointF(std::floor(under.x() + 0.5), std::floor(under.y() + 0.5)), centre);
    }
    // 100 goes to 120, to 140 and back to 120.
    QCOMPARE(m_view->zoom(), 120.0);

    // These zoom first and then centre on what the view shows at its centre.
    m_controller->onZoomDefault();
    QCOMPARE(m_view->zoom(), 100.0);
    m_controller->onFit();
    QCOMPARE(m_view->zoom(), 25.0);
}

void TestZoomSteps::otherViewOfThePairFollowsTheStep()
{
    // The engine's shift makes the two images of the pair differ, so a matching point has other
    // coordinates in the other view.
    m_engine.shift = QPointF(120, -60);
    setUp(QSize(4000, 3000), QSize(1012, 762));
    m_initialScene = filledScene(true, QSize(4000, 3000));
    m_other.reset(new CBaseGraphicsView);
    m_controller->registerView(m_other.get(), CZoomController::PrimaryView);
    showView(m_other.get(), m_initialScene.get(), QSize(506, 381), &m_engine);
    // Puts both views at 100 %, so the different fits of the two view sizes play no part in the
    // step.
    m_controller->onZoomDefault();
    QCOMPARE(m_other->zoom(), 100.0);

    const QPoint pointer(600, 300);
    const QPointF under = sceneAt(m_view.get(), pointer);
    const QPointF pixel(std::floor(under.x() + 0.5), std::floor(under.y() + 0.5));
    wheel(120, pointer);
    QCOMPARE(m_other->zoom(), 120.0);
    verifyPixelKept(pixel, pointer);
    // The before view keeps the matching point at the same proportional place.
    const QPoint otherPointer(300, 150);
    const QPointF otherUnder = sceneAt(m_other.get(), otherPointer);
    // The match is expected at the pixel plus the shift of (120, -60). The tolerance is wider than
    // 1 px because the values are image pixels read back through a rounded scroll position.
    QVERIFY2(qAbs(otherUnder.x() - (pixel.x() + 120)) <= 1.5 && qAbs(otherUnder.y() - (pixel.y() - 60)) <= 1.5,
             qPrintable(QStringLiteral("%1,%2").arg(otherUnder.x()).arg(otherUnder.y())));
}

void TestZoomSteps::secondaryViewBoundsOnlyTheMinimum()
{
    setUp(QSize(4000, 3000), QSize(1012, 762));
    m_other.reset(new AfterView);
    m_controller->registerView(m_other.get(), CZoomController::SecondaryView);
    showView(m_other.get(), m_scene.get(), QSize(512, 387), &m_engine);
    QCOMPARE(m_controller->fitZoom(), 25.0);
    // The smaller view fits at 500 / 4000, or 12.5 %, and lowers the minimum, while the fit stays
    // that of the primary view.
    QCOMPARE(m_controller->minimumZoom(), 12.5);
    wheel(-120);
    // A step below the primary fit of 25 is possible only because the secondary view lowered the
    // minimum.
    QCOMPARE(m_view->zoom(), 22.0);
    QCOMPARE(m_other->zoom(), 22.0);
}

void TestZoomSteps::deletedViewIsDropped()
{
    setUp(QSize(4000, 3000), QSize(1012, 762));
    m_other.reset(new AfterView);
    m_controller->registerView(m_other.get(), CZoomController::PrimaryView);
    showView(m_other.get(), m_scene.get(), QSize(512, 387), &m_engine);
    // The view is destroyed while still registered as primary; its destroyed signal must take it
    // out of the map before the calls below walk it.
    m_other.reset();

    // Every operation walks the views.
    m_controller->setAllowZoomBelowFit(true);
    m_controller->onZoomDefault();
    wheel(120);
    QCOMPARE(m_view->zoom(), 120.0);
    m_controller->onFit();
    // The fit is again that of the remaining view and not the 12.5 of the deleted one.
    QCOMPARE(m_view->zoom(), 25.0);
}

void TestZoomSteps::unregisteredViewIsReported()
{
    setUp(QSize(4000, 3000), QSize(1012, 762));
    CRecordingLogger logger;
    AfterView stranger;
    m_controller->onZoomIn(&stranger, QPoint(10, 10));
    m_controller->onZoomIn(nullptr, QPoint(10, 10));
    // One report for the unregistered view and one for the null view; both calls return before the
    // zoom is touched.
    QCOMPARE(logger.count(QStringLiteral("ASSERT")), 2);
    QCOMPARE(m_controller->zoom(), 25.0);
    // Registering null is ignored, unlike zooming with it, which is reported.
    m_controller->registerView(nullptr, CZoomController::PrimaryView);
    QCOMPARE(m_controller->zoom(), 25.0);
}

void TestZoomSteps::withoutEngineTheZoomStepsWithoutRecentring()
{
    setUp(QSize(4000, 3000), QSize(1012, 762));
    // Removed only after setUp, which needs the engine to show the view and to zoom to fit without
    // a report.
    m_controller->setProcessEngine(nullptr);
    CRecordingLogger logger;
    wheel(120);
    // 28 is the next level above the fit of 25, so the step itself does not depend on the engine.
    QCOMPARE(m_view->zoom(), 28.0);
    m_controller->onZoomDefault();
    QCOMPARE(m_view->zoom(), 100.0);
    // The wheel step reports once through recordCentresAt and onZoomDefault once through its own
    // check.
    QCOMPARE(logger.count(QStringLiteral("no process engine")), 2);
}

// The macro's main creates the application object that the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestZoomSteps)
#include "tst_zoomSteps.moc"
