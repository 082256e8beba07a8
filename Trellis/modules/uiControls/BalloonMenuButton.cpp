/*
 * A button that opens a balloon menu made from its own actions and stays checked while the menu is
 * up. Each click runs togglePopupMenu(), which drops the old menu and, if the button is now
 * checked, builds a new one, lets listeners adjust it and pops it up under an align filter. Hiding
 * the menu unchecks the button and schedules the menu's deletion. Painting goes through the
 * application style in separate passes for face, text and icon, with the hover state tracked by
 * the button itself.
 */
#include "BalloonMenuButton.h"

#include "BalloonMenu.h"
#include "DelayedCall.h"
#include "Log.h"
#include "MacOSFunctions.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMoveEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleOptionButton>

CBalloonMenuButton::CBalloonMenuButton(QWidget *parent, const QString &text) : QAbstractButton(parent)
{
    // Read by the application style: no press shift of the contents.
    setProperty("disableButtonShiftProperty", true);
    setAttribute(Qt::WA_Hover);
    setIconSize(QSize(-1, -1));
    setText(text);
    // QAbstractButton changes the checked state before it emits clicked(), so togglePopupMenu()
    // sees the new state.
    connect(this, &QAbstractButton::clicked, this, [this]() { togglePopupMenu(); });
}

CBalloonMenuButton::~CBalloonMenuButton() = default;

CBalloonMenu *CBalloonMenuButton::menu() const
{
    return m_menu;
}

void CBalloonMenuButton::markChecked()
{
    if (isChecked())
        return;
    setChecked(true);
    ORVANE_NAMESPACE::flickHoverEvent(this);
}

// Also runs each time the menu hides; the early return covers a button that a click has already
// unchecked.
void CBalloonMenuButton::markUnchecked()
{
    if (!isChecked())
        return;
    setChecked(false);
    ORVANE_NAMESPACE::flickHoverEvent(this);
}

QRect CBalloonMenuButton::globalRect() const
{
    // A QRect built from two points includes both, hence the - 1: a button 100 wide at x = 10
    // gives 10 to 109, not 110.
    return QRect(mapToGlobal(QPoint(0, 0)), mapToGlobal(QPoint(width() - 1, height() - 1)));
}

void CBalloonMenuButton::togglePopupMenu(bool bDisableWindowUpdates)
{
    // A menu is never reused: the old one goes first, and an unchecked button stops there, which
    // is how a second click closes it.
    delete m_menu.data();
    if (!isChecked())
        return;
    QWidget *topLevel = window();
    // Updates are suspended only if they were on, so the end of the method does not switch them on
    // for a caller that had turned them off.
    const bool suspend = bDisableWindowUpdates && topLevel && topLevel->updatesEnabled();
    if (suspend)
        topLevel->setUpdatesEnabled(false);

    m_menu = new CBalloonMenu;
    // The menu only refers to the button's actions and does not own them, so they outlive each
    // menu.
    m_menu->addActions(actions());
    if (m_menu->actions().isEmpty()) {
        delete m_menu.data();
    } else {
        m_menu->setSelectCheckedOnShow(true);
        m_menu->setFrameCheckedActions(true);
        // Keeps Qt from replaying to the button the click that closes the menu; replayed, it would
        // open the menu again at once.
        m_menu->setNoReplayFor(this);
        m_menu->update();
        if (!objectName().isEmpty())
            m_menu->setObjectName(objectName() + QStringLiteral("_menu"));
        connect(m_menu.data(), &QMenu::aboutToShow, this, &CBalloonMenuButton::menuAboutToShow);
        connect(m_menu.data(), &QMenu::aboutToHide, this, &CBalloonMenuButton::menuAboutToHide);
        connect(m_menu.data(), &QMenu::hovered, this, &CBalloonMenuButton::menuHovered);
        connect(m_menu.data(), &QMenu::triggered, this, &CBalloonMenuButton::menuTriggered);
        connect(m_menu.data(), &CBalloonMenu::menuWasHide, this, &CBalloonMenuButton::markUnchecked);
        // The signal arrives while the menu is still inside its hide event, so the deletion has to
        // wait for the event loop.
        connect(m_menu.data(), &CBalloonMenu::menuWasHide, m_menu.data(), &QObject::deleteLater);
        // Emitted before the menu is aligned and shown, so listeners can still change its look,
        // arrow side or items.
        emit menuWasCreated(m_menu);
    }
    // Null when there were no actions, or when a listener deleted the new menu.
    if (m_menu) {
        m_menu->attachAlignFilter(globalRect(), CBalloonMenuAligner::Center);
        // This position is provisional: the align filter replaces it during the Show event.
        m_menu->popup(mapToGlobal(QPoint(0, 0)));
    }
    if (suspend && topLevel)
        topLevel->setUpdatesEnabled(true);
}

