/*
 * Keeps the perspective correction in step between the module's own fields, the items the user
 * drags on the scene and the engine's parameters. Points are stored normalised to the initial
 * picture, and scene positions are derived from them again whenever the engine's output transform
 * changes. Choosing a tool converts the points, makes the tool current and sends the stored set; a
 * drag travels the other way, from the items into the stored set and then to the engine, at once
 * or on preview. A deferred restore waits for the next output transform or processing error, and
 * any newer restore, reset or drag cancels it.
 */
#include "CKeystoningCorrection.h"

#include "CorrectionStateMap.h"

#include "ApplicationTypes.h"
#include "CBaseCorrectionLineResourceHolder.h"
#include "CBaseGraphicsView.h"
#include "CCorrectionItems.h"
#include "CEParameterKeys.h"
#include "CEdge.h"
#include "CEutilsPoints.h"
#include "CKeystoningSettings.h"
#include "CKeystoningToolPane.h"
#include "CKeystoningToolsDelayShow.h"
#include "CRectangleNode.h"
#include "CUndoController.h"
#include "CustomUndoCommands.h"
#include "Ckeystoning8PointsItems.h"
#include "ICorrectionModuleHost.h"
#include "IProcessEngine.h"
#include "KeystoningParameters.h"
#include "Log.h"
#include "Settings.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QDataStream>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>

using namespace Keystoning;
using ORVANE_NAMESPACE::g_horizonId;
using ORVANE_NAMESPACE::g_keystoningId;

namespace {

const QString kItemPrefix = QStringLiteral("AfterKeystoning");

// These names are the keys of the serialized map. A renamed key would make older states lose that
// value without an error, because the restoring code skips absent keys.
const QString kBaseCorrection = QStringLiteral("baseCorrection");
const QString kCorrectionMode = QStringLiteral("keystoningCorrectionMode");
const QString kHvRatio = QStringLiteral("keystoningHVRatio");
const QString kIntensity = QStringLiteral("keystoningIntensity");
const QString kIsFirstActivation = QStringLiteral("isFirstActivation");
const QString kToolInUse = QStringLiteral("toolInUse");

const char *const kVerticalLineColorKey = "KC_SETTINGS_KEY_VERTICAL_LINE_COLOR";
const char *const kDefaultVerticalLineColor = "#0096ff";

// The slider values the engine neutralises keystoning with, and that an
// absent key stands for.
constexpr int kDefaultUpDown = 0;
constexpr int kDefaultLeftRight = 0;
constexpr int kDefaultHvRatio = 0;
constexpr int kDefaultIntensity = 100;

QColor loadVerticalLineColor()
{
    QColor colour;
    colour.setNamedColor(ORVANE_NAMESPACE::CSettings()
                             .value(QLatin1String(kVerticalLineColorKey), QLatin1String(kDefaultVerticalLineColor))
                             .toString());
    // The default given to value() covers only a missing setting. A stored text that is no colour
    // name yields an invalid QColor, which is caught here.
    return colour.isValid() ? colour : QColor(QLatin1String(kDefaultVerticalLineColor));
}

int intOrDefault(const Orvane::Dictionary &dictionary, const CCEDualString &key, int defaultValue)
{
    if (!dictionary.HasValueForKey(key.toStdString()))
        return defaultValue;
    bool ok = false;
    const int value = dictionary.GetValueForKey(key.toStdString()).AsInt(&ok);
    // A value that does not convert to an integer is treated like an absent key.
    return ok ? value : defaultValue;
}

void tintLine(CEdge *edge, const QColor &colour)
{
    // Edges may be null, so callers can pass the members of an item set without checking each one.
    if (!edge)
        return;
    edge->m_lineResources.setColor(colour);
    edge->update();
}

QVector<QPointF> defaultFourPoints()
{
    CEutils::ensureDefaultKeystoningPoints();
    return CEutils::valueArrayToPoints(CEutils::defaultQuadPointsCounterClockwise());
}

QVector<QPointF> defaultEightPoints()
{
    CEutils::ensureDefaultKeystoningPoints();
    return CEutils::valueArrayToPoints(CEutils::defaultEightPoints());
}

} // namespace

CKeystoningCorrection::CKeystoningCorrection(CCorrectionItems *items) : CBaseKeystoningCorrection(3, items)
{
    // The map is an argument of this class's signals. Registering it under this name lets
    // string-based and queued connections carry it.
    qRegisterMetaType<QMap<QString, QVariant>>("QMap<QString,QVariant>");
}

CKeystoningCorrection::~CKeystoningCorrection() = default;

IProcessEngine *CKeystoningCorrection::engine() const
{
    // Null as long as there is no host, so callers have to check the result.
    return m_host ? m_host->processEngine() : nullptr;
}

// ---- state ----

QByteArray CKeystoningCorrection::serialize()
{
    // While the correction is on, the sliders' values are the engine's (the
    // pane writes them there); the module keeps its own only for when it is
    // off, so a state taken now says what the engine says.
    if (m_isEnabled)
        readSlidersFromEngine();
    QMap<QString, QVariant> map;
    map.insert(kBaseCorrection, serializeBaseState());
    map.insert(kCorrectionMode, m_keystoningCorrectionMode);
    // The two tilt sliders are stored under the engine's key names, ratio and intensity under this
    // file's own. restoreSerializedState() has to read the same mixture.
    map.insert(kCEKeystoningUpDown.toQString(), m_upDown);
    map.insert(kCEKeystoningLeftRight.toQString(), m_leftRight);
    map.insert(kHvRatio, m_hvRatio);
    map.insert(kIntensity, m_intensity);
    map.insert(kIsFirstActivation, m_isFirstActivation);
    map.insert(kToolInUse, m_toolInUse);
    // Has to come before the map is streamed below, as does the call after it: anything added to
    // the map later would not reach the bytes.
    emit serializeToolPaneData(map);
    serializeSceneItems(map);

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << map;
    return bytes;
}

