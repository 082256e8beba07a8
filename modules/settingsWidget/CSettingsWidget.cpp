#include "CSettingsWidget.h"

#include "ui_settingsWidget.h"

#include "CInternalSlider.h"
#include "COutsidePanelWidget.h"
#include "ColorBubbleCESlider.h"
#include "FocusController.h"
#include "ICorrectionModuleHost.h"
#include "ICorrectionModuleInterface.h"
#include "Log.h"

#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpacerItem>

namespace {

// Added to the frames' total height for the dock's own border.
constexpr int kHeightMargin = 2;
// A standard wheel notch of 120 scrolls the column by 15 pixels, as over a slider.
constexpr int kWheelDeltaPerPixel = 8;

// The widgets below `root` that carry a focus number, by number; of two with
// one number the later in the depth-first search wins.
QMap<int, QWidget *> focusNumberedWidgets(QWidget *root)
{
    QMap<int, QWidget *> found;
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        const QVariant number = widget->property("settingsFocusNumber");
        if (number.isValid())
            found.insert(number.toInt(), widget);
    }
    return found;
}

} // namespace

struct CSettingsWidget::Private
{
    Ui_settingsWidget ui;
    FocusController *focusController = nullptr;
    // Set until the first show and by every hide of the column in a shown window.
    bool focusOnShow = true;
    QPointer<QAbstractScrollArea> scrollArea;
    // The drop-down list last clicked, while the pointer stays on it.
    QPointer<QComboBox> armedComboBox;
};

CSettingsWidget::CSettingsWidget(QWidget *parent) : QWidget(parent), d(new Private)
{
    d->ui.setupUi(this);
}

CSettingsWidget::~CSettingsWidget() = default;

void CSettingsWidget::setCorrectionModules(const QList<ICorrectionModuleInterface *> &modules,
                                           ICorrectionModuleHost *host)
{
    QLayout *layout = d->ui.contentWidget->layout();
    for (ICorrectionModuleInterface *module : modules) {
        COutsidePanelWidget *frame = module ? module->createOutsidePanelWidget(this) : nullptr;
        if (!frame) {
            // Every later step needs a frame.
            ASSERT(false);
            continue;
        }
        frame->setProperty("GUID", frame->property("GUID").toString() + module->key());
        connect(frame, &COutsidePanelWidget::heightIsChanged, this, &CSettingsWidget::onChildWidgetHeightIsChanged);
        if (module->qobject())
            connect(module->qobject(), SIGNAL(correctionOrModuleStateIsChanged()), frame,
                    SLOT(onCorrectionOrModuleStateChanged()));
        frame->setCorrectionModule(module, host);
        layout->addWidget(frame);
    }
    layout->addItem(new QSpacerItem(20, 800, QSizePolicy::Fixed, QSizePolicy::Expanding));

    QList<QObject *> order;
    for (QWidget *widget : focusNumberedWidgets(this))
        order.append(widget);
    delete d->focusController;
    d->focusController = new FocusController(this, order);

    for (QComboBox *comboBox : findChildren<QComboBox *>())
        comboBox->installEventFilter(this);

    const QList<ColorBubbleCESlider *> sliders = findChildren<ColorBubbleCESlider *>();
    for (ColorBubbleCESlider *slider : sliders) {
        if (auto *inner = qobject_cast<CInternalSlider *>(slider->innerSlider()))
            inner->setBubbleHost(d->ui.contentWidget);
    }
}

QWidget *CSettingsWidget::contentWidget() const { return d->ui.contentWidget; }

void CSettingsWidget::onChildWidgetHeightIsChanged()
{
    int height = kHeightMargin;
    const QList<COutsidePanelWidget *> frames = findChildren<COutsidePanelWidget *>();
    for (COutsidePanelWidget *frame : frames)
        height += frame->height();
    emit heightIsChanged(height);
}

void CSettingsWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QList<COutsidePanelWidget *> frames = findChildren<COutsidePanelWidget *>();
    for (COutsidePanelWidget *frame : frames)
        frame->setMinimumWidth(width());
}

void CSettingsWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);

    // Once the column sits in the dock's scroll area, a wheel notch over a
    // slider that was not clicked scrolls that area.
    QAbstractScrollArea *area = nullptr;
    for (QWidget *w = parentWidget(); w && !area; w = w->parentWidget())
        area = qobject_cast<QAbstractScrollArea *>(w);
    d->scrollArea = area;
    if (area) {
        const QList<CESlider *> sliders = findChildren<CESlider *>();
        for (CESlider *slider : sliders)
            slider->setScrollArea(area);
    }

    // The focus is given when the column itself comes into view, not when
    // the whole window is shown again (it is re-created hidden whenever its
    // close button is switched around a processing run): then the window's
    // own focus widget, a slider under the user's arrow keys, stays.
    if (!d->focusOnShow)
        return;
    d->focusOnShow = false;
    // Read from the window: while it is not active, no widget has the focus.
    const QWidget *focus = window()->focusWidget();
    if (focus && isAncestorOf(focus))
        return;
    const QMap<int, QWidget *> numbered = focusNumberedWidgets(this);
    for (QWidget *widget : numbered) {
        if (widget->isVisible()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

bool CSettingsWidget::eventFilter(QObject *watched, QEvent *event)
{
    auto *comboBox = qobject_cast<QComboBox *>(watched);
    if (!comboBox)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        d->armedComboBox = comboBox;
        break;
    case QEvent::Leave:
        if (d->armedComboBox == comboBox)
            d->armedComboBox.clear();
        break;
    case QEvent::Wheel: {
        // Like a slider that was not clicked: the list keeps its value.
        QScrollBar *bar = d->scrollArea ? d->scrollArea->verticalScrollBar() : nullptr;
        if (d->armedComboBox == comboBox || !bar)
            break;
        const QPoint angle = static_cast<QWheelEvent *>(event)->angleDelta();
        bar->setValue(bar->value() - angle.y() / kWheelDeltaPerPixel);
        event->accept();
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CSettingsWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden with its window, the column keeps the window's focus as it is.
    if (window()->isVisible())
        d->focusOnShow = true;
}

void CSettingsWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        d->ui.retranslateUi(this);
}
