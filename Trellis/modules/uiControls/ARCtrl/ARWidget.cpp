/*
 * Puts a combo box over an ARModel and turns the user's choice into aspectRatioChanged(). A picked
 * row comes through onActivated() to selectAspectRatioIndex(), which applies it or, for the add
 * entry, opens an AREdit in the box and starts watching the box's events. While typing,
 * d->currentRow keeps the choice made before, and Escape or loss of focus goes back to it. Return
 * with a listed ratio picks its row; a new one is left to QComboBox, which inserts it into the
 * model and activates it, so it comes back through onActivated().
 */
#include "ARWidget.h"

#include "AREdit.h"
#include "ARModel.h"
#include "Log.h"
#include "StyledComboBox.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QFocusEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QHBoxLayout>

namespace {

// Draws the model's separator row as a thin grey line.
class ARDelegate : public CStyledComboBoxDelegate
{
public:
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The line needs no more than the pen's width, so the height hinted for this row is
        // replaced.
        QSize size = CStyledComboBoxDelegate::sizeHint(option, index);
        if (isSeparator(index))
            size.setHeight(qMax(1, m_pen.width()));
        return size;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (!isSeparator(index)) {
            CStyledComboBoxDelegate::paint(painter, option, index);
            return;
        }
        // The painter is shared with the other rows, so pen and hint are put back after the line.
        const QPainter::RenderHints hints = painter->renderHints();
        const QPen pen = painter->pen();
        // Qt 5 pens are non-cosmetic by default, so antialiasing is the one hint to add.
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(m_pen);
        const qreal y = option.rect.top() + option.rect.height() / 2.0;
        painter->drawLine(QPointF(0, y), QPointF(option.rect.width(), y));
        painter->setPen(pen);
        painter->setRenderHint(QPainter::Antialiasing, hints.testFlag(QPainter::Antialiasing));
    }

private:
    static bool isSeparator(const QModelIndex &index)
    {
        // The model has to answer this role: a missing answer reads as 0 and would make row 0 the
        // separator.
        return index.isValid() && index.data(ARModel::SeparatorRowRole).toInt() == index.row();
    }

    QPen m_pen{QColor(QStringLiteral("#666666"))};
};

// Sees every event of the application: lets Return reach the open list or
// the field as a key press, and Escape the field, and ends typing on a press
// elsewhere.
class ARWidgetAppObserver : public QObject
{
public:
    ARWidgetAppObserver(QComboBox *comboBox, QObject *parent) : QObject(parent), m_comboBox(comboBox) {}

    // Accepting a ShortcutOverride makes Qt deliver the key as a normal key press instead of
    // running a shortcut bound to it. The filter returns false on each path, so the event still
    // goes on to its receiver.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_comboBox)
            return false;
        if (event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                && (watched->inherits("QComboBoxPrivateContainer") || m_comboBox->isEditable()))
                key->accept();
            else if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && m_comboBox->isEditable()
                     && (watched == m_comboBox || watched == m_comboBox->lineEdit()))
                key->accept();
        } else if (event->type() == QEvent::MouseButtonPress) {
            QWidget *list = m_comboBox->view();
            const bool openListMissed = list && list->isVisible() && !list->underMouse();
            const bool pressOutsideField = m_comboBox->lineEdit() && watched != m_comboBox->lineEdit();
            if (openListMissed || pressOutsideField)
                m_comboBox->setEditable(false);
        }
        return false;
    }

private:
    QPointer<QComboBox> m_comboBox;
};

} // namespace

struct ARWidget::Private
{
    QPointer<CStyledComboBox> comboBox;
    QPointer<ARModel> model;
    // Application-wide; removed before the combo box dies, so no event reaches
    // it half destroyed.
    QPointer<QObject> appObserver;
    int currentRow = -1;
};

ARWidget::ARWidget(QWidget *parent) : QWidget(parent), d(std::make_unique<Private>())
{
    setFocusPolicy(Qt::NoFocus);
    d->comboBox = new CStyledComboBox(this, new ARDelegate);
    // A typed ratio is inserted below the current row. That is the add entry, so the new row is
    // firstCustomRow(), the one place where ARModel::insertRows() accepts it.
    d->comboBox->setInsertPolicy(QComboBox::InsertAfterCurrent);
    d->comboBox->setSizeAdjustPolicy(QComboBox::AdjustToContentsOnFirstShow);
    d->comboBox->setFrame(true);
    d->comboBox->setContextMenuPolicy(Qt::NoContextMenu);
    d->comboBox->setMaxVisibleItems(16);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->comboBox);
    connect(d->comboBox.data(), QOverload<int>::of(&QComboBox::activated), this, &ARWidget::onActivated);
    connect(d->comboBox.data(), QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ARWidget::onCurrentIndexChanged);
    if (QCoreApplication *application = QCoreApplication::instance()) {
        d->appObserver = new ARWidgetAppObserver(d->comboBox, this);
        application->installEventFilter(d->appObserver);
    }
}

ARWidget::~ARWidget()
{
    delete d->appObserver;
}

void ARWidget::setModel(ARModel *model)
{
    d->model = model;
    if (d->comboBox)
        d->comboBox->setModel(model);
}