// Keeps an open menu attached to a button that moves. Nothing is done if the menu has gone or the
// button is back at its old position. The menu is already visible, so the aligner is called
// directly and not through the filter.
void CBalloonMenuButton::adjustMenuGeometry(QPoint ptOldPos, QPoint ptNewPos)
{
    if (!m_menu || ptOldPos == ptNewPos || ptOldPos == pos())
        return;
    CBalloonMenuAligner().align(globalRect(), CBalloonMenuAligner::Center, m_menu);
}

bool CBalloonMenuButton::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
        m_hovered = true;
        update();
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        m_hovered = false;
        update();
        break;
    default:
        break;
    }
    const bool result = QAbstractButton::event(event);
    if (event->type() == QEvent::Move && m_menu) {
        auto *move = static_cast<QMoveEvent *>(event);
        // The method is looked up by name, so renaming it means changing this string too.
        CDelayedCall::invokeWithArgs(0, this, "adjustMenuGeometry", move->oldPos(), move->pos(), true);
    }
    return result;
}

// True while the left mouse button is held and the button is either down or under the cursor; the
// second case covers a press that QAbstractButton does not report as down.
bool CBalloonMenuButton::isPressedUnderMouse() const
{
    if (!isEnabled() || !QCoreApplication::instance())
        return false;
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        return false;
    if (isDown())
        return true;
    return rect().contains(mapFromGlobal(QCursor::pos()));
}

void CBalloonMenuButton::initStyleOption(QStyleOptionButton *option, bool withIcon) const
{
    option->initFrom(this);
    option->features = QStyleOptionButton::Flat;
    if (isChecked())
        option->state |= QStyle::State_On;
    // Focus is removed so that the style draws no focus mark, and hover comes from `m_hovered`
    // rather than from what initFrom() found.
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (m_hovered)
        option->state |= QStyle::State_MouseOver;
    if (isPressedUnderMouse()) {
        // Pressed wins over hover; the style is not given both.
        option->state &= ~QStyle::State_MouseOver;
        option->state |= QStyle::State_Sunken;
    }
    option->text = text();
    if (withIcon) {
        option->icon = icon();
        option->iconSize = iconSize();
    }
}

QSize CBalloonMenuButton::textSize() const
{
    QStyleOptionButton option;
    initStyleOption(&option, false);
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
    // The frame is added on both sides: text of 60 x 14 with a frame of 2 needs 64 x 18.
    return fontMetrics().size(Qt::TextShowMnemonic, text()) + QSize(2 * frame, 2 * frame);
}

QSize CBalloonMenuButton::sizeHint() const
{
    // Applies the style sheet and its font first; otherwise the text could be measured with the
    // wrong font.
    ensurePolished();
    QSize icon(qMax(0, iconSize().width()), qMax(0, iconSize().height()));
    const bool iconCounts = !this->icon().isNull() && icon.width() >= 1 && icon.height() >= 1;
    if (!iconCounts)
        icon = QSize(0, 0);
    const int horizontal = m_marginLeft + m_marginRight;
    const int vertical = m_marginTop + m_marginBottom;
    if (text().isEmpty())
        return QSize(icon.width() + horizontal, icon.height() + vertical);
    const QSize textSize = this->textSize();
    // The spacing counts only between an icon and a text. A 16 x 16 icon, a 64 x 18 text, spacing
    // 4, side margins of 6 and vertical margins of 2 give 96 x 22.
    return QSize(icon.width() + textSize.width() + (iconCounts ? m_spacing : 0) + horizontal,
                 qMax(icon.height(), textSize.height()) + vertical);
}

QSize CBalloonMenuButton::minimumSizeHint() const
{
    return sizeHint();
}

void CBalloonMenuButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The painter stays left to right because the positions for right-to-left layouts are worked
    // out by hand below.
    painter.setLayoutDirection(Qt::LeftToRight);
    QStyleOptionButton option;
    initStyleOption(&option, true);

    // The face is drawn without text and icon, so that both can be placed here around the margins
    // and spacing.
    QStyleOptionButton face = option;
    face.text.clear();
    face.icon = QIcon();
    style()->drawControl(QStyle::CE_PushButton, &face, &painter, this);

    const QRect content = rect().adjusted(m_marginLeft, m_marginTop, -m_marginRight, -m_marginBottom);
    const bool iconCounts = !option.icon.isNull() && option.iconSize.width() > 0 && option.iconSize.height() > 0;
    const QSize textSize = this->textSize();
    const int iconWidth = iconCounts ? option.iconSize.width() : 0;
    const int spacing = iconCounts && textSize.width() > 0 ? m_spacing : 0;
    // Icon, spacing and text are centred as one block. With 104 pixels of content starting at 6
    // and the sizes 16, 4 and 64, this is 10: the icon goes to 16 and the text to 36, or in a
    // right-to-left layout the text to 16 and the icon to 84. In a button that is too narrow it
    // turns negative and the block overflows on both sides.
    const int halfFree = (content.width() - textSize.width() - iconWidth - spacing) / 2;
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;

    if (!text().isEmpty()) {
        // Without an icon the text gets the whole button and the style places it.
        QRect textRect = rect();
        if (iconCounts) {
            const int x = rightToLeft ? content.left() + halfFree : content.left() + halfFree + iconWidth + spacing;
            textRect = QRect(QPoint(x, content.top() + (content.height() - textSize.height()) / 2), textSize);
        }
        QStyleOptionButton label = option;
        label.rect = textRect;
        label.icon = QIcon();
        style()->drawControl(QStyle::CE_PushButton, &label, &painter, this);
    }

    if (iconCounts) {
        const int x = rightToLeft ? content.left() + halfFree + textSize.width() + spacing : content.left() + halfFree;
        const QRect iconRect(QPoint(x, content.top() + (content.height() - option.iconSize.height()) / 2),
                             option.iconSize);
        // Disabled comes before pressed and pressed before hovered; Selected stands for the
        // pressed look here.
        QIcon::Mode mode = QIcon::Normal;
        if (!isEnabled())
            mode = QIcon::Disabled;
        else if (isPressedUnderMouse())
            mode = QIcon::Selected;
        else if (m_hovered)
            mode = QIcon::Active;
        option.icon.paint(&painter, iconRect, Qt::AlignCenter, mode, isChecked() ? QIcon::On : QIcon::Off);
    }
}

// Returns the first non-empty file among the candidates for a mode and state, from the most
// specific to the more general. An empty `normalOff` means no icon at all, whatever the other
// names hold. For example, Selected and On with only `normalOff` and `selectedOff` given skips
// three empty names and returns `selectedOff`.
QString iconFileForState(QIcon::Mode mode, QIcon::State state, const QString &normalOff, const QString &activeOff,
                         const QString &disabledOff, const QString &selectedOff, const QString &normalOn,
                         const QString &activeOn, const QString &disabledOn, const QString &selectedOn)
{
    if (normalOff.isEmpty())
        return normalOff;
    const bool on = state == QIcon::On;
    const QString &normal = on ? normalOn : normalOff;
    const QString &active = on ? activeOn : activeOff;
    const QString &otherActive = on ? activeOff : activeOn;
    QStringList candidates;
    switch (mode) {
    case QIcon::Normal:
        candidates << normal;
        if (on)
            candidates << normalOff;
        break;
    case QIcon::Disabled:
        candidates << (on ? disabledOn : disabledOff) << normal;
        break;
    case QIcon::Active:
        // The hover picture of the other state is preferred to the plain picture of this one, so
        // hovering stays visible.
        candidates << active << otherActive << normal;
        break;
    case QIcon::Selected:
        candidates << (on ? selectedOn : selectedOff) << active << normal;
        if (on)
            candidates << selectedOff;
        break;
    }
    for (const QString &file : qAsConst(candidates)) {
        if (!file.isEmpty())
            return file;
    }
    ASSERT(false);
    return QString();
}
