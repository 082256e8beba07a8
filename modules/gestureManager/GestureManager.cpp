/*
 * Turns two-finger touch input, and scrolls not made by a mouse wheel, into pan, pinch and swipe
 * signals for registered widgets. An application-wide event filter feeds real touches and emulated
 * ones into the same handler, which keeps one record per finger. Updates add to shared deltas, a
 * repeating timer emits and clears them, and the end of the touch decides whether it was a swipe.
 * After the end, the in-progress flag stays set until a delayed call clears it, unless a new
 * gesture cancels that call first.
 */
#include "GestureManager.h"

#include <DelayedCall.h>
#include <Log.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QLineF>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtGui/QTouchEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QWidget>

#include <cmath>

namespace {

// Movement is gathered between ticks and sent at most 20 times a second, however fast touch events
// arrive.
constexpr int kDeltaTickMs = 50;
// How long "gesture in progress" outlives the end of a gesture.
constexpr int kGestureResetMs = 1000;
// A touch end this soon after the last horizontal-pair update is a swipe.
constexpr unsigned long kSwipeMaxDelayMs = 99;
// Sum of both fingers' horizontal movement a swipe must exceed, pixels.
constexpr double kSwipeMinDistance = 30.0;
// |dx / dy| (or |dy / dx|) above which a finger moves along one axis.
constexpr double kAxisRatio = 2.0;
// Squared step sum from which a pan step in the positive direction is dropped.
constexpr double kMaxPanStep = 200.0;
// Distance from their starts both fingers must exceed before a pinch counts.
constexpr double kPinchMinTravel = 10.0;
// The emulated finger moves by this fraction of the scroll's pixel delta.
constexpr double kScrollToTouch = 0.25;

// One finger of the current gesture.
struct GestureTouchPoint
{
    QPointF startPosition;
    QPointF startNormalizedPosition;
    QPointF lastPosition; // at the previous update
    QPointF position;
    QPointF normalizedPosition;

    // The last position begins at the start position, so the first step of a new finger covers
    // everything from its start to where it is now.
    explicit GestureTouchPoint(const QTouchEvent::TouchPoint &p)
        : startPosition(p.startPos()), startNormalizedPosition(p.startNormalizedPos()),
          lastPosition(p.startPos()), position(p.pos()), normalizedPosition(p.normalizedPos())
    {
    }

    void update(const QTouchEvent::TouchPoint &p)
    {
        // Must come before position is overwritten, otherwise every step measured from
        // lastPosition would be zero.
        lastPosition = position;
        startPosition = p.startPos();
        position = p.pos();
        startNormalizedPosition = p.startNormalizedPos();
        normalizedPosition = p.normalizedPos();
    }

    double dx() const { return position.x() - startPosition.x(); }
    double dy() const { return position.y() - startPosition.y(); }
};

// Both fingers move along one axis in the same direction. `along` is a
// finger's movement on that axis, `across` on the other; the ratio is only
// tested for a positive `across`.
bool isAxisPair(double alongA, double acrossA, double alongB, double acrossB)
{
    // A finger that has not moved on the axis has no direction to compare. For the ratio, 30 along
    // and 10 across gives 3 and passes, while 30 and 15 gives exactly 2 and fails.
    if (alongA == 0.0 || alongB == 0.0)
        return false;
    if (acrossA > 0.0 && std::abs(alongA / acrossA) <= kAxisRatio)
        return false;
    if (acrossB > 0.0 && std::abs(alongB / acrossB) <= kAxisRatio)
        return false;
    return (alongA > 0.0) == (alongB > 0.0);
}

bool isHorizontalPair(const GestureTouchPoint &a, const GestureTouchPoint &b)
{
    return isAxisPair(a.dx(), a.dy(), b.dx(), b.dy());
}

bool isVerticalPair(const GestureTouchPoint &a, const GestureTouchPoint &b)
{
    return isAxisPair(a.dy(), a.dx(), b.dy(), b.dx());
}

bool isPanMovement(const GestureTouchPoint &a, const GestureTouchPoint &b)
{
    // Diagonal case: a zero component makes the product 0 and leaves the decision to the axis
    // tests. The sign comparisons are still needed, because (5, 5) against (-5, -5) also has a
    // positive product although the fingers move apart.
    if (a.dx() * b.dx() * a.dy() * b.dy() > 0.0 && (a.dx() > 0.0) == (b.dx() > 0.0)
        && (a.dy() > 0.0) == (b.dy() > 0.0))
        return true;
    return isHorizontalPair(a, b) || isVerticalPair(a, b);
}

// The squared sum of both fingers' steps, carrying the sign of finger A's step.
double panComponent(double stepA, double stepB)
{
    // Squaring makes fast movement count more than proportionally: steps of 3 and 4 give 49, -3
    // and -4 give -49.
    const double sum = stepA + stepB;
    return stepA < 0.0 ? -sum * sum : sum * sum;
}

bool isTouchEvent(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    default:
        return false;
    }
}

