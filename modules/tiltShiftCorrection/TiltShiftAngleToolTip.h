#pragma once
// The on-image intensity slider and the angle label of the tilt-shift tool,
// both drawn in view pixels beside the breadth lines.
#include "ISceneItemInterface.h"

#include <QtCore/QPointer>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QPainterPath>
#include <QtWidgets/QGraphicsObject>

// The angle in whole degrees with the degree sign, after one step into
// (-180, 180]; never "-0°".
QString angleText(double angle);

// Offers the undo step "TiltShift intensity slider moved".
void pushIntensitySliderUndoStep();

class MiniatureEffectSlider : public QGraphicsObject, public ISceneItemInterface
{
    Q_OBJECT
public:
    explicit MiniatureEffectSlider(QGraphicsItem *parent);
    ~MiniatureEffectSlider() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    bool isPositionReportedOnPress() const override { return false; }
    bool isSliderItem() const override { return true; }

    int value() const { return m_value; }
    bool isOpen() const { return m_hiddenPartShown; }
    QRect buttonIconRect() const;
    QRect buttonSquare() const;
    QRect trackRect() const;
    QRect knobRect() const;
    QRect counterRect() const;
    QPainterPath stayOpenRegion() const;
    // The value a pointer at x (item coordinates) points at, within 0..100.
    int valueAt(double x) const;
    // Whether the slider holds a raised drag counter (press to release).
    bool isDragCounted() const { return m_dragCounted; }

    int m_value = 0;
    int m_defaultValue = 0;
    bool m_hiddenPartShown = false;
    int m_knobMode = QIcon::Normal;
    int m_buttonMode = QIcon::Normal;
    QRectF m_expandedRect = QRectF(0, 0, 126, 50);
    QRectF m_collapsedRect = QRectF(52, 0, 22, 22);
    int m_buttonMargin = 4;
    int m_buttonWidth = 14;
    int m_buttonHeight = 14;
    int m_trackLeftMargin = 10;
    int m_trackRightMargin = 10;
    int m_trackTop = 0;
    int m_knobWidth = 6;
    int m_knobHeight = 6;
    int m_knobInset = 2;
    int m_counterWidth = 22;
    int m_counterHeight = 15;
    int m_counterGap = 3;
    QIcon m_buttonIcon;
    QIcon m_trackIcon;
    QIcon m_knobIcon;
    QIcon m_counterIcon;
    QColor m_textColor = QColor(QStringLiteral("#ababab"));
    QFont m_font;
    QPointer<MiniatureEffectSlider> m_partnerSlider;

signals:
    void valueChanged(int value);

public slots:
    void setValue(int value);
    void setValueManually(int value);
    void showHiddenPart(bool show);

protected:
    bool sceneEvent(QEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void storeValue(int value);
    void raiseDragCounter();
    // Ends a gesture: menu bar back, counter lowered, step offered.
    void endGesture();

    bool m_dragCounted = false;
};

class CTiltShiftAngleToolTip : public QGraphicsObject, public ISceneItemInterface
{
public:
    explicit CTiltShiftAngleToolTip(QGraphicsItem *parent);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    bool isPositionReportedOnPress() const override { return false; }
    // The text's width follows the angle.
    void setAngle(double angle);

    double m_angle = 0.0;

private:
    QIcon m_background;
    QFont m_font;
    QColor m_textColor = QColor(QStringLiteral("#ababab"));
};
