// The image view: fit zoom, the wheel rule, when it asks for high-resolution
// regions, scrolling, the grid and the caption, both viewport kinds, and
// timers that must not outlive it.
#include "CBaseGraphicsScene.h"
#include "CBaseGraphicsView.h"
#include "CProgressLabel.h"
#include "ISceneItemInterface.h"
#include "Settings.h"
#include "ViewTestSupport.h"

#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QOpenGLWidget>
#include <QtWidgets/QScrollBar>

namespace {

// Gives a test a scene that already shows a preview and a view attached to it. The preview has a
// tenth of the image's size on each side, so the default 4000x3000 image comes with 400x300
// pixels.
struct ViewFixture
{
    explicit ViewFixture(FakeEngine *engine, const QSize &image = QSize(4000, 3000), const QSize &viewSize = QSize(600, 400))
    {
        // The members exist before this body runs, so the scene is there to take the preview when
        // the engine sends it. Delivered earlier, it would reach nobody and the view would be
        // attached to an empty scene.
        engine->deliverPreview(false, ViewTest::drawnPhoto(image.width() / 10, image.height() / 10), image);
        view.attachScene(&scene);
        view.setProcessEngine(engine);
        view.resize(viewSize);
    }
    // Declared before the view: members are destroyed in reverse order, so the view goes while its
    // scene still exists.
    CBaseGraphicsScene scene{false};
    CBaseGraphicsView view;
};

// A 10x10 item that answers the view's two questions with fixed values, so that one test can play
// a tool item, an overlay and a slider.
class SceneItem : public QGraphicsRectItem, public ISceneItemInterface
{
public:
    SceneItem(bool reports, bool slider) : QGraphicsRectItem(0, 0, 10, 10), m_reports(reports), m_slider(slider) {}
    bool isPositionReportedOnPress() const override { return m_reports; }
    bool isSliderItem() const override { return m_slider; }

private:
    bool m_reports;
    bool m_slider;
};

// Has to be called before the view under test is made. The keys written through it must also be
// removed in cleanup, or they would carry over into later tests.
void setSetting(const QString &key, const QVariant &value)
{
    ORVANE_NAMESPACE::CSettings().setValue(key, value);
}

} // namespace

class TestView : public QObject
{
    Q_OBJECT
private slots:
    // Runs once, before the first test. The scenes find their engine through the application, so
    // the pointer has to be set before any scene is constructed.
    void initTestCase()
    {
        TestApplication::instance()->engine = &m_engine;
        // QSignalSpy keeps signal arguments as variants, which works only for types the
        // meta-object system knows.
        qRegisterMetaType<QMouseEvent *>();
    }
    // Runs after each test function and each data row. The engine is shared by the whole class and
    // the settings persist, so both are put back: the "default" row of the grid test, for one,
    // needs the size key to be absent.
    void cleanup()
    {
        m_engine.hiResRequests.clear();
        ORVANE_NAMESPACE::CSettings settings;
        settings.remove(QStringLiteral("gridOverlay.size"));
        settings.remove(QStringLiteral("useOpenGLDisplayAcceleration"));
    }

