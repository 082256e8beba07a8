/*
 * Implements a scene point that moves by mouse drag, by arrow keys and by direct setPos() calls. A
 * press leads to startMove(), which starts a timer that runs updatePositionByTimer() until
 * finishMove() or abandonMove() ends the drag. These moves all pass through setPos(), so
 * itemChange() is where the position is clamped, the lines are adjusted and positionChanged is
 * sent. m_isMoving, m_keyStep and m_loupeAcquired together tell whether the loupe is in use, and a
 * delayed releaseLoupeHelper() returns it after key moves. Pointer, Shift state and drag timer are
 * reached through INodeDragPlatform, so another implementation can stand in for the system's.
 */
#include "CRectangleNode.h"

#include "CBaseGraphicsScene.h"
#include "CBaseGraphicsView.h"
#include "CEdge.h"
#include "DelayedCall.h"
#include "INodeDragPlatform.h"
#include "ISceneInterface.h"
#include "IProcessEngine.h"
#include "Log.h"
#include "MacOSFunctions.h"
#include "MathUtils.h"
#include "Settings.h"
#include "ToolGeometry.h"
#include "ToolItemSupport.h"
#include "ZoomController.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QGraphicsView>

#include <cmath>

namespace {

const char kLoupeTimeoutKey[] = "loupeReleaseTimeout";
constexpr int kDefaultLoupeTimeoutMs = 1500;
// Both texts must match the slot names updatePositionByTimer and releaseLoupeHelper: CDelayedCall
// gets the slot as text, so the compiler does not notice a rename.
const char kTimerSlot[] = "updatePositionByTimer";
const char kLoupeSlot[] = "releaseLoupeHelper";
constexpr double kHalfSize = 12.5;
constexpr double kSamePosition = 1e-12;

// Ticks of a Shift drag with too small a pointer move to step, shared by all nodes.
int s_fineMoveIdleCount = 0;
// Null selects the system platform; the choice is made in dragPlatform() on each call.
INodeDragPlatform *s_platform = nullptr;

class SystemDragPlatform : public INodeDragPlatform
{
public:
    QPoint cursorPos() const override { return QCursor::pos(); }
    void setCursorPos(const QPoint &globalPos) override { QCursor::setPos(globalPos); }
    bool isShiftHeld() const override
    {
        // The tick runs from a timer without an input event at hand, so Shift is asked of the
        // window system instead of taken from the last event Qt handled.
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
    }
    void startDragTimer(QObject *node, int intervalMs) override
    {
        CDelayedCall::invoke(intervalMs, node, kTimerSlot, false);
    }
    void stopDragTimer(QObject *node) override { CDelayedCall::discard(node, kTimerSlot); }
    bool isDragTimerActive(QObject *node) const override { return CDelayedCall::isActive(node, kTimerSlot); }
};

bool isArrowKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// Both edges belong to the range: with left 0 and width 800, x = 900 becomes 800 and x = -5
// becomes 0.
QPointF clampedInto(const QRectF &r, const QPointF &p)
{
    return QPointF(qBound(r.left(), p.x(), r.left() + r.width()), qBound(r.top(), p.y(), r.top() + r.height()));
}

bool fuzzyEqualRects(const QRectF &a, const QRectF &b)
{
    return fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y()) && fuzzyEqual(a.width(), b.width()) &&
           fuzzyEqual(a.height(), b.height());
}

// The view a drag maps the pointer through: under the mouse, or focused.
QGraphicsView *dragView(const QGraphicsScene *scene)
{
    if (!scene)
        return nullptr;
    // The first match in the scene's view order wins, so a focused view can be chosen before the
    // one under the mouse.
    for (QGraphicsView *view : scene->views())
        if (view->underMouse() || view->hasFocus())
            return view;
    return nullptr;
}

} // namespace

