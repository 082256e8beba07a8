/*
 * Builds the horizon correction's two panes and translates between their controls, the module, the
 * host and the engine. A press on a tool button becomes one or two user activities sent to the
 * host, plus an undo text. A slider move goes to the module, then to the host as an activity, then
 * to the engine as a property. In the other direction, modulesStateWasChanged and setRotationAngle
 * bring the module's mode and angle back into the controls without starting that path again. To
 * that end the buttons' signals are blocked while code checks or unchecks them, and the slider is
 * moved silently. The tool pane is independent of this: it offers a line colour and three buttons
 * and reports through signals.
 */
#include "HorizonSettings.h"

#include "CEParameterKeys.h"
#include "CHorizonCorrection.h"
#include "ColorBubbleCESlider.h"
#include "CorrectionModeNames.h"
#include "HiDpiPaletteToolButton.h"
#include "ICorrectionModuleHost.h"
#include "IProcessEngine.h"
#include "IconViewer.h"
#include "Log.h"
#include "MessageBox.h"
#include "RangeMapper.h"

#include <QtCore/QEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>

#include <cmath>
#include <memory>

namespace {

const QString kHorizontalIdle = QStringLiteral(":/icons/horizon/horizon_horizontal_idle.svg");
const QString kHorizontalActive = QStringLiteral(":/icons/horizon/horizon_horizontal_active.svg");
const QString kHorizontalSelected = QStringLiteral(":/icons/horizon/horizon_horizontal_selected.svg");
const QString kVerticalIdle = QStringLiteral(":/icons/horizon/horizon_vertical_idle.svg");
const QString kVerticalActive = QStringLiteral(":/icons/horizon/horizon_vertical_active.svg");
const QString kVerticalSelected = QStringLiteral(":/icons/horizon/horizon_vertical_selected.svg");
const QSize kToolIconSize(24, 24);
// The slider's range and the check in setRotationAngle both use this limit, while anglePosition
// has -900 and 1800 written into its formula. A different range means changing all of them,
// together with the -90..90 given to the range mapper.
constexpr int kPositionLimit = 900;
constexpr int kWarningHeight = 165;

// The result has no owner until a layout takes it through addItem.
QSpacerItem *fixedSpacer(int width)
{
    return new QSpacerItem(width, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
}

// A new QPixmap has undefined content, so it is filled in either case: an invalid colour gives an
// empty, transparent swatch.
QPixmap swatch(const QColor &color)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(color.isValid() ? color : QColor(Qt::transparent));
    return pixmap;
}

} // namespace

// ---- CHorizonSettings -----------------------------------------------------

