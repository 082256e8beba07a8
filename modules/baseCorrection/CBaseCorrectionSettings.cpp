/*
 * Carries slider moves from a correction's pane to the host and the engine, and decides when the
 * info widget shows. A move is first reported to the host as a user action and then written to the
 * engine. Two flags, set while the code itself moves the sliders, suppress the report but not the
 * write. Undo steps leave as signals that the constructor connects to the one undo controller.
 */
#include "CBaseCorrectionSettings.h"

#include "ColorBubbleCESlider.h"
#include "CorrectionInfoWidget.h"
#include "CustomUndoCommands.h"
#include "CUndoController.h"
#include "ICorrectionModuleHost.h"
#include "ICorrectionModuleInterface.h"
#include "IProcessEngine.h"
#include "Log.h"

#include <QtCore/QPointer>
#include <QtWidgets/QTextEdit>

namespace {

// Sets a flag for the lifetime of the guard, whatever the slot does.
class FlagGuard
{
public:
    // The destructor always clears the flag and does not restore an earlier value, so two guards
    // on the same flag must not be nested: the inner one would end the outer one's effect.
    explicit FlagGuard(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagGuard() { m_flag = false; }
    FlagGuard(const FlagGuard &) = delete;
    FlagGuard &operator=(const FlagGuard &) = delete;

private:
    bool &m_flag;
};

} // namespace

struct CBaseCorrectionSettings::Private
{
    ICorrectionModuleHost *host = nullptr;
    QString correctionId;
    bool resetting = false;
    bool actualising = false;
    bool infoDismissed = false;
    // Becomes null by itself when the widget's Qt parent deletes it, so each use checks it first.
    QPointer<CorrectionInfoWidget> infoWidget;