CRectangleNode::CRectangleNode(const QString &name)
    : QGraphicsObject(nullptr),
      m_normalIcon(QStringLiteral(":/icons/keystoning/line-point.svg")),
      m_hoverIcon(QStringLiteral(":/icons/keystoning/line-point-hover.svg")),
      m_focusedIcon(QStringLiteral(":/icons/keystoning/line-point-focused.svg")),
      m_name(name)
{
    static const int registered = qRegisterMetaType<const CRectangleNode *>("const CRectangleNode*");
    Q_UNUSED(registered)
    setObjectName(name);
    m_currentIcon = &m_normalIcon;
    // Without ItemSendsGeometryChanges Qt would not send the position changes that itemChange()
    // clamps and reports. ItemIgnoresTransformations keeps the icon the same size at any view
    // zoom.
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIsFocusable | ItemIgnoresTransformations |
             ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    setZValue(1002);
    setCursor(Qt::ArrowCursor);
    QGraphicsObject::setVisible(m_isVisible);
    connectToScene(true);
    ORVANE_NAMESPACE::CSettings settings;
    // The default is written once so that the key exists in the settings; a value already stored
    // is kept.
    if (!settings.contains(QLatin1String(kLoupeTimeoutKey)))
        settings.setValue(QLatin1String(kLoupeTimeoutKey), kDefaultLoupeTimeoutMs);
    restartLoupeReleaseTimer();
    // The filter sits on the application because the events that must end a drag go to other
    // objects, such as the window. Qt drops the filter when the node is destroyed.
    qApp->installEventFilter(this);
}

CRectangleNode::~CRectangleNode()
{
    // A drag cut short by deletion must not leave the pointer hidden.
    if (m_isMoving) {
        dragPlatform()->stopDragTimer(this);
        showCursorIfHidden();
        MacOSEnableMenuBar(true);
    }
    // No delayed tick or loupe release may reach the node once it is gone.
    CDelayedCall::discard(this);
    // The lines may outlive their points (the loupe reads them).
    for (CEdge *edge : {m_firstEdge, m_secondEdge}) {
        if (!edge)
            continue;
        if (edge->m_firstNode == this)
            edge->m_firstNode = nullptr;
        if (edge->m_secondNode == this)
            edge->m_secondNode = nullptr;
    }
}

void CRectangleNode::setDragPlatform(INodeDragPlatform *platform)
{
    s_platform = platform;
}

INodeDragPlatform *CRectangleNode::dragPlatform()
{
    static SystemDragPlatform system;
    return s_platform ? s_platform : &system;
}

// Works on the current scene(), so it has to run while that is still the scene meant. The two
// branches mirror each other: a connection added to one needs its disconnect in the other, or a
// node moved to another scene would still react to the old one.
void CRectangleNode::connectToScene(bool connectIt)
{
    QGraphicsScene *gs = scene();
    if (!gs)
        return;
    auto *s = qobject_cast<CBaseGraphicsScene *>(gs);
    if (connectIt) {
        if (s) {
            connect(this, &CRectangleNode::acquireLoupe, s, &CBaseGraphicsScene::attachLoupe);
            connect(this, &CRectangleNode::releaseLoupe, s, &CBaseGraphicsScene::detachLoupe);
            connect(this, &CRectangleNode::setToolTipVisible, s, &CBaseGraphicsScene::setToolTipVisible);
            connect(s, &CBaseGraphicsScene::loupeZoomFactorChanged, this, &CRectangleNode::onLoupeZoomFactorChanged);
        }
        connect(gs, &QGraphicsScene::sceneRectChanged, this, &CRectangleNode::onSceneRectChanged);
        connect(qApp, &QGuiApplication::applicationStateChanged, this, &CRectangleNode::onAppStateChanged);
    } else {
        if (s) {
            disconnect(this, &CRectangleNode::acquireLoupe, s, &CBaseGraphicsScene::attachLoupe);
            disconnect(this, &CRectangleNode::releaseLoupe, s, &CBaseGraphicsScene::detachLoupe);
            disconnect(this, &CRectangleNode::setToolTipVisible, s, &CBaseGraphicsScene::setToolTipVisible);
            disconnect(s, &CBaseGraphicsScene::loupeZoomFactorChanged, this,
                       &CRectangleNode::onLoupeZoomFactorChanged);
        }
        disconnect(gs, &QGraphicsScene::sceneRectChanged, this, &CRectangleNode::onSceneRectChanged);
        disconnect(qApp, &QGuiApplication::applicationStateChanged, this, &CRectangleNode::onAppStateChanged);
    }
}