CHorizonSettings::CHorizonSettings(CHorizonCorrection *module, QWidget *parent)
    : CBaseCorrectionSettings(module ? module->correctionModuleHost() : nullptr,
                              QStringLiteral("Horizon"), parent),
      m_module(module)
{
    resize(271, 81);
    setMinimumSize(0, 0);
    setProperty("GUID", QStringLiteral("{9E3D2A90-051D-4364-AADF-E7E13B79FF5A}"));

    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout_3"));
    column->setSpacing(0);
    column->setContentsMargins(19, 0, 0, 0);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    column->addLayout(row);

    m_autoTool = new QToolButton(this);
    m_autoTool->setObjectName(QStringLiteral("horizonAutoTool"));
    m_autoTool->setFixedSize(60, 28);
    m_autoTool->setIconSize(QSize(60, 35));
    m_autoTool->setCheckable(true);
    row->addWidget(m_autoTool);
    row->addItem(fixedSpacer(14));
    m_hTool = new CHiDpiPaletteToolButton(this);
    m_hTool->setObjectName(QStringLiteral("horizonHTool"));
    m_hTool->setFixedSize(56, 28);
    m_hTool->setFocusPolicy(Qt::NoFocus);
    m_hTool->setCheckable(true);
    row->addWidget(m_hTool);
    m_vTool = new CHiDpiPaletteToolButton(this);
    m_vTool->setObjectName(QStringLiteral("horizonVTool"));
    m_vTool->setFixedSize(55, 28);
    m_vTool->setFocusPolicy(Qt::NoFocus);
    m_vTool->setCheckable(true);
    row->addWidget(m_vTool);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_sliderArea = new QWidget(this);
    m_sliderArea->setObjectName(QStringLiteral("widget"));
    auto *sliderColumn = new QVBoxLayout(m_sliderArea);
    sliderColumn->setObjectName(QStringLiteral("verticalLayout"));
    // Only the top margin is kept as the style sets it; left, right and bottom are replaced.
    const int top = sliderColumn->contentsMargins().top();
    sliderColumn->setContentsMargins(0, top, 0, 6);
    m_angleSlider = new CFloatBubbleCESlider(m_sliderArea, true);
    m_angleSlider->setObjectName(QStringLiteral("angleSlider"));
    m_angleSlider->setStyleSheet(QString());
    m_angleSlider->setProperty("FocusOrder", QStringLiteral("24,25"));
    m_angleSlider->setProperty("GUID", QStringLiteral("{458CC6CE-F79A-4561-A117-E4151AE9F56D}"));
    sliderColumn->addWidget(m_angleSlider);
    column->addWidget(m_sliderArea);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Needs the three buttons and the slider to exist, because it uses them without a check. The
    // slider's label is the exception and may be null.
    retranslateUi();
    QMetaObject::connectSlotsByName(this);

    // Positions -900..900 are tenths of a degree.
    m_angleSlider->initialize(m_angleSlider->sliderData(), tr("Rotation"), 1,
                              std::make_unique<TCustomRangeMapper<TRangeMapper<double>>>(
                                  -kPositionLimit, kPositionLimit, 0, -90.0, 90.0));
    // This key comes back as the first argument of parameterChanged, and rotationAngleChanged uses
    // it as the name of the engine property to write.
    m_angleSlider->setCEParameter(kCEKeystoningHorizon);

    // The connections follow the slider's initialize, so nothing emitted while it is being set up
    // reaches the module or the engine.
    connect(m_hTool, &QToolButton::toggled, this, &CHorizonSettings::activateHorizontalTool);
    connect(m_vTool, &QToolButton::toggled, this, &CHorizonSettings::activateVerticalTool);
    connect(m_autoTool, &QToolButton::toggled, this, &CHorizonSettings::activateAutoTool);
    connect(m_angleSlider, qOverload<CCEDualString, double>(&CESlider::parameterChanged), this,
            &CHorizonSettings::rotationAngleChanged);
    connect(m_angleSlider, &CESlider::valueChangedManually, this,
            [this](CCEDualString parameter, QString) { onSliderValueChangedManually(parameter); });
    // The return path of the angle. Without a module the pane can still be built; the slots then
    // check the pointer before they use it.
    if (m_module)
        connect(m_module, &CHorizonCorrection::onRotationAngleWasChanged, this, &CHorizonSettings::setRotationAngle);

    setLineToolIcons(false, false);
    // Repeated after initialize so that the caption is set and shown whatever initialize did with
    // the label.
    retranslateUi();
}

CHorizonSettings::~CHorizonSettings() = default;

// Scales -90..90 to 0..1800, shifts that by -900 and rounds with floor(x + 0.5), so halves go up
// for negative angles too. 12.34 gives 123.4 and then 123; 0.15 gives 1.5 and then 2; -0.15 gives
// -1.5 and then -1. The result is not clamped, 95 gives 950, and the argument must be finite
// because converting NaN to int is undefined.
int CHorizonSettings::anglePosition(double angle)
{
    return int(std::floor(-900.0 + (1800.0 / 100.0 * (100.0 * (angle + 90.0) / 180.0)) + 0.5));
}

