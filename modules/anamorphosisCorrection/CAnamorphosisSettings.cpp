/*
 * Builds the pane in code and translates between its widgets and the rest of the program. The
 * checked states of the two tool buttons say which tool is on, and modulesStateWasChanged derives
 * the visible sliders from them. A click runs through onTool, which keeps the buttons exclusive,
 * reports to the host and asks for an undo command; a slider move runs through sliderValueChanged
 * into an engine property. Code that sets a button itself blocks its signals first, because a
 * toggled signal would count as another user action.
 */
#include "CAnamorphosisSettings.h"

#include "CAnamorphosisCorrection.h"
#include "CEParameterKeys.h"
#include "ColorBubbleCESlider.h"
#include "CorrectionInfoWidget.h"
#include "CorrectionModeNames.h"
#include "HiDpiPaletteToolButton.h"
#include "ICorrectionModuleHost.h"
#include "IProcessEngine.h"
#include "LinkPainter.h"
#include "Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QEvent>
#include <QtCore/QSignalBlocker>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QTextEdit>

namespace {

// These names are written by serializeOwnState and looked up by deserializeOwnState. A renamed key
// would no longer be found in states saved earlier, and its widget would keep its current state.
const QString kFisheyeToolKey = QStringLiteral("ui.fisheyeTool");
const QString kHvToolKey = QStringLiteral("ui.hvTool");
const QString kSlidersAreaKey = QStringLiteral("ui.widget(Anamorphosis)");

// Installs the new layout on the given widget, so parentWidget() of the result leads back to that
// widget; the slider loop in the constructor relies on this.
QVBoxLayout *flatColumn(QWidget *on, const char *name)
{
    auto *column = new QVBoxLayout(on);
    column->setObjectName(QLatin1String(name));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    return column;
}

} // namespace

