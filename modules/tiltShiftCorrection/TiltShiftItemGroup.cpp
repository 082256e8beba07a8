/*
 * Shows the miniature band on the scene and lets the pointer change it. The record m_params holds
 * positions and distances as fractions of the image. layoutItems turns it into handle, line,
 * slider and tooltip positions, and readBackParams measures the items to refill its position and
 * distances. Moving the centre or a line shifts the items first and updates the record on release,
 * while turning a line rewrites the record and lays out again at each step. updateBoundingRect
 * must run before layoutItems, because the line length comes from the image rectangle it stores.
 * Listeners get the record through paramsChanged, and finished gestures push undo steps.
 */
#include "TiltShiftItemGroup.h"

#include "CUndoController.h"
#include "CustomUndoCommands.h"
#include "DrawingUtils.h"
#include "ISceneInterface.h"
#include "Log.h"
#include "MathUtils.h"
#include "TiltShiftAngleToolTip.h"
#include "TiltShiftLineItem.h"
#include "ZoomController.h"

#include <QtCore/QVariantAnimation>
#include <QtCore/QtMath>
#include <QtGui/QCursor>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTiny = 1e-12;

// Lengths of a few thousand pixels computed along different paths differ in
// their last bits; an absolute tolerance would take that noise for a change.
bool lengthsDiffer(double a, double b)
{
    // The tolerance grows with the larger length: at 3000 pixels it is 3e-6, and for lengths below
    // 1 it stays at 1e-9, so it never shrinks to zero.
    return qAbs(a - b) > 1e-9 * std::max({1.0, qAbs(a), qAbs(b)});
}

// A divisor within kTiny of zero gives 0 instead of an infinity or NaN that would end up in the
// stored record.
double safeDivide(double value, double divisor)
{
    return qAbs(divisor) <= kTiny ? 0.0 : value / divisor;
}

// Turns a vector the way an item's rotation does, clockwise on screen because y points down: (0,
// 1) by 90 degrees becomes (-1, 0). Passing a negated line rotation takes a group vector into that
// line's own frame.
QPointF rotated(const QPointF &v, double degrees)
{
    QTransform t;
    t.rotate(degrees);
    return t.map(v);
}

// The y of the band's middle in the line's own coordinates. It can be compared with the axis of
// another line only while both share rotation and transform origin, as the breadth and transition
// lines of one side do.
double lineAxis(const CTiltShiftCorrectionLineItem *line)
{
    return line->rect().top() + line->halfHeight();
}

// The line's rectangle centre in group coordinates.
QPointF lineCentre(const CTiltShiftCorrectionLineItem *line)
{
    return line->mapToParent(line->rect().center());
}

bool isTopKind(const CTiltShiftCorrectionLineItem *line)
{
    return line->kind() == CTiltShiftCorrectionLineItem::TopBreadth
        || line->kind() == CTiltShiftCorrectionLineItem::TopTransition;
}

void pushStep(const QString &text)
{
    CUndoController::instance().pushUndoCommand(new TiltShiftUndoCommand(text));
}
} // namespace

