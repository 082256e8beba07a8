// Opens a 24 MP photograph (6000 x 4000 JPEG of a seascape drawn here, its
// horizon 3 degrees off) in the process engine with the six correction
// slots filled (horizon and volume deformation real, the others stand-ins)
// and prints medians over several rounds:
// - slider_tick_ms (target <= 5 ms): one step of the angle slider on the GUI
//   thread: the module's angle, the host's dispatch with the panes' re-sync,
//   and the engine write;
// - release_to_preview_ms (target <= 300 ms, 200 of them the engine's
//   coalescing delay): a Control-release of the line until the levelled
//   preview reaches the scene;
// - auto_horizon_ms (target <= 300 ms): the GUI-thread time of the first
//   automatic angle of a newly opened picture, and its ratio to opening the
//   picture up to its first preview (auto_horizon_to_open_ratio).
#include "../BenchEngine.h"
#include "CAnamorphosisCorrection.h"
#include "CBaseGraphicsScene.h"
#include "CBaseGraphicsView.h"
#include "CCorrectionModuleHost.h"
#include "CHorizonCorrection.h"
#include "CRectangleNode.h"
#include "ColorBubbleCESlider.h"
#include "HorizonSettings.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "StubModule.h"
#include "ViewTestSupport.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

QImage seascape()
{
    QImage image(6000, 4000, QImage::Format_RGB32);
    image.fill(QColor(120, 170, 230));
    QPainter painter(&image);
    const double slope = std::tan(3 * M_PI / 180);
    for (const auto &band : {std::make_pair(2000.0, QColor(20, 60, 110)), std::make_pair(1200.0, QColor(245, 245, 245))}) {
        QPolygonF shape;
        const double thick = band.second.red() > 200 ? 60 : 5000;
        shape << QPointF(0, band.first + 3000 * slope) << QPointF(6000, band.first - 3000 * slope)
              << QPointF(6000, band.first - 3000 * slope + thick) << QPointF(0, band.first + 3000 * slope + thick);
        painter.setPen(Qt::NoPen);
        painter.setBrush(band.second);
        painter.drawPolygon(shape);
    }
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const Bench::PrivateHome home;
    if (!home.isValid())
        return 1;
    TestApplication app(argc, argv);
    if (!Orvane::Engine::Initialize(Orvane::Engine::Configuration()))
        return 1;
    QTemporaryDir dir;
    const COrvaneImageWrapperPtr photo = Bench::writtenPhoto(seascape(), dir.filePath(QStringLiteral("sea-24mp.jpg")));
    if (!photo)
        return 1;
    {
        CProcessEngine engine;
        app.engine = &engine;
        auto *host = new CCorrectionModuleHost(&app);
        CBaseGraphicsScene scene(false);
        CBaseGraphicsView view;
        Bench::showView(view, scene, engine, *host);
        auto *horizon = new CHorizonCorrection;
        for (ICorrectionModuleInterface *module : std::initializer_list<ICorrectionModuleInterface *>{
                 new KeyOnlyModule(QStringLiteral("Distortion"), 0), new CAnamorphosisCorrection, horizon,
                 new KeyOnlyModule(QStringLiteral("Keystoning"), 3), new KeyOnlyModule(QStringLiteral("TiltShift"), 6),
                 new KeyOnlyModule(QStringLiteral("Crop"), 5)})
            host->registerModule(module);
        QWidget column;
        QWidget *pane = horizon->createSettingsWidget(&column);
        auto *slider = pane->findChild<CFloatBubbleCESlider *>(QStringLiteral("angleSlider"));

        QSignalSpy preview(&scene, &CBaseGraphicsScene::loResUpdated);
        std::vector<double> autoMs;
        std::vector<double> openMs;
        for (int round = 0; round < 3; ++round) {
            preview.clear();
            host->resetForNewImage();
            QElapsedTimer opening;
            opening.start();
            engine.resetBeforeOpen();
            engine.openImage(photo, 1);
            if (preview.isEmpty() && !preview.wait(60000)) {
                std::fprintf(stderr, "no preview\n");
                return 1;
            }
            openMs.push_back(opening.nsecsElapsed() / 1e6);
            Bench::pause(400);
            QElapsedTimer timer;
            timer.start();
            bool available = false;
            engine.getAutoValue(4, &available);
            autoMs.push_back(timer.nsecsElapsed() / 1e6);
            if (!available)
                std::fprintf(stderr, "no automatic horizon found\n");
        }

        host->processUserActionAndNotify(QStringLiteral("Horizon"), QStringLiteral("SpecificCorrectionActivated"),
                                         QStringLiteral("HorizontalCorrection"));
        Bench::pause(600);
        std::vector<double> tickMs;
        for (int step = 1; step <= 21; ++step) {
            QElapsedTimer timer;
            timer.start();
            slider->setVisualValue(step, true);
            tickMs.push_back(timer.nsecsElapsed() / 1e6);
            QCoreApplication::processEvents();
        }
        Bench::pause(600);

        std::vector<double> releaseMs;
        CRectangleNode *first = nullptr;
        CRectangleNode *second = nullptr;
        for (QGraphicsItem *item : scene.items()) {
            auto *node = dynamic_cast<CRectangleNode *>(item);
            if (node && node->name() == QLatin1String("AfterHorizonLeftTop"))
                first = node;
            if (node && node->name() == QLatin1String("AfterHorizonRightTop"))
                second = node;
        }
        if (!first || !second)
            return 1;
        for (int round = 0; round < 5; ++round) {
            const QPointF centre = scene.sceneRect().center();
            const double tilt = std::tan((round % 2 ? 2.0 : -2.0) * M_PI / 180);
            first->setPos(first->parentItem()->mapFromScene(centre + QPointF(-1500, 1500 * tilt)));
            second->setPos(second->parentItem()->mapFromScene(centre + QPointF(1500, -1500 * tilt)));
            preview.clear();
            QElapsedTimer timer;
            timer.start();
            horizon->toolItemMoved(second, nullptr, true);
            if (!preview.wait(10000))
                std::fprintf(stderr, "no levelled preview\n");
            releaseMs.push_back(timer.nsecsElapsed() / 1e6);
            Bench::pause(300);
        }

        std::printf("slider_tick_ms %.3f\n", Bench::median(tickMs));
        std::printf("release_to_preview_ms %.1f\n", Bench::median(releaseMs));
        std::printf("auto_horizon_ms %.1f\n", Bench::median(autoMs));
        // The machine's speed taken out: the automatic angle against opening
        // the same picture up to its first preview.
        std::printf("auto_horizon_to_open_ratio %.3f\n",
                    Bench::median(autoMs) / std::max(1e-3, Bench::median(openMs)));
        app.engine = nullptr;
        delete host;
    }
    Orvane::Engine::Finalize();
    return 0;
}
