/*
 * Makes each row's position in the list available to the style sheet, strips the popup's window
 * frame and shadow, and lets the wheel change the selection while the list is closed. The delegate
 * fills in the position whenever an item's style option is prepared. The popup styling runs at
 * construction and again before each opening. A wheel step both selects the row and emits the
 * activation signals.
 */
#include "StyledComboBox.h"

#include "Log.h"

#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractItemView>

CStyledComboBoxDelegate::CStyledComboBoxDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

CStyledComboBoxDelegate::~CStyledComboBoxDelegate() = default;

void CStyledComboBoxDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!index.isValid() || !index.model()) {
        option->viewItemPosition = QStyleOptionViewItem::Invalid;
        return;
    }
    const int rows = index.model()->rowCount(index.parent());
    const int row = index.row();
    ASSERT(row == 0 || rows > 0);
    // Tested before Beginning, because a single row is also row 0.
    if (rows == 1 && row == 0)
        option->viewItemPosition = QStyleOptionViewItem::OnlyOne;
    else if (row == 0)
        option->viewItemPosition = QStyleOptionViewItem::Beginning;
    else if (row == rows - 1)
        option->viewItemPosition = QStyleOptionViewItem::End;
    else
        option->viewItemPosition = QStyleOptionViewItem::Middle;
}

CStyledComboBox::CStyledComboBox(QWidget *parent, CStyledComboBoxDelegate *delegate) : QComboBox(parent)
{
    if (!delegate)
        delegate = new CStyledComboBoxDelegate;
    // The view does not own its delegate: parenting it to the box does.
    delegate->setParent(this);
    setItemDelegate(delegate);
    stylePopup();
}

CStyledComboBox::~CStyledComboBox() = default;

void CStyledComboBox::stylePopup()
{
    QWidget *container = view() ? view()->parentWidget() : nullptr;
    ASSERT_X_RETURN(container, QStringLiteral("combo box without a popup container"));
    container->setAttribute(Qt::WA_TranslucentBackground);
    container->setWindowFlags(container->windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // X11 ignores the shadow hint and attribute; they matter on macOS.
    container->setAttribute(Qt::WA_MacNoShadow);
}

void CStyledComboBox::showPopup()
{
    // Changing window flags hides a widget, so this has to come before the base class shows the
    // popup.
    stylePopup();
    QComboBox::showPopup();
}

void CStyledComboBox::wheelEvent(QWheelEvent *event)
{
    QWidget *container = view() ? view()->parentWidget() : nullptr;
    if (container && container->isVisible())
        return;
    // Accepted even when no row changes, so that scrolling at the end of the list does not move a
    // parent widget.
    event->accept();
    const QPoint angle = event->angleDelta();
    // The larger component, as the deprecated delta() gave.
    const int delta = qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
    if (delta == 0)
        return;
    const QAbstractItemModel *items = model();
    const int current = currentIndex();
    const int step = delta > 0 ? -1 : 1;
    int candidate = -1;
    // One event moves by one enabled row, however large the delta. From row 2 with row 3 disabled,
    // a wheel down lands on row 4; past either end the candidate stays -1.
    for (int row = current + step; row >= 0 && row < count(); row += step) {
        if (items->flags(items->index(row, modelColumn(), rootModelIndex())) & Qt::ItemIsEnabled) {
            candidate = row;
            break;
        }
    }
    if (candidate < 0 || candidate == current)
        return;
    // setCurrentIndex does not emit activated, so the user's choice is announced by hand below.
    setCurrentIndex(candidate);
    if (items->index(candidate, modelColumn(), rootModelIndex()).isValid()) {
        emit activated(candidate);
        // Qt 5.14 renamed the text form of activated.
        emit textActivated(itemText(candidate));
    }
}