// Takes the tool and the base state at once even when deferred, while scene items, sliders and
// flags wait for transformOutParamsChanged() or onProcessingError(). A damaged state changes
// nothing.
void CKeystoningCorrection::deserialize(const QByteArray &state, bool deferred, const QString &)
{
    QMap<QString, QVariant> map;
    ASSERT_X_RETURN(CorrectionState::readMap(state, map), QStringLiteral("Damaged keystoning state ignored"));
    if (map.contains(kCorrectionMode))
        m_keystoningCorrectionMode = map.value(kCorrectionMode).toInt();
    if (map.contains(kBaseCorrection))
        deserializeBaseState(map.value(kBaseCorrection).toByteArray());
    if (deferred) {
        // A second deferred state replaces the first; they are not queued.
        m_pendingState = state;
        m_hasPendingState = true;
    } else {
        // An older deferred state would otherwise overwrite this newer one at the next output.
        dropPendingState();
        restoreSerializedState(state);
    }
    updateToolPaneIcon();
}

// Applies a complete saved state. A key missing from the map leaves its field as it is, so a
// partial state can be restored. The callers drop the pending state first, having copied the bytes
// they pass.
void CKeystoningCorrection::restoreSerializedState(const QByteArray &state)
{
    QMap<QString, QVariant> map;
    ASSERT_X_RETURN(CorrectionState::readMap(state, map), QStringLiteral("Damaged keystoning state ignored"));
    // The items come first, so the saved base state and tool, set afterwards, have the last word
    // over anything that placing the items changes.
    deserializeSceneItems(map);
    if (map.contains(kBaseCorrection))
        deserializeBaseState(map.value(kBaseCorrection).toByteArray());
    if (map.contains(kCorrectionMode))
        m_keystoningCorrectionMode = map.value(kCorrectionMode).toInt();
    if (map.contains(kCEKeystoningUpDown.toQString()))
        m_upDown = map.value(kCEKeystoningUpDown.toQString()).toInt();
    if (map.contains(kCEKeystoningLeftRight.toQString()))
        m_leftRight = map.value(kCEKeystoningLeftRight.toQString()).toInt();
    if (map.contains(kHvRatio))
        m_hvRatio = map.value(kHvRatio).toInt();
    if (map.contains(kIntensity))
        m_intensity = map.value(kIntensity).toInt();
    if (map.contains(kIsFirstActivation))
        m_isFirstActivation = map.value(kIsFirstActivation).toBool();
    if (map.contains(kToolInUse))
        m_toolInUse = map.value(kToolInUse).toBool();
    emit deserializeToolPaneData(map);
    emit correctionOrModuleStateIsChanged();
}

// Unlike deserialize(), this never defers, and it takes the slider values from the engine instead
// of from the saved map.
void CKeystoningCorrection::restoreState(const QByteArray &savedState)
{
    QMap<QString, QVariant> map;
    ASSERT_X_RETURN(CorrectionState::readMap(savedState, map), QStringLiteral("Damaged keystoning state ignored"));
    dropPendingState();
    auto restoreToolAndBase = [this, &map]() {
        if (map.contains(kCorrectionMode))
            m_keystoningCorrectionMode = map.value(kCorrectionMode).toInt();
        if (map.contains(kBaseCorrection))
            deserializeBaseState(map.value(kBaseCorrection).toByteArray());
    };
    // Run both before and after the scene items: the items are restored with the saved tool and
    // base state already set, and anything they alter in those is then put back.
    restoreToolAndBase();
    deserializeSceneItems(map);
    restoreToolAndBase();
    if (map.contains(kIsFirstActivation))
        m_isFirstActivation = map.value(kIsFirstActivation).toBool();
    if (map.contains(kToolInUse))
        m_toolInUse = map.value(kToolInUse).toBool();
    // The settings pane writes the sliders' keys straight to the engine.
    readSlidersFromEngine();
    emit deserializeToolPaneData(map);
    emit correctionOrModuleStateIsChanged();
    updateToolPaneIcon();
}

void CKeystoningCorrection::dropPendingState()
{
    // Flag and bytes are cleared together. Whoever still needs the bytes has to copy them before
    // calling this.
    m_hasPendingState = false;
    m_pendingState.clear();
}

void CKeystoningCorrection::readSlidersFromEngine()
{
    // Without an engine the fields keep their last values.
    IProcessEngine *pe = engine();
    if (!pe)
        return;
    const Orvane::Dictionary current = pe->resultDictionary();
    // An absent key means the neutral value, so a field is overwritten even when the engine has no
    // entry for it. With no ratio or intensity set, the fields become 0 and 100.
    m_upDown = intOrDefault(current, kCEKeystoningUpDown, kDefaultUpDown);
    m_leftRight = intOrDefault(current, kCEKeystoningLeftRight, kDefaultLeftRight);
    m_hvRatio = intOrDefault(current, kCEKeystoningHVRatio, kDefaultHvRatio);
    m_intensity = intOrDefault(current, kCEKeystoningBlendingIntensity, kDefaultIntensity);
}

QString CKeystoningCorrection::key() const
{
    return g_keystoningId;
}

QString CKeystoningCorrection::title() const
{
    return tr("PERSPECTIVE");
}

// ---- attaching and panes ----

