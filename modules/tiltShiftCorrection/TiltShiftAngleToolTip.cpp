/*
 * Draws and runs a small 0 to 100 slider on a graphics scene, plus a label that shows an angle.
 * The slider rests as a button; hovering opens it, and the rectangles that paint fills are the
 * same ones the mouse and hover handlers test against. Mouse handlers and setters change the value
 * through storeValue, which clamps, repaints and emits valueChanged. A press raises the undo
 * controller's drag counter and calls MacOSEnableMenuBar(false); release, a lost mouse grab or
 * destruction reverses both, and m_dragCounted keeps the pairs balanced.
 */
#include "TiltShiftAngleToolTip.h"

#include "CUndoController.h"
#include "CustomUndoCommands.h"
#include "DrawingUtils.h"
#include "Log.h"
#include "MacOSFunctions.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QGraphicsSceneHoverEvent>
#include <QtWidgets/QGraphicsSceneMouseEvent>

#include <algorithm>

namespace {
QFont counterFont()
{
    QFont font(QStringLiteral("RobotoRegular"));
    font.setPixelSize(9);
    return font;
}

int clampValue(int value)
{
    return std::min(std::max(value, 0), 100);
}
} // namespace

// Folds the angle by one turn at most: 270 becomes -90 and 360 becomes 0. The last branch turns
// anything between -1 and 0 into 0, so -0.7 shows as 0 and not as -1.
QString angleText(double angle)
{
    if (angle < -360 || angle > 360)
        ASSERT(angle >= -360 && angle <= 360);
    double a = angle;
    if (a < -180)
        a += 360;
    else if (a > 180)
        a -= 360;
    else if (a > -1 && a < 0)
        a = 0;
    // Prints with no decimals. An input of 359.7 was folded to -0.3 above and so never reached the
    // zero branch; it is one of the values that come out with a minus sign here.
    QString text = QString::number(a, 'f', 0);
    // A value that rounds to zero from below prints as "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text + QChar(0x00B0);
}

void pushIntensitySliderUndoStep()
{
    CUndoController::instance().pushUndoCommand(
        new TiltShiftUndoCommand(QStringLiteral("TiltShift intensity slider moved")));
}

// ---- slider -----------------------------------------------------------------

MiniatureEffectSlider::MiniatureEffectSlider(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    m_buttonIcon.addFile(QStringLiteral("://icons/tiltshift/slider/blur_button_idle.svg"), QSize(), QIcon::Normal,
                         QIcon::On);
    m_buttonIcon.addFile(QStringLiteral("://icons/tiltshift/slider/blur_button_down.svg"), QSize(), QIcon::Active,
                         QIcon::On);
    m_trackIcon.addFile(QStringLiteral("://icons/tiltshift/slider/blur_slider.svg"));
    m_knobIcon.addFile(QStringLiteral("://icons/tiltshift/slider/slider_drag_button_idle.svg"), QSize(),
                       QIcon::Normal, QIcon::On);
    m_knobIcon.addFile(QStringLiteral("://icons/tiltshift/slider/slider_drag_button_hover.svg"), QSize(),
                       QIcon::Active, QIcon::On);
    m_counterIcon.addFile(QStringLiteral("://icons/tiltshift/slider/counter_background.svg"));
    m_font = counterFont();
    // The base mousePressEvent ignores presses on an item that is neither movable nor selectable.
    // The flag does not let the user drag the slider around, because mouseMoveEvent skips the
    // base.
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemSendsScenePositionChanges, true);
    setAcceptHoverEvents(true);
    setAcceptTouchEvents(true);
    // The slider itself does not receive the window's ShortcutOverride events, so it filters at
    // the application object. Qt drops the filter by itself when the slider is destroyed.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

MiniatureEffectSlider::~MiniatureEffectSlider()
{
    // A slider destroyed mid-gesture must not leave the counter raised.
    if (m_dragCounted) {
        // Reverses raiseDragCounter as endGesture does, but pushes no undo step for an item that
        // is going away.
        MacOSEnableMenuBar(true);
        CUndoController::instance().decreaseDragCounter();
    }
}

