/*
 * Binds a generated form to one correction module and its host, and keeps the form, the module's
 * settings pane and the stored state in step. The constructor wires the form; setCorrectionModule
 * then adds the pane, connects it by signal name and applies the saved look, which the destructor
 * writes back under the module's key. Switch and reset act through the host, while state coming
 * from the host or from a serialized array only updates the widgets and informs the pane. The
 * flags in Private, together with the expanded box, decide what the strip below the pane shows.
 */
#include "COutsidePanelWidget.h"

#include "ui_baseUIPanelWidget.h"

#include "CUndoController.h"
#include "ICorrectionModuleHost.h"
#include "ICorrectionModuleInterface.h"
#include "IProcessEngine.h"
#include "Log.h"
#include "Settings.h"

#include <QtCore/QDataStream>
#include <QtCore/QEvent>
#include <QtCore/QMap>
#include <QtCore/QVariant>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QSlider>

namespace {

// Prefixes of settings keys: the module's key is appended, so a module with the key "Abc" uses
// "app_correctionExpandedAbc" and each correction keeps its own entry.
const char *const kExpandedKey = "app_correctionExpanded";
const char *const kOptionsHiddenKey = "app_correctionAdditionalOptions";

// Keys of the serialized map, shared by serializeOwnState and deserializeOwnState. With a changed
// spelling, "Hiden" included, entries in arrays written earlier would not be found and the restore
// would keep the current values instead.
const char *const kStateSwitch = "ui.checkBoxEnabled";
const char *const kStateOptionsHidden = "m_isAdditionalOptionsHiden";
const char *const kStateButtonHidden = "m_isAdditionalOptionsButtonHiden";
const char *const kStateStripHidden = "m_isAdditionalOptionsButtonWidgetHiden";
const char *const kStateHeaderControlEnabled = "m_isAdditionalHeaderControlEnabled";

// %1: "show-options" while the options are hidden, "hide-options" while shown.
const char *const kOptionsButtonStyle =
    "QToolButton{width:11px; height:11px; image: url(:/icons/additionalOptions/%1.svg);}"
    "QToolButton:hover{image: url(:/icons/additionalOptions/%1-hover.svg);}"
    "QToolButton:pressed{image: url(:/icons/additionalOptions/%1-active.svg);}";

// The strip is taller while the options are hidden, so the button sits
// where the options would begin.
constexpr int kStripHeightShown = 11;
// The extra 11 pixels become the top margin of the strip's layout, which leaves 22 - 11 = 11
// pixels for the button, as in the shown state.
constexpr int kStripHeightHidden = 22;

} // namespace

// The flags record what was asked for, not what is visible at the moment: a collapsed frame keeps
// them, so that onSetExpanded can rebuild the strip when the frame opens again.
struct COutsidePanelWidget::Private
{
    Ui_baseUIPanelWidget ui;
    bool isAdditionalOptionsHiden = false;
    bool isAdditionalOptionsButtonHiden = false;
    // Takes effect only together with isAdditionalOptionsButtonHiden: a shown button needs the
    // strip, and a hidden button with this flag false leaves the strip in place without it.
    bool isAdditionalOptionsButtonWidgetHiden = false;
    ICorrectionModuleInterface *module = nullptr;
    ICorrectionModuleHost *host = nullptr;
    // The module's key, kept so that the destructor never reads the module,
    // which the host may already have deleted.
    QString moduleKey;
    QWidget *pane = nullptr;
};

COutsidePanelWidget::COutsidePanelWidget(QWidget *parent) : QWidget(parent), d(new Private)
{
    Ui_baseUIPanelWidget &ui = d->ui;
    ui.setupUi(this);

    ui.additionalHeaderControl->hide();
    ui.checkBoxEnabled->setChecked(false);
    // The signals are connected further down, so this setChecked does not reach onSetExpanded and
    // the visibility of both parts has to be set by hand.
    ui.checkBoxExpanded->setChecked(true);
    ui.central->setVisible(ui.checkBoxExpanded->isChecked());
    ui.expandingWidget->setVisible(ui.checkBoxExpanded->isChecked());
    applyOptionsLook();

    // The reset button's look depends on the frame's hover state.
    ui.pushButtonReset->installEventFilter(this);

    connect(ui.pushButtonReset, &QPushButton::pressed, this, &COutsidePanelWidget::onReset);
    connect(ui.checkBoxExpanded, &QCheckBox::toggled, this, &COutsidePanelWidget::onSetExpanded);
    connect(ui.toolButtonAdditionalOptions, &QToolButton::clicked, this,
            &COutsidePanelWidget::onHideShowAdditionalOptions);
    // Connected to clicked, not toggled: setChecked does not emit clicked, so restoring or
    // synchronizing the switch sends no activity to the host and records no undo step.
    connect(ui.checkBoxEnabled, &QCheckBox::clicked, this, &COutsidePanelWidget::onModuleEnabled);
    connect(ui.additionalHeaderControl, &QPushButton::clicked, this,
            &COutsidePanelWidget::additionalHeaderButtonClicked);
    connect(this, &COutsidePanelWidget::onCreateUndoCommand, &CUndoController::instance(),
            qOverload<const QString &>(&CUndoController::createUndoCommand));
}