QRect defaultScreenGeometry()
{
    // Without a primary screen the result is an empty rectangle of width 0, which the scroll code
    // checks before dividing by the size.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

} // namespace

class CGestureManager::Private
{
public:
    bool enabled = false;
    QList<QPointer<QWidget>> widgets;
    // In the order of the event's touch points. Updates match fingers by index, not by id.
    QList<GestureTouchPoint> records;
    bool gestureInProgress = false;
    // Sum of signed squares from panComponent since the last tick, not a distance in pixels.
    QPointF panDelta;
    double pinchDelta = 0.0;
    // Average horizontal shift of the two fingers since their start, as a fraction of the
    // normalized range. It is replaced at each update, not summed like the pan and pinch deltas.
    double swipeDelta = 0.0;
    unsigned long swipeTimestamp = 0;
    QTimer *deltaTimer = nullptr; // child of the manager
    // Set while a scroll is being emulated. Real touch events are then not analysed, so the two
    // sources do not mix in the records.
    bool wheelGestureActive = false;
    QTouchEvent::TouchPoint wheelTouchPoint{-1};

    // Needs exactly two records. A horizontal pair feeds both the swipe and the pan; a pinch is
    // considered only when the movement is not a pan.
    void analysePair(unsigned long timestamp)
    {
        const GestureTouchPoint &a = records.at(0);
        const GestureTouchPoint &b = records.at(1);
        if (isHorizontalPair(a, b)) {
            swipeDelta = ((a.normalizedPosition.x() - a.startNormalizedPosition.x())
                          + (b.normalizedPosition.x() - b.startNormalizedPosition.x()))
                * 0.5;
            swipeTimestamp = timestamp;
        }
        if (isPanMovement(a, b)) {
            const QPointF stepA = a.position - a.lastPosition;
            const QPointF stepB = b.position - b.lastPosition;
            const double vx = panComponent(stepA.x(), stepB.x());
            const double vy = panComponent(stepA.y(), stepB.y());
            // Either axis reaching the limit drops the step on both: finger steps of 7 and 7 give
            // 196 and are kept, 7 and 8 give 225 and are not.
            if (vx < kMaxPanStep && vy < kMaxPanStep)
                panDelta += QPointF(vx, vy);
            return;
        }
        // Adds the change in the gap between the fingers, positive when they spread: a gap going
        // from 100 to 112 adds 12.
        if (QLineF(b.startPosition, b.position).length() > kPinchMinTravel
            && QLineF(a.startPosition, a.position).length() > kPinchMinTravel)
            pinchDelta += QLineF(a.position, b.position).length()
                - QLineF(a.lastPosition, b.lastPosition).length();
    }

    bool isSwipe(unsigned long timestamp) const
    {
        // The record count is tested before the records are read. The movement limit applies to
        // the sum, so 16 and 16 pixels pass while 15 and 15 do not.
        if (timestamp - swipeTimestamp > kSwipeMaxDelayMs || records.size() != 2)
            return false;
        const GestureTouchPoint &a = records.at(0);
        const GestureTouchPoint &b = records.at(1);
        return isHorizontalPair(a, b) && std::abs(a.dx() + b.dx()) > kSwipeMinDistance;
    }

    // The emulated touch event of a scroll: both fingers are the wheel point.
    QTouchEvent emulatedEvent(QEvent::Type type) const
    {
        // Two identical points satisfy the two-finger analysis. Their mutual distance stays 0 and
        // they move alike, so a scroll can pan or swipe but never pinch.
        return QTouchEvent(type, nullptr, Qt::NoModifier, Qt::TouchPointStates(),
                           {wheelTouchPoint, wheelTouchPoint});
    }
};

