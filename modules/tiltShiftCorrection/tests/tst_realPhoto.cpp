// The miniature effect on the sample photograph "Path" with the real process
// engine, the host, the undo controller and an After view: the engine keys,
// a sharp band over a blurred surrounding, the blur shapes, and screenshots
// of the tool and its panes for a person to look at.
#include "AppStyleSheets.h"
#include "CBaseGraphicsScene.h"
#include "CBeforeAfterView.h"
#include "CCorrectionModuleHost.h"
#include "CUndoController.h"
#include "HiDpiPaletteToolButton.h"
#include "IconViewer.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "StyledComboBox.h"
#include "TiltShiftCorrection.h"
#include "TiltShiftItemGroup.h"
#include "TiltShiftSettings.h"
#include "ViewTestSupport.h"
#include "ZoomController.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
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
        m_path = QDir(qEnvironmentVariable("LNVO3_BUILD_DIR", QDir::currentPath()))
                     .filePath(QStringLiteral("share/lnvo3/samples/Path.jpg"));
        if (!QFileInfo::exists(m_path))
            QSKIP("The sample photographs are not in the build tree");

        m_engine = std::make_unique<CProcessEngine>();
        TestApplication::instance()->engine = m_engine.get();
        m_host = new CCorrectionModuleHost;
        m_module = new CTiltShiftCorrection;
        m_scene = std::make_unique<CBaseGraphicsScene>(false);
        m_view = std::make_unique<CBeforeAfterView>();
        m_view->attachScene(m_scene.get());
        m_view->setProcessEngine(m_engine.get());
        m_view->setCorrectionModuleHost(m_host);
        connect(m_view.get(), &CBaseGraphicsView::visibleRectChanged, m_engine.get(),
                &CProcessEngine::processHiResImage);
        connect(m_view.get(), &CBaseGraphicsView::zoomFactorChanged, m_engine.get(), &CProcessEngine::setZoomFactor);
        CZoomController::instance().setProcessEngine(m_engine.get());
        CZoomController::instance().registerView(m_view.get(), CZoomController::PrimaryView);
        m_view->resize(1000, 680);
        m_view->show();
        m_host->setAfterScene(m_scene.get());
        m_host->registerModule(m_module);
        CUndoController &undo = CUndoController::instance();
        undo.setApplicationInterface(TestApplication::instance());
        undo.registerObject(m_engine.get());
        undo.registerObject(m_host);

        m_panes = std::make_unique<QWidget>();
        m_panes->setObjectName(QStringLiteral("settingsColumn"));
        auto *layout = new QVBoxLayout(m_panes.get());
        m_settings = static_cast<CTiltShiftSettings *>(m_module->createSettingsWidget(m_panes.get()));
        layout->addWidget(m_settings);
        m_toolPane = m_module->createToolPane(m_panes.get());
        layout->addWidget(m_toolPane);
        m_panes->resize(740, 240);
        m_panes->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));

        QString error;
        const COrvaneImageWrapperPtr photo(
            COrvaneImageWrapper::openFile(m_path, 0, COrvaneImageWrapper::kLevelFull, -1, nullptr, &error));
        QVERIFY2(photo, qPrintable(error));
        QSignalSpy previews(m_scene.get(), &CBaseGraphicsScene::loResUpdated);
        m_engine->resetBeforeOpen();
        QVERIFY(m_engine->openImage(photo, 1));
        m_host->resetForNewImage();
        QVERIFY(previews.count() > 0 || previews.wait(60000));
        m_view->setZoom(m_view->fitToViewZoom());
        undo.resetUndoStack();
        undo.createUndoCommand(QStringLiteral("baseline"));
        QVERIFY(settle());
        m_plain = rendered();
        QVERIFY(!m_plain.isNull());
    }

    void cleanupTestCase()
    {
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
            zoomer.onZoomDefault();
            while (zoomer.zoom() > zoom)
                zoomer.onZoomOut(m_view.get(), m_view->viewport()->rect().center());
            QCOMPARE(zoomer.zoom(), zoom);
            QCOMPARE(m_module->itemGroup()->zoom(), zoom);
            m_view->setScrollRatios(0.5, 0.5);
            QVERIFY(settle());
            QTest::qWait(300);
            const QString name = QStringLiteral("tiltshift-tool-%1.png").arg(int(zoom));
            QVERIFY(ViewTest::grabWidget(m_view.get()).save(ViewTest::screenshotPath(name)));
        }
        const QIcon icon = static_cast<TiltShiftToolPane *>(m_toolPane)->correctionIcon()->icon();
        QVERIFY(!icon.pixmap(24, 24).isNull());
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
    bool settle()
    {
        const auto idle = [this] { return !m_engine->isProcessingActive() && !m_engine->hasTasksForProcessing(); };
        for (int round = 0; round < 100; ++round) {
            if (!QTest::qWaitFor(idle, 60000))
                return false;
            QTest::qWait(300);
            if (idle())
                return true;
        }
        return false;
    }

    QImage rendered()
    {
        const QString path = m_dir.filePath(QStringLiteral("result.jpg"));
        if (!m_engine->saveOpenedFileSync(path, 100, false, true, Orvane::kFileFormatJPEG))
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
    QWidget *m_toolPane = nullptr;
    std::unique_ptr<CBaseGraphicsScene> m_scene;
    std::unique_ptr<CBeforeAfterView> m_view;
    std::unique_ptr<QWidget> m_panes;
};

LNVO3_VIEW_TEST_MAIN(TiltShiftRealPhotoTest)
#include "tst_realPhoto.moc"