CTiltShiftItemGroup::CTiltShiftItemGroup()
{
    // The view's zoom does not scale this item, so lines and handles keep their size on screen. In
    // exchange, image positions have to be multiplied by scale() wherever they are laid out or
    // read back.
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    // A QGraphicsItemGroup takes its children's events by default. Turning that off lets children
    // such as the sliders and the hovering centre handle receive their own.
    setHandlesChildEvents(false);

    auto makeLine = [this](int kind, qreal z) {
        auto *line = new CTiltShiftCorrectionLineItem(&m_lineResources, kind, this);
        line->setZValue(z);
        addToGroup(line);
        return line;
    };
    // The stacking values rise from the breadth lines through the transitions, centre handle and
    // sliders to the tooltips. The hit test in mousePressEvent tries the centre and the lines in
    // the reverse of this order, so the item seen on top is the one grabbed.
    m_topBreadthLine = makeLine(CTiltShiftCorrectionLineItem::TopBreadth, 1);
    m_bottomBreadthLine = makeLine(CTiltShiftCorrectionLineItem::BottomBreadth, 2);
    m_topTransitionLine = makeLine(CTiltShiftCorrectionLineItem::TopTransition, 3);
    m_bottomTransitionLine = makeLine(CTiltShiftCorrectionLineItem::BottomTransition, 4);

    m_centerHandle = new CTiltShiftPixmapItem(this);
    m_centerHandle->setAcceptHoverEvents(true);
    m_centerHandle->setAcceptTouchEvents(true);
    const QPixmap cursor = toolCursorPixmap(ToolCursorArrowSquare);
    m_centerHandle->setCursor(QCursor(cursor, cursor.width() / 2, cursor.height() / 2));
    m_centerHandle->m_icon.addFile(QStringLiteral(":/icons/tiltshift/tilt_button_big_idle.svg"), QSize(25, 25),
                                   QIcon::Normal, QIcon::Off);
    m_centerHandle->m_icon.addFile(QStringLiteral(":/icons/tiltshift/tilt_button_big_hover.svg"), QSize(25, 25),
                                   QIcon::Active, QIcon::Off);
    m_centerHandle->setZValue(5);
    addToGroup(m_centerHandle);

    m_intensitySliderTop = new MiniatureEffectSlider(this);
    m_intensitySliderTop->setZValue(6);
    connect(m_intensitySliderTop, &MiniatureEffectSlider::valueChanged, this,
            &CTiltShiftItemGroup::onIntensityTopSliderValueChanged);
    addToGroup(m_intensitySliderTop);
    m_intensitySliderBottom = new MiniatureEffectSlider(this);
    m_intensitySliderBottom->setZValue(7);
    connect(m_intensitySliderBottom, &MiniatureEffectSlider::valueChanged, this,
            &CTiltShiftItemGroup::onIntensityBottomSliderValueChanged);
    addToGroup(m_intensitySliderBottom);

    m_angleToolTipTop = new CTiltShiftAngleToolTip(this);
    m_angleToolTipTop->setZValue(8);
    m_angleToolTipTop->setVisible(false);
    addToGroup(m_angleToolTipTop);
    m_angleToolTipBottom = new CTiltShiftAngleToolTip(this);
    m_angleToolTipBottom->setZValue(9);
    m_angleToolTipBottom->setVisible(false);
    addToGroup(m_angleToolTipBottom);

    m_topBreadthLine->setAngleToolTip(m_angleToolTipTop);
    m_bottomBreadthLine->setAngleToolTip(m_angleToolTipBottom);
    m_intensitySliderTop->m_partnerSlider = m_intensitySliderBottom;
    m_intensitySliderBottom->m_partnerSlider = m_intensitySliderTop;

    m_fadeOutAnimation = new QVariantAnimation(this);
    m_fadeOutAnimation->setStartValue(1.0);
    m_fadeOutAnimation->setEndValue(0.0);
    m_fadeOutAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    m_fadeOutAnimation->setDuration(200);
    connect(m_fadeOutAnimation, &QVariantAnimation::valueChanged, this,
            &CTiltShiftItemGroup::onFadeOutAnimationValueChanged);
    connect(m_fadeOutAnimation, &QVariantAnimation::finished, this, &CTiltShiftItemGroup::onFadeOutAnimationFinished);

    // The zoom is connected last, when every child that layoutItems touches exists.
    CZoomController &zoom = CZoomController::instance();
    m_zoom = zoom.zoom();
    connect(&zoom, &CZoomController::zoomChanged, this, &CTiltShiftItemGroup::onZoomChanged);
}

CTiltShiftItemGroup::~CTiltShiftItemGroup() = default;

// Needs the group to be in a scene already. Without one it returns with the flag unset, so a later
// call can still connect; once connected, further calls do nothing and no slot runs twice.
void CTiltShiftItemGroup::connectToScene()
{
    QGraphicsScene *s = scene();
    if (!s || m_sceneConnected)
        return;
    m_sceneConnected = true;
    connect(s, &QGraphicsScene::sceneRectChanged, this, &CTiltShiftItemGroup::onSceneRectChanged);
    // hovered(bool) is not a signal of QGraphicsScene itself, so it is looked up by name and
    // connected by string. A scene class without it simply leaves the group's visibility to other
    // callers.
    if (s->metaObject()->indexOfSignal("hovered(bool)") >= 0)
        connect(s, SIGNAL(hovered(bool)), this, SLOT(setVisible(bool)));
}

QRectF CTiltShiftItemGroup::boundingRect() const
{
    return m_boundingRect;
}

bool CTiltShiftItemGroup::hasImageRect() const
{
    return sceneHasImageRect(scene());
}

// ---- geometry ---------------------------------------------------------------

void CTiltShiftItemGroup::updateBoundingRect()
{
    if (!hasImageRect())
        return;
    const QRectF sceneRect = scene()->sceneRect();
    const double w = scale() * sceneRect.width();
    const double h = scale() * sceneRect.height();
    m_imageRect = QRectF(0, 0, w, h);
    // A square ten times the longer image side, centred on the image, leaves room for the long
    // lines at any angle. An 800 by 600 image gives a side of 8000 starting at (-3600, -3700).
    const double d = 10.0 * std::max(w, h);
    const QRectF candidate(w / 2 - d / 2, h / 2 - d / 2, d, d);
    if (!fuzzyEqual(candidate.x(), m_boundingRect.x()) || !fuzzyEqual(candidate.y(), m_boundingRect.y())
        || !fuzzyEqual(candidate.width(), m_boundingRect.width())
        || !fuzzyEqual(candidate.height(), m_boundingRect.height())) {
        // The scene must hear of the change while boundingRect() still returns the old rectangle,
        // or its index and repaint area go stale. The comparison above avoids that work when
        // nothing moved.
        prepareGeometryChange();
        m_boundingRect = candidate;
    }
}

// One image height in group units, the measure for every distance in the record. It is 0 without
// an image, so a caller that divides by it has to test it first.
double CTiltShiftItemGroup::unitLength() const
{
    return hasImageRect() ? scale() * scene()->sceneRect().height() : 0.0;
}

QPointF CTiltShiftItemGroup::centre() const
{
    return m_centerHandle->pos();
}