void CKeystoningCorrection::attachToHost(ICorrectionModuleHost *)
{
    if (IProcessEngine *pe = engine()) {
        if (QObject *object = pe->asQObject()) {
            // These connections are matched by signature text at run time, so renaming a signal or
            // slot breaks them without a compile error. The slot for processingError(int) simply
            // drops the error number.
            connect(object, SIGNAL(transformOutParamsChanged()), this, SLOT(transformOutParamsChanged()));
            connect(object, SIGNAL(processingError(int)), this, SLOT(onProcessingError()));
        }
    }
    QGraphicsItemGroup *group = sceneItemGroup();
    ASSERT(group);
    // The items live in the group provided by the host and are reached through m_afterSceneItems
    // from here on.
    createSceneItems(group, m_afterSceneItems, kItemPrefix);
    m_afterSceneItems->markAllItems();
}

QWidget *CKeystoningCorrection::createToolPane(QWidget *parent)
{
    // Only the manual tools have a pane of their own. For the others the pane made earlier is
    // returned, which may be null.
    if (!isManualTool(m_keystoningCorrectionMode))
        return m_toolPane.data();
    auto *pane = new CKeystoningToolPane(parent, m_host);
    // Has to be set before updateToolPaneColors(), which does nothing without a pane.
    m_toolPane = pane;
    // Page 1 belongs to the eight-point tool and page 0 to the others; setCurrentTool() uses the
    // same rule.
    pane->setToolPage(m_keystoningCorrectionMode == EightPoints ? 1 : 0);
    pane->setToolIcon(toolIcon(m_keystoningCorrectionMode));
    updateToolPaneColors();

    connect(pane, &CKeystoningToolPane::onColorChanged, this, &CKeystoningCorrection::setVertical8ptLinesColor);
    connect(pane, &CKeystoningToolPane::horizontalColorChanged, this, &CKeystoningCorrection::setToolColor);
    connect(this, &CKeystoningCorrection::setPreviewButtonEnabled, pane,
            &CKeystoningToolPane::onSetPreviewButtonEnabled);
    connect(this, &CKeystoningCorrection::setPreviewButtonVisible, pane,
            &CKeystoningToolPane::onSetPreviewButtonVisible);
    connect(this, &CKeystoningCorrection::serializeToolPaneData, pane, &CKeystoningToolPane::onSerializeToolPaneData);
    connect(this, &CKeystoningCorrection::deserializeToolPaneData, pane,
            &CKeystoningToolPane::onDeserializeToolPaneData);
    connect(pane, &CKeystoningToolPane::preview, this, &CKeystoningCorrection::onPreviewClicked);

    // Emitted after the connections above, or the new pane would miss its initial button state.
    emit setPreviewButtonEnabled(false);
    emit setPreviewButtonVisible(true);
    return pane;
}

QWidget *CKeystoningCorrection::createSettingsWidget(QWidget *parent)
{
    auto *pane = new CKeystoningSettings(this, parent);
    connect(this, SIGNAL(resetModuleUI()), pane, SLOT(moduleReseted()));
    connect(this, SIGNAL(correctionOrModuleStateIsChanged()), pane, SLOT(modulesStateWasChanged()));
    return pane;
}

void CKeystoningCorrection::updateToolPaneIcon()
{
    if (!m_toolPane)
        return;
    // toolIcon() accepts only manual and automatic tools, so with no tool chosen the pane keeps
    // the icon it has.
    if (m_keystoningCorrectionMode != NoTool)
        m_toolPane->setToolIcon(toolIcon(m_keystoningCorrectionMode));
    updateToolPaneColors();
}

QIcon CKeystoningCorrection::toolIcon(int tool) const
{
    // Indexed by the tool's value, so the order of the names has to follow the manual tools'
    // values: 4 gives perspective_8points_idle.svg. Entry 0 is null and must not be reached.
    static const char *const kNames[] = {nullptr, "horizontals", "verticals", "4points", "8points"};
    if (isManualTool(tool))
        return QIcon(QStringLiteral(":/icons/perspective/perspective_%1_idle.svg").arg(QLatin1String(kNames[tool])));
    ASSERT(isAutoTool(tool));
    return QIcon();
}

// ---- the module contract ----

void CKeystoningCorrection::setEnabled(bool enabled, const QStringList &reason)
{
    // Repeated calls have to stop here: a second disabling would read the neutral values back from
    // the engine and lose the user's sliders.
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    IProcessEngine *pe = engine();
    if (enabled) {
        // Disabling wrote neutral slider values to the engine, so the remembered ones are put back
        // here.
        if (pe) {
            pe->addCEDictionaryParameters(
                Orvane::Dictionary{{kCEKeystoningActive.toStdString(), Orvane::Value(true)},
                                   {kCEKeystoningUpDown.toStdString(), Orvane::Value(m_upDown)},
                                   {kCEKeystoningLeftRight.toStdString(), Orvane::Value(m_leftRight)},
                                   {kCEKeystoningHVRatio.toStdString(), Orvane::Value(m_hvRatio)},
                                   {kCEKeystoningBlendingIntensity.toStdString(), Orvane::Value(m_intensity)}});
        }
        // The full automatic correction is chosen only when the reason names both this module and
        // the activation. The flag is cleared in either case, so a first enabling for another
        // reason uses up that chance.
        if (m_isFirstActivation) {
            if (reason.contains(g_keystoningId) && reason.contains(QStringLiteral("ModuleActivate")))
                activateSpecificCorrection(toolArgument(AutoFull));
            m_isFirstActivation = false;
        }
        // Sends the stored points or automatic mode of the current tool; with no tool it removes
        // those keys instead.
        sendKeystoningParameters();
        return;
    }

    Orvane::Dictionary off;
    // The horizon correction drives the same perspective stage.
    ICorrectionModuleInterface *horizon = m_host ? m_host->moduleById(g_horizonId) : nullptr;
    // With the horizon correction enabled the active flag is left out of the dictionary, so the
    // stage keeps running for it and only this module's values are neutralised.
    if (!horizon || !horizon->isEnabled())
        off.SetValueForKey(kCEKeystoningActive.toStdString(), Orvane::Value(false));
    // Has to run before the neutral values are written. An up/down of 20 is saved in m_upDown
    // here, the engine then gets 0, and the next enabling sends 20 again.
    readSlidersFromEngine();
    off.SetValueForKey(kCEKeystoningMode.toStdString(), Orvane::Value(std::string()));
    off.SetValueForKey(kCEKeystoningUpDown.toStdString(), Orvane::Value(kDefaultUpDown));
    off.SetValueForKey(kCEKeystoningLeftRight.toStdString(), Orvane::Value(kDefaultLeftRight));
    off.SetValueForKey(kCEKeystoningHVRatio.toStdString(), Orvane::Value(kDefaultHvRatio));
    off.SetValueForKey(kCEKeystoningBlendingIntensity.toStdString(), Orvane::Value(kDefaultIntensity));
    if (pe)
        pe->addCEDictionaryParameters(off);
    hideTools();
}