// The form's widgets can still be read here, because QWidget's own destructor deletes the children
// only after this body has run.
COutsidePanelWidget::~COutsidePanelWidget() { saveExpandedState(); }

// The pane is created and connected before the stored states are applied, because applying them
// emits showAdditionalOptions; a pane connected later would miss its initial state.
void COutsidePanelWidget::setCorrectionModule(ICorrectionModuleInterface *module, ICorrectionModuleHost *host)
{
    d->host = host;
    d->module = module;
    // With either pointer null the frame gets no key, pane, title or stored state. Both pointers
    // are kept as given, which is why the slots that use them test them again.
    if (!module || !host) {
        ASSERT(false);
        return;
    }
    Ui_baseUIPanelWidget &ui = d->ui;
    d->moduleKey = module->key();
    setObjectName(d->moduleKey + QStringLiteral("Pane"));

    QWidget *pane = module->createSettingsWidget(this);
    d->pane = pane;
    // Without a pane the frame still gets its title and its stored states.
    if (pane) {
        ui.central->layout()->addWidget(pane);
        // String connections: a module's pane is any widget with these members.
        connect(this, SIGNAL(showAdditionalOptions(bool)), pane, SLOT(onShowAdditionalOptions(bool)));
        connect(this, SIGNAL(toolWasActivated(bool)), pane, SLOT(onToolWasActivated(bool)));
        connect(this, SIGNAL(additionalHeaderButtonClicked()), pane, SLOT(onAdditionalHeaderButtonClicked()));
        connect(pane, SIGNAL(enableAdditionalHeaderControl(bool)), this, SLOT(onEnableAdditionalHeaderControl(bool)));
        if (module->qobject())
            connect(module->qobject(), SIGNAL(resetForNewImageSignal()), pane, SLOT(onResetForNewImage()));

        // The pane states through this property whether it has additional options. False hides the
        // button but leaves the strip in place; a pane that does not set the property keeps the
        // flags as they were. It is read only once, so later changes have to come through
        // setBottomControlsVisible.
        const QVariant showHide = pane->property("ShowHideController");
        if (showHide.isValid()) {
            const bool show = showHide.toBool();
            d->isAdditionalOptionsButtonHiden = !show;
            ui.toolButtonAdditionalOptions->setVisible(show);
            d->isAdditionalOptionsButtonWidgetHiden = false;
            ui.expandingWidget->setVisible(ui.checkBoxExpanded->isChecked());
        }
        connect(pane, SIGNAL(setBottomControlsVisible(bool, bool)), this, SLOT(setBottomControlsVisible(bool, bool)));
        connect(pane, SIGNAL(showBottomControls()), this, SLOT(showBottomControls()));
    }

    ui.labelWidgetName->setText(module->title());

    ORVANE_NAMESPACE::CSettings settings;
    // A value that differs from the box's current one emits toggled, and onSetExpanded then
    // updates the visible parts. A correction without a stored entry starts expanded.
    ui.checkBoxExpanded->setChecked(settings.value(QLatin1String(kExpandedKey) + d->moduleKey, true).toBool());
    // Stored inverted because onHideShowAdditionalOptions flips the flag. With no entry the value
    // is false, the flag becomes true, the call turns it back to false and the pane is told to
    // show its options.
    d->isAdditionalOptionsHiden =
        !settings.value(QLatin1String(kOptionsHiddenKey) + d->moduleKey, false).toBool();
    onHideShowAdditionalOptions();
}

ICorrectionModuleInterface *COutsidePanelWidget::correctionModule() const { return d->module; }