// Goes from the record to the items and does nothing without an image, leaving the record for a
// later layout. It can emit paramsChanged itself, because the symmetry step at the end may alter
// the record.
void CTiltShiftItemGroup::layoutItems()
{
    if (!hasImageRect())
        return;
    if (m_intensitySliderTop)
        m_intensitySliderTop->setValue(m_params.intensityTop);
    if (m_intensitySliderBottom)
        m_intensitySliderBottom->setValue(m_params.intensityBottom);
    // Runs after both sliders have their values, since with symmetry on it takes the larger of the
    // two.
    setBlurSymmetric(m_params.blurSymmetric);

    const QRectF sceneRect = scene()->sceneRect();
    const QPointF c(m_params.position.x() * scale() * sceneRect.width(),
                    m_params.position.y() * scale() * sceneRect.height());
    m_centerHandle->setPos(c);
    const double l = unitLength();
    placeLine(m_params.topAngle, m_topTransitionLine, QPointF(c.x(), c.y() - m_params.centerToEndDeltaTop * l));
    placeLine(m_params.topAngle, m_topBreadthLine, QPointF(c.x(), c.y() - m_params.centerToStartDeltaTop * l));
    placeLine(m_params.bottomAngle, m_bottomBreadthLine,
              QPointF(c.x(), c.y() + m_params.centerToStartDeltaBottom * l));
    placeLine(m_params.bottomAngle, m_bottomTransitionLine,
              QPointF(c.x(), c.y() + m_params.centerToEndDeltaBottom * l));
    placeIntensitySlider(m_intensitySliderTop, m_topBreadthLine);
    placeIntensitySlider(m_intensitySliderBottom, m_bottomBreadthLine);
    placeAngleToolTip(m_angleToolTipTop, m_topBreadthLine);
    placeAngleToolTip(m_angleToolTipBottom, m_bottomBreadthLine);
    if (m_angleToolTipTop) {
        m_angleToolTipTop->setAngle(m_params.topAngle);
    }
    if (m_angleToolTipBottom) {
        m_angleToolTipBottom->setAngle(m_params.bottomAngle);
    }
    // Comes last because it measures the placed lines, not the record.
    applyPositionSymmetry();
}

// The point p is where the line would lie unturned. The line is built level there and then swung
// about the band's centre, which keeps its perpendicular distance whatever the angle.
void CTiltShiftItemGroup::placeLine(double angle, CTiltShiftCorrectionLineItem *line, const QPointF &p)
{
    ASSERT_X_RETURN(line, QStringLiteral("Bug!!!"));
    const double len = 10.0 * std::max(m_imageRect.width(), m_imageRect.height());
    const double band = 2.0 * line->halfHeight();
    // The old rotation and origin are cleared first, so that mapFromParent below gives the centre
    // in an unturned frame. With the old angle still set, the new pivot would be computed through
    // the previous turn.
    line->setTransformOriginPoint(0, 0);
    line->setRotation(0);
    line->setRect(p.x() - len / 2, p.y() - band / 2, len, band);
    line->setTransformOriginPoint(line->mapFromParent(centre()));
    line->setRotation(angle);
}

// Shifts the rectangle by a vector given in group coordinates and leaves the rotation and pivot
// alone. Breadth lines take their slider and tooltip along. It changes neither the record nor
// emits a signal, so the caller must read back or emit.
void CTiltShiftItemGroup::moveLineBy(CTiltShiftCorrectionLineItem *line, const QPointF &delta, bool alongLineToo)
{
    ASSERT_X_RETURN(line, QStringLiteral("Bug!!!"));
    // In the line's frame x runs along the line and y across it, so dropping x leaves only the
    // movement that changes the distance from the centre.
    QPointF d = rotated(delta, -line->rotation());
    if (!alongLineToo)
        d.setX(0);
    line->setRect(line->rect().translated(d));
    if (line == m_topBreadthLine) {
        placeIntensitySlider(m_intensitySliderTop, line);
        placeAngleToolTip(m_angleToolTipTop, line);
    } else if (line == m_bottomBreadthLine) {
        placeIntensitySlider(m_intensitySliderBottom, line);
        placeAngleToolTip(m_angleToolTipBottom, line);
    }
}

void CTiltShiftItemGroup::placeIntensitySlider(MiniatureEffectSlider *slider, CTiltShiftCorrectionLineItem *line)
{
    if (!slider || !line)
        return;
    // The foot is the centre expressed in line coordinates. Going 80 units along the line from
    // there, on its axis, keeps the slider beside the centre even when the line is turned or its
    // rectangle has slid sideways.
    const QPointF foot = line->mapFromParent(centre());
    const QPointF p = line->mapToParent(QPointF(foot.x() + 80, lineAxis(line)));
    const QRectF r = slider->mapRectToParent(slider->m_expandedRect);
    const int n = qRound(2.0 * slider->m_buttonMargin);
    const double a = slider->m_expandedRect.center().y() - (n + slider->m_buttonHeight - 1) / 2;
    slider->setPos(p.x() - r.width() / 2, p.y() + a - r.height() / 2);
}

void CTiltShiftItemGroup::placeAngleToolTip(CTiltShiftAngleToolTip *toolTip, CTiltShiftCorrectionLineItem *line)
{
    if (!toolTip || !line)
        return;
    const QPointF m = lineCentre(line);
    toolTip->setPos(m.x() + 17, m.y() - (toolTip->boundingRect().height() + 13));
}

