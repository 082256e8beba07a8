/*
 * Helps a main window with forwarded keys, its dock widgets and two buttons. One part hands a key
 * to the focused editor and reports whether it was used. Another writes the docks' state to the
 * settings and reads it back under the same keys, so saving and restoring must change together.
 * The rest styles the expand button and puts the full screen button on a visible toolbar.
 */
#include "MainWindowHelpers.h"

#include <ARCtrl/ARWidget.h>
#include <Log.h>
#include <Settings.h>
#include <StyledComboBox.h>

#include <QtCore/QDataStream>
#include <QtCore/QMap>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QSlider>

namespace {

// Followed by the dock's object name, so each dock needs a distinct name that stays the same
// between runs.
const QString kFloatingPrefix = QStringLiteral("app_floating");
const QString kPosPrefix = QStringLiteral("app_pos");
const QString kSettingWidgetVisible = QStringLiteral("app_settingWidgetVisible");
const QString kFloatingWidgetVisible = QStringLiteral("app_floatingWidgetVisible");
const QString kDockOrder = QStringLiteral("OrvaneMainWindowState");
// A floating dock's top edge must lie this far above the usable area's bottom.
constexpr int kMinRoomBelowDockTop = 24;

// A key press that is not spontaneous passes the shortcut map before its
// target; the window's shortcut that hands the key on would take it again.
// Claiming the key's shortcut override meanwhile lets it reach the target.
class ForwardedKeyClaim : public QObject
{
public:
    explicit ForwardedKeyClaim(int key) : m_key(key) { qApp->installEventFilter(this); }
    ~ForwardedKeyClaim() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_key == 0 || event->type() != QEvent::ShortcutOverride || static_cast<QKeyEvent *>(event)->key() != m_key)
            return false;
        // Once: a dialog that the key opens keeps its shortcuts.
        m_key = 0;
        event->accept();
        return true;
    }

private:
    int m_key;
};

// Delivers one synthetic key event synchronously and returns whether it was accepted. Qt offers an
// ignored key to the target's parents as well, so the acceptance can come from one of them.
bool sendKey(QWidget *target, QEvent::Type type, int key)
{
    QKeyEvent event(type, key, QGuiApplication::keyboardModifiers(), QString(), false, 1);
    if (type == QEvent::KeyPress) {
        const ForwardedKeyClaim claim(key);
        QCoreApplication::sendEvent(target, &event);
    } else {
        QCoreApplication::sendEvent(target, &event);
    }
    return event.isAccepted();
}

} // namespace

bool forwardKeyToFocusedEditor(int key, QWidget *window)
{
    if (!window)
        return false;
    QWidget *focus = QApplication::focusWidget();
    if (auto *chooser = qobject_cast<ARWidget *>(focus)) {
        if (chooser->comboBox()) {
            chooser->comboBox()->setFocus(Qt::OtherFocusReason);
            focus = chooser->comboBox();
        }
    }
    if (!focus)
        return false;
    const bool lineEdit = qobject_cast<QLineEdit *>(focus) != nullptr;
    const bool comboBox = !lineEdit && qobject_cast<QComboBox *>(focus) != nullptr;
    const bool slider = qobject_cast<QSlider *>(focus) != nullptr;
    if (!lineEdit && !comboBox && !focus->inherits("CThumbnailsView") && !slider)
        return false;
    const bool pressUsed = sendKey(focus, QEvent::KeyPress, key);
    const bool releaseUsed = sendKey(focus, QEvent::KeyRelease, key);
    // Taking the focus off the list sends the next key to the window instead.
    if (comboBox) {
        window->activateWindow();
        window->setFocus(Qt::OtherFocusReason);
    }
    // A text field, or a list's field being typed in, takes Return as its own
    // commit though Qt leaves the key unaccepted. A closed list without a
    // field has its choice made already, and a slider does nothing with the
    // key: there it is used only when taken.
    const bool enter = key == Qt::Key_Enter || key == Qt::Key_Return;
    const bool typing = lineEdit || (comboBox && static_cast<QComboBox *>(focus)->isEditable());
    // Escape in a text field, for example, counts as used only if one of the two events was
    // accepted; Return there counts in either case.
    return pressUsed || releaseUsed || (enter && typing);
}

QList<QDockWidget *> dockedDockWidgets(const QList<QDockWidget *> &docks)
{
    QList<QDockWidget *> docked;
    for (QDockWidget *dock : docks) {
        if (dock && !dock->isWindow())
            docked.append(dock);
    }
    return docked;
}

