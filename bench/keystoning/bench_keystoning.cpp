// Opens a 24 MP façade drawn here (6000 x 4000 JPEG, vertical edges that
// converge upwards) in the process engine under the keystoning module and
// the correction-module host, and prints medians over several rounds:
// - release_to_preview_ms (target <= 300 ms, of which 200 ms is the engine's
//   coalescing delay): a Control-release of a vertical-tool node until the
//   corrected low-resolution preview arrives;
// - auto_answer_ms (target <= 300 ms): the GUI-thread time of a first
//   isAutoModeAvailable on a freshly opened picture.
#include "../BenchEngine.h"
#include "CBaseGraphicsScene.h"
#include "CBeforeAfterView.h"
#include "CCorrectionItems.h"
#include "CCorrectionModuleHost.h"
#include "CKeystoningCorrection.h"
#include "CRectangleNode.h"
#include "ICorrectionModuleInterface.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "ViewTestSupport.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Both counts are odd, so a full set of rounds has a single middle time as its median.
constexpr int kRounds = 7;
constexpr int kAutoRounds = 5;
constexpr double kReleaseTargetMs = 300.0;
constexpr double kAutoTargetMs = 300.0;

// Draws five edges that lean towards the middle as they rise, crossed by four level lines.
// Positions and pen width scale with the arguments, so another size of the same proportions shows
// the same façade.
QImage drawnFacade(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(205, 200, 190));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(30, 30, 35), w / 240.0));
    for (int i = 1; i <= 5; ++i) {
        // At w = 6000 the feet stand from x = 1560 to 5400. Each top keeps 0.7 of its foot's
        // distance from the middle: 1560 is 1440 left of 3000, so its top is 1008 left of it, at
        // 1992, while 5400 goes to 4680.
        const double bottom = w * (0.1 + 0.16 * i);
        const double top = w / 2 + (bottom - w / 2) * 0.7;
        painter.drawLine(QPointF(top, h * 0.1), QPointF(bottom, h * 0.9));
    }
    for (int i = 1; i <= 4; ++i)
        painter.drawLine(QPointF(w * 0.3, h * 0.18 * i), QPointF(w * 0.7, h * 0.18 * i));
    return image;
}

