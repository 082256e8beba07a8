#pragma once
// The main window's top tool bar ("toolBar"). Its buttons show icons only and
// are named "<action>_button", the names the style sheets give images to.
// For an action whose property "addShortcutForToolbarTip" is true the
// button's tooltip carries the action's shortcut (see toolbarTipText). An
// optional property "toolbarTipMask" shapes the shortcut with "%1".
#include <QtWidgets/QToolBar>

class QAction;
class QKeySequence;

// The tooltip, trimmed, then " (<shortcut>)" (or the mask with "%1" replaced
// by the shortcut) when both are non-empty; a "(&A)" mnemonic group removed
// whole, other mnemonic "&" removed, "&&" kept as one "&". The window's other
// tooltips with shortcuts use it too.
QString formatToolbarTip(const QString &tip, const QKeySequence &shortcut, const QString &mask);
// formatToolbarTip of the action's tooltip and shortcut; empty for null.
QString toolbarTipText(const QAction *action, const QString &mask = QString());

class CMainWindowTopToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit CMainWindowTopToolBar(QWidget *parent = nullptr);
    ~CMainWindowTopToolBar() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void actionEvent(QActionEvent *event) override;
};