QByteArray COutsidePanelWidget::serializeOwnState()
{
    QMap<QString, QVariant> state;
    state.insert(QLatin1String(kStateSwitch), d->ui.checkBoxEnabled->isChecked());
    state.insert(QLatin1String(kStateOptionsHidden), d->isAdditionalOptionsHiden);
    state.insert(QLatin1String(kStateButtonHidden), d->isAdditionalOptionsButtonHiden);
    state.insert(QLatin1String(kStateStripHidden), d->isAdditionalOptionsButtonWidgetHiden);
    state.insert(QLatin1String(kStateHeaderControlEnabled), d->ui.additionalHeaderControl->isEnabled());
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream version is pinned so that the bytes do not depend on the Qt version in use;
    // deserializeOwnState must set the same one.
    stream.setVersion(QDataStream::Qt_5_7);
    stream << state;
    return bytes;
}

// Restores the widgets without telling the host or recording a step. The expanded state is not
// part of the array, so the box keeps its value and only limits whether the strip may show.
void COutsidePanelWidget::deserializeOwnState(const QByteArray &state, bool, const QString &)
{
    QMap<QString, QVariant> map;
    QDataStream stream(state);
    stream.setVersion(QDataStream::Qt_5_7);
    stream >> map;
    // An empty or truncated array ends up here. With the map cleared, each lookup below falls back
    // to the current value.
    if (stream.status() != QDataStream::Ok)
        map.clear();
    Ui_baseUIPanelWidget &ui = d->ui;
    // A missing entry keeps the frame's current value for it.
    auto entry = [&map](const char *key, bool current) {
        const auto it = map.constFind(QLatin1String(key));
        ASSERT_X(it != map.constEnd(), QStringLiteral("Fail"));
        return it != map.constEnd() ? it->toBool() : current;
    };

    {
        const QSignalBlocker blocker(ui.checkBoxEnabled);
        ui.checkBoxEnabled->setChecked(entry(kStateSwitch, ui.checkBoxEnabled->isChecked()));
    }
    // The override can only add hiding: when it answers true the button stays hidden even if the
    // stored state shows it.
    d->isAdditionalOptionsButtonHiden =
        entry(kStateButtonHidden, d->isAdditionalOptionsButtonHiden) || isAdditionalOptionsButtonForcedHidden();
    d->isAdditionalOptionsButtonWidgetHiden = entry(kStateStripHidden, d->isAdditionalOptionsButtonWidgetHiden);
    ui.toolButtonAdditionalOptions->setVisible(!d->isAdditionalOptionsButtonHiden);
    // With the frame expanded, button hidden and strip not hidden gives a strip without a button;
    // both hidden removes the strip. A collapsed frame shows neither.
    ui.expandingWidget->setVisible(ui.checkBoxExpanded->isChecked() &&
                                   (!d->isAdditionalOptionsButtonHiden || !d->isAdditionalOptionsButtonWidgetHiden));
    // Inverted for the flip in onHideShowAdditionalOptions, as in setCorrectionModule: a stored
    // true becomes false here and true again in the call, which also updates the pane and the
    // button.
    d->isAdditionalOptionsHiden = !entry(kStateOptionsHidden, d->isAdditionalOptionsHiden);
    onHideShowAdditionalOptions();
    ui.additionalHeaderControl->setEnabled(entry(kStateHeaderControlEnabled, ui.additionalHeaderControl->isEnabled()));
    emit toolWasActivated(ui.checkBoxEnabled->isChecked());
}

bool COutsidePanelWidget::isAdditionalOptionsButtonForcedHidden() const { return false; }

// Each event of the reset button other than a paint repaints the frame. Paint is left out because
// repainting the frame can repaint the button, and the two would keep triggering each other. The
// event itself is passed on, not consumed.
bool COutsidePanelWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->ui.pushButtonReset && event->type() != QEvent::Paint)
        update();
    return QWidget::eventFilter(watched, event);
}

// Takes the switch's state from the host, which counts as off when there is no host, and passes it
// to the pane even if it did not change.
void COutsidePanelWidget::onCorrectionOrModuleStateChanged()
{
    if (!d->module) {
        ASSERT(false);
        return;
    }
    {
        const QSignalBlocker blocker(d->ui.checkBoxEnabled);
        d->ui.checkBoxEnabled->setChecked(d->host && d->host->isModuleEnabled(d->moduleKey));
    }
    emit toolWasActivated(d->ui.checkBoxEnabled->isChecked());
}

