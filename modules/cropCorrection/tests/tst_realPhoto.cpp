// The crop on the sample photograph "Path" with the real process engine, the
// host, the undo controller and an After view: opening in automatic crop, the
// stored rectangle of a turned picture, constrain to image under a 10 degree
// horizon checked on a full-resolution rendering, undo across a change of the
// corrected size, and the settings read back by a second run of this program.
#include "../../baseCorrection/tests/RealEngineRig.h"
#include "ARModel.h"
#include "ARWidget.h"
#include "AppStyleSheets.h"
#include "CBaseGraphicsScene.h"
#include "CBeforeAfterView.h"
#include "CCorrectionModuleHost.h"
#include "CInternalSlider.h"
#include "CUndoController.h"
#include "ColorBubbleCESlider.h"
#include "CropCorrection.h"
#include "CropGraphicsItems.h"
#include "CropGraphicsRect.h"
#include "CropSettings.h"
#include "DrawnPhoto.h"
#include "HiDpiPaletteToolButton.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "StubModule.h"
#include "StyledComboBox.h"
#include "ViewTestSupport.h"

#include <CEParameterKeys.h>
#include <ICorrectionModuleInterface.h>
#include <Settings.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtTest/QtTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

#include <memory>

using ORVANE_NAMESPACE::CSettings;

namespace {

const QString kCrop = QStringLiteral("Crop");

// Set in the second run, which only reads the settings back.
const char kReadBackVariable[] = "LNVO3_CROP_READ_BACK";

std::string key(const CCEDualString &k)
{
    return k.toStdString();
}

QRectF engineCropRect(const Orvane::Dictionary &parameters)
{
    const Orvane::ValueArray a = parameters.GetValueForKey(key(kCECropRect)).AsValueArray();
    if (a.Count() != 4)
        return QRectF();
    return QRectF(a.GetValueAtIndex(0).AsDouble(), a.GetValueAtIndex(1).AsDouble(), a.GetValueAtIndex(2).AsDouble(),
                  a.GetValueAtIndex(3).AsDouble());
}

bool near(const QRectF &a, const QRectF &b, double tolerance)
{
    return qAbs(a.x() - b.x()) <= tolerance && qAbs(a.y() - b.y()) <= tolerance
           && qAbs(a.width() - b.width()) <= tolerance && qAbs(a.height() - b.height()) <= tolerance;
}

QString text(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class CropRealPhotoTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
        m_readBack = qEnvironmentVariableIsSet(kReadBackVariable);
        m_path = RealEngine::samplePhoto(QStringLiteral("Path.jpg"));
        if (!QFileInfo::exists(m_path))
            QSKIP("The sample photographs are not in the build tree");

        m_engine = std::make_unique<CProcessEngine>();
        TestApplication::instance()->engine = m_engine.get();
        m_host = new CCorrectionModuleHost;
        m_module = new CCropCorrection;
        m_scene = std::make_unique<CBaseGraphicsScene>(false);
        m_view = std::make_unique<CBeforeAfterView>();
        RealEngine::joinView(m_view.get(), m_scene.get(), m_engine.get(), m_host);
        m_view->resize(1000, 680);
        m_view->show();
        m_host->registerModule(m_module);
        // Corrections the crop only has to see become current.
        m_host->registerModule(new KeyOnlyModule(QStringLiteral("Horizon"), 2));
        m_host->registerModule(new KeyOnlyModule(QStringLiteral("Keystoning"), 3));
        RealEngine::registerWithHistory(m_engine.get(), m_host);
        // After the crop's own connection, as the window makes it.
        RealEngine::refreshLastStepOnLateOutput(m_engine.get());

        m_panes = std::make_unique<QWidget>();
        m_panes->setObjectName(QStringLiteral("settingsColumn"));
        m_layout = new QVBoxLayout(m_panes.get());
        m_settings = static_cast<CCropSettings *>(m_module->createSettingsWidget(m_panes.get()));
        m_layout->addWidget(m_settings);
        m_panes->resize(760, 220);
        m_panes->show();
        // The window asks for the tool pane whenever the current correction changes.
        connect(m_host, &CCorrectionModuleHost::correctionOrModuleStateIsChanged, this, &CropRealPhotoTest::followTool);
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        QVERIFY(open(m_path));
    }

    void cleanupTestCase()
    {
        CUndoController::instance().resetUndoStack();
        delete m_toolPane.data();
        m_panes.reset();
        m_view.reset();
        m_scene.reset();
        delete m_host;
        TestApplication::instance()->engine = nullptr;
        m_engine.reset();
        Orvane::Engine::Finalize();
    }