// Switches to the tool named by the argument. No tool clears the engine's mode and hides the
// items, an automatic tool is taken only if the engine can provide it, and a manual tool starts
// from the points of the tool before it.
void CKeystoningCorrection::activateSpecificCorrection(const QString &argument)
{
    IProcessEngine *pe = engine();
    const int tool = toolFromArgument(argument);
    if (tool == NoTool) {
        m_keystoningCorrectionMode = NoTool;
        if (pe)
            pe->changeCEPropertyString(kCEKeystoningMode, CCEDualString());
        hideTools();
        return;
    }
    if (isAutoTool(tool)) {
        // The index needs the automatic tools to have consecutive values starting at AutoFull. The
        // kinds have to agree with the table in isAutoModeAvailable().
        static const int kKinds[] = {1, 2, 3};
        // If the engine has no such result, the current tool and its parameters stay untouched.
        if (isAutoModeAvailable(kKinds[tool - AutoFull]))
            setCurrentTool(tool);
        return;
    }

    // Done before any of the coordinate conversions below.
    if (pe)
        pe->changePropertyBool(kCECropActive, false);
    // Coming from an automatic tool, the eight points the engine found become the stored set, so
    // manual work starts from the automatic result. If none is available the older set stays.
    if (isAutoTool(m_keystoningCorrectionMode) && pe) {
        bool available = false;
        const QVariant value =
            pe->getAutoValue(autoValueKind(m_keystoningCorrectionMode, pe->currentImageRotation()), &available);
        if (available)
            m_8PointsToolItemsOnBeforeScene = value.value<QVector<QPointF>>();
    }
    // The returned scene positions are kept because convertPointsForTool() needs them when the
    // previous tool was automatic.
    const QVector<QPointF> eightOnScene =
        placeNodesFromNormalizedPoints(pe, m_8PointsToolItemsOnBeforeScene, m_afterSceneItems, InitialToAfter);
    placeNodesFromNormalizedPoints(pe, m_itemsOnBeforeScene, m_afterSceneItems, InitialToAfter);
    // Has to run before setCurrentTool(): the conversion reads the previous tool from
    // m_keystoningCorrectionMode, which that call overwrites.
    convertPointsForTool(tool, eightOnScene);
    showToolItems(tool);
    setCurrentTool(tool);
}

void CKeystoningCorrection::additionalControlTouched(const QString &)
{
    IProcessEngine *pe = engine();
    if (!pe)
        return;
    // The engine's flags are only ever raised here. Clearing the fields in resetModule() merely
    // stops them from being raised again.
    if (m_changedByTool)
        pe->changePropertyBool(kCEKeystoningChangedByTool, true);
    if (m_changedBySlider)
        pe->changePropertyBool(kCEKeystoningChangedBySlider, true);
}

void CKeystoningCorrection::resetForNewImage()
{
    // A restore still waiting for the old picture's output must not land on
    // the new one.
    dropPendingState();
    // Lets the next activation choose the full automatic correction again, as for a newly opened
    // module.
    m_isFirstActivation = true;
    resetModule(true);
    hideTools();
    emit resetForNewImageSignal();
}

void CKeystoningCorrection::setDefaultPointSets()
{
    // Replaces only the stored sets. The nodes on the scene are moved separately, by
    // placeDefaultNodes() or placeNodesFromStoredSets().
    m_itemsOnBeforeScene = defaultFourPoints();
    m_8PointsToolItemsOnBeforeScene = defaultEightPoints();
}

// As the current module it keeps its tool and applies it with default points; otherwise it also
// gives up the tool and takes the mode out of the engine. Sliders and flags are reset in both
// cases.
void CKeystoningCorrection::resetModule(bool resetAll)
{
    dropPendingState();
    m_changedByTool = false;
    m_changedBySlider = false;
    if (m_host && m_host->currentModule() == this) {
        resetCorrection();
    } else {
        placeDefaultNodes();
        setDefaultPointSets();
        // Runs while the old tool is still set, so the engine receives the default points for that
        // tool. Its mode keys are removed only afterwards.
        if (m_isEnabled)
            sendKeystoningParameters();
        m_keystoningCorrectionMode = NoTool;
        if (IProcessEngine *pe = engine()) {
            pe->removeCEProperty(kCEKeystoningMode);
            pe->removeCEProperty(kCEKeystoningAutoMode);
        }
        CKeystoningToolsDelayShow::setItemVisible(this, false, nullptr, true);
        m_toolInUse = false;
    }
    m_hvRatio = kDefaultHvRatio;
    m_upDown = kDefaultUpDown;
    m_leftRight = kDefaultLeftRight;
    m_intensity = kDefaultIntensity;
    // After a partial reset the flag is false, so the next activation does not choose the
    // automatic correction by itself.
    m_isFirstActivation = resetAll;
    emit resetModuleUI();
}

