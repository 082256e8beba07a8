#pragma once
// Dragging the image inside the image views with the left button. The pressed
// view keeps the grabbed image point under the pointer; every other
// registered view follows so that its centre shows the image point matching
// the dragged view's centre, converted between the before and the after image
// through the current correction. High-resolution requests are held back
// during a drag; every pan step records each view's scroll ratios in the
// position controller, which applies them again 500 ms after the last step.
//
// Views and the process engine are not owned; a destroyed view is dropped.
// GUI thread only.
#include <Singleton.h>

#include <QtCore/QObject>
#include <QtCore/QPointF>

#include <memory>

class IProcessEngine;
class IViewInterface;
class QKeyEvent;
class QMouseEvent;

class CHandTool : public QObject, public Singleton<CHandTool>
{
    Q_OBJECT
public:
    // Public for Singleton<CHandTool>; the program uses instance().
    CHandTool();
    ~CHandTool() override;

    // Connects the view's mouse signals; a view registered twice is handled twice.
    void registerView(IViewInterface *view);
    bool isActive() const;
    // While blocked, presses are ignored.
    void setBlocked(bool blocked);
    // Only the first engine is kept.
    void setProcessEngine(IProcessEngine *engine);

public slots:
    // Switches the tool on.
    void onHandTool();
    // Switches the tool off.
    void onFastPreview();
    // The space bar as a temporary hand tool.
    void onSpacebarEvent(const QKeyEvent *kEvent, bool insideTool);
    void onMouseMoveEvent(QMouseEvent *mEvent, IViewInterface *view);
    void onMouseButtonPressEvent(QMouseEvent *mEvent, IViewInterface *view);
    void onMouseButtonReleaseEvent(QMouseEvent *mEvent, IViewInterface *view);
    void onMouseDoubleClickEvent(QMouseEvent *mEvent, IViewInterface *view);
    // Centres every view on a point of the sending view's scene; works whether the tool is on or off.
    void onMoveCentersToPointOfScene(IViewInterface *view, QPointF pointPos);

private slots:
    void onZoomChanged();

private:
    class Private;
    std::unique_ptr<Private> d;
};