// The inverse of the handle placement in layoutItems. Without an image there is nothing to
// measure, so the stored position is returned and survives a read-back.
QPointF CTiltShiftItemGroup::relativeCenterPosition() const
{
    if (!hasImageRect())
        return m_params.position;
    const QRectF sceneRect = scene()->sceneRect();
    const QPointF c = centre();
    return QPointF(safeDivide(c.x(), scale() * sceneRect.width()), safeDivide(c.y(), scale() * sceneRect.height()));
}

double CTiltShiftItemGroup::distanceOf(const CTiltShiftCorrectionLineItem *line) const
{
    const double l = unitLength();
    if (!line || qAbs(l) <= kTiny)
        return 0.0;
    // Along the normal only: a line slid along itself is no farther away.
    const QPointF normal = rotated(QPointF(0, 1), line->rotation());
    const QPointF v = lineCentre(line) - centre();
    const double d = qAbs(QPointF::dotProduct(v, normal)) / l;
    return std::min(std::max(d, 0.0), 1.0);
}

double CTiltShiftItemGroup::topBreadthDistance() const
{
    return distanceOf(m_topBreadthLine);
}

double CTiltShiftItemGroup::topTransitionDistance() const
{
    return distanceOf(m_topTransitionLine);
}

double CTiltShiftItemGroup::bottomBreadthDistance() const
{
    return distanceOf(m_bottomBreadthLine);
}

double CTiltShiftItemGroup::bottomTransitionDistance() const
{
    return distanceOf(m_bottomTransitionLine);
}

// Refills only the position and the four distances. Angles, intensities and symmetry flags are not
// measured from the items, so code that changes those must write them to the record itself.
void CTiltShiftItemGroup::readBackParams()
{
    if (!hasImageRect())
        return;
    m_params.position = relativeCenterPosition();
    m_params.centerToStartDeltaTop = topBreadthDistance();
    m_params.centerToEndDeltaTop = topTransitionDistance();
    m_params.centerToStartDeltaBottom = bottomBreadthDistance();
    m_params.centerToEndDeltaBottom = bottomTransitionDistance();
}

void CTiltShiftItemGroup::setBlurSymmetric(bool on)
{
    MiniatureEffectSlider *top = m_intensitySliderTop;
    MiniatureEffectSlider *bottom = m_intensitySliderBottom;
    if (top && bottom) {
        if (on) {
            // The stronger side wins when the sliders are tied together: 40 and 70 both become 70.
            // Both values are made equal before the connections below link them.
            const int v = std::min(std::max(std::max(top->value(), bottom->value()), 0), 100);
            top->setValue(v);
            bottom->setValue(v);
            // Every layout comes through here again, and without the unique flag each one would
            // add another copy of the link between the sliders.
            connect(top, &MiniatureEffectSlider::valueChanged, bottom, &MiniatureEffectSlider::setValue,
                    Qt::UniqueConnection);
            connect(bottom, &MiniatureEffectSlider::valueChanged, top, &MiniatureEffectSlider::setValue,
                    Qt::UniqueConnection);
        } else {
            disconnect(top, &MiniatureEffectSlider::valueChanged, bottom, &MiniatureEffectSlider::setValue);
            disconnect(bottom, &MiniatureEffectSlider::valueChanged, top, &MiniatureEffectSlider::setValue);
        }
    }
    m_params.blurSymmetric = on;
}