void CKeystoningCorrection::resetCorrection()
{
    placeDefaultNodes();
    // The default sets have to be in place before setCurrentTool(), which may send them to the
    // engine.
    setDefaultPointSets();
    setCurrentTool(m_keystoningCorrectionMode);
    // Moves the nodes once more, now from the normalised default sets through the engine's
    // transform, so that they match what is stored.
    updateAllScenePoints();
}

void CKeystoningCorrection::applyCorrection(bool *applied)
{
    // The result is what the engine reported for the parameters, so sending values it already has
    // need not count as applied. The caller may pass null if it does not want to know.
    const bool sent = sendKeystoningParameters();
    additionalControlTouched(QString());
    hideTools();
    if (applied)
        *applied = sent;
}

// ---- engine parameters ----

int CKeystoningCorrection::engineKeystoningMode(int tool)
{
    // A negative mode means that the engine has no counterpart for the tool.
    const int mode = engineMode(tool);
    ASSERT(mode >= 0);
    return mode;
}

// Builds the engine request from the current tool and the stored point sets, never from the scene
// items, so moved items have to be stored first. Returns whether the engine reported a change;
// setCurrentTool() uses that to decide whether to show the items itself.
bool CKeystoningCorrection::sendKeystoningParameters()
{
    IProcessEngine *pe = engine();
    ASSERT_X_RETURN_VALUE(pe, QStringLiteral("No process engine"), false);
    const int tool = m_keystoningCorrectionMode;
    if (tool == EightPoints)
        ASSERT(m_8PointsToolItemsOnBeforeScene.size() == 8);
    else if (isManualTool(tool))
        ASSERT(m_itemsOnBeforeScene.size() == 4);

    if (tool == NoTool) {
        // Only the removal of the mode decides the result; the other two keys are cleared along
        // with it.
        const bool removed = pe->removeCEProperty(kCEKeystoningMode);
        pe->removeCEProperty(kCEKeystoningAutoMode);
        pe->removeCEProperty(kCEKeystoningPoints);
        return removed;
    }

    Orvane::Dictionary parameters;
    parameters.SetValueForKey(kCEKeystoningActive.toStdString(), Orvane::Value(true));
    if (isManualTool(tool)) {
        // The eight points go out as stored, while the four corners are first adapted to the tool
        // by engineFourPoints().
        const QVector<QPointF> points =
            tool == EightPoints ? m_8PointsToolItemsOnBeforeScene : engineFourPoints(tool, m_itemsOnBeforeScene);
        // Mode and points are sent together or not at all. Without points the dictionary holds
        // only the active flag, which the count check below rejects.
        if (!points.isEmpty()) {
            const CCEDualString &mode =
                tool == Rectangle ? kCERectangle : (tool == EightPoints ? kCEFourLines : kCEParallel);
            parameters.SetValueForKey(kCEKeystoningMode.toStdString(), Orvane::Value(mode.toStdString()));
            parameters.SetValueForKey(kCEKeystoningPoints.toStdString(),
                                      Orvane::Value(CEutils::normalizedPointsToValueArray(points)));
        }
    } else if (isAutoTool(tool)) {
        // An automatic request carries no points, and its mode depends on the picture's current
        // rotation as well as on the tool.
        parameters.SetValueForKey(kCEKeystoningMode.toStdString(), Orvane::Value(kCEAuto.toStdString()));
        parameters.SetValueForKey(kCEKeystoningAutoMode.toStdString(),
                                  Orvane::Value(autoModeValue(tool, pe->currentImageRotation()).toStdString()));
    }
    // A complete request has three entries: the active flag, the mode, and either points or
    // automatic mode. The active flag alone counts 1 and is refused before anything reaches the
    // engine.
    ASSERT_X_RETURN_VALUE(parameters.Count() >= 2, QStringLiteral("No keystoning points to send"), false);
    const bool changed = pe->addCEDictionaryParameters(parameters);
    // What was waiting for a preview has now been sent, so the button goes off even if the engine
    // reported no change.
    emit setPreviewButtonEnabled(false);
    return changed;
}

bool CKeystoningCorrection::isAutoModeAvailable(int kind)
{
    ASSERT_X_RETURN_VALUE(kind >= 1 && kind <= 3, QStringLiteral("Unknown automatic keystoning kind"), false);
    IProcessEngine *pe = engine();
    if (!pe)
        return false;
    // The engine builds its own request from its parameters: nothing is
    // written here, so a refused mode leaves the picture as it is.
    static const int kTools[] = {AutoFull, AutoHorizontal, AutoVertical};
    bool available = false;
    // Only the availability is wanted here; the value itself is discarded.
    pe->getAutoValue(autoValueKind(kTools[kind - 1], pe->currentImageRotation()), &available);
    return available;
}

// Carries the points over to the new tool where the two use different sets. The four-point tools
// share their nodes, so switching between them converts nothing. Going from an automatic tool to
// eight points needs nothing either, as the automatic result has already become the stored
// eight-point set.
void CKeystoningCorrection::convertPointsForTool(int newTool, const QVector<QPointF> &autoScenePoints)
{
    const int current = m_keystoningCorrectionMode;
    const bool toFourPoints = newTool >= HorizontalLines && newTool <= Rectangle;
    if (current == EightPoints && toFourPoints) {
        if (m_afterSceneItems->m_eightPointsItems)
            convert8To4(m_afterSceneItems->m_eightPointsItems->points(), newTool);
    } else if (current >= HorizontalLines && current <= Rectangle && newTool == EightPoints) {
        convert4To8(m_afterSceneItems->points());
    } else if (isAutoTool(current) && toFourPoints) {
        ASSERT(autoScenePoints.size() == 8);
        if (autoScenePoints.size() == 8)
            convert8To4(autoScenePoints, newTool);
    }
}

