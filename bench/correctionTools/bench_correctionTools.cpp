// Opens a 24 MP photograph drawn here (6000 x 4000 JPEG of DrawnPhoto.h) in the process
// engine, shows its After scene in a 1280 x 800 view with the keystoning
// tool's items, and measures:
// - drag_tick_ms (target <= 1 ms median, the tick fires every 10 ms): one
//   tick of a dragged corner that keeps to the picture: the pointer moved,
//   updatePositionByTimer (image check through the engine, the corner's two
//   lines adjusted, the pointer warped back) and the one repaint it causes
//   (what changed, through the event loop); also given without any repaint
//   (drag_move_ms) and with a synchronous repaint of the whole viewport
//   (drag_tick_full_repaint_ms);
// - undo_capture_ms (target <= 5 ms median): one undo step recorded after a
//   parameter change, with the engine and the correction-module host holding
//   six modules (two with the keystoning base's scene items) registered;
//   undo_step_bytes: the before and after states one step keeps (the history
//   has no limit).
#include "../BenchEngine.h"
#include "CBaseGraphicsScene.h"
#include "CBaseGraphicsView.h"
#include "CBaseKeystoningCorrection.h"
#include "CCorrectionItems.h"
#include "CCorrectionModuleHost.h"
#include "CEParameterKeys.h"
#include "CRectangleNode.h"
#include "CUndoController.h"
#include "DrawnPhoto.h"
#include "INodeDragPlatform.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "Singleton.h"
#include "StubModule.h"
#include "ToolItemSupport.h"
#include "ViewTestSupport.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtTest/QSignalSpy>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double kTickTargetMs = 1.0;
constexpr double kCaptureTargetMs = 5.0;

// The pointer is ours: the ticks are called here, not by a timer.
class BenchDragPlatform : public INodeDragPlatform
{
public:
    QPoint cursorPos() const override { return cursor; }
    void setCursorPos(const QPoint &globalPos) override { cursor = globalPos; }
    bool isShiftHeld() const override { return false; }
    void startDragTimer(QObject *node, int) override { active = node; }
    void stopDragTimer(QObject *node) override
    {
        if (active == node)
            active = nullptr;
    }
    bool isDragTimerActive(QObject *node) const override { return active == node; }

    QPoint cursor;
    QObject *active = nullptr;
};

// Counts the paint events of the view's viewport.
class PaintCounter : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

// A module whose state is a handful of values, as most modules' are.
class PlainModule : public StubModule<CBaseCorrectionModule>
{
    Q_OBJECT
public:
    PlainModule(const QString &key, int order) : StubModule(order), m_key(key) {}

    QByteArray serialize() override
    {
        return ToolItemSupport::writeState({{QStringLiteral("baseCorrection"), serializeBaseState()},
                         {QStringLiteral("correctionMode"), mode},
                         {QStringLiteral("intensity"), intensity},
                         {QStringLiteral("isFirstActivation"), false}});
    }
    void deserialize(const QByteArray &state, bool, const QString & = QString()) override
    {
        const QMap<QString, QVariant> map = ToolItemSupport::readState(state);
        if (map.contains(QStringLiteral("baseCorrection")))
            deserializeBaseState(map.value(QStringLiteral("baseCorrection")).toByteArray());
        mode = map.value(QStringLiteral("correctionMode"), mode).toInt();
        intensity = map.value(QStringLiteral("intensity"), intensity).toDouble();
    }
    QString key() const override { return m_key; }
    void attachToHost(ICorrectionModuleHost *) override {}

    int mode = 0;
    double intensity = 100;

private:
    QString m_key;
};

// A module with the keystoning base's After-scene items and point sets.
class KeystoningModule : public StubModule<CBaseKeystoningCorrection>
{
    Q_OBJECT
public:
    KeystoningModule(const QString &key, int order) : StubModule(order), m_key(key) {}

