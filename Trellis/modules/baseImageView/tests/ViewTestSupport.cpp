// The test doubles' meta-objects are built from this unit.
#include "ViewTestSupport.h"

#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QOpenGLWidget>

namespace ViewTest {

QImage grabWidget(QWidget *widget)
{
    // Grabbing an OpenGL widget only re-runs its paintGL; what the window
    // system shows holds what the view painted into it.
    if (!widget->findChildren<QOpenGLWidget *>().isEmpty() && widget->isVisible()) {
        const QPoint origin = widget->mapTo(widget->window(), QPoint(0, 0));
        QScreen *screen = widget->window()->windowHandle() ? widget->window()->windowHandle()->screen()
                                                           : QGuiApplication::primaryScreen();
        return screen->grabWindow(widget->window()->winId(), origin.x(), origin.y(), widget->width(), widget->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace ViewTest