bool CKeystoningCorrection::convert8To4(const QVector<QPointF> &eight, int newTool)
{
    IProcessEngine *pe = engine();
    const QVector<QPointF> corners = CEutils::convert8To4KeystoningPoints(eight, engineKeystoningMode(newTool), pe);
    // Without exactly four corners nothing is touched: nodes and stored set stay as they were.
    if (corners.size() != 4)
        return false;
    m_afterSceneItems->setPoints(corners);
    // Reads the positions back from the items instead of using the corners, so the stored set
    // describes the nodes as they really stand.
    const QVector<QPointF> normalized =
        setNormalizedPoints(pe, m_afterSceneItems->points(), AfterToInitial, true, false);
    // The nodes have moved by now, so the result is true even when the stored set could not be
    // updated.
    if (normalized.size() == 4)
        m_itemsOnBeforeScene = normalized;
    return true;
}

// Takes the corners from the scene to pixels of the picture before correction, normalises them,
// lets the engine compute the eight points, and goes the same way back to the scene. Fails without
// changing nodes or stored set if a step gives the wrong number of points.
bool CKeystoningCorrection::convert4To8(const QVector<QPointF> &corners)
{
    IProcessEngine *pe = engine();
    Ckeystoning8PointsItems *eight = m_afterSceneItems->m_eightPointsItems;
    ASSERT_X_RETURN_VALUE(pe && eight && corners.size() == 4, QStringLiteral("Nothing to convert"), false);
    // Still the four-point tool being left, because the new tool is set only after the conversion.
    const int tool = m_keystoningCorrectionMode;
    const int mode = engineKeystoningMode(tool);
    QSize size = pe->originalImageSize();
    ASSERT_X_RETURN_VALUE(size.width() > 0 && size.height() > 0, QStringLiteral("No image size"), false);
    // The original size ignores rotation, so a quarter turn swaps its sides: 6000 x 4000 is used
    // as 4000 x 6000. Otherwise x and y would be scaled by the wrong side.
    if (isQuarterTurn(pe->currentImageRotation()))
        size.transpose();

    const QVector<QPointF> pixels = pe->convertPoints(corners, AfterToBefore);
    // Four (0, 0) points would hand the engine a degenerate quad.
    ASSERT_X_RETURN_VALUE(pixels.size() == 4, QStringLiteral("Incorrect size of points list"), false);
    const QVector<QPointF> normalized = engineFourPoints(tool, CEutils::normalizePoints(pixels, size));
    ASSERT_X_RETURN_VALUE(normalized.size() == 4, QStringLiteral("Incorrect size of points list"), false);

    // Points are passed as flat x, y pairs: point 2 takes in[4] and in[5].
    double in[8];
    for (int i = 0; i < 4; ++i) {
        in[2 * i] = normalized.at(i).x();
        in[2 * i + 1] = normalized.at(i).y();
    }
    double out[16] = {};
    ASSERT_X_RETURN_VALUE(Orvane::Convert4To8Points(in, size.width(), size.height(), mode, out),
                          QStringLiteral("The engine converted no points"), false);
    QVector<QPointF> lines;
    lines.reserve(8);
    // The engine's output is normalised too. With a width of 4000, an x of 0.25 becomes pixel
    // 1000.
    for (int i = 0; i < 8; ++i)
        lines.append(QPointF(out[2 * i] * size.width(), out[2 * i + 1] * size.height()));
    const QVector<QPointF> onScene = pe->convertPoints(CEutils::orderKeystoningLinePoints(lines), BeforeToAfter);
    // The points change order twice: line order for the conversion to the scene, then the tool's
    // order, which setPoints() is given.
    const QVector<QPointF> toolOrder = keepUserLines(tool, toolOrderFromLineOrder(onScene), corners);
    if (toolOrder.size() != 8)
        return false;
    eight->setPoints(toolOrder);
    // As in convert8To4(), the stored set is taken from the items after they were moved.
    const QVector<QPointF> stored = setNormalizedPoints(pe, eight->points(), AfterToInitial, true, false);
    if (stored.size() == 8)
        m_8PointsToolItemsOnBeforeScene = stored;
    return true;
}

// ---- tools on the scene ----

void CKeystoningCorrection::setCurrentTool(int tool)
{
    ASSERT(tool != NoTool);
    // Set first because the calls below depend on it: sendKeystoningParameters() picks the point
    // set by it and verticalLinesColor() the colour.
    m_keystoningCorrectionMode = tool;
    if (m_toolPane)
        m_toolPane->setToolPage(tool == EightPoints ? 1 : 0);
    if (m_host)
        m_host->hideAllModuleItems();
    applyToolColors(tool);

    bool previewEnabled = false;
    // If no tool was in use, the stored points go to the engine now. While one is in use,
    // switching only shows the new items and enables the preview, and nothing is sent until the
    // user asks for it.
    if (!m_toolInUse) {
        if (sendKeystoningParameters()) {
            // Shown again on the engine's new output transform.
            CKeystoningToolsDelayShow::setItemVisible(this, false, nullptr, true);
        } else if (isManualTool(tool)) {
            // The engine reported no change, so a new output transform cannot be relied on to
            // bring the items back; they are requested here instead.
            IProcessEngine *pe = engine();
            CKeystoningToolsDelayShow::setItemVisible(this, true, pe ? pe->asQObject() : nullptr, false);
        } else {
            CKeystoningToolsDelayShow::setItemVisible(this, false, nullptr, true);
        }
    } else {
        CKeystoningToolsDelayShow::setItemVisible(this, true, nullptr, true);
        // The points of the new tool have not been sent yet, so there is something to preview.
        previewEnabled = true;
    }
    emit setPreviewButtonEnabled(previewEnabled);
    for (CRectangleNode *node : {m_afterSceneItems->m_leftTop, m_afterSceneItems->m_leftBottom,
                                 m_afterSceneItems->m_rightBottom, m_afterSceneItems->m_rightTop}) {
        if (node)
            node->clearFocus();
    }
    if (QGraphicsItemGroup *group = sceneItemGroup()) {
        if (group->scene())
            group->scene()->update();
    }
    // Set last, because the branch above needs the previous value. hideTools() clears it again.
    m_toolInUse = true;
}

