// The miniature effect on the sample photograph "Path" with the real process
// engine, the host, the undo controller and an After view, standing in for
// the window: the settings pane in its panel frame, and a tool pane made anew
// whenever the current correction changes. The engine keys, a sharp band over
// a blurred surrounding, the blur shapes, the gradients on the drawn lines
// after a perspective and a quarter turn, the high-resolution tile against
// the whole picture, the items' size on screen at every zoom, the line colour,
// and screenshots of the tool and its panes for a person to look at.
#include "../../baseCorrection/tests/RealEngineRig.h"
#include "AppStyleSheets.h"
#include "CBaseGraphicsScene.h"
#include "CBeforeAfterView.h"
#include "CCorrectionModuleHost.h"
#include "CEParameterKeys.h"
#include "CGraphicsPixmapItem.h"
#include "COutsidePanelWidget.h"
#include "CUndoController.h"
#include "HandTool.h"
#include "HiDpiPaletteToolButton.h"
#include "IconViewer.h"
#include "Settings.h"
#include "TiltShiftAngleToolTip.h"
#include "TiltShiftLineItem.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "StyledComboBox.h"
#include "TiltShiftCorrection.h"
#include "TiltShiftItemGroup.h"
#include "TiltShiftSettings.h"
#include "ViewTestSupport.h"
#include "ZoomController.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {
const QString kKey = QStringLiteral("TiltShift");

// Mean squared difference of neighbouring pixels' grey values in rows
// [top, bottom) of the image: the local gradient energy.
double energy(const QImage &image, double top, double bottom)
{
    const int y0 = int(top * image.height()), y1 = int(bottom * image.height());
    double sum = 0;
    qint64 n = 0;
    for (int y = y0; y < y1 - 1; ++y) {
        for (int x = 0; x < image.width() - 1; x += 2) {
            const int g = qGray(image.pixel(x, y));
            sum += std::pow(g - qGray(image.pixel(x + 1, y)), 2) + std::pow(g - qGray(image.pixel(x, y + 1)), 2);
            ++n;
        }
    }
    return n ? sum / n : 0;
}

// Mean absolute grey difference of `tile` against `whole` at `origin`, over
// the tile's part `part` (tile coordinates).
double meanDifference(const QImage &tile, const QImage &whole, const QPoint &origin, const QRect &part)
{
    double sum = 0;
    qint64 n = 0;
    const QRect r = part.intersected(tile.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            sum += qAbs(qGray(tile.pixel(x, y)) - qGray(whole.pixel(origin.x() + x, origin.y() + y)));
            ++n;
        }
    }
    return n ? sum / n : 0;
}

// The line a tool line is drawn along, in scene pixels: the middle of its
// band, turned with it. The group works in view pixels.
QLineF sceneLine(const CTiltShiftCorrectionLineItem *line, double zoom)
{
    const QRectF r = line->rect();
    const QLineF inGroup(line->mapToParent(QPointF(r.left(), r.center().y())),
                         line->mapToParent(QPointF(r.right(), r.center().y())));
    return QLineF(inGroup.p1() / (zoom / 100.0), inGroup.p2() / (zoom / 100.0));
}

double distanceToLine(const QPointF &p, const QLineF &line)
{
    const QPointF d = line.p2() - line.p1();
    return qAbs(d.x() * (p.y() - line.p1().y()) - d.y() * (p.x() - line.p1().x())) / std::hypot(d.x(), d.y());
}

// A point of the unrotated frame in the shown one: the inverse of the
// module's turn back.
QPointF shownFromUnrotated(const QPointF &p, int rotation)
{
    switch (rotation) {
    case 1:
        return QPointF(1.0 - p.y(), p.x());
    case 2:
        return QPointF(1.0 - p.x(), 1.0 - p.y());
    case 3:
        return QPointF(p.y(), 1.0 - p.x());
    default:
        return p;
    }
}

// The size an item takes on screen.
QSizeF screenSize(const QGraphicsItem *item, const QGraphicsView *view)
{
    return item->deviceTransform(view->viewportTransform()).mapRect(item->boundingRect()).size();
}
} // namespace

class TiltShiftRealPhotoTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
        m_path = RealEngine::samplePhoto(QStringLiteral("Path.jpg"));
        if (!QFileInfo::exists(m_path))
            QSKIP("The sample photographs are not in the build tree");

        m_engine = std::make_unique<CProcessEngine>();
        TestApplication::instance()->engine = m_engine.get();
        m_host = new CCorrectionModuleHost;
        m_module = new CTiltShiftCorrection;
        m_scene = std::make_unique<CBaseGraphicsScene>(false);
        m_view = std::make_unique<CBeforeAfterView>();
        RealEngine::joinView(m_view.get(), m_scene.get(), m_engine.get(), m_host);
        connect(m_view.get(), &CBaseGraphicsView::visibleRectChanged, m_engine.get(),
                &CProcessEngine::processHiResImage);
        connect(m_view.get(), &CBaseGraphicsView::zoomFactorChanged, m_engine.get(), &CProcessEngine::setZoomFactor);
        CZoomController::instance().setProcessEngine(m_engine.get());
        CZoomController::instance().registerView(m_view.get(), CZoomController::PrimaryView);
        m_view->resize(1000, 680);
        m_view->show();
        m_host->registerModule(m_module);
        RealEngine::registerWithHistory(m_engine.get(), m_host);

        // The settings column's share: the pane in its frame. The window's:
        // a tool pane made anew whenever the current correction changes.
        m_panes = std::make_unique<QWidget>();
        m_panes->setObjectName(QStringLiteral("settingsColumn"));
        auto *layout = new QVBoxLayout(m_panes.get());
        m_frame = m_module->createOutsidePanelWidget(m_panes.get());
        QVERIFY(m_frame);
        connect(m_module, &CBaseCorrectionModule::correctionOrModuleStateIsChanged, m_frame,
                &COutsidePanelWidget::onCorrectionOrModuleStateChanged);
        m_frame->setCorrectionModule(m_module, m_host);
        layout->addWidget(m_frame);
        m_settings = m_frame->findChild<CTiltShiftSettings *>();
        QVERIFY(m_settings);
        m_toolArea = new QWidget(m_panes.get());
        m_toolArea->setObjectName(QStringLiteral("correctionToolPane"));
        new QVBoxLayout(m_toolArea);
        layout->addWidget(m_toolArea);
        connect(m_host, &CCorrectionModuleHost::correctionOrModuleStateIsChanged, this, [this] { followCorrection(); });
        m_panes->resize(740, 420);
        m_panes->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        m_hiResTiles = std::make_unique<QSignalSpy>(m_engine.get(), &CProcessEngine::hiResResultImageProcessed);

        QVERIFY(RealEngine::open(m_engine.get(), m_host, m_scene.get(), m_view.get(), m_path));
        RealEngine::startHistory();
        QVERIFY(settle());
        m_plain = rendered();
        QVERIFY(!m_plain.isNull());
    }

    void cleanupTestCase()
    {
        m_hiResTiles.reset();
        CUndoController::instance().resetUndoStack();
        m_panes.reset();
        m_view.reset();
        m_scene.reset();
        delete m_host;
        TestApplication::instance()->engine = nullptr;
        m_engine.reset();
        Orvane::Engine::Finalize();
    }

    void toolButtonWritesAndRemovesTheKeys()
    {
        m_settings->toolButton()->setChecked(true);
        QCOMPARE(m_host->currentCorrectionId(), kKey);
        QVERIFY(m_module->isEnabled());
        Orvane::Dictionary d = m_engine->resultDictionary();
        for (const char *key : {"TiltShiftActive", "TiltShiftGradient1", "TiltShiftGradient2", "TiltShiftBlurShapeID"})
            QVERIFY2(d.HasValueForKey(key), key);
        QVERIFY(m_module->itemGroup()->isVisible());
        m_settings->toolButton()->setChecked(false);
        m_host->processUserActionAndNotify(kKey, UserActivity::moduleDeactivate());
        d = m_engine->resultDictionary();
        for (const char *key : {"TiltShiftActive", "TiltShiftGradient1", "TiltShiftGradient2", "TiltShiftBlurShapeID"})
            QVERIFY2(!d.HasValueForKey(key), key);
    }

    void sharpBandBlurredSurrounding()
    {
        m_settings->toolButton()->setChecked(true);
        m_module->setBlurShape(QStringLiteral("Circular_soft"));
        m_module->setIntensityTopManually(100);
        QVERIFY(settle());
        const QImage soft = rendered();
        QVERIFY(!soft.isNull());
        QCOMPARE(soft.size(), m_plain.size());
        // Inside the band (0.4..0.6) the picture keeps its detail; beyond the
        // transition lines (0.25 and 0.75) little of it is left.
        const double inside = energy(soft, 0.45, 0.55) / energy(m_plain, 0.45, 0.55);
        const double above = energy(soft, 0.02, 0.2) / energy(m_plain, 0.02, 0.2);
        const double below = energy(soft, 0.8, 0.98) / energy(m_plain, 0.8, 0.98);
        qInfo() << "energy kept: inside" << inside << "above" << above << "below" << below;
        QVERIFY(inside > 0.9);
        QVERIFY(above < 0.3);
        QVERIFY(below < 0.3);

        m_module->setBlurShape(QStringLiteral("9_Blades"));
        QVERIFY(settle());
        const QImage blades = rendered();
        QVERIFY(blades != soft);
    }

    // The window's tool-pane area follows the current correction: a pane is
    // made for each change to tilt-shift and the one before is deleted; the
    // module's pointer to it never dangles.
    void toolPaneFollowsTheCurrentCorrection()
    {
        leaveTheTool();
        QVERIFY(!toolPane());
        m_settings->toolButton()->setChecked(true);
        const QPointer<TiltShiftToolPane> first = toolPane();
        QVERIFY(first);
        QCOMPARE(first->color(), loadCorrectionLineColor());
        QVERIFY(!first->correctionIcon()->icon().isNull());

        leaveTheTool();
        QTRY_VERIFY(first.isNull());
        QVERIFY(!toolPane());
        m_module->updateToolPaneIcon();
        m_settings->toolButton()->setChecked(true);
        QVERIFY(toolPane());
        QVERIFY(toolPane() != first.data());
        // The same correction chosen again keeps its pane.
        TiltShiftToolPane *second = toolPane();
        followCorrection();
        QCOMPARE(toolPane(), second);
    }

    // At 100 % the view shows a high-resolution tile of its region. Asked
    // for while a change still waits for rendering, the tile comes after the
    // change's preview, and it is blurred like the whole picture, also within
    // one blur radius of its edges.
    void hiResTileMatchesTheWholePicture()
    {
        QVERIFY(startWithTheDefaultBand());
        CZoomController &zoomer = CZoomController::instance();
        m_hiResTiles->clear();
        m_module->setIntensityTopManually(100);
        zoomer.onZoomDefault();
        m_view->setScrollRatios(0.3, 0.05);
        QVERIFY(settle());
        QTRY_VERIFY_WITH_TIMEOUT(!m_hiResTiles->isEmpty() && !m_scene->hiResItem()->pixmap().isNull(), 30000);
        QVERIFY(settle());

        const QImage whole = rendered();
        QVERIFY(!whole.isNull());
        const QRect covered = m_hiResTiles->last().at(1).toRect().intersected(whole.rect());
        const QImage tile = m_scene->hiResItem()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(tile.size(), covered.size());
        QVERIFY(covered.width() < whole.width() && covered.height() < whole.height());
        // The reach of the blur at full strength: 1.5 % of the diagonal.
        const int reach = qCeil(0.015 * std::hypot(whole.width(), whole.height()));
        const double inside = meanDifference(tile, whole, covered.topLeft(), tile.rect());
        QVERIFY2(inside < 1.5, qPrintable(QString::number(inside)));
        const struct
        {
            const char *edge;
            QRect strip;
            bool atImageEdge;
        } edges[] = {
            {"left", QRect(0, 0, reach, tile.height()), covered.left() == 0},
            {"right", QRect(tile.width() - reach, 0, reach, tile.height()), covered.right() == whole.width() - 1},
            {"top", QRect(0, 0, tile.width(), reach), covered.top() == 0},
            {"bottom", QRect(0, tile.height() - reach, tile.width(), reach), covered.bottom() == whole.height() - 1},
        };
        for (const auto &e : edges) {
            const double d = meanDifference(tile, whole, covered.topLeft(), e.strip);
            qInfo() << e.edge << "edge: mean grey difference" << d << (e.atImageEdge ? "(image edge)" : "");
            QVERIFY2(d < 2.0, e.edge);
        }
        // And it is the blurred picture, not the plain one.
        QVERIFY(meanDifference(tile, m_plain, covered.topLeft(), tile.rect()) > 4 * inside + 1);
        zoomer.onFit();
    }

    // After a perspective that changes the result's aspect and a quarter
    // turn, the gradient points the engine gets, turned into the shown frame
    // and scaled to the scene, lie on the lines drawn for a band at 30°.
    void gradientsLieOnTheDrawnLines()
    {
        QVERIFY(startWithTheDefaultBand());
        const QSize plain = m_engine->cachedSizeOfProcessedResultImage();
        QVERIFY(m_engine->changePropertyBool(kCEKeystoningActive, true));
        QVERIFY(m_engine->changeCEPropertyFloat(kCEKeystoningUpDown, 40));
        QVERIFY(m_engine->changeCEPropertyFloat(kCEKeystoningHVRatio, 30));
        QSignalSpy turned(m_engine.get(), &CProcessEngine::rotationCompleted);
        m_engine->rotateImageFromInitialState(1, false);
        QVERIFY(turned.count() > 0 || turned.wait(60000));
        QVERIFY(settle());
        const QSize shown = m_engine->cachedSizeOfProcessedResultImage();
        qInfo() << "result" << plain << "then" << shown;
        QCOMPARE(m_scene->sceneRect().size(), QSizeF(shown));
        QVERIFY(qAbs(double(shown.height()) / shown.width() - double(plain.width()) / plain.height()) > 0.01);

        m_module->setTopAngleManually(30);
        QVERIFY(settle());
        CTiltShiftItemGroup *g = m_module->itemGroup();
        QCOMPARE(g->m_params.bottomAngle, 30.0);
        const Orvane::Dictionary d = m_engine->resultDictionary();
        const struct
        {
            const char *gradient;
            const char *point;
            CTiltShiftCorrectionLineItem *line;
        } cases[] = {
            {"TiltShiftGradient1", "NoCorrectionPoint", g->m_topBreadthLine},
            {"TiltShiftGradient1", "FullCorrectionPoint", g->m_topTransitionLine},
            {"TiltShiftGradient2", "NoCorrectionPoint", g->m_bottomBreadthLine},
            {"TiltShiftGradient2", "FullCorrectionPoint", g->m_bottomTransitionLine},
        };
        for (const auto &c : cases) {
            const Orvane::ValueArray a =
                d.GetValueForKey(c.gradient).AsDictionary().GetValueForKey(c.point).AsValueArray();
            QCOMPARE(int(a.Count()), 2);
            const QPointF u(a.GetValueAtIndex(0).AsDouble(), a.GetValueAtIndex(1).AsDouble());
            const QPointF f = shownFromUnrotated(u, m_engine->currentImageRotation());
            const QPointF p(f.x() * shown.width(), f.y() * shown.height());
            const double off = distanceToLine(p, sceneLine(c.line, g->zoom()));
            QVERIFY2(off < 0.5, qPrintable(QStringLiteral("%1 %2: %3 px off the line")
                                               .arg(QLatin1String(c.gradient), QLatin1String(c.point))
                                               .arg(off)));
        }

        m_engine->rotateImageFromInitialState(0, false);
        QVERIFY(turned.count() > 1 || turned.wait(60000));
        for (const CCEDualString *key : {&kCEKeystoningActive, &kCEKeystoningUpDown, &kCEKeystoningHVRatio})
            m_engine->removeCEProperty(*key);
        m_module->resetModule(true);
        QVERIFY(settle());
    }

    // Lines keep their thickness, and the handle, the sliders and the angle
    // tooltips their size, on screen at every zoom.
    void itemsKeepTheirSizeOnScreen()
    {
        m_settings->toolButton()->setChecked(true);
        m_module->resetModule(true);
        CTiltShiftItemGroup *g = m_module->itemGroup();
        g->show();
        const QList<QGraphicsItem *> fixed = {g->m_centerHandle, g->m_intensitySliderTop, g->m_intensitySliderBottom,
                                              g->m_angleToolTipTop, g->m_angleToolTipBottom};
        const QList<CTiltShiftCorrectionLineItem *> lines = {g->m_topTransitionLine, g->m_topBreadthLine,
                                                             g->m_bottomBreadthLine, g->m_bottomTransitionLine};
        QList<QSizeF> sizes;
        QList<double> thickness;
        for (double zoom : {100.0, 50.0, 400.0}) {
            zoomTo(zoom);
            QCOMPARE(g->zoom(), zoom);
            for (int i = 0; i < fixed.size(); ++i) {
                const QSizeF size = screenSize(fixed[i], m_view.get());
                QVERIFY(!size.isEmpty());
                if (sizes.size() < fixed.size())
                    sizes << size;
                else
                    QCOMPARE(size, sizes[i]);
            }
            for (int i = 0; i < lines.size(); ++i) {
                const double h = screenSize(lines[i], m_view.get()).height();
                if (thickness.size() < lines.size())
                    thickness << h;
                else
                    QCOMPARE(h, thickness[i]);
            }
        }
        QCOMPARE(thickness, QList<double>({10, 30, 30, 10}));
        CZoomController::instance().onFit();
    }

    // The zoom controller's double-click zoom leaves an open intensity
    // slider alone; the slider's press and double-click leave the drag
    // counter as it was.
    void doubleClickOverASliderDoesNotZoom()
    {
        QVERIFY(startWithTheDefaultBand());
        CZoomController &zoomer = CZoomController::instance();
        CHandTool::instance().onHandTool();
        MiniatureEffectSlider *slider = m_module->itemGroup()->m_intensitySliderTop;
        slider->showHiddenPart(true);
        const QPoint onSlider =
            slider->deviceTransform(m_view->viewportTransform()).map(QPointF(slider->trackRect().center())).toPoint();
        QVERIFY(m_view->isSliderItemAt(onSlider));
        const int counter = CUndoController::instance().dragCounter();
        const double fit = zoomer.zoom();
        QVERIFY(fit < 100);
        doubleClick(onSlider);
        QCOMPARE(zoomer.zoom(), fit);
        QCOMPARE(CUndoController::instance().dragCounter(), counter);

        // Above the band, away from every item, the same double-click zooms.
        const QPoint away = m_view->mapFromScene(m_scene->sceneRect().width() * 0.9, m_scene->sceneRect().height() * 0.1);
        QVERIFY(!m_view->isSliderItemAt(away));
        doubleClick(away);
        QCOMPARE(zoomer.zoom(), 100.0);
        CHandTool::instance().onFastPreview();
        zoomer.onFit();
        QVERIFY(settle());
    }

    // A press on any tool item, through the view, makes the view report no
    // item position; the group takes the press itself.
    void pressOnAToolItemReportsNoPosition_data()
    {
        QTest::addColumn<int>("item");
        QTest::newRow("centre handle") << 0;
        QTest::newRow("breadth line") << 1;
        QTest::newRow("transition line") << 2;
        QTest::newRow("open slider") << 3;
    }
    void pressOnAToolItemReportsNoPosition()
    {
        QFETCH(int, item);
        QVERIFY(startWithTheDefaultBand());
        CTiltShiftItemGroup *g = m_module->itemGroup();
        g->m_intensitySliderTop->showHiddenPart(true);
        const QTransform toView = g->deviceTransform(m_view->viewportTransform());
        const QPointF c = g->m_centerHandle->pos();
        // Points off the rotate handles, which sit above the centre.
        const QPointF at[] = {c, g->m_topBreadthLine->mapToParent(g->m_topBreadthLine->rect().center()) + QPointF(150, 0),
                              g->m_topTransitionLine->mapToParent(g->m_topTransitionLine->rect().center())
                                  + QPointF(150, 0),
                              g->m_intensitySliderTop->mapToParent(
                                  QPointF(g->m_intensitySliderTop->knobRect().center()))};
        const QGraphicsItem *expected[] = {g->m_centerHandle, g->m_topBreadthLine, g->m_topTransitionLine,
                                           g->m_intensitySliderTop};
        const QPoint p = toView.map(at[item]).toPoint();
        QVERIFY(m_view->items(p).contains(const_cast<QGraphicsItem *>(expected[item])));
        QSignalSpy reported(m_view.get(), &CBaseGraphicsView::mouseOnScenePoint);
        const int counter = CUndoController::instance().dragCounter();
        QTest::mousePress(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        QCOMPARE(reported.count(), 0);
        QVERIFY(g->isItemGrabbed() || item == 3);
        QTest::mouseRelease(m_view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        QCOMPARE(CUndoController::instance().dragCounter(), counter);
        QVERIFY(!g->isItemGrabbed());
    }

    // The centre dragged with the mouse in the view moves the band, stops at
    // the picture's edge and makes one step; undo and redo bring back band
    // and engine values.
    void centreDragThroughTheView()
    {
        QVERIFY(startWithTheDefaultBand());
        CUndoController &undo = CUndoController::instance();
        undo.createUndoCommand(QStringLiteral("band at rest"));
        CTiltShiftItemGroup *g = m_module->itemGroup();
        const QTransform toView = g->deviceTransform(m_view->viewportTransform());
        const QPoint from = toView.map(g->m_centerHandle->pos()).toPoint();
        const QPoint corner = m_view->mapFromScene(m_scene->sceneRect().bottomRight());
        QWidget *viewport = m_view->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        for (const QPoint &to : {from + QPoint(10, 5), from + QPoint(60, 30), corner + QPoint(80, 80)}) {
            QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(viewport, &move);
        }
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, corner + QPoint(80, 80));
        QCOMPARE(g->m_params.position, QPointF(1, 1));
        QUndoStack *stack = undo.undoStack();
        QCOMPARE(stack->text(stack->index() - 1), QStringLiteral("TiltShift correction point moved"));
        const auto engineCentreY = [this] {
            return m_engine->resultDictionary()
                .GetValueForKey("TiltShiftGradient1")
                .AsDictionary()
                .GetValueForKey("NoCorrectionPoint")
                .AsValueArray()
                .GetValueAtIndex(1)
                .AsDouble();
        };
        QVERIFY(qAbs(engineCentreY() - 0.9) < 1e-9);

        undo.undo();
        QCOMPARE(g->m_params.position, QPointF(0.5, 0.5));
        QVERIFY(qAbs(engineCentreY() - 0.4) < 1e-9);
        undo.redo();
        QCOMPARE(g->m_params.position, QPointF(1, 1));
        QVERIFY(qAbs(engineCentreY() - 0.9) < 1e-9);
        QVERIFY(settle());
    }

    // The tool pane's Reset and a new image bring back the default band.
    void resetAndNewImageRestoreTheDefaults_data()
    {
        QTest::addColumn<bool>("newImage");
        QTest::newRow("Reset") << false;
        QTest::newRow("new image") << true;
    }
    void resetAndNewImageRestoreTheDefaults()
    {
        QFETCH(bool, newImage);
        QVERIFY(startWithTheDefaultBand());
        m_module->setIntensityTopManually(70);
        m_module->setTopAngleManually(15);
        m_module->setPosition(0.3, 0.6);
        m_module->setBlurShape(QStringLiteral("6_Blades"));
        CTiltShiftItemGroup *g = m_module->itemGroup();
        QCOMPARE(g->m_intensitySliderBottom->value(), 70);
        if (newImage) {
            QString error;
            const COrvaneImageWrapperPtr photo(
                COrvaneImageWrapper::openFile(m_path, 0, COrvaneImageWrapper::kLevelFull, -1, nullptr, &error));
            QVERIFY2(photo, qPrintable(error));
            m_engine->resetBeforeOpen();
            QVERIFY(m_engine->openImage(photo, 1));
            m_host->resetForNewImage();
        } else {
            QVERIFY(toolPane());
            auto *reset = toolPane()->findChild<QPushButton *>(QStringLiteral("resetButton"));
            QVERIFY(reset);
            QTest::mouseClick(reset, Qt::LeftButton);
        }
        const CTiltShiftCorrection::Params defaults;
        QCOMPARE(g->m_params.intensityTop, 40);
        QCOMPARE(g->m_intensitySliderTop->value(), 40);
        QCOMPARE(g->m_intensitySliderBottom->value(), 40);
        QCOMPARE(g->m_params.topAngle, 0.0);
        QCOMPARE(g->m_params.position, defaults.position);
        QCOMPARE(m_module->getBlurShape(), QStringLiteral("Circular_medium"));
        QVERIFY(settle());
    }

    // A press on the tool pane's swatch opens Qt's colour dialog. A colour
    // chosen there tints the lines and is kept in "OrvaneEdgePenColor", where
    // the next run's module and panes find it; a cancelled dialog changes
    // nothing.
    void colourDialogSetsAndKeepsTheLineColour_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QColor>("picked");
        QTest::newRow("chosen") << true << QColor(QStringLiteral("#ff8800"));
        QTest::newRow("cancelled") << false << QColor(QStringLiteral("#0088ff"));
    }
    void colourDialogSetsAndKeepsTheLineColour()
    {
        QFETCH(bool, accept);
        QFETCH(QColor, picked);
        m_settings->toolButton()->setChecked(true);
        TiltShiftToolPane *pane = toolPane();
        QVERIFY(pane);
        const QColor before = loadCorrectionLineColor();
        QVERIFY(before != picked);
        bool answered = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            if (!dialog || answered)
                return;
            answered = true;
            QVERIFY(dialog->testOption(QColorDialog::DontUseNativeDialog));
            QCOMPARE(dialog->currentColor(), before);
            dialog->setCurrentColor(picked);
            if (accept)
                dialog->accept();
            else
                dialog->reject();
        });
        poll.start(20);
        QTest::mousePress(pane->colorPicker(), Qt::LeftButton);
        poll.stop();
        QVERIFY(answered);

        const QColor expected = accept ? picked : before;
        QCOMPARE(pane->color(), expected);
        QCOMPARE(loadCorrectionLineColor(), expected);
        const QImage line = m_module->itemGroup()->m_lineResources.m_fullIdlePixmap.toImage();
        QCOMPARE(QColor(line.pixel(0, 0)).rgb(), expected.rgb());

        // On disk, where the next run reads it.
        ORVANE_NAMESPACE::CSettings().sync();
        QFile store(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                    + QStringLiteral("/Orvane Labs/lnvo3/Data.plist"));
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QString stored = QString::fromUtf8(store.readAll());
        QVERIFY2(stored.contains(QStringLiteral("OrvaneEdgePenColor=%1").arg(expected.name())), qPrintable(stored));
        // A module made now, with its panes, starts with it.
        CCorrectionModuleHost host;
        auto *next = new CTiltShiftCorrection;
        host.registerModule(next);
        QCOMPARE(QColor(next->itemGroup()->m_lineResources.m_fullIdlePixmap.toImage().pixel(0, 0)).rgb(),
                 expected.rgb());
        std::unique_ptr<QWidget> nextPane(next->createToolPane(nullptr));
        QCOMPARE(static_cast<TiltShiftToolPane *>(nextPane.get())->color(), expected);
    }

    void screenshots()
    {
        m_settings->toolButton()->setChecked(true);
        m_module->resetModule(true);
        m_module->setIntensityTopManually(80);
        m_module->setTopAngleManually(-8);
        m_module->itemGroup()->show();
        CZoomController &zoomer = CZoomController::instance();
        for (double zoom : {100.0, 50.0}) {
            // Through the zoom controller, as the program's zoom buttons do.
            zoomTo(zoom);
            QCOMPARE(m_module->itemGroup()->zoom(), zoom);
            m_view->setScrollRatios(0.5, 0.5);
            QVERIFY(settle());
            QTest::qWait(300);
            const QString name = QStringLiteral("tiltshift-tool-%1.png").arg(int(zoom));
            QVERIFY(ViewTest::grabWidget(m_view.get()).save(ViewTest::screenshotPath(name)));
        }
        QVERIFY(toolPane());
        const QIcon icon = toolPane()->correctionIcon()->icon();
        QVERIFY(!icon.pixmap(24, 24).isNull());
        // The settings pane in its panel frame, under the module's title.
        QCOMPARE(m_frame->objectName(), QStringLiteral("TiltShiftPane"));
        QVERIFY(m_frame->isAncestorOf(m_settings));
        QVERIFY(m_settings->isVisible());
        bool titled = false;
        for (const QLabel *label : m_frame->findChildren<QLabel *>())
            titled = titled || label->text() == m_module->title();
        QVERIFY(titled);
        QVERIFY(ViewTest::grabWidget(m_panes.get()).save(ViewTest::screenshotPath(QStringLiteral("tiltshift-panes.png"))));
        zoomer.onFit();
        for (const QString &shape : {QStringLiteral("Circular_medium"), QStringLiteral("6_Blades")}) {
            m_module->setBlurShape(shape);
            m_module->itemGroup()->setVisible(false);
            QVERIFY(settle());
            QTest::qWait(400);
            QVERIFY(!m_module->itemsVisible());
            QVERIFY(ViewTest::grabWidget(m_view.get())
                        .save(ViewTest::screenshotPath(QStringLiteral("tiltshift-preview-%1.png").arg(shape))));
        }
    }

