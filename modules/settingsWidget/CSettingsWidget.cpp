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
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QSpacerItem>

namespace {

// Added to the frames' total height for the dock's own border.
constexpr int kHeightMargin = 2;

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
    if (area) {
        const QList<CESlider *> sliders = findChildren<CESlider *>();
        for (CESlider *slider : sliders)
            slider->setScrollArea(area);
    }

    const QMap<int, QWidget *> numbered = focusNumberedWidgets(this);
    for (QWidget *widget : numbered) {
        if (widget->hasFocus())
            return;
    }
    for (QWidget *widget : numbered) {
        if (widget->isVisible()) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void CSettingsWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        d->ui.retranslateUi(this);
}
