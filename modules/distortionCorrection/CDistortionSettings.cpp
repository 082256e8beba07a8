/*
 * Builds the distortion pane and turns its clicks into actions for the host, which stands between
 * the pane and the correction module. The check marks of the two tool buttons are the pane's
 * working state: updateToolWidgets derives from them what is shown, and modulesStateWasChanged
 * sets them again from the module. Code that changes the marks itself mostly blocks the buttons'
 * signals first, since a toggle would start a tool. The intensity goes straight to the engine, and
 * so does the calibration module. A status panel explains what automatic correction still needs,
 * and a one-time offer of calibration modules follows the first result of a newly opened image.
 */
#include "CDistortionSettings.h"

#include "ApplicationTypes.h"
#include "CAFModulesManager.h"
#include "CDistortionCorrection.h"
#include "CEParameterKeys.h"
#include "ColorBubbleCESlider.h"
#include "CorrectionInfoWidget.h"
#include "CorrectionModeNames.h"
#include "CorrectionStateMap.h"
#include "CustomUndoCommands.h"
#include "CUndoController.h"
#include "HiDpiPaletteToolButton.h"
#include "IApplicationInterface.h"
#include "ICorrectionModuleHost.h"
#include "IProcessEngine.h"
#include "LinkPainter.h"
#include "Log.h"
#include "MessageBox.h"
#include "OrvaneImageWrapper.h"
#include "Singleton.h"

#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Value.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtCore/QVariant>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// These are object names and also the keys of the saved form state, so changing one makes the
// stored mark of that button unreadable.
const QString kAutoDistortion = QStringLiteral("autoDistortion");
const QString kManualDistortion = QStringLiteral("manualDistortion");
const QString kBarrel = QStringLiteral("toolButtonBarrel");
const QString kPincushion = QStringLiteral("toolButtonPincushion");
const QString kFishEye = QStringLiteral("toolButtonFishEye");

constexpr int kAutoIntensityDefault = 100;
constexpr int kManualIntensityDefault = 50;

// Engine file-format codes whose files never carry a camera's raw data:
// none, JPEG, TIFF, BMP, PNG, THM.
bool isNonRawFormat(int code)
{
    static const int kCodes[] = {-1, 0, 1, 17, 22, 23};
    for (int c : kCodes) {
        if (code == c)
            return true;
    }
    return false;
}

// Reaches the engine through the application and not through the correction host, so it also works
// for a pane built without a module. The result can be null, and callers have to test it.
IProcessEngine *applicationEngine()
{
    IApplicationInterface *application = applicationInterface();
    return application ? application->processEngine() : nullptr;
}

CAFModulesManager &modules()
{
    return Singleton<CAFModulesManager>::instance();
}

// Shows `text` elided at the right to the label's width; the tooltip carries
// the whole text (and a blank) only when it had to be shortened.
void setElidedText(QLabel *label, const QString &text, const QString &tooltip)
{
    const QFontMetrics metrics(label->font());
    // Measured against the label's width at the time of the call; a later resize does not shorten
    // or restore the text by itself.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, label->width());
    label->setText(shown);
    label->setToolTip(shown != text ? tooltip + QLatin1Char(' ') : QString());
}

// The buttons are checkable but not exclusive among themselves. The mark that matches the module's
// shape is set in modulesStateWasChanged.
QToolButton *makeShapeButton(QWidget *parent, const QString &name, int width, const char *focusNumber)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    button->setFixedSize(width, 28);
    button->setFocusPolicy(Qt::ClickFocus);
    button->setCheckable(true);
    button->setProperty("settingsFocusNumber", QString::fromLatin1(focusNumber));
    return button;
}

// Both sliders carry the same engine parameter, the distortion intensity, and the same range of 0
// to 100 in steps of 1. They differ in the default position and in the tool they belong to.
CIntegerBubbleCESlider *makeIntensitySlider(QWidget *parent, const QString &name, const char *guid,
                                            const char *focusOrder, int initial)
{
    auto *slider = new CIntegerBubbleCESlider(parent, true, -1);
    slider->setObjectName(name);
    slider->setProperty("GUID", QString::fromLatin1(guid));
    slider->setProperty("FocusOrder", QString::fromLatin1(focusOrder));
    SliderSetup<int> setup;
    setup.positionFrom = 0;
    setup.positionTo = 100;
    setup.defaultPosition = initial;
    setup.singleStep = 1;
    slider->sliderData()->setSliderData(setup);
    slider->setCEParameter(kCEDistortionIntensity);
    return slider;
}

} // namespace

