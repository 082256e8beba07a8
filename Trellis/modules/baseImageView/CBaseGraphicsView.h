#pragma once
// The zoomable view of one image scene. It keeps the zoom, asks the engine
// for a high-resolution rendering of exactly the region it shows
// (visibleRectChanged, which the window connects to the engine's
// processHiResImage), forwards mouse and wheel input as signals carrying the
// view, draws the grid overlay and the "Before"/"After" caption, and shows
// the progress label while the engine works for it.
//
// GUI thread only.
#include "IViewInterface.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QBrush>
#include <QtGui/QCursor>
#include <QtGui/QFont>
#include <QtGui/QPen>

#include <memory>

class CBaseGraphicsScene;
class CProgressLabel;
class IImageViewWindow;
class IProcessEngine;

class CBaseGraphicsView : public IViewInterface
{
    Q_OBJECT
    Q_INTERFACES(IViewInterface)
public:
    // Delay of the high-resolution timer (zoom change or scene switch), of the
    // delayed visible-rect check and of the end of processing.
    static constexpr int kHiResTimerMs = 500;
    static constexpr int kVisibleRectDelayMs = 200;
    static constexpr int kStopProcessingMs = 500;
    // Below this scale factor no high-resolution region is requested.
    static constexpr double kMinHiResFactor = 0.05;

    explicit CBaseGraphicsView(QWidget *parent = nullptr);
    ~CBaseGraphicsView() override;

    // IViewInterface
    double fitToViewZoom() override;
    double zoom() const override { return m_scaleFactor * 100.0; }
    void setZoom(double percent) override;
    bool isViewVisible() const override { return isVisible(); }
    bool isBeforeView() const override { return m_isBeforeView; }
    void setScrollRatios(double h, double v) override;
    void scrollRatios(double *h, double *v) const override;
    void scrollBy(int dx, int dy) override;
    void setViewCursor(const QCursor &cursor, int durationMs) override;
    bool isSliderItemAt(const QPoint &viewPos) const override;
    void setHiResUpdatesFrozen(bool frozen) override;
    IViewInterface *otherVisibleView() const override;
    const QRectF &visibleSceneRect() const override { return m_visibleSceneRect; }
    QGraphicsView *graphicsView() override { return this; }

    // Installs a scene. A loupe of the old scene is closed; its position in
    // view coordinates goes to loupeViewPos when given. Returns whether a
    // loupe was closed.
    bool attachScene(CBaseGraphicsScene *newScene, QPoint *loupeViewPos = nullptr);
    CBaseGraphicsScene *imageScene() const;

    void setProcessEngine(IProcessEngine *engine);
    // Null once the engine is gone.
    IProcessEngine *processEngine() const;
    void setOwningWindow(IImageViewWindow *window) { m_window = window; }
    IImageViewWindow *owningWindow() const { return m_window; }
    void setShowCaption(bool show);
    bool showsCaption() const { return m_showCaption; }
    QString viewId() const { return m_viewId; }
    QRect visibleImageRect() const { return m_visibleImageRect; }
    bool isProcessing() const { return m_processing; }
    bool isHiResUpdatesFrozen() const { return m_frozen; }
    int gridStep() const { return m_gridStep; }
    bool isGridShown() const { return m_gridPixmap != nullptr; }
    bool isGridSuppressed() const { return m_gridSuppressed; }
    double scaleFactor() const { return m_scaleFactor; }
    CProgressLabel *progressLabel() const { return m_progressLabel; }
    bool usesOpenGLViewport() const;

    // The window closed the image: no pending request, no grid until the next rendering.
    void resetForClosedImage();

signals:
    void fitToViewZoomIsChanged(IViewInterface *view);
    void viewActivityChanged(IViewInterface *view);
    void zoomIn(IViewInterface *view, QPoint mousePoint);
    void zoomOut(IViewInterface *view, QPoint mousePoint);
    void mouseMoveWithButtonsPressedSignal(QMouseEvent *mEvent, IViewInterface *view);
    void mousePressSignal(QMouseEvent *mEvent, IViewInterface *view);
    void mouseReleaseSignal(QMouseEvent *mEvent, IViewInterface *view);
    void mouseDoubleClickSignal(QMouseEvent *mEvent, IViewInterface *view);
    void updateCenters(IViewInterface *pView, QSizeF &offset, QPointF &beforeMousePoint, QPointF &afterMousePoint,
                       bool isUpdateViewPosition);
    // Emitted on the view by scene items that want the views centred on a point.
    void moveCentersToPointOfScene(IViewInterface *pView, QPointF beforeMousePoint);
    void visibleRectChanged(bool isInitial, QString viewID, QRect rect);
    void mouseEnteredOnView(bool isBefore);
    void mouseLeavedFromView();
    void mouseOnScenePoint(QPointF point, bool beforeScene, bool isMousePresseed);
    void mouseLeaveScene();
    // The new scale factor, not the percentage.
    void zoomFactorChanged(double f);

public slots:
    void updateHiResRegion(bool force);
    void updateHiResRegion() { updateHiResRegion(false); }
    void onProcessingStarted();
    void onProcessingFinished();
    void showGridOverlay(bool bShow);
    void reloadGridOverlayParams();

protected slots:
    virtual void onSceneRectChanged(QRectF rect);
    virtual void onVisibleRectChanged(bool isDelayedRender);
    void onVisibleRectChanged() { onVisibleRectChanged(false); }
    void onVisibleRectTimer();

protected:
    virtual void showProcessingProgress();
    virtual void hideProcessingProgress();

    void setBeforeView(bool before) { m_isBeforeView = before; }
    void resetVisibleImageRect() { m_visibleImageRect = QRect(); }
    void restartHiResTimer() { m_hiResTimer.start(); }

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void setupViewport(QWidget *viewport) override;

private slots:
    void onStopImageProcessingTimer();
    void onChangeCursorTimer();

private:
    // The topmost item under a view point that is not one of the scene's own layers.
    QGraphicsItem *itemUnder(const QPoint &viewPos) const;
    void paintGrid(QPainter &painter);
    void paintCaption(QPainter &painter);

    IProcessEngine *m_engine = nullptr;
    QPointer<QObject> m_engineObject;
    bool m_processing = false;
    QTimer m_hiResTimer;
    QRect m_visibleImageRect;
    bool m_frozen = false;
    bool m_requestPending = false;
    IImageViewWindow *m_window = nullptr;
    bool m_showCaption = false;
    QPen m_captionPen;
    QBrush m_captionBrush;
    QFont m_captionFont;
    int m_gridStep = 50;
    CProgressLabel *m_progressLabel = nullptr;
    bool m_isBeforeView = true;
    QString m_viewId;
    QRectF m_visibleSceneRect{0, 0, 0, 0};
    QTimer m_visibleRectTimer;
    QTimer m_stopProcessingTimer;
    QTimer m_cursorTimer;
    double m_scaleFactor = 1.0;
    bool m_gridSuppressed = false;
    double m_fitZoom = 100.0;
    std::unique_ptr<QPixmap> m_gridPixmap;
    QCursor m_savedCursor;
};