void CRectangleNode::setHovered(bool hovered)
{
    m_isHovered = hovered;
    updateIcon();
}

void CRectangleNode::setNodeVisible(bool visible)
{
    m_isVisible = visible;
    QGraphicsObject::setVisible(visible);
}

void CRectangleNode::updateIcon()
{
    // The order is the priority: loupe or drag hides the icon, then focus beats hover. Code that
    // changes one of these states calls this method afterwards, because paint() looks only at
    // m_currentIcon.
    if (m_loupeAcquired || m_isMoving)
        m_currentIcon = nullptr;
    else if (hasFocus())
        m_currentIcon = &m_focusedIcon;
    else if (m_isHovered)
        m_currentIcon = &m_hoverIcon;
    else
        m_currentIcon = &m_normalIcon;
    update();
}

QRectF CRectangleNode::boundingRect() const
{
    // A 25 by 25 box centred on the node's position, so that position is the exact point the icon
    // marks. It has to cover what paint() draws.
    return QRectF(-kHalfSize, -kHalfSize, 2 * kHalfSize, 2 * kHalfSize);
}

void CRectangleNode::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_currentIcon)
        return;
    // QRect built from two corner points includes both, so -12 to 12 gives 25 pixels, the same
    // size as the pixmap in the other branch.
    if (qApp->devicePixelRatio() > 1.0)
        m_currentIcon->paint(painter, QRect(QPoint(-12, -12), QPoint(12, 12)), Qt::AlignCenter, QIcon::Normal,
                             QIcon::Off);
    else
        painter->drawPixmap(-12, -12, m_currentIcon->pixmap(25, 25, QIcon::Normal, QIcon::Off));
}

QGraphicsObject *CRectangleNode::nodeObject() const
{
    return const_cast<CRectangleNode *>(this);
}

const ILoupeEdge *CRectangleNode::firstEdge() const
{
    return m_firstEdge;
}

const ILoupeEdge *CRectangleNode::secondEdge() const
{
    return m_secondEdge;
}

QString CRectangleNode::key() const
{
    return QStringLiteral("rectangleNode");
}

// Stores the position as a fraction of the scene size, so it can be restored on a picture of
// another size: x = 200 at width 800 is saved as 0.25 and comes back as 400 at width 1600.
QByteArray CRectangleNode::serialize()
{
    QMap<QString, QVariant> state;
    const double w = m_sceneRect.width();
    const double h = m_sceneRect.height();
    // Without a rectangle there is no relative position; restoring then keeps the point.
    if (w != 0 && h != 0) {
        const QPointF relative(pos().x() / w, pos().y() / h);
        if (std::isfinite(relative.x()) && std::isfinite(relative.y()))
            state.insert(QStringLiteral("position"), relative);
    } else {
        ASSERT_X(false, QStringLiteral("Node %1 serialised without a scene rectangle").arg(m_name));
    }
    state.insert(QStringLiteral("isVisible"), m_isVisible);
    return ToolItemSupport::writeState(state);
}

void CRectangleNode::deserialize(const QByteArray &state, bool, const QString &)
{
    if (state.isEmpty())
        return;
    const QMap<QString, QVariant> map = ToolItemSupport::readState(state);
    const auto position = map.constFind(QStringLiteral("position"));
    // The rectangle must be known before a position can be restored; without it the point stays,
    // but the visibility below is still applied. A key missing from the state leaves its value
    // unchanged.
    if (position != map.constEnd() && m_sceneRect.width() != 0 && m_sceneRect.height() != 0) {
        const QPointF relative = position->toPointF();
        const QPointF p(relative.x() * m_sceneRect.width(), relative.y() * m_sceneRect.height());
        if (std::isfinite(p.x()) && std::isfinite(p.y()))
            setPos(p);
    }
    const auto visible = map.constFind(QStringLiteral("isVisible"));
    if (visible != map.constEnd())
        setNodeVisible(visible->toBool());
}

