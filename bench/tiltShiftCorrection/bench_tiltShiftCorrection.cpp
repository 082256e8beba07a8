// Shows a 24 MP picture (6000 x 4000, drawn as DrawnPhoto.h does) in a
// 1280 x 800 view with the tilt-shift tool and measures one drag step of the
// top breadth line and of the centre handle: the move event and the
// synchronous repaint of the viewport it causes (target <= 16 ms, one 60 Hz
// frame), at 100 % and 400 %. Prints the median and the slowest step.
#include "DrawnPhoto.h"
#include "TiltShiftCorrection.h"
#include "TiltShiftItemGroup.h"
#include "TiltShiftLineItem.h"
#include "TiltShiftTestSupport.h"
#include "ZoomController.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QGraphicsPixmapItem>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
void send(QGraphicsScene &scene, QEvent::Type type, const QPointF &p, Qt::MouseButtons buttons)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(p);
    event.setScreenPos(p.toPoint());
    event.setButton(Qt::LeftButton);
    event.setButtons(buttons);
    QCoreApplication::sendEvent(&scene, &event);
}

// Steps of a drag starting at `start` (in group coordinates) going down and up.
void measure(const char *name, double zoom, QGraphicsView &view, SceneHost &host, const QPointF &start)
{
    std::vector<double> ms;
    send(host.scene, QEvent::GraphicsSceneMousePress, start, Qt::LeftButton);
    send(host.scene, QEvent::GraphicsSceneMouseMove, start, Qt::LeftButton);
    QElapsedTimer timer;
    for (int i = 1; i <= 120; ++i) {
        const QPointF p = start + QPointF(0, (i % 40 < 20 ? i % 20 : 20 - i % 20) * 3.0);
        timer.start();
        send(host.scene, QEvent::GraphicsSceneMouseMove, p, Qt::LeftButton);
        view.viewport()->repaint();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    send(host.scene, QEvent::GraphicsSceneMouseRelease, start, Qt::NoButton);
    std::sort(ms.begin(), ms.end());
    std::printf("%s at %.0f %%: median %.2f ms, slowest %.2f ms per step (target <= 16 ms)\n", name, zoom,
                ms[ms.size() / 2], ms.back());
}
} // namespace

int main(int argc, char **argv)
{
    TestApplication app(argc, argv);
    ParameterEngine engine;
    engine.resultSize = QSize(6000, 4000);
    SceneHost host;
    host.engine = &engine;
    host.scene.setSceneRect(0, 0, 6000, 4000);
    auto *picture = new QGraphicsPixmapItem(QPixmap::fromImage(drawnPhoto(6000, 4000)));
    picture->setZValue(-1);
    host.scene.addItem(picture);
    CTiltShiftCorrection module;
    host.current = &module;
    module.setCorrectionModuleHost(&host);
    module.setEnabled(true, {});

    QGraphicsView view(&host.scene);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.resize(1280, 800);
    view.show();
    QCoreApplication::processEvents();

    for (double zoom : {100.0, 400.0}) {
        view.resetTransform();
        view.scale(zoom / 100, zoom / 100);
        emit CZoomController::instance().zoomChanged(zoom, true);
        CTiltShiftItemGroup *group = module.itemGroup();
        const QPointF centre = group->m_centerHandle->pos();
        view.centerOn(centre / (zoom / 100));
        QCoreApplication::processEvents();
        // Scene events carry group coordinates here: the group ignores the
        // view's transformations and the events come without a widget.
        const QRectF band = group->m_topBreadthLine->rect();
        measure("breadth line drag", zoom, view, host, QPointF(centre.x() - 200, band.center().y()));
        measure("band move", zoom, view, host, centre);
        module.resetModule(true);
    }
    return 0;
}