    // Each test starts from the opened picture in automatic crop.
    void cleanup()
    {
        if (m_readBack)
            return;
        if (m_host->currentCorrectionId() == kCrop)
            applyTool();
        m_engine->removeCEProperty(kCEKeystoningHorizon);
        m_engine->addCEDictionaryParameters({{key(kCEKeystoningHorizonActive), Orvane::Value(false)},
                                             {key(kCEKeystoningActive), Orvane::Value(false)},
                                             {key(kCEDistortionActive), Orvane::Value(false)}});
        m_settings->constrainBox()->setChecked(false);
        if (m_engine->currentImageRotation() != 0) {
            QSignalSpy turned(m_engine.get(), &CProcessEngine::rotationCompleted);
            m_engine->rotateImageFromInitialState(0, false);
            QVERIFY(turned.wait(60000));
        }
        if (m_opened != m_path)
            QVERIFY(open(m_path));
        if (m_module->cropType() != CCropCorrection::AutoCrop)
            m_settings->autoToolButton()->setChecked(true);
        QVERIFY(settle());
        QCOMPARE(m_module->cropType(), int(CCropCorrection::AutoCrop));
    }

    void openingStartsInAutomaticCrop()
    {
        if (m_readBack)
            QSKIP("second run");
        QCOMPARE(m_module->cropType(), int(CCropCorrection::AutoCrop));
        QVERIFY(m_host->isModuleEnabled(kCrop));
        QCOMPARE(m_module->cropGraphicsRect()->minCropRectSize(), 32);
        QVERIFY(!CUndoController::instance().undoStack()->canUndo());
        QVERIFY(m_settings->autoToolButton()->isChecked());
        const Orvane::Dictionary parameters = m_engine->resultDictionary();
        QVERIFY(parameters.GetValueForKey(key(kCECropActive)).AsBool());
        QVERIFY(parameters.GetValueForKey(key(kCECropAuto)).AsBool());
    }

