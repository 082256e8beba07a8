#pragma once
// Test doubles and helpers for the zoom and panning tests: real image views
// on real image scenes filled with a drawn preview, and an engine double
// whose before/after conversion is a plain shift.
#include <CBaseGraphicsScene.h>
#include <CBaseGraphicsView.h>
#include <IProcessEngine.h>
#include <ProcessEngineTypes.h>
#include <ViewTestSupport.h>

#include <QtGui/QImage>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>
#include <QtTest/QtTest>

#include <memory>

namespace NavigationTest {

// before = after + shift; the crop rectangle is reported as set.
using ShiftEngine = FakeEngine;

// A view of the result image; the base view shows the initial image.
class AfterView : public CBaseGraphicsView
{
public:
    AfterView() { setBeforeView(false); }
};

// A scene whose preview of `size` arrived as the engine delivers it.
inline std::unique_ptr<CBaseGraphicsScene> filledScene(bool initial, const QSize &size)
{
    std::unique_ptr<CBaseGraphicsScene> scene(new CBaseGraphicsScene(initial));
    QImage image(size / 10, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QLinearGradient(0, 0, image.width(), image.height()));
    painter.end();
    scene->changeSceneSize(size);
    QMetaObject::invokeMethod(scene.get(), "onLoResImageProcessed", Qt::DirectConnection,
                              Q_ARG(CProcessedImagePixmap, CProcessedImagePixmap(QPixmap::fromImage(image), size)));
    return scene;
}

// A shown view of `scene`.
inline void showView(CBaseGraphicsView *view, CBaseGraphicsScene *scene, const QSize &size,
                     IProcessEngine *engine = nullptr)
{
    view->setProcessEngine(engine);
    view->attachScene(scene);
    view->resize(size);
    view->show();
    QVERIFY(QTest::qWaitForWindowExposed(view));
}

// The scene point shown at a viewport point, unrounded.
inline QPointF sceneAt(const QGraphicsView *view, const QPointF &viewportPoint)
{
    return view->viewportTransform().inverted().map(viewportPoint);
}

// Where a scene point is shown in the viewport, unrounded.
inline QPointF shownAt(const QGraphicsView *view, const QPointF &scenePoint)
{
    return view->viewportTransform().map(scenePoint);
}

inline void sendMouse(QGraphicsView *view, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    ViewTest::sendMouse(view->viewport(), type, pos, button, buttons);
}

// A wheel turn of a real mouse at a viewport point.
inline void sendWheel(QGraphicsView *view, const QPoint &pos, int delta)
{
    ViewTest::sendWheel(view->viewport(), pos, QPoint(0, delta));
}

inline bool sameCursorImage(const QCursor &cursor, const char *resource)
{
    return cursor.shape() == Qt::BitmapCursor
        && cursor.pixmap().toImage() == QPixmap(QString::fromLatin1(resource)).toImage();
}

} // namespace NavigationTest
