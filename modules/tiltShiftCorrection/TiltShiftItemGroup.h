#pragma once
// The on-image tool of the miniature effect: the centre handle, the two
// breadth and two transition lines, the intensity sliders and the angle
// tooltips. It works in view pixels (it ignores the view's transformations)
// and keeps the band's record, which it lays out and reads back.
// GUI thread only.
#include "CBaseCorrectionLineResourceHolder.h"
#include "TiltShiftCorrection.h"

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtWidgets/QGraphicsItemGroup>

class CTiltShiftAngleToolTip;
class CTiltShiftCorrectionLineItem;
class CTiltShiftPixmapItem;
class MiniatureEffectSlider;
class QVariantAnimation;

class CTiltShiftItemGroup : public QObject, public QGraphicsItemGroup
{
    Q_OBJECT
public:
    CTiltShiftItemGroup();
    ~CTiltShiftItemGroup() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    void updateBoundingRect();
    // The image height in view pixels; 0 in no scene.
    double unitLength() const;
    void layoutItems();
    void placeLine(double angle, CTiltShiftCorrectionLineItem *line, const QPointF &p);
    void moveLineBy(CTiltShiftCorrectionLineItem *line, const QPointF &delta, bool alongLineToo);
    void placeIntensitySlider(MiniatureEffectSlider *slider, CTiltShiftCorrectionLineItem *line);
    void placeAngleToolTip(CTiltShiftAngleToolTip *toolTip, CTiltShiftCorrectionLineItem *line);
    QPointF relativeCenterPosition() const;
    // Distances read back from the lines: along each line's normal, in unit
    // lengths, within [0, 1].
    double topBreadthDistance() const;
    double topTransitionDistance() const;
    double bottomBreadthDistance() const;
    double bottomTransitionDistance() const;
    void setBlurSymmetric(bool on);
    void applyPositionSymmetry();
    // Takes the record from the items (position and the four distances).
    void readBackParams();

    // The zoom in percent the group lays out for.
    double zoom() const { return m_zoom; }
    bool isFadingOut() const;
    bool isItemGrabbed() const { return m_activeItem != nullptr; }

    CBaseCorrectionLineResourceHolder m_lineResources;
    MiniatureEffectSlider *m_intensitySliderTop = nullptr;
    MiniatureEffectSlider *m_intensitySliderBottom = nullptr;
    CTiltShiftCorrectionLineItem *m_topTransitionLine = nullptr;
    CTiltShiftCorrectionLineItem *m_topBreadthLine = nullptr;
    CTiltShiftPixmapItem *m_centerHandle = nullptr;
    CTiltShiftCorrectionLineItem *m_bottomBreadthLine = nullptr;
    CTiltShiftCorrectionLineItem *m_bottomTransitionLine = nullptr;
    CTiltShiftAngleToolTip *m_angleToolTipTop = nullptr;
    CTiltShiftAngleToolTip *m_angleToolTipBottom = nullptr;
    QRectF m_imageRect;
    QRectF m_boundingRect;
    CTiltShiftCorrection::Params m_params;

signals:
    void paramsChanged(CTiltShiftCorrection::Params params);

public slots:
    void updateParameters();
    void setTopAngle(double angle);
    void setBottomAngle(double angle);
    void show();
    void hide();
    void setVisible(bool visible);
    // Connects the scene's rectangle and hover signals; the module calls it
    // once the group sits in the host's item group.
    void connectToScene();
    void createUndoCommandForRotation();
    void createUndoCommandForReset();

private slots:
    void onSceneRectChanged(QRectF sceneRect);
    void onIntensityTopSliderValueChanged(int value);
    void onIntensityBottomSliderValueChanged(int value);
    void onFadeOutAnimationValueChanged(QVariant value);
    void onFadeOutAnimationFinished();
    void onZoomChanged(double zoom);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    bool sceneEvent(QEvent *event) override;

private:
    double scale() const { return m_zoom / 100.0; }
    // The scene shows a picture and has set its rectangle to it; otherwise
    // the items neither lay out from nor read back against the rectangle.
    bool hasImageRect() const;
    QPointF centre() const;
    double distanceOf(const CTiltShiftCorrectionLineItem *line) const;
    // The end of a gesture (release or lost grab): reads back, emits, records.
    void finishGesture();
    void raiseDragCounter();
    void lowerDragCounter();
    void dragLine(CTiltShiftCorrectionLineItem *line, const QPointF &pos);
    void dragCentre(const QPointF &pos);
    void rotateStep(const QPointF &pos);
    bool isOnRotateHandle(const CTiltShiftCorrectionLineItem *line, const QPointF &groupPos) const;
    void resetSide(bool top);

    bool m_isMousePressed = false;
    QPointF m_lastMousePos;
    QGraphicsItem *m_activeItem = nullptr;
    double m_pressOffset = 0.0;
    QVariantAnimation *m_fadeOutAnimation = nullptr;
    bool m_dragCounted = false;
    bool m_rotating = false;
    double m_zoom = 100.0;
    bool m_sceneConnected = false;
};