    // The minimum crop is 2 % of the smaller side of the opened picture, and
    // never below 32 output pixels.
    void minimumSizeFollowsThePicture_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("minimum");
        QTest::newRow("1000 x 3000") << QSize(1000, 3000) << 32;
        QTest::newRow("4000 x 3000") << QSize(4000, 3000) << 60;
    }
    void minimumSizeFollowsThePicture()
    {
        if (m_readBack)
            QSKIP("second run");
        QFETCH(QSize, size);
        QFETCH(int, minimum);
        const QString drawn = m_dir.filePath(QStringLiteral("sized.jpg"));
        QVERIFY(drawnPhoto(size.width(), size.height()).save(drawn, "JPEG", 90));
        // A step of the previous picture: the crop's first result starts the
        // history afresh.
        startManualCrop();
        QVERIFY(CUndoController::instance().undoStack()->canUndo());
        QVERIFY(open(drawn));
        QCOMPARE(m_module->cropType(), int(CCropCorrection::AutoCrop));
        QCOMPARE(m_module->cropGraphicsRect()->minCropRectSize(), minimum);
        QVERIFY(!CUndoController::instance().undoStack()->canUndo());
    }

    // The rectangle shown on a picture turned a quarter clockwise is stored
    // in the frame of the unturned picture.
    void applyStoresTheUnturnedRectangle()
    {
        if (m_readBack)
            QSKIP("second run");
        QSignalSpy turned(m_engine.get(), &CProcessEngine::rotationCompleted);
        m_engine->rotateImageFromInitialState(1, false);
        QVERIFY(turned.count() > 0 || turned.wait(60000));
        QVERIFY(settle());
        QCOMPARE(m_engine->currentImageRotation(), 1);
        QCOMPARE(m_scene->sceneRect().size(), QSizeF(1600, 2560));

        startManualCrop();
        m_settings->aspectRatioChooser()->selectAspectRatioIndex(0, true); // free
        QVERIFY(settle());
        m_module->cropGraphicsRect()->setCropRect(QRectF(0.1, 0.2, 0.3, 0.4));
        QVERIFY(near(m_module->cropGraphicsRect()->normalizedCropRect(), QRectF(0.1, 0.2, 0.3, 0.4), 1e-3));
        applyTool();
        const Orvane::Dictionary parameters = m_engine->resultDictionary();
        QVERIFY(parameters.GetValueForKey(key(kCECropActive)).AsBool());
        QVERIFY(!parameters.GetValueForKey(key(kCECropAuto)).AsBool());
        const QRectF stored = engineCropRect(parameters);
        QVERIFY2(near(stored, QRectF(0.2, 0.6, 0.4, 0.3), 1e-3), qPrintable(text(stored)));
        QVERIFY(settle());
        QCOMPARE(m_engine->cachedSizeOfProcessedResultImage(), QSize(480, 1024));

    }

    // The automatic crop of a 10 degree horizon leaves nothing off the
    // content in a full-resolution rendering.
    void automaticCropHasNoTransparentPixel()
    {
        if (m_readBack)
            QSKIP("second run");
        openDrawnUnderHorizon(false);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_module->cropType(), int(CCropCorrection::AutoCrop));
        QVERIFY(m_engine->resultDictionary().GetValueForKey(key(kCECropActive)).AsBool());
        QVERIFY(m_engine->resultDictionary().GetValueForKey(key(kCECropAuto)).AsBool());
        expectNothingOffContent();
    }

    // Under a 10 degree horizon (and a pincushion) a constrained rectangle
    // dragged and moved past the content stops on it, and a full-resolution
    // rendering of the applied crop has no transparent pixel inside.
    void constrainedCropHasNoTransparentPixel_data()
    {
        QTest::addColumn<bool>("pincushion");
        QTest::newRow("horizon 10") << false;
        QTest::newRow("horizon 10 and pincushion 50 %") << true;
    }
    void constrainedCropHasNoTransparentPixel()
    {
        if (m_readBack)
            QSKIP("second run");
        QFETCH(bool, pincushion);
        openDrawnUnderHorizon(pincushion);
        if (QTest::currentTestFailed())
            return;
        m_settings->constrainBox()->setChecked(true);
        QVERIFY(m_settings->constrainBox()->isEnabled());
        QVERIFY(m_module->constrainToImage());
        startManualCrop();
        m_settings->aspectRatioChooser()->selectAspectRatioIndex(0, true);
        QVERIFY(settle());
        CCropGraphicsRect *rect = m_module->cropGraphicsRect();
        QVERIFY(rect->isCropRectInsideImage());

        // Every handle pulled far beyond its side, then the body pushed into
        // each corner: the rectangle stays on the turned content.
        const QRectF scene = m_scene->sceneRect();
        const QPointF beyond(scene.width() * 0.3, scene.height() * 0.3);
        for (CCropPoint *handle : rect->cropPoints()) {
            const QPointF centre = rect->mainRect()->sceneBoundingRect().center();
            const QPointF away = handle->scenePos() - centre;
            const QPointF target = handle->scenePos() + QPointF(away.x() > 1 ? beyond.x() : away.x() < -1 ? -beyond.x() : 0,
                                                                away.y() > 1 ? beyond.y() : away.y() < -1 ? -beyond.y() : 0);
            for (int step = 1; step <= 10; ++step) {
                const QPointF p = handle->scenePos() + (target - handle->scenePos()) * 0.5;
                rect->onPointPosWillChanged(handle, p, p);
                QVERIFY2(rect->isCropRectInsideImage(), qPrintable(handle->name()));
            }
        }
        const QRectF grown = QRectF(rect->mainRect()->pos(), rect->mainRect()->rect().size());
        QVERIFY2(grown.width() > scene.width() * 0.6, qPrintable(text(grown)));
        for (const QPointF &corner : {scene.topLeft(), scene.topRight(), scene.bottomRight(), scene.bottomLeft()}) {
            for (int step = 1; step <= 10; ++step) {
                const QPointF at = rect->mainRect()->pos();
                const QPointF goal = corner - QPointF(corner.x() > 0 ? grown.width() : 0, corner.y() > 0 ? grown.height() : 0);
                rect->onMainRectPosChanged(at + (goal - at) * 0.5);
                QVERIFY(rect->isCropRectInsideImage());
            }
        }
        // Corners carried into the opened picture lie on it.
        const QRectF onScene(rect->mainRect()->pos(), rect->mainRect()->rect().size());
        const QVector<QPointF> corners = m_engine->convertPoints(
            {onScene.topLeft(), onScene.topRight(), onScene.bottomRight(), onScene.bottomLeft()}, AfterToInitial);
        QCOMPARE(corners.size(), 4);
        const QRectF opened = QRectF(QPointF(0, 0), QSizeF(m_engine->originalImageSize())).adjusted(-0.5, -0.5, 0.5, 0.5);
        for (const QPointF &c : corners)
            QVERIFY2(opened.contains(c), qPrintable(QStringLiteral("%1, %2").arg(c.x()).arg(c.y())));

        // While the tool is open the picture is shown uncropped: its turned
        // corners lie off the content, which is what the check below finds.
        const QImage uncropped = fullResolution();
        QVERIFY(!uncropped.isNull());
        QPoint first;
        QVERIFY(offContentPixels(uncropped, &first) > 1000);

        applyTool();
        expectNothingOffContent();
        if (!pincushion)
            QVERIFY(ViewTest::grabWidget(m_view.get()).save(ViewTest::screenshotPath(QStringLiteral("crop-applied-horizon.png"))));
    }

    // Undoing the apply brings back the uncropped picture, whose size
    // differs: the crop's restore waits for the new result, then the
    // rectangle is the one applied.
    void undoAcrossASizeChange()
    {
        if (m_readBack)
            QSKIP("second run");
        CUndoController &undo = CUndoController::instance();
        startManualCrop();
        m_settings->aspectRatioChooser()->selectAspectRatioIndex(0, true);
        QVERIFY(settle());
        const QRectF chosen(0.2, 0.25, 0.5, 0.4);
        m_module->cropGraphicsRect()->setCropRect(chosen);
        undo.createUndoCommand(QStringLiteral("Crop rect moved"));
        const QRectF moved = m_module->cropGraphicsRect()->normalizedCropRect();
        QVERIFY(near(moved, chosen, 1e-3));
        applyTool();
        QVERIFY(settle());
        QCOMPARE(m_engine->cachedSizeOfProcessedResultImage(), QSize(1280, 640));

        QVERIFY(undo.undoStack()->canUndo());
        undo.undo();
        // The rectangle waits for the uncropped result.
        QVERIFY(m_module->hasPendingState());
        QVERIFY(settle());
        QCOMPARE(m_scene->sceneRect().size(), QSizeF(2560, 1600));
        QCOMPARE(m_host->currentCorrectionId(), kCrop);
        QVERIFY(!m_module->hasPendingState());
        QVERIFY2(near(m_module->cropGraphicsRect()->normalizedCropRect(), moved, 1e-3),
                 qPrintable(text(m_module->cropGraphicsRect()->normalizedCropRect())));

        undo.redo();
        QVERIFY(settle());
        QCOMPARE(m_engine->cachedSizeOfProcessedResultImage(), QSize(1280, 640));
        QVERIFY(near(engineCropRect(m_engine->resultDictionary()), moved, 1e-3));
    }

    // A corner drag whose pointer spans a box taller than wide turns 4/3 into
    // 3/4; the engine's new result arrives while the handle is still held,
    // and undo of the drag goes back to where it began, "CropRatio" too.
    void dragUndoesToWhereItBegan()
    {
        if (m_readBack)
            QSKIP("second run");
        CUndoController &undo = CUndoController::instance();
        startManualCrop();
        m_settings->aspectRatioChooser()->selectAspectRatioIndex(0, true);
        QVERIFY(settle());
        CCropGraphicsRect *rect = m_module->cropGraphicsRect();
        rect->setCropRect(QRectF(0.35, 0.3, 0.2, 0.2));
        m_settings->aspectRatioChooser()->selectAspectRatioIndex(7, true);
        QVERIFY(settle());
        QCOMPARE(QString::number(m_engine->resultDictionary().GetValueForKey(key(kCECropRatio)).AsDouble(), 'g', 6),
                 QStringLiteral("1.33333"));
        const QRectF start = rect->normalizedCropRect();
        const QRectF shown(rect->mainRect()->pos(), rect->mainRect()->rect().size());
        QVERIFY2(qAbs(shown.width() / shown.height() - 4.0 / 3.0) < 0.01, qPrintable(text(shown)));

        CCropPoint *corner = nullptr;
        for (CCropPoint *point : rect->cropPoints())
            if (point->name() == QLatin1String("CropRightBottom"))
                corner = point;
        QVERIFY(corner);
        QSignalSpy results(m_engine.get(), &CProcessEngine::transformOutParamsChanged);
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::LeftButton);
        press.setButtons(Qt::LeftButton);
        press.setScenePos(corner->scenePos());
        m_scene->sendEvent(corner, &press);
        QGraphicsSceneMouseEvent move(QEvent::GraphicsSceneMouseMove);
        move.setButtons(Qt::LeftButton);
        move.setScenePos(shown.topLeft() + QPointF(shown.width() * 0.5, shown.width() * 1.3));
        m_scene->sendEvent(corner, &move);
        const QRectF flipped(rect->mainRect()->pos(), rect->mainRect()->rect().size());
        QVERIFY2(qAbs(flipped.width() / flipped.height() - 3.0 / 4.0) < 0.01, qPrintable(text(flipped)));
        QVERIFY(qAbs(m_engine->resultDictionary().GetValueForKey(key(kCECropRatio)).AsDouble() - 0.75) < 1e-4);
        QVERIFY(results.count() > 0 || results.wait(20000));
        QVERIFY(settle());
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setButton(Qt::LeftButton);
        release.setScenePos(move.scenePos());
        m_scene->sendEvent(corner, &release);
        QEvent ungrab(QEvent::UngrabMouse);
        m_scene->sendEvent(corner, &ungrab);
        QCOMPARE(undo.undoStack()->undoText(), QStringLiteral("Crop rect moved"));

        undo.undo();
        QVERIFY(settle());
        QVERIFY2(near(rect->normalizedCropRect(), start, 1e-3), qPrintable(text(rect->normalizedCropRect())));
        QCOMPARE(QString::number(m_engine->resultDictionary().GetValueForKey(key(kCECropRatio)).AsDouble(), 'g', 6),
                 QStringLiteral("1.33333"));
    }

    // An arrow key moves the rectangle by one output pixel a press; held
    // down, X11 sends pairs of auto-repeat releases and presses, and only the
    // final release records a step.
    void heldArrowKeyRecordsOneStep()
    {
        if (m_readBack)
            QSKIP("second run");
        startManualCrop();
        m_settings->aspectRatioChooser()->selectAspectRatioIndex(0, true);
        QVERIFY(settle());
        CCropGraphicsRect *rect = m_module->cropGraphicsRect();
        rect->setCropRect(QRectF(0.2, 0.2, 0.5, 0.5));
        CUndoController::instance().createUndoCommand(QStringLiteral("Crop rect moved"));
        CCropRect *main = rect->mainRect();
        const QPointF before = main->pos();
        const QRectF normalisedBefore = rect->normalizedCropRect();
        QUndoStack *history = CUndoController::instance().undoStack();
        const int steps = history->count();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
        m_scene->sendEvent(main, &press);
        for (int repeat = 0; repeat < 5; ++repeat) {
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
            m_scene->sendEvent(main, &release);
            QKeyEvent again(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
            m_scene->sendEvent(main, &again);
        }
        QCOMPARE(history->count(), steps);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
        m_scene->sendEvent(main, &release);
        QCOMPARE(main->pos(), before - QPointF(6, 0));
        QCOMPARE(history->count(), steps + 1);
        CUndoController::instance().undo();
        QVERIFY(settle());
        QVERIFY2(near(rect->normalizedCropRect(), normalisedBefore, 1e-6), qPrintable(text(rect->normalizedCropRect())));
    }

    // Another tool made current takes "Auto" and "Constrain to image" away
    // until it is done, and keeps a manual crop when it is closed without a
    // change; a barrel distortion takes away the constraint, a pincushion
    // does not.
    void otherToolsRestrictTheCrop_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::newRow("Horizon") << "Horizon";
        QTest::newRow("Keystoning") << "Keystoning";
    }
    void otherToolsRestrictTheCrop()
    {
        if (m_readBack)
            QSKIP("second run");
        QFETCH(QString, tool);
        startManualCrop();
        m_host->processUserActionAndNotify(tool, UserActivity::specificCorrectionActivated(), QString());
        QVERIFY(settle());
        QCOMPARE(m_host->currentCorrectionId(), tool);
        QCOMPARE(m_module->cropType(), int(CCropCorrection::ManualCrop));
        QVERIFY(!m_settings->autoToolButton()->isEnabled());
        QVERIFY(!m_settings->constrainBox()->isEnabled());
        QCOMPARE(m_settings->autoToolButton()->toolTip(),
                 QStringLiteral("Automatic mode is only available for Perspective and Horizon tool"));
        m_host->processUserActionAndNotify(tool, UserActivity::correctionApplyed(), QString());
        QVERIFY(settle());
        QCOMPARE(m_host->currentCorrectionId(), emptyCorrectionId());
        QCOMPARE(m_module->cropType(), int(CCropCorrection::ManualCrop));
        QVERIFY(m_settings->autoToolButton()->isEnabled());
        QVERIFY(m_settings->constrainBox()->isEnabled());
        QVERIFY(m_settings->autoToolButton()->toolTip().isEmpty());

        m_settings->constrainBox()->setChecked(true);
        for (const CCEDualString *type : {&kCEPincushion, &kCEBarrel}) {
            QVERIFY(m_engine->addCEDictionaryParameters({{key(kCEDistortionActive), Orvane::Value(true)},
                                                         {key(kCEDistortionType), Orvane::Value(key(*type))},
                                                         {key(kCEDistortionIntensity), Orvane::Value(0.5)}}));
            QVERIFY(settle());
            emit m_host->correctionOrModuleStateIsChanged();
            const bool pincushion = type == &kCEPincushion;
            QCOMPARE(m_settings->constrainBox()->isEnabled(), pincushion);
            QCOMPARE(m_settings->constrainBox()->isChecked(), pincushion);
            QCOMPARE(m_module->constrainToImage(), pincushion);
        }
    }

    // For a person to look at: the tool on the photograph with its grid, the
    // mask at the default opacity and the size label; then 4/3 inside the
    // content a 10 degree horizon leaves.
    void screenshots()
    {
        if (m_readBack)
            QSKIP("second run");
        startManualCrop();
        m_settings->aspectRatioChooser()->selectAspectRatioIndex(0, true);
        QVERIFY(settle());
        m_module->cropGraphicsRect()->setCropRect(QRectF(0.15, 0.12, 0.6, 0.62));
        QTest::qWait(300);
        QVERIFY(m_module->cropGraphicsRect()->gridLines().first()->isVisible());
        CCropSizeLabel *label = m_module->cropSizeLabel();
        QVERIFY(label->isVisible());
        // Output pixels of the crop, in a box of max(70, text width + 10) x 20.
        QCOMPARE(label->text(), QStringLiteral("1536 x 992 px"));
        QCOMPARE(label->rect(),
                 QRectF(0, 0, qMax(70, QFontMetrics(label->font()).horizontalAdvance(label->text()) + 10), 20));
        // "Lucida Sans Unicode" is not on the machine: the program's Roboto stands in.
        QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("RobotoRegular"));
        QVERIFY(m_module->overlayRect()->isVisible());
        QCOMPARE(m_module->overlayRect()->maskAlpha(), 153);
        QVERIFY(ViewTest::grabWidget(m_view.get()).save(ViewTest::screenshotPath(QStringLiteral("crop-tool-photo.png"))));

        applyTool();
        QVERIFY(m_engine->addCEDictionaryParameters({{key(kCEKeystoningActive), Orvane::Value(true)},
                                                     {key(kCEKeystoningHorizonActive), Orvane::Value(true)},
                                                     {key(kCEKeystoningHorizon), Orvane::Value(10.0)}}));
        QVERIFY(settle());
        m_settings->constrainBox()->setChecked(true);
        startManualCrop();
        m_settings->aspectRatioChooser()->selectAspectRatioIndex(7, true);
        QVERIFY(settle());
        const QRectF shown(m_module->cropGraphicsRect()->mainRect()->pos(),
                           m_module->cropGraphicsRect()->mainRect()->rect().size());
        QVERIFY2(qAbs(shown.width() / shown.height() - 4.0 / 3.0) < 0.01, qPrintable(text(shown)));
        QVERIFY(m_module->cropGraphicsRect()->isCropRectInsideImage());
        m_view->setZoom(m_view->fitToViewZoom());
        QTest::qWait(300);
        QVERIFY(ViewTest::grabWidget(m_view.get())
                    .save(ViewTest::screenshotPath(QStringLiteral("crop-tool-photo-4-3-horizon.png"))));
    }

    // The first run changes the crop's settings through its controls and
    // starts this program again in the same HOME; the second run finds them.
    void settingsSurviveARestart()
    {
        if (m_readBack)
            QSKIP("second run");
        startManualCrop();
        QVERIFY(m_toolPane);
        m_settings->constrainBox()->setChecked(true);
        m_toolPane->showGridBox()->setChecked(false);
        // Position 60 of the slider is the opacity 153.
        m_toolPane->opacitySlider()->setOrvaneIntegerValue(153);
        QCOMPARE(m_toolPane->opacitySlider()->innerSlider()->value(), 60);
        QCOMPARE(CSettings().value(QStringLiteral("CropOverlayOpacity")).toInt(), 153);
        ARWidget *chooser = m_settings->aspectRatioChooser();
        const int addRow = chooser->model()->addEntryRow();
        chooser->comboBox()->setCurrentIndex(addRow);
        emit chooser->comboBox()->activated(addRow);
        QVERIFY(chooser->comboBox()->lineEdit());
        QTest::keyClicks(chooser->comboBox(), QStringLiteral("14/10"));
        QTest::keyClick(chooser->comboBox(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(chooser->model()->index(chooser->model()->firstCustomRow()).data().toString(), QStringLiteral("7/5"));
        applyTool();
        // Switched off: the next picture opens without the crop.
        m_settings->autoToolButton()->setChecked(false);
        m_module->setEnabled(false, QStringList());
        CSettings().sync();

        QProcess second;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kReadBackVariable), QStringLiteral("1"));
        second.setProcessEnvironment(environment);
        second.setProcessChannelMode(QProcess::ForwardedChannels);
        second.start(QCoreApplication::applicationFilePath(), {QStringLiteral("settingsReadBack")});
        QVERIFY(second.waitForFinished(180000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }

    void settingsReadBack()
    {
        if (!m_readBack)
            QSKIP("read in the second run");
        CSettings settings;
        QCOMPARE(settings.value(QStringLiteral("CropCorrection/cropIsEnable")).toBool(), false);
        QCOMPARE(settings.value(QStringLiteral("CropCorrection/cropIsConstrainToImage")).toBool(), true);
        // The opened picture found the crop switched off, constrained.
        QVERIFY(!m_host->isModuleEnabled(kCrop));
        QVERIFY(m_module->constrainToImage());
        QCOMPARE(m_module->overlayRect()->maskAlpha(), 255 - 153);
        CCropToolPane pane(m_panes.get(), m_host, kCrop);
        QCOMPARE(pane.opacitySlider()->innerSlider()->value(), 60);
        pane.restoreShowGrid();
        QVERIFY(!pane.showGridBox()->isChecked());
        ARModel *model = m_settings->aspectRatioChooser()->model();
        QCOMPARE(model->rowCount(), model->firstCustomRow() + 1);
        QCOMPARE(model->index(model->firstCustomRow()).data().toString(), QStringLiteral("7/5"));
        QCOMPARE(model->ratioAt(model->firstCustomRow()), 1.4);

        // Switched off, the crop leaves the history alone on a new picture.
        CUndoController &undo = CUndoController::instance();
        undo.resetUndoStack();
        undo.createUndoCommand(QStringLiteral("baseline"));
        m_engine->addCEDictionaryParameters({{key(kCEKeystoningActive), Orvane::Value(true)},
                                             {key(kCEKeystoningHorizonActive), Orvane::Value(true)},
                                             {key(kCEKeystoningHorizon), Orvane::Value(2.0)}});
        undo.createUndoCommand(QStringLiteral("Horizon changed"));
        QVERIFY(undo.undoStack()->canUndo());
        QVERIFY(open(m_path));
        QVERIFY(!m_host->isModuleEnabled(kCrop));
        QVERIFY(undo.undoStack()->canUndo());
    }

private:
    bool open(const QString &path)
    {
        if (!RealEngine::open(m_engine.get(), m_host, m_scene.get(), m_view.get(), path))
            return false;
        m_opened = path;
        return settle();
    }

    void followTool()
    {
        const QString current = m_host->currentCorrectionId();
        if (current == m_current)
            return;
        m_current = current;
        // The pane may be the sender (its Apply): it goes once control returns.
        if (m_toolPane)
            m_toolPane->deleteLater();
        if (current == kCrop) {
            m_toolPane = qobject_cast<CCropToolPane *>(m_module->createToolPane(m_panes.get()));
            if (m_toolPane)
                m_layout->addWidget(m_toolPane);
        }
    }

    void startManualCrop()
    {
        m_settings->cropToolButton()->setChecked(true);
        QVERIFY(settle());
        QCOMPARE(m_host->currentCorrectionId(), kCrop);
        QCOMPARE(m_module->cropType(), int(CCropCorrection::ManualCrop));
        QVERIFY(m_module->cropGraphicsRect()->mainRect()->isVisible());
    }

    void applyTool()
    {
        QVERIFY(m_toolPane);
        QMetaObject::invokeMethod(m_toolPane, "apply");
        QVERIFY(settle());
        QCOMPARE(m_host->currentCorrectionId(), emptyCorrectionId());
    }

    // The drawn picture of the sample's size, turned by a 10 degree horizon
    // and, when asked, bent by a pincushion at half intensity. The sample
    // photograph has pure black pixels of its own; the drawn one has none, so
    // every black pixel of a rendering without alpha lies off the content.
    void openDrawnUnderHorizon(bool pincushion)
    {
        const QString drawn = m_dir.filePath(QStringLiteral("drawn.jpg"));
        QVERIFY(drawnPhoto(2560, 1600).save(drawn, "JPEG", 92));
        QPoint first;
        QCOMPARE(offContentPixels(QImage(drawn), &first), 0);
        QVERIFY(open(drawn));
        Orvane::Dictionary corrections{{key(kCEKeystoningActive), Orvane::Value(true)},
                                       {key(kCEKeystoningHorizonActive), Orvane::Value(true)},
                                       {key(kCEKeystoningHorizon), Orvane::Value(10.0)}};
        if (pincushion) {
            corrections.SetValueForKey(key(kCEDistortionActive), Orvane::Value(true));
            corrections.SetValueForKey(key(kCEDistortionType), Orvane::Value(key(kCEPincushion)));
            corrections.SetValueForKey(key(kCEDistortionIntensity), Orvane::Value(0.5));
        }
        QVERIFY(m_engine->addCEDictionaryParameters(corrections));
        QVERIFY(settle());
    }

    void expectNothingOffContent()
    {
        QVERIFY(settle());
        const QImage rendering = fullResolution();
        QVERIFY(!rendering.isNull());
        QCOMPARE(rendering.size(), m_engine->cachedSizeOfProcessedResultImage());
        QPoint first;
        const int off = offContentPixels(rendering, &first);
        QVERIFY2(off == 0, qPrintable(QStringLiteral("%1 pixels off the content in %2 x %3, the first at %4, %5")
                                          .arg(off)
                                          .arg(rendering.width())
                                          .arg(rendering.height())
                                          .arg(first.x())
                                          .arg(first.y())));
    }

    // Pixels off the content beyond a one-pixel edge: transparent ones, or,
    // where the screen has no alpha and the engine renders without it, the
    // pure black the engine paints there (the photograph has none of its own).
    static int offContentPixels(const QImage &image, QPoint *first)
    {
        const bool alpha = image.hasAlphaChannel();
        const QImage pixels = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        int count = 0;
        for (int y = 1; y < pixels.height() - 1; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
            for (int x = 1; x < pixels.width() - 1; ++x) {
                const bool off = alpha ? qAlpha(line[x]) < 255 : (line[x] & 0xffffff) == 0;
                if (off && !count++)
                    *first = QPoint(x, y);
            }
        }
        return count;
    }

    // The whole result at full resolution. When the preview is already
    // rendered at full resolution the engine makes no tile: the preview is
    // taken then.
    QImage fullResolution()
    {
        const QSize size = m_engine->cachedSizeOfProcessedResultImage();
        QSignalSpy tiles(m_engine.get(), &CProcessEngine::hiResResultImageProcessed);
        QSignalSpy previews(m_engine.get(), &CProcessEngine::loResResultImageProcessed);
        m_engine->setZoomFactor(1.0);
        m_engine->processHiResImage(false, QString(), QRect(QPoint(0, 0), size));
        if (!tiles.isEmpty() && tiles.last().at(1).toRect().isNull()) {
            QMetaObject::invokeMethod(m_engine.get(), "reprocessImageAfterChangeCEParameter");
            if (!previews.wait(60000))
                return QImage();
            tiles.clear();
        }
        QImage image;
        if (!previews.isEmpty()) {
            image = qvariant_cast<CProcessedImagePixmap>(previews.last().at(0)).toImage();
        } else {
            if (!QTest::qWaitFor([&] { return !tiles.isEmpty(); }, 120000))
                return QImage();
            image = qvariant_cast<CProcessedImagePixmap>(tiles.last().at(0)).toImage();
        }
        if (image.size() != size) {
            qWarning() << "rendering" << image.size() << "for" << size;
            return QImage();
        }
        return image;
    }

    bool settle() { return UndoWalk::settle(m_engine.get()); }

    bool m_readBack = false;
    QTemporaryDir m_dir;
    QString m_path;
    QString m_opened;
    QString m_current;
    std::unique_ptr<CProcessEngine> m_engine;
    CCorrectionModuleHost *m_host = nullptr;
    CCropCorrection *m_module = nullptr;
    CCropSettings *m_settings = nullptr;
    QPointer<CCropToolPane> m_toolPane;
    QVBoxLayout *m_layout = nullptr;
    std::unique_ptr<CBaseGraphicsScene> m_scene;
    std::unique_ptr<CBeforeAfterView> m_view;
    std::unique_ptr<QWidget> m_panes;
};

LNVO3_VIEW_TEST_MAIN(CropRealPhotoTest)
#include "tst_realPhoto.moc"
