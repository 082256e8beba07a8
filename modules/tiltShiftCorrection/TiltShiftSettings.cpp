/*
 * Builds the settings panel and the tool pane of the tilt-shift correction and links their
 * controls to the module, its item group and the host. A user's change runs a slot here that
 * updates the group where needed, reports the activity to the host and emits an undo command; for
 * the tool button and the two symmetry boxes a slot of the module follows. Changes that come from
 * the program (reset, host state, restored state, new language) block the control's signals, so
 * they record nothing. The panel's state is saved as a map of named entries and read back entry by
 * entry. The pane holds the line colour and the reset and apply buttons.
 */
#include "TiltShiftSettings.h"

#include "CEParameterKeys.h"
#include "HiDpiPaletteToolButton.h"
#include "ICorrectionModuleHost.h"
#include "ICorrectionModuleInterface.h"
#include "IProcessEngine.h"
#include "IconViewer.h"
#include "Log.h"
#include "StyledComboBox.h"
#include "TiltShiftCorrection.h"
#include "TiltShiftItemGroup.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QEvent>
#include <QtCore/QMap>
#include <QtCore/QVariant>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>

namespace {
// The key names this correction to the host, both in activity reports and when the current
// correction is compared with it.
const QString kKey = QStringLiteral("TiltShift");
const QString kIdleIcon = QStringLiteral(":/icons/tiltshift/tilshift_idle.svg");
const QString kSelectedIcon = QStringLiteral(":/icons/tiltshift/tilshift_selected.svg");
// These names are the keys of the saved map. If one is changed, states saved under the former name
// no longer restore that control.
const QString kToolEntry = QStringLiteral("ui.tiltshiftTool");
const QString kBlurEntry = QStringLiteral("ui.tiltShiftBlurSymmetric");
const QString kPosEntry = QStringLiteral("ui.tiltShiftPosSymmetric");
const QString kShapeEntry = QStringLiteral("ui.cbBlurShape");

QString checkedText(bool checked)
{
    return checked ? QStringLiteral("checked") : QStringLiteral("unchecked");
}

// Sets the button without running the slots on toggled(). The former blocking state is put back
// rather than cleared, so a caller that had already blocked the button keeps it blocked.
void setCheckedSilently(QAbstractButton *button, bool checked)
{
    const bool blocked = button->blockSignals(true);
    button->setChecked(checked);
    button->blockSignals(blocked);
}

QPixmap swatch(const QColor &colour)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(colour);
    return pixmap;
}
} // namespace