CGestureManager::CGestureManager() : d(new Private)
{
    d->deltaTimer = new QTimer(this);
    d->deltaTimer->setInterval(kDeltaTickMs);
    connect(d->deltaTimer, &QTimer::timeout, this, &CGestureManager::onGestureDeltaTimer);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

CGestureManager::~CGestureManager()
{
    // A reset may still be pending from the last gesture and must not reach a destroyed object.
    CDelayedCall::discard(this);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

void CGestureManager::registerWidget(QWidget *widget)
{
    ASSERT(widget);
    if (!widget)
        return;
    ASSERT(!d->widgets.contains(widget));
    // Qt delivers touch events to a widget only when this attribute is set. The list holds guarded
    // pointers, so a deleted widget turns null and is skipped later.
    widget->setAttribute(Qt::WA_AcceptTouchEvents);
    d->widgets.append(widget);
}

void CGestureManager::setEnabled(bool enabled)
{
    if (enabled) {
        d->enabled = true;
        return;
    }
    // Once disabled, the filter ignores the touch end, so a running gesture has to be finished
    // here.
    if (d->enabled) {
        d->enabled = false;
        restartGestureInProgressTimer();
    }
}

// Called by name through CDelayedCall, so renaming it means changing the string in
// restartGestureInProgressTimer too.
void CGestureManager::resetGestureInProgressTimer()
{
    d->gestureInProgress = false;
    d->wheelGestureActive = false;
}

void CGestureManager::onGestureDeltaTimer()
{
    if (!d->gestureInProgress)
        return;
    if (!d->panDelta.isNull()) {
        // Each delta is copied and cleared before its signal, so movement added while a receiver
        // runs is kept for the next tick.
        const QPointF pan = d->panDelta;
        d->panDelta = QPointF();
        emit panBy(qRound(pan.x()), qRound(pan.y()));
    }
    if (d->pinchDelta != 0.0) {
        const double pinch = d->pinchDelta;
        d->pinchDelta = 0.0;
        emit pinchBy(pinch);
    }
    if (d->swipeDelta != 0.0) {
        const double swipe = d->swipeDelta;
        d->swipeDelta = 0.0;
        emit potentialSwipe(swipe);
    }
}

void CGestureManager::startGestureDeltaTimer()
{
    d->gestureInProgress = true;
    // Cancels the reset left by the previous gesture, which would otherwise clear the flag in the
    // middle of this one.
    CDelayedCall::discard(this);
    d->deltaTimer->start();
}

void CGestureManager::restartGestureInProgressTimer()
{
    // Deltas not yet emitted are discarded here. gestureInProgress is left set on purpose for the
    // delayed call to clear.
    d->deltaTimer->stop();
    d->panDelta = QPointF();
    d->pinchDelta = 0.0;
    d->swipeDelta = 0.0;
    d->records.clear();
    CDelayedCall::invoke(kGestureResetMs, this, "resetGestureInProgressTimer", true);
    d->swipeTimestamp = 0;
    d->wheelGestureActive = false;
}

bool CGestureManager::isCursorOverRegisteredWidget() const
{
    const QPoint cursor = QCursor::pos();
    for (const QPointer<QWidget> &widget : d->widgets) {
        if (!widget || !widget->isVisible())
            continue;
        // QRect includes its bottom-right corner, hence the subtracted pixel: a widget 100 wide at
        // x = 0 covers 0 to 99.
        const QRect global(widget->mapToGlobal(QPoint(0, 0)),
                           widget->mapToGlobal(QPoint(widget->width(), widget->height())) - QPoint(1, 1));
        if (global.contains(cursor))
            return true;
    }
    return false;
}

bool CGestureManager::handleTouchEvent(QTouchEvent *event)
{
    if (!event)
        return false;
    switch (event->type()) {
    case QEvent::TouchBegin:
        // The mouse cursor decides, not the touch positions. Outside the widgets the event still
        // counts as handled, but nothing is recorded.
        if (!isCursorOverRegisteredWidget())
            return true;
        d->records.clear();
        for (const QTouchEvent::TouchPoint &point : event->touchPoints()) {
            d->records.append(GestureTouchPoint(point));
            startGestureDeltaTimer();
        }
        return true;
    case QEvent::TouchUpdate: {
        if (!isCursorOverRegisteredWidget())
            return true;
        const QList<QTouchEvent::TouchPoint> &points = event->touchPoints();
        if (points.size() > d->records.size()) {
            // Also picks up fingers whose begin was not recorded, for example when the cursor
            // enters a registered widget during the touch.
            for (int i = d->records.size(); i < points.size(); ++i) {
                d->records.append(GestureTouchPoint(points.at(i)));
                startGestureDeltaTimer();
            }
        } else if (points.size() == d->records.size()) {
            for (int i = 0; i < points.size(); ++i)
                d->records[i].update(points.at(i));
        }
        if (d->records.size() == 2)
            d->analysePair(event->timestamp());
        return true;
    }
    case QEvent::TouchEnd:
        d->wheelGestureActive = false;
        // Not tied to the cursor, so a gesture that ends outside the widgets is still closed. The
        // swipe test must precede the restart, which clears the records. Both fingers share a
        // direction here, so the first one's sign is enough; leftward movement emits swipeToRight.
        if (d->isSwipe(event->timestamp())) {
            if (d->records.at(0).dx() < 0.0)
                emit swipeToRight();
            else
                emit swipeToLeft();
        } else {
            emit potentialSwipe(0.0);
        }
        restartGestureInProgressTimer();
        return true;
    case QEvent::TouchCancel:
        d->wheelGestureActive = false;
        emit potentialSwipe(0.0);
        restartGestureInProgressTimer();
        return true;
    default:
        return false;
    }
}

bool CGestureManager::eventFilter(QObject *watched, QEvent *event)
{
    if (!d->enabled)
        return false;

    if (event->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // Ordinary mouse wheels and Ctrl+scroll pass through untouched to their usual receivers.
        if (wheel->source() == Qt::MouseEventNotSynthesized || wheel->modifiers().testFlag(Qt::ControlModifier))
            return false;
        const QRect screen = defaultScreenGeometry();
        switch (wheel->phase()) {
        case Qt::ScrollBegin: {
            if (d->wheelGestureActive || screen.width() == 0 || screen.height() == 0)
                return false;
            const QPointF cursor = QCursor::pos();
            const QPointF normalized(cursor.x() / screen.width(), cursor.y() / screen.height());
            d->wheelTouchPoint.setStartPos(cursor);
            d->wheelTouchPoint.setPos(cursor);
            d->wheelTouchPoint.setStartNormalizedPos(normalized);
            d->wheelTouchPoint.setNormalizedPos(normalized);
            QTouchEvent begin = d->emulatedEvent(QEvent::TouchBegin);
            handleTouchEvent(&begin);
            d->wheelGestureActive = true;
            wheel->accept();
            return true;
        }
        case Qt::ScrollUpdate:
        case Qt::ScrollEnd: {
            if (!d->wheelGestureActive) {
                wheel->accept();
                return true;
            }
            const QPoint delta = wheel->pixelDelta();
            // The emulated finger follows the scroll at a quarter of its speed, in whole pixels: a
            // delta of 40 moves it by 10, a delta of 1 not at all.
            const QPointF position = d->wheelTouchPoint.pos()
                + QPointF(qRound(delta.x() * kScrollToTouch), qRound(delta.y() * kScrollToTouch));
            d->wheelTouchPoint.setPos(position);
            ASSERT(screen.width() >= 1 && screen.height() >= 1);
            if (screen.width() >= 1 && screen.height() >= 1)
                d->wheelTouchPoint.setNormalizedPos(
                    QPointF(position.x() / screen.width(), position.y() / screen.height()));
            const bool end = wheel->phase() == Qt::ScrollEnd;
            QTouchEvent touch = d->emulatedEvent(end ? QEvent::TouchEnd : QEvent::TouchUpdate);
            if (end)
                d->wheelGestureActive = false;
            handleTouchEvent(&touch);
            wheel->accept();
            return true;
        }
        default:
            // Momentum phases and phase-less events from a synthesizing source.
            ASSERT_X(wheel->phase() != Qt::NoScrollPhase, QStringLiteral("scroll event without a phase"));
            wheel->accept();
            return true;
        }
    }

    // The touch end may never arrive once the window loses focus, so the gesture is closed now.
    // Returning false lets the widget still receive the event.
    if (event->type() == QEvent::WindowDeactivate) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && d->widgets.contains(widget)) {
            emit potentialSwipe(0.0);
            restartGestureInProgressTimer();
        }
        return false;
    }

    if (!d->wheelGestureActive && isTouchEvent(event) && handleTouchEvent(static_cast<QTouchEvent *>(event))) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