void CRectangleNode::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    MacOSEnableMenuBar(false);
    QGraphicsObject::mousePressEvent(event);
    // Sent synchronously, so whoever filters this node's events has handled the click before the
    // drag starts.
    QEvent clicked(static_cast<QEvent::Type>(kNodeClickedEventType));
    QCoreApplication::sendEvent(this, &clicked);
    const Qt::KeyboardModifiers keys =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // The comparison is exact: left button alone, or right button alone with Control as the sole
    // modifier. Left and right held together start no drag.
    if (event->buttons() == Qt::LeftButton || (event->buttons() == Qt::RightButton && keys == Qt::ControlModifier))
        startMove(event);
}

void CRectangleNode::mouseMoveEvent(QGraphicsSceneMouseEvent *)
{
    // The drag tick moves the node; Qt's own item moving stays unused.
}

void CRectangleNode::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    MacOSEnableMenuBar(true);
    QGraphicsObject::mouseReleaseEvent(event);
    if (m_isMoving && !event->buttons().testFlag(Qt::LeftButton))
        finishMove(event);
}

void CRectangleNode::hideCursorOnce()
{
    // The hide is counted: a second one would need a second show.
    if (m_cursorHidden)
        return;
    MacOSShowCursor(false);
    m_cursorHidden = true;
}

void CRectangleNode::showCursorIfHidden()
{
    if (!m_cursorHidden)
        return;
    MacOSShowCursor(true);
    m_cursorHidden = false;
}

void CRectangleNode::takeLoupe(bool needShowToolTip)
{
    emit acquireLoupe(this, needShowToolTip);
    m_loupeAcquired = true;
    updateIcon();
}

void CRectangleNode::giveLoupeBack()
{
    emit releaseLoupe(this);
    m_loupeAcquired = false;
    updateIcon();
}

void CRectangleNode::startMove(QGraphicsSceneMouseEvent *event)
{
    if (!event)
        return;
    // The qualified call avoids this class's own setFocus(), which would also take the loupe with
    // its tool tip, start the release timer and recentre the view.
    QGraphicsItem::setFocus(Qt::OtherFocusReason);
    hideCursorOnce();
    m_pressScenePos = event->scenePos();
    // Keeps the grab distance so that the point does not jump to the pointer: a press 3 units
    // right of the point gives (3, 0), which each tick subtracts again. The centre of the bounding
    // rectangle adds (0, 0).
    m_pressOffset = m_pressScenePos - scenePos() + boundingRect().center();
    m_isMoving = true;
    // A release still pending from an earlier key move would take the loupe away in the middle of
    // the drag.
    CDelayedCall::discard(this, kLoupeSlot);
    if (!m_loupeAcquired)
        takeLoupe(!event->modifiers().testFlag(Qt::ShiftModifier));
    updateIcon();
    INodeDragPlatform *platform = dragPlatform();
    if (!platform->isDragTimerActive(this)) {
        // The starting reference for the Shift drag, whose steps are measured from the last known
        // pointer position.
        m_lastCursorPos = platform->cursorPos();
        platform->startDragTimer(this, kDragTickMs);
    } else {
        ASSERT_X(false, QStringLiteral("Bug!!!"));
    }
    emit movingStarted();
}

// The order matters: the point is snapped and the pointer warped while the pointer is still
// hidden, and onMouseReleaseEventSignal goes out while isMoving() is still true and the loupe is
// still held. movingEnded comes last, when the state is back to rest.
void CRectangleNode::finishMove(QGraphicsSceneMouseEvent *event)
{
    if (!event)
        return;
    setCorrectMousePosition();
    showCursorIfHidden();
    // A plain click without movement sends no release signal, so receivers hear only of drags that
    // ended elsewhere than they began.
    if (std::abs(event->scenePos().x() - m_pressScenePos.x()) > kSamePosition ||
        std::abs(event->scenePos().y() - m_pressScenePos.y()) > kSamePosition)
        emit onMouseReleaseEventSignal(this, nullptr, event);
    m_isMoving = false;
    // An arrow key still held keeps the loupe; it then goes back through the key release and its
    // timer.
    if (m_keyStep.isNull() && m_loupeAcquired)
        giveLoupeBack();
    updateIcon();
    dragPlatform()->stopDragTimer(this);
    emit movingEnded();
}