QRect MiniatureEffectSlider::buttonIconRect() const
{
    return QRect(qRound(m_collapsedRect.left()) + m_buttonMargin, m_buttonMargin, m_buttonWidth, m_buttonHeight);
}

// The icon with its margin on all four sides. With the default sizes this is 22 by 22 at x 52, the
// same area as m_collapsedRect.
QRect MiniatureEffectSlider::buttonSquare() const
{
    return QRect(qRound(m_collapsedRect.left()), 0, m_buttonWidth + 2 * m_buttonMargin,
                 m_buttonHeight + 2 * m_buttonMargin);
}

// The track lies below the collapsed part. With the defaults it starts at x 10, y 22 and is 126 -
// 10 - 10 = 106 wide.
QRect MiniatureEffectSlider::trackRect() const
{
    return QRect(qRound(m_expandedRect.left()) + m_trackLeftMargin, m_trackTop + qRound(m_collapsedRect.height()),
                 int(m_expandedRect.width()) - m_trackLeftMargin - m_trackRightMargin, 10);
}

QRect MiniatureEffectSlider::knobRect() const
{
    // Distance the knob's left edge can travel: 126 - 10 - 10 - 6 - 4 = 96 pixels by default.
    // valueAt must use the same span, or the knob would drift away from the pointer.
    const int span = int(m_expandedRect.width()) - m_trackLeftMargin - m_trackRightMargin - m_knobWidth
        - 2 * m_knobInset;
    const QRect track = trackRect();
    // Multiplies before dividing because this is integer arithmetic: value 50 gives x 10 + 2 +
    // 4800 / 100 = 60. Dividing first would leave the knob at the start for every value below 100.
    return QRect(qRound(m_expandedRect.left()) + m_trackLeftMargin + m_knobInset + span * m_value / 100,
                 track.top() + (10 - m_knobHeight) / 2, m_knobWidth, m_knobHeight);
}

QRect MiniatureEffectSlider::counterRect() const
{
    const QRect knob = knobRect();
    // Middle column of the knob. At value 50 it is (60 + 60 + 5) / 2 = 62, which places the 22
    // pixel wide counter at x 52.
    const int c = (knob.left() + knob.left() + m_knobWidth - 1) / 2;
    return QRect(c - (m_counterWidth - 1) / 2, trackRect().top() + 9 + m_counterGap, m_counterWidth,
                 m_counterHeight);
}

// Joins the button's column, extended down to the track's lower edge, with the track grown by 4
// pixels each way. The column bridges the two, so the pointer can go from button to track without
// closing the slider.
QPainterPath MiniatureEffectSlider::stayOpenRegion() const
{
    QPainterPath path;
    path.addRect(QRectF(m_collapsedRect.left(), 0, m_buttonWidth + 2 * m_buttonMargin,
                        m_collapsedRect.height() + m_trackTop + 10));
    QPainterPath track;
    track.addRect(QRectF(trackRect().adjusted(-4, -4, 4, 4)));
    return path.united(track);
}

int MiniatureEffectSlider::valueAt(double x) const
{
    const int span = int(m_expandedRect.width()) - m_trackLeftMargin - m_trackRightMargin - m_knobWidth
        - 2 * m_knobInset;
    // With no room to travel, the division below would fail on zero.
    if (span <= 0)
        return 0;
    // Inverse of knobRect, aimed at the knob's middle. For x 63 it gives (63 - 2 - 10) * 100 / 96
    // = 53, minus 3 is 50, and the knob for 50 covers x 60 to 65. Positions beyond the ends are
    // clamped.
    const int value = (qRound(x) - m_knobInset - m_trackLeftMargin) * 100 / span - m_knobWidth / 2;
    return clampValue(value);
}

// Qt derives the hit area from this rectangle, so the track and knob receive mouse events only
// while the slider is open.
QRectF MiniatureEffectSlider::boundingRect() const
{
    return m_hiddenPartShown ? m_expandedRect : m_collapsedRect;
}

