/*
 * Builds the perspective settings pane and turns clicks, combo choices and slider moves into host
 * actions and engine values. A tool button's toggled signal runs a slot that tells the host which
 * tool to activate, then requests an undo step; slider moves are mapped for the picture's rotation
 * before the base class takes them. The pane keeps no tool mode of its own:
 * modulesStateWasChanged() sets the buttons from the correction module. Code that changes a button
 * or the combo itself blocks its signals first, because the slots can't tell such a change from a
 * user's.
 */
#include "CKeystoningSettings.h"

#include "CEParameterKeys.h"
#include "CKeystoningCorrection.h"
#include "ColorBubbleCESlider.h"
#include "CorrectionInfoWidget.h"
#include "HiDpiPaletteToolButton.h"
#include "ICorrectionModuleHost.h"
#include "ICorrectionModuleInterface.h"
#include "IProcessEngine.h"
#include "KeystoningParameters.h"
#include "LinkPainter.h"
#include "Log.h"
#include "MessageBox.h"
#include "StyledComboBox.h"

#include <QtCore/QDataStream>
#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Map key shared by serializeOwnState() and deserializeOwnState(). With a different key, states
// saved earlier would still load but leave the combo as it is.
const QString kAutoModeKey = QStringLiteral("ui.autoMode");
// Names this module in each action sent to the host, and is compared with the host's current
// correction id to see whether this module is the one in use.
const QString kKeystoningId = QStringLiteral("Keystoning");

// The automatic modes in combo order, with their engine values.
struct AutoMode
{
    // Untranslated source text. QT_TRANSLATE_NOOP only marks it for translation; tr() looks it up
    // when the combo is filled, so a language change can translate it again.
    const char *text;
    // A pointer, not a copy: it is dereferenced when the combo is filled, so this table doesn't
    // depend on the constant being initialised before it.
    const CCEDualString *value;
};
// The order matters beyond the display: row 0 is the default after construction and
// resetControls(), and the saved pane state holds the row number. Moving a row would change the
// meaning of stored states.
const AutoMode kAutoModes[] = {{QT_TRANSLATE_NOOP("CKeystoningSettings", "Verticals & Horizontals"), &kCEFull},
                               {QT_TRANSLATE_NOOP("CKeystoningSettings", "Verticals only"), &kCEVertical},
                               {QT_TRANSLATE_NOOP("CKeystoningSettings", "Horizontals only"), &kCEHorizontal}};

// Range, default and engine parameter of one slider. Rows are matched by position with the local
// slider arrays in the constructor and in retranslateSliderLabels(), so all three must keep the
// same order.
struct SliderRow
{
    const char *label;
    const CCEDualString *parameter;
    int minimum;
    int maximum;
    int defaultValue;
};
// Up / Down, Left / Right, ratio, intensity.
const SliderRow kSliderRows[] = {
    {QT_TRANSLATE_NOOP("CKeystoningSettings", "Up / Down"), &kCEKeystoningUpDown, -125, 125, 0},
    {QT_TRANSLATE_NOOP("CKeystoningSettings", " Left / Right"), &kCEKeystoningLeftRight, -125, 125, 0},
    {QT_TRANSLATE_NOOP("CKeystoningSettings", "Horizontal / Vertical Ratio"), &kCEKeystoningHVRatio, -100, 100, 0},
    {QT_TRANSLATE_NOOP("CKeystoningSettings", "Intensity"), &kCEKeystoningBlendingIntensity, 0, 100, 100}};

// Builds a resource path from tool and state: "verticals" and "idle" give
// ":/icons/perspective/perspective_verticals_idle.svg". The states used here are idle, active and
// selected.
QString iconPath(const char *name, const char *state)
{
    return QStringLiteral(":/icons/perspective/perspective_%1_%2.svg").arg(QLatin1String(name), QLatin1String(state));
}