// Runs from the constructor and again on each language change, so it may only set texts and must
// give the same result when repeated. The line tools get an empty text since they show an icon
// alone.
void CHorizonSettings::retranslateUi()
{
    setWindowTitle(tr("Form"));
    m_autoTool->setText(tr("Auto"));
    m_hTool->setToolTip(tr("Horizontal level"));
    m_hTool->setText(QString());
    m_vTool->setToolTip(tr("Vertical level"));
    m_vTool->setText(QString());
    if (QLabel *caption = m_angleSlider->label()) {
        caption->setText(tr("Rotation"));
        caption->show();
    }
}

void CHorizonSettings::changeEvent(QEvent *event)
{
    CBaseCorrectionSettings::changeEvent(event);
    // Qt sends this event when a translator is installed or removed; without it the texts would
    // stay in the language of construction.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}

// Active replaces only the idle picture of a button; the selected picture is the same in both
// cases. modulesStateWasChanged uses it to mark a mode that is set while its button is unchecked.
void CHorizonSettings::setLineToolIcons(bool horizontalActive, bool verticalActive)
{
    m_hTool->setNormalIconFilePath(horizontalActive ? kHorizontalActive : kHorizontalIdle, kHorizontalSelected,
                                   kToolIconSize);
    m_vTool->setNormalIconFilePath(verticalActive ? kVerticalActive : kVerticalIdle, kVerticalSelected,
                                   kToolIconSize);
}

// The order matters, since each check relies on the pointer tested before it. The tool slots call
// this first and then use the host and the engine without further checks.
bool CHorizonSettings::hasEngine() const
{
    ASSERT_X_RETURN_VALUE(m_module, QStringLiteral("Bug!!!"), false);
    ASSERT_X_RETURN_VALUE(correctionModuleHost(), QStringLiteral("Bug!!!"), false);
    ASSERT_X_RETURN_VALUE(correctionModuleHost()->processEngine(), QStringLiteral("Bug!!!"), false);
    return true;
}

// Keeps setChecked from calling the toggled slots again. The block does not nest: one call with
// false lifts it, however many calls with true came before.
void CHorizonSettings::setButtonsBlocked(bool blocked)
{
    // The casts give the braced list a single element type, which the range-for needs to deduce
    // it.
    for (QToolButton *button : {static_cast<QToolButton *>(m_hTool), static_cast<QToolButton *>(m_vTool), m_autoTool})
        button->blockSignals(blocked);
}

// Runs after the button has toggled, so `checked` is its new state and a refused press has to be
// taken back here. `own` is the pressed button and `other` the second line tool; the mode text
// goes to the host as the activity's argument.
void CHorizonSettings::activateLineTool(bool checked, QToolButton *own, QToolButton *other, const QString &mode,
                                        const QString &activateText, const QString &applyText)
{
    if (!hasEngine())
        return;
    ICorrectionModuleHost *host = correctionModuleHost();
    setButtonsBlocked(true);
    if (!host->processEngine()->isPictureLoaded()) {
        // Nothing is sent and no undo step is asked for; the button just springs back.
        own->setChecked(false);
    } else if (checked) {
        // The signals are blocked, so the tool being replaced sends no cancel of its own. Pressing
        // vertical while horizontal is on therefore sends one activity, the activation of the
        // vertical mode.
        other->setChecked(false);
        m_autoTool->setChecked(false);
        host->processUserActionAndNotify(correctionId(), UserActivity::specificCorrectionActivated(), mode);
        emit onCreateUndoCommand(activateText);
    } else {
        host->processUserActionAndNotify(correctionId(), UserActivity::correctionCancel(), QString());
        emit onCreateUndoCommand(applyText);
    }
    setButtonsBlocked(false);
}

void CHorizonSettings::activateHorizontalTool(bool checked)
{
    activateLineTool(checked, m_hTool, m_vTool, HorizonMode::horizontalCorrection(),
                     QStringLiteral("Activate horizontal correction"), QStringLiteral("Apply horizontal correction"));
}

void CHorizonSettings::activateVerticalTool(bool checked)
{
    activateLineTool(checked, m_vTool, m_hTool, HorizonMode::verticalCorrection(),
                     QStringLiteral("Activate vertical correction"), QStringLiteral("Apply vertical correction"));
}

// Unlike a line tool, this one takes effect at once: activation and application are sent together,
// both when it is switched on and when it is switched off.
void CHorizonSettings::activateAutoTool(bool checked)
{
    if (!hasEngine())
        return;
    ICorrectionModuleHost *host = correctionModuleHost();
    IProcessEngine *engine = host->processEngine();
    setButtonsBlocked(true);
    if (!engine->isPictureLoaded()) {
        m_autoTool->setChecked(false);
    } else if (checked) {
        // Starts as false, so an engine that leaves the flag untouched counts as having no
        // automatic value. The returned value itself is not used here, only whether there is one.
        bool available = false;
        engine->getAutoValue(4, &available);
        if (available) {
            // Done only once a value is known to exist, so a failed attempt leaves a checked line
            // tool as it was.
            m_hTool->setChecked(false);
            m_vTool->setChecked(false);
            host->processUserActionAndNotify(correctionId(), UserActivity::specificCorrectionActivated(),
                                             HorizonMode::autoCorrection());
            host->processUserActionAndNotify(correctionId(), UserActivity::correctionApplyed(), QString());
            emit onCreateUndoCommand(QStringLiteral("Activate auto correction"));
        } else {
            // Unchecked before the warning opens, so the button does not look active behind the
            // box.
            m_autoTool->setChecked(false);
            CMessageBox::warning(QApplication::activeWindow(),
                                 tr("The horizon of this image could not be automatically corrected."),
                                 kWarningHeight);
        }
    } else {
        // Switching off is itself a correction: the empty mode is activated and then applied, in
        // the same two steps as switching on.
        host->processUserActionAndNotify(correctionId(), UserActivity::specificCorrectionActivated(),
                                         HorizonMode::emptyCorrection());
        host->processUserActionAndNotify(correctionId(), UserActivity::correctionApplyed(), QString());
        emit onCreateUndoCommand(QStringLiteral("Deactivate auto correction"));
    }
    setButtonsBlocked(false);
}

// The module comes first, so it already holds the new angle when the host handles the activity and
// when the engine property is written.
void CHorizonSettings::rotationAngleChanged(CCEDualString parameter, double angle)
{
    if (m_module)
        m_module->setRotationAngle(angle);
    // A change made by a reset or an actualisation is not the user's and is not reported as one.
    // The module and the engine still receive the angle in that case.
    if (!isResetting() && !isActualising()) {
        ASSERT_X(!parameter.isEmpty(), QStringLiteral("Slider without engine parameter"));
        if (ICorrectionModuleHost *host = correctionModuleHost())
            host->processUserActionAndNotify(correctionId(), UserActivity::additionalControlTouched(),
                                             parameter.toQString());
    }
    IProcessEngine *engine = correctionModuleHost() ? correctionModuleHost()->processEngine() : nullptr;
    // An empty key names no property, and a pane without host or engine still passes the angle to
    // the module.
    if (!parameter.isEmpty() && engine)
        engine->changeCEPropertyFloat(parameter, angle);
}

void CHorizonSettings::setRotationAngle(double angle)
{
    // Has to come before anglePosition, which converts to int.
    if (!std::isfinite(angle))
        return;
    const int position = anglePosition(angle);
    // An angle outside the slider's range leaves the slider where it is instead of moving it to an
    // end: 95 degrees would be position 950.
    if (position < -kPositionLimit || position > kPositionLimit)
        return;
    // Compares positions, not angles, so a difference smaller than a step does not move the
    // slider: 12.3 and 12.34 are both 123. The inner slider may be null, and then the comparison
    // is skipped.
    if (m_angleSlider->innerSlider() && position == m_angleSlider->innerSlider()->value())
        return;
    m_angleSlider->setVisualValue(position, false);
}

// Rebuilds the buttons from nothing: all are cleared first, then at most one line tool is checked
// from the module's mode. A null module counts as mode None.
void CHorizonSettings::modulesStateWasChanged()
{
    setButtonsBlocked(true);
    m_hTool->setChecked(false);
    m_vTool->setChecked(false);
    m_autoTool->setChecked(false);
    setLineToolIcons(false, false);
    const int mode = m_module ? m_module->correctionMode() : HorizonMode::None;
    ICorrectionModuleHost *host = correctionModuleHost();
    if (host && host->currentCorrectionId() == correctionId()) {
        if (mode == HorizonMode::Horizontal)
            m_hTool->setChecked(true);
        else if (mode == HorizonMode::Vertical)
            m_vTool->setChecked(true);
        // Taken only while this correction is the current one; otherwise the slider keeps its
        // position.
        if (m_module)
            setRotationAngle(m_module->intermediateRotationAngle());
    } else {
        // The mode is kept while another correction is current.
        setLineToolIcons(mode == HorizonMode::Horizontal, mode == HorizonMode::Vertical);
    }
    // Outside the branch above, because the automatic mode shows as checked even while another
    // correction is current, provided the module is enabled.
    if (m_module && m_module->isEnabled() && mode == HorizonMode::Auto)
        m_autoTool->setChecked(true);
    setButtonsBlocked(false);
}

void CHorizonSettings::resetControls()
{
    CBaseCorrectionSettings::resetControls();
    // After the base class has reset the controls, the buttons are read from the module again.
    modulesStateWasChanged();
}

bool CHorizonSettings::isAdditionalOptionsShown() const
{
    // QWidget::isVisible is also false while a parent is hidden, so this can be false after
    // onShowAdditionalOptions(true) if the pane itself is not on screen.
    return m_sliderArea->isVisible();
}

void CHorizonSettings::onShowAdditionalOptions(bool show)
{
    m_sliderArea->setVisible(show);
}

// ---- CHorizonToolPane -----------------------------------------------------

CHorizonToolPane::CHorizonToolPane(QWidget *parent, ICorrectionModuleHost *host, const QString &correctionId)
    : CBaseCorrectionToolPane(parent, host, correctionId)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CHorizonToolPane"));
    resize(702, 51);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setContentsMargins(3, 0, 18, 0);
    m_correctionIcon = new OrvaneUtils::CIconViewer(this);
    m_correctionIcon->setObjectName(QStringLiteral("correctionIcon"));
    m_correctionIcon->setFixedSize(24, 24);
    // The mode icons are drawings without a size of their own: show them at
    // the viewer's size.
    m_correctionIcon->setMandatoryImageSize(QSize(24, 24));
    row->addWidget(m_correctionIcon);
    row->addItem(fixedSpacer(13));
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("verticalLine"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row->addWidget(line);
    row->addItem(fixedSpacer(17));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label_2"));
    row->addWidget(m_label);
    row->addItem(fixedSpacer(14));
    m_colorPicker = new QLabel(this);
    m_colorPicker->setObjectName(QStringLiteral("colorPicker"));
    m_colorPicker->setFixedSize(20, 20);
    m_colorPicker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_colorPicker);
    row->addItem(new QSpacerItem(29, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Holds the addresses of the member pointers so that the loop can fill them in. The order of
    // the entries is the order of the buttons from left to right.
    const struct
    {
        QPushButton **button;
        const char *name;
        bool takesFocus;
    } buttons[] = {{&m_previewButton, "previewButton", true},
                   {&m_resetButton, "resetButton", false},
                   {&m_applyButton, "applyButton", false}};
    for (const auto &entry : buttons) {
        // The gap goes before each button but the first.
        if (entry.button != &m_previewButton)
            row->addItem(fixedSpacer(9));
        *entry.button = new QPushButton(this);
        (*entry.button)->setObjectName(QLatin1String(entry.name));
        (*entry.button)->setFixedSize(130, 32);
        if (!entry.takesFocus)
            (*entry.button)->setFocusPolicy(Qt::NoFocus);
        row->addWidget(*entry.button);
    }
    // Must follow the loop, as it sets texts on the label, the swatch and all three buttons.
    retranslateUi();
    QMetaObject::connectSlotsByName(this);

    connect(m_applyButton, &QPushButton::clicked, this, &CHorizonToolPane::apply);
    connect(m_resetButton, &QPushButton::clicked, this, &CHorizonToolPane::reset);
    connect(m_previewButton, &QPushButton::clicked, this, &CHorizonToolPane::preview);
    // A QLabel has no clicked signal, so eventFilter watches for the press on the swatch.
    m_colorPicker->installEventFilter(this);
    // Preview starts hidden and disabled; the two slots onSetPreviewButtonVisible and
    // onSetPreviewButtonEnabled switch these separately.
    m_previewButton->hide();
    m_previewButton->setEnabled(false);
}

CHorizonToolPane::~CHorizonToolPane() = default;

void CHorizonToolPane::retranslateUi()
{
    setWindowTitle(tr("Form"));
    m_label->setText(tr("Line Color"));
    m_colorPicker->setToolTip(tr("Line Color"));
    m_previewButton->setText(tr("Preview"));
    m_resetButton->setText(tr("Reset"));
    m_applyButton->setText(tr("Apply"));
}

void CHorizonToolPane::changeEvent(QEvent *event)
{
    CBaseCorrectionToolPane::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}

void CHorizonToolPane::setCorrectionIcon(const QIcon &icon)
{
    m_correctionIcon->setIcon(icon);
}

// Also used by selectToolColor, which adds the signal itself. A caller that sets the colour from
// outside thus gets no echo.
void CHorizonToolPane::setLineColor(const QColor &color)
{
    m_lineColor = color;
    m_colorPicker->setPixmap(swatch(color));
}

void CHorizonToolPane::selectToolColor(QColor initial)
{
    QColorDialog dialog(initial, this);
    // Blocks in a nested event loop until the dialog closes. Cancelling changes nothing and emits
    // nothing.
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid())
        return;
    // Stored before the signal, so a receiver that asks for lineColor() gets the new colour.
    setLineColor(chosen);
    emit onColorChanged(chosen);
}

bool CHorizonToolPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_colorPicker && event->type() == QEvent::MouseButtonPress) {
        selectToolColor(m_lineColor);
        // The press is used up here and does not reach the label. Any mouse button opens the
        // dialog.
        return true;
    }
    return CBaseCorrectionToolPane::eventFilter(watched, event);
}