// A null module is accepted: the base then gets no host, send drops its actions, and
// modulesStateWasChanged leaves the buttons unchecked.
CDistortionSettings::CDistortionSettings(CDistortionCorrection *module, QWidget *parent)
    : CBaseCorrectionSettings(module ? module->host() : nullptr, OrvaneUtils::g_distortionId, parent), m_module(module)
{
    // The widgets have to exist before the texts are set and before the connections below use
    // their pointers.
    buildForm();
    retranslateForm();

    // The two signals have separate jobs: the first carries a value on to the engine, the second
    // reports a move made by the user as an action.
    for (CIntegerBubbleCESlider *slider : {m_manualIntensity, m_autoIntensity}) {
        connect(slider, qOverload<CCEDualString, int>(&CESlider::parameterChanged), this,
                qOverload<CCEDualString, int>(&CDistortionSettings::sliderValueChanged));
        connect(slider, &CESlider::valueChangedManually, this, &CDistortionSettings::onSliderValueChangedManually);
    }
    // By name: the engine's class is not this module's business.
    if (IProcessEngine *engine = applicationEngine()) {
        if (QObject *object = engine->asQObject()) {
            const QMetaObject *meta = object->metaObject();
            // A connection by name is checked at run time, so the exact signature is looked up
            // first; an engine class without the signal just leaves this link out. The slots may
            // take fewer arguments than the signals send.
            if (meta->indexOfSignal("fileOpenCompleted(bool)") >= 0)
                connect(object, SIGNAL(fileOpenCompleted(bool)), this, SLOT(onNewImageOpened()));
            if (meta->indexOfSignal("loResResultImageProcessed(CProcessedImagePixmap)") >= 0)
                connect(object, SIGNAL(loResResultImageProcessed(CProcessedImagePixmap)), this,
                        SLOT(onLoResResultImageProcessed()));
        }
    }

    // The tools listen to toggled, which also fires when code changes the mark, so code that sets
    // these marks silently must block signals. The shapes listen to clicked, which setChecked does
    // not emit.
    connect(m_autoDistortion, &QToolButton::toggled, this, &CDistortionSettings::activateAutoTool);
    connect(m_manualDistortion, &QToolButton::toggled, this, &CDistortionSettings::activateManualTool);
    connect(m_barrel, &QToolButton::clicked, this, &CDistortionSettings::onBarrel);
    connect(m_pincushion, &QToolButton::clicked, this, &CDistortionSettings::onPincushion);
    connect(m_fishEye, &QToolButton::clicked, this, &CDistortionSettings::onFishEye);
    // A module loaded by the manager enters through the same slot as a press on the button, which
    // is why that slot checks the button itself when needed.
    connect(&modules(), &CAFModulesManager::arbitraryAvailableCalibrationModuleLoaded, this,
            &CDistortionSettings::activateAutoTool);
    // By name: the program's application class lives in the standalone module.
    if (QCoreApplication *application = QCoreApplication::instance()) {
        if (application->metaObject()->indexOfSignal("appStateWasRestored()") >= 0) {
            connect(application, SIGNAL(appStateWasRestored()), this, SLOT(enableDisableAdditionalHeaderControl()));
            connect(application, SIGNAL(appStateWasRestored()), this, SLOT(showHideWarningMessageForCaf()));
        }
    }
    // Runs after the connections but blocks the buttons while it clears them, so building the pane
    // starts no tool.
    resetControls();
    setInfoWidget(m_infoWidget);

    for (QWidget *w : {static_cast<QWidget *>(m_manualDistortion), static_cast<QWidget *>(m_autoDistortion),
                       static_cast<QWidget *>(m_bodyImage), static_cast<QWidget *>(m_lensImage)})
        w->setToolTip(w->toolTip() + QLatin1Char(' '));
    m_manualDistortion->setNormalIconFilePath(QStringLiteral(":/icons/distortion/distortion_manual_idle.svg"),
                                              QStringLiteral(":/icons/distortion/distortion_manual_selected.svg"),
                                              QSize(24, 24));
}

// The widgets are children of the pane, directly or through a container, and Qt deletes them with
// it; the member pointers do not own them.
CDistortionSettings::~CDistortionSettings() = default;