void CKeystoningCorrection::showToolItems(int tool)
{
    CCorrectionItems *items = m_afterSceneItems;
    Ckeystoning8PointsItems *eight = items->m_eightPointsItems;
    if (!isManualTool(tool))
        return;
    // The eight-point items are hidden first and shown again only at the end, after the four
    // corner nodes are hidden, so the two sets do not appear together.
    if (eight)
        eight->setVisible(false);
    const bool fourPoints = tool != EightPoints;
    for (CRectangleNode *node : {items->m_leftTop, items->m_leftBottom, items->m_rightBottom, items->m_rightTop}) {
        if (node)
            node->setNodeVisible(fourPoints);
    }
    // Vertical lines show left and right, horizontal lines show top and bottom, the rectangle
    // shows all four. With eight points both flags are false and the four-point edges disappear.
    const bool sides = tool == VerticalLines || tool == Rectangle;
    const bool topBottom = tool == HorizontalLines || tool == Rectangle;
    for (CEdge *edge : {items->m_left, items->m_right}) {
        if (edge)
            edge->setEdgeVisible(sides);
    }
    for (CEdge *edge : {items->m_top, items->m_bottom}) {
        if (edge)
            edge->setEdgeVisible(topBottom);
    }
    if (eight && tool == EightPoints)
        eight->setVisible(true);
}

void CKeystoningCorrection::hideTools()
{
    // Cleared before the early returns, so the next setCurrentTool() sends its parameters even if
    // there was no host or group to hide items in.
    m_toolInUse = false;
    if (!m_host)
        return;
    QGraphicsItemGroup *group = sceneItemGroup();
    if (!group)
        return;
    CKeystoningToolsDelayShow::setItemVisible(this, false, nullptr, false);
    if (group->scene())
        group->scene()->update();
}

void CKeystoningCorrection::placeDefaultNodes()
{
    CCorrectionItems *items = m_afterSceneItems;
    // Without a scene there is no rectangle to derive positions from.
    if (!items || !items->m_leftTop || !items->m_leftTop->scene())
        return;
    QRectF rect = items->m_leftTop->scene()->sceneRect();
    double w = rect.width();
    double h = rect.height();
    // The order is left top, left bottom, right bottom, right top. An 800 x 600 scene gives (200,
    // 150), (200, 450), (600, 450) and (600, 150).
    items->setPoints({{w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}, {3 * w / 4, h / 4}});
    Ckeystoning8PointsItems *eight = items->m_eightPointsItems;
    if (eight && eight->m_left && eight->m_left->scene()) {
        rect = eight->m_left->scene()->sceneRect();
        w = rect.width() / 8;
        h = rect.height() / 8;
        // Two points for each line: left, right, bottom, top. On an 800 x 600 scene w is 100 and h
        // is 75, so the left line runs from (200, 225) to (200, 375) and the top line from (500,
        // 150) to (300, 150).
        eight->setPoints({{2 * w, 3 * h}, {2 * w, 5 * h}, {6 * w, 5 * h}, {6 * w, 3 * h},
                          {5 * w, 6 * h}, {3 * w, 6 * h}, {5 * w, 2 * h}, {3 * w, 2 * h}});
    }
    emit setPreviewButtonEnabled(false);
}

void CKeystoningCorrection::placeNodesFromStoredSets()
{
    IProcessEngine *pe = engine();
    // Both sets are placed whichever tool is current, so the hidden items follow the transform
    // too.
    placeNodesFromNormalizedPoints(pe, m_8PointsToolItemsOnBeforeScene, m_afterSceneItems, InitialToAfter);
    placeNodesFromNormalizedPoints(pe, m_itemsOnBeforeScene, m_afterSceneItems, InitialToAfter);
}

void CKeystoningCorrection::updateAllScenePoints()
{
    placeNodesFromStoredSets();
}

QVector<QPointF> CKeystoningCorrection::currentPoints() const
{
    // The eight-point items keep positions of their own; for the other tools the base class
    // supplies the points.
    if (m_keystoningCorrectionMode == EightPoints && m_afterSceneItems->m_eightPointsItems)
        return m_afterSceneItems->m_eightPointsItems->points();
    return CBaseKeystoningCorrection::currentPoints();
}

void CKeystoningCorrection::toolItemMoved(const CRectangleNode *node, const CEdge *edge, bool applyNow)
{
    // The user's move is newer than a restore still waiting for its output.
    dropPendingState();
    m_changedByTool = true;
    // Has to come before sending, because sendKeystoningParameters() reads the stored sets and not
    // the items.
    storeCurrentPoints();
    // A move that is not applied at once only enables the preview button; the engine learns of it
    // through onPreviewClicked() or applyCorrection().
    if (!applyNow)
        emit setPreviewButtonEnabled(true);
    else
        sendKeystoningParameters();

    // A node takes precedence over an edge. With neither, the move is stored but leaves no undo
    // step.
    CUndoCommand *step = nullptr;
    if (node)
        step = new CGraphicsItemPosChangedByKeyEventCustomUndoCommand(
            QStringLiteral("Keystoning correction scene point moved"), node);
    else if (edge)
        step = new CGraphicsItemPosChangedByKeyEventCustomUndoCommand(
            QStringLiteral("Keystoning correction scene edge moved"), edge);
    if (step)
        Singleton<CUndoController>::instance().pushUndoCommand(step);
}