// `docks` must hold no null. isVisible() is false for a dock inside a hidden window, so call this
// while the window is still shown, or its docks are stored as hidden.
void saveDockWidgetsState(const QList<QDockWidget *> &docks)
{
    ORVANE_NAMESPACE::CSettings settings;
    for (QDockWidget *dock : docks) {
        const bool floating = dock->isWindow();
        settings.setValue(kFloatingPrefix + dock->objectName(), floating);
        // Only a floating dock's pos() is a screen position; a docked one's is relative to the
        // window.
        if (floating)
            settings.setValue(kPosPrefix + dock->objectName(), dock->pos());
    }
    // Keyed by y, so the map runs from top to bottom: docks at 0 and 310 are restored in that
    // order.
    QMap<int, QString> order;
    bool dockedVisible = false;
    for (QDockWidget *dock : dockedDockWidgets(docks)) {
        order.insert(dock->y(), dock->objectName());
        dockedVisible = dockedVisible || dock->isVisible();
    }
    settings.setValue(kSettingWidgetVisible, dockedVisible);
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << order;
    }
    settings.setValue(kDockOrder, bytes);
    bool floatingVisible = false;
    for (QDockWidget *dock : docks)
        floatingVisible = floatingVisible || (dock->isVisible() && dock->isWindow());
    settings.setValue(kFloatingWidgetVisible, floatingVisible);
}

// The steps depend on their order: floating state first, then the order of the docked widgets,
// then visibility. Visibility comes last because removeDockWidget() hides the dock it takes out.
void restoreDockWidgetsState(QMainWindow *window, const QList<QDockWidget *> &docks)
{
    ORVANE_NAMESPACE::CSettings settings;
    for (QDockWidget *dock : docks) {
        if (!settings.value(kFloatingPrefix + dock->objectName(), false).toBool()) {
            dock->setFloating(false);
            continue;
        }
        const QPoint pos = settings.value(kPosPrefix + dock->objectName(), QPoint()).toPoint();
        // A position on no screen, as after a monitor is unplugged, fails the area test below, and
        // the widget is docked.
        QScreen *screen = QGuiApplication::screenAt(pos);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        // With an area 1080 high starting at 0, bottom() is 1079: a top edge at 1055 leaves 24 and
        // floats, one at 1056 leaves 23 and is docked.
        if (area.contains(pos) && area.bottom() - pos.y() >= kMinRoomBelowDockTop) {
            dock->setFloating(true);
            ORVANE_NAMESPACE::logInfo(
                QStringLiteral("Move floating dock widget to: %1, %2").arg(pos.x()).arg(pos.y()));
            dock->move(pos);
        } else {
            dock->setFloating(false);
        }
    }

    QMap<int, QString> order;
    {
        QDataStream stream(settings.value(kDockOrder, QByteArray()).toByteArray());
        stream >> order;
        // Missing or damaged data gives an empty order, and the docks keep their present places.
        if (stream.status() != QDataStream::Ok)
            order.clear();
    }
    if (window) {
        const QList<QDockWidget *> all = window->findChildren<QDockWidget *>();
        for (auto it = order.cbegin(); it != order.cend(); ++it) {
            for (QDockWidget *dock : all) {
                if (dock->objectName() != it.value())
                    continue;
                // A dock restored floating keeps its place.
                if (!dock->isWindow()) {
                    // Read before the removal, after which the window no longer knows the area.
                    // Adding puts the dock behind those already there, so going through the map
                    // from the top rebuilds the column.
                    const Qt::DockWidgetArea area = window->dockWidgetArea(dock);
                    window->removeDockWidget(dock);
                    window->addDockWidget(area, dock);
                }
                break;
            }
        }
    }

    const bool dockedVisible = settings.value(kSettingWidgetVisible, true).toBool();
    for (QDockWidget *dock : dockedDockWidgets(docks))
        dock->setVisible(dockedVisible);
    const bool floatingVisible = settings.value(kFloatingWidgetVisible, true).toBool();
    for (QDockWidget *dock : docks) {
        if (dock->isWindow())
            dock->setVisible(floatingVisible);
    }
}

// The kind fills every %1: true gives palette_hide_idle.svg, palette_hide_hover.svg and
// palette_hide_down.svg.
QString settingsExpandCollapseStyle(bool hideArrows)
{
    const QString kind = hideArrows ? QStringLiteral("hide") : QStringLiteral("show");
    return QStringLiteral("QWidget#settingsExpandCollapseButton{image: url(:/icons/settingsPanel/palette_%1_idle.svg);"
                          "\tpadding: 0px; border: none; background-color: transparent;}"
                          "QWidget#settingsExpandCollapseButton:hover{image: "
                          "url(:/icons/settingsPanel/palette_%1_hover.svg);}"
                          "QWidget#settingsExpandCollapseButton:pressed{image: "
                          "url(:/icons/settingsPanel/palette_%1_down.svg);}")
        .arg(kind);
}

// Prefers `toolBar` when both are visible; with neither visible the button stays as it is. The
// place is worked out from the present sizes, so a later resize needs another call.
void placeFullScreenButton(QWidget *button, QWidget *toolBar, QWidget *browserToolbar)
{
    if (!button)
        return;
    QWidget *parent = toolBar && toolBar->isVisible() ? toolBar
        : browserToolbar && browserToolbar->isVisible() ? browserToolbar
                                                        : nullptr;
    if (!parent)
        return;
    if (button->parentWidget() != parent)
        button->setParent(parent);
    // setParent() hides a widget, so it has to be shown again.
    button->show();
    // A 24 by 24 button on an 800 by 40 toolbar lands at 773, 13.
    button->move(parent->width() - button->width() - 3, parent->height() - button->height() - 3);
}
