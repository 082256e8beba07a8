#pragma once
// Keeps the main window quiet while the process engine is busy for a while.
// block()/unblock() count requests; the first block applies the blocked
// state after 800 ms, the last unblock lifts it after 200 ms, so short runs
// never touch the window. While blocked the settings column, the menu bar,
// the tool bar, the bottom buttons, the tool strip, every window action but
// Undo and Redo, and the hand tool are disabled; lifting the block restores
// each action's own state. GUI thread only; no Qt parent, the window owns it.
#include <QtCore/QObject>
#include <QtCore/QPointer>

class QAction;
class QMainWindow;
class QWidget;

class CMainWindowUiLocker : public QObject
{
    Q_OBJECT
public:
    // Delays before the blocked and the unblocked state are applied.
    static constexpr int g_blockDelayMs = 800;
    static constexpr int g_unblockDelayMs = 200;

    // The window's children are found by their object names: "settingsWidget",
    // "menuBar", "toolBar", "bottomWidget", "correctionToolPane". The actions
    // are the window's (added to it or owned by it), but for "actionUndo" and
    // "actionRedo", which are left alone.
    explicit CMainWindowUiLocker(QMainWindow *mainWindow);
    // Restores a window that is still blocked.
    ~CMainWindowUiLocker() override;

    bool isApplied() const { return m_applied; }
    quint64 blockCount() const { return m_blockCount; }

    // The window's own enabling rules go through here: while the block is
    // applied the decision is kept for the unblock (the action itself stays
    // disabled), otherwise it is applied at once. A null locker applies it.
    static void setActionEnabled(CMainWindowUiLocker *locker, QAction *action, bool enabled);

public slots:
    void block(bool bWithDelay);
    void block();
    void unblock(bool bWithDelay);
    void unblock();

private slots:
    void updateBlockingState();
    void onActionChanged();

private:
    QList<QWidget *> lockedWidgets() const;
    QList<QAction *> lockedActions() const;

    QPointer<QMainWindow> m_mainWindow;
    quint64 m_blockCount = 0;
    bool m_applied = false;
    // The focus when the block was applied; it gets it back afterwards.
    QPointer<QWidget> m_focusBeforeBlock;
};
