#pragma once
// Driving the real main window's tools as a user does: keys through the
// window system, drags of the tools' handles in the single view, clicks in
// the settings column; shared by the window tests and the edit walk.
#include "WindowTestSupport.h"

#include <CBaseGraphicsScene.h>
#include <CBeforeAfterView.h>
#include <CCorrectionModuleHost.h>
#include <CESlider.h>
#include <CRectangleNode.h>
#include <CSettingsWidget.h>
#include <CUndoController.h>
#include <CropCorrection.h>
#include <CropGraphicsItems.h>
#include <CropGraphicsRect.h>
#include <TiltShiftCorrection.h>
#include <TiltShiftItemGroup.h>
#include <TiltShiftLineItem.h>

#include <QtCore/QAbstractNativeEventFilter>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QUndoStack>

#include <xcb/xcb.h>

namespace WindowTestSupport {

// The tool the host has current when none is.
inline const QString &noTool()
{
    static const QString id = QStringLiteral("Empty_Correction_ID");
    return id;
}

inline Ui_MainWindow &ui()
{
    return window()->form();
}

inline CCorrectionModuleHost *host()
{
    return app()->correctionModuleHost();
}

inline QUndoStack *undoStack()
{
    return CUndoController::instance().undoStack();
}

// The engine is idle, with no rendering behind its short delay after a
// change and its late output delivered, and the locker has let the window go.
// A handle found before that may move under the press.
inline bool quiet()
{
    return engineIsQuiet(engine()) && !window()->uiLocker()->isApplied();
}

// The window is active and `widget` has the focus, as after a click on it.
inline bool focused(QWidget *widget)
{
    if (!quiet())
        return false;
    QApplication::setActiveWindow(window());
    widget->setFocus(Qt::OtherFocusReason);
    return widget->hasFocus();
}

// A key as the window system delivers it: to the focused window, through
// the shortcut map and the application's filters.
inline void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window()->windowHandle(), key, modifiers);
}


inline CESlider *paletteSlider(const QString &name)
{
    return ui().settingsWidget->findChild<CESlider *>(name);
}


// ---- leaving a tool with Escape ----

// An item of the open tool that the user drags, and the point of it (in its
// own coordinates) where the pointer takes it.
struct ToolHandle
{
    QGraphicsItem *item = nullptr;
    QPointF local;

    // Also for the items that keep their size at every zoom.
    QPoint inViewport(const QGraphicsView *view) const
    {
        return item->deviceTransform(view->viewportTransform()).map(local).toPoint();
    }
};

inline CCropCorrection *cropModule()
{
    return qobject_cast<CCropCorrection *>(host()->moduleById(QStringLiteral("Crop"))->qobject());
}

// The visible line-tool nodes of the perspective and horizon tools.
inline QList<CRectangleNode *> visibleNodes(QGraphicsView *view)
{
    QList<CRectangleNode *> nodes;
    for (QGraphicsItem *item : view->scene()->items()) {
        auto *node = dynamic_cast<CRectangleNode *>(item);
        if (node && node->isVisible())
            nodes << node;
    }
    return nodes;
}

// The handle of `tool` for the first drag (`second` false) or the second:
// the top-left and top-right nodes of the perspective tools, the left and
// right ends of the horizon line, the top-left and bottom-right crop corners,
// the centre of the miniature effect's band.
inline ToolHandle toolHandle(const QString &tool, bool second)
{
    QGraphicsView *view = ui().graphicsViewSingle;
    ToolHandle handle;
    if (tool == QLatin1String("Crop")) {
        CCropCorrection *crop = cropModule();
        if (!crop || !crop->cropGraphicsRect())
            return handle;
        for (CCropPoint *point : crop->cropGraphicsRect()->cropPoints()) {
            if (point->isVisible() && point->cornerNumber() == (second ? 4 : 1))
                handle.item = point;
        }
        if (handle.item)
            handle.local = handle.item->boundingRect().center();
        return handle;
    }
    if (tool == QLatin1String("TiltShift")) {
        auto *module = qobject_cast<CTiltShiftCorrection *>(host()->moduleById(tool)->qobject());
        CTiltShiftItemGroup *group = module ? module->itemGroup() : nullptr;
        if (!group || !group->m_centerHandle || !group->isVisible())
            return handle;
        handle.item = group->m_centerHandle;
        handle.local = handle.item->boundingRect().center();
        return handle;
    }
    // The horizon line has two ends; a perspective tool's top row two nodes.
    const bool horizon = tool == QLatin1String("Horizon");
    CRectangleNode *best = nullptr;
    auto rank = [&](const CRectangleNode *node) {
        const QPointF p = node->scenePos();
        if (horizon)
            return second ? -p.x() : p.x();
        return second ? p.y() - p.x() : p.x() + p.y();
    };
    for (CRectangleNode *node : visibleNodes(view)) {
        if (!best || rank(node) < rank(best))
            best = node;
    }
    handle.item = best;
    return handle;
}

// Counts the pointer motions the window system reports to this program,
// before the program takes them in.
class CPointerMotionCounter : public QAbstractNativeEventFilter
{
public:
    CPointerMotionCounter() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~CPointerMotionCounter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    CPointerMotionCounter(const CPointerMotionCounter &) = delete;
    CPointerMotionCounter &operator=(const CPointerMotionCounter &) = delete;
    int count() const { return m_count; }
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const int type = event->response_type & 0x7f;
        // A core motion, or an input-extension one (its event type follows the length).
        if (type == XCB_MOTION_NOTIFY
            || (type == XCB_GE_GENERIC
                && reinterpret_cast<const xcb_ge_generic_event_t *>(event)->event_type == kInputMotion))
            ++m_count;
        return false;
    }