void CKeystoningCorrection::onMouseReleaseEvent(const CRectangleNode *pNode, const CEdge *pEdge,
                                                QGraphicsSceneMouseEvent *pEvent)
{
    QWidget *viewport = pEvent ? pEvent->widget() : nullptr;
    // A view's viewport is a child of the view, so this accepts only events that come from a
    // picture view.
    if (!viewport || !qobject_cast<CBaseGraphicsView *>(viewport->parentWidget()))
        return;
    // Holding Ctrl while releasing the mouse sends the move to the engine at once.
    toolItemMoved(pNode, pEdge, pEvent->modifiers().testFlag(Qt::ControlModifier));
}

void CKeystoningCorrection::onKeyReleaseEvent(const CRectangleNode *pNode)
{
    // A key release counts only while a picture view has the keyboard focus. Such a move always
    // waits for the preview.
    if (!qobject_cast<CBaseGraphicsView *>(QApplication::focusWidget()))
        return;
    toolItemMoved(pNode, nullptr, false);
}

void CKeystoningCorrection::onPreviewClicked()
{
    // The items are hidden only if the engine reported a change, in which case
    // transformOutParamsChanged() shows them again on the new output. Otherwise they stay visible.
    if (sendKeystoningParameters())
        CKeystoningToolsDelayShow::setItemVisible(this, false, nullptr, false);
    Singleton<CUndoController>::instance().createUndoCommand(QStringLiteral("Keystoning correction partially applied"));
}

void CKeystoningCorrection::transformOutParamsChanged()
{
    if (m_hasPendingState) {
        // Copied because dropping clears the bytes. Dropping before restoring also keeps a nested
        // call, set off by the signals of the restore, from applying the same state twice.
        const QByteArray state = m_pendingState;
        dropPendingState();
        // The saved item positions belong to the picture as it was shown
        // then; the nodes are placed below from the restored point sets.
        restoreSerializedState(state);
    }
    // A waiting state is restored in any case, but nodes are placed and shown only for a manual
    // tool while this correction is the host's current one.
    if (!isManualTool(m_keystoningCorrectionMode) || !m_host || m_host->currentCorrectionId() != g_keystoningId)
        return;
    // The same normalised points fall on other scene positions after each transform, so the nodes
    // are placed afresh every time.
    placeNodesFromStoredSets();
    CKeystoningToolsDelayShow::setItemVisible(this, true, nullptr, true);
}

void CKeystoningCorrection::onProcessingError()
{
    // Its point sets are normalised: the next output places the nodes right.
    if (!m_hasPendingState)
        return;
    // The awaited output did not come, so the state is restored now instead of being held back
    // further. The nodes are not placed here.
    const QByteArray state = m_pendingState;
    dropPendingState();
    restoreSerializedState(state);
}

// ---- colours ----

QColor CKeystoningCorrection::verticalLinesColor() const
{
    // Only the eight-point tool has a separate colour for its vertical lines; the other tools use
    // the common line colour.
    return m_keystoningCorrectionMode == EightPoints ? loadVerticalLineColor() : loadCorrectionLineColor();
}

void CKeystoningCorrection::applyToolColors(int tool)
{
    Ckeystoning8PointsItems *eight = m_afterSceneItems->m_eightPointsItems;
    QColor common = loadCorrectionLineColor();
    if (tool >= EightPoints) {
        if (eight) {
            tintLine(eight->m_top, common);
            tintLine(eight->m_bottom, common);
            // verticalLinesColor() goes by the current tool and not by the argument, so
            // m_keystoningCorrectionMode has to be set before this is called.
            tintLine(eight->m_left, verticalLinesColor());
            tintLine(eight->m_right, verticalLinesColor());
        }
        return;
    }
    saveCorrectionLineColor(common);
    m_afterSceneItems->setLineColor(common);
    // The eight-point top and bottom lines follow the common colour even while another tool is
    // active, so they match it when that tool is chosen.
    if (eight) {
        tintLine(eight->m_top, common);
        tintLine(eight->m_bottom, common);
    }
}

void CKeystoningCorrection::setToolColor(QColor color)
{
    // An invalid colour is neither stored nor shown.
    if (!color.isValid())
        return;
    saveCorrectionLineColor(color);
    m_afterSceneItems->setLineColor(color);
    // Left and right are left out because the eight-point tool colours them from its own setting.
    if (Ckeystoning8PointsItems *eight = m_afterSceneItems->m_eightPointsItems) {
        tintLine(eight->m_top, color);
        tintLine(eight->m_bottom, color);
    }
}

void CKeystoningCorrection::setVertical8ptLinesColor(QColor color)
{
    if (!color.isValid())
        return;
    // Outside the eight-point tool there is no separate vertical colour, so the choice changes the
    // common one.
    if (m_keystoningCorrectionMode != EightPoints) {
        setToolColor(color);
        return;
    }
    // Stored as #rrggbb text, the form loadVerticalLineColor() parses. Any transparency is lost.
    ORVANE_NAMESPACE::CSettings().setValue(QLatin1String(kVerticalLineColorKey), color.name());
    if (Ckeystoning8PointsItems *eight = m_afterSceneItems->m_eightPointsItems) {
        tintLine(eight->m_left, color);
        tintLine(eight->m_right, color);
    }
}

void CKeystoningCorrection::updateToolPaneColors()
{
    if (!m_toolPane)
        return;
    m_toolPane->setHorizontalLineColor(loadCorrectionLineColor());
    // Depends on the current tool, so the pane has to be refreshed after a restore changes the
    // tool; updateToolPaneIcon() does that.
    m_toolPane->setLineColor(verticalLinesColor());
}