// Checkable is essential, since the pane works from toggled(). Without a focus policy, a click on
// the button doesn't take keyboard focus away from another control.
CHiDpiPaletteToolButton *lineToolButton(QWidget *parent, const char *name, int width)
{
    auto *button = new CHiDpiPaletteToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(width, 28);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCheckable(true);
    return button;
}

// The focus order is a pair of numbers that runs on through the pane: intensity has 16,17, the
// mode combo 18, and the three optional sliders 19 to 24. A new control has to fit into that
// sequence.
CIntegerBubbleCESlider *slider(QWidget *parent, const char *name, const char *focusOrder, const char *guid)
{
    auto *s = new CIntegerBubbleCESlider(parent);
    s->setObjectName(QLatin1String(name));
    s->setProperty("FocusOrder", QLatin1String(focusOrder));
    s->setProperty("GUID", QLatin1String(guid));
    return s;
}

} // namespace

// One line tool: its button, the mode it sends and its undo texts.
struct CKeystoningSettings::LineTool
{
    CHiDpiPaletteToolButton *button;
    // Sent to the host through Keystoning::toolArgument() and compared with the module's
    // correctionMode(), so it must be the same number in each place a LineTool is built.
    int mode;
    const char *iconName;
    // Both undo texts are null where a LineTool is used just for its icon or checked state;
    // activateLineTool() needs them set.
    const char *checkedText;
    const char *uncheckedText;
};

// A null correction is accepted and gives the base class a null host. The widgets must exist
// before anything else here runs, and the signals are connected after the first values are in, so
// filling the pane triggers no action and no undo step.
CKeystoningSettings::CKeystoningSettings(CKeystoningCorrection *correction, QWidget *parent)
    : CBaseCorrectionSettings(correction ? correction->correctionHost() : nullptr, kKeystoningId, parent),
      m_correction(correction)
{
    buildForm();
    retranslateForm();

    // Same order as kSliderRows. Row 0, for example, gives Up / Down a range of -125 to 125 with
    // default 0, while row 3 gives intensity 0 to 100 with default 100.
    CIntegerBubbleCESlider *sliders[] = {m_upDown, m_leftRight, m_hvRatio, m_intensity};
    for (int i = 0; i < 4; ++i) {
        SliderSetup<int> setup;
        setup.positionFrom = kSliderRows[i].minimum;
        setup.positionTo = kSliderRows[i].maximum;
        setup.defaultPosition = kSliderRows[i].defaultValue;
        setup.singleStep = 1;
        sliders[i]->sliderData()->setSliderData(setup);
        sliders[i]->setCEParameter(*kSliderRows[i].parameter);
    }
    {
        const QSignalBlocker blocker(m_autoMode);
        fillAutoModeCombo();
        retranslateSliderLabels();
        m_autoMode->setCurrentIndex(0);
    }

    connect(m_autoMode, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { onAutoModeChanged(m_autoMode->itemText(index)); });
    // toggled() fires for setChecked() as well as for clicks. Any code that sets a button
    // therefore has to block it, or it would run the tool's slot again.
    connect(m_verticalTool, &QToolButton::toggled, this, &CKeystoningSettings::activateVerticalTool);
    connect(m_horizontalTool, &QToolButton::toggled, this, &CKeystoningSettings::activateHorizontalTool);
    connect(m_rectTool, &QToolButton::toggled, this, &CKeystoningSettings::activateRectTool);
    connect(m_pointTool, &QToolButton::toggled, this, &CKeystoningSettings::activate8pointsTool);
    connect(m_autoTool, &QToolButton::toggled, this, &CKeystoningSettings::activateAutoTool);
    for (CIntegerBubbleCESlider *s : sliders) {
        connect(s, qOverload<CCEDualString, int>(&CESlider::parameterChanged), this,
                qOverload<CCEDualString, int>(&CKeystoningSettings::sliderValueChanged));
        connect(s, &CESlider::valueChangedManually, this,
                [this](CCEDualString parameter, QString) { onSliderValueChangedManually(parameter); });
    }

    m_infoContainer->setStyleSheet(QStringLiteral("background: transparent;"));
    // Sets the icons for the time before the first modulesStateWasChanged(), which later replaces
    // the normal icon according to the module's state.
    for (const auto &tool : {LineTool{m_horizontalTool, 1, "horizontals", nullptr, nullptr},
                             LineTool{m_verticalTool, 2, "verticals", nullptr, nullptr},
                             LineTool{m_rectTool, 3, "4points", nullptr, nullptr},
                             LineTool{m_pointTool, 4, "8points", nullptr, nullptr}})
        tool.button->setNormalIconFilePath(iconPath(tool.iconName, "idle"), iconPath(tool.iconName, "selected"),
                                           QSize(24, 24));
}