// Returns true once the first preview has reached the scene and the engine is idle, so a caller's
// timing starts with no rendering left over. Returns false when the open is refused or either wait
// passes 60 s.
bool openAndWait(CProcessEngine &engine, CCorrectionModuleHost &host, CBaseGraphicsScene &scene,
                 const COrvaneImageWrapperPtr &photo)
{
    // Must exist before the open, so that a preview emitted during openImage is recorded. The
    // isEmpty() test then skips wait(), which reports only signals that come after it starts.
    QSignalSpy preview(&scene, &CBaseGraphicsScene::loResUpdated);
    engine.resetBeforeOpen();
    if (!engine.openImage(photo, 1))
        return false;
    host.resetForNewImage();
    if (preview.isEmpty() && !preview.wait(60000))
        return false;
    return QTest::qWaitFor([&] { return !engine.isProcessingActive() && !engine.hasTasksForProcessing(); }, 60000);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is built, so this has to come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    if (!Orvane::Engine::Initialize(Orvane::Engine::Configuration()))
        return 1;
    qRegisterMetaType<QVector<QPointF>>("ToolPoints");
    qRegisterMetaTypeStreamOperators<QVector<QPointF>>("ToolPoints");
    QTemporaryDir dir;
    const COrvaneImageWrapperPtr photo =
        Bench::writtenPhoto(drawnFacade(6000, 4000), dir.filePath(QStringLiteral("facade-24mp.jpg")));
    if (!photo)
        return 1;

    // Becomes 1 when an automatic answer is negative or a corrected preview does not come. A
    // missed time target is only printed and leaves the exit code alone.
    int status = 0;
    {
        // The enclosing block ends the engine object's life before Engine::Finalize() runs.
        CProcessEngine engine;
        app.engine = &engine;
        auto *host = new CCorrectionModuleHost;
        auto *items = new CCorrectionItems;
        auto *module = new CKeystoningCorrection(items);
        {
            // The view is handed the host's pointer, so view and scene live in an inner block that
            // closes before the host is deleted.
            CBaseGraphicsScene scene(false);
            CBeforeAfterView view;
            view.setCorrectionModuleHost(host);
            Bench::showView(view, scene, engine, *host);
            host->registerModule(module);

            std::vector<double> autoMs;
            for (int round = 0; round < kAutoRounds; ++round) {
                // Reopening the photograph each round makes the next answer a first one again. The
                // timer starts only afterwards, which keeps decoding and the first rendering out
                // of the figure.
                if (!openAndWait(engine, *host, scene, photo)) {
                    std::fprintf(stderr, "no preview\n");
                    return 1;
                }
                QElapsedTimer timer;
                timer.start();
                const bool available = module->isAutoModeAvailable(1);
                autoMs.push_back(timer.nsecsElapsed() / 1e6);
                if (!available)
                    status = 1;
            }

            host->processUserActionAndNotify(QStringLiteral("Keystoning"),
                                             UserActivity::specificCorrectionActivated(),
                                             QStringLiteral("VerticalCorrection"));
            QTest::qWaitFor([&] { return !engine.isProcessingActive() && !engine.hasTasksForProcessing(); }, 60000);
            // Four times the coalescing delay, so that a late preview from switching the tool on
            // is not taken for the first release's.
            QTest::qWait(800);
            std::vector<double> releaseMs;
            for (int round = 0; round < kRounds; ++round) {
                CRectangleNode *node = items->m_leftTop;
                // The shift alternates between +8 and -8, so every release follows a real move
                // while the moves do not add up: seven rounds sum to +8.
                node->setPos(node->pos() + QPointF(round % 2 ? -8 : 8, 0));
                QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseRelease);
                event.setWidget(view.viewport());
                event.setModifiers(Qt::ControlModifier);
                QSignalSpy preview(&scene, &CBaseGraphicsScene::loResUpdated);
                QElapsedTimer timer;
                timer.start();
                // The call must be direct: the event lives on this stack and is passed by pointer,
                // so a queued call would outlive it. The handler's own running time is therefore
                // part of the measured time.
                QMetaObject::invokeMethod(module, "onMouseReleaseEvent", Qt::DirectConnection,
                                          Q_ARG(const CRectangleNode *, node), Q_ARG(const CEdge *, nullptr),
                                          Q_ARG(QGraphicsSceneMouseEvent *, &event));
                // Stops at the first missing preview but keeps the earlier times; the number of
                // releases printed below shows how many rounds the median rests on.
                if (!preview.wait(60000)) {
                    std::fprintf(stderr, "no corrected preview\n");
                    status = 1;
                    break;
                }
                releaseMs.push_back(timer.nsecsElapsed() / 1e6);
                // Runs after the time is taken, so the remaining work of this release is not
                // measured here and does not spill into the next round.
                QTest::qWaitFor([&] { return !engine.isProcessingActive() && !engine.hasTasksForProcessing(); },
                                60000);
                QTest::qWait(800);
            }

            const double release = Bench::median(releaseMs);
            const double answer = Bench::median(autoMs);
            std::printf("image 6000x4000, view 1280x800, %d releases, %d first answers\n", int(releaseMs.size()),
                        int(autoMs.size()));
            std::printf("release_to_preview_ms %.1f (target <= %.0f) %s\n", release, kReleaseTargetMs,
                        release <= kReleaseTargetMs ? "met" : "MISSED");
            std::printf("auto_answer_ms %.1f (target <= %.0f) %s\n", answer, kAutoTargetMs,
                        answer <= kAutoTargetMs ? "met" : "MISSED");
        }
        delete host;
        app.engine = nullptr;
    }
    Orvane::Engine::Finalize();
    return status;
}