void CHorizonToolPane::onSetPreviewButtonEnabled(bool enable)
{
    m_previewButton->setEnabled(enable);
}

void CHorizonToolPane::onSetPreviewButtonVisible(bool visible)
{
    m_previewButton->setVisible(visible);
}

// Saves whether Preview is enabled and the icon; whether Preview is visible and the line colour
// are not part of the map.
void CHorizonToolPane::onSerializeToolPaneData(QMap<QString, QVariant> &serializingMap)
{
    serializingMap.insert(QStringLiteral("PreviewButtonEnabled"), m_previewButton->isEnabled());
    serializingMap.insert(QStringLiteral("correctionIcon"), m_correctionIcon->icon());
}

// Each key is optional, and one that is missing leaves its control unchanged. A null icon that is
// present does replace the current one.
void CHorizonToolPane::onDeserializeToolPaneData(QMap<QString, QVariant> serializingMap)
{
    const QString enabledKey = QStringLiteral("PreviewButtonEnabled");
    const QString iconKey = QStringLiteral("correctionIcon");
    if (serializingMap.contains(enabledKey))
        m_previewButton->setEnabled(serializingMap.value(enabledKey).toBool());
    if (serializingMap.contains(iconKey))
        m_correctionIcon->setIcon(serializingMap.value(iconKey).value<QIcon>());
}