CKeystoningSettings::~CKeystoningSettings() = default;

// Stacks the rows from top to bottom: tools, info text, intensity, automatic mode, optional
// sliders. Visible texts are left to the retranslate functions, so that they can be set again on a
// language change.
void CKeystoningSettings::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CKeystoningSettings"));
    resize(370, 142);
    setMinimumSize(0, 0);
    setProperty("GUID", QStringLiteral("{29BF2760-C65B-4834-95DC-34C98D54025B}"));

    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout_2"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);

    auto *tools = new QHBoxLayout();
    tools->setObjectName(QStringLiteral("horizontalLayout"));
    tools->setSpacing(0);
    tools->setContentsMargins(19, 0, 0, 0);
    m_autoTool = new QToolButton(this);
    m_autoTool->setObjectName(QStringLiteral("keystoningAutoTool"));
    m_autoTool->setFixedSize(60, 28);
    m_autoTool->setIconSize(QSize(60, 35));
    m_autoTool->setCheckable(true);
    tools->addWidget(m_autoTool);
    tools->addItem(new QSpacerItem(14, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_verticalTool = lineToolButton(this, "verticalTool", 53);
    m_horizontalTool = lineToolButton(this, "horizontalTool", 52);
    m_rectTool = lineToolButton(this, "rectTool", 52);
    m_pointTool = lineToolButton(this, "pointTool", 53);
    for (QWidget *button : {m_verticalTool, m_horizontalTool, m_rectTool, m_pointTool})
        tools->addWidget(button);
    tools->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(tools);
    column->addItem(new QSpacerItem(20, 9, QSizePolicy::Minimum, QSizePolicy::Fixed));

    // Stays empty, and so takes no height, until createInfoWidget() puts the message into its
    // layout.
    m_infoContainer = new QWidget(this);
    m_infoContainer->setObjectName(QStringLiteral("keystoningInfoContainer"));
    m_infoLayout = new QVBoxLayout(m_infoContainer);
    m_infoLayout->setObjectName(QStringLiteral("verticalLayout_4"));
    m_infoLayout->setSpacing(0);
    m_infoLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_infoContainer);

    auto *intensityBox = new QWidget(this);
    intensityBox->setObjectName(QStringLiteral("keystoningIntensityLayout"));
    auto *intensityLayout = new QVBoxLayout(intensityBox);
    intensityLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    intensityLayout->setSpacing(0);
    intensityLayout->setContentsMargins(19, 0, 0, 0);
    m_intensity = slider(intensityBox, "keystoningSliderIntensity", "16,17", "{AA0878D1-300A-4C8F-809B-B13CF149BB1F}");
    intensityLayout->addWidget(m_intensity);
    column->addWidget(intensityBox);
    column->addItem(new QSpacerItem(20, 11, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto *autoRow = new QHBoxLayout();
    autoRow->setObjectName(QStringLiteral("autoCorrectModeLayout"));
    autoRow->setSpacing(0);
    autoRow->setContentsMargins(19, 0, 0, 0);
    m_autoModeLabel = new QLabel(this);
    m_autoModeLabel->setObjectName(QStringLiteral("lbAutoCorrectMode"));
    m_autoModeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    autoRow->addWidget(m_autoModeLabel);
    autoRow->addItem(new QSpacerItem(8, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_autoMode = new CStyledComboBox(this);
    m_autoMode->setObjectName(QStringLiteral("cbAutoCorrectMode"));
    m_autoMode->setFixedWidth(187);
    m_autoMode->setFocusPolicy(Qt::WheelFocus);
    m_autoMode->setProperty("settingsFocusNumber", QStringLiteral("18"));
    m_autoMode->setProperty("GUID", QStringLiteral("{72B87760-262C-4E6D-9A11-5D0DDE06CD0E}"));
    autoRow->addWidget(m_autoMode, 1);
    m_autoModeLabel->setBuddy(m_autoMode);
    column->addLayout(autoRow);

    // Groups the three optional sliders and the gap above them, so onShowAdditionalOptions() hides
    // or shows them in one call. Intensity sits outside and isn't affected.
    m_additionalOptions = new QWidget(this);
    m_additionalOptions->setObjectName(QStringLiteral("widget"));
    auto *options = new QVBoxLayout(m_additionalOptions);
    options->setObjectName(QStringLiteral("verticalLayout"));
    options->setSpacing(0);
    options->setContentsMargins(19, 0, 0, 6);
    options->addItem(new QSpacerItem(20, 11, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_upDown = slider(m_additionalOptions, "sliderUpDown", "19,20", "{4AF511D8-2266-496C-B94E-D5B821F36D71}");
    m_leftRight = slider(m_additionalOptions, "sliderLeftRight", "21,22", "{0A2CB85E-2C2E-4C11-B509-A83EB75BFDB6}");
    m_hvRatio = slider(m_additionalOptions, "sliderHorizontalVerticalRatio", "23,24",
                       "{60EB1476-43AE-435F-81AC-EFCC139420A6}");
    for (QWidget *s : {m_upDown, m_leftRight, m_hvRatio})
        options->addWidget(s);
    column->addWidget(m_additionalOptions);
    // Takes up spare height, which keeps the rows together at the top when the pane is taller than
    // its content.
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Tab goes from the Auto button to the mode combo; the line tool buttons between them accept
    // no focus.
    setTabOrder(m_autoTool, m_autoMode);
}

// Covers the fixed texts only. Slider labels and combo rows come from the tables and have their
// own functions, so a language change must call all three.
void CKeystoningSettings::retranslateForm()
{
    setWindowTitle(tr("Form"));
    m_autoTool->setText(tr("Auto"));
    m_verticalTool->setToolTip(tr("Force vertical parallel"));
    m_horizontalTool->setToolTip(tr("Force horizontal parallel"));
    m_rectTool->setToolTip(tr("Force Rectangle"));
    m_pointTool->setToolTip(tr("8 points"));
    m_autoModeLabel->setText(tr("Auto correct"));
}

void CKeystoningSettings::retranslateSliderLabels()
{
    CIntegerBubbleCESlider *sliders[] = {m_upDown, m_leftRight, m_hvRatio, m_intensity};
    for (int i = 0; i < 4; ++i) {
        // A slider may have no label; it is then left as it is.
        if (QLabel *label = sliders[i]->label()) {
            if (label->isHidden())
                label->show();
            label->setText(tr(kSliderRows[i].label));
        }
    }
}

// Clearing and refilling moves the current index, so callers block the combo's signals and choose
// the row afterwards. Each row carries its engine value as item data, which lets other code find a
// mode whatever the language.
void CKeystoningSettings::fillAutoModeCombo()
{
    m_autoMode->clear();
    for (const AutoMode &mode : kAutoModes)
        m_autoMode->addItem(tr(mode.text), QVariant::fromValue(*mode.value));
}

QList<QToolButton *> CKeystoningSettings::toolButtons() const
{
    return {m_autoTool, m_verticalTool, m_horizontalTool, m_rectTool, m_pointTool};
}

// The block isn't counted: passing false unblocks the five buttons even if an outer caller had
// blocked them. Don't nest these calls. Blocked buttons still change their checked state; they
// just don't emit toggled().
void CKeystoningSettings::setToolButtonsBlocked(bool blocked)
{
    for (QToolButton *button : toolButtons())
        button->blockSignals(blocked);
}

// ---- line tools ----

void CKeystoningSettings::activateHorizontalTool(bool activate)
{
    // The four line tool slots differ only in this data. The sequence of steps is in
    // activateLineTool().
    activateLineTool({m_horizontalTool, 1, "horizontals", "Activate horizontal correction",
                      "Apply horizontal correction"},
                     activate);
}

void CKeystoningSettings::activateVerticalTool(bool activate)
{
    activateLineTool({m_verticalTool, 2, "verticals", "Activate vertical correction", "Apply vertical correction"},
                     activate);
}

void CKeystoningSettings::activateRectTool(bool activate)
{
    activateLineTool({m_rectTool, 3, "4points", "Activate rectangle correction", "Apply rectangle correction"},
                     activate);
}

void CKeystoningSettings::activate8pointsTool(bool activate)
{
    activateLineTool({m_pointTool, 4, "8points", "Activate 8 points correction", "Apply 8 points correction"},
                     activate);
}

// Shared path of the four line tools. Activating unchecks the other buttons and sends the tool to
// the host; unchecking sends a cancel. In both cases the undo step is requested after the host has
// been told.
void CKeystoningSettings::activateLineTool(const LineTool &tool, bool activate)
{
    ICorrectionModuleHost *host = m_correction ? m_correction->correctionHost() : nullptr;
    IProcessEngine *engine = host ? host->processEngine() : nullptr;
    ASSERT_X_RETURN(engine, QStringLiteral("Bug!!!"));

    // Must come before any setChecked() below. Otherwise popping the button back would emit
    // toggled(false), enter this function again and send a cancel.
    setToolButtonsBlocked(true);
    // Without a picture the button springs back, and neither a host action nor an undo step
    // follows.
    if (!engine->isPictureLoaded()) {
        tool.button->setChecked(false);
    } else if (activate) {
        // Exclusivity is done by hand because having no tool checked is a valid state. The list
        // includes the Auto button, so a line tool also switches off the automatic one.
        for (QToolButton *other : toolButtons()) {
            if (other != tool.button)
                other->setChecked(false);
        }
        // The argument is built from the mode; the rectangle tool, for example, sends
        // toolArgument(3).
        host->processUserActionAndNotify(kKeystoningId, UserActivity::specificCorrectionActivated(),
                                         Keystoning::toolArgument(tool.mode));
        emit onCreateUndoCommand(QLatin1String(tool.checkedText));
    } else {
        host->processUserActionAndNotify(kKeystoningId, UserActivity::correctionCancel(), QString());
        emit onCreateUndoCommand(QLatin1String(tool.uncheckedText));
    }
    setToolButtonsBlocked(false);
}

// ---- automatic tool ----

void CKeystoningSettings::activateAutoTool(bool activate)
{
    ICorrectionModuleHost *host = correctionModuleHost();
    IProcessEngine *engine = host ? host->processEngine() : nullptr;
    if (!engine) {
        ASSERT(false);
        return;
    }
    // Blocking this one button is enough, as no other is changed. Without it, unchecking would
    // call this slot again with false.
    if (!engine->isPictureLoaded()) {
        const QSignalBlocker blocker(m_autoTool);
        m_autoTool->setChecked(false);
        return;
    }
    if (activate) {
        // When no automatic value exists, applyAutoCorrection() has already unchecked the button
        // and told the user, so no undo step may be created.
        if (applyAutoCorrection())
            emit onCreateUndoCommand(QStringLiteral("Apply auto correction"));
        return;
    }
    // Switching off is not a cancel, unlike with the line tools: NoTool is activated and then
    // applied, the same pair of actions in the same order as when an automatic tool is switched
    // on.
    host->processUserActionAndNotify(kKeystoningId, UserActivity::specificCorrectionActivated(),
                                     Keystoning::toolArgument(Keystoning::NoTool));
    host->processUserActionAndNotify(kKeystoningId, UserActivity::correctionApplyed(), QString());
    emit onCreateUndoCommand(QStringLiteral("Reset auto correction"));
}

// Applies the mode chosen in the combo and returns whether it could. Availability is checked
// before the other buttons or the host are touched, so a failure leaves the current line tool in
// place. The caller creates the undo step.
bool CKeystoningSettings::applyAutoCorrection()
{
    const CCEDualString value = m_autoMode->currentData().value<CCEDualString>();
    // The kind follows isAutoModeAvailable(): 1 full, 2 horizontals, 3 verticals. It is neither
    // the combo row nor the line tool's mode. "Verticals only" is row 1 but gives kind 3 and
    // AutoVertical.
    int kind = 1;
    int tool = Keystoning::AutoFull;
    if (value == kCEVertical) {
        kind = 3;
        tool = Keystoning::AutoVertical;
    } else if (value == kCEHorizontal) {
        kind = 2;
        tool = Keystoning::AutoHorizontal;
    } else {
        // Any value other than the two above is treated as full; only an empty one is reported.
        ASSERT_X(!value.isEmpty(), QStringLiteral("invalid auto keystoning mode"));
    }

    if (!m_correction || !m_correction->isAutoModeAvailable(kind)) {
        {
            // Unblocked, this would emit toggled(false), and activateAutoTool() would send its
            // reset and create an undo step for a correction that was never applied. The block
            // ends before the message box opens.
            const QSignalBlocker blocker(m_autoTool);
            m_autoTool->setChecked(false);
        }
        CMessageBox::warning(QApplication::activeWindow(),
                             tr("The perspective of this image could not be automatically corrected."), 165);
        return false;
    }
    ICorrectionModuleHost *host = correctionModuleHost();
    setToolButtonsBlocked(true);
    for (QToolButton *button : {static_cast<QToolButton *>(m_verticalTool), static_cast<QToolButton *>(m_horizontalTool),
                                static_cast<QToolButton *>(m_rectTool), static_cast<QToolButton *>(m_pointTool)})
        button->setChecked(false);
    m_autoTool->setChecked(true);
    if (host) {
        // Activate first, then apply: the second action carries no argument and relies on the tool
        // named in the first.
        host->processUserActionAndNotify(kKeystoningId, UserActivity::specificCorrectionActivated(),
                                         Keystoning::toolArgument(tool));
        host->processUserActionAndNotify(kKeystoningId, UserActivity::correctionApplyed(), QString());
    }
    setToolButtonsBlocked(false);
    return true;
}

// Reached only when the combo's signals are not blocked. The new mode is applied at once if the
// module is enabled and Auto is checked; otherwise the choice waits in the combo until Auto is
// pressed. An undo step is requested in either case.
void CKeystoningSettings::onAutoModeChanged(QString strAutoModeName)
{
    // A combo without a current row reports index -1, for which itemText() is empty.
    if (strAutoModeName.isEmpty()) {
        ASSERT(false);
        return;
    }
    if (m_correction && m_correction->isEnabled() && m_autoTool->isChecked())
        applyAutoCorrection();
    emit onCreateUndoCommand(QStringLiteral("Perspective auto mode changed to %1").arg(strAutoModeName));
}

// Finds the row by its engine value, not its text. An empty or unknown mode, or the one already
// chosen, changes nothing and emits nothing.
void CKeystoningSettings::setCurrentAutoMode(CCEDualString mode, bool bEmitSignals)
{
    if (mode.isEmpty())
        return;
    int found = -1;
    for (int i = 0; i < m_autoMode->count(); ++i) {
        if (m_autoMode->itemData(i).value<CCEDualString>() == mode) {
            found = i;
            break;
        }
    }
    if (found < 0 || found == m_autoMode->currentIndex())
        return;
    // bEmitSignals can keep a block but not lift one: with true on a combo that is already
    // blocked, it stays blocked. The earlier state is put back afterwards. When signals do go out,
    // onAutoModeChanged() runs as for a user's choice.
    const bool wasBlocked = m_autoMode->blockSignals(!bEmitSignals || m_autoMode->signalsBlocked());
    m_autoMode->setCurrentIndex(found);
    m_autoMode->blockSignals(wasBlocked);
}

// Takes the engine value as text and emits signals, so it can apply the correction and create an
// undo step. getAutoModeAAT() returns the same kind of text.
void CKeystoningSettings::setAutoModeAAT(QString strValue)
{
    setCurrentAutoMode(CCEDualString(strValue), true);
}

QString CKeystoningSettings::getAutoModeAAT() const
{
    return m_autoMode->currentData().value<CCEDualString>().toQString();
}

// ---- sliders ----

void CKeystoningSettings::sliderValueChanged(CCEDualString parameter, int val)
{
    ICorrectionModuleHost *host = correctionModuleHost();
    IProcessEngine *engine = host ? host->processEngine() : nullptr;
    if (!engine) {
        ASSERT(false);
        return;
    }
    // Both the parameter and the value may differ from what the slider sent, because the mapping
    // takes the picture's rotation into account. Use the mapped pair from here on, not the
    // arguments.
    const QPair<CCEDualString, int> mapped =
        Keystoning::engineSliderValue(parameter, val, engine->currentImageRotation());
    CBaseCorrectionSettings::sliderValueChanged(mapped.first, mapped.second);
    // Set for moves of all four sliders, after the base class has handled the value. The module
    // holds the flag.
    if (m_correction)
        m_correction->m_changedBySlider = true;
}

// ---- state of the buttons ----

void CKeystoningSettings::modulesStateWasChanged()
{
    setToolButtonsBlocked(true);
    const int mode = m_correction ? m_correction->correctionMode() : 0;
    const bool enabled = m_correction && m_correction->isEnabled();
    ICorrectionModuleHost *host = correctionModuleHost();
    const bool current = host && host->currentCorrectionId() == kKeystoningId;
    const LineTool tools[] = {{m_horizontalTool, 1, "horizontals", nullptr, nullptr},
                              {m_verticalTool, 2, "verticals", nullptr, nullptr},
                              {m_rectTool, 3, "4points", nullptr, nullptr},
                              {m_pointTool, 4, "8points", nullptr, nullptr}};
    for (const LineTool &tool : tools) {
        // A line tool looks checked only while this module is enabled and current. With mode 2 and
        // another module current, the vertical button is unchecked but gets the "active" icon;
        // once this module is current again, it is checked and its normal icon is "idle".
        tool.button->setChecked(enabled && current && mode == tool.mode);
        const char *normal = !current && mode == tool.mode ? "active" : "idle";
        tool.button->setNormalIconFilePath(iconPath(tool.iconName, normal), iconPath(tool.iconName, "selected"),
                                           QSize(24, 24));
    }
    // Auto doesn't depend on the current module: it has no lines to edit on the picture, so it
    // stays checked while another module is in use.
    m_autoTool->setChecked(enabled && Keystoning::isAutoTool(mode));
    setToolButtonsBlocked(false);
}

void CKeystoningSettings::resetControls()
{
    {
        // Returns to the first mode silently; with signals on, a checked Auto button would apply
        // the correction again in the middle of the reset.
        const QSignalBlocker blocker(m_autoMode);
        m_autoMode->setCurrentIndex(0);
    }
    CBaseCorrectionSettings::resetControls();
    // Comes last so that the buttons show the module's mode after the base class has reset its
    // controls.
    modulesStateWasChanged();
}

// isVisible() takes parents into account, so this is also false while the pane itself is hidden,
// even if the options were switched on.
bool CKeystoningSettings::isAdditionalOptionsShown() const
{
    return m_additionalOptions->isVisible();
}

void CKeystoningSettings::onShowAdditionalOptions(bool show)
{
    m_additionalOptions->setVisible(show);
}

// ---- info widget ----

void CKeystoningSettings::createInfoWidget()
{
    // A second call keeps the existing widget, so callers needn't check first.
    if (infoWidget())
        return;
    auto *widget = new CorrectionInfoWidget(this);
    // Must precede updateInfoWidgetMessage(), which finds the widget through infoWidget().
    setInfoWidget(widget);
    m_infoLayout->addWidget(widget);
    updateInfoWidgetMessage();
}

void CKeystoningSettings::updateInfoWidgetMessage()
{
    // Null until createInfoWidget() has run, so a language change before that does nothing here.
    auto *widget = qobject_cast<CorrectionInfoWidget *>(infoWidget());
    if (!widget)
        return;
    widget->message()->setPlainText(
        tr("EXIF data present in this image did not allow for a fully automated correction. Please use the "
           "\"Ratio\" slider to more accurately recover the proportions of the image."));
    widget->link()->setIconsAndText(QStringLiteral(":/icons/correctionInfo/distortion_ok_idle.svg"),
                                    QStringLiteral(":/icons/correctionInfo/distortion_ok_hover.svg"),
                                    QStringLiteral(":/icons/correctionInfo/distortion_ok_down.svg"), tr("OK"));
}

// ---- own state and language ----

QByteArray CKeystoningSettings::serializeOwnState()
{
    QMap<QString, QVariant> map;
    // Saves the row number, which doesn't depend on the language: "Verticals only" is stored as 1.
    // The sliders and the tool are not part of this state.
    map.insert(kAutoModeKey, m_autoMode->currentIndex());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << map;
    return bytes;
}

void CKeystoningSettings::deserializeOwnState(const QByteArray &state, bool, const QString &)
{
    QMap<QString, QVariant> map;
    QDataStream in(state);
    in >> map;
    // The bytes are accepted whole or not at all: empty input, a read error or data left over
    // after the map ends the call before any control has changed.
    ASSERT_X_RETURN(!state.isEmpty() && in.status() == QDataStream::Ok && in.atEnd(),
                    QStringLiteral("Damaged keystoning pane state ignored"));
    setToolButtonsBlocked(true);
    // A state without this key is valid and leaves the chosen mode alone.
    if (map.contains(kAutoModeKey)) {
        bool ok = false;
        const int index = map.value(kAutoModeKey).toInt(&ok);
        // Guards against a row the combo doesn't have. With three rows, a stored 5 leaves the
        // current choice in place and trips the assertion below.
        if (ok && index >= 0 && index < m_autoMode->count()) {
            // Restoring must not act like a user's choice, which could apply a correction and
            // would add an undo step.
            const QSignalBlocker blocker(m_autoMode);
            m_autoMode->setCurrentIndex(index);
        }
        ASSERT(ok && m_autoMode->currentIndex() >= 0 && index == m_autoMode->currentIndex());
    }
    setToolButtonsBlocked(false);
}

void CKeystoningSettings::changeEvent(QEvent *event)
{
    CBaseCorrectionSettings::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    retranslateForm();
    retranslateSliderLabels();
    // Remembered because refilling loses the selection. The row number stays valid, as the rows
    // come back in the same order.
    const int index = m_autoMode->currentIndex();
    {
        // Without the block, clearing the combo would send an empty name to onAutoModeChanged(),
        // and the refill would look like new choices by the user.
        const QSignalBlocker blocker(m_autoMode);
        fillAutoModeCombo();
        m_autoMode->setCurrentIndex(index);
    }
    ASSERT(m_autoMode->currentIndex() >= 0);
    updateInfoWidgetMessage();
}