// Makes the two sides mirror each other in three steps: breadth, transition width, then angle. The
// order matters, since the first step moves a transition together with its breadth and so leaves
// the widths for the second step to compare.
void CTiltShiftItemGroup::applyPositionSymmetry()
{
    if (!hasImageRect())
        return;
    if (!m_params.posSymmetric) {
        update();
        return;
    }
    bool changed = false;
    auto axisDistance = [this](const CTiltShiftCorrectionLineItem *line) {
        return qAbs(line->mapFromParent(centre()).y() - lineAxis(line));
    };
    // Both steps pull the wider side in, so the smaller value wins.
    const double topAxis = axisDistance(m_topBreadthLine);
    const double bottomAxis = axisDistance(m_bottomBreadthLine);
    // The sign does the steering. With 90 above and 60 below, the difference of +30 moves the top
    // pair down by 30; with 60 and 90, the difference of -30 moves the bottom pair up by 30.
    // Either way the wider side moves towards the centre.
    const double breadthDiff = topAxis - bottomAxis;
    if (lengthsDiffer(topAxis, bottomAxis)) {
        const bool top = breadthDiff > 0;
        CTiltShiftCorrectionLineItem *breadth = top ? m_topBreadthLine : m_bottomBreadthLine;
        CTiltShiftCorrectionLineItem *transition = top ? m_topTransitionLine : m_bottomTransitionLine;
        const QPointF v = rotated(QPointF(0, breadthDiff), breadth->rotation());
        moveLineBy(breadth, v, false);
        moveLineBy(transition, v, false);
        changed = true;
    }
    const double widthTop = qAbs(lineAxis(m_topBreadthLine) - lineAxis(m_topTransitionLine));
    const double widthBottom = qAbs(lineAxis(m_bottomBreadthLine) - lineAxis(m_bottomTransitionLine));
    const double widthDiff = widthTop - widthBottom;
    if (lengthsDiffer(widthTop, widthBottom)) {
        // Only the transition of the wider side moves, as the breadths already match. Widths of 90
        // above and 75 below bring the top transition 15 units closer to its breadth.
        CTiltShiftCorrectionLineItem *transition = widthDiff > 0 ? m_topTransitionLine : m_bottomTransitionLine;
        moveLineBy(transition, rotated(QPointF(0, widthDiff), transition->rotation()), true);
        changed = true;
    }
    // A band that is already symmetric ends here without a signal, so an ordinary layout does not
    // announce a change that never happened.
    if (fuzzyEqual(m_params.topAngle, m_params.bottomAngle) && !changed) {
        update();
        return;
    }
    // The moved lines must reach the record before the angles are matched, because the lines
    // placed below are built from its distances.
    if (!(m_imageRect.width() == 0 && m_imageRect.height() == 0))
        readBackParams();
    if (!fuzzyEqual(m_params.topAngle, m_params.bottomAngle)) {
        const QRectF sceneRect = scene()->sceneRect();
        const double l = unitLength();
        const QPointF c(m_params.position.x() * scale() * sceneRect.width(),
                        m_params.position.y() * scale() * sceneRect.height());
        // The angle nearer to level wins: 10 above and -30 below become 10 on both sides. At equal
        // size but opposite sign, 10 and -10, the bottom angle is taken. The altered side is then
        // placed anew with its slider and tooltip.
        if (qAbs(m_params.bottomAngle) > qAbs(m_params.topAngle)) {
            m_params.bottomAngle = m_params.topAngle;
            placeLine(m_params.bottomAngle, m_bottomBreadthLine,
                      QPointF(c.x(), c.y() + m_params.centerToStartDeltaBottom * l));
            placeLine(m_params.bottomAngle, m_bottomTransitionLine,
                      QPointF(c.x(), c.y() + m_params.centerToEndDeltaBottom * l));
            placeIntensitySlider(m_intensitySliderBottom, m_bottomBreadthLine);
            placeAngleToolTip(m_angleToolTipBottom, m_bottomBreadthLine);
            m_angleToolTipBottom->setAngle(m_params.bottomAngle);
        } else {
            m_params.topAngle = m_params.bottomAngle;
            placeLine(m_params.topAngle, m_topBreadthLine, QPointF(c.x(), c.y() - m_params.centerToStartDeltaTop * l));
            placeLine(m_params.topAngle, m_topTransitionLine,
                      QPointF(c.x(), c.y() - m_params.centerToEndDeltaTop * l));
            placeIntensitySlider(m_intensitySliderTop, m_topBreadthLine);
            placeAngleToolTip(m_angleToolTipTop, m_topBreadthLine);
            m_angleToolTipTop->setAngle(m_params.topAngle);
        }
    }
    emit paramsChanged(m_params);
    update();
}

// ---- slots ------------------------------------------------------------------

void CTiltShiftItemGroup::updateParameters()
{
    // Must come first: it refreshes m_imageRect, from which placeLine takes the line length.
    updateBoundingRect();
    layoutItems();
}

void CTiltShiftItemGroup::onZoomChanged(double zoom)
{
    m_zoom = zoom;
    updateParameters();
}

void CTiltShiftItemGroup::setTopAngle(double angle)
{
    if (fuzzyEqual(angle, m_params.topAngle))
        return;
    m_params.topAngle = angle;
    // Both angles have to change before the layout. If only the top went from 0 to 30,
    // applyPositionSymmetry would prefer the smaller angle and return it to 0.
    if (m_params.posSymmetric)
        m_params.bottomAngle = angle;
    updateBoundingRect();
    layoutItems();
    emit paramsChanged(m_params);
}

void CTiltShiftItemGroup::setBottomAngle(double angle)
{
    if (fuzzyEqual(angle, m_params.bottomAngle))
        return;
    m_params.bottomAngle = angle;
    // Copied before the layout for the same reason as in setTopAngle: the symmetry step would
    // otherwise undo the larger of two different angles.
    if (m_params.posSymmetric)
        m_params.topAngle = angle;
    updateBoundingRect();
    layoutItems();
    emit paramsChanged(m_params);
}

bool CTiltShiftItemGroup::isFadingOut() const
{
    return m_fadeOutAnimation->state() == QAbstractAnimation::Running;
}

void CTiltShiftItemGroup::show()
{
    // The fade is stopped first, or its next step would lower the opacity again and its end would
    // hide the group. Stopping it before its end does not emit finished.
    m_fadeOutAnimation->stop();
    setOpacity(1.0);
    QGraphicsItem::setVisible(true);
}

void CTiltShiftItemGroup::hide()
{
    m_fadeOutAnimation->stop();
    // A slider held by the pointer counts as grabbed too.
    QGraphicsItem *grabber = scene() ? scene()->mouseGrabberItem() : nullptr;
    if (m_activeItem || (grabber && isAncestorOf(grabber)))
        return;
    // The group stays visible during the fade and is hidden only when the animation finishes.
    // KeepWhenStopped retains the animation object for the next fade.
    m_fadeOutAnimation->start(QAbstractAnimation::KeepWhenStopped);
}

void CTiltShiftItemGroup::setVisible(bool visible)
{
    if (visible)
        show();
    else
        hide();
}