ARModel *ARWidget::model() const
{
    return d->model;
}

CStyledComboBox *ARWidget::comboBox() const
{
    return d->comboBox;
}

void ARWidget::setAspectRatioList(const QList<QPair<QString, double>> &list)
{
    if (!d->comboBox)
        return;
    // Blocks this widget's signals; the combo box still reports to onCurrentIndexChanged(), so
    // d->currentRow follows.
    const QSignalBlocker blocker(this);
    // QComboBox deletes a replaced model whose parent is the box itself, so the model of an
    // earlier call goes here.
    setModel(new ARModel(list, d->comboBox));
    if (list.size() >= 2)
        d->comboBox->setCurrentIndex(1);
}

void ARWidget::forwardFocusOrder()
{
    const QString order = property("FocusOrder").toString();
    if (!order.isEmpty() && d->comboBox)
        d->comboBox->setProperty("settingsFocusNumber", order.toInt());
}

void ARWidget::leaveEditMode()
{
    if (d->comboBox && d->comboBox->isEditable()) {
        // The filter goes before the field, so focus changes caused by closing it do not come back
        // through eventFilter().
        d->comboBox->removeEventFilter(this);
        d->comboBox->setEditable(false);
    }
}

void ARWidget::selectAspectRatioIndex(int row, bool manual)
{
    if (!d->comboBox || !d->model)
        return;
    CStyledComboBox *comboBox = d->comboBox;
    // With the box's signals blocked, onCurrentIndexChanged() does not run, so d->currentRow is
    // not changed here; a caller that needs it changed sets it first.
    comboBox->blockSignals(true);
    if (row == d->model->addEntryRow()) {
        comboBox->setEditable(true);
        auto *edit = new AREdit(comboBox);
        comboBox->setLineEdit(edit);
        edit->showPlaceholder();
        comboBox->installEventFilter(this);
        comboBox->blockSignals(false);
        return;
    }
    leaveEditMode();
    comboBox->setCurrentIndex(row);
    comboBox->blockSignals(false);
    const double value = d->model->ratioAt(row);
    if (manual)
        emit aspectRatioChanged(value);
    else
        emit autoAspectRatioChanged(value);
}

double ARWidget::currentAspectRatio() const
{
    if (!d->comboBox || !d->model)
        return -1.0;
    const int row = d->comboBox->currentIndex();
    if (row < 0)
        return -1.0;
    // While a ratio is typed the add entry is current, whose value -2 is no ratio; the choice made
    // before is reported instead.
    if (row == d->model->addEntryRow())
        return d->model->ratioAt(d->currentRow);
    return d->model->ratioAt(row);
}

int ARWidget::rememberedRow() const
{
    return d->currentRow;
}

void ARWidget::setRememberedRow(int row)
{
    // The add entry is refused: it is no choice to return to, and going back to it would open the
    // field again.
    if (d->model && row == d->model->addEntryRow())
        return;
    d->currentRow = row;
}

void ARWidget::setCurrentAspectRatio(double value)
{
    if (!d->comboBox || !d->model)
        return;
    const int row = d->model->findRatioIndex(value);
    // An unknown ratio leaves the box and the remembered row as they were.
    if (row < 0)
        return;
    d->currentRow = row;
    const QSignalBlocker blocker(this);
    d->comboBox->setCurrentIndex(row);
}

void ARWidget::setCurrentAspectRatioAndEmitSignal(double value)
{
    setCurrentAspectRatio(value);
    // The value is read back rather than passed on: for a ratio not in the list this tells the one
    // still chosen.
    emit aspectRatioChanged(currentAspectRatio());
}

void ARWidget::onActivated(int index)
{
    selectAspectRatioIndex(index, true);
}

void ARWidget::onCurrentIndexChanged(int index)
{
    if (d->model && index != d->model->addEntryRow())
        d->currentRow = index;
}

bool ARWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != d->comboBox || !d->model)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = dynamic_cast<QKeyEvent *>(event);
        ASSERT(key);
        // Escape ends typing: the box shows the choice it had before.
        if (key && key->key() == Qt::Key_Escape && d->comboBox->lineEdit()) {
            const QSignalBlocker blocker(this);
            selectAspectRatioIndex(d->currentRow, true);
            return true;
        }
        if (key && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && d->comboBox->lineEdit()) {
            // "32/18" is read as 16/9; if that ratio is listed, its row is chosen and the key ends
            // here, so no second entry is made. Otherwise the key goes on to the box, which
            // inserts the text.
            const ARModel::Entry typed = ARModel::parseRatio(d->comboBox->lineEdit()->text());
            const int row = typed.first.isEmpty() ? -1 : d->model->findRatioIndex(typed.second);
            if (row >= 0) {
                d->currentRow = row;
                selectAspectRatioIndex(row, true);
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        {
            const QSignalBlocker blocker(this);
            selectAspectRatioIndex(d->currentRow, true);
        }
        // leaveEditMode() keeps the filter when the box is no longer editable, as after the
        // observer closed the field, so it is removed here as well.
        d->comboBox->removeEventFilter(this);
        if (reason == Qt::OtherFocusReason)
            d->comboBox->setFocus(Qt::OtherFocusReason);
    }
    return QWidget::eventFilter(watched, event);
}