// Unlike finishMove() it neither snaps the point nor sends onMouseReleaseEventSignal, as there is
// no release event to pass on. Several events can report the same lost drag; the first clears
// m_isMoving and later ones return at once.
void CRectangleNode::abandonMove()
{
    if (!m_isMoving)
        return;
    dragPlatform()->stopDragTimer(this);
    showCursorIfHidden();
    MacOSEnableMenuBar(true);
    m_isMoving = false;
    if (m_keyStep.isNull() && m_loupeAcquired)
        giveLoupeBack();
    updateIcon();
    emit movingEnded();
}

// Two steps, from screen to viewport and from viewport to scene, because the view's mapping counts
// from its viewport's corner.
std::optional<QPointF> CRectangleNode::mapGlobalToScene(const QPoint &global) const
{
    QGraphicsView *view = dragView(scene());
    if (!view)
        return std::nullopt;
    return view->mapToScene(view->viewport()->mapFromGlobal(global));
}

std::optional<QPoint> CRectangleNode::mapSceneToGlobal(const QPointF &scenePoint) const
{
    QGraphicsView *view = dragView(scene());
    if (!view)
        return std::nullopt;
    return view->viewport()->mapToGlobal(view->mapFromScene(scenePoint));
}

void CRectangleNode::warpCursorTo(const QPointF &scenePoint)
{
    const auto global = mapSceneToGlobal(scenePoint);
    if (!global)
        return;
    dragPlatform()->setCursorPos(*global);
    // Remembering the new place keeps the warp itself from counting as a pointer move in the next
    // Shift tick.
    m_lastCursorPos = *global;
}

QPointF CRectangleNode::sceneToParent(const QPointF &scenePoint) const
{
    return parentItem() ? parentItem()->mapFromScene(scenePoint) : scenePoint;
}

QPointF CRectangleNode::parentToScene(const QPointF &parentPoint) const
{
    return parentItem() ? parentItem()->mapToScene(parentPoint) : parentPoint;
}