CAnamorphosisSettings::CAnamorphosisSettings(CAnamorphosisCorrection *module, QWidget *parent)
    : CBaseCorrectionSettings(module ? module->correctionModuleHost() : nullptr, QStringLiteral("Anamorphosis"),
                              parent),
      m_module(module)
{
    resize(277, 203);
    setMinimumSize(0, 0);
    setProperty("ShowHideController", false);
    // The bracket after the brace belongs to the key stored states use.
    setProperty("GUID", QStringLiteral("{C9BCB8C9-B008-4C88-ACCA-6E42C7F37E2D}]"));

    QVBoxLayout *column = flatColumn(this, "verticalLayout_2");
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    // setContentsMargins replaces all four values, so the current ones are read first to keep the
    // top and right margins.
    const QMargins style = row->contentsMargins();
    row->setContentsMargins(19, style.top(), style.right(), 1);
    // Each row carries the address of the member that receives the button, so one loop can create
    // both and still fill m_hvTool and m_fisheyeTool.
    const struct
    {
        CHiDpiPaletteToolButton **button;
        const char *name;
        int width;
        const char *idle;
        const char *selected;
    } tools[] = {{&m_hvTool, "hvTool", 56, ":/icons/anamorphose/volume_deformation_HV_idle.svg",
                  ":/icons/anamorphose/volume_deformation_HV_selected.svg"},
                 {&m_fisheyeTool, "fisheyeTool", 55, ":/icons/anamorphose/volume_deformation_diagonal_idle.svg",
                  ":/icons/anamorphose/volume_deformation_diagonal_selected.svg"}};
    for (const auto &tool : tools) {
        auto *button = new CHiDpiPaletteToolButton(this);
        button->setObjectName(QLatin1String(tool.name));
        button->setFixedSize(tool.width, 28);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCheckable(true);
        button->setNormalIconFilePath(QLatin1String(tool.idle), QLatin1String(tool.selected), QSize(24, 24));
        row->addWidget(button);
        *tool.button = button;
    }
    row->addItem(new QSpacerItem(40, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(row);

    m_infoContainer = new QWidget(this);
    m_infoContainer->setObjectName(QStringLiteral("infoWidgetContaier"));
    m_infoContainer->setStyleSheet(QStringLiteral("background: transparent;"));
    m_infoLayout = flatColumn(m_infoContainer, "verticalLayout_6");
    column->addWidget(m_infoContainer);

    m_slidersArea = new QWidget(this);
    m_slidersArea->setObjectName(QStringLiteral("widget"));
    auto *areaColumn = new QVBoxLayout(m_slidersArea);
    areaColumn->setObjectName(QStringLiteral("verticalLayout"));
    areaColumn->setSpacing(6);
    areaColumn->setContentsMargins(19, areaColumn->contentsMargins().top(), 0, 6);
    auto *sliders = new QVBoxLayout;
    sliders->setObjectName(QStringLiteral("slidersLayout"));
    sliders->setSpacing(0);
    areaColumn->addLayout(sliders);
    m_hvSliders = new QWidget(m_slidersArea);
    m_hvSliders->setObjectName(QStringLiteral("horizontalIntensityWidget"));
    QVBoxLayout *hvColumn = flatColumn(m_hvSliders, "verticalLayout_3");
    sliders->addWidget(m_hvSliders);
    m_fisheyeSliders = new QWidget(m_slidersArea);
    m_fisheyeSliders->setObjectName(QStringLiteral("fisheyeIntensityWidget"));
    QVBoxLayout *fisheyeColumn = flatColumn(m_fisheyeSliders, "verticalLayout_4");
    sliders->addWidget(m_fisheyeSliders);
    column->addWidget(m_slidersArea);
    column->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Needs both buttons, which exist by now, but touches no slider. The slider labels have their
    // own method, called at the end of the constructor once the sliders are created.
    retranslateUi();

    // One row per slider: the member to fill, the column it goes into, the engine parameter it
    // drives and its default position. The horizontal and vertical sliders share hvColumn, so they
    // appear and disappear together with m_hvSliders.
    const struct
    {
        CIntegerBubbleCESlider **slider;
        QVBoxLayout *into;
        const char *name;
        const CCEDualString *key;
        const char *focusOrder;
        const char *guid;
        int initial;
    } table[] = {
        {&m_hSlider, hvColumn, "sliderHIntensity", &kCEAnamorphosisHorizontal, "8,9",
         "{105A8099-E32F-434D-B23F-14A39B9B434B}", 100},
        {&m_vSlider, hvColumn, "sliderVIntensity", &kCEAnamorphosisVertical, "10,11",
         "{AE477CD7-7C01-4915-94CD-05A7EAD6F925}", 0},
        {&m_radialSlider, fisheyeColumn, "sliderIntensity", &kCEAnamorphosisRadial, "12,13",
         "{B9B0DDD7-40C8-4E06-8477-206BE07CB7D3}", 150},
    };
    for (const auto &entry : table) {
        auto *slider = new CIntegerBubbleCESlider(entry.into->parentWidget(), true);
        slider->setObjectName(QLatin1String(entry.name));
        slider->setStyleSheet(QString());
        slider->setProperty("FocusOrder", QLatin1String(entry.focusOrder));
        slider->setProperty("GUID", QLatin1String(entry.guid));
        entry.into->addWidget(slider);
        // All three sliders run from 0 to 200 in steps of 1 and differ in their default: 100 for
        // horizontal, 0 for vertical and 150 for the radial one.
        SliderSetup<int> setup;
        setup.positionFrom = 0;
        setup.positionTo = 200;
        setup.defaultPosition = entry.initial;
        setup.singleStep = 1;
        slider->sliderData()->setSliderData(setup);
        slider->setCEParameter(*entry.key);
        // Connected after the range, default and parameter are set, so signals sent during this
        // setup do not reach sliderValueChanged and cause engine writes.
        connect(slider, qOverload<CCEDualString, int>(&CESlider::parameterChanged), this,
                qOverload<CCEDualString, int>(&CAnamorphosisSettings::sliderValueChanged));
        *entry.slider = slider;
    }
    // The pane is the context object of the lambda, so the connection ends with the pane. The text
    // argument of the signal is dropped.
    for (CIntegerBubbleCESlider *slider : {m_hSlider, m_vSlider, m_radialSlider})
        connect(slider, &CESlider::valueChangedManually, this,
                [this](CCEDualString parameter, QString) { onSliderValueChangedManually(parameter); });
    // Both buttons start unchecked, so the sliders start hidden. The toggled signals are connected
    // after that, when the widgets their handlers use exist.
    m_slidersArea->hide();
    m_hvSliders->hide();
    m_fisheyeSliders->hide();
    connect(m_hvTool, &QToolButton::toggled, this, &CAnamorphosisSettings::onHVCorrection);
    connect(m_fisheyeTool, &QToolButton::toggled, this, &CAnamorphosisSettings::onFisheye);
    retranslateSliderLabels();
}

CAnamorphosisSettings::~CAnamorphosisSettings() = default;

// These tool tips are looked up in the context "AnamorphosisSettings", while tr() elsewhere in the
// class uses the class's own context. Moving a text from one call to the other would lose its
// translation.
void CAnamorphosisSettings::retranslateUi()
{
    setWindowTitle(QString());
    m_hvTool->setToolTip(QCoreApplication::translate("AnamorphosisSettings", "Horizontal/Vertical"));
    m_hvTool->setText(QString());
    m_fisheyeTool->setToolTip(QCoreApplication::translate("AnamorphosisSettings", "Diagonal"));
    m_fisheyeTool->setText(QString());
}

void CAnamorphosisSettings::retranslateSliderLabels()
{
    // QT_TR_NOOP marks the texts for extraction but leaves them untranslated in the table. tr()
    // translates them on every call, so the method can run again after a language change.
    const struct
    {
        CIntegerBubbleCESlider *slider;
        const char *text;
    } labels[] = {{m_hSlider, QT_TR_NOOP("Horizontal intensity")},
                  {m_vSlider, QT_TR_NOOP("Vertical intensity")},
                  {m_radialSlider, QT_TR_NOOP("Intensity")}};
    for (const auto &entry : labels) {
        if (QLabel *label = entry.slider->label()) {
            label->setText(tr(entry.text));
            label->show();
        }
    }
}

// Does nothing until createInfoWidget has made the panel, because the cast of a null pointer gives
// null. A language change can therefore arrive before the panel exists.
void CAnamorphosisSettings::retranslateInfoWidget()
{
    auto *info = qobject_cast<CorrectionInfoWidget *>(infoWidget());
    if (!info)
        return;
    info->message()->setPlainText(
        tr("EXIF data present in this image did not allow for a fully automated correction. Please use the "
           "\"Intensity\" slider to more accurately recover the proportions of the image."));
    info->link()->setIconsAndText(QStringLiteral(":/icons/correctionInfo/distortion_ok_idle.svg"),
                                  QStringLiteral(":/icons/correctionInfo/distortion_ok_hover.svg"),
                                  QStringLiteral(":/icons/correctionInfo/distortion_ok_down.svg"), tr("OK"));
}

void CAnamorphosisSettings::changeEvent(QEvent *event)
{
    CBaseCorrectionSettings::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    retranslateUi();
    retranslateSliderLabels();
    retranslateInfoWidget();
}

// Repeated calls keep the first panel. setInfoWidget has to come before retranslateInfoWidget,
// which finds the panel through infoWidget().
void CAnamorphosisSettings::createInfoWidget()
{
    if (infoWidget())
        return;
    auto *info = new CorrectionInfoWidget(this);
    setInfoWidget(info);
    m_infoLayout->addWidget(info);
    retranslateInfoWidget();
}

// Runs after a click, when own already has the new state, or by a direct call of the slot, when it
// may not. Example: with the horizontal/vertical tool on, a click on the diagonal one gives
// checked = true, unchecks the other button silently, sends one activity with "fisheyeCorrection"
// and requests one undo command.
void CAnamorphosisSettings::onTool(bool checked, CHiDpiPaletteToolButton *own, CHiDpiPaletteToolButton *other,
                                   const QString &argument, const QString &enabledText, const QString &disabledText)
{
    // Brings the button into line after a direct call. Without the blocker, toggled would enter
    // this method a second time and send the activity and the undo request twice.
    if (own->isChecked() != checked) {
        const QSignalBlocker block(own);
        own->setChecked(checked);
    }
    ICorrectionModuleHost *host = correctionModuleHost();
    IProcessEngine *engine = host ? host->processEngine() : nullptr;
    if (!engine || !engine->isPictureLoaded()) {
        // Without a picture no tool can be on.
        const QSignalBlocker block(own);
        own->setChecked(false);
        return;
    }
    if (checked) {
        {
            // If the other button sent its signal, its own handler would run the switch-off branch
            // below, reporting correctionApplyed and adding a second undo command for a single
            // click.
            const QSignalBlocker block(other);
            other->setChecked(false);
        }
        // The argument is the text that CAnamorphosisCorrection::activateSpecificCorrection
        // compares. The host is told first and the undo command requested afterwards, in both
        // branches.
        host->processUserActionAndNotify(correctionId(), UserActivity::specificCorrectionActivated(), argument);
        emit onCreateUndoCommand(enabledText);
    } else {
        host->processUserActionAndNotify(correctionId(), UserActivity::correctionApplyed(), QString());
        emit onCreateUndoCommand(disabledText);
    }
}

void CAnamorphosisSettings::onHVCorrection(bool checked)
{
    onTool(checked, m_hvTool, m_fisheyeTool, CAnamorphosisCorrection::hvCorrection(),
           QStringLiteral("Anamorphosis HV tool enabled"), QStringLiteral("Anamorphosis HV tool disabled"));
}

void CAnamorphosisSettings::onFisheye(bool checked)
{
    onTool(checked, m_fisheyeTool, m_hvTool, CAnamorphosisCorrection::fisheyeCorrection(),
           QStringLiteral("Anamorphosis Fisheye tool enabled"), QStringLiteral("Anamorphosis Fisheye tool disabled"));
}

// Works in two steps whose order matters: a missing or disabled module first unchecks both
// buttons, and the visibility is then derived from the result. An enabled module checks nothing
// here, it leaves the buttons as they are.
void CAnamorphosisSettings::modulesStateWasChanged()
{
    if (!m_module || !m_module->isEnabled()) {
        const QSignalBlocker blockHv(m_hvTool);
        const QSignalBlocker blockFisheye(m_fisheyeTool);
        m_hvTool->setChecked(false);
        m_fisheyeTool->setChecked(false);
    }
    if (m_fisheyeTool->isChecked() || m_hvTool->isChecked()) {
        const bool diagonal = m_fisheyeTool->isChecked();
        m_hvSliders->setVisible(!diagonal);
        m_fisheyeSliders->setVisible(diagonal);
        // With the diagonal tool on and the additional options off, m_fisheyeSliders is marked
        // visible but stays unseen inside the hidden area. It appears as soon as
        // onShowAdditionalOptions(true) shows the area.
        m_slidersArea->setVisible(m_additionalOptionsShown);
        emit setBottomControlsVisible(true, true);
    } else {
        m_hvSliders->hide();
        m_fisheyeSliders->hide();
        m_slidersArea->hide();
        emit setBottomControlsVisible(false, !isInfoWidgetIsVisible());
    }
}

// The wish is stored even while no tool is on, so modulesStateWasChanged can apply it when one is
// switched on later.
void CAnamorphosisSettings::onShowAdditionalOptions(bool show)
{
    m_additionalOptionsShown = show;
    if (m_hvTool->isChecked() || m_fisheyeTool->isChecked())
        m_slidersArea->setVisible(show);
}

// Reports whether the area is really visible, which also requires its parents to be visible, and
// not the flag stored by onShowAdditionalOptions.
bool CAnamorphosisSettings::isAdditionalOptionsShown() const
{
    return m_slidersArea->isVisible();
}

// Moving the horizontal slider to 120 first reports a touched control to the host and then writes
// 120 to kCEAnamorphosisHorizontal. While the pane is resetting, the report is left out but the
// engine still receives the value. An empty parameter is ignored.
void CAnamorphosisSettings::sliderValueChanged(CCEDualString parameter, int val)
{
    if (parameter.isEmpty())
        return;
    ICorrectionModuleHost *host = correctionModuleHost();
    if (!isResetting() && host)
        host->processUserActionAndNotify(correctionId(), UserActivity::additionalControlTouched(),
                                         CorrectionControl::slider());
    if (IProcessEngine *engine = host ? host->processEngine() : nullptr)
        engine->changeCEPropertyInt(parameter, val);
}

void CAnamorphosisSettings::resetControls()
{
    CBaseCorrectionSettings::resetControls();
    m_fisheyeSliders->hide();
    m_hvSliders->hide();
    m_slidersArea->hide();
    {
        // Without the blockers, unchecking an active tool would run onTool and turn a reset into a
        // user action with its own undo command.
        const QSignalBlocker blockHv(m_hvTool);
        const QSignalBlocker blockFisheye(m_fisheyeTool);
        m_hvTool->setChecked(false);
        m_fisheyeTool->setChecked(false);
    }
    emit setBottomControlsVisible(false, !isInfoWidgetIsVisible());
}

// The two slider groups have no entries of their own, since deserializeOwnState restores their
// visibility from the flags of the tools they belong to.
QByteArray CAnamorphosisSettings::serializeOwnState()
{
    QMap<QString, QVariant> map;
    map.insert(kFisheyeToolKey, m_fisheyeTool->isChecked());
    map.insert(kHvToolKey, m_hvTool->isChecked());
    map.insert(kSlidersAreaKey, m_slidersArea->isVisible());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << map;
    return bytes;
}

void CAnamorphosisSettings::deserializeOwnState(const QByteArray &state, bool, const QString &)
{
    QMap<QString, QVariant> map;
    QDataStream in(state);
    in >> map;
    // The state is judged before a widget is touched. An empty array fails the read, and leftover
    // bytes after the map fail the second test.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        OrvaneUtils::logError(QStringLiteral("CAnamorphosisSettings: damaged form state ignored"));
        return;
    }
    // Both blockers last to the end of the method, so restoring a checked button does not run
    // onTool. Since its handler stays silent, the slider group is shown or hidden here by hand.
    const QSignalBlocker blockHv(m_hvTool);
    const QSignalBlocker blockFisheye(m_fisheyeTool);
    if (map.contains(kFisheyeToolKey)) {
        const bool on = map.value(kFisheyeToolKey).toBool();
        m_fisheyeTool->setChecked(on);
        m_fisheyeSliders->setVisible(on);
    }
    if (map.contains(kHvToolKey)) {
        const bool on = map.value(kHvToolKey).toBool();
        m_hvTool->setChecked(on);
        m_hvSliders->setVisible(on);
    }
    // An absent key leaves the area as it is, just as absent tool keys leave their buttons and
    // slider groups alone.
    if (map.contains(kSlidersAreaKey))
        m_slidersArea->setVisible(map.value(kSlidersAreaKey).toBool());
}
