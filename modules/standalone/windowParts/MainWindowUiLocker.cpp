#include "MainWindowUiLocker.h"

#include <DelayedCall.h>
#include <HandTool.h>
#include <MacOSFunctions.h>

#include <QtWidgets/QAction>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

namespace {

const char kPreviousEnabledState[] = "previousEnabledState";
const char kUpdateSlot[] = "updateBlockingState";

} // namespace

CMainWindowUiLocker::CMainWindowUiLocker(QMainWindow *mainWindow) : m_mainWindow(mainWindow) {}

CMainWindowUiLocker::~CMainWindowUiLocker()
{
    m_blockCount = 0;
    updateBlockingState();
    CDelayedCall::discard(this, kUpdateSlot);
}

void CMainWindowUiLocker::block(bool bWithDelay)
{
    if (++m_blockCount != 1)
        return;
    CDelayedCall::discard(this, kUpdateSlot);
    // Still applied while an unblock was pending: the window stays as it is.
    if (m_applied)
        return;
    if (bWithDelay)
        CDelayedCall::invoke(g_blockDelayMs, this, kUpdateSlot, true);
    else
        updateBlockingState();
}

void CMainWindowUiLocker::block() { block(true); }

void CMainWindowUiLocker::unblock(bool bWithDelay)
{
    if (m_blockCount == 0 || --m_blockCount != 0)
        return;
    CDelayedCall::discard(this, kUpdateSlot);
    // A block whose delay had not run yet has nothing to undo.
    if (!m_applied)
        return;
    if (bWithDelay)
        CDelayedCall::invoke(g_unblockDelayMs, this, kUpdateSlot, true);
    else
        updateBlockingState();
}

void CMainWindowUiLocker::unblock() { unblock(true); }

QList<QWidget *> CMainWindowUiLocker::lockedWidgets() const
{
    QList<QWidget *> widgets;
    // The bottom buttons and the tool strip re-emit their actions'
    // triggered(), which does not look at the action's enabled state.
    for (const char *name : {"settingsWidget", "menuBar", "toolBar", "bottomWidget", "correctionToolPane"}) {
        if (auto *w = m_mainWindow->findChild<QWidget *>(QLatin1String(name)))
            widgets.append(w);
    }
    return widgets;
}

QList<QAction *> CMainWindowUiLocker::lockedActions() const
{
    QList<QAction *> actions;
    if (!m_mainWindow)
        return actions;
    // The window's own actions: those added to it and those it owns, which
    // its form puts into the menus and tool bars only.
    QList<QAction *> all = m_mainWindow->actions();
    const QList<QAction *> owned = m_mainWindow->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly);
    for (QAction *action : owned) {
        if (!all.contains(action))
            all.append(action);
    }
    for (QAction *action : all) {
        const QString name = action->objectName();
        if (name != QLatin1String("actionUndo") && name != QLatin1String("actionRedo"))
            actions.append(action);
    }
    return actions;
}

void CMainWindowUiLocker::updateBlockingState()
{
    CDelayedCall::discard(this, kUpdateSlot);
    if (!m_mainWindow)
        return;
    const bool blocked = m_blockCount > 0;
    if (blocked == m_applied)
        return;
    CHandTool::instance().setBlocked(blocked);
    m_applied = blocked;
    // The window's own focus widget: while the window is being shown again
    // and not yet active, the application has none.
    if (blocked)
        m_focusBeforeBlock = m_mainWindow->focusWidget();

    for (QWidget *w : lockedWidgets())
        w->setEnabled(!blocked);
    for (QAction *action : lockedActions()) {
        if (blocked) {
            action->setProperty(kPreviousEnabledState, action->isEnabled());
            action->setEnabled(false);
            connect(action, &QAction::changed, this, &CMainWindowUiLocker::onActionChanged, Qt::UniqueConnection);
        } else {
            disconnect(action, &QAction::changed, this, &CMainWindowUiLocker::onActionChanged);
            const QVariant previous = action->property(kPreviousEnabledState);
            action->setEnabled(!previous.isValid() || previous.toBool());
            action->setProperty(kPreviousEnabledState, QVariant());
        }
    }
    // menuBar() would create a bar in a window without one.
    auto *bar = qobject_cast<QMenuBar *>(m_mainWindow->menuWidget());
    if (bar)
        bar->setEnabled(!blocked);
    if (blocked)
        return;

    if (bar) {
        const QList<QAction *> menus = bar->actions();
        for (QAction *action : menus)
            MacOSHideMenuWidget(action->menu());
    }
    // The files navigator re-evaluates the previous and next image actions.
    if (m_mainWindow->metaObject()->indexOfMethod("updateFileNavigationButtons()") >= 0)
        QMetaObject::invokeMethod(m_mainWindow, "updateFileNavigationButtons");
    m_mainWindow->activateWindow();
    // Disabling moved the focus away from a disabled widget; give it back.
    QWidget *focus = m_focusBeforeBlock && m_focusBeforeBlock->isEnabled() && m_focusBeforeBlock->isVisible()
        ? m_focusBeforeBlock.data()
        : m_mainWindow->focusWidget();
    m_focusBeforeBlock.clear();
    (focus ? focus : m_mainWindow.data())->setFocus(Qt::OtherFocusReason);
}

void CMainWindowUiLocker::onActionChanged()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QVariant previous = action->property(kPreviousEnabledState);
    if (previous.isValid() && previous.toBool() != action->isEnabled())
        action->setProperty(kPreviousEnabledState, QVariant());
}

void CMainWindowUiLocker::setActionEnabled(CMainWindowUiLocker *locker, QAction *action, bool enabled)
{
    if (!action)
        return;
    if (!locker || !locker->m_applied || !locker->lockedActions().contains(action)) {
        action->setEnabled(enabled);
        return;
    }
    // Disabling first: the change signal then finds the stored state agreeing.
    action->setProperty(kPreviousEnabledState, enabled);
    if (!enabled)
        action->setEnabled(false);
}