// One tick of a drag. Without Shift the node goes to the pointer's place minus the grab offset;
// with Shift it moves by a scaled pointer delta. Either way the pointer is then put back onto the
// node.
void CRectangleNode::updatePositionByTimer()
{
    if (!m_isMoving)
        return;
    INodeDragPlatform *platform = dragPlatform();
    const QPoint cursor = platform->cursorPos();
    if (!platform->isShiftHeld()) {
        // Without a view to map through, the node stays rather than jumping to the origin.
        const auto underCursor = mapGlobalToScene(cursor);
        if (!underCursor)
            return;
        QPointF target = *underCursor - m_pressOffset;
        // An unrestricted node goes straight to setPos(), where itemChange() still holds it inside
        // the scene rectangle.
        if (!m_restrictToImage) {
            setPos(sceneToParent(target));
        } else {
            const QRectF sceneRect = scene()->sceneRect();
            // Stops one unit short of the far edge: at width 800, x = 900 becomes 799. Taking the
            // maximum last makes an empty rectangle give 0 instead of -1.
            target.setX(std::max(0.0, std::min(target.x(), sceneRect.width() - 1)));
            target.setY(std::max(0.0, std::min(target.y(), sceneRect.height() - 1)));
            if (ToolGeometry::pointInsideOrOnBorder(sceneRect, target) && !moveToPosition(sceneToParent(target))) {
                // Off the picture: stop on its outline, where the engine puts the point.
                if (IProcessEngine *engine = ToolItemSupport::applicationEngine())
                    setPos(sceneToParent(engine->constrainResultPoint(target)));
            }
        }
    } else {
        emit setToolTipVisible(false);
        if (std::abs(m_loupeZoomFactor) <= 1e-12) {
            ASSERT_X(false, QStringLiteral("Bug!!!"));
            return;
        }
        if (cursor != m_lastCursorPos) {
            // From 150 % zoom on, four pixels of pointer travel make one step, below that one
            // pixel does.
            const double divisor = Singleton<CZoomController>::instance().zoom() / 100.0 >= 1.5 ? 4.0 : 1.0;
            auto steps = [divisor](int delta) {
                int count = static_cast<int>(delta / divisor);
                if (delta != 0 && count == 0) {
                    // With divisor 4 a delta of 3 truncates to 0 steps. Three such results are
                    // only counted and the fourth gives one step in the direction of the move, so
                    // a slow drag still advances. Both axes feed the same counter.
                    if (s_fineMoveIdleCount++ >= 3) {
                        s_fineMoveIdleCount = 0;
                        count = delta > 0 ? 1 : -1;
                    }
                } else if (delta != 0) {
                    s_fineMoveIdleCount = 0;
                }
                return count;
            };
            const int stepX = steps(cursor.x() - m_lastCursorPos.x());
            const int stepY = steps(cursor.y() - m_lastCursorPos.y());
            // A step is one loupe pixel: at loupe factor 4, two steps right move the node by 0.5.
            // The result is ignored, so a step off the picture leaves the node where it is.
            moveToPosition(pos() + QPointF(stepX, stepY) * (1.0 / m_loupeZoomFactor));
        }
    }
    // Uses the position actually reached, after clamping or refusal, so the hidden pointer cannot
    // run ahead of a node stopped at an edge.
    warpCursorTo(scenePos() + m_pressOffset);
}

void CRectangleNode::setCorrectMousePosition()
{
    IProcessEngine *engine = ToolItemSupport::applicationEngine();
    // Only nodes that keep to the picture are snapped onto it.
    if (!engine || !m_restrictToImage)
        return;
    // The point is snapped first, because the next line reads scenePos() again to place the
    // pointer relative to the corrected point.
    setPos(sceneToParent(engine->constrainResultPoint(scenePos())));
    warpCursorTo(engine->constrainResultPoint(scenePos() + m_pressOffset));
}

// The test is made in the original image: the point goes from parent to scene, then through the
// engine's AfterToInitial conversion, and must lie within the original size, border included.
// Without an engine or with an empty image size the node moves unchecked.
bool CRectangleNode::moveToPosition(const QPointF &point)
{
    IProcessEngine *engine = ToolItemSupport::applicationEngine();
    ASSERT_X(engine, QStringLiteral("No process engine"));
    if (engine && m_restrictToImage) {
        const QSize size = engine->originalImageSize();
        if (size.width() > 0 && size.height() > 0) {
            const QPointF onImage = engine->convertPoint(parentToScene(point), AfterToInitial);
            if (!ToolGeometry::pointInsideOrOnBorder(QRectF(QPointF(0, 0), QSizeF(size)), onImage))
                return false;
        }
    }
    setPos(point);
    return true;
}

bool CRectangleNode::sceneEvent(QEvent *event)
{
    // A grab lost without a release (another window, a popup) ends the drag.
    if (event->type() == QEvent::UngrabMouse)
        abandonMove();
    return QGraphicsObject::sceneEvent(event);
}

