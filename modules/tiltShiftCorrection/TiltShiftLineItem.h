#pragma once
// The lines and the centre handle of the tilt-shift tool. They draw and give
// hover feedback only; the item group places them and handles every press.
// Lengths are view pixels (the group ignores the view's transformations).
#include "ISceneItemInterface.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QGraphicsRectItem>

class CBaseCorrectionLineResourceHolder;
class CTiltShiftAngleToolTip;

// Draws the tool-line pixmap from `from` to `to` in device pixels, so that
// thickness and dashes do not change with the painter's transform.
void drawToolLineInDeviceSpace(QPainter *painter, const QPointF &from, const QPointF &to, const QPixmap &pixmap,
                               bool stretch);

class CTiltShiftLineItem : public QGraphicsRectItem, public ISceneItemInterface
{
public:
    CTiltShiftLineItem(CBaseCorrectionLineResourceHolder *resources, bool solid, QGraphicsItem *parent);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    // The group takes every press itself.
    bool isPositionReportedOnPress() const override { return false; }

    virtual bool isHovered() const { return false; }
    virtual QLineF drawnLine() const = 0;

protected:
    CBaseCorrectionLineResourceHolder *m_resources = nullptr;
    bool m_isSolid = false;
};

class CTiltShiftCorrectionLineItem : public CTiltShiftLineItem
{
public:
    enum Kind : int { TopTransition = 0, TopBreadth = 1, BottomBreadth = 2, BottomTransition = 3 };

    CTiltShiftCorrectionLineItem(CBaseCorrectionLineResourceHolder *resources, int kind, QGraphicsItem *parent);

    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    bool isHovered() const override { return m_isHovered; }
    QLineF drawnLine() const override;

    int kind() const { return m_kind; }
    bool isBreadth() const { return m_kind == TopBreadth || m_kind == BottomBreadth; }
    // 15 for breadth lines, 5 for transition lines.
    double halfHeight() const { return isBreadth() ? 15.0 : 5.0; }
    // The rotate handle's square in item coordinates; empty on transition lines.
    QRectF rotateHandleRect() const;
    void setAngleToolTip(CTiltShiftAngleToolTip *toolTip) { m_angleToolTip = toolTip; }
    int iconMode() const { return m_iconMode; }
    void updateCursors(double angle);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

private:
    int m_kind;
    bool m_isHovered = false;
    QIcon m_rotateIcon;
    QPixmap m_moveCursorPixmap;
    QPixmap m_rotateCursorPixmap;
    int m_iconMode = QIcon::Normal;
    CTiltShiftAngleToolTip *m_angleToolTip = nullptr;
};

class CTiltShiftPixmapItem : public QGraphicsItem, public ISceneItemInterface
{
public:
    explicit CTiltShiftPixmapItem(QGraphicsItem *parent);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    bool isPositionReportedOnPress() const override { return false; }

    QIcon m_icon;
    int m_iconMode = QIcon::Normal;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
};
