/*
 * Builds the two crop panes and carries state in both directions between their widgets and the
 * correction host. A user's click runs a slot that sends one or more activities under g_cropId and
 * then emits an undo command. In the other direction, modulesStateWasChanged reads the host, the
 * module and the engine's result dictionary, and sets checks and ratio with signals blocked so
 * that a refresh is not taken for a click. Saving and restoring the pane use the same silent
 * setters and touch the widgets alone. The tool pane keeps its grid switch and mask opacity in
 * CSettings and passes changes on as signals.
 */
#include "CropSettings.h"

#include "CropCorrection.h"

#include <ARModel.h>
#include <ARWidget.h>
#include <ApplicationTypes.h>
#include <CEParameterKeys.h>
#include <CEutils.h>
#include <CEutilsValues.h>
#include <CInternalSlider.h>
#include <CUndoController.h>
#include <ColorBubbleCESlider.h>
#include <HiDpiPaletteToolButton.h>
#include <IApplicationInterface.h>
#include <ICorrectionModuleHost.h>
#include <IProcessEngine.h>
#include <Log.h>
#include <Settings.h>
#include <StyledComboBox.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

using namespace ORVANE_NAMESPACE;

namespace {

// These names are part of the saved state. After a rename, an older state no longer has the key
// and the control it belonged to is skipped on restore.
const char kCropToolKey[] = "ui.cropTool";
const char kRatioKey[] = "ui.comboBoxAspectRatio";
const char kAutoToolKey[] = "ui.cropAutoTool";
const char kConstrainKey[] = "ui.cbConstrainToImage";

// Six significant digits with a decimal point in every locale: 16/9 travels as "1.77778", -1 as
// "-1". A ratio parsed back from this text can differ from the double it came from, so it should
// not be compared with ==.
QString ratioText(qreal ratio)
{
    return QString::number(ratio, 'g', 6);
}

// Puts back the previous blocking state instead of simply unblocking, so a caller that had already
// blocked the button keeps it blocked. No listener of toggled hears about the change, so whatever
// depends on it must be updated by the caller.
void setCheckedSilently(QAbstractButton *button, bool checked)
{
    const bool blocked = button->blockSignals(true);
    button->setChecked(checked);
    button->blockSignals(blocked);
}

// A value that does not convert to text gives an empty string, so callers can compare the result
// without a separate check.
QString engineText(const Orvane::Dictionary &parameters, const CCEDualString &key)
{
    const Orvane::Value value = parameters.GetValueForKey(key.toStdString());
    bool ok = false;
    const std::string text = value.AsString(&ok);
    return ok ? QString::fromStdString(text) : QString();
}

} // namespace

int cropOverlayOpacity()
{
    // The fallback is 40 % of 255, the same point as the opacity slider's default position of 40
    // on its 0..100 scale.
    return CSettings().value(QStringLiteral("CropOverlayOpacity"), 102).toInt();
}

// ---- CCropSettings ----