// Scene changes arrive in two steps: at ItemSceneChange scene() is still the old scene, to
// disconnect from, and at ItemSceneHasChanged it is the new one. The null test skips the step that
// has no scene when a node is first added or finally removed.
QVariant CRectangleNode::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (!scene())
        return QGraphicsObject::itemChange(change, value);
    switch (change) {
    // Sent before the move; the value returned here replaces the proposed position, so even a
    // direct setPos() ends inside the scene rectangle.
    case ItemPositionChange: {
        // Each move while the loupe is in use cancels its pending timed release.
        if (needsLoupe())
            CDelayedCall::discard(this, kLoupeSlot);
        const QRectF r = scene()->sceneRect();
        const QPointF proposed = value.toPointF();
        if (!r.contains(proposed))
            return clampedInto(r, proposed);
        break;
    }
    case ItemPositionHasChanged:
        // m_keyStep is set only between an arrow press and its release, which tells key moves
        // apart from drags and restores.
        if (!m_keyStep.isNull())
            emit posChangedAfterKeyPress(this, nullptr);
        if (sceneHasImageRect(scene()))
            adjustEdges(scene()->sceneRect());
        emit positionChanged(pos());
        break;
    case ItemSceneChange:
        connectToScene(false);
        break;
    case ItemSceneHasChanged:
        connectToScene(true);
        // A scene whose rectangle was set before the node came sends no change.
        onSceneRectChanged(scene()->sceneRect());
        break;
    case ItemVisibleHasChanged:
        // A hidden node must not go on holding the scene's loupe.
        if (!value.toBool()) {
            if (m_loupeAcquired)
                giveLoupeBack();
            setCursor(Qt::ArrowCursor);
        }
        break;
    default:
        break;
    }
    return QGraphicsObject::itemChange(change, value);
}

void CRectangleNode::adjustEdges(const QRectF &rect)
{
    for (CEdge *edge : {m_firstEdge, m_secondEdge})
        if (edge)
            edge->adjust(rect);
}

void CRectangleNode::onSceneRectChanged(QRectF rect)
{
    // Without a picture the rectangle is Qt's fallback, grown from the items'
    // bounds: edges stretched over it would grow it again, without end.
    if (!sceneHasImageRect(scene()) || fuzzyEqualRects(rect, m_sceneRect))
        return;
    // Stored before the point is moved, so that receivers of the signals below already read the
    // new rectangle, also through serialize().
    m_sceneRect = rect;
    prepareGeometryChange();
    // Only a point pushed inside by a smaller rectangle sends posChangedAfterAdjusting. The lines
    // are adjusted afterwards in both cases, since they depend on the rectangle too.
    if (!rect.contains(pos())) {
        setPos(clampedInto(rect, pos()));
        emit posChangedAfterAdjusting(*this);
    }
    adjustEdges(rect);
}

// The step keeps one value per axis, so two held arrows combine: Up and then Left give (-1, -1).
// Keys other than arrows return before the event is accepted and move nothing.
void CRectangleNode::keyPressEvent(QKeyEvent *event)
{
    QGraphicsObject::keyPressEvent(event);
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier);
    if (shift)
        emit setToolTipVisible(false);
    // Control drops what the other axis held: with Up still down, Control and Left give (-1, 0).
    if (event->modifiers().testFlag(Qt::ControlModifier))
        m_keyStep = QPointF();
    // With Shift a step is one loupe pixel, for example 0.25 at loupe factor 4.
    const double length = shift ? 1.0 / m_loupeZoomFactor : 1.0;
    switch (event->key()) {
    case Qt::Key_Left:
        m_keyStep.setX(-length);
        break;
    case Qt::Key_Right:
        m_keyStep.setX(length);
        break;
    case Qt::Key_Up:
        m_keyStep.setY(-length);
        break;
    case Qt::Key_Down:
        m_keyStep.setY(length);
        break;
    default:
        return;
    }
    event->accept();
    moveToPosition(pos() + m_keyStep);
    // Auto-repeat moves the node again but leaves the loupe as the first press set it.
    if (!event->isAutoRepeat()) {
        CDelayedCall::discard(this, kLoupeSlot);
        if (!m_loupeAcquired)
            takeLoupe(!shift);
    }
}

void CRectangleNode::keyReleaseEvent(QKeyEvent *event)
{
    QGraphicsObject::keyReleaseEvent(event);
    if (!event->modifiers().testFlag(Qt::ShiftModifier))
        emit setToolTipVisible(true);
    if (!isArrowKey(event->key()))
        restartLoupeReleaseTimer();
    // The first real release ends the whole step, so releasing a second held arrow sends no
    // further signal unless a repeat has set the step again.
    if (!m_keyStep.isNull() && !event->isAutoRepeat()) {
        emit onKeyReleaseEventSignal(this);
        restartLoupeReleaseTimer();
    }
    m_keyStep = QPointF();
}

