#include "MainWindowTopToolBar.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QActionEvent>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>

QString formatToolbarTip(const QString &tip, const QKeySequence &shortcut, const QString &mask)
{
    QString text = tip.trimmed();
    if (!text.isEmpty() && !shortcut.isEmpty()) {
        const QString keys = shortcut.toString(QKeySequence::NativeText);
        text += QLatin1String(" (") + (mask.isEmpty() ? keys : QString(mask).replace(QLatin1String("%1"), keys))
            + QLatin1Char(')');
    }
    int i = text.indexOf(QLatin1Char('&'));
    while (i >= 0 && i < text.size() - 1) {
        const QChar next = text.at(i + 1);
        if (next != QLatin1Char('&') && next.isPrint())
            text.remove(i, 1);
        i = text.indexOf(QLatin1Char('&'), i + 1);
    }
    return text;
}

QString toolbarTipText(const QAction *action, const QString &mask)
{
    return action ? formatToolbarTip(action->toolTip(), action->shortcut(), mask) : QString();
}

CMainWindowTopToolBar::CMainWindowTopToolBar(QWidget *parent) : QToolBar(parent) {}

CMainWindowTopToolBar::~CMainWindowTopToolBar() = default;

void CMainWindowTopToolBar::actionEvent(QActionEvent *event)
{
    QAction *action = event->action();
    if (!action || action->isSeparator()) {
        QToolBar::actionEvent(event);
        return;
    }
    switch (event->type()) {
    case QEvent::ActionAdded:
        QToolBar::actionEvent(event);
        if (QWidget *w = widgetForAction(action)) {
            w->setObjectName(action->objectName().isEmpty() ? QString()
                                                            : action->objectName() + QLatin1String("_button"));
            if (auto *button = qobject_cast<QAbstractButton *>(w))
                button->setText(QString());
            w->installEventFilter(this);
        }
        break;
    case QEvent::ActionChanged:
        QToolBar::actionEvent(event);
        if (auto *button = qobject_cast<QAbstractButton *>(widgetForAction(action)))
            button->setText(QString());
        break;
    case QEvent::ActionRemoved:
        if (QWidget *w = widgetForAction(action))
            w->removeEventFilter(this);
        QToolBar::actionEvent(event);
        break;
    default:
        QToolBar::actionEvent(event);
        break;
    }
}

bool CMainWindowTopToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched || !event)
        return false;
    switch (event->type()) {
    case QEvent::ActionChanged:
        if (auto *button = qobject_cast<QAbstractButton *>(watched)) {
            // The button takes the action's new state, text included; then the
            // text goes again.
            button->removeEventFilter(this);
            event->setAccepted(true);
            QCoreApplication::sendEvent(button, event);
            button->setText(QString());
            button->installEventFilter(this);
            return true;
        }
        return false;
    case QEvent::ToolTip: {
        auto *button = qobject_cast<QToolButton *>(watched);
        QAction *action = button ? button->defaultAction() : nullptr;
        if (action && action->property("addShortcutForToolbarTip").toBool()) {
            const QString text = toolbarTipText(action, action->property("toolbarTipMask").toString());
            if (!text.isEmpty()) {
                QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text, button);
                event->accept();
                return true;
            }
        }
        return QToolBar::eventFilter(watched, event);
    }
    default:
        return false;
    }
}
