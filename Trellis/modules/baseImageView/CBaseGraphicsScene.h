#pragma once
// The scene holding one version of the open image, the initial or the result
// one: the engine's low-resolution preview of the whole image, the
// high-resolution tile of the region a view asked for and, on the result
// scene only, the loupe that follows a dragged node. Its scene rectangle
// follows the image size the engine announces.
//
// GUI thread only; the engine's results arrive as queued signals.
#include "ISceneInterface.h"
#include "ProcessEngineTypes.h"

#include <QtCore/QPointer>
#include <QtCore/QRect>

#include <memory>

class CGraphicsPixmapItem;
class CLoupeGraphicsItem;
class ILoupeNode;
class IProcessEngine;
class LoupeLayerGroup;
class QGraphicsItemGroup;
class QGraphicsSceneMouseEvent;

class CBaseGraphicsScene : public ISceneInterface
{
    Q_OBJECT
public:
    // Connects to the engine of the running application.
    explicit CBaseGraphicsScene(bool isInitialScene, QObject *parent = nullptr);
    ~CBaseGraphicsScene() override;

    bool isEmpty() const override;
    bool isInitialScene() const override { return m_isInitial; }
    bool hasImageRect() const override { return m_sceneRectSet; }
    QGraphicsScene *scene() override { return this; }

    // The window closes the image: loupe, pixmaps, focus and scene rectangle go.
    void clearImage();

    // A view of this scene asked the engine for a high-resolution tile. A tile
    // that arrives after a newer preview than the one shown at its request was
    // rendered with older parameters and is dropped.
    void noteHiResRequested();

    CGraphicsPixmapItem *loResItem() const { return m_loResItem; }
    CGraphicsPixmapItem *hiResItem() const { return m_hiResItem; }
    CLoupeGraphicsItem *loupe() const { return m_loupe; }
    LoupeLayerGroup *loupeLayer() const { return m_loupeLayer; }
    QGraphicsItemGroup *itemGroup() const { return m_itemGroup; }
    QSize sceneSize() const { return m_sceneSize; }
    bool isLoupeAllowed() const { return m_loupeAllowed; }
    double loupeZoomFactor() const { return m_loupeZoomFactor; }
    // Null once the engine is gone.
    IProcessEngine *processEngine() const;

signals:
    void loupeAttached();
    // For listeners; the scene itself never emits it.
    void loupeClosed();
    void loResUpdated();
    // Carries the loupe's scale multiplier ("loupeScaleMul"), not the view zoom.
    void loupeZoomFactorChanged(double zoom);
    void hovered(bool);
    void sceneMousePressEvent(QGraphicsSceneMouseEvent *mouseEvent);
    void sceneMouseReleaseEvent(QGraphicsSceneMouseEvent *mouseEvent);
    void sceneMouseMoveEventWithButtonsPressed(QGraphicsSceneMouseEvent *mouseEvent);

public slots:
    void changeSceneSize(QSize size);
    // Removes the loupe; stores its scene position first when asked. False without a loupe.
    bool closeLoupe(QPointF *ptScenePos);
    bool closeLoupe();
    void setLoupeZoomFactor(double f);
    void attachLoupe(const ILoupeNode *pTo, bool needShowToolTip);
    void detachLoupe(const ILoupeNode *pFrom);
    void allowLoupe(bool bAllow);
    void setToolTipVisible(bool visible);

private slots:
    void onLoResImageProcessed(CProcessedImagePixmap pixmap);
    void onHiResImageProcessed(CProcessedImagePixmap pixmap, QRect rect, bool bHiResOfWholeArea);
    void onLoupeImageProcessed(QPixmap image, QRectF rect);
    void onLoupeScenePositionHasChanged(QPointF ptScenePos);
    void onRectChanged(QRectF r);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;

private:
    void connectEngine();
    void requestLoupeRender();
    void deleteLoupe();
    static void clearItem(CGraphicsPixmapItem *item);

    bool m_isInitial;
    CGraphicsPixmapItem *m_loResItem = nullptr;
    CGraphicsPixmapItem *m_hiResItem = nullptr;
    CLoupeGraphicsItem *m_loupe = nullptr;
    QSize m_sceneSize{-1, -1};
    bool m_sceneRectSet = false;
    bool m_loupeAllowed = true;
    double m_loupeZoomFactor = 1.0;
    IProcessEngine *m_engine = nullptr;
    QPointer<QObject> m_engineObject;
    QGraphicsItemGroup *m_itemGroup = nullptr;
    LoupeLayerGroup *m_loupeLayer = nullptr;
    // Previews shown so far, and that count when a tile was last requested.
    quint64 m_loResSerial = 0;
    quint64 m_loResSerialAtHiResRequest = 0;
    bool m_hiResRequested = false;
    // The parameter generation of the preview shown (0: not known).
    quint64 m_loResGeneration = 0;
};