// Reads the setting on each start, so a changed timeout applies from the next key release or focus
// change.
void CRectangleNode::restartLoupeReleaseTimer()
{
    const int timeout =
        ORVANE_NAMESPACE::CSettings().value(QLatin1String(kLoupeTimeoutKey), kDefaultLoupeTimeoutMs).toInt();
    CDelayedCall::invoke(timeout, this, kLoupeSlot, true);
}

void CRectangleNode::releaseLoupeHelper()
{
    if (m_loupeAcquired)
        giveLoupeBack();
}

// Focus given by the program rather than by a click: it shows the loupe with its tool tip, lets
// the timer take it back, and asks the scene's first view to centre on the point.
void CRectangleNode::setFocus()
{
    QGraphicsItem::setFocus(Qt::OtherFocusReason);
    CDelayedCall::discard(this, kLoupeSlot);
    if (!m_loupeAcquired)
        takeLoupe(true);
    restartLoupeReleaseTimer();
    if (!scene() || scene()->views().isEmpty())
        return;
    if (auto *view = qobject_cast<CBaseGraphicsView *>(scene()->views().first())) {
        emit view->moveCentersToPointOfScene(view, pos());
        emit view->mouseOnScenePoint(pos(), view->isBeforeView(), true);
    }
}

void CRectangleNode::focusInEvent(QFocusEvent *event)
{
    QGraphicsObject::focusInEvent(event);
    updateIcon();
    emit focusStateHasChanged();
}

void CRectangleNode::focusOutEvent(QFocusEvent *event)
{
    // Focus lost during a drag is ignored, so the loupe and the drag state stay until the drag
    // itself ends.
    if (m_isMoving) {
        event->accept();
        return;
    }
    QGraphicsObject::focusOutEvent(event);
    m_isHovered = false;
    m_keyStep = QPointF();
    updateIcon();
    if (m_loupeAcquired)
        giveLoupeBack();
    emit focusStateHasChanged();
}

void CRectangleNode::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsObject::hoverEnterEvent(event);
    setHovered(true);
}

void CRectangleNode::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsObject::hoverLeaveEvent(event);
    setHovered(false);
}

// Runs for the events of every object in the application, so it tests the type first and passes on
// all but the shortcut override during a drag.
bool CRectangleNode::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // No menu shortcut fires in the middle of a drag.
        if (m_isMoving && QGuiApplication::mouseButtons() != Qt::NoButton) {
            // An accepted ShortcutOverride tells Qt to deliver the key as an ordinary key press
            // instead of triggering a shortcut.
            event->accept();
            return true;
        }
        break;
    case QEvent::ApplicationStateChange:
        if (watched == qApp)
            onAppStateChanged(static_cast<QApplicationStateChangeEvent *>(event)->applicationState());
        break;
    case QEvent::WindowDeactivate:
        // Only the window that holds one of this scene's views ends the drag; other windows losing
        // activation do not matter.
        if (m_isMoving && watched->isWidgetType() && scene()) {
            for (QGraphicsView *view : scene()->views())
                if (view->window() == watched)
                    abandonMove();
        }
        break;
    default:
        break;
    }
    return QGraphicsObject::eventFilter(watched, event);
}

void CRectangleNode::onLoupeZoomFactorChanged(qreal factor)
{
    // Kept at 1 or more because key steps and Shift drags divide by it: a factor of 0.5 is stored
    // as 1, so no fine step exceeds one unit.
    m_loupeZoomFactor = std::max(1.0, static_cast<double>(factor));
}

// Reached both from the connected signal and from eventFilter(), so one change may arrive twice;
// the second call finds no drag left to end.
void CRectangleNode::onAppStateChanged(Qt::ApplicationState state)
{
    dragPlatform()->stopDragTimer(this);
    // Switching away loses the release: end the drag here.
    if (state != Qt::ApplicationActive)
        abandonMove();
}