// The strip stays while either argument is true: (false, true) keeps it without the button, and
// (true, false) keeps it because the button sits in it. While the frame is collapsed only the
// flags and the button change.
void COutsidePanelWidget::setBottomControlsVisible(bool showButton, bool showTheHoleControl)
{
    Ui_baseUIPanelWidget &ui = d->ui;
    d->isAdditionalOptionsButtonHiden = !showButton;
    ui.toolButtonAdditionalOptions->setVisible(showButton);
    d->isAdditionalOptionsButtonWidgetHiden = !showTheHoleControl;
    ui.expandingWidget->setVisible((showButton || showTheHoleControl) && ui.checkBoxExpanded->isChecked());
}

// Leaves the button's own flag alone, so the strip can appear without the button.
void COutsidePanelWidget::showBottomControls()
{
    d->isAdditionalOptionsButtonWidgetHiden = false;
    d->ui.expandingWidget->show();
}

void COutsidePanelWidget::onEnableAdditionalHeaderControl(bool enable)
{
    d->ui.additionalHeaderControl->setEnabled(enable);
}

void COutsidePanelWidget::onSetExpanded(bool expanded)
{
    Ui_baseUIPanelWidget &ui = d->ui;
    // From the box's toggled signal the values already agree. A direct call has to move the box as
    // well, with its signals blocked so that this slot is not entered a second time.
    if (ui.checkBoxExpanded->isChecked() != expanded) {
        const QSignalBlocker blocker(ui.checkBoxExpanded);
        ui.checkBoxExpanded->setChecked(expanded);
    }
    ui.central->setVisible(expanded);
    ui.toolButtonAdditionalOptions->setVisible(!d->isAdditionalOptionsButtonHiden);
    ui.expandingWidget->setVisible(expanded &&
                                   (!d->isAdditionalOptionsButtonHiden || !d->isAdditionalOptionsButtonWidgetHiden));
}

bool COutsidePanelWidget::isExpanded() { return d->ui.checkBoxExpanded->isChecked(); }

// Produces comparable text lines, which onReset takes before and after the host's work. Widgets of
// other kinds add nothing, and neither do buttons that cannot be checked.
QStringList COutsidePanelWidget::shownSettings(const QWidget *root)
{
    QStringList settings;
    if (!root)
        return settings;
    const auto isFramesOwn = [](const QWidget *widget) {
        // Climbs to the nearest enclosing frame, since `root` may hold several frames, and
        // compares with that frame's two controls. The on/off switch is not among them, so its
        // state is listed.
        for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
            if (const auto *frame = qobject_cast<const COutsidePanelWidget *>(w))
                return widget == frame->d->ui.checkBoxExpanded || widget == frame->d->ui.toolButtonAdditionalOptions;
        }
        return false;
    };
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        QString value;
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            if (!button->isCheckable() || isFramesOwn(button))
                continue;
            value = QString::number(int(button->isChecked()));
        } else if (const auto *slider = qobject_cast<const QSlider *>(widget)) {
            value = QString::number(slider->value());
        } else if (const auto *box = qobject_cast<const QComboBox *>(widget)) {
            value = QString::number(box->currentIndex());
        } else {
            continue;
        }
        // A slider named "Slider0" at 30 gives "Slider0 30"; after a reset to 0 it gives "Slider0
        // 0", and the lists differ.
        settings << widget->objectName() + QLatin1Char(' ') + value;
    }
    return settings;
}

void COutsidePanelWidget::onReset()
{
    if (!d->module || !d->host)
        return;
    // A step when the reset changes the edit, whatever was saved, or the
    // settings the panel shows, or when this correction's tool is open; the
    // modules' own bookkeeping (first activations, the tool items' places) is
    // no step.
    IProcessEngine *engine = d->host->processEngine();
    const Orvane::Dictionary before = engine ? engine->resultDictionary() : Orvane::Dictionary();
    const QStringList shownBefore = shownSettings(this);
    // Read before the activity, because the host may change the current correction while it
    // handles the reset. The condition below looks at both moments.
    const bool toolWasCurrent = d->host->currentCorrectionId() == d->moduleKey;
    d->host->processUserActionAndNotify(d->moduleKey, UserActivity::moduleReset(), QString());
    // Returns without a step only if all the tests find nothing. Without an engine the edit counts
    // as unchanged, and the shown settings and the current tool decide.
    if ((!engine || engine->isSameEdit(before)) && shownSettings(this) == shownBefore && !toolWasCurrent
        && d->host->currentCorrectionId() != d->moduleKey)
        return;
    emit onCreateUndoCommand(tr("Reset module"));
}