    QByteArray serialize() override
    {
        QMap<QString, QVariant> map{{QStringLiteral("baseCorrection"), serializeBaseState()},
                                    {QStringLiteral("keystoningCorrectionMode"), 3},
                                    {QStringLiteral("toolInUse"), true}};
        serializeSceneItems(map);
        return ToolItemSupport::writeState(map);
    }
    void deserialize(const QByteArray &state, bool, const QString & = QString()) override
    {
        const QMap<QString, QVariant> map = ToolItemSupport::readState(state);
        deserializeSceneItems(map);
        if (map.contains(QStringLiteral("baseCorrection")))
            deserializeBaseState(map.value(QStringLiteral("baseCorrection")).toByteArray());
    }
    QString key() const override { return m_key; }
    void attachToHost(ICorrectionModuleHost *) override
    {
        createSceneItems(sceneItemGroup(), m_afterSceneItems, QStringLiteral("After") + m_key);
        m_afterSceneItems->markAllItems();
    }

    CCorrectionItems *items() const { return m_afterSceneItems; }
    void store() { storeCurrentPoints(); }

public slots:
    void onMouseReleaseEvent(const CRectangleNode *, const CEdge *, QGraphicsSceneMouseEvent *) {}
    void onKeyReleaseEvent(const CRectangleNode *) {}

private:
    QString m_key;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TestApplication app(argc, argv);
    if (!Orvane::Engine::Initialize(Orvane::Engine::Configuration()))
        return 1;
    QTemporaryDir dir;
    const COrvaneImageWrapperPtr photo =
        Bench::writtenPhoto(drawnPhoto(6000, 4000), dir.filePath(QStringLiteral("photo-24mp.jpg")));
    if (!photo)
        return 1;

