/*
 * Keeps the lens-distortion state, an on/off flag, a mode and a manual shape, and turns it into
 * two engine parameters. Calls that change the mode or shape store the new value first and then
 * run applyToEngine, which works out both keys again from the stored fields. Restoring differs: an
 * accepted mode is only stored, while a refused one clears the engine. A reset also emits
 * resetModuleUI, through which the settings pane created here follows the module.
 */
#include "CDistortionCorrection.h"

#include "ApplicationTypes.h"
#include "CAFModulesManager.h"
#include "CDistortionSettings.h"
#include "CEParameterKeys.h"
#include "CorrectionModeNames.h"
#include "DistortionOutsideWidget.h"
#include "CorrectionStateMap.h"
#include "IApplicationInterface.h"
#include "ICorrectionModuleHost.h"
#include "IProcessEngine.h"
#include "Log.h"
#include "Singleton.h"

#include <OrvaneFramework/Value.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QMap>
#include <QtCore/QVariant>

namespace {

// These strings are the keys of the saved map. deserialize skips a key it does not find, so after
// a rename the states saved earlier would silently lose that value.
const QString kBaseCorrection = QStringLiteral("baseCorrection");
const QString kSelectedType = QStringLiteral("selectedDistortionType");
const QString kSelectedMode = QStringLiteral("selectedDistortionMode");

bool hasLoadedCalibrationModule()
{
    return Singleton<CAFModulesManager>::instance().loadedCalibrationModule() != nullptr;
}

} // namespace

CDistortionCorrection::CDistortionCorrection() : CBaseCorrectionModule(0) {}

CDistortionCorrection::~CDistortionCorrection() = default;

QByteArray CDistortionCorrection::serialize()
{
    QMap<QString, QVariant> map;
    map.insert(kBaseCorrection, serializeBaseState());
    map.insert(kSelectedType, m_selectedDistortionType);
    map.insert(kSelectedMode, m_selectedDistortionMode);
    return CorrectionState::writeMap(map);
}

void CDistortionCorrection::deserialize(const QByteArray &state, bool, const QString &)
{
    QMap<QString, QVariant> map;
    if (!CorrectionState::readMap(state, map)) {
        if (!state.isEmpty())
            ORVANE_NAMESPACE::logError(QStringLiteral("Distortion: damaged state ignored"));
        return;
    }
    if (map.contains(kBaseCorrection))
        deserializeBaseState(map.value(kBaseCorrection).toByteArray());
    // Stored without a range check; applyToEngine tests the number before it uses it as an array
    // index.
    if (map.contains(kSelectedType))
        m_selectedDistortionType = map.value(kSelectedType).toInt();
    if (map.contains(kSelectedMode)) {
        const int mode = map.value(kSelectedMode).toInt();
        // For example, 1 and 2 pass at once, 0 passes while a calibration module is loaded, and 7
        // goes to the else branch.
        const bool accepted = mode == Manual || mode == None || (mode == Auto && hasLoadedCalibrationModule());
        if (accepted) {
            // The engine's own state comes back with it.
            m_selectedDistortionMode = mode;
        } else {
            ASSERT(false);
            m_selectedDistortionMode = None;
            applyToEngine();
        }
    }
}

QString CDistortionCorrection::key() const
{
    return OrvaneUtils::g_distortionId;
}

void CDistortionCorrection::attachToHost(ICorrectionModuleHost *) {}

QWidget *CDistortionCorrection::createToolPane(QWidget *)
{
    return nullptr;
}

COutsidePanelWidget *CDistortionCorrection::createOutsidePanelWidget(QWidget *parent)
{
    return new DistortionOutsideWidget(parent);
}

void CDistortionCorrection::updateToolPaneIcon() {}

