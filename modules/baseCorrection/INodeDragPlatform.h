#pragma once
// What a point drag needs of the desktop: the pointer, the Shift key as the
// keyboard reports it now (not as an event carried it) and the repeating
// tick that makes the point follow the hidden pointer. The program uses the
// system's; tests install their own to move the pointer and fire ticks.
// GUI thread only.
#include <QtCore/QPoint>

class QObject;

class INodeDragPlatform
{
public:
    virtual ~INodeDragPlatform() = default;
    // Global pointer position.
    virtual QPoint cursorPos() const = 0;
    virtual void setCursorPos(const QPoint &globalPos) = 0;
    virtual bool isShiftHeld() const = 0;
    // Calls the node's slot "updatePositionByTimer" every intervalMs until stopped.
    virtual void startDragTimer(QObject *node, int intervalMs) = 0;
    virtual void stopDragTimer(QObject *node) = 0;
    virtual bool isDragTimerActive(QObject *node) const = 0;
};