// Stacks three rows: the tool buttons, the status panel, and an options area that holds one
// container for each tool. Visible texts are left to retranslateForm, so that a language change
// can set them again without rebuilding the form.
void CDistortionSettings::buildForm()
{
    resize(307, 267);
    setMinimumSize(0, 0);
    setStyleSheet(QString());
    setProperty("GUID", QStringLiteral("{31F6857F-FACC-449B-ACF4-6D9587DDDDFF}"));
    setProperty("ShowHideController", false);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto *tools = new QHBoxLayout();
    tools->setObjectName(QStringLiteral("horizontalLayout"));
    tools->setSpacing(0);
    const int defaultMargin = style()->pixelMetric(QStyle::PM_LayoutTopMargin);
    tools->setContentsMargins(19, defaultMargin, defaultMargin, defaultMargin);
    m_autoDistortion = new QToolButton(this);
    m_autoDistortion->setObjectName(kAutoDistortion);
    m_autoDistortion->setFixedSize(60, 28);
    m_autoDistortion->setFocusPolicy(Qt::NoFocus);
    m_autoDistortion->setCheckable(true);
    tools->addWidget(m_autoDistortion);
    tools->addItem(new QSpacerItem(14, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_manualDistortion = new CHiDpiPaletteToolButton(this);
    m_manualDistortion->setObjectName(kManualDistortion);
    m_manualDistortion->setFixedSize(40, 28);
    m_manualDistortion->setFocusPolicy(Qt::NoFocus);
    m_manualDistortion->setCheckable(true);
    tools->addWidget(m_manualDistortion);
    tools->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(tools);

    m_infoWidget = new CorrectionInfoWidget(this);
    m_infoWidget->setObjectName(QStringLiteral("distortionInfoWidget"));
    outer->addWidget(m_infoWidget);

    // Both tool containers sit in this one widget, so the additional options can be folded away as
    // a whole without touching the visibility of each container.
    m_options = new QWidget(this);
    m_options->setObjectName(QStringLiteral("widget"));
    auto *optionsLayout = new QVBoxLayout(m_options);
    optionsLayout->setObjectName(QStringLiteral("verticalLayout"));
    optionsLayout->setContentsMargins(19, defaultMargin, 0, 6);

    m_autoWidget = new QWidget(m_options);
    m_autoWidget->setObjectName(QStringLiteral("autoDistortionWidget"));
    m_autoWidget->setMinimumSize(0, 0);
    // Row 0 is the slider across both columns; rows 1 to 3 pair an icon with a text for the camera
    // body, the lens and the image file.
    auto *form = new QFormLayout(m_autoWidget);
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(9);
    form->setContentsMargins(0, 0, 0, 0);
    m_autoIntensity = makeIntensitySlider(m_autoWidget, QStringLiteral("autoDistorsionIntensity"),
                                          "{F233CA2A-0F18-4DA3-9E2E-4159796C3064}", "1,2", kAutoIntensityDefault);
    form->setWidget(0, QFormLayout::SpanningRole, m_autoIntensity);
    auto makeLabel = [this](const char *name, const QSize &fixed) {
        auto *label = new QLabel(m_autoWidget);
        label->setObjectName(QString::fromLatin1(name));
        // A default QSize() is -1 by -1 and so not valid: the text labels stay free to grow, while
        // the icon labels get a fixed size.
        if (fixed.isValid())
            label->setFixedSize(fixed);
        return label;
    };
    m_bodyImage = makeLabel("lbBodyImage", QSize(22, 26));
    m_bodyInfo = makeLabel("lbBodyInfo", QSize());
    m_lensImage = makeLabel("lbLensImage", QSize(22, 22));
    m_lensInfo = makeLabel("lbLensInfo", QSize());
    m_pathToExifImage = makeLabel("lbPathToExifImage", QSize(22, 22));
    m_pathToExifInfo = makeLabel("lbPathToExifInfo", QSize());
    m_bodyImage->setPixmap(QIcon(QStringLiteral(":/icons/distortion/distortion_camera.svg")).pixmap(22, 22));
    m_lensImage->setPixmap(QIcon(QStringLiteral(":/icons/distortion/distortion_lense.svg")).pixmap(22, 22));
    m_pathToExifImage->setPixmap(QIcon(QStringLiteral(":/icons/distortion/distortion_image.svg")).pixmap(22, 22));
    form->setWidget(1, QFormLayout::LabelRole, m_bodyImage);
    form->setWidget(1, QFormLayout::FieldRole, m_bodyInfo);
    form->setWidget(2, QFormLayout::LabelRole, m_lensImage);
    form->setWidget(2, QFormLayout::FieldRole, m_lensInfo);
    form->setWidget(3, QFormLayout::LabelRole, m_pathToExifImage);
    form->setWidget(3, QFormLayout::FieldRole, m_pathToExifInfo);
    optionsLayout->addWidget(m_autoWidget);

    m_manualWidget = new QWidget(m_options);
    m_manualWidget->setObjectName(QStringLiteral("manualDistortionWidget"));
    m_manualWidget->setMinimumSize(0, 0);
    auto *manualLayout = new QVBoxLayout(m_manualWidget);
    manualLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    manualLayout->setSpacing(8);
    manualLayout->setContentsMargins(0, 0, 0, 0);
    m_manualIntensity = makeIntensitySlider(m_manualWidget, QStringLiteral("manualDistorsionIntensity"),
                                            "{A1E3BE72-6D90-4A64-9474-B222A2C8AF08}", "3,4", kManualIntensityDefault);
    manualLayout->addWidget(m_manualIntensity);
    auto *shapes = new QHBoxLayout();
    shapes->setObjectName(QStringLiteral("horizontalLayout_2"));
    shapes->setSpacing(0);
    m_barrel = makeShapeButton(m_manualWidget, kBarrel, 90, "5");
    m_pincushion = makeShapeButton(m_manualWidget, kPincushion, 89, "6");
    m_fishEye = makeShapeButton(m_manualWidget, kFishEye, 90, "7");
    shapes->addWidget(m_barrel);
    shapes->addWidget(m_pincushion);
    shapes->addWidget(m_fishEye);
    shapes->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    manualLayout->addLayout(shapes);
    optionsLayout->addWidget(m_manualWidget);
    outer->addWidget(m_options);
    // Takes up the spare height, so the rows above stay at the top of the pane.
    outer->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

// Runs at construction and again on each language change, so it may set texts and tooltips but
// must not touch the check marks.
void CDistortionSettings::retranslateForm()
{
    setWindowTitle(QString());
    m_autoDistortion->setText(tr("Auto"));
    m_autoDistortion->setToolTip(tr("Automatic with Orvane Vitrel Module"));
    m_manualDistortion->setToolTip(tr("Manual"));
    m_bodyImage->setToolTip(tr("Tooltip on the camera icon"));
    m_lensImage->setToolTip(tr("Tooltip on the lens icon"));
    m_barrel->setText(tr("Barrel"));
    m_pincushion->setText(tr("Pincushion"));
    m_fishEye->setText(tr("FishEye"));
    for (CIntegerBubbleCESlider *slider : {m_autoIntensity, m_manualIntensity}) {
        slider->label()->setVisible(true);
        slider->label()->setText(tr("Intensity"));
    }
}

// This list drives signal blocking, clearing and saving. A button added here also needs a unique
// object name, since that is its key in the saved state; restoring uses its own list in
// deserializeOwnState.
QList<QToolButton *> CDistortionSettings::buttons() const
{
    return {m_autoDistortion, m_manualDistortion, m_barrel, m_pincushion, m_fishEye};
}

// blockSignals is a flag and not a counter: the first call with false ends the blocking, even if
// an outer caller had set it as well. Each early return after a blocking call has to release it,
// or the buttons stay dead.
void CDistortionSettings::setButtonsBlocked(bool blocked)
{
    for (QToolButton *button : buttons())
        button->blockSignals(blocked);
}

// Without a host the action is dropped silently. The undo signals that callers emit afterwards do
// not depend on it.
void CDistortionSettings::send(const QString &activity, const QString &argument)
{
    if (ICorrectionModuleHost *host = correctionModuleHost())
        host->processUserActionAndNotify(OrvaneUtils::g_distortionId, activity, argument);
}

QWidget *CDistortionSettings::infoWidget() const
{
    return m_infoWidget;
}

// Closing the panel is remembered in m_statusPanelClosed, which adds to whatever the base class
// decides.
bool CDistortionSettings::isInfoWidgetWanted() const
{
    return CBaseCorrectionSettings::isInfoWidgetWanted() && !m_statusPanelClosed;
}

bool CDistortionSettings::isAdditionalOptionsShown() const
{
    // isVisible is also false while a parent is hidden, so this tells what is on screen and not
    // what was asked for in onShowAdditionalOptions.
    return m_options->isVisible();
}

void CDistortionSettings::onToolWasActivated(bool) {}

// Returns what the label shows, cut at the first null character. A name that was elided to fit the
// label comes back in its shortened form.
QString CDistortionSettings::getFileNameInDistortionPalette() const
{
    const QString text = m_pathToExifInfo->text();
    const int nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

// ---- tools ----

void CDistortionSettings::activateAutoTool(bool activate)
{
    setButtonsBlocked(true);
    // A toggle arrives with the mark already set; the manager's signal can arrive while the button
    // is still unchecked.
    if (!m_autoDistortion->isChecked())
        m_autoDistortion->setChecked(activate);
    IProcessEngine *engine = applicationEngine();
    const QSize size = engine ? engine->originalImageSize() : QSize(-1, -1);
    // With no engine or an empty image size the mark is taken back and no action is sent.
    if (!engine || size.width() <= 0 || size.height() <= 0) {
        m_autoDistortion->setChecked(false);
        setButtonsBlocked(false);
        return;
    }
    CAFModulesManager &manager = modules();
    if (activate && !manager.loadedCalibrationModule()) {
        m_autoDistortion->setChecked(true);
        // Remembered so that a cancelled choice can put the manual tool back as it was.
        const bool manualWasChecked = m_manualDistortion->isChecked();
        m_manualDistortion->setChecked(false);
        m_manualWidget->hide();
        // Stays 0 when the request for the original image's data fails, so that case and a dialog
        // that returns 0 share the same way back.
        int result = 0;
        if (manager.requestOriginalImageExif()) {
            // The direct connection runs the dialog inside this call, so result is filled before
            // the next test. The name is looked up at run time, and a failed lookup leaves result
            // at 0.
            if (!QMetaObject::invokeMethod(&manager, "showCalibrationModulesDialog", Qt::DirectConnection,
                                           Q_RETURN_ARG(int, result)))
                ASSERT(false);
        }
        // For example, with manual on before the press, auto is unchecked, manual is checked and
        // its controls return, and the status panel is worked out again. No action was sent, so
        // the module's mode has not changed.
        if (result == 0) {
            m_autoDistortion->setChecked(false);
            m_manualDistortion->setChecked(manualWasChecked);
            m_manualWidget->setVisible(manualWasChecked);
            showHideWarningMessageForCaf();
        }
        // A module the dialog loaded is announced by the manager, which runs
        // this slot again.
        setButtonsBlocked(false);
        return;
    }
    updateToolWidgets();
    m_infoWidget->hide();
    // Keeps showHideWarningMessageForCaf from raising the panel again until the pane is reset or
    // the module is deleted, where the flag is cleared.
    m_statusPanelClosed = true;
    if (activate) {
        // Signals are blocked here, so this does not run activateManualTool(false), which would
        // send a second action that closes the mode.
        m_manualDistortion->setChecked(false);
        send(UserActivity::specificCorrectionActivated(), DistortionMode::autoDistortion());
        m_autoIntensity->actualizeValue();
        emit onCreateUndoCommand(QStringLiteral("Activate auto distortion correction"));
    } else {
        send(UserActivity::correctionApplyed());
        emit onCreateUndoCommand(QStringLiteral("Apply auto distortion correction"));
    }
    // Turning auto off passes null, so the engine does not keep the calibration module of a tool
    // that is no longer on.
    if (IProcessEngine *current = applicationEngine())
        current->setCalibrationModule(activate ? manager.loadedCalibrationModule() : nullptr);
    setButtonsBlocked(false);
}

// Counterpart of activateAutoTool without any module to choose: the marks are settled, the host
// gets the action, an undo command is requested and the visible controls follow.
void CDistortionSettings::activateManualTool(bool activate)
{
    setButtonsBlocked(true);
    if (!m_manualDistortion->isChecked())
        m_manualDistortion->setChecked(activate);
    IProcessEngine *engine = applicationEngine();
    // An engine without a picture takes the mark back; with no engine at all the switch still goes
    // on.
    if (engine && !engine->isPictureLoaded()) {
        m_manualDistortion->setChecked(false);
        setButtonsBlocked(false);
        return;
    }
    if (activate) {
        // Made while signals are blocked, so activateAutoTool(false) does not run and close the
        // mode that is about to be set.
        m_autoDistortion->setChecked(false);
        send(UserActivity::specificCorrectionActivated(), DistortionMode::manualDistortion());
        m_manualIntensity->actualizeValue();
        emit onCreateUndoCommand(QStringLiteral("Activate manual distortion correction"));
    } else {
        send(UserActivity::correctionApplyed());
        emit onCreateUndoCommand(QStringLiteral("Apply manual distortion correction"));
    }
    // Comes after both marks are final, because the visible parts are derived from them.
    updateToolWidgets();
    setButtonsBlocked(false);
}

// Common path of the three shape buttons. The argument selects the shape in the module, where
// additionalControlTouched compares it with the known names.
void CDistortionSettings::shapeClicked(QToolButton *button, const QString &argument, const QString &undoText)
{
    send(UserActivity::additionalControlTouched(), argument);
    emit onCreateUndoCommand(undoText);
    button->setFocus(Qt::OtherFocusReason);
}

void CDistortionSettings::onBarrel()
{
    shapeClicked(m_barrel, DistortionMode::barrel(), QStringLiteral("Activate barrel distortion"));
}

void CDistortionSettings::onPincushion()
{
    shapeClicked(m_pincushion, DistortionMode::pincushion(), QStringLiteral("Activate pincushion distortion"));
}

void CDistortionSettings::onFishEye()
{
    shapeClicked(m_fishEye, DistortionMode::fishEye(), QStringLiteral("Activate fishEye distortion"));
}

// Sets the pane from the module and not the other way round. Everything stays blocked while marks
// change, so showing a state does not send it back as a user action.
void CDistortionSettings::modulesStateWasChanged()
{
    setButtonsBlocked(true);
    // Cleared first, so that a missing or disabled module leaves no mark behind.
    for (QToolButton *button : buttons())
        button->setChecked(false);
    emit setBottomControlsVisible(false, !isInfoWidgetIsVisible());
    setButtonsBlocked(false);

    setButtonsBlocked(true);
    if (m_module && m_module->isEnabled()) {
        const int mode = m_module->selectedDistortionMode();
        m_manualDistortion->setChecked(mode == CDistortionCorrection::Manual);
        m_autoDistortion->setChecked(mode == CDistortionCorrection::Auto);
        // The shape is marked in any mode, so it is already right when manual is switched on. Mode
        // 1 with type 2 checks manual and fish-eye; a type outside 0 to 2 checks no shape.
        const int type = m_module->selectedDistortionType();
        m_fishEye->setChecked(type == CDistortionCorrection::FishEye);
        m_pincushion->setChecked(type == CDistortionCorrection::Pincushion);
        m_barrel->setChecked(type == CDistortionCorrection::Barrel);
    }
    // Runs before updateToolWidgets because it may uncheck the manual button, and the visible
    // parts must follow the final marks.
    showHideWarningMessageForCaf();
    updateToolWidgets();
    enableDisableAdditionalHeaderControl();
    setButtonsBlocked(false);
}

// Brings the pane to its empty look. m_additionalOptionsShown is left alone, so the options area
// opens again with the next tool if it was wanted before.
void CDistortionSettings::resetControls()
{
    // isHidden looks at the panel itself, so a panel that was not hidden counts as shown even
    // while the whole pane is off screen.
    if (m_infoWidget->isVisibleTo(this) || !m_infoWidget->isHidden()) {
        m_infoWidget->hide();
        emit showBottomControls();
    }
    setButtonsBlocked(true);
    for (QToolButton *button : buttons())
        button->setChecked(false);
    m_autoWidget->hide();
    m_pathToExifImage->hide();
    m_pathToExifInfo->hide();
    m_manualWidget->hide();
    m_options->hide();
    emit setBottomControlsVisible(false, !isInfoWidgetIsVisible());
    setButtonsBlocked(false);
}

void CDistortionSettings::sliderValueChanged(CCEDualString parameter, int val)
{
    if (parameter == kCEDistortionIntensity) {
        ICorrectionModuleHost *host = correctionModuleHost();
        // Dividing by 100.0 keeps the fraction: position 37 gives 0.37, where a division by an
        // integer would give 0.
        if (IProcessEngine *engine = host ? host->processEngine() : nullptr)
            engine->changeCEPropertyFloat(parameter, val / 100.0);
        return;
    }
    CBaseCorrectionSettings::sliderValueChanged(parameter, val);
}

void CDistortionSettings::onSliderValueChangedManually(CCEDualString parameter)
{
    // In the module the slider argument changes no shape and only applies the stored state again;
    // the value itself travels through sliderValueChanged.
    send(UserActivity::additionalControlTouched(), CorrectionControl::slider());
    CBaseCorrectionSettings::onSliderValueChangedManually(parameter);
}

// Stores the wish even while no tool is on; updateToolWidgets shows the area once both conditions
// hold.
void CDistortionSettings::onShowAdditionalOptions(bool show)
{
    m_additionalOptionsShown = show;
    updateToolWidgets();
}

// Works out the visible parts from the two tool marks and changes no mark itself, so it can be
// called again at any time after they change.
void CDistortionSettings::updateToolWidgets()
{
    const bool autoOn = m_autoDistortion->isChecked();
    const bool manualOn = m_manualDistortion->isChecked();
    m_autoWidget->setVisible(autoOn);
    if (autoOn) {
        const QPair<QString, QString> names = CAFModulesManager::moduleIdText(modules().loadedCalibrationModule());
        setElidedText(m_bodyInfo, names.first, names.first);
        setElidedText(m_lensInfo, names.second, names.second);
        IProcessEngine *engine = applicationEngine();
        const QString path = engine ? QDir::toNativeSeparators(engine->imageFilePath()) : QString();
        // With an empty path the labels keep their old text, but the lines below hide the whole
        // row.
        if (!path.isEmpty()) {
            setElidedText(m_pathToExifInfo, QFileInfo(path).fileName(), path);
            // The whole path is the tooltip whether or not the name was shortened.
            m_pathToExifInfo->setToolTip(path + QLatin1Char(' '));
        }
        m_pathToExifImage->setVisible(!path.isEmpty());
        m_pathToExifInfo->setVisible(!path.isEmpty());
    } else {
        m_pathToExifImage->hide();
        m_pathToExifInfo->hide();
    }
    // Hidden before the signal below, whose second argument asks whether the panel is visible.
    if (manualOn)
        m_infoWidget->hide();
    m_manualWidget->setVisible(manualOn);
    emit setBottomControlsVisible(autoOn || manualOn, !isInfoWidgetIsVisible());
    // Needs a tool that is on as well as the wish for additional options; with either one missing
    // the area stays closed.
    m_options->setVisible((autoOn || manualOn) && m_additionalOptionsShown);
}

// ---- form state ----

QByteArray CDistortionSettings::serializeOwnState()
{
    QMap<QString, QVariant> map;
    for (QToolButton *button : buttons())
        map.insert(button->objectName(), button->isChecked());
    return CorrectionState::writeMap(map);
}

// Restores the marks with signals blocked, so no action is sent and no undo command is requested.
// Unreadable bytes change nothing, and an empty state is passed over without a log entry.
void CDistortionSettings::deserializeOwnState(const QByteArray &state, bool, const QString &)
{
    QMap<QString, QVariant> map;
    if (!CorrectionState::readMap(state, map)) {
        if (!state.isEmpty())
            ORVANE_NAMESPACE::logError(QStringLiteral("Distortion pane: damaged form state ignored"));
        return;
    }
    setButtonsBlocked(true);
    if (map.contains(kAutoDistortion)) {
        const Orvane::CalibrationModule *module = modules().loadedCalibrationModule();
        // Auto comes back only with a loaded calibration module. A saved true without one ends
        // unchecked, and the engine gets null.
        const bool on = map.value(kAutoDistortion).toBool() && module;
        // showHideWarningMessageForCaf may have disabled the button for an image without a module.
        if (on)
            m_autoDistortion->setEnabled(true);
        m_autoDistortion->setChecked(on);
        // Done here by hand, because the blocked toggle does not reach activateAutoTool.
        if (IProcessEngine *engine = applicationEngine())
            engine->setCalibrationModule(on ? module : nullptr);
    }
    // A button missing from the saved map keeps its present mark.
    for (QToolButton *button : {static_cast<QToolButton *>(m_manualDistortion), m_barrel, m_pincushion, m_fishEye}) {
        if (map.contains(button->objectName()))
            button->setChecked(map.value(button->objectName()).toBool());
    }
    updateToolWidgets();
    setButtonsBlocked(false);
}

void CDistortionSettings::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    retranslateForm();
    m_pathToExifImage->setToolTip(tr("Original image file") + QLatin1Char(' '));
    // The panel's text was translated when it was set, so the panel is worked out again to get it
    // in the new language.
    showHideWarningMessageForCaf();
    updateToolWidgets();
}

// ---- calibration-module status panel ----

void CDistortionSettings::setPanelState(PanelState state)
{
    struct Look
    {
        const char *message;
        const char *link;
        const char *icon;
    };
    // The state's number is the index and is not range-checked, so the rows must stand in the
    // order of PanelState. The macro only marks the texts for translation; tr looks them up when
    // the panel is filled, under the same context name.
    static const Look kLooks[] = {
        {QT_TRANSLATE_NOOP("CDistortionSettings", "The automated distortion correction needs information from the "
                                                  "original image file before it can be applied."),
         QT_TRANSLATE_NOOP("CDistortionSettings", "Open original image"), "folder"},
        {QT_TRANSLATE_NOOP("CDistortionSettings", "No Orvane Vitreal module is available to correct this image."),
         QT_TRANSLATE_NOOP("CDistortionSettings", "OK"), "ok"},
        {QT_TRANSLATE_NOOP("CDistortionSettings", "The Orvane Vitreal module for this image must be updated."),
         QT_TRANSLATE_NOOP("CDistortionSettings", "Update module"), "update"},
        {QT_TRANSLATE_NOOP("CDistortionSettings", "A Orvane Vitreal Module must be downloaded for this image."),
         QT_TRANSLATE_NOOP("CDistortionSettings", "Download module"), "download"},
        {QT_TRANSLATE_NOOP("CDistortionSettings", "Several possible Orvane Vitreal Modules are available to correct "
                                                  "Distortion on this image."),
         QT_TRANSLATE_NOOP("CDistortionSettings", "Choose module"), "folder"},
    };
    const Look &look = kLooks[static_cast<int>(state)];
    // The first arg fills %1 and leaves %2 for the three button states: "folder" with "idle" gives
    // :/icons/correctionInfo/distortion_folder_idle.svg.
    const QString icon = QStringLiteral(":/icons/correctionInfo/distortion_%1_%2.svg").arg(QLatin1String(look.icon));
    m_infoWidget->message()->setPlainText(tr(look.message));
    m_infoWidget->link()->setIconsAndText(icon.arg(QStringLiteral("idle")), icon.arg(QStringLiteral("hover")),
                                          icon.arg(QStringLiteral("down")), tr(look.link));
    m_infoWidget->show();
}

// Picks the panel by the first obstacle that applies: no data from the original image, no usable
// module, then a module to update, download or choose. Manual correction needs none of these, so
// it hides the panel.
void CDistortionSettings::showHideWarningMessageForCaf()
{
    IProcessEngine *engine = applicationEngine();
    if (engine && !engine->isPictureLoaded()) {
        m_manualDistortion->setChecked(false);
        return;
    }
    if (m_manualDistortion->isChecked()) {
        m_infoWidget->hide();
        return;
    }
    // A closed panel is left as it is; this return neither shows nor hides it.
    if (m_statusPanelClosed)
        return;
    CAFModulesManager &manager = modules();
    const QStringList ids = manager.matchingModuleIds();
    if (!manager.isOriginalImage()) {
        setPanelState(PanelState::NoOriginalData);
        return;
    }
    if (ids.isEmpty() || !manager.imageSupported()) {
        setPanelState(PanelState::NoModule);
        // Stays disabled until onResetForNewImage, or a restored state with a loaded module,
        // enables it again.
        m_autoDistortion->setEnabled(false);
        return;
    }
    // The list is not empty here. State 0 with one id offers the download, state 0 with three ids
    // offers the choice, state 1 asks for an update, and other values need no panel.
    const int state = CCafDialog::modulesState(ids);
    if (state == 1)
        setPanelState(PanelState::Update);
    else if (state == 0)
        setPanelState(ids.size() == 1 ? PanelState::Download : PanelState::Choose);
    else
        m_infoWidget->hide();
}

void CDistortionSettings::onInfoLinkWasClicked()
{
    CAFModulesManager &manager = modules();
    // The same test that leads to the no-module panel, where the link means just OK and closes it.
    if (manager.isOriginalImage() && (manager.matchingModuleIds().isEmpty() || !manager.imageSupported())) {
        m_statusPanelClosed = true;
        // The base sets its info-closed flag, hides the panel and shows the
        // frame's bottom controls.
        CBaseCorrectionSettings::onInfoLinkWasClicked();
    }
    // Starts the same path as a press by the user, so the remaining panels lead on to
    // activateAutoTool. QAbstractButton::click does nothing on a disabled button, which is how the
    // no-module panel leaves it.
    m_autoDistortion->click();
}

// Undoes what the previous image may have left: a closed panel and a disabled auto button.
void CDistortionSettings::onResetForNewImage()
{
    m_statusPanelClosed = false;
    m_autoDistortion->setEnabled(true);
    emit enableAdditionalHeaderControl(true);
    CBaseCorrectionSettings::onResetForNewImage();
}

// Arms the offer for the next result. The signal's bool is not passed on to this slot.
void CDistortionSettings::onNewImageOpened()
{
    m_moduleChosenAtFirstResult = false;
    m_firstResultPending = true;
}

// Accepts only an image that has camera data and comes straight from the camera. The engine, the
// image and the Exif data may each be missing, and any of these gives false.
bool CDistortionSettings::imageQualifiesForModuleOffer() const
{
    IProcessEngine *engine = applicationEngine();
    if (!engine)
        return false;
    const COrvaneImageWrapper *image = engine->image();
    if (isNonRawFormat(engine->inputFormat()) || !image)
        return false;
    const std::shared_ptr<Orvane::Exif> exif = image->exif();
    return exif && Orvane::CameraBody::IsOriginalFromCamera(*exif) && !CAFModulesManager::isImageFromOwnSoftware(image);
}

// Acts on the first result after an image was opened and ignores later ones. If the user picks a
// module, that choice becomes the starting point of the image's undo history.
void CDistortionSettings::onLoResResultImageProcessed()
{
    if (!m_firstResultPending)
        return;
    // Cleared before the dialog opens, so a result that arrives while it is open returns at once
    // and does not open a second one.
    m_firstResultPending = false;
    CAFModulesManager &manager = modules();
    if (!imageQualifiesForModuleOffer() || !manager.imageSupported())
        return;
    // Both are needed to go on: a non-zero answer and a module that is really loaded.
    if (manager.showCalibrationModulesDialog() == 0 || !manager.loadedCalibrationModule())
        return;
    m_moduleChosenAtFirstResult = true;
    Orvane::Dictionary parameters;
    // The value 1 matches the auto slider's default of 100 percent, so the reference holds full
    // automatic correction.
    parameters.SetValueForKey(kCEDistortionIntensity.toStdString(), Orvane::Value(1));
    parameters.SetValueForKey(kCEDistortionType.toStdString(), Orvane::Value(kCEAuto.toStdString()));
    if (IProcessEngine *engine = applicationEngine())
        engine->addToReferenceDictionary(parameters);
    CUndoController &undo = CUndoController::instance();
    // Steps recorded before the choice are dropped first, then one new command is created.
    undo.resetUndoStack();
    undo.createUndoCommand();
}

// Runs on the module's resetModuleUI signal. It lets go of the current calibration module, allows
// the status panel again and, if a module was chosen at the first result, offers the choice once
// more.
void CDistortionSettings::moduleReseted()
{
    CAFModulesManager &manager = modules();
    manager.reloadModuleForCurrentImage();
    manager.releaseCurrentModule();
    m_statusPanelClosed = false;
    // A new-image reset belongs to the image being closed: no offer for it.
    if (m_moduleChosenAtFirstResult && !(m_module && m_module->isResettingForNewImage())) {
        CUndoController &undo = CUndoController::instance();
        // Raised just for the dialog; each raise needs its matching decrease, so nothing between
        // the two may return early.
        undo.increaseBusyCounter();
        manager.showCalibrationModulesDialog();
        undo.decreaseBusyCounter();
    }
    showHideWarningMessageForCaf();
    CBaseCorrectionSettings::moduleReseted();
}

// Deletes the calibration module in use, in a way that can be undone.
void CDistortionSettings::onAdditionalHeaderButtonClicked()
{
    IProcessEngine *engine = applicationEngine();
    if (engine && !engine->isPictureLoaded()) {
        m_autoDistortion->setChecked(false);
        return;
    }
    // enableDisableAdditionalHeaderControl enables the header control only while auto is checked
    // and a module id exists.
    ASSERT(m_autoDistortion->isChecked());
    CAFModulesManager &manager = modules();
    // Taken before the module is released below, because the backup and the file removal both need
    // it.
    const QString id = manager.currentModuleId();
    // The backup comes first: without it the deletion could not be undone.
    auto *step = new CCafDeleteUndoCommand(QStringLiteral("Caf module was deleted"), id);
    if (!step->hasBackup()) {
        // The step belongs to this function until onPushUndoCommand passes it on, so the failing
        // path has to delete it.
        delete step;
        CMessageBox::warning(window(), tr("The Orvane Vitreal module could not be backed up, so it was not deleted."),
                             0);
        return;
    }
    manager.reloadModuleForCurrentImage();
    manager.releaseCurrentModule();
    m_statusPanelClosed = false;
    // Follows the release, so the file is removed after the manager was told to let go of the
    // module.
    manager.removeCafFile(id);
    send(UserActivity::correctionApplyed());
    emit onPushUndoCommand(step);
}

// Also connected by name to the application's signal for a restored state, so it must remain a
// slot without arguments.
void CDistortionSettings::enableDisableAdditionalHeaderControl()
{
    emit enableAdditionalHeaderControl(m_autoDistortion->isChecked() && !modules().currentModuleId().isEmpty());
}