// Flips the flag and brings pane, button and strip in line with it. Callers that want a given
// state must first set the flag to its opposite.
void COutsidePanelWidget::onHideShowAdditionalOptions()
{
    Ui_baseUIPanelWidget &ui = d->ui;
    const bool wasHidden = d->isAdditionalOptionsHiden;
    d->isAdditionalOptionsHiden = !wasHidden;
    // The old hidden value is the new shown value: options that were hidden are now to be shown,
    // so the pane receives true.
    emit showAdditionalOptions(wasHidden);

    const bool hidden = d->isAdditionalOptionsHiden;
    ui.toolButtonAdditionalOptions->setStyleSheet(
        QString::fromLatin1(kOptionsButtonStyle)
            .arg(hidden ? QStringLiteral("show-options") : QStringLiteral("hide-options")));
    ui.expandingWidget->setFixedHeight(hidden ? kStripHeightHidden : kStripHeightShown);
    if (QLayout *layout = ui.expandingWidget->layout()) {
        QMargins margins = layout->contentsMargins();
        margins.setTop(hidden ? kStripHeightShown : 0);
        layout->setContentsMargins(margins);
    }
    // Drop the hover look of the old image.
    QEvent leave(QEvent::Leave);
    // Sent synchronously because the event lives on the stack; postEvent would take ownership of
    // it.
    QCoreApplication::sendEvent(ui.toolButtonAdditionalOptions, &leave);
    applyOptionsLook();
}

// The host handles the activity before the undo step is requested, so the step follows the change
// it names. The pane hears of the tool only while a picture is loaded.
void COutsidePanelWidget::onModuleEnabled(bool enabled)
{
    if (!d->module || !d->host) {
        ASSERT(false);
        return;
    }
    d->host->processUserActionAndNotify(
        d->moduleKey, enabled ? UserActivity::moduleActivate() : UserActivity::moduleDeactivate(), QString());
    emit onCreateUndoCommand(enabled ? tr("Module enabled") : tr("Module disabled"));
    IProcessEngine *engine = d->host->processEngine();
    if (engine && engine->isPictureLoaded())
        emit toolWasActivated(enabled);
}

// True only when the module and the switch agree; an unbound frame answers false.
bool COutsidePanelWidget::isModuleEnabled()
{
    return d->module && d->module->isEnabled() && d->ui.checkBoxEnabled->isChecked();
}

bool COutsidePanelWidget::isAdditionalHeaderControlEnabled() { return d->ui.additionalHeaderControl->isEnabled(); }

// QWidget::isVisible also depends on the ancestors, so this is false while the frame itself is not
// on screen.
bool COutsidePanelWidget::isAdditionalHeaderControlVisible() { return d->ui.additionalHeaderControl->isVisible(); }

// Behaves like a user's click and so emits additionalHeaderButtonClicked; a disabled button
// ignores it.
void COutsidePanelWidget::clickAdditionalHeaderControl() { d->ui.additionalHeaderControl->click(); }

// Reports only width changes, so a listener that answers by changing the height alone does not
// trigger the signal again.
void COutsidePanelWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        emit heightIsChanged();
}

void COutsidePanelWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    if (d->module)
        d->ui.labelWidgetName->setText(d->module->title());
    d->ui.retranslateUi(this);
    // The tooltip depends on the options flag, so it is set after the form has renewed its own
    // fixed texts.
    applyOptionsLook();
}

// Writes the flag as it stands, not inverted; setCorrectionModule does the inversion when it reads
// the value back.
void COutsidePanelWidget::saveExpandedState()
{
    ORVANE_NAMESPACE::CSettings settings;
    settings.setValue(QLatin1String(kExpandedKey) + d->moduleKey, d->ui.checkBoxExpanded->isChecked());
    settings.setValue(QLatin1String(kOptionsHiddenKey) + d->moduleKey, d->isAdditionalOptionsHiden);
}

void COutsidePanelWidget::applyOptionsLook()
{
    d->ui.toolButtonAdditionalOptions->setToolTip(d->isAdditionalOptionsHiden ? tr("Expand") : tr("Collapse"));
}