void CTiltShiftItemGroup::onSceneRectChanged(QRectF sceneRect)
{
    // Qt also reports its fallback rectangle, grown from the items' bounds,
    // while it computes it; laying out from that would grow it again.
    if (sceneRect.left() != 0 || sceneRect.top() != 0 || !hasImageRect())
        return;
    updateBoundingRect();
    layoutItems();
}

void CTiltShiftItemGroup::onIntensityTopSliderValueChanged(int value)
{
    // layoutItems pushes the stored value into the slider, and this test keeps that from being
    // announced as a user's change.
    if (value == m_params.intensityTop)
        return;
    m_params.intensityTop = value;
    emit paramsChanged(m_params);
}

void CTiltShiftItemGroup::onIntensityBottomSliderValueChanged(int value)
{
    if (value == m_params.intensityBottom)
        return;
    m_params.intensityBottom = value;
    emit paramsChanged(m_params);
}

void CTiltShiftItemGroup::onFadeOutAnimationValueChanged(QVariant value)
{
    setOpacity(value.toDouble());
}

void CTiltShiftItemGroup::onFadeOutAnimationFinished()
{
    QGraphicsItem::setVisible(false);
}

void CTiltShiftItemGroup::createUndoCommandForRotation()
{
    pushStep(QStringLiteral("TiltShift angle changed"));
}

void CTiltShiftItemGroup::createUndoCommandForReset()
{
    pushStep(QStringLiteral("TiltShift double click reset"));
}

// ---- interaction ------------------------------------------------------------

void CTiltShiftItemGroup::raiseDragCounter()
{
    // The flag ties one increase to one decrease per gesture, however often either method is
    // called. It also marks the gesture as a rotation, which is what makes mouseMoveEvent call
    // rotateStep.
    if (m_dragCounted)
        return;
    CUndoController::instance().increaseDragCounter();
    m_dragCounted = true;
}

void CTiltShiftItemGroup::lowerDragCounter()
{
    if (!m_dragCounted)
        return;
    CUndoController::instance().decreaseDragCounter();
    m_dragCounted = false;
}

bool CTiltShiftItemGroup::isOnRotateHandle(const CTiltShiftCorrectionLineItem *line, const QPointF &groupPos) const
{
    return line->isBreadth() && line->rotateHandleRect().contains(line->mapFromParent(groupPos));
}

void CTiltShiftItemGroup::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_isMousePressed = true;
    // A null point means that no move has been seen yet. The first move after a press therefore
    // only records where the pointer is, and dragging starts with the second.
    m_lastMousePos = QPointF();
    const QPointF pos = event->pos();
    m_activeItem = nullptr;
    CTiltShiftCorrectionLineItem *line = nullptr;
    if (m_centerHandle->boundingRect().contains(m_centerHandle->mapFromParent(pos))) {
        m_activeItem = m_centerHandle;
    } else {
        // Highest stacking value first, so where lines cross the uppermost one is taken. The
        // search stops at the first hit.
        for (CTiltShiftCorrectionLineItem *candidate :
             {m_bottomTransitionLine, m_topTransitionLine, m_bottomBreadthLine, m_topBreadthLine}) {
            if (candidate->shape().contains(candidate->mapFromParent(pos))) {
                line = candidate;
                m_activeItem = candidate;
                break;
            }
        }
    }
    if (!line)
        return;
    if (isOnRotateHandle(line, pos))
        raiseDragCounter();
    // How far below the line's upper edge it was grabbed, in the line's own frame. dragLine
    // compares the pointer with this point to know when a line held at a limit may move again.
    m_pressOffset = line->mapFromParent(pos).y() - line->rect().top();
}

void CTiltShiftItemGroup::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    const QPointF pos = event->pos();
    if (m_activeItem == m_centerHandle) {
        dragCentre(pos);
    } else if (auto *line = dynamic_cast<CTiltShiftCorrectionLineItem *>(m_activeItem)) {
        if (!m_lastMousePos.isNull())
            dragLine(line, pos);
        m_lastMousePos = pos;
    }
    // With symmetry off, paint() draws connectors from the centre to the breadth lines, and they
    // have to be redrawn as those items move.
    if (!m_params.posSymmetric)
        update();
    if (m_dragCounted)
        rotateStep(pos);
}

void CTiltShiftItemGroup::dragCentre(const QPointF &pos)
{
    // Holding the centre inside the image keeps the stored position between 0 and 1 on both axes.
    const QPointF p(std::min(std::max(pos.x(), m_imageRect.left()), m_imageRect.right()),
                    std::min(std::max(pos.y(), m_imageRect.top()), m_imageRect.bottom()));
    if (!m_lastMousePos.isNull()) {
        const QPointF d = p - m_centerHandle->pos();
        m_centerHandle->setPos(p);
        // The lines take the full movement, including the part along themselves, so their offsets
        // from the centre, and with them all four distances, stay as they were.
        for (CTiltShiftCorrectionLineItem *line :
             {m_topTransitionLine, m_topBreadthLine, m_bottomBreadthLine, m_bottomTransitionLine})
            moveLineBy(line, d, true);
    }
    m_lastMousePos = QPointF(pos.x(), p.y());
}

