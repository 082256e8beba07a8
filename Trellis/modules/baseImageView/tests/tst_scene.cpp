// The image scene places the engine's previews and tiles: scene rectangle
// from the announced size, tiles dropped on a size change, stale whole-area
// tiles and tiles older than the shown preview never drawn.
#include "CBaseGraphicsScene.h"
#include "CGraphicsPixmapItem.h"
#include "LoupeLayerGroup.h"
#include "ViewTestSupport.h"

namespace {
CProcessedImagePixmap pixmapOf(const QSize &pixels, const QSize &full, const QColor &colour = Qt::red,
                               quint64 generation = 0)
{
    QPixmap p(pixels);
    p.fill(colour);
    return CProcessedImagePixmap(p, full, generation);
}
} // namespace

class TestScene : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_engine = std::make_unique<FakeEngine>();
        TestApplication::instance()->engine = m_engine.get();
    }

    void previewSetsSceneRectAndFollowsItsKind_data()
    {
        QTest::addColumn<bool>("initial");
        QTest::newRow("result") << false;
        QTest::newRow("initial") << true;
    }
    void previewSetsSceneRectAndFollowsItsKind()
    {
        QFETCH(bool, initial);
        CBaseGraphicsScene scene(initial);
        CBaseGraphicsScene other(!initial);
        QSignalSpy updated(&scene, &CBaseGraphicsScene::loResUpdated);
        QVERIFY(scene.isEmpty());
        m_engine->deliverPreview(initial, ViewTest::drawnPhoto(600, 400), QSize(6000, 4000));
        QCOMPARE(updated.count(), 1);
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 6000, 4000));
        QCOMPARE(scene.loupeLayer()->boundingRect(), QRectF(0, 0, 6000, 4000));
        QCOMPARE(scene.loResItem()->boundingRect(), QRectF(0, 0, 6000, 4000));
        QVERIFY(!scene.isEmpty());
        QVERIFY(other.isEmpty()); // the other kind ignores it
    }

    void sizeChangeDropsTileButKeepsPreview()
    {
        CBaseGraphicsScene scene(false);
        m_engine->deliverPreview(false, ViewTest::drawnPhoto(600, 400), QSize(6000, 4000));
        emit m_engine->hiResResultImageProcessed(pixmapOf(QSize(500, 500), QSize(6000, 4000)), QRect(100, 200, 500, 500),
                                                 false);
        QCOMPARE(scene.hiResItem()->pos(), QPointF(100, 200));
        QCOMPARE(scene.hiResItem()->logicalSize(), QSize(500, 500));

        emit m_engine->resultImageSizeChanged(QSize(6000, 4000)); // same size: the tile stays
        QVERIFY(!scene.hiResItem()->pixmap().isNull());

        emit m_engine->resultImageSizeChanged(QSize(4000, 6000));
        QVERIFY(scene.hiResItem()->pixmap().isNull());
        QVERIFY(!scene.loResItem()->pixmap().isNull());
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 6000, 4000)); // until the next preview
    }

    void wholeAreaTileOfPreviousSizeIsDropped()
    {
        CBaseGraphicsScene scene(false);
        m_engine->deliverPreview(false, ViewTest::drawnPhoto(600, 400), QSize(6000, 4000));
        emit m_engine->resultImageSizeChanged(QSize(4000, 6000));
        emit m_engine->hiResResultImageProcessed(pixmapOf(QSize(600, 400), QSize(6000, 4000)),
                                                 QRect(0, 0, 6000, 4000), true);
        QVERIFY(scene.hiResItem()->pixmap().isNull());

        // One made for the new size takes the scene along.
        emit m_engine->hiResResultImageProcessed(pixmapOf(QSize(400, 600), QSize(4000, 6000)),
                                                 QRect(0, 0, 4000, 6000), true);
        QVERIFY(!scene.hiResItem()->pixmap().isNull());
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 4000, 6000));
        QCOMPARE(scene.loResItem()->logicalSize(), QSize(4000, 6000));
    }

    // A tile requested before a newer preview arrived may have been rendered
    // with the parameters of the older one: drawing it would show old
    // corrections over new. When the engine names the parameter generations,
    // a tile of the shown preview's generation is current however late it
    // comes (the engine answers a request held back by a pending change after
    // that change's preview).
    void tileOlderThanShownPreviewIsDropped_data()
    {
        QTest::addColumn<quint64>("previewGeneration");
        QTest::addColumn<quint64>("tileGeneration");
        QTest::addColumn<bool>("askedAgain");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("generations unknown, asked before the new preview") << quint64(0) << quint64(0) << false
                                                                         << false;
        QTest::newRow("generations unknown, asked again") << quint64(0) << quint64(0) << true << true;
        QTest::newRow("tile of the preview's generation") << quint64(7) << quint64(7) << false << true;
        QTest::newRow("tile newer than the preview") << quint64(7) << quint64(8) << false << true;
        QTest::newRow("tile older than the preview") << quint64(7) << quint64(6) << false << false;
        QTest::newRow("tile older than the preview, asked again") << quint64(7) << quint64(6) << true << false;
    }
    void tileOlderThanShownPreviewIsDropped()
    {
        QFETCH(quint64, previewGeneration);
        QFETCH(quint64, tileGeneration);
        QFETCH(bool, askedAgain);
        QFETCH(bool, drawn);
        CBaseGraphicsScene scene(false);
        const QSize full(3000, 2000);
        m_engine->deliverPreview(false, ViewTest::drawnPhoto(300, 200), full);
        scene.noteHiResRequested();
        // The parameters changed: a new preview.
        emit m_engine->loResResultImageProcessed(
            CProcessedImagePixmap(QPixmap::fromImage(ViewTest::drawnPhoto(300, 200)), full, previewGeneration));
        if (askedAgain)
            scene.noteHiResRequested();
        emit m_engine->hiResResultImageProcessed(pixmapOf(QSize(800, 600), full, Qt::red, tileGeneration),
                                                 QRect(0, 0, 800, 600), false);
        QCOMPARE(!scene.hiResItem()->pixmap().isNull(), drawn);
    }

    // A view wider than the image asks for more than the image; the tile
    // covers only the image, and the scene rectangle stays the image's.
    void tileBeyondTheImageCoversOnlyTheImage()
    {
        CBaseGraphicsScene scene(false);
        m_engine->deliverPreview(false, ViewTest::drawnPhoto(256, 160), QSize(2560, 1600));
        emit m_engine->hiResResultImageProcessed(pixmapOf(QSize(2560, 1600), QSize(2560, 1600)),
                                                 QRect(0, 0, 3592, 2392), true);
        QCOMPARE(scene.hiResItem()->logicalSize(), QSize(2560, 1600));
        emit m_engine->hiResResultImageProcessed(pixmapOf(QSize(292, 238), QSize(2560, 1600)),
                                                 QRect(2000, 1000, 1168, 952), false);
        QCOMPARE(scene.hiResItem()->pos(), QPointF(2000, 1000));
        QCOMPARE(scene.hiResItem()->logicalSize(), QSize(560, 600));
        QCOMPARE(scene.sceneRect(), QRectF(0, 0, 2560, 1600));
    }

    void nullTileEmptiesTheItem()
    {
        CBaseGraphicsScene scene(false);
        m_engine->deliverPreview(false, ViewTest::drawnPhoto(300, 200), QSize(3000, 2000));
        emit m_engine->hiResResultImageProcessed(pixmapOf(QSize(80, 60), QSize(80, 60)), QRect(0, 0, 80, 60), false);
        emit m_engine->hiResResultImageProcessed(CProcessedImagePixmap(), QRect(), true);
        QVERIFY(scene.hiResItem()->pixmap().isNull());
        QCOMPARE(scene.hiResItem()->logicalSize(), QSize(-1, -1));
    }

    void clearImageEmptiesEverything()
    {
        CBaseGraphicsScene scene(false);
        m_engine->deliverPreview(false, ViewTest::drawnPhoto(300, 200), QSize(3000, 2000));
        scene.clearImage();
        QVERIFY(scene.isEmpty());
        QCOMPARE(scene.sceneSize(), QSize(-1, -1));
    }

    void engineGoneIsForgotten()
    {
        CBaseGraphicsScene scene(false);
        QVERIFY(scene.processEngine() == m_engine.get());
        m_engine.reset();
        TestApplication::instance()->engine = nullptr;
        QVERIFY(!scene.processEngine());
        scene.setLoupeZoomFactor(0.5); // no loupe, no engine: nothing to do
    }

private:
    std::unique_ptr<FakeEngine> m_engine;
};

LNVO3_VIEW_TEST_MAIN(TestScene)
#include "tst_scene.moc"