void MiniatureEffectSlider::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // The mode members are plain ints holding QIcon::Mode values; Active selects the second file
    // registered for the icon in the constructor.
    m_buttonIcon.paint(painter, buttonIconRect(), Qt::AlignCenter, QIcon::Mode(m_buttonMode), QIcon::On);
    if (!m_hiddenPartShown)
        return;
    m_trackIcon.paint(painter, trackRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    m_knobIcon.paint(painter, knobRect(), Qt::AlignCenter, QIcon::Mode(m_knobMode), QIcon::On);
    const QRect counter = counterRect();
    m_counterIcon.paint(painter, counter, Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(m_textColor);
    painter->setFont(m_font);
    painter->drawText(counter, Qt::AlignCenter, QString::number(m_value));
}

// Clamps before comparing, so 120 on a slider already at 100 is no change. Staying silent then
// also ends the loop if a receiver of valueChanged sets the same value back.
void MiniatureEffectSlider::storeValue(int value)
{
    value = clampValue(value);
    if (value == m_value)
        return;
    m_value = value;
    update();
    emit valueChanged(m_value);
}

void MiniatureEffectSlider::setValue(int value)
{
    storeValue(value);
}

void MiniatureEffectSlider::setValueManually(int value)
{
    if (value == m_value)
        return;
    storeValue(value);
    pushIntensitySliderUndoStep();
}

void MiniatureEffectSlider::showHiddenPart(bool show)
{
    if (show == m_hiddenPartShown)
        return;
    m_hiddenPartShown = show;
    // m_knobMode doubles as the drag flag for mouseMoveEvent, so it must not stay Active across
    // opening or closing.
    m_knobMode = QIcon::Normal;
    prepareGeometryChange();
    update();
}

bool MiniatureEffectSlider::eventFilter(QObject *, QEvent *event)
{
    // Window shortcuts do nothing while the user holds an open slider.
    if (event->type() == QEvent::ShortcutOverride && m_hiddenPartShown
        && (m_dragCounted || QGuiApplication::mouseButtons() != Qt::NoButton)) {
        // An accepted ShortcutOverride makes Qt treat the key as ordinary input instead of firing
        // the shortcut.
        event->accept();
        return true;
    }
    return false;
}

// Counts once per gesture: a second button pressed during a drag finds the flag set and changes
// nothing, so one decrease is enough.
void MiniatureEffectSlider::raiseDragCounter()
{
    if (m_dragCounted)
        return;
    MacOSEnableMenuBar(false);
    CUndoController::instance().increaseDragCounter();
    m_dragCounted = true;
}

void MiniatureEffectSlider::endGesture()
{
    if (!m_dragCounted)
        return;
    // Cleared first because a release is followed by Qt's UngrabMouse event, which calls this
    // method again through sceneEvent. The second call then returns early, giving one decrease and
    // one undo step per gesture.
    m_dragCounted = false;
    MacOSEnableMenuBar(true);
    m_knobMode = QIcon::Normal;
    update();
    CUndoController::instance().decreaseDragCounter();
    pushIntensitySliderUndoStep();
}

void MiniatureEffectSlider::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mousePressEvent(event);
    event->accept();
    raiseDragCounter();
    // Any button starts a gesture, but only the left one acts here. Pressing the knob keeps the
    // value until the pointer moves; pressing the bare track jumps to that value.
    if (m_hiddenPartShown && event->button() == Qt::LeftButton) {
        const QPoint p = event->pos().toPoint();
        if (knobRect().contains(p))
            m_knobMode = QIcon::Active;
        else if (trackRect().contains(p))
            storeValue(valueAt(event->pos().x()));
    }
    update();
}

void MiniatureEffectSlider::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // Never calls the base: the slider does not move itself.
    if (m_knobMode == QIcon::Active)
        storeValue(valueAt(event->pos().x()));
}

void MiniatureEffectSlider::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsObject::mouseReleaseEvent(event);
    endGesture();
}