// Moves one line by the pointer's step, held within limits measured along its outward normal, and
// carries along the lines that depend on it. The record is not touched here; rotateStep or
// finishGesture reads the result back.
void CTiltShiftItemGroup::dragLine(CTiltShiftCorrectionLineItem *line, const QPointF &pos)
{
    const bool top = isTopKind(line);
    CTiltShiftCorrectionLineItem *ownBreadth = top ? m_topBreadthLine : m_bottomBreadthLine;
    CTiltShiftCorrectionLineItem *ownTransition = top ? m_topTransitionLine : m_bottomTransitionLine;
    CTiltShiftCorrectionLineItem *otherBreadth = top ? m_bottomBreadthLine : m_topBreadthLine;
    CTiltShiftCorrectionLineItem *otherTransition = top ? m_bottomTransitionLine : m_topTransitionLine;
    const double l = unitLength();
    const double h = m_imageRect.height();
    auto perpendicular = [this](const CTiltShiftCorrectionLineItem *item) {
        return qAbs(QPointF::dotProduct(lineCentre(item) - centre(), rotated(QPointF(0, 1), item->rotation())));
    };

    // No distance from the centre may pass one unit length.
    QPointF anchor;
    double dMax = 0.0;
    if (line->isBreadth()) {
        anchor = centre();
        double width = perpendicular(ownTransition) - perpendicular(ownBreadth);
        if (m_params.posSymmetric)
            width = std::max(width, perpendicular(otherTransition) - perpendicular(otherBreadth));
        // The transition travels with the breadth, so its width is taken off the room available.
        // With l and h at 600, a width of 90 allows a breadth up to 300, half the height, while a
        // width of 360 allows only 240. With symmetry on, the wider side sets the limit for both.
        dMax = std::min(0.5 * h, l - width);
    } else {
        anchor = lineCentre(ownBreadth);
        dMax = l - perpendicular(ownBreadth);
    }
    // The minimum is lowered to dMax when there is less room than 0.05 of the unit length, so the
    // range can shrink to a point but never turn inside out.
    const double dMin = std::min(0.05 * l, dMax);
    const double a = qDegreesToRadians(line->rotation());
    // The unit normal pointing away from the centre. At angle 0 it is (0, -1) for the top and (0,
    // 1) for the bottom, so one positive distance range serves both sides.
    const QPointF n = top ? QPointF(std::sin(a), -std::cos(a)) : QPointF(-std::sin(a), std::cos(a));
    const QPointF lo(std::min(dMin * n.x(), dMax * n.x()), std::min(dMin * n.y(), dMax * n.y()));
    const QPointF hi(std::max(dMin * n.x(), dMax * n.x()), std::max(dMin * n.y(), dMax * n.y()));

    const QPointF c = lineCentre(line);
    QPointF target = c + (pos - m_lastMousePos);
    // The limits span a box between the nearest and farthest points on the normal, and each
    // coordinate is clamped to it. For a level top line at y 240 with the centre at 300 and a
    // minimum of 30, a step of 50 down aims at 290 but stops at 270.
    target.setX(std::min(std::max(target.x(), anchor.x() + lo.x()), anchor.x() + hi.x()));
    target.setY(std::min(std::max(target.y(), anchor.y() + lo.y()), anchor.y() + hi.y()));
    const QPointF d = target - c;

    // A line held at a limit waits until the pointer is back past the grab point.
    const double m = rotated(d, -line->rotation()).y();
    const double q = line->mapFromParent(pos).y();
    const double g = line->rect().top() + m_pressOffset;
    if ((m >= 0 && q < g) || (m <= 0 && q > g))
        return;

    if (line->isBreadth()) {
        // The transition makes the same move, so its width is kept. On a symmetric band the other
        // side has the same angle, and the negated step moves it outward or inward by the same
        // amount.
        moveLineBy(line, d, false);
        moveLineBy(ownTransition, d, false);
        if (m_params.posSymmetric) {
            moveLineBy(otherBreadth, -d, false);
            moveLineBy(otherTransition, -d, false);
        }
    } else {
        moveLineBy(line, d, true);
        if (m_params.posSymmetric)
            moveLineBy(otherTransition, -d, true);
    }
}

void CTiltShiftItemGroup::rotateStep(const QPointF &pos)
{
    // Storing the current distances first matters because layoutItems below rebuilds the lines
    // from the record and would otherwise undo what dragLine has just moved.
    if (m_imageRect.width() != 0 || m_imageRect.height() != 0)
        readBackParams();
    // The band turns about its centre, the handle's position (its 25-pixel
    // square's middle lies half a pixel off).
    const QPointF c = centre();
    const double dx = pos.x() - c.x();
    const double dy = c.y() - pos.y();
    // On the centre itself the direction is undefined.
    if (dx == 0 && dy == 0)
        return;
    // Rounding can push the ratio slightly past 1, where acos returns NaN. The result alpha runs
    // from 0 on the right to 180 on the left and does not tell above from below, so the sign of dy
    // picks the formula.
    const double cosine = std::min(std::max(dx / std::sqrt(dx * dx + dy * dy), -1.0), 1.0);
    const double alpha = qRadiansToDegrees(std::acos(cosine));
    bool changed = false;
    if (m_activeItem == m_topBreadthLine) {
        // Zero means the pointer is straight above the centre: alpha 90 gives 0, and 45 degrees up
        // to the right gives 45. Below the centre the second form continues past -90 on the left,
        // reaching -180 straight down.
        const double theta = dy >= 0 ? 90 - alpha : alpha - 270;
        if (!fuzzyEqual(theta, m_params.topAngle)) {
            m_params.topAngle = theta;
            if (m_params.posSymmetric)
                m_params.bottomAngle = theta;
            changed = true;
        }
    } else if (m_activeItem == m_bottomBreadthLine) {
        // The mirror of the top case, with zero straight below the centre. A pointer down to the
        // left has alpha 135 and gives 45; one straight above has alpha 90 and gives 180.
        const double theta = dy <= 0 ? alpha - 90 : 270 - alpha;
        if (!fuzzyEqual(theta, m_params.bottomAngle)) {
            m_params.bottomAngle = theta;
            if (m_params.posSymmetric)
                m_params.topAngle = theta;
            changed = true;
        }
    }
    if (changed) {
        updateBoundingRect();
        layoutItems();
        emit paramsChanged(m_params);
    }
    if (!m_params.posSymmetric)
        update();
}

