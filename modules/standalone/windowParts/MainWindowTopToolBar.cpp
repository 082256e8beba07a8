/*
 * Shows the actions of a tool bar as icon-only buttons and builds their tooltips. actionEvent()
 * names each action's widget, blanks a button's text and installs the bar as event filter;
 * eventFilter() blanks the text again when the button itself learns of a change, and answers
 * tooltip requests for actions that opted in. The tip runs through toolbarTipText(), which picks
 * the source text, and formatToolbarTip(), which drops mnemonic marks and adds the shortcut. The
 * filter comes off before a removed action's widget leaves the bar.
 */
#include "MainWindowTopToolBar.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QActionEvent>
#include <QtGui/QHelpEvent>
#include <QtWidgets/QAction>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QToolTip>

namespace {

// Japanese and Chinese menus mark the mnemonic as "(&A)" after the text: the
// letter is no part of it, so the group goes whole, with the blanks before it.
QString withoutMnemonicGroups(QString text)
{
    int i = text.indexOf(QLatin1String("(&"));
    while (i >= 0) {
        // A group is exactly four characters: "(&", one printable character other than "&", and
        // ")". "(&&)" is an escaped ampersand and "(&Drop)" is ordinary text with a mnemonic, so
        // both stay.
        if (i + 3 < text.size() && text.at(i + 2) != QLatin1Char('&') && text.at(i + 2).isPrint()
            && text.at(i + 3) == QLatin1Char(')')) {
            int start = i;
            while (start > 0 && text.at(start - 1).isSpace())
                --start;
            // In "Save (&S) now" i is 5 and start is 4: five characters go and "Save now" is left.
            text.remove(start, i + 4 - start);
            i = text.indexOf(QLatin1String("(&"), start);
        } else {
            i = text.indexOf(QLatin1String("(&"), i + 2);
        }
    }
    return text;
}

// The tooltip QAction answers with when none was set: its text without
// "..." and with every mnemonic "&" dropped.
QString derivedTip(QString text)
{
    text.remove(QLatin1String("..."));
    // Stepping on after a removal spares the second "&" of a pair, so "&&" leaves one "&". QAction
    // derives its tip the same way, and the comparison in toolbarTipText() needs equal results.
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&'))
            text.remove(i, 1);
    }
    return text.trimmed();
}

} // namespace

QString formatToolbarTip(const QString &tip, const QKeySequence &shortcut, const QString &mask)
{
    QString text = withoutMnemonicGroups(tip).trimmed();
    if (!text.isEmpty() && !shortcut.isEmpty()) {
        const QString keys = shortcut.toString(QKeySequence::NativeText);
        text += QLatin1String(" (") + (mask.isEmpty() ? keys : QString(mask).replace(QLatin1String("%1"), keys))
            + QLatin1Char(')');
    }
    int i = text.indexOf(QLatin1Char('&'));
    while (i >= 0 && i < text.size() - 1) {
        const QChar next = text.at(i + 1);
        // Of "&&" the first is followed by another "&" and stays, the second then goes; a single
        // "&" at the very end has nothing after it and stays too.
        if (next != QLatin1Char('&') && next.isPrint())
            text.remove(i, 1);
        i = text.indexOf(QLatin1Char('&'), i + 1);
    }
    return text;
}

QString toolbarTipText(const QAction *action, const QString &mask)
{
    if (!action)
        return QString();
    QString tip = action->toolTip();
    // A derived tip has lost the "&" of a "(&A)" group, which then reads "(A)":
    // it is built again from the text, where the group can still be told.
    const QString text = action->text();
    if (!text.isEmpty() && tip == derivedTip(text))
        tip = QString(text).remove(QLatin1String("..."));
    return formatToolbarTip(tip, action->shortcut(), mask);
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
        // The base call creates the button; before it widgetForAction() would find nothing.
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
        // This has to come before the base call, after which the widget can no longer be looked up
        // by its action.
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
            // With the filter still installed this call would come straight back here and recurse.
            // Returning true afterwards keeps the button from getting the event a second time.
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
        // Without the property, or with an empty tip, the event goes on and the button shows its
        // ordinary tooltip.
        return QToolBar::eventFilter(watched, event);
    }
    default:
        return false;
    }
}