    IProcessEngine *engine() const { return host ? host->processEngine() : nullptr; }
};

CBaseCorrectionSettings::CBaseCorrectionSettings(ICorrectionModuleHost *host, const QString &correctionId,
                                                 QWidget *parent)
    : QWidget(parent), d(new Private)
{
    d->host = host;
    d->correctionId = correctionId;
    setObjectName(correctionId + QStringLiteral("Settings"));

    if (host && host->qobject())
        connect(host->qobject(), SIGNAL(correctionOrModuleStateIsChanged()), this, SLOT(modulesStateWasChanged()));
    CUndoController &undo = CUndoController::instance();
    // createUndoCommand is overloaded, so the string version has to be picked explicitly.
    connect(this, &CBaseCorrectionSettings::onCreateUndoCommand, &undo,
            qOverload<const QString &>(&CUndoController::createUndoCommand));
    connect(this, &CBaseCorrectionSettings::onPushUndoCommand, &undo, &CUndoController::pushUndoCommand);
}

CBaseCorrectionSettings::~CBaseCorrectionSettings() = default;

ICorrectionModuleHost *CBaseCorrectionSettings::correctionModuleHost() const { return d->host; }

QString CBaseCorrectionSettings::correctionId() const { return d->correctionId; }

bool CBaseCorrectionSettings::isInfoWidgetWanted() const
{
    // A dismissal wins over the engine's answer. Without an engine nothing is known about the
    // field of view, and the widget is not wanted.
    if (d->infoDismissed)
        return false;
    IProcessEngine *engine = d->engine();
    return engine && !engine->isFieldOfViewWellEstimated();
}

void CBaseCorrectionSettings::resetControls()
{
    if (d->infoWidget)
        d->infoWidget->hide();
    emit showBottomControls();
}

void CBaseCorrectionSettings::resetSliders()
{
    // The search is recursive, so sliders inside nested containers are found too.
    const QList<ColorBubbleCESlider *> sliders = findChildren<ColorBubbleCESlider *>();
    for (ColorBubbleCESlider *slider : sliders)
        slider->resetToDefault();
}

QWidget *CBaseCorrectionSettings::infoWidget() const { return d->infoWidget.data(); }

void CBaseCorrectionSettings::createInfoWidget() {}

bool CBaseCorrectionSettings::isInfoWidgetIsVisible() const
{
    if (!d->infoWidget)
        return false;
    QWidget *parent = d->infoWidget->parentWidget();
    ASSERT(parent);
    // Asks relative to the parent, so a widget that is shown inside a currently hidden pane still
    // counts as visible.
    return parent ? d->infoWidget->isVisibleTo(parent) : d->infoWidget->isVisible();
}

QString CBaseCorrectionSettings::infoWidgetMessage() const
{
    if (!d->infoWidget || !d->infoWidget->message())
        return QString();
    return d->infoWidget->message()->toPlainText();
}

void CBaseCorrectionSettings::notifyAdditionalControlTouched(const CCEDualString &parameter)
{
    // Slider changes made by moduleReseted or actualizeSlidersVAlue end here, so the host does not
    // take them for user actions.
    if (d->resetting || d->actualising)
        return;
    ASSERT(!parameter.isEmpty());
    if (d->host)
        d->host->processUserActionAndNotify(d->correctionId, UserActivity::additionalControlTouched(),
                                            parameter.toQString());
}

void CBaseCorrectionSettings::actualizeSlidersVAlue()
{
    // The flag only covers changes that arrive before this method returns; a queued slider signal
    // would be reported as a user action.
    FlagGuard guard(d->actualising);
    const QList<ColorBubbleCESlider *> sliders = findChildren<ColorBubbleCESlider *>();
    for (ColorBubbleCESlider *slider : sliders)
        slider->actualizeValue();
}

void CBaseCorrectionSettings::moduleReseted()
{
    // resetControls is virtual and runs under the guard too, so controls that a derived pane puts
    // back are not reported either.
    FlagGuard guard(d->resetting);
    resetControls();
    resetSliders();
}

void CBaseCorrectionSettings::sliderValueChanged(CCEDualString parameter, int val)
{
    // Reported before the engine gets the value, so the host handles the activity while the engine
    // still holds the old one.
    notifyAdditionalControlTouched(parameter);
    // Without an application there is no engine; the report above still counts.
    IProcessEngine *engine = d->engine();
    if (!parameter.isEmpty() && engine)
        engine->changeCEPropertyInt(parameter, val);
}

void CBaseCorrectionSettings::sliderValueChanged(CCEDualString parameter, double val)
{
    notifyAdditionalControlTouched(parameter);
    IProcessEngine *engine = d->engine();
    if (!parameter.isEmpty() && engine)
        engine->changeCEPropertyFloat(parameter, val);
}

void CBaseCorrectionSettings::onSliderValueChangedManually(CCEDualString engineParameter)
{
    // Sent through the signal, whose receiver takes over the new command.
    emit onPushUndoCommand(new CSliderCustomUndoCommnd(QStringLiteral("Slider value changed"), engineParameter));
}

void CBaseCorrectionSettings::onInfoLinkWasClicked()
{
    // Remembered even when no widget exists, and kept until onResetForNewImage clears it.
    d->infoDismissed = true;
    if (d->infoWidget) {
        d->infoWidget->hide();
        emit showBottomControls();
    }
}

void CBaseCorrectionSettings::onToolWasActivated(bool act)
{
    // Runs at each activation while the widget is wanted, so an override of createInfoWidget has
    // to cope with a widget that already exists.
    if (act && isInfoWidgetWanted())
        createInfoWidget();
    // Also hides the widget when the tool is left or the field of view has become well estimated
    // since.
    if (d->infoWidget)
        d->infoWidget->setVisible(act && isInfoWidgetWanted());
}

void CBaseCorrectionSettings::onAdditionalHeaderButtonClicked() {}

void CBaseCorrectionSettings::onResetForNewImage() { d->infoDismissed = false; }

void CBaseCorrectionSettings::setInfoWidget(CorrectionInfoWidget *widget)
{
    if (d->infoWidget == widget)
        return;
    // Drops the old widget's connections to this pane, so its link can no longer dismiss the new
    // one. The old widget itself is not deleted.
    if (d->infoWidget)
        disconnect(d->infoWidget, nullptr, this, nullptr);
    d->infoWidget = widget;
    if (widget)
        connect(widget, &CorrectionInfoWidget::linkActivated, this, &CBaseCorrectionSettings::onInfoLinkWasClicked);
}

bool CBaseCorrectionSettings::isResetting() const { return d->resetting; }

bool CBaseCorrectionSettings::isActualising() const { return d->actualising; }