private:
    static constexpr uint16_t kInputMotion = 6;
    int m_count = 0;
};

// Drags the handle that `find` gives (of `tool`) by `offset` view pixels
// through the window system, with `modifiers` held at the press and the
// release; true when the drag made an undo step. With `expectStep` false a
// drag that makes none is waited for only until the window is quiet.
template<typename Find>
bool dragHandle(const QString &tool, Find find, const QPoint &offset, Qt::KeyboardModifiers modifiers,
                bool expectStep = true)
{
    QGraphicsView *view = ui().graphicsViewSingle;
    ToolHandle handle;
    // The press lands on the handle once the view shows it where it stays.
    const bool shown = QTest::qWaitFor(
        [&] {
            if (!quiet())
                return false;
            handle = find();
            return handle.item && view->items(handle.inViewport(view)).contains(handle.item);
        },
        20000);
    if (!shown) {
        qWarning("no handle of %s in the view", qPrintable(tool));
        return false;
    }
    if (!QTest::qWaitFor([&] { return focused(view); }, 20000))
        return false;
    QWidget *viewport = view->viewport();
    const QPoint start = handle.inViewport(view);
    const QPoint from = viewport->mapTo(window(), start);
    const QPoint to = from + offset;
    QWindow *handleWindow = window()->windowHandle();
    const int index = undoStack()->index();
    // A line-tool node follows the pointer itself on its drag timer, as under
    // a user's hand, before the pointer moves on; the others follow the
    // window's mouse events at once. The real pointer holds no button, and the
    // window system reports each of its moves later, with no button held.
    // Taken in where the window already has the pointer (the test's own move
    // comes first), such a report changes nothing; taken in after the next
    // move, it tells the window the button is up, and the scene takes the grab
    // from the item dragged. So each move of the real pointer is reported
    // before the pointer moves on, and only the nodes get it moved.
    auto *node = dynamic_cast<CRectangleNode *>(handle.item);
    CPointerMotionCounter motions;
    auto moveTo = [&](const QPoint &point, bool warp) {
        const QPoint global = window()->mapToGlobal(point);
        const bool warps = warp && QCursor::pos() != global;
        const int seen = motions.count();
        if (warps)
            QCursor::setPos(global);
        QTest::mouseMove(handleWindow, point);
        if (warps && !QTest::qWaitFor([&] { return motions.count() > seen; }, 20000))
            qWarning("no motion reported for the pointer moved to %d,%d", global.x(), global.y());
    };
    moveTo(from, true);
    QGraphicsItem *topAtPress = view->itemAt(start);
    QTest::mousePress(handleWindow, Qt::LeftButton, modifiers, from);
    for (int step = 1; step <= 6; ++step) {
        const QPoint point = from + (to - from) * step / 6;
        moveTo(point, node != nullptr);
        if (node && !QTest::qWaitFor(
                        [&] {
                            return (view->mapFromScene(node->scenePos()) - start - (point - from)).manhattanLength()
                                   <= 2;
                        },
                        20000)) {
            const QPoint at = view->mapFromScene(node->scenePos());
            const QPoint pointer = window()->mapFromGlobal(QCursor::pos());
            QGraphicsItem *grabber = view->scene()->mouseGrabberItem();
            qWarning("the node of %s did not follow the pointer: step %d, node at %d,%d (pressed at %d,%d, wanted %d,%d), "
                     "moving %d, grabber %s, pointer at %d,%d (wanted %d,%d), top item at the press %s, history %d -> %d",
                     qPrintable(tool), step, at.x(), at.y(), start.x(), start.y(), (start + point - from).x(),
                     (start + point - from).y(), node->isMoving(), grabber == node ? "the node" : grabber ? "another" : "none",
                     pointer.x(), pointer.y(), point.x(), point.y(), topAtPress == node ? "the node" : topAtPress ? "another" : "none",
                     index, undoStack()->index());
            QTest::mouseRelease(handleWindow, Qt::LeftButton, modifiers, point);
            return false;
        }
    }
    QTest::mouseRelease(handleWindow, Qt::LeftButton, modifiers, to);
    if (!expectStep)
        return QTest::qWaitFor(quiet, 20000) && undoStack()->index() > index;
    return QTest::qWaitFor([&] { return undoStack()->index() > index && quiet(); }, 20000);
}

// The same for `tool`'s first handle (`second` false) or its second.
inline bool dragToolHandle(const QString &tool, bool second, const QPoint &offset, Qt::KeyboardModifiers modifiers,
                           bool expectStep = true)
{
    return dragHandle(tool, [&] { return toolHandle(tool, second); }, offset, modifiers, expectStep);
}

// A key to the window once it is quiet and active, and the wait until the
// undo history has moved by `steps` (0: no wait).
inline bool pressAndMoveHistory(Qt::Key key, Qt::KeyboardModifiers modifiers, int steps)
{
    if (!QTest::qWaitFor([] { return focused(window()); }, 20000))
        return false;
    const int index = undoStack()->index();
    press(key, modifiers);
    return QTest::qWaitFor([&] { return undoStack()->index() == index + steps && quiet(); }, 20000);
}

// Clicks `widget` through the window system, scrolled into the column first.
inline void clickInTheColumn(QWidget *widget)
{
    ui().scrollArea->ensureWidgetVisible(widget, 0, 0);
    QCoreApplication::processEvents();
    const QPoint at = window()->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
    QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}


} // namespace WindowTestSupport
