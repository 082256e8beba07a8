#pragma once
// The crop's items on the After scene: eight handles, the movable rectangle,
// the darkening mask, the size label and the thirds grid lines. Items only
// propose positions through their signals; CCropGraphicsRect decides and
// places them. GUI thread only.
#include <ISceneItemInterface.h>

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtCore/QTimer>
#include <QtGui/QFont>
#include <QtGui/QPen>
#include <QtWidgets/QGraphicsLineItem>
#include <QtWidgets/QGraphicsRectItem>

#include <functional>

class CCropRect;
class QGraphicsItemGroup;

// Raises the undo controller's drag counter for one press-to-release span, so
// that an engine update in mid-drag leaves the previous undo step alone.
class CCropDragHold
{
public:
    void begin();
    void end();
    bool isHeld() const { return m_held; }

private:
    bool m_held = false;
};

// A resize handle. Its own rectangle is in screen pixels (it ignores the view
// transformation).
class CCropPoint : public QObject, public QGraphicsRectItem, public ISceneItemInterface
{
    Q_OBJECT
public:
    // Kinds: 1 top or bottom edge, 2 left or right edge, 3 corner.
    enum Kind { HorizontalEdge = 1, VerticalEdge = 2, Corner = 3 };
    // Corner numbers: 1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right,
    // 5 not a corner.
    enum { NoCorner = 5 };

    CCropPoint(QGraphicsItemGroup *group, CCropRect *mainRect, const QString &name);

    QString name() const { return m_name; }
    int kind() const { return m_kind; }
    void setKind(int kind);
    int cornerNumber() const { return m_cornerNumber; }
    void setCornerNumber(int number);
    bool isDragging() const { return m_dragging; }

    // Where a corner goes for the pointer position when a ratio is set: on the
    // crop's diagonal, crossed at 45 degrees through the pointer.
    QPointF computeConstrainedPosition(const QPointF &pointer) const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    bool isPositionReportedOnPress() const override { return false; }
    // An edge handle's hit area follows the rectangle's size.
    void mainRectResized() { prepareGeometryChange(); }

    // Calculator number (CCropAspectRatioCalculator::Handle); 0 until set up.
    int m_handleId = 0;
    // The ratio a corner drag keeps; 0 for free.
    double m_ratio = 0;

signals:
    // pos: the proposed handle position; oldPos: the pointer's scene position.
    void itemPosWillChanged(CCropPoint *point, QPointF pos, QPointF oldPos);
    void mouseEntered(QObject *item);
    void mouseLeaved(QObject *item);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    bool sceneEvent(QEvent *event) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QString m_name;
    int m_cornerNumber = NoCorner;
    int m_kind = Corner;
    bool m_dragging = false;
    CCropRect *m_mainRect;
    CCropDragHold m_dragHold;
};

// The movable crop rectangle: its position is the crop's top-left corner in
// scene coordinates, its rectangle (0, 0, width, height).
class CCropRect : public QObject, public QGraphicsRectItem, public ISceneItemInterface
{
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible)
    Q_PROPERTY(bool enabled READ isEnabled)
public:
    explicit CCropRect(QGraphicsItem *parent = nullptr);

    // The main view's horizontal scale, learnt while painting.
    double viewScale() const { return m_viewScale; }
    QPointF keyStep() const { return m_keyStep; }
    bool isPositionReportedOnPress() const override { return false; }

public slots:
    void setFocus();

signals:
    // The proposed new top-left position.
    void itemPosChanged(QPointF rectPos);
    void mouseEntered(QObject *item);
    void mouseLeaved(QObject *item);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool sceneEvent(QEvent *event) override;

private:
    bool m_dragging = false;
    QPointF m_keyStep;
    QPointF m_pressScenePos;
    QPointF m_pressPos;
    double m_viewScale = 1.0;
    CCropDragHold m_dragHold;
};

// Darkens the scene outside the crop rectangle.
class CCropOverlayRect : public QObject, public QGraphicsRectItem, public ISceneItemInterface
{
    Q_OBJECT
public:
    CCropOverlayRect();

    QRectF cropRect() const { return m_cropRect; }
    void setCropRectDirect(const QRectF &rect) { m_cropRect = rect; }
    int maskAlpha() const { return m_maskAlpha; }
    bool isPositionReportedOnPress() const override { return false; }

    bool m_hiddenByModule = false;

public slots:
    // The crop rectangle in scene coordinates.
    void onCropRectChanged(QRectF visibleSceneRect);
    // Higher values give a lighter mask: alpha = 255 - value, within 0..255.
    void setBackgroundOpacity(int value);
    void sceneRectChanged();

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QRectF m_cropRect;
    int m_maskAlpha = 100;
};

// Shows the crop's size in the user's unit for a moment after each change.
class CCropSizeLabel : public QObject, public QGraphicsRectItem, public ISceneItemInterface
{
    Q_OBJECT
public:
    CCropSizeLabel();

    QRectF cropRect() const { return m_cropRect; }
    void setCropRectDirect(const QRectF &rect) { m_cropRect = rect; }
    // The size shown for a crop rectangle of the scene: the size the crop gives the picture.
    using SizeOfCrop = std::function<QSize(const QRectF &)>;
    void setSizeOfCrop(SizeOfCrop sizeOfCrop) { m_sizeOfCrop = std::move(sizeOfCrop); }
    QString text() const;
    QFont font() const { return m_font; }
    bool isPositionReportedOnPress() const override { return false; }

    void updateSize();
    void updatePosition();
    // Shows the label for 2 s when the setting "showImageSize" is on.
    void showTemporarily();

public slots:
    void onCropRectChanged(QRectF visibleSceneRect);
    void onHideTimer();

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QFont m_font;
    QTimer m_hideTimer;
    QRectF m_cropRect;
    SizeOfCrop m_sizeOfCrop;
};

// A thirds grid line drawn in white dashes over solid black.
class CLine : public QGraphicsLineItem
{
public:
    CLine();

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QPen m_underPen;
};