private:
    // The window's share: the tool-pane area shows the current correction's pane.
    void followCorrection()
    {
        const QString id = m_host->currentCorrectionId();
        ICorrectionModuleInterface *module = m_host->currentModule();
        if (id == m_shownCorrection) {
            if (module)
                module->updateToolPaneIcon();
            return;
        }
        m_shownCorrection = id;
        for (QWidget *old : m_toolArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            m_toolArea->layout()->removeWidget(old);
            old->deleteLater();
        }
        m_toolPane = module ? module->createToolPane(m_toolArea) : nullptr;
        if (m_toolPane)
            m_toolArea->layout()->addWidget(m_toolPane);
    }

    // What the window system delivers for a double-click.
    void doubleClick(const QPoint &at)
    {
        QWidget *viewport = m_view->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    }

    TiltShiftToolPane *toolPane() const { return qobject_cast<TiltShiftToolPane *>(m_toolPane.data()); }

    // The tool on, its band as at first, the whole picture in the view.
    bool startWithTheDefaultBand()
    {
        m_settings->toolButton()->setChecked(true);
        m_module->resetModule(true);
        CZoomController::instance().onFit();
        return settle();
    }

    void leaveTheTool()
    {
        m_settings->toolButton()->setChecked(false);
        m_host->processUserActionAndNotify(kKey, UserActivity::moduleDeactivate());
    }

    void zoomTo(double zoom)
    {
        CZoomController &zoomer = CZoomController::instance();
        zoomer.onZoomDefault();
        const QPoint centre = m_view->viewport()->rect().center();
        while (zoomer.zoom() > zoom)
            zoomer.onZoomOut(m_view.get(), centre);
        while (zoomer.zoom() < zoom)
            zoomer.onZoomIn(m_view.get(), centre);
        QCOMPARE(zoomer.zoom(), zoom);
    }

    bool settle() { return UndoWalk::settle(m_engine.get()); }

    QImage rendered()
    {
        const QString path = m_dir.filePath(QStringLiteral("result.jpg"));
        if (!m_engine->saveOpenedFileSync(path, 100, false, true, Orvane::kFileFormatJPEG, true))
            return QImage();
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }

    QTemporaryDir m_dir;
    QString m_path;
    QImage m_plain;
    std::unique_ptr<CProcessEngine> m_engine;
    CCorrectionModuleHost *m_host = nullptr;
    CTiltShiftCorrection *m_module = nullptr;
    CTiltShiftSettings *m_settings = nullptr;
    COutsidePanelWidget *m_frame = nullptr;
    QWidget *m_toolArea = nullptr;
    QPointer<QWidget> m_toolPane;
    QString m_shownCorrection;
    std::unique_ptr<QSignalSpy> m_hiResTiles;
    std::unique_ptr<CBaseGraphicsScene> m_scene;
    std::unique_ptr<CBeforeAfterView> m_view;
    std::unique_ptr<QWidget> m_panes;
};

LNVO3_VIEW_TEST_MAIN(TiltShiftRealPhotoTest)
#include "tst_realPhoto.moc"