CCropSettings::CCropSettings(CCropCorrection *module, ICorrectionModuleHost *host, QWidget *parent)
    : CBaseCorrectionSettings(host, g_cropId, parent), m_module(module)
{
    resize(308, 120);
    setProperty("ShowHideController", false);
    setProperty("GUID", QStringLiteral("{102A7329-383D-42DC-91DD-B7CF9E0C6E5D}"));
    setWindowTitle(QString());

    // The layout is installed on the pane, which owns it together with the nested rows and spacers
    // added below; the widgets have the pane as parent. Nothing here needs deleting by hand.
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout_3"));
    column->setSpacing(14);
    column->setContentsMargins(19, 0, 0, 0);

    auto *tools = new QHBoxLayout;
    tools->setObjectName(QStringLiteral("horizontalLayout"));
    tools->setSpacing(0);
    m_autoTool = new QToolButton(this);
    m_autoTool->setObjectName(QStringLiteral("cropAutoTool"));
    m_autoTool->setFixedSize(60, 28);
    m_autoTool->setIconSize(QSize(60, 35));
    m_autoTool->setCheckable(true);
    tools->addWidget(m_autoTool);
    tools->addItem(new QSpacerItem(14, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_cropTool = new CHiDpiPaletteToolButton(this);
    m_cropTool->setObjectName(QStringLiteral("cropTool"));
    m_cropTool->setFixedSize(40, 28);
    m_cropTool->setFocusPolicy(Qt::NoFocus);
    m_cropTool->setCheckable(true);
    tools->addWidget(m_cropTool);
    tools->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(tools);

    auto *ratioRow = new QHBoxLayout;
    ratioRow->setObjectName(QStringLiteral("horizontalLayout_4"));
    ratioRow->setSpacing(0);
    m_ratioLabel = new QLabel(this);
    m_ratioLabel->setObjectName(QStringLiteral("label_2"));
    m_ratioLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_ratioLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ratioRow->addWidget(m_ratioLabel);
    ratioRow->addItem(new QSpacerItem(8, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_aspectRatio = new ARWidget(this);
    m_aspectRatio->setObjectName(QStringLiteral("comboBoxAspectRatio"));
    m_aspectRatio->setMinimumSize(187, 0);
    // Minimum and maximum width are both 187, which fixes the width; 16777215 is Qt's largest
    // widget size and leaves the height unlimited.
    m_aspectRatio->setMaximumSize(187, 16777215);
    m_aspectRatio->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    m_aspectRatio->setFocusPolicy(Qt::ClickFocus);
    m_aspectRatio->setProperty("FocusOrder", QStringLiteral("26"));
    m_aspectRatio->setProperty("GUID", QStringLiteral("{B04790FA-EF8B-463E-845F-CE1923ED69E4}"));
    ratioRow->addWidget(m_aspectRatio);
    column->addLayout(ratioRow);

    auto *constrainRow = new QHBoxLayout;
    constrainRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    constrainRow->setContentsMargins(-1, 0, -1, -1);
    m_constrain = new QCheckBox(this);
    m_constrain->setObjectName(QStringLiteral("cbConstrainToImage"));
    m_constrain->setFocusPolicy(Qt::NoFocus);
    m_constrain->setProperty("GUID", QStringLiteral("{5C426338-B0A4-4DFF-B5F3-D50927BF7348}"));
    constrainRow->addWidget(m_constrain);
    constrainRow->addItem(new QSpacerItem(40, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addLayout(constrainRow);
    column->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Has to follow the creation of the widgets, because retranslateUi uses their pointers without
    // a null check.
    retranslateUi();
    m_aspectRatio->forwardFocusOrder();

    connect(m_aspectRatio, &ARWidget::aspectRatioChanged, this, &CCropSettings::onAspectRatioChangedManually);
    connect(m_aspectRatio, &ARWidget::autoAspectRatioChanged, this, &CCropSettings::onAspectRatioChangedAuto);
    connect(m_cropTool, &QToolButton::toggled, this, &CCropSettings::onActivateCropTool);
    connect(m_constrain, &QCheckBox::toggled, this, &CCropSettings::onConstrainToImageChangedManually);
    connect(m_autoTool, &QToolButton::toggled, this, &CCropSettings::activateAutoTool);
    // The button's tool tip follows its enabled state through eventFilter, so code that calls
    // setEnabled need not set the tip as well.
    m_autoTool->installEventFilter(this);
    fillAspectRatioList();
    m_cropTool->setNormalIconFilePath(QStringLiteral(":/icons/crop/crop_idle.svg"),
                                      QStringLiteral(":/icons/crop/crop_selected.svg"), QSize(24, 24));
}

CCropSettings::~CCropSettings() = default;

// Leaves out the ratio names, which are translated too; changeEvent renews those by filling the
// list again.
void CCropSettings::retranslateUi()
{
    m_autoTool->setText(tr("Auto"));
    m_cropTool->setToolTip(tr("Crop (C)"));
    m_cropTool->setText(QString());
    m_ratioLabel->setText(tr("Aspect Ratio"));
    m_constrain->setText(tr("Constrain to image"));
}

// The saved state holds a row number and not a ratio, so moving an entry changes what an older
// state selects. The entry at index 1, "Preserve", is also what savedRatioRow falls back to.
void CCropSettings::fillAspectRatioList()
{
    const QList<QPair<QString, double>> list = {
        {tr("Unconstrained"), -1.0}, {tr("Preserve"), 0.0},      {QStringLiteral("16/9"), 16.0 / 9.0},
        {QStringLiteral("5/4"), 1.25}, {QStringLiteral("5/2"), 2.5}, {QStringLiteral("2/1"), 2.0},
        {QStringLiteral("3/2"), 1.5},  {QStringLiteral("4/3"), 4.0 / 3.0}, {QStringLiteral("1/1"), 1.0}};
    m_aspectRatio->setAspectRatioList(list);
}

// Without a host the activity is dropped silently; the calling slot still goes on to emit its undo
// command.
void CCropSettings::notify(const QString &activity, const QString &argument)
{
    if (ICorrectionModuleHost *host = correctionModuleHost())
        host->processUserActionAndNotify(g_cropId, activity, argument);
}

// With no picture loaded the click is taken back and neither an activity nor an undo command
// results. The check is cleared silently, since a plain setChecked(false) would call this slot
// again.
void CCropSettings::onActivateCropTool(bool checked)
{
    // The cast gives null when the application object does not implement the interface; that case
    // is then handled like a missing picture.
    auto *application = qobject_cast<IApplicationInterface *>(QCoreApplication::instance());
    IProcessEngine *engine = application ? application->processEngine() : nullptr;
    if (!engine || !engine->isPictureLoaded()) {
        setCheckedSilently(m_cropTool, false);
        return;
    }
    if (checked) {
        // The two tools exclude each other. If this emitted toggled, activateAutoTool(false) would
        // send noneCrop and an apply, with an undo command of its own, before the manual crop is
        // activated.
        setCheckedSilently(m_autoTool, false);
        notify(UserActivity::specificCorrectionActivated(), CropMode::manualCrop());
        emit onCreateUndoCommand(QStringLiteral("Crop correction is activated"));
    } else {
        notify(UserActivity::correctionCancel());
        emit onCreateUndoCommand(QStringLiteral("Crop correction is applied"));
    }
}

// Each direction sends two activities, first the mode and then the apply, but ends in a single
// undo command.
void CCropSettings::activateAutoTool(bool checked)
{
    if (checked) {
        // Silent for the same reason as in onActivateCropTool: otherwise that slot would send a
        // cancel before the automatic mode is chosen.
        setCheckedSilently(m_cropTool, false);
        notify(UserActivity::additionalControlTouched(), CropMode::autoCrop());
        notify(UserActivity::correctionApplyed());
        emit onCreateUndoCommand(tr("Correction type changed"));
    } else {
        notify(UserActivity::specificCorrectionActivated(), CropMode::noneCrop());
        notify(UserActivity::correctionApplyed());
        emit onCreateUndoCommand(QStringLiteral("Reset auto correction"));
    }
}

void CCropSettings::onAspectRatioChangedManually(qreal ratio)
{
    // NaN needs its own test because every ordered comparison with it is false, so ratio < 0 would
    // let it through. 0 and exactly -1 pass; -0.5, for example, is refused before anything is
    // sent.
    if (std::isnan(ratio) || (ratio < 0 && ratio != -1)) {
        ASSERT_X(false, QStringLiteral("Invalid ratio"));
        return;
    }
    notify(UserActivity::additionalControlTouched(), ratioText(ratio));
    ICorrectionModuleHost *host = correctionModuleHost();
    // While crop is the current correction and automatic, the new ratio is applied at once. In
    // manual mode, or with another correction current, just the ratio is sent. The mode is read
    // after the ratio activity, so a change made by that activity counts.
    if (m_module && m_module->cropType() == CCropCorrection::AutoCrop && host
        && host->currentCorrectionId() == g_cropId)
        notify(UserActivity::correctionApplyed());
    emit onCreateUndoCommand(tr("Aspect ratio changed"));
}

// Unlike the manual slot, this one uses processUserAction, does not check the ratio and emits no
// undo command, so it adds no undo step from this pane.
void CCropSettings::onAspectRatioChangedAuto(qreal ratio)
{
    if (ICorrectionModuleHost *host = correctionModuleHost())
        host->processUserAction(g_cropId, UserActivity::additionalControlTouched(), ratioText(ratio));
}

// Connected to toggled, which setCheckedSilently suppresses; refreshing or restoring the box
// therefore creates neither an activity nor an undo command.
void CCropSettings::onConstrainToImageChangedManually(bool on)
{
    notify(UserActivity::additionalControlTouched(), on ? CropMode::constrainToImage() : CropMode::freeToImage());
    emit onCreateUndoCommand(on ? QStringLiteral("Crop constrain to image - on")
                                : QStringLiteral("Crop constrain to image - off"));
}

// Works in layers: the current correction decides first what is enabled, the lens distortion then
// has the last word on the constrain box, and the checks and the ratio are copied at the end. With
// crop current and an active barrel distortion, for example, the box is enabled in the first step
// and disabled again in the second.
void CCropSettings::modulesStateWasChanged()
{
    ICorrectionModuleHost *host = correctionModuleHost();
    if (!host || !m_module)
        return;
    const QString current = host->currentCorrectionId();
    bool constrainAllowed = true;
    if (current == g_cropId) {
        setCheckedSilently(m_cropTool, m_module->cropType() == CCropCorrection::ManualCrop);
        m_autoTool->setEnabled(true);
        m_constrain->setEnabled(true);
    } else {
        // The manual tool is shown as pressed just while crop is the current correction, even if
        // the module's type is still ManualCrop.
        setCheckedSilently(m_cropTool, false);
        if (current == g_keystoningId || current == g_horizonId) {
            constrainAllowed = false;
            m_autoTool->setEnabled(false);
            m_constrain->setEnabled(false);
        } else if (current != g_tiltShiftId) {
            // Tilt-shift skips this branch, so the automatic tool keeps the enabled state it had.
            // Of the remaining ids, the empty one is the one expected here.
            ASSERT(current == emptyCorrectionId());
            m_autoTool->setEnabled(true);
            m_constrain->setEnabled(true);
        }
    }

    IProcessEngine *engine = host->processEngine();
    // Without an engine an empty dictionary is searched instead, so the distortion counts as
    // inactive and does not restrict the constraint.
    const Orvane::Dictionary parameters = engine ? engine->resultDictionary() : Orvane::Dictionary();
    const Orvane::Value active = parameters.GetValueForKey(kCEDistortionActive.toStdString());
    bool activeOk = false;
    // The order of the operands matters: AsBool fills activeOk, which is read afterwards. A value
    // that is not a boolean counts as inactive.
    const bool distortionActive = active.IsValid() && active.AsBool(&activeOk) && activeOk;
    const QString type = engineText(parameters, kCEDistortionType);
    const bool restricts = distortionActive
                           && (type == QString::fromStdString(kCEAuto.toStdString())
                               || type == QString::fromStdString(kCEBarrel.toStdString())
                               || type == QString::fromStdString(kCEFisheye.toStdString()));
    // While one of these distortion types is active, the crop cannot be constrained from this
    // pane: the box is disabled, and a constraint still set is released through an activity.
    if (restricts) {
        // Part of the step that chose the distortion; a state handed back by
        // undo, redo or cancel already holds it.
        if (m_module->constrainToImage() && CUndoController::instance().busyCounter() == 0)
            notify(UserActivity::additionalControlTouched(), CropMode::freeToImage());
        m_constrain->setEnabled(false);
    } else {
        // False for keystoning and horizon, which keep the box disabled even without a distortion.
        m_constrain->setEnabled(constrainAllowed);
    }

    // Depends on the module and not on the current correction, so the automatic tool can stay
    // pressed while another correction is being edited.
    setCheckedSilently(m_autoTool, m_module->isEnabled() && m_module->cropType() == CCropCorrection::AutoCrop);
    {
        // The chooser is set just when isSameRatio finds a difference, so a matching ratio leaves
        // its selection alone. Blocking keeps the update from coming back through the ratio slots
        // as a new choice.
        const bool blocked = m_aspectRatio->blockSignals(true);
        const double ratio = m_module->ratioFromEngine();
        if (!m_module->isSameRatio(m_aspectRatio->currentAspectRatio(), ratio))
            m_aspectRatio->setCurrentAspectRatio(ratio);
        m_aspectRatio->blockSignals(blocked);
    }
    // Read after the freeToImage activity above, so the box shows what the module holds once that
    // has been handled.
    setCheckedSilently(m_constrain, m_module->constrainToImage());
}

// Takes the ratio from the engine without comparing it first, unlike modulesStateWasChanged. The
// code here re-enables the automatic tool and the constrain box but does not change their checks.
void CCropSettings::resetControls()
{
    CBaseCorrectionSettings::resetControls();
    setCheckedSilently(m_cropTool, false);
    if (m_module) {
        const bool blocked = m_aspectRatio->blockSignals(true);
        m_aspectRatio->setCurrentAspectRatio(m_module->ratioFromEngine());
        m_aspectRatio->blockSignals(blocked);
    }
    m_autoTool->setEnabled(true);
    m_constrain->setEnabled(true);
}

bool CCropSettings::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends EnabledChange after the state has switched, so isEnabled() already gives the new
    // value. The event is still passed to the base class and is not consumed here.
    if (watched == m_autoTool && event->type() == QEvent::EnabledChange)
        m_autoTool->setToolTip(m_autoTool->isEnabled()
                                   ? QString()
                                   : tr("Automatic mode is only available for Perspective and Horizon tool"));
    return CBaseCorrectionSettings::eventFilter(watched, event);
}

int CCropSettings::savedRatioRow() const
{
    // The custom-ratio editor is not a choice of its own: save the row it
    // was opened from, which the chooser keeps as its previous selection.
    int row = m_aspectRatio->comboBox()->currentIndex();
    if (m_aspectRatio->model() && row == m_aspectRatio->model()->addEntryRow())
        row = m_aspectRatio->rememberedRow();
    // A combo box without a selection reports -1; row 1 is stored instead, so that the saved
    // number can be selected again.
    return row < 0 ? 1 : row;
}

// Blocking covers the chooser's own signals; its inner combo box still emits, so the chooser can
// react internally while the pane's ratio slots stay quiet. The row is not checked here;
// deserializeOwnState does that before calling.
void CCropSettings::selectRatioRow(int row)
{
    const bool blocked = m_aspectRatio->blockSignals(true);
    m_aspectRatio->setRememberedRow(row);
    m_aspectRatio->comboBox()->setCurrentIndex(row);
    m_aspectRatio->selectAspectRatioIndex(row, false);
    m_aspectRatio->blockSignals(blocked);
}

void CCropSettings::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    retranslateUi();
    // Must be read before the list is refilled, since refilling may change the selection. The row
    // number still fits afterwards because the entries have the same order in every language.
    const int row = savedRatioRow();
    const bool blocked = m_aspectRatio->blockSignals(true);
    fillAspectRatioList();
    m_aspectRatio->blockSignals(blocked);
    selectRatioRow(row);
    ASSERT(m_aspectRatio->comboBox()->currentIndex() >= 0);
}

QByteArray CCropSettings::serializeOwnState()
{
    QVariantMap map;
    map.insert(QLatin1String(kCropToolKey), m_cropTool->isChecked());
    map.insert(QLatin1String(kRatioKey), savedRatioRow());
    map.insert(QLatin1String(kAutoToolKey), m_autoTool->isChecked());
    map.insert(QLatin1String(kConstrainKey), m_constrain->isChecked());
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The writer and the reader must name the same stream version; fixing it keeps the bytes
    // readable when the program runs with a different Qt.
    stream.setVersion(QDataStream::Qt_5_7);
    stream << map;
    return bytes;
}

// Restores the widgets without sending any activity, so the module's own state is not changed from
// here.
void CCropSettings::deserializeOwnState(const QByteArray &state, bool, const QString &)
{
    QVariantMap map;
    QDataStream stream(state);
    stream.setVersion(QDataStream::Qt_5_7);
    stream >> map;
    // An empty or truncated state fails at this point, before the first control is touched, so the
    // pane stays as it was.
    if (stream.status() != QDataStream::Ok)
        return;
    if (map.contains(QLatin1String(kCropToolKey)))
        setCheckedSilently(m_cropTool, map.value(QLatin1String(kCropToolKey)).toBool());
    if (map.contains(QLatin1String(kRatioKey))) {
        // Only a row that names a ratio: a damaged state must neither open the
        // custom-ratio editor nor leave the chooser without a row.
        const int row = map.value(QLatin1String(kRatioKey)).toInt();
        const ARModel *model = m_aspectRatio->model();
        // Accepts 0 up to rowCount() - 1, less the separator and the entry that opens the editor.
        // A refused row leaves the chooser's selection alone, and the remaining controls are still
        // restored.
        const bool choosable = model && row >= 0 && row < model->rowCount() && row != model->separatorRow()
                               && row != model->addEntryRow();
        ASSERT_X(choosable, QStringLiteral("No aspect ratio in row %1").arg(row));
        if (choosable)
            selectRatioRow(row);
    }
    if (map.contains(QLatin1String(kAutoToolKey)))
        setCheckedSilently(m_autoTool, map.value(QLatin1String(kAutoToolKey)).toBool());
    if (map.contains(QLatin1String(kConstrainKey)))
        setCheckedSilently(m_constrain, map.value(QLatin1String(kConstrainKey)).toBool());
}

// ---- CCropToolPane ----

CCropToolPane::CCropToolPane(QWidget *parent, ICorrectionModuleHost *host, const QString &correctionId)
    : CBaseCorrectionToolPane(parent, host, correctionId)
{
    setObjectName(QStringLiteral("CCropToolPane"));
    resize(748, 42);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFrameShadow(QFrame::Sunken);

    auto *row = new QHBoxLayout(this);
    row->setObjectName(QStringLiteral("horizontalLayout"));
    row->setSpacing(0);
    row->setSizeConstraint(QLayout::SetMinimumSize);
    row->setContentsMargins(3, 0, 18, 0);
    m_icon = new CIconViewer(this);
    m_icon->setObjectName(QStringLiteral("correctionIcon"));
    m_icon->setFixedSize(24, 24);
    row->addWidget(m_icon);
    row->addItem(new QSpacerItem(13, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("verticalLine"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    row->addWidget(line);
    row->addItem(new QSpacerItem(17, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_showGrid = new QCheckBox(this);
    m_showGrid->setObjectName(QStringLiteral("checkBoxShowGrid"));
    m_showGrid->setLayoutDirection(Qt::LeftToRight);
    // Also the default for restoreShowGrid: with nothing stored, the grid is shown.
    m_showGrid->setChecked(true);
    row->addWidget(m_showGrid);
    row->addItem(new QSpacerItem(7, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_showGridLabel = new QLabel(this);
    m_showGridLabel->setObjectName(QStringLiteral("label_2"));
    row->addWidget(m_showGridLabel);
    // A widget and not a spacer item, so that resizeEvent can hide it and give its 58 pixels back
    // to the row.
    m_spacer = new QWidget(this);
    m_spacer->setObjectName(QStringLiteral("spacerWidget"));
    m_spacer->setFixedWidth(58);
    row->addWidget(m_spacer);
    m_opacityLabel = new QLabel(this);
    m_opacityLabel->setObjectName(QStringLiteral("label"));
    row->addWidget(m_opacityLabel);
    row->addItem(new QSpacerItem(17, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_opacity = new CIntegerBubbleCESlider(this, true, -1);
    m_opacity->setObjectName(QStringLiteral("slBackgroundOpacity"));
    m_opacity->setFixedWidth(111);
    row->addWidget(m_opacity);
    row->addItem(new QSpacerItem(12, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_reset = new QPushButton(this);
    m_reset->setObjectName(QStringLiteral("resetButton"));
    m_reset->setMinimumSize(130, 32);
    m_reset->setFixedHeight(32);
    m_reset->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_reset);
    row->addItem(new QSpacerItem(9, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_apply = new QPushButton(this);
    m_apply->setObjectName(QStringLiteral("applyButton"));
    m_apply->setMinimumSize(130, 32);
    m_apply->setFixedHeight(32);
    m_apply->setFocusPolicy(Qt::NoFocus);
    row->addWidget(m_apply);
    retranslateUi();

    // One toggle does two things: it is passed on as showGrid, and setShowGrid stores it. Qt calls
    // the connections in this order, so listeners hear of the change before it is written.
    connect(m_showGrid, &QCheckBox::toggled, this, &CCropToolPane::showGrid);
    connect(m_showGrid, &QCheckBox::toggled, this, &CCropToolPane::setShowGrid);
    connect(m_apply, &QPushButton::clicked, this, &CCropToolPane::apply);
    connect(m_reset, &QPushButton::clicked, this, &CCropToolPane::reset);

    // Maps positions 0..100 to values 0..255, so the default position 40 stands for 40 * 255 / 100
    // = 102.
    SliderSetup<int> setup;
    setup.positionFrom = 0;
    setup.positionTo = 100;
    setup.defaultPosition = 40;
    setup.singleStep = 1;
    setup.valueFrom = 0;
    setup.valueTo = 255;
    m_opacity->sliderData()->setSliderData(setup);
    if (auto *inner = qobject_cast<CInternalSlider *>(m_opacity->innerSlider()))
        inner->setBubbleHost(this);
    // Comes after the range is set and before the connection below, so loading the stored value is
    // not written back as a change.
    m_opacity->setOrvaneIntegerValue(cropOverlayOpacity(), false);
    connect(m_opacity, qOverload<CCEDualString, int>(&CESlider::parameterChanged), this,
            &CCropToolPane::onBackgroundOpacityChanged);
}

CCropToolPane::~CCropToolPane() = default;

void CCropToolPane::retranslateUi()
{
    setWindowTitle(tr("Form"));
    m_showGridLabel->setText(tr("Show grid"));
    m_opacityLabel->setText(tr("Mask opacity"));
    m_reset->setText(tr("Reset"));
    m_apply->setText(tr("Apply"));
}

// setChecked emits toggled just on a change. A stored false unchecks the initially checked box and
// so emits showGrid(false); a stored value equal to the box's state emits nothing, and listeners
// are not told.
void CCropToolPane::restoreShowGrid()
{
    m_showGrid->setChecked(CSettings().value(QStringLiteral("cropPanelShowGrid"), m_showGrid->isChecked()).toBool());
}

// Is both a slot of toggled and a caller of setChecked. Called directly with a new value, it is
// entered once more through toggled; the inner setChecked changes nothing, which ends the
// recursion. The setting is then written twice with the same value.
void CCropToolPane::setShowGrid(bool show)
{
    m_showGrid->setChecked(show);
    CSettings().setValue(QStringLiteral("cropPanelShowGrid"), m_showGrid->isChecked());
}

void CCropToolPane::onBackgroundOpacityChanged(CCEDualString, int value)
{
    // Uses the key that cropOverlayOpacity reads and is stored before the signal, so a listener
    // that calls that function gets the new value.
    CSettings().setValue(QStringLiteral("CropOverlayOpacity"), value);
    emit backgroundOpacityChanged(value);
}

// Below 821 pixels the grid box, its label and the gap after them give way to the other controls;
// at 820 they are hidden, at 821 shown. Hiding does not change the box's check, so the grid itself
// stays as chosen.
void CCropToolPane::resizeEvent(QResizeEvent *event)
{
    CBaseCorrectionToolPane::resizeEvent(event);
    const bool wide = width() >= 821;
    m_showGrid->setVisible(wide);
    m_showGridLabel->setVisible(wide);
    m_spacer->setVisible(wide);
}

void CCropToolPane::changeEvent(QEvent *event)
{
    CBaseCorrectionToolPane::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}