// Skips the base, whose default handling of a double-click is to run mousePressEvent. On the knob
// the value returns to m_defaultValue.
void MiniatureEffectSlider::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    event->accept();
    // Qt delivers the double-click in place of the second press: its release
    // lowers the counter again.
    raiseDragCounter();
    if (event->button() == Qt::LeftButton && knobRect().contains(event->pos().toPoint()))
        storeValue(m_defaultValue);
    update();
}

bool MiniatureEffectSlider::sceneEvent(QEvent *event)
{
    // A grab lost without its release (window deactivated) ends the gesture.
    if (event->type() == QEvent::UngrabMouse)
        endGesture();
    return QGraphicsObject::sceneEvent(event);
}

void MiniatureEffectSlider::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    const QPointF p = event->pos();
    const bool inside = stayOpenRegion().contains(p);
    if (inside != m_hiddenPartShown) {
        m_hiddenPartShown = inside;
        m_knobMode = QIcon::Normal;
        prepareGeometryChange();
        update();
    }
    const QPoint rounded = p.toPoint();
    if (m_hiddenPartShown) {
        if (m_partnerSlider) {
            // Keeps the open slider above its partner where the two overlap. Equal heights, such
            // as 0 and 0, become 1 and 0.
            if (qFuzzyCompare(m_partnerSlider->zValue(), zValue()))
                setZValue(zValue() + 1);
            if (m_partnerSlider->zValue() > zValue()) {
                // Swapping the two heights, instead of adding one each time, keeps them from
                // growing as the pointer moves between the sliders.
                const qreal own = zValue();
                setZValue(m_partnerSlider->zValue());
                m_partnerSlider->setZValue(own);
            }
        }
        m_knobMode = knobRect().contains(rounded) ? QIcon::Active : QIcon::Normal;
    }
    m_buttonMode = buttonSquare().contains(rounded) ? QIcon::Active : QIcon::Normal;
    update();
    if (knobRect().contains(rounded)) {
        // Centres the hot spot, so the arrow's middle marks the spot that valueAt measures.
        const QPixmap cursor = toolCursorPixmap(ToolCursorArrowHorizontal);
        setCursor(QCursor(cursor, cursor.width() / 2, cursor.height() / 2));
    } else {
        setCursor(Qt::ArrowCursor);
    }
}

void MiniatureEffectSlider::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsObject::hoverLeaveEvent(event);
    setCursor(Qt::ArrowCursor);
    m_buttonMode = QIcon::Normal;
    if (m_hiddenPartShown) {
        m_hiddenPartShown = false;
        m_knobMode = QIcon::Normal;
        prepareGeometryChange();
        update();
    }
}

// ---- angle tooltip ------------------------------------------------------------

CTiltShiftAngleToolTip::CTiltShiftAngleToolTip(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    m_background.addFile(QStringLiteral(":/icons/tiltshift/angle_tooltip_background.svg"));
    m_font = counterFont();
}

void CTiltShiftAngleToolTip::setAngle(double angle)
{
    // Qt must hear of the change while boundingRect still returns the old size, because that size
    // depends on m_angle. Otherwise parts of the wider old label could stay on screen.
    prepareGeometryChange();
    m_angle = angle;
    update();
}

QRectF CTiltShiftAngleToolTip::boundingRect() const
{
    const QSize size = QFontMetrics(m_font).size(Qt::TextSingleLine, angleText(m_angle));
    // Text size plus 5 pixels left and right and 2 above and below, so a 20 by 11 text gives 30 by
    // 15.
    return QRectF(0, 0, 5 + size.width() + 5, 2 + size.height() + 2);
}

void CTiltShiftAngleToolTip::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
    const QRectF b = boundingRect();
    // Whole pixels are needed to request a pixmap size. The pixmap may come back in another size,
    // so its full area is stretched over this rectangle.
    const QRect r(qRound(b.x()), qRound(b.y()), qRound(b.width()), qRound(b.height()));
    const QPixmap background = m_background.pixmap(r.size(), QIcon::Normal, QIcon::Off);
    painter->drawPixmap(r, background, background.rect());
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setPen(m_textColor);
    painter->setFont(m_font);
    painter->drawText(b, Qt::AlignCenter, angleText(m_angle));
}
