// Opens a 24 MP picture (6000 x 4000 JPEG, drawn as DrawnPhoto.h does) in the
// process engine with a 10 degree horizon and a manual pincushion, opens the
// manual crop with "Constrain to image" on, and prints the time of one step
// on the GUI thread, each with the engine's synchronous point conversions:
// - drag_step_ms: a handle moved (the handle drag, its image test and the
//   relayout of the rectangle, handles, mask and label);
// - move_step_ms: the whole rectangle moved.
// Median and slowest over many steps; target: median <= 2 ms, none above 8 ms.
// Also first_inverse_conversion_ms: the engine's first conversion into the
// result after the corrections changed, which is slower than the others and
// would otherwise land in one of the steps.
// Runs in a temporary HOME, so the user's settings are never touched.
#include "../BenchEngine.h"
#include "CBaseGraphicsScene.h"
#include "CBaseGraphicsView.h"
#include "CCorrectionModuleHost.h"
#include "CEParameterKeys.h"
#include "CropCorrection.h"
#include "CropGraphicsItems.h"
#include "CropGraphicsRect.h"
#include "DrawnPhoto.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "ViewTestSupport.h"

#include <ICorrectionModuleInterface.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

void settle(CProcessEngine &engine)
{
    for (int round = 0; round < 600; ++round) {
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
        if (round > 3 && !engine.isProcessingActive() && !engine.hasTasksForProcessing())
            return;
    }
}

// The median and the slowest step, each also as a share of its target.
void report(const char *name, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const double median = values.empty() ? 0 : values[values.size() / 2];
    const double slowest = values.empty() ? 0 : values.back();
    std::printf("%s median %.3f (%.2f of 2 ms) slowest %.3f (%.2f of 8 ms), %zu steps\n", name, median,
                median / 2, slowest, slowest / 8, values.size());
}

} // namespace

int main(int argc, char **argv)
{
    const Bench::PrivateHome home;
    if (!home.isValid())
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    if (!Orvane::Engine::Initialize(Orvane::Engine::Configuration()))
        return 1;
    const COrvaneImageWrapperPtr photo =
        Bench::writtenPhoto(drawnPhoto(6000, 4000), home.filePath(QStringLiteral("drawn-24mp.jpg")));
    if (!photo)
        return 1;
    int status = 0;
    {
        CProcessEngine engine;
        app.engine = &engine;
        auto *host = new CCorrectionModuleHost(&app);
        CBaseGraphicsScene scene(false);
        CBaseGraphicsView view;
        Bench::showView(view, scene, engine, *host);
        auto *crop = new CCropCorrection;
        host->registerModule(crop);

        QSignalSpy previews(&scene, &CBaseGraphicsScene::loResUpdated);
        engine.resetBeforeOpen();
        engine.openImage(photo, 1);
        host->resetForNewImage();
        if (previews.isEmpty() && !previews.wait(120000)) {
            std::fprintf(stderr, "no preview\n");
            return 1;
        }
        settle(engine);
        const auto key = [](const CCEDualString &k) { return k.toStdString(); };
        engine.addCEDictionaryParameters({{key(kCEKeystoningActive), Orvane::Value(true)},
                                          {key(kCEKeystoningHorizonActive), Orvane::Value(true)},
                                          {key(kCEKeystoningHorizon), Orvane::Value(10.0)},
                                          {key(kCEDistortionActive), Orvane::Value(true)},
                                          {key(kCEDistortionType), Orvane::Value(key(kCEPincushion))},
                                          {key(kCEDistortionIntensity), Orvane::Value(0.5)}});
        settle(engine);
        const QString cropId = crop->key();
        host->processUserActionAndNotify(cropId, UserActivity::additionalControlTouched(), CropMode::constrainToImage());
        host->processUserActionAndNotify(cropId, UserActivity::specificCorrectionActivated(), CropMode::manualCrop());
        settle(engine);
        host->processUserActionAndNotify(cropId, UserActivity::additionalControlTouched(), QStringLiteral("-1"));
        settle(engine);
        CCropGraphicsRect *rect = crop->cropGraphicsRect();
        if (!rect || crop->cropType() != CCropCorrection::ManualCrop || !crop->constrainToImage()
            || !rect->isCropRectInsideImage()) {
            std::fprintf(stderr, "the constrained manual crop did not open: type %d, constrained %d, inside %d\n",
                         crop->cropType(), int(crop->constrainToImage()), rect ? int(rect->isCropRectInsideImage()) : -1);
            status = 1;
        } else {
            rect->setCropRect(QRectF(0.3, 0.3, 0.4, 0.4));
            CCropPoint *handle = nullptr;
            for (CCropPoint *point : rect->cropPoints())
                if (point->name() == QLatin1String("CropRightBottom"))
                    handle = point;
            const QSizeF size = scene.sceneRect().size();
            // The engine's first conversion into the result after a change of
            // the corrections is a cold one; it is reported on its own.
            {
                QElapsedTimer timer;
                timer.start();
                engine.convertPoints({QPointF(10, 10)}, InitialToAfter);
                std::printf("first_inverse_conversion_ms %.3f\n", timer.nsecsElapsed() / 1e6);
            }
            std::vector<double> dragMs, moveMs;
            // Out towards the corner and back, past the content on the way out.
            for (int step = 0; step < 200; ++step) {
                const double t = step < 100 ? step / 100.0 : (200 - step) / 100.0;
                const QPointF p(size.width() * (0.72 + 0.35 * t), size.height() * (0.72 + 0.35 * t));
                QElapsedTimer timer;
                timer.start();
                rect->onPointPosWillChanged(handle, p, p);
                dragMs.push_back(timer.nsecsElapsed() / 1e6);
                QCoreApplication::processEvents();
            }
            for (int step = 0; step < 200; ++step) {
                const double angle = step * 2 * M_PI / 50;
                const QPointF centre(size.width() * 0.3, size.height() * 0.3);
                const QPointF p = centre + QPointF(std::cos(angle), std::sin(angle)) * size.width() * 0.25;
                QElapsedTimer timer;
                timer.start();
                rect->onMainRectPosChanged(p);
                moveMs.push_back(timer.nsecsElapsed() / 1e6);
                QCoreApplication::processEvents();
            }
            if (!rect->isCropRectInsideImage()) {
                std::fprintf(stderr, "the rectangle left the content\n");
                status = 1;
            }
            report("drag_step_ms", dragMs);
            report("move_step_ms", moveMs);
        }
        app.engine = nullptr;
        delete host;
    }
    Orvane::Engine::Finalize();
    return status;
}
