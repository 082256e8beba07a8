// The view coordinates converter: widget points to image points and the
// scroll ratios that bring an image point back under a widget point.
#include "CBaseGraphicsScene.h"
#include "CBeforeAfterView.h"
#include "ViewCoordinatesConverter.h"
#include "ViewTestSupport.h"

using namespace ViewCoordinatesConverter;

// Compares the converter with values worked out by hand from round image and view sizes. No view
// is shown here: the geometry comes from resize, setZoom and setScrollRatios alone.
class TestConverter : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. A fresh engine resets crop
    // and shift, which one of the tests changes, and it is published before a scene is created.
    void init()
    {
        m_engine = std::make_unique<FakeEngine>();
        TestApplication::instance()->engine = m_engine.get();
    }

    void roundsHalvesUp_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("rounded");
        // This row tells the function from std::round, which moves halves away from zero and would
        // give -3.
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("2.5") << 2.5 << 3.0;
        QTest::newRow("-2.6") << -2.6 << -3.0;
    }
    void roundsHalvesUp()
    {
        QFETCH(double, x);
        QFETCH(double, rounded);
        QCOMPARE(roundHalfUp(x), rounded);
    }

    // An image narrower than the view is centred: the widget centre is the
    // image centre whatever the scroll ratios say.
    void smallImageMapsCentreToCentre()
    {
        CBaseGraphicsScene scene(false);
        m_engine->deliverPreview(false, ViewTest::drawnPhoto(40, 30), QSize(400, 300));
        CBaseGraphicsView view;
        view.attachScene(&scene);
        view.resize(800, 600);
        QSizeF offset;
        QPointF before;
        QPointF after;
        // (400, 300) is the middle of the 800 x 600 view, so the offset is zero and the point is
        // the middle of the 400 x 300 image. There is no crop and no shift, so the initial image
        // gives the same point.
        anchorPoints(m_engine.get(), &view, QPointF(400, 300), &offset, &before, &after);
        QCOMPARE(offset, QSizeF(0, 0));
        QCOMPARE(after, QPointF(200, 150));
        QCOMPARE(before, QPointF(200, 150));
        // At 100 % the image is smaller than the view both ways, so there is nothing to scroll and
        // the requested point (10, 10) has no influence.
        QCOMPARE(relativeCenter(&view, scene.sceneRect(), QPointF(10, 10), QSizeF(0, 0), 100), QPointF(0.5, 0.5));
    }

    // Round trip: the image point under the widget centre, put back under that centre at the same
    // zoom, has to give the scroll ratios the view already has.
    void relativeCenterUndoesAnchorPoints_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("ratios");
        QTest::newRow("100 %, middle") << 100.0 << QPointF(0.5, 0.5);
        QTest::newRow("200 %, corner") << 200.0 << QPointF(0.1, 0.9);
        QTest::newRow("50 %") << 50.0 << QPointF(0.7, 0.3);
    }
    void relativeCenterUndoesAnchorPoints()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, ratios);
        CBaseGraphicsScene scene(false);
        m_engine->deliverPreview(false, ViewTest::drawnPhoto(400, 300), QSize(4000, 3000));
        CBaseGraphicsView view;
        view.attachScene(&scene);
        view.resize(800, 600);
        view.setZoom(zoom);
        view.setScrollRatios(ratios.x(), ratios.y());
        QPointF after;
        // The outputs are optional. A null pointer skips a value the caller does not need.
        anchorPoints(m_engine.get(), &view, QPointF(400, 300), nullptr, nullptr, &after);
        const QPointF back = relativeCenter(&view, scene.sceneRect(), after, QSizeF(0, 0), view.zoom());
        double h = 0;
        double v = 0;
        // The ratios are read back from the view, because scroll bars hold whole pixels and may
        // miss the requested values slightly. At 50 % the image is 2000 pixels wide and leaves
        // 1200 to scroll, so the tolerance of 0.01 allows 12 pixels.
        view.scrollRatios(&h, &v);
        QVERIFY2(qAbs(back.x() - h) < 0.01 && qAbs(back.y() - v) < 0.01,
                 qPrintable(QStringLiteral("%1,%2 vs %3,%4").arg(back.x()).arg(back.y()).arg(h).arg(v)));
    }

    void cropNeverGivesNegativeAfterPoints()
    {
        CBaseGraphicsScene scene(false);
        m_engine->deliverPreview(false, ViewTest::drawnPhoto(300, 200), QSize(3000, 2000));
        // The 3000 x 2000 image shown is the cropped part: 0.6 of the full width and 0.8 of the
        // full height. The uncropped result is therefore 5000 x 2500, and the crop starts at
        // (1000, 250).
        m_engine->crop = QRectF(0.2, 0.1, 0.6, 0.8);
        m_engine->shift = QPointF(100, 50);
        CBeforeAfterView result; // a view of the result image
        result.attachScene(&scene);
        result.resize(800, 600);
        result.setZoom(100);
        result.setScrollRatios(0, 0);
        QPointF before;
        QPointF after;
        anchorPoints(m_engine.get(), &result, QPointF(0, 0), nullptr, &before, &after);
        QCOMPARE(after.x(), 0.0);
        QCOMPARE(after.y(), 0.0);
        // The before point is in the uncropped initial image.
        const double cx = 3000 / 0.6 * 0.2;
        const double cy = 2000 / 0.8 * 0.1;
        // The corner of the shown image is (1000, 250) in the uncropped result, and the engine's
        // shift turns that into (1100, 300) in the initial image.
        QCOMPARE(before, QPointF(roundHalfUp(cx) + 100, roundHalfUp(cy) + 50));
    }

    void relativeCenterClampsAndUsesEvenHeight()
    {
        CBaseGraphicsScene scene(false);
        m_engine->deliverPreview(false, ViewTest::drawnPhoto(400, 300), QSize(4000, 3000));
        CBaseGraphicsView view;
        view.attachScene(&scene);
        view.resize(800, 801);
        const QRectF s = scene.sceneRect();
        // The horizontal range is 4000 - 800 = 3200 pixels. Centring x = -500 would need a scroll
        // position of -900, which is cut to ratio 0. Centring x = 9000 would need 8600, which is
        // cut to 1.
        QCOMPARE(relativeCenter(&view, s, QPointF(-500, -500), QSizeF(0, 0), 100), QPointF(0, 0));
        QCOMPARE(relativeCenter(&view, s, QPointF(9000, 9000), QSizeF(0, 0), 100), QPointF(1, 1));
        // Vertical range 3000 - 800 (not 801): the point 400 + 1100 lies halfway.
        QCOMPARE(view.height(), 801);
        QCOMPARE(relativeCenter(&view, s, QPointF(2000, 1500), QSizeF(0, 0), 100).y(), 0.5);
    }

    void withoutEngineNothingIsWritten()
    {
        CBaseGraphicsView view;
        // Distinct non-zero values, so that even a write of a default zero or a swap of the two
        // points would be noticed.
        QSizeF offset(7, 7);
        QPointF before(1, 2);
        QPointF after(3, 4);
        anchorPoints(nullptr, &view, QPointF(10, 10), &offset, &before, &after);
        QCOMPARE(offset, QSizeF(7, 7));
        QCOMPARE(before, QPointF(1, 2));
        QCOMPARE(after, QPointF(3, 4));
    }

private:
    // Replaced in init, so a scene must not be kept from one test function to the next.
    std::unique_ptr<FakeEngine> m_engine;
};

// The engine pointer is a member of the test object and is released before the application ends.
LNVO3_VIEW_TEST_MAIN(TestConverter)
#include "tst_converter.moc"