    int status = 0;
    {
        CProcessEngine engine;
        app.engine = &engine;
        BenchDragPlatform platform;
        CRectangleNode::setDragPlatform(&platform);

        // Destroyed in the application's order: view and scene (the main
        // window) before the host and its modules.
        auto *host = new CCorrectionModuleHost(&app);
        {
            CBaseGraphicsScene scene(false);
            CBaseGraphicsView view;
            Bench::showView(view, scene, engine, *host);

            auto *keystoning = new KeystoningModule(QStringLiteral("Keystoning"), 3);
            auto *horizon = new KeystoningModule(QStringLiteral("Horizon"), 4);
            auto *distortion = new PlainModule(QStringLiteral("Distortion"), 0);
            auto *anamorphosis = new PlainModule(QStringLiteral("Anamorphosis"), 1);
            auto *crop = new PlainModule(QStringLiteral("Crop"), 5);
            auto *tiltShift = new PlainModule(QStringLiteral("TiltShift"), 6);
            for (ICorrectionModuleInterface *module : std::initializer_list<ICorrectionModuleInterface *>{
                     distortion, anamorphosis, horizon, keystoning, tiltShift, crop})
                host->registerModule(module);

            QSignalSpy preview(&scene, &CBaseGraphicsScene::loResUpdated);
            engine.resetBeforeOpen();
            engine.openImage(photo, 1);
            if (preview.isEmpty() && !preview.wait(60000)) {
                std::fprintf(stderr, "no preview\n");
                return 1;
            }
            Bench::pause(500);
            const QRectF picture = scene.sceneRect();
            keystoning->items()->setPoints({picture.topLeft() + QPointF(600, 500),
                                            picture.bottomLeft() + QPointF(700, -500),
                                            picture.bottomRight() + QPointF(-700, -400),
                                            picture.topRight() + QPointF(-600, 450)});
            host->itemGroupFor(keystoning->key())->show();
            view.setZoom(view.fitToViewZoom());
            QCoreApplication::processEvents();

            // One drag of the left-top corner along a zig-zag inside the picture.
            CRectangleNode *node = keystoning->items()->m_leftTop;
            QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
            press.setScenePos(node->scenePos());
            press.setButton(Qt::LeftButton);
            press.setButtons(Qt::LeftButton);
            platform.cursor = view.viewport()->mapToGlobal(view.mapFromScene(node->scenePos()));
            node->startMove(&press);
            const QPointF start = node->scenePos();
            QPointF farthest = start;
            // Each tick once with the repaint the scene asks for (what changed:
            // the corner and its two lines, through the event loop) and once
            // with a repaint of the whole viewport.
            const int ticks = 200;
            std::vector<double> tickMs;
            std::vector<double> fullTickMs;
            std::vector<double> moveMs;
            QElapsedTimer timer;
            PaintCounter paints;
            view.viewport()->installEventFilter(&paints);
            int dirtyPaints = 0;
            for (int i = 0; i < 2 * ticks; ++i) {
                const bool full = i % 2;
                const QPoint step((i / 40) % 2 ? -3 : 3, (i / 100) % 2 ? -2 : 2);
                timer.start();
                platform.cursor += step;
                QMetaObject::invokeMethod(node, "updatePositionByTimer", Qt::DirectConnection);
                const qint64 moved = timer.nsecsElapsed();
                if (full) {
                    view.viewport()->repaint();
                } else {
                    // The scene's dirty items, then the view's update request.
                    const int before = paints.count;
                    QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                    dirtyPaints += paints.count - before;
                }
                const qint64 total = timer.nsecsElapsed();
                (full ? fullTickMs : tickMs).push_back(total / 1e6);
                moveMs.push_back(moved / 1e6);
                if (QLineF(start, node->scenePos()).length() > QLineF(start, farthest).length())
                    farthest = node->scenePos();
                if (full)
                    QCoreApplication::processEvents();
            }
            QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
            release.setScenePos(node->scenePos());
            release.setButton(Qt::LeftButton);
            node->finishMove(&release);
            keystoning->store();

            // Undo capture: the engine and the host registered as the main window does.
            CUndoController &undo = Singleton<CUndoController>::instance();
            undo.setApplicationInterface(&app);
            undo.registerObject(&engine);
            undo.registerObject(host);
            undo.resetUndoStack();
            undo.createUndoCommand(QStringLiteral("Open"));
            const int captures = 40;
            std::vector<double> captureMs;
            qint64 stepBytes = 0;
            for (int i = 0; i < captures; ++i) {
                engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.01 * (i + 1));
                crop->intensity = i;
                timer.start();
                undo.createUndoCommand(QStringLiteral("Slider value changed"));
                captureMs.push_back(timer.nsecsElapsed() / 1e6);
            }
            if (const auto *step = dynamic_cast<const CUndoCommand *>(
                    undo.undoStack()->command(undo.undoStack()->count() - 1))) {
                for (const QByteArray &bytes : step->previousState())
                    stepBytes += bytes.size();
                for (const QByteArray &bytes : step->currentState())
                    stepBytes += bytes.size();
            }
            const int steps = undo.undoStack()->count();

            const double tick = Bench::median(tickMs);
            const double capture = Bench::median(captureMs);
            std::printf("image 6000x4000, view 1280x800, %d ticks, %d captures (%d steps kept)\n", ticks,
                        captures, steps);
            std::printf("drag_tick_ms %.3f (target <= %.1f) %s\n", tick, kTickTargetMs,
                        tick <= kTickTargetMs ? "met" : "MISSED");
            std::printf("drag_reach_px %.0f (scene pixels the corner got from its start)\n",
                        QLineF(start, farthest).length());
            std::printf("drag_tick_paints %.2f per tick\n", double(dirtyPaints) / ticks);
            std::printf("drag_move_ms %.3f (the tick without any repaint)\n", Bench::median(moveMs));
            std::printf("drag_tick_full_repaint_ms %.3f (the whole viewport repainted instead)\n",
                        Bench::median(fullTickMs));
            std::printf("undo_capture_ms %.3f (target <= %.1f) %s\n", capture, kCaptureTargetMs,
                        capture <= kCaptureTargetMs ? "met" : "MISSED");
            std::printf("undo_step_bytes %lld\n", static_cast<long long>(stepBytes));
            // A corner that never moved or a history that kept nothing measured nothing.
            if (steps < 2 || farthest == start)
                status = 1;
        }
        delete host;
        CRectangleNode::setDragPlatform(nullptr);
        app.engine = nullptr;
    }
    Orvane::Engine::Finalize();
    return status;
}

#include "bench_correctionTools.moc"
