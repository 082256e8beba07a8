#pragma once
// The OpenGL viewport of an image view, used when the application runs on
// desktop OpenGL (Qt::AA_UseDesktopOpenGL). The surface repaints when the
// view that carries it is shown, hidden or resized, and once more from the
// event loop after the viewport itself is shown. It filters exactly its
// current parent. GUI thread only.
#include <QtWidgets/QOpenGLWidget>

class QAbstractScrollArea;

class CLNOpenGLViewport : public QOpenGLWidget
{
    Q_OBJECT
public:
    explicit CLNOpenGLViewport(QWidget *parent = nullptr);
    ~CLNOpenGLViewport() override;

    // The one rule of the image views: under desktop OpenGL the view gets a
    // CLNOpenGLViewport (unless it already has one), otherwise it keeps its
    // raster viewport. Returns whether the view now has an OpenGL viewport.
    static bool installOn(QAbstractScrollArea *view);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    bool event(QEvent *event) override;
};
