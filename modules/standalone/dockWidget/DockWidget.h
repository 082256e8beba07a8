#pragma once

// The dock window of the standalone main window's settings column. Its
// guards keep a floating dock usable: a move that would leave too little of
// it on the screens is undone, resize cursors are suppressed, the keyboard
// focus follows the mouse between the dock and its owner window, and a mouse
// release schedules the height adjustment (onHandleMouseRelease, once,
// 1000 ms after the last release). GUI thread.

#include <QtWidgets/QDockWidget>

class CDockWidget : public QDockWidget
{
    Q_OBJECT
public:
    // `ownerWindow` (may be null) is the main window the dock belongs to;
    // in full-screen mode the dock may go anywhere on the screens.
    CDockWidget(const QString &title, QWidget *ownerWindow, QWidget *parent = nullptr);
    ~CDockWidget() override;

    // Pixels of a floating dock that stay on the screens' available area.
    static constexpr int g_visibleMargin = 69;

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // Adjusts the dock's height after the user let go of it; the main window
    // gives the body.
    virtual void onHandleMouseRelease();

protected:
    void moveEvent(QMoveEvent *event) override;

    QWidget *m_ownerWindow = nullptr;
    // Set while moveEvent moves the dock back, so the nested move passes.
    bool m_moveGuard = false;
};