CTiltShiftSettings::CTiltShiftSettings(CTiltShiftCorrection *module, QWidget *parent)
    : CBaseCorrectionSettings(module ? module->correctionModuleHost() : nullptr, kKey, parent),
      m_module(module)
{
    qRegisterMetaType<CCEDualString>("CCEDualString");
    setObjectName(QStringLiteral("TiltShiftSettings"));
    resize(303, 137);
    setProperty("ShowHideController", false);
    setProperty("GUID", QStringLiteral("{26BE436B-895A-4227-9F6D-2809330FD888}"));

    auto *vertical = new QVBoxLayout(this);
    vertical->setObjectName(QStringLiteral("verticalLayout_2"));
    vertical->setSpacing(0);
    vertical->setContentsMargins(19, 0, 0, 0);

    auto *toolRow = new QHBoxLayout();
    toolRow->setObjectName(QStringLiteral("horizontalLayout"));
    toolRow->setSpacing(0);
    m_tiltshiftTool = new CHiDpiPaletteToolButton(this);
    m_tiltshiftTool->setObjectName(QStringLiteral("tiltshiftTool"));
    m_tiltshiftTool->setFixedSize(40, 28);
    m_tiltshiftTool->setCheckable(true);
    m_tiltshiftTool->setIconSize(QSize(24, 24));
    toolRow->addWidget(m_tiltshiftTool);
    toolRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    vertical->addLayout(toolRow);
    vertical->addItem(new QSpacerItem(20, 14, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto *shapeRow = new QHBoxLayout();
    shapeRow->setObjectName(QStringLiteral("blurShapeLayout"));
    shapeRow->setSpacing(0);
    m_lbBlurShape = new QLabel(this);
    m_lbBlurShape->setObjectName(QStringLiteral("lbBlurShape"));
    m_lbBlurShape->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    shapeRow->addWidget(m_lbBlurShape);
    shapeRow->addItem(new QSpacerItem(8, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_cbBlurShape = new CStyledComboBox(this);
    m_cbBlurShape->setObjectName(QStringLiteral("cbBlurShape"));
    // Equal minimum and maximum widths fix the width at 187; 16777215 is Qt's QWIDGETSIZE_MAX,
    // which leaves the height unlimited.
    m_cbBlurShape->setMinimumSize(187, 0);
    m_cbBlurShape->setMaximumSize(187, 16777215);
    m_cbBlurShape->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_cbBlurShape->setFocusPolicy(Qt::WheelFocus);
    m_cbBlurShape->setProperty("GUID", QStringLiteral("{F9F26DB3-4A58-4831-95B0-F66F1A4FF9FD}"));
    m_cbBlurShape->setProperty("settingsFocusNumber", QStringLiteral("28"));
    shapeRow->addWidget(m_cbBlurShape, 1);
    vertical->addLayout(shapeRow);
    vertical->addItem(new QSpacerItem(20, 14, QSizePolicy::Minimum, QSizePolicy::Fixed));

    auto *grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setHorizontalSpacing(20);
    m_tiltShiftPosSymmetric = new QCheckBox(this);
    m_tiltShiftPosSymmetric->setObjectName(QStringLiteral("tiltShiftPosSymmetric"));
    m_tiltShiftPosSymmetric->setFocusPolicy(Qt::NoFocus);
    m_tiltShiftPosSymmetric->setChecked(true);
    m_tiltShiftPosSymmetric->setProperty("GUID", QStringLiteral("{BECD8CFC-F40B-4151-BF4D-985B099BB6B6}"));
    grid->addWidget(m_tiltShiftPosSymmetric, 0, 0);
    m_tiltShiftBlurSymmetric = new QCheckBox(this);
    m_tiltShiftBlurSymmetric->setObjectName(QStringLiteral("tiltShiftBlurSymmetric"));
    m_tiltShiftBlurSymmetric->setFocusPolicy(Qt::NoFocus);
    m_tiltShiftBlurSymmetric->setProperty("GUID", QStringLiteral("{3D550361-2D29-414F-BF58-215195E46E89}"));
    grid->addWidget(m_tiltShiftBlurSymmetric, 0, 1);
    vertical->addLayout(grid);

    m_additional = new QWidget(this);
    m_additional->setObjectName(QStringLiteral("widget"));
    auto *additionalLayout = new QVBoxLayout(m_additional);
    additionalLayout->setObjectName(QStringLiteral("verticalLayout"));
    additionalLayout->setSpacing(0);
    additionalLayout->setContentsMargins(0, 0, 0, 6);
    additionalLayout->addItem(new QSpacerItem(0, 9, QSizePolicy::Minimum, QSizePolicy::Fixed));
    vertical->addWidget(m_additional);
    m_line = new QFrame(this);
    m_line->setObjectName(QStringLiteral("line"));
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Plain);
    m_line->setLineWidth(1);
    vertical->addWidget(m_line);
    // The expanding spacer takes the spare height, which keeps the rows above packed at the top.
    vertical->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // The list is filled and its first choice made before the connections below, so building the
    // panel creates no undo command.
    retranslateUi();
    fillBlurShapes();
    selectBlurShape(kCEDefaultTiltShiftBlurShapeID, false);

    connect(m_cbBlurShape, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onBlurShapeChanged(m_cbBlurShape->itemText(index)); });
    // Slots run in the order they were connected: the panel reports the activity and emits the
    // undo command before the module's slot is called. The same holds for the two symmetry boxes
    // below.
    connect(m_tiltshiftTool, &QAbstractButton::toggled, this, &CTiltShiftSettings::onActivateTiltshiftTool);
    // Connections made with SIGNAL and SLOT are matched by name at run time, so renaming the
    // module's slot still compiles and fails with no more than a warning.
    if (m_module)
        connect(m_tiltshiftTool, SIGNAL(toggled(bool)), m_module, SLOT(onActivateTiltshiftTool(bool)));
    // Set before its connection, so that checking the box here does not switch the tool on.
    m_tiltShiftBlurSymmetric->setChecked(true);
    connect(m_tiltShiftBlurSymmetric, &QAbstractButton::toggled, this, &CTiltShiftSettings::onBlurSymmetricityChanged);
    if (m_module)
        connect(m_tiltShiftBlurSymmetric, SIGNAL(toggled(bool)), m_module, SLOT(onShowTiltShiftTool()));
    m_tiltShiftPosSymmetric->setChecked(true);
    connect(m_tiltShiftPosSymmetric, &QAbstractButton::toggled, this, &CTiltShiftSettings::onPosSymmetricitychanged);
    if (m_module)
        connect(m_tiltShiftPosSymmetric, SIGNAL(toggled(bool)), m_module, SLOT(onShowTiltShiftTool()));

    // The slots are connected by now, but the reset works with blocked signals. With a module it
    // also moves the blur shape to entry 0, whatever was selected above.
    resetControls();
    m_tiltshiftTool->setNormalIconFilePath(kIdleIcon, kSelectedIcon, QSize(24, 24));
}

CTiltShiftSettings::~CTiltShiftSettings() = default;

void CTiltShiftSettings::retranslateUi()
{
    setWindowTitle(QString());
    // The translation context is written out here, so these texts must be filed under exactly this
    // name.
    m_lbBlurShape->setText(QCoreApplication::translate("TiltShiftSettings", "Blur shape"));
    m_tiltShiftPosSymmetric->setText(QCoreApplication::translate("TiltShiftSettings", "Symmetric position"));
    m_tiltShiftBlurSymmetric->setText(QCoreApplication::translate("TiltShiftSettings", "Symmetric blur"));
}

// Texts are translated, while the item data carries the key that does not depend on the language.
// clear() moves the index to -1 and the first added item moves it to 0, and both would emit a
// change. Callers therefore block the signals or, as in the constructor, call this before
// connecting. The order of the entries matters too, because the saved state stores the index.
void CTiltShiftSettings::fillBlurShapes()
{
    m_cbBlurShape->clear();
    const QList<QPair<const char *, CCEDualString>> shapes = {
        {QT_TR_NOOP("Circular"), kCECircular_medium},   {QT_TR_NOOP("Circular soft"), kCECircular_soft},
        {QT_TR_NOOP("Circular sharp"), kCECircular_sharp}, {QT_TR_NOOP("6 Blades"), kCE6_Blades},
        {QT_TR_NOOP("8 Blades"), kCE8_Blades},          {QT_TR_NOOP("9 Blades"), kCE9_Blades},
    };
    for (const auto &shape : shapes)
        m_cbBlurShape->addItem(tr(shape.first), QVariant::fromValue(shape.second));
}

// An empty key or one not in the list leaves the selection as it is, and choosing the current
// entry again emits nothing. With notify set, a real change goes through onBlurShapeChanged() and
// so creates an undo command.
void CTiltShiftSettings::selectBlurShape(const CCEDualString &key, bool notify)
{
    if (key.toQString().isEmpty() || m_cbBlurShape->count() == 0)
        return;
    for (int i = 0; i < m_cbBlurShape->count(); ++i) {
        if (m_cbBlurShape->itemData(i, Qt::UserRole).value<CCEDualString>() != key)
            continue;
        if (i != m_cbBlurShape->currentIndex()) {
            // With notify set this lifts a block that the caller may have placed, for the length
            // of the change; the former state comes back afterwards.
            const bool blocked = m_cbBlurShape->blockSignals(!notify);
            m_cbBlurShape->setCurrentIndex(i);
            m_cbBlurShape->blockSignals(blocked);
        }
        return;
    }
}

// With no entry selected the data is an invalid QVariant, and the result is a default-constructed
// key.
CCEDualString CTiltShiftSettings::currentBlurShape() const
{
    return m_cbBlurShape->currentData(Qt::UserRole).value<CCEDualString>();
}

void CTiltShiftSettings::activity(const QString &name)
{
    if (ICorrectionModuleHost *host = correctionModuleHost())
        host->processUserActionAndNotify(kKey, name, QString());
}

void CTiltShiftSettings::onShowAdditionalOptions(bool) {}

bool CTiltShiftSettings::isAdditionalOptionsShown() const
{
    return m_additional->isVisible() && m_line->isVisible();
}

// Not silent: a value that differs from the box runs the same slots as a click, which switch the
// tool on and emit an undo command. An equal value does nothing.
void CTiltShiftSettings::setPosSymmetric(bool symmetric)
{
    m_tiltShiftPosSymmetric->setChecked(symmetric);
}

void CTiltShiftSettings::setBlurSymmetric(bool symmetric)
{
    m_tiltShiftBlurSymmetric->setChecked(symmetric);
}

void CTiltShiftSettings::onActivateTiltshiftTool(bool checked)
{
    ICorrectionModuleHost *host = correctionModuleHost();
    IProcessEngine *engine = host ? host->processEngine() : nullptr;
    // Without a loaded picture the button drops back to unchecked. This is done silently, as a
    // second toggled() would enter this slot again.
    if (!engine || !engine->isPictureLoaded()) {
        setCheckedSilently(m_tiltshiftTool, false);
        return;
    }
    if (checked) {
        activity(UserActivity::specificCorrectionActivated());
        emit onCreateUndoCommand(tr("Tiltshift correction is activated"));
    } else {
        activity(UserActivity::correctionCancel());
        emit onCreateUndoCommand(tr("Tiltshift correction is applied"));
    }
}

void CTiltShiftSettings::onBlurSymmetricityChanged(bool checked)
{
    // Touching the option switches the tool on. If it was off, its own slot runs inside this call,
    // so the undo command for the activation comes before the one for the symmetry.
    m_tiltshiftTool->setChecked(true);
    if (m_module && m_module->itemGroup())
        m_module->itemGroup()->setBlurSymmetric(checked);
    activity(UserActivity::additionalControlTouched());
    emit onCreateUndoCommand(tr("Tiltshift blur symmetric %1").arg(checkedText(checked)));
}

void CTiltShiftSettings::onPosSymmetricitychanged(bool checked)
{
    m_tiltshiftTool->setChecked(true);
    CTiltShiftItemGroup *group = m_module ? m_module->itemGroup() : nullptr;
    // The group is laid out again when its record really differs; the activity and the undo
    // command below go out in either case.
    if (group && group->m_params.posSymmetric != checked) {
        group->m_params.posSymmetric = checked;
        group->applyPositionSymmetry();
    }
    activity(UserActivity::additionalControlTouched());
    emit onCreateUndoCommand(tr("Tiltshift pos symmetric %1").arg(checkedText(checked)));
}

// Just announces the change. The shape itself stays in the combo box, where currentBlurShape()
// reads it. The label is empty when the index has gone to -1.
void CTiltShiftSettings::onBlurShapeChanged(QString label)
{
    if (label.isEmpty())
        ASSERT(!label.isEmpty());
    activity(UserActivity::additionalControlTouched());
    emit onCreateUndoCommand(tr("Tiltshift blur shape %1").arg(label));
}

// Puts the controls back to their defaults with signals blocked, so no undo command is created.
// The lines here do not touch the group's record. Without a module the method ends after hiding
// the extra area, and the checks and the shape stay as they were.
void CTiltShiftSettings::resetControls()
{
    CBaseCorrectionSettings::resetControls();
    m_additional->hide();
    m_line->hide();
    if (!m_module)
        return;
    ICorrectionModuleHost *host = correctionModuleHost();
    // The cast takes the module's interface base, so both pointers refer to the same subobject
    // when they are compared.
    const bool current = host
        && host->currentModule() == static_cast<ICorrectionModuleInterface *>(m_module);
    setCheckedSilently(m_tiltshiftTool, current);
    setCheckedSilently(m_tiltShiftPosSymmetric, true);
    setCheckedSilently(m_tiltShiftBlurSymmetric, true);
    const bool blocked = m_cbBlurShape->blockSignals(true);
    m_cbBlurShape->setCurrentIndex(0);
    m_cbBlurShape->blockSignals(blocked);
}

void CTiltShiftSettings::modulesStateWasChanged()
{
    // The button shows the host's state: a tool handed over to closes the
    // previous one first, which passes through a state without a tool.
    ICorrectionModuleHost *host = correctionModuleHost();
    // Silent, because toggled() would run the activation slots again for a state the host has
    // already reached.
    setCheckedSilently(m_tiltshiftTool,
                       host && host->currentCorrectionId() == kKey && host->isModuleEnabled(kKey));
}

void CTiltShiftSettings::changeEvent(QEvent *event)
{
    CBaseCorrectionSettings::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    retranslateUi();
    // The list has to be rebuilt for the new texts, and the index finds the same shape again
    // because the order is fixed. With "6 Blades" chosen it goes from 3 to -1, to 0 with the first
    // added entry, and back to 3. Unblocked, these steps would each record an undo command.
    const int index = m_cbBlurShape->currentIndex();
    const bool blocked = m_cbBlurShape->blockSignals(true);
    fillBlurShapes();
    m_cbBlurShape->setCurrentIndex(index);
    m_cbBlurShape->blockSignals(blocked);
    if (m_cbBlurShape->currentIndex() == -1)
        ASSERT(m_cbBlurShape->currentIndex() != -1);
}

// Stores three booleans and the index of the blur shape. As the index is what is kept, inserting
// or reordering shapes in fillBlurShapes() changes the meaning of states already saved.
QByteArray CTiltShiftSettings::serializeOwnState()
{
    QMap<QString, QVariant> map;
    map.insert(kToolEntry, m_tiltshiftTool->isChecked());
    map.insert(kBlurEntry, m_tiltShiftBlurSymmetric->isChecked());
    map.insert(kPosEntry, m_tiltShiftPosSymmetric->isChecked());
    map.insert(kShapeEntry, m_cbBlurShape->currentIndex());
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream version is pinned so that the bytes do not vary with the Qt version in use;
    // deserializeOwnState() must set the same one.
    stream.setVersion(QDataStream::Qt_5_7);
    stream << map;
    return bytes;
}

// Restores the controls silently, since a restore must not record new undo commands. An entry
// missing from the map leaves its control unchanged.
void CTiltShiftSettings::deserializeOwnState(const QByteArray &state, bool, const QString &)
{
    QMap<QString, QVariant> map;
    QDataStream stream(state);
    stream.setVersion(QDataStream::Qt_5_7);
    stream >> map;
    // Empty or cut-off data ends here, before any control has been changed.
    if (stream.status() != QDataStream::Ok)
        return;
    if (map.contains(kToolEntry))
        setCheckedSilently(m_tiltshiftTool, map.value(kToolEntry).toBool());
    // With signals blocked the toggled() slots do not run, so the group is brought up to date
    // directly, next to each check box.
    CTiltShiftItemGroup *group = m_module ? m_module->itemGroup() : nullptr;
    if (map.contains(kBlurEntry)) {
        const bool on = map.value(kBlurEntry).toBool();
        if (group)
            group->setBlurSymmetric(on);
        setCheckedSilently(m_tiltShiftBlurSymmetric, on);
    }
    if (map.contains(kPosEntry)) {
        const bool on = map.value(kPosEntry).toBool();
        if (group && group->m_params.posSymmetric != on) {
            group->m_params.posSymmetric = on;
            group->applyPositionSymmetry();
        }
        setCheckedSilently(m_tiltShiftPosSymmetric, on);
    }
    if (map.contains(kShapeEntry)) {
        const bool blocked = m_cbBlurShape->blockSignals(true);
        // An index outside the list, such as 9 with six shapes, leaves the combo box with no
        // selection (-1).
        m_cbBlurShape->setCurrentIndex(map.value(kShapeEntry).toInt());
        m_cbBlurShape->blockSignals(blocked);
        if (m_cbBlurShape->currentIndex() == -1)
            ASSERT(m_cbBlurShape->currentIndex() != -1);
    }
}

// ---- tool pane ----------------------------------------------------------------

TiltShiftToolPane::TiltShiftToolPane(QWidget *parent, ICorrectionModuleHost *host, const QString &correctionId)
    : CBaseCorrectionToolPane(parent, host, correctionId)
{
    // A name that has already been set is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TiltShiftToolPane"));
    resize(717, 48);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Raised);
    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(3, 0, 18, 0);
    m_correctionIcon = new OrvaneUtils::CIconViewer(this);
    m_correctionIcon->setObjectName(QStringLiteral("correctionIcon"));
    m_correctionIcon->setFixedSize(24, 24);
    layout->addWidget(m_correctionIcon);
    layout->addItem(new QSpacerItem(13, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto *vline = new QFrame(this);
    vline->setObjectName(QStringLiteral("verticalLine"));
    vline->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    vline->setFrameShape(QFrame::VLine);
    vline->setFrameShadow(QFrame::Sunken);
    layout->addWidget(vline);
    layout->addItem(new QSpacerItem(17, 20, QSizePolicy::Preferred, QSizePolicy::Minimum));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label_2"));
    layout->addWidget(m_label);
    layout->addItem(new QSpacerItem(14, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_colorPicker = new QLabel(this);
    m_colorPicker->setObjectName(QStringLiteral("colorPicker"));
    m_colorPicker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_colorPicker->setFixedSize(20, 20);
    layout->addWidget(m_colorPicker);
    layout->addItem(new QSpacerItem(100, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_resetButton = new QPushButton(this);
    m_resetButton->setObjectName(QStringLiteral("resetButton"));
    m_resetButton->setFixedSize(130, 32);
    layout->addWidget(m_resetButton);
    layout->addItem(new QSpacerItem(9, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_applyButton = new QPushButton(this);
    m_applyButton->setObjectName(QStringLiteral("applyButton"));
    m_applyButton->setFixedSize(130, 32);
    layout->addWidget(m_applyButton);
    retranslateUi();
    connect(m_applyButton, &QPushButton::clicked, this, &TiltShiftToolPane::apply);
    connect(m_resetButton, &QPushButton::clicked, this, &TiltShiftToolPane::reset);
    // A QLabel has no clicked signal, so presses on the swatch are caught by eventFilter().
    m_colorPicker->installEventFilter(this);
}

TiltShiftToolPane::~TiltShiftToolPane() = default;

void TiltShiftToolPane::retranslateUi()
{
    setWindowTitle(QString());
    m_label->setText(tr("Line Color"));
    m_colorPicker->setToolTip(tr("Line Color"));
    m_resetButton->setText(tr("Reset"));
    m_applyButton->setText(tr("Apply"));
}

// Updates the stored colour and the swatch without emitting onColorChanged(), so a colour set from
// outside is not reported back. The swatch stays blank until the first call.
void TiltShiftToolPane::setColor(const QColor &colour)
{
    m_color = colour;
    m_colorPicker->setPixmap(swatch(colour));
}

void TiltShiftToolPane::selectToolColor(QColor currentColor)
{
    // exec() runs its own event loop and returns when the dialog closes. Cancelling leaves the
    // colour alone and emits nothing.
    QColorDialog dialog(currentColor, this);
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QColor chosen = dialog.selectedColor();
    if (!chosen.isValid())
        return;
    // The pane is updated before the signal goes out, so a receiver finds the new colour already
    // stored. Accepting the former colour emits as well, since the two are not compared.
    setColor(chosen);
    emit onColorChanged(chosen);
}

bool TiltShiftToolPane::eventFilter(QObject *watched, QEvent *event)
{
    // The button is not checked, so a press with any mouse button opens the dialog. Returning true
    // ends the event here, and the label does not get it.
    if (watched == m_colorPicker && event->type() == QEvent::MouseButtonPress) {
        selectToolColor(m_color);
        return true;
    }
    return CBaseCorrectionToolPane::eventFilter(watched, event);
}

void TiltShiftToolPane::changeEvent(QEvent *event)
{
    CBaseCorrectionToolPane::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
}