void CDistortionCorrection::applyToEngine()
{
    // Without a host or an engine nothing is written; the fields keep the state for a later call.
    IProcessEngine *engine = m_host ? m_host->processEngine() : nullptr;
    if (!engine)
        return;
    // The cast tests both ends of the range at once: Auto (0) and Manual (1) pass, None (2) fails,
    // and -1 becomes a huge unsigned number and fails too.
    if (m_isEnabled && static_cast<unsigned>(m_selectedDistortionMode) <= Manual) {
        Orvane::Dictionary parameters;
        parameters.SetValueForKey(kCEDistortionActive.toStdString(), Orvane::Value(true));
        if (m_selectedDistortionMode == Auto) {
            parameters.SetValueForKey(kCEDistortionType.toStdString(), Orvane::Value(kCEAuto.toStdString()));
        } else {
            // Indexed by ManualDistortionType, so the order must follow that enum: type 1 picks
            // pincushion.
            static const CCEDualString *const kTypes[] = {&kCEBarrel, &kCEPincushion, &kCEFisheye};
            if (m_selectedDistortionType >= Barrel && m_selectedDistortionType <= FishEye) {
                parameters.SetValueForKey(kCEDistortionType.toStdString(),
                                          Orvane::Value(kTypes[m_selectedDistortionType]->toStdString()));
            } else {
                ASSERT_X(false, QStringLiteral("Invalid distortion type value"));
                // Keeping the engine's keys would leave an earlier distortion
                // (even "Auto") on while the pane shows manual.
                engine->removeCEProperty(kCEDistortionActive);
                engine->removeCEProperty(kCEDistortionType);
                return;
            }
        }
        engine->addCEDictionaryParameters(parameters);
        return;
    }
    engine->removeCEProperty(kCEDistortionActive);
    engine->removeCEProperty(kCEDistortionType);
}

void CDistortionCorrection::setEnabled(bool enabled, const QStringList &)
{
    m_isEnabled = enabled;
    if (!enabled) {
        // Switching off forgets the mode but keeps the shape. A later setEnabled(true) alone
        // therefore leaves the engine without the two keys until a mode is set again.
        m_selectedDistortionMode = None;
        if (IApplicationInterface *application = applicationInterface()) {
            if (IProcessEngine *engine = application->processEngine())
                engine->setCalibrationModule(nullptr);
        }
    }
    applyToEngine();
}

// An unknown argument leaves the mode as it is and applies it again. While the module is disabled
// the mode is stored, but the engine keys stay removed.
void CDistortionCorrection::activateSpecificCorrection(const QString &argument)
{
    if (argument == ::DistortionMode::autoDistortion())
        m_selectedDistortionMode = Auto;
    else if (argument == ::DistortionMode::manualDistortion())
        m_selectedDistortionMode = Manual;
    else
        ASSERT(false);
    applyToEngine();
}

void CDistortionCorrection::additionalControlTouched(const QString &argument)
{
    if (argument == ::DistortionMode::barrel())
        m_selectedDistortionType = Barrel;
    else if (argument == ::DistortionMode::pincushion())
        m_selectedDistortionType = Pincushion;
    else if (argument == ::DistortionMode::fishEye())
        m_selectedDistortionType = FishEye;
    else if (argument != CorrectionControl::slider())
        ASSERT(false);
    applyToEngine();
}

void CDistortionCorrection::resetForNewImage()
{
    // The flag has to span the whole reset: resetModule emits resetModuleUI, and the pane's slot
    // reads the flag during that emit to tell a new image from a reset by the user.
    m_resettingForNewImage = true;
    resetModule(true);
    m_resettingForNewImage = false;
    CBaseCorrectionModule::resetForNewImage();
}

void CDistortionCorrection::resetModule(bool)
{
    m_selectedDistortionType = Barrel;
    m_selectedDistortionMode = None;
    // The engine is updated before the pane is told, because the pane's handler may open a dialog
    // and should find the mode already at None.
    applyToEngine();
    emit resetModuleUI();
}

void CDistortionCorrection::resetCorrection() {}

void CDistortionCorrection::applyCorrection(bool *applied)
{
    if (applied)
        *applied = false;
    // The shape is kept, so the next manual activation starts from it.
    m_selectedDistortionMode = None;
    applyToEngine();
}

QWidget *CDistortionCorrection::createSettingsWidget(QWidget *parent)
{
    auto *pane = new CDistortionSettings(this, parent);
    connect(this, &CDistortionCorrection::resetModuleUI, pane, &CDistortionSettings::moduleReseted);
    return pane;
}

QString CDistortionCorrection::title() const
{
    return QCoreApplication::translate("CDistortionCorrection", "DISTORTION");
}

bool CDistortionCorrection::isCancelable() const
{
    return false;
}