    // The expected values come out when 12 pixels of each view side are left unused: (1012 - 12) /
    // 4000 and (762 - 12) / 3000 both give 25 percent. In the last row the width would allow 100
    // percent but the height only 500 / 2000, and the smaller one counts. The first row would give
    // 200 percent and is capped.
    void fitToViewZoom_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<double>("fit");
        QTest::newRow("small image capped at 100") << QSize(100, 100) << QSize(212, 312) << 100.0;
        QTest::newRow("4000x3000 in 1012x762") << QSize(4000, 3000) << QSize(1012, 762) << 25.0;
        QTest::newRow("height decides") << QSize(1000, 2000) << QSize(1012, 512) << 25.0;
    }
    void fitToViewZoom()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, viewSize);
        QFETCH(double, fit);
        ViewFixture f(&m_engine, image, viewSize);
        QCOMPARE(f.view.fitToViewZoom(), fit);
        f.scene.clearImage(); // an empty scene keeps the last value
        QCOMPARE(f.view.fitToViewZoom(), fit);
    }

    // Zoom is set in percent and reported as a factor, so 50 appears as 0.5 in the signal, in the
    // transform and in the scene's loupe factor.
    void zoomScalesAndReports()
    {
        ViewFixture f(&m_engine);
        QSignalSpy factor(&f.view, &CBaseGraphicsView::zoomFactorChanged);
        f.view.setZoom(50);
        QCOMPARE(f.view.zoom(), 50.0);
        QCOMPARE(f.view.transform().m11(), 0.5);
        QCOMPARE(factor.takeFirst().first().toDouble(), 0.5);
        QCOMPARE(f.scene.loupeZoomFactor(), 0.5); // the result scene follows its views
        f.view.setZoom(0); // refused, still reported
        QCOMPARE(f.view.zoom(), 50.0);
        // takeFirst emptied the spy above, so this single entry is the report of the refused zoom.
        QCOMPARE(factor.count(), 1);
    }

    // One full wheel step is 120. The view answers a step with a signal instead of zooming itself,
    // so the test counts signals, and the counts run on through all the parts below.
    void wheelRule()
    {
        ViewFixture f(&m_engine);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QWidget *vp = f.view.viewport();
        QSignalSpy in(&f.view, &CBaseGraphicsView::zoomIn);
        QSignalSpy out(&f.view, &CBaseGraphicsView::zoomOut);
        const QPoint at(100, 80);

        ViewTest::sendWheel(vp, at, QPoint(0, 120));
        QCOMPARE(in.count(), 1);
        // The second argument is the cursor position, which lets the receiver zoom around that
        // point.
        QCOMPARE(in.first().at(1).toPoint(), at);
        ViewTest::sendWheel(vp, at, QPoint(0, -120));
        QCOMPARE(out.count(), 1);

        // Small steps: the fifth in one direction zooms.
        for (int i = 0; i < 4; ++i)
            ViewTest::sendWheel(vp, at, QPoint(0, 119));
        // Four steps of 119 add up to 476, far more than one full step, and still do not zoom: the
        // number of small steps decides, not their sum.
        QCOMPARE(in.count(), 1);
        ViewTest::sendWheel(vp, at, QPoint(0, 119));
        QCOMPARE(in.count(), 2);

        // Synthesized events zoom only with Ctrl.
        ViewTest::sendWheel(vp, at, QPoint(0, 120), QPoint(), Qt::NoModifier, Qt::MouseEventSynthesizedBySystem);
        // The same delta of 120 zoomed above; only the event's source differs here.
        QCOMPARE(in.count(), 2);
        ViewTest::sendWheel(vp, at, QPoint(0, 120), QPoint(), Qt::ControlModifier, Qt::MouseEventSynthesizedBySystem);
        QCOMPARE(in.count(), 3);
    }

    // The event carries both an angle of 120, which alone would zoom, and a pixel delta. Without
    // Ctrl the pixel delta wins and scrolls the view, with Ctrl the angle zooms.
    void pixelDeltaWithoutCtrlPans()
    {
        ViewFixture f(&m_engine);
        f.view.setZoom(100);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QSignalSpy in(&f.view, &CBaseGraphicsView::zoomIn);
        // The middle of the range leaves both bars room to move either way; at an end the expected
        // shift would be cut off.
        f.view.setScrollRatios(0.5, 0.5);
        const int h = f.view.horizontalScrollBar()->value();
        const int v = f.view.verticalScrollBar()->value();
        ViewTest::sendWheel(f.view.viewport(), QPoint(50, 50), QPoint(0, 120), QPoint(-30, 40));
        // Bars move against the delta: -30 across raises the horizontal value by 30, and 40 down
        // lowers the vertical value by 40.
        QCOMPARE(f.view.horizontalScrollBar()->value(), h + 30);
        QCOMPARE(f.view.verticalScrollBar()->value(), v - 40);
        QCOMPARE(in.count(), 0);
        ViewTest::sendWheel(f.view.viewport(), QPoint(50, 50), QPoint(0, 120), QPoint(-30, 40), Qt::ControlModifier);
        QCOMPARE(in.count(), 1);
    }

    // Follows one view through the cases that decide whether a region is requested: a scroll, an
    // unchanged rectangle, a freeze, a low zoom and a hidden view. The spy is cleared wherever a
    // preparing step may itself have asked.
    void hiResRequests()
    {
        ViewFixture f(&m_engine);
        f.view.setZoom(100);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QSignalSpy requests(&f.view, &CBaseGraphicsView::visibleRectChanged);

        f.view.horizontalScrollBar()->setValue(f.view.horizontalScrollBar()->value() + 100);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.first().at(0).toBool(), false);
        QCOMPARE(requests.first().at(1).toString(), f.view.viewId());
        const QRect rect = requests.first().at(2).toRect();
        // At 100 percent one image pixel covers one screen pixel, so the requested region is
        // exactly as large as the viewport.
        QCOMPARE(rect.size(), f.view.viewport()->size());
        QCOMPARE(rect, f.view.visibleImageRect());

        f.view.setZoom(100); // the same rectangle: no new request
        QCOMPARE(requests.count(), 1);

        // Five scrolls while frozen ask for nothing, and lifting the freeze asks once, for the
        // region where the scrolling ended.
        f.view.setHiResUpdatesFrozen(true);
        for (int i = 1; i <= 5; ++i)
            f.view.scrollBy(10, 10);
        QCOMPARE(requests.count(), 1);
        f.view.setHiResUpdatesFrozen(false);
        QCOMPARE(requests.count(), 2);
        QCOMPARE(requests.last().at(2).toRect(), f.view.visibleImageRect());

        // At 5 percent the 4000x3000 image covers 200x150 screen pixels, fewer than the 400x300 of
        // the preview, so a tile would add no detail. Passing true asks all the same.
        f.view.setZoom(5);
        requests.clear();
        f.view.updateHiResRegion(false);
        QCOMPARE(requests.count(), 0);
        f.view.updateHiResRegion(true);
        QCOMPARE(requests.count(), 1);

        f.view.setZoom(100);
        // The zoom is back at a level that needs a tile, so the missing request can only come from
        // the view being hidden.
        f.view.hide();
        requests.clear();
        f.view.updateHiResRegion(false);
        QCOMPARE(requests.count(), 0);
    }

    void unboundedSceneKeepsTheVisibleRectInRange()
    {
        // A scene rectangle wider than int (far-off items grow it) must not
        // overflow the visible-region arithmetic.
        ViewFixture f(&m_engine);
        f.view.setZoom(100);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        // 1e12 is far above the largest int, 2147483647, so any plain conversion of the scene
        // width would overflow.
        f.view.setSceneRect(QRectF(0, 0, 1e12, 1e12));
        f.view.horizontalScrollBar()->setValue(f.view.horizontalScrollBar()->maximum());
        f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum());
        const QRect r = f.view.visibleImageRect();
        // The bars stand at their far ends, so the region must start well inside the scene. A
        // wrapped value would show up as a negative coordinate.
        QVERIFY(r.x() > 0 && r.y() > 0);
        QCOMPARE(r.size(), f.view.viewport()->size());
    }

    // Far-off items on both sides give bars whose range does not fit an int:
    // the visible region still starts inside the scene at every bar position.
    void sceneAroundTheOriginKeepsTheVisibleRectInRange()
    {
        ViewFixture f(&m_engine);
        f.view.setZoom(100);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        // The scene now starts at a negative coordinate as well, so the distance between the two
        // ends is twice as large as either end.
        f.view.setSceneRect(QRectF(-1e12, -1e12, 2e12, 2e12));
        for (QScrollBar *bar : {f.view.horizontalScrollBar(), f.view.verticalScrollBar()}) {
            // Both ends and the zero between them are tried for each bar, while the other bar
            // stays where the loop left it.
            for (int value : {bar->minimum(), 0, bar->maximum()}) {
                bar->setValue(value);
                const QRect r = f.view.visibleImageRect();
                QVERIFY2(r.x() >= 0 && r.y() >= 0, qPrintable(QStringLiteral("%1, %2").arg(r.x()).arg(r.y())));
                QCOMPARE(r.size(), f.view.viewport()->size());
            }
        }
        // The ratios that keep the views in step take the same range.
        f.view.setScrollRatios(0.25, 0.75);
        double h = 0;
        double v = 0;
        f.view.scrollRatios(&h, &v);
        // Both ratios are printed on failure, since a bare comparison would not tell which bar is
        // off.
        QVERIFY2(qAbs(h - 0.25) < 0.01 && qAbs(v - 0.75) < 0.01, qPrintable(QStringLiteral("%1, %2").arg(h).arg(v)));
    }

    // Ratios are positions within the bar's range, from 0 to 1. Bars hold whole numbers, so the
    // value read back may differ slightly; with a range of roughly 3400 pixels one step is about
    // 0.0003, well within the tolerance of 0.01.
    void scrollRatiosRoundTrip()
    {
        ViewFixture f(&m_engine);
        f.view.setZoom(100);
        f.view.setScrollRatios(0.25, 0.75);
        double h = 0;
        double v = 0;
        f.view.scrollRatios(&h, &v);
        QVERIFY(qAbs(h - 0.25) < 0.01);
        QVERIFY(qAbs(v - 0.75) < 0.01);
        // The image is now 200x150 on a 600x400 view and cannot scroll. A ratio of an empty range
        // would be a division by zero, so the middle is reported.
        f.view.setZoom(5); // the image fits: no range
        f.view.scrollRatios(&h, &v);
        QCOMPARE(h, 0.5);
        QCOMPARE(v, 0.5);
    }

    // The step is held between 5 and 200 screen pixels, and 50 is used when nothing is stored.
    void gridStepFromSetting_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<int>("step");
        QTest::newRow("default") << QVariant() << 50;
        QTest::newRow("too small") << QVariant(1) << 5;
        QTest::newRow("too large") << QVariant(999) << 200;
        QTest::newRow("in range") << QVariant(80) << 80;
    }
    void gridStepFromSetting()
    {
        QFETCH(QVariant, setting);
        QFETCH(int, step);
        // An invalid variant stands for a key that is not stored at all, which differs from a
        // stored but unusable value.
        if (setting.isValid())
            setSetting(QStringLiteral("gridOverlay.size"), setting);
        CBaseGraphicsView view;
        QCOMPARE(view.gridStep(), step);
    }

    // Checks drawing by reading single pixels of a grabbed image. Image and view have the same
    // size and both are black, so anything brighter must come from the grid or the caption.
    void gridAndCaptionDraw()
    {
        setSetting(QStringLiteral("gridOverlay.size"), 40);
        m_engine.hiResRequests.clear();
        CBaseGraphicsScene scene(false);
        QImage black(400, 300, QImage::Format_RGB32);
        black.fill(Qt::black);
        m_engine.deliverPreview(false, black, QSize(400, 300));
        CBaseGraphicsView view;
        view.attachScene(&scene);
        // Without a frame the viewport is as large as the view, so the pixel positions below hold.
        view.setFrameShape(QFrame::NoFrame);
        view.setBackgroundBrush(Qt::black);
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Asked for twice on purpose: the call sets a state and does not count, so the single call
        // with false at the end must be enough to hide the grid.
        view.showGridOverlay(true);
        view.showGridOverlay(true);
        QVERIFY(view.isGridShown());
        view.setShowCaption(true);

        const QImage shot = view.grab().toImage();
        // Positions are taken from where the image's corner lies in the view, because the grid
        // starts there and not at the viewport's corner.
        const QRect image = view.mapFromScene(scene.sceneRect()).boundingRect();
        // Grid lines every 40 screen pixels from the image's corner, none between.
        const QColor onLine = shot.pixelColor(image.left() + 40, image.top() + 100);
        // With a step of 40, 60 lies between the lines at 40 and 80, and 110 between those at 80
        // and 120.
        const QColor between = shot.pixelColor(image.left() + 60, image.top() + 110);
        QVERIFY2(onLine.red() > 100, qPrintable(onLine.name()));
        QCOMPARE(between, QColor(Qt::black));
        // Caption box at the top centre.
        const QColor box = shot.pixelColor(view.viewport()->width() / 2 - 58, 28);
        QCOMPARE(box, QColor(30, 30, 30));
        QCOMPARE(view.isBeforeView(), true);

        view.resetForClosedImage(); // suppressed until the next rendering ends
        QVERIFY(view.isGridSuppressed());
        // The grid comes back only after a whole rendering, so both the start and the end are
        // reported.
        view.onProcessingStarted();
        view.onProcessingFinished();
        QVERIFY(!view.isGridSuppressed());
        view.showGridOverlay(false);
        QVERIFY(!view.isGridShown());
    }

    void viewportKind_data()
    {
        QTest::addColumn<bool>("openGL");
        QTest::newRow("raster") << false;
        QTest::newRow("OpenGL") << true;
    }
    // The setting is on in both rows, so the raster row proves that it alone does not change the
    // viewport.
    void viewportKind()
    {
        QFETCH(bool, openGL);
        // The view never picks its viewport itself; the window gives it one.
        setSetting(QStringLiteral("useOpenGLDisplayAcceleration"), true);
        CBaseGraphicsScene scene(false);
        CBaseGraphicsView view;
        QVERIFY(!view.usesOpenGLViewport());
        if (openGL) {
            view.setViewport(new QOpenGLWidget);
            // A QOpenGLWidget redraws its whole surface, so partial updates of the view would not
            // fit it.
            view.setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
        }
        QCOMPARE(view.usesOpenGLViewport(), openGL);
        QCOMPARE(view.findChildren<QOpenGLWidget *>().size(), openGL ? 1 : 0);
        QVERIFY(view.progressLabel());
        // setViewport deletes the old viewport with its children. The label must therefore live in
        // the new one, or it would be gone or hidden.
        QCOMPARE(view.progressLabel()->parentWidget(), view.viewport());
        QVERIFY(ViewTest::showsRedResult(&m_engine, &view, &scene));
    }

    // Sends one press, move, leave and release and checks who is told. Each signal names its view,
    // so one receiver can serve several views.
    void mouseSignalsCarryTheView()
    {
        ViewFixture f(&m_engine, QSize(400, 300), QSize(400, 300));
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QSignalSpy press(&f.view, &CBaseGraphicsView::mousePressSignal);
        QSignalSpy moved(&f.view, &CBaseGraphicsView::mouseMoveWithButtonsPressedSignal);
        QSignalSpy onScene(&f.view, &CBaseGraphicsView::mouseOnScenePoint);
        QSignalSpy release(&f.view, &CBaseGraphicsView::mouseReleaseSignal);
        QSignalSpy leave(&f.view, &CBaseGraphicsView::mouseLeaveScene);
        const QPoint centre = f.view.mapFromScene(QPointF(200, 150));
        ViewTest::sendMouse(f.view.viewport(), QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(press.count(), 1);
        QCOMPARE(qvariant_cast<IViewInterface *>(press.first().at(1)), &f.view);
        ViewTest::sendMouse(f.view.viewport(), QEvent::MouseMove, centre + QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(moved.count(), 1);
        // The count is 1 after both a press and a move: the press on bare image reported no scene
        // point, the move did.
        QCOMPARE(onScene.count(), 1);
        QCOMPARE(onScene.first().at(0).toPointF(), f.view.mapToScene(centre + QPoint(5, 5)));
        QCOMPARE(onScene.first().at(2).toBool(), true);
        // A position outside the viewport without any button held counts as leaving the scene.
        ViewTest::sendMouse(f.view.viewport(), QEvent::MouseMove, QPoint(-20, -20), Qt::NoButton, Qt::NoButton);
        QCOMPARE(leave.count(), 1);
        ViewTest::sendMouse(f.view.viewport(), QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(release.count(), 1);
    }

    void pressOnAnItemReportsItsPosition_data()
    {
        QTest::addColumn<bool>("reports");
        QTest::addColumn<bool>("slider");
        QTest::newRow("tool item") << true << false;
        QTest::newRow("crop overlay") << false << false;
        QTest::newRow("slider") << true << true;
    }
    void pressOnAnItemReportsItsPosition()
    {
        QFETCH(bool, reports);
        QFETCH(bool, slider);
        ViewFixture f(&m_engine, QSize(400, 300), QSize(400, 300));
        SceneItem item(reports, slider);
        f.scene.addItem(&item);
        item.setPos(150, 100);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QSignalSpy onScene(&f.view, &CBaseGraphicsView::mouseOnScenePoint);
        // The press lands 2 and 3 units inside the 10x10 item at (150, 100). The reported point is
        // the item's own position, not the cursor's, so that a drag can keep the offset between
        // them.
        const QPoint at = f.view.mapFromScene(QPointF(152, 103));
        QCOMPARE(f.view.isSliderItemAt(at), slider);
        ViewTest::sendMouse(f.view.viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(onScene.count(), reports ? 1 : 0);
        if (reports)
            QCOMPARE(onScene.first().at(0).toPointF(), QPointF(150, 100));
        ViewTest::sendMouse(f.view.viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        // addItem made the scene the owner. Taking the item back keeps the scene from deleting an
        // object that lives on the stack.
        f.scene.removeItem(&item);
        // The cast starts from a plain QObject, so it succeeds only if the view declares the
        // interface to the meta-object system.
        QCOMPARE(qobject_cast<IViewInterface *>(static_cast<QObject *>(&f.view)), &f.view);
    }

    // A duration of 0 sets the lasting cursor, any other value a cursor for that many
    // milliseconds. A lasting cursor set meanwhile is kept and must not cut the timed one short.
    void temporaryCursor()
    {
        ViewFixture f(&m_engine);
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        f.view.setViewCursor(QCursor(Qt::ArrowCursor), 0);
        f.view.setViewCursor(QCursor(Qt::CrossCursor), 100);
        QCOMPARE(f.view.viewport()->cursor().shape(), Qt::CrossCursor);
        f.view.setViewCursor(QCursor(Qt::OpenHandCursor), 0); // shown when the timed one ends
        QCOMPARE(f.view.viewport()->cursor().shape(), Qt::CrossCursor);
        QTRY_COMPARE(f.view.viewport()->cursor().shape(), Qt::OpenHandCursor);
    }

    // Timers and delayed calls pending when a view goes must never reach it.
    void destroyedViewGetsNoTimerCalls()
    {
        // On the heap, so that it can be deleted in the middle of the test while its timers are
        // still running.
        auto *f = new ViewFixture(&m_engine);
        f->view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f->view));
        f->view.onProcessingStarted();  // label show pending
        f->view.setViewCursor(QCursor(Qt::CrossCursor), 100);
        f->view.horizontalScrollBar()->setValue(1);
        f->view.onProcessingFinished(); // stop timer running
        delete f;
        QTimer later;
        later.setSingleShot(true);
        QSignalSpy passed(&later, &QTimer::timeout);
        // Waits 400 ms beyond the stop delay with the event loop running, so every timer left over
        // from the view would fire within this time.
        later.start(CBaseGraphicsView::kStopProcessingMs + 400);
        QVERIFY(passed.wait(5000));
    }

private:
    // Outlives every fixture, since each test's scene and view are gone when its function returns.
    FakeEngine m_engine;
};

LNVO3_VIEW_TEST_MAIN(TestView)
#include "tst_view.moc"