void CTiltShiftItemGroup::finishGesture()
{
    if (m_isMousePressed) {
        // Kept for comparison, since moving the centre or a line leaves the record unchanged until
        // this read-back. A rotation has stored its distances at every step, so it normally shows
        // no difference here and adds only the angle step.
        const CTiltShiftCorrection::Params before = m_params;
        if (m_imageRect.width() != 0 || m_imageRect.height() != 0)
            readBackParams();
        const bool moved = qAbs(m_params.position.x() - before.position.x()) > kTiny
            || qAbs(m_params.position.y() - before.position.y()) > kTiny
            || !fuzzyEqual(m_params.centerToStartDeltaTop, before.centerToStartDeltaTop)
            || !fuzzyEqual(m_params.centerToEndDeltaTop, before.centerToEndDeltaTop)
            || !fuzzyEqual(m_params.centerToStartDeltaBottom, before.centerToStartDeltaBottom)
            || !fuzzyEqual(m_params.centerToEndDeltaBottom, before.centerToEndDeltaBottom);
        if (moved) {
            // Listeners receive the new record before the undo step is pushed.
            emit paramsChanged(m_params);
            pushStep(QStringLiteral("TiltShift correction point moved"));
        }
    }
    if (m_dragCounted) {
        lowerDragCounter();
        createUndoCommandForRotation();
    }
    // Clearing these members makes a second call harmless, so a release followed by the loss of
    // the mouse grab finishes the gesture once.
    m_isMousePressed = false;
    m_activeItem = nullptr;
    m_lastMousePos = QPointF();
    m_pressOffset = 0.0;
}

void CTiltShiftItemGroup::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    event->setButtons(Qt::NoButton);
    if (event->button() != Qt::LeftButton)
        return;
    finishGesture();
}

bool CTiltShiftItemGroup::sceneEvent(QEvent *event)
{
    // A grab lost without its release (window deactivated) ends the gesture;
    // after a normal release the members are idle and this does nothing.
    if (event->type() == QEvent::UngrabMouse && (m_isMousePressed || m_dragCounted))
        finishGesture();
    return QGraphicsItemGroup::sceneEvent(event);
}

// Returns one side to level with distances of 0.1 and 0.25, or both sides when the band is
// symmetric; otherwise the symmetry step would compare a reset side with an old one. Position,
// intensities and the symmetry flags are kept.
void CTiltShiftItemGroup::resetSide(bool top)
{
    const CTiltShiftCorrection::Params defaults;
    if (top || m_params.posSymmetric) {
        m_params.topAngle = defaults.topAngle;
        m_params.centerToStartDeltaTop = defaults.centerToStartDeltaTop;
        m_params.centerToEndDeltaTop = defaults.centerToEndDeltaTop;
    }
    if (!top || m_params.posSymmetric) {
        m_params.bottomAngle = defaults.bottomAngle;
        m_params.centerToStartDeltaBottom = defaults.centerToStartDeltaBottom;
        m_params.centerToEndDeltaBottom = defaults.centerToEndDeltaBottom;
    }
    updateBoundingRect();
    layoutItems();
    emit paramsChanged(m_params);
    createUndoCommandForReset();
}

void CTiltShiftItemGroup::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    const QPointF pos = event->pos();
    if (m_bottomBreadthLine->boundingRect().contains(m_bottomBreadthLine->mapFromParent(pos)))
        resetSide(false);
    else if (isOnRotateHandle(m_topBreadthLine, pos))
        resetSide(true);
    // Qt delivers the double-click in place of the second press.
    mousePressEvent(event);
}

// The group itself paints only the two dashed connectors from the centre to the breadth lines, and
// only with symmetry off, when the halves can be turned and spaced independently.
void CTiltShiftItemGroup::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!painter || m_params.posSymmetric)
        return;
    const double o = painter->device() ? painter->device()->devicePixelRatioF() * 0.5 : 0.0;
    const QPointF shift(o, 0);
    const QPointF c = m_centerHandle->mapToParent(m_centerHandle->boundingRect().center()) - shift;
    const QPointF t = lineCentre(m_topBreadthLine) - shift;
    const QPointF b = lineCentre(m_bottomBreadthLine) - shift;
    drawToolLineInDeviceSpace(painter, t, c, m_lineResources.m_dashIdlePixmap, false);
    drawToolLineInDeviceSpace(painter, c, b, m_lineResources.m_dashIdlePixmap, false);
}
