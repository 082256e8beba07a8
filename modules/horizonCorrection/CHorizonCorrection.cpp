/*
 * Levels a picture by an angle that comes from a slider, from the engine's automatic value or from
 * a line drawn over the image. Two angles form the core of the state: m_rotationAngle is the
 * applied one, m_intermediateRotationAngle the latest choice, which may still wait for a preview.
 * applyHorizonParameters makes the second the first and writes it to the engine; when the engine
 * reports new output, transformOutParamsChanged puts the line back in place on it. Undo states
 * pass through serialize and deserialize, and a deferred one is held until the engine reports
 * output or an error.
 */
#include "CHorizonCorrection.h"

#include "CorrectionStateMap.h"

#include "ApplicationTypes.h"
#include "CBaseCorrectionLineResourceHolder.h"
#include "CCorrectionItems.h"
#include "CEParameterKeys.h"
#include "CEdge.h"
#include "CRectangleNode.h"
#include "CUndoController.h"
#include "CustomUndoCommands.h"
#include "HorizonGeometry.h"
#include "HorizonScene.h"
#include "HorizonSettings.h"
#include "ICorrectionModuleHost.h"
#include "IProcessEngine.h"
#include "Log.h"
#include "MathUtils.h"

#include <OrvaneFramework/Value.h>

#include <QtCore/QDataStream>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QCursor>
#include <QtGui/QEnterEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsScene>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QWidget>

#include <cmath>

using OrvaneUtils::g_horizonId;
using OrvaneUtils::g_keystoningId;

namespace {

// Keys of the serialized state. Restoring skips a key it does not find, so after a rename the
// values in existing states would be ignored silently.
const QString kBaseCorrection = QStringLiteral("baseCorrection");
const QString kCorrectionMode = QStringLiteral("correctionMode");
const QString kRotationAngle = QStringLiteral("rotationAngle");
const QString kIntermediateRotationAngle = QStringLiteral("intermediateRotationAngle");
const QString kIsFirstActivation = QStringLiteral("isFirstActivation");
const QString kPartiallyApplied = QStringLiteral("Horizon correction partially applied");

// Only these two modes have a line to draw, a tool pane and an icon; Auto and None have none.
bool isLineMode(int mode)
{
    return mode == HorizonMode::Horizontal || mode == HorizonMode::Vertical;
}

// Qt's fuzzy comparison, which tells any non-zero value from 0.0.
bool differs(double a, double b)
{
    return !qFuzzyCompare(a, b);
}

// Rounding affects only what listeners are told. The members and the engine keep the full value,
// so repeated announcing adds no error.
double announced(double angle)
{
    return roundWithPrecision(angle, 1);
}

// The image view's scene (CBaseGraphicsScene) reports the mouse events its
// items left alone.
bool hasSceneMouseSignals(const QGraphicsScene *scene)
{
    // Looked up by name, so a plain QGraphicsScene also works, just without drawing on the free
    // area. The press signal stands for all three mouse signals.
    return scene && scene->metaObject()->indexOfSignal("sceneMousePressEvent(QGraphicsSceneMouseEvent*)") >= 0;
}

void logDamagedState(const char *where)
{
    ORVANE_NAMESPACE::logError(QStringLiteral("CHorizonCorrection::%1: damaged state ignored").arg(where));
}

} // namespace

CHorizonCorrection::CHorizonCorrection(CCorrectionItems *items) : CBaseKeystoningCorrection(4, items) {}

CHorizonCorrection::~CHorizonCorrection() = default;

// Null without a host as well as with a host that has no engine. A non-null result therefore also
// proves that m_host is set.
IProcessEngine *CHorizonCorrection::engine() const
{
    return m_host ? m_host->processEngine() : nullptr;
}

bool CHorizonCorrection::isCurrentCorrection() const
{
    return m_host && m_host->currentCorrectionId() == g_horizonId;
}

QString CHorizonCorrection::key() const
{
    return g_horizonId;
}

QString CHorizonCorrection::title() const
{
    return tr("HORIZON");
}

void CHorizonCorrection::announceAngle(double angle)
{
    emit onRotationAngleWasChanged(announced(angle));
}

// Any pending preview angle becomes the applied one here, whoever the caller is, so code that sets
// an angle must set m_intermediateRotationAngle or its value is overwritten. Returns what the
// engine reports for the new parameters; activateLineTool takes true as a sign that new output
// will follow.
bool CHorizonCorrection::applyHorizonParameters()
{
    m_rotationAngle = m_intermediateRotationAngle;
    IProcessEngine *processEngine = engine();
    ASSERT_X_RETURN_VALUE(processEngine, QStringLiteral("No process engine"), false);
    const bool enabled = m_host->isModuleEnabled(g_horizonId);
    Orvane::Dictionary parameters;
    // The perspective stage is shared: it has to be active when either horizon or keystoning is
    // on, while the horizon flag below follows this module alone.
    parameters.SetValueForKey(kCEKeystoningActive.toStdString(),
                              Orvane::Value(enabled || m_host->isModuleEnabled(g_keystoningId)));
    parameters.SetValueForKey(kCEKeystoningHorizonActive.toStdString(), Orvane::Value(enabled));
    parameters.SetValueForKey(kCEKeystoningHorizonAuto.toStdString(),
                              Orvane::Value(m_correctionMode == HorizonMode::Auto));
    // In automatic mode the angle is left out of the dictionary. A non-finite angle is left out
    // too, but the flags are still written.
    if (m_correctionMode != HorizonMode::Auto) {
        if (std::isfinite(m_rotationAngle))
            parameters.SetValueForKey(kCEKeystoningHorizon.toStdString(), Orvane::Value(m_rotationAngle));
        else
            ASSERT_X(false, QStringLiteral("Non-finite horizon angle not written"));
    }
    const bool changed = processEngine->addCEDictionaryParameters(parameters);
    emit setPreviewButtonEnabled(false);
    return changed;
}

// Flags are only ever raised here. Clearing m_changedByTool and m_changedBySlider in resetModule
// does not take back what has already been written.
void CHorizonCorrection::writeStatisticsFlags()
{
    IProcessEngine *processEngine = engine();
    if (!processEngine)
        return;
    if (m_changedByTool)
        processEngine->changePropertyBool(kCEHorizonChangedByTool, true);
    if (m_changedBySlider)
        processEngine->changePropertyBool(kCEHorizonChangedBySlider, true);
}

void CHorizonCorrection::setEnabled(bool enabled, const QStringList &reason)
{
    if (enabled == m_isEnabled)
        return;
    m_isEnabled = enabled;
    IProcessEngine *processEngine = engine();
    if (enabled) {
        if (processEngine)
            processEngine->changePropertyBool(kCEKeystoningActive, true);
        // The first activation levels automatically, but only if the reason names both this module
        // and a module activation. The chance is used up either way: being enabled for another
        // reason, such as a restored state, also clears the flag.
        if (m_isFirstActivation) {
            if (reason.contains(g_horizonId) && reason.contains(UserActivity::moduleActivate()))
                activateSpecificCorrection(HorizonMode::autoCorrection());
            m_isFirstActivation = false;
        }
        // Needed even after the automatic levelling above, which wrote its angle before the mode
        // became Auto; this call is the one that writes the automatic flag as true.
        applyHorizonParameters();
        return;
    }
    if (processEngine) {
        Orvane::Dictionary parameters;
        // The perspective stage is shared with keystoning; it stays on for it.
        if (!(m_host && m_host->isModuleEnabled(g_keystoningId)))
            parameters.SetValueForKey(kCEKeystoningActive.toStdString(), Orvane::Value(false));
        // The engine gets neutral values while the members keep theirs, so enabling the module
        // again writes the previous angle back.
        parameters.SetValueForKey(kCEKeystoningHorizon.toStdString(), Orvane::Value(0.0));
        parameters.SetValueForKey(kCEKeystoningHorizonAuto.toStdString(), Orvane::Value(false));
        processEngine->addCEDictionaryParameters(parameters);
    }
    hideLineTool();
}

void CHorizonCorrection::activateSpecificCorrection(const QString &argument)
{
    HorizonMode::Mode mode = HorizonMode::None;
    if (!HorizonMode::fromName(argument, &mode)) {
        ASSERT_X(false, QStringLiteral("Unknown horizon mode: %1").arg(argument));
    } else if (mode == HorizonMode::Horizontal || mode == HorizonMode::Vertical) {
        m_afterSceneItems->showHorizonItems();
        // Has to be compared before activateLineTool stores the new mode. Choosing the active mode
        // again keeps the line where the user put it; a change of direction starts from the
        // default line.
        if (m_correctionMode != mode)
            placeDefaultLine(mode);
        activateLineTool(mode);
    } else if (mode == HorizonMode::Auto) {
        bool available = false;
        IProcessEngine *processEngine = engine();
        // Without an available automatic value nothing changes, and the previous mode and angle
        // stay in force.
        const QVariant autoAngle = processEngine ? processEngine->getAutoValue(4, &available) : QVariant();
        if (available) {
            // An automatic levelling is not the user's slider.
            const bool bySlider = m_changedBySlider;
            setRotationAngle(autoAngle.toDouble());
            m_changedBySlider = bySlider;
            // Set after setRotationAngle, which itself leaves Auto and would undo an earlier
            // assignment.
            m_correctionMode = HorizonMode::Auto;
        }
    } else {
        const int previous = m_correctionMode;
        clearAngles(previous);
        applyHorizonParameters();
        m_correctionMode = HorizonMode::None;
        hideLineTool();
    }
    emit setPreviewButtonEnabled(false);
}

// Resets the line, both angles and the display, but writes nothing to the engine; that is left to
// the caller. The mode only decides the direction of the default line.
void CHorizonCorrection::clearAngles(int mode)
{
    placeDefaultLine(mode);
    m_rotationAngle = 0.0;
    m_intermediateRotationAngle = 0.0;
    emit onRotationAngleWasChanged(0.0);
}

// Takes an angle that was not derived from the line. A non-finite value is refused before any
// state changes.
void CHorizonCorrection::setRotationAngle(double angle)
{
    if (!std::isfinite(angle)) {
        ASSERT_X(false, QStringLiteral("Non-finite horizon angle ignored"));
        return;
    }
    // In Auto, applyHorizonParameters would leave the angle out, so a value set by hand would
    // never reach the engine.
    if (m_correctionMode == HorizonMode::Auto)
        m_correctionMode = HorizonMode::None;
    m_changedBySlider = true;
    // The pane shows 0 first, so that the final value always arrives as a change.
    clearAngles(m_correctionMode);
    m_rotationAngle = angle;
    // Both members are set because applyHorizonParameters copies this one over m_rotationAngle.
    m_intermediateRotationAngle = angle;
    applyHorizonParameters();
    announceAngle(angle);
    placeDefaultLine(m_correctionMode);
}

// Applies the angle a moved line has left pending. The undo step is created even if the angle is
// unchanged, since the line itself may have moved. Drawing a new line on the scene ends here as
// well.
void CHorizonCorrection::onPreviewClicked()
{
    emit setPreviewButtonEnabled(false);
    if (differs(m_intermediateRotationAngle, m_rotationAngle)) {
        m_rotationAngle = m_intermediateRotationAngle;
        applyHorizonParameters();
        announceAngle(m_intermediateRotationAngle);
    }
    CUndoController::instance().createUndoCommand(kPartiallyApplied);
}

// `applied` is optional and receives the engine's answer from the first write; the property set
// afterwards does not count towards it.
void CHorizonCorrection::applyCorrection(bool *applied)
{
    const bool changed = applyHorizonParameters();
    writeStatisticsFlags();
    if (IProcessEngine *processEngine = engine())
        processEngine->changePropertyBool(kCEKeystoningHorizonAuto, m_correctionMode == HorizonMode::Auto);
    if (applied)
        *applied = changed;
    hideLineTool();
}

void CHorizonCorrection::additionalControlTouched(const QString &)
{
    writeStatisticsFlags();
}

void CHorizonCorrection::resetModule(bool resetAll)
{
    m_changedByTool = false;
    m_changedBySlider = false;
    // A restore waiting for the engine belongs to the state being reset.
    dropPendingState();
    // As the current correction the module keeps its mode and its line tool and starts from zero.
    // Otherwise it goes back to None, hides the line and removes its two properties from the
    // engine.
    if (isCurrentCorrection()) {
        resetCorrection();
    } else {
        const int previous = m_correctionMode;
        clearAngles(previous);
        if (m_isEnabled)
            applyHorizonParameters();
        m_correctionMode = HorizonMode::None;
        hideLineTool();
        if (IProcessEngine *processEngine = engine()) {
            processEngine->removeCEProperty(kCEKeystoningHorizonAuto);
            processEngine->removeCEProperty(kCEKeystoningHorizon);
        }
    }
    // Only a full reset arms the automatic levelling of the next activation again.
    m_isFirstActivation = resetAll;
    emit resetModuleUI();
}

void CHorizonCorrection::resetCorrection()
{
    const int mode = m_correctionMode;
    clearAngles(mode);
    activateLineTool(mode);
}

void CHorizonCorrection::resetForNewImage()
{
    m_isFirstActivation = true;
    resetModule(true);
    hideLineTool();
}

// Both callers that restore from the pending bytes copy them first, because this clears them.
// Dropping before restoring also means that an engine signal arriving during the restore does not
// start it a second time.
void CHorizonCorrection::dropPendingState()
{
    m_hasPendingState = false;
    m_pendingState.clear();
}

// Runs whenever the engine has new output. A waiting undo state takes precedence and replaces the
// rest of the work. Otherwise the line is placed again: stored points are mapped onto the new
// output, and an empty list means the line was never moved and gets its default place.
void CHorizonCorrection::transformOutParamsChanged()
{
    if (m_hasPendingState) {
        const QByteArray pending = m_pendingState;
        dropPendingState();
        restoreFromMap(pending);
        return;
    }
    if (m_correctionMode == HorizonMode::None)
        return;
    if (!m_itemsOnBeforeScene.isEmpty())
        placeNodesFromNormalizedPoints(engine(), m_itemsOnBeforeScene, m_afterSceneItems, InitialToAfter);
    else
        placeDefaultLine(m_correctionMode);
    // Completes activateLineTool, which leaves the line hidden while reprocessing is under way.
    if (isCurrentCorrection()) {
        if (QGraphicsItemGroup *group = sceneItemGroup())
            group->setVisible(true);
    }
    if (m_correctionMode == HorizonMode::Auto) {
        IProcessEngine *processEngine = engine();
        const double autoAngle = processEngine ? processEngine->getAutoValue(4).toDouble() : 0.0;
        if (differs(autoAngle, m_rotationAngle) || differs(autoAngle, m_intermediateRotationAngle)) {
            // The engine may find another angle for the new output. It is only noted and shown
            // here; the next applyHorizonParameters makes it the applied one.
            m_intermediateRotationAngle = autoAngle;
            announceAngle(autoAngle);
        }
    }
}

// A failed run brings no new output to wait for, so the deferred state is restored now instead of
// staying pending until some later run.
void CHorizonCorrection::onProcessingError()
{
    if (!m_hasPendingState)
        return;
    const QByteArray pending = m_pendingState;
    dropPendingState();
    restoreFromMap(pending);
}

QByteArray CHorizonCorrection::serialize()
{
    QMap<QString, QVariant> map;
    map.insert(kBaseCorrection, serializeBaseState());
    map.insert(kCorrectionMode, m_correctionMode);
    map.insert(kRotationAngle, m_rotationAngle);
    map.insert(kIntermediateRotationAngle, m_intermediateRotationAngle);
    map.insert(kIsFirstActivation, m_isFirstActivation);
    emit serializeToolPaneData(map);
    serializeSceneItems(map);
    QByteArray bytes;
    // The bytes are a snapshot of the map, so everything that contributes to the state has to come
    // before this point.
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << map;
    return bytes;
}

// A damaged state is logged and changes nothing. With `deferred`, only the base state and the mode
// are taken over at once, while angles and line wait for the engine; a further deferred call
// replaces the waiting state, so the last one wins.
void CHorizonCorrection::deserialize(const QByteArray &state, bool deferred, const QString &)
{
    QMap<QString, QVariant> map;
    if (!CorrectionState::readMap(state, map)) {
        logDamagedState("deserialize");
        return;
    }
    if (map.contains(kBaseCorrection))
        deserializeBaseState(map.value(kBaseCorrection).toByteArray());
    if (map.contains(kCorrectionMode))
        m_correctionMode = map.value(kCorrectionMode).toInt();
    if (deferred) {
        m_pendingState = state;
        m_hasPendingState = true;
        return;
    }
    // An immediate restore outdates any state still waiting, which would otherwise overwrite it at
    // the next engine signal.
    dropPendingState();
    restoreFromMap(state);
}

// Keys missing from the map leave their members as they are. The angles are restored and announced
// without a call to applyHorizonParameters.
void CHorizonCorrection::restoreFromMap(const QByteArray &data)
{
    QMap<QString, QVariant> map;
    if (!CorrectionState::readMap(data, map)) {
        logDamagedState("restoreFromMap");
        return;
    }
    deserializeSceneItems(map);
    if (map.contains(kBaseCorrection))
        deserializeBaseState(map.value(kBaseCorrection).toByteArray());
    if (map.contains(kCorrectionMode))
        m_correctionMode = map.value(kCorrectionMode).toInt();
    if (map.contains(kRotationAngle))
        m_rotationAngle = map.value(kRotationAngle).toDouble();
    if (map.contains(kIntermediateRotationAngle))
        m_intermediateRotationAngle = map.value(kIntermediateRotationAngle).toDouble();
    if (map.contains(kIsFirstActivation))
        m_isFirstActivation = map.value(kIsFirstActivation).toBool();
    connectSceneMouseEvents();
    emit deserializeToolPaneData(map);
    refreshHoverUnderPointer();
    emit correctionOrModuleStateIsChanged();
    emit onRotationAngleWasChanged(m_intermediateRotationAngle);
}

// Restoring can move items under a resting pointer, and Qt sends no hover change without a mouse
// event. A leave followed by an enter makes the widget there work out its hover state anew.
// Nothing happens if the pointer is over none of the application's widgets.
void CHorizonCorrection::refreshHoverUnderPointer()
{
    const QPoint global = QCursor::pos();
    QWidget *widget = QApplication::widgetAt(global);
    if (!widget)
        return;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
    const QPointF local = widget->mapFromGlobal(global);
    const QPointF inWindow = widget->window()->mapFromGlobal(global);
    QEnterEvent enter(local, inWindow, global);
    QApplication::sendEvent(widget, &enter);
}

// Each call in a line mode builds a new pane and makes it m_toolPane. In other modes the pane from
// an earlier call is returned, or null if there was none.
QWidget *CHorizonCorrection::createToolPane(QWidget *parent)
{
    if (isLineMode(m_correctionMode)) {
        auto *pane = new CHorizonToolPane(parent, m_host, g_horizonId);
        m_toolPane = pane;
        pane->setCorrectionIcon(modeIcon(m_correctionMode));
        pane->setLineColor(loadCorrectionLineColor());
        connect(pane, &CBaseCorrectionToolPane::onColorChanged, this, &CHorizonCorrection::setToolColor);
        connect(this, &CHorizonCorrection::setPreviewButtonEnabled, pane, &CHorizonToolPane::onSetPreviewButtonEnabled);
        connect(this, &CHorizonCorrection::setPreviewButtonVisible, pane, &CHorizonToolPane::onSetPreviewButtonVisible);
        connect(this, &CHorizonCorrection::serializeToolPaneData, pane, &CHorizonToolPane::onSerializeToolPaneData);
        connect(this, &CHorizonCorrection::deserializeToolPaneData, pane,
                &CHorizonToolPane::onDeserializeToolPaneData);
        connect(pane, &CBaseCorrectionToolPane::preview, this, &CHorizonCorrection::onPreviewClicked);
        // The pane gets its initial button state through these signals, so they must follow the
        // connections above.
        emit setPreviewButtonEnabled(false);
        emit setPreviewButtonVisible(true);
    }
    return m_toolPane;
}

void CHorizonCorrection::updateToolPaneIcon()
{
    ASSERT_X_RETURN(m_toolPane, QStringLiteral("No horizon tool pane"));
    m_toolPane->setCorrectionIcon(modeIcon(m_correctionMode));
}

QIcon CHorizonCorrection::modeIcon(int mode)
{
    const QString folder = QStringLiteral(":/icons/horizon/");
    if (mode == HorizonMode::Horizontal)
        return QIcon(folder + QStringLiteral("horizon_horizontal_idle.svg"));
    if (mode == HorizonMode::Vertical)
        return QIcon(folder + QStringLiteral("horizon_vertical_idle.svg"));
    ASSERT_X(false, QStringLiteral("No icon for horizon mode %1").arg(mode));
    return QIcon();
}

QWidget *CHorizonCorrection::createSettingsWidget(QWidget *parent)
{
    auto *pane = new CHorizonSettings(this, parent);
    connect(this, SIGNAL(resetModuleUI()), pane, SLOT(moduleReseted()));
    connect(this, &CBaseCorrectionModule::correctionOrModuleStateIsChanged, pane,
            &CHorizonSettings::modulesStateWasChanged);
    return pane;
}

// ---- the line tool --------------------------------------------------------

void CHorizonCorrection::attachToHost(ICorrectionModuleHost *host)
{
    IProcessEngine *processEngine = host ? host->processEngine() : nullptr;
    if (QObject *engineObject = processEngine ? processEngine->asQObject() : nullptr) {
        // The engine is known only as an interface with a QObject behind it; the lookup avoids
        // connecting to a signal it does not have.
        const QMetaObject *meta = engineObject->metaObject();
        if (meta->indexOfSignal("transformOutParamsChanged()") >= 0)
            connect(engineObject, SIGNAL(transformOutParamsChanged()), this, SLOT(transformOutParamsChanged()));
        if (meta->indexOfSignal("processingError(int)") >= 0)
            connect(engineObject, SIGNAL(processingError(int)), this, SLOT(onProcessingError()));
    }
    QGraphicsItemGroup *group = host ? host->itemGroupFor(g_horizonId) : nullptr;
    ASSERT_X_RETURN(group, QStringLiteral("No item group for the horizon correction"));
    createSceneItems(group, m_afterSceneItems, QStringLiteral("AfterHorizon"));
    if (QGraphicsScene *scene = group->scene())
        connect(scene, &QGraphicsScene::sceneRectChanged, this, &CHorizonCorrection::onSceneRectChanged);
    m_afterSceneItems->markAllItems();
    setToolColor(loadCorrectionLineColor());
}

// For a picture of 800 x 600 the vertical line runs from (400, 150) to (400, 450), the horizontal
// one from (200, 300) to (600, 300). Every mode other than Vertical gets the horizontal line.
void CHorizonCorrection::placeDefaultLine(int mode)
{
    QGraphicsItemGroup *group = sceneItemGroup();
    QGraphicsScene *scene = group ? group->scene() : nullptr;
    CRectangleNode *first = m_afterSceneItems->m_leftTop;
    CRectangleNode *second = m_afterSceneItems->m_rightTop;
    // Without a picture the scene's rectangle is the items' own: the line
    // would chase it as it grows, and reading it emits sceneRectChanged when
    // the line has moved, which comes back here.
    if (scene && first && second && !m_placingDefaultLine && HorizonScene::showsPicture(scene)) {
        const QScopedValueRollback<bool> placing(m_placingDefaultLine, true);
        const QRectF rect = scene->sceneRect();
        const double w = rect.width();
        const double h = rect.height();
        if (mode == HorizonMode::Vertical) {
            // Node positions are relative to the group, hence the mapping from scene coordinates.
            first->setPos(group->mapFromScene(QPointF(w / 2, h / 4)));
            second->setPos(group->mapFromScene(QPointF(w / 2, 3 * h / 4)));
        } else {
            first->setPos(group->mapFromScene(QPointF(w / 4, h / 2)));
            second->setPos(group->mapFromScene(QPointF(3 * w / 4, h / 2)));
        }
    }
    // Done even if the line could not be placed: the empty list marks the line as default, and
    // transformOutParamsChanged and onSceneRectChanged rely on that to place it later.
    m_itemsOnBeforeScene.resize(0);
}

void CHorizonCorrection::repaintScene()
{
    QGraphicsItemGroup *group = sceneItemGroup();
    if (QGraphicsScene *scene = group ? group->scene() : nullptr)
        scene->update();
}

void CHorizonCorrection::activateLineTool(int mode)
{
    ASSERT_X(isLineMode(mode), QStringLiteral("Horizon line tool in mode %1").arg(mode));
    const bool isCurrent = isCurrentCorrection();
    // Must precede applyHorizonParameters, which derives the automatic flag from the mode.
    m_correctionMode = mode;
    if (m_host)
        m_host->hideAllModuleItems();
    setToolColor(loadCorrectionLineColor());
    const bool changed = applyHorizonParameters();
    QGraphicsItemGroup *group = sceneItemGroup();
    // When the engine reprocesses, transformOutParamsChanged shows the line
    // on the new output.
    if (group && (isCurrent || !changed))
        group->setVisible(true);
    emit setPreviewButtonEnabled(false);
    for (CRectangleNode *node : {m_afterSceneItems->m_leftTop, m_afterSceneItems->m_leftBottom,
                                 m_afterSceneItems->m_rightBottom, m_afterSceneItems->m_rightTop}) {
        if (node)
            node->clearFocus();
    }
    if (group && group->scene())
        group->scene()->update();
    else
        ASSERT_X(false, QStringLiteral("Horizon items without a scene"));
    connectSceneMouseEvents();
}

// Counterpart of activateLineTool: hides the items and takes the scene's mouse signals away, so
// that dragging on the picture no longer draws a line. A drag in progress is forgotten.
void CHorizonCorrection::hideLineTool()
{
    QGraphicsItemGroup *group = m_host ? m_host->itemGroupFor(g_horizonId) : nullptr;
    if (group)
        group->hide();
    QGraphicsScene *scene = group ? group->scene() : nullptr;
    ASSERT_X_RETURN(scene, QStringLiteral("Horizon items without a scene"));
    scene->update();
    if (hasSceneMouseSignals(scene)) {
        disconnect(scene, SIGNAL(sceneMousePressEvent(QGraphicsSceneMouseEvent *)), this,
                   SLOT(onSceneMousePressEvent(QGraphicsSceneMouseEvent *)));
        disconnect(scene, SIGNAL(sceneMouseReleaseEvent(QGraphicsSceneMouseEvent *)), this,
                   SLOT(onSceneMouseReleaseEvent(QGraphicsSceneMouseEvent *)));
        disconnect(scene, SIGNAL(sceneMouseMoveEventWithButtonsPressed(QGraphicsSceneMouseEvent *)), this,
                   SLOT(onSceneMouseMoveEventWithButtonsPressed(QGraphicsSceneMouseEvent *)));
    }
    m_sceneDragState = 0;
}

// Called on each activation and each restore. Without Qt::UniqueConnection every call would add
// another delivery of the same mouse event.
void CHorizonCorrection::connectSceneMouseEvents()
{
    if (!isCurrentCorrection())
        return;
    QGraphicsItemGroup *group = sceneItemGroup();
    QGraphicsScene *scene = group ? group->scene() : nullptr;
    if (!hasSceneMouseSignals(scene))
        return;
    connect(scene, SIGNAL(sceneMousePressEvent(QGraphicsSceneMouseEvent *)), this,
            SLOT(onSceneMousePressEvent(QGraphicsSceneMouseEvent *)), Qt::UniqueConnection);
    connect(scene, SIGNAL(sceneMouseReleaseEvent(QGraphicsSceneMouseEvent *)), this,
            SLOT(onSceneMouseReleaseEvent(QGraphicsSceneMouseEvent *)), Qt::UniqueConnection);
    connect(scene, SIGNAL(sceneMouseMoveEventWithButtonsPressed(QGraphicsSceneMouseEvent *)), this,
            SLOT(onSceneMouseMoveEventWithButtonsPressed(QGraphicsSceneMouseEvent *)), Qt::UniqueConnection);
}

// Stores the colour as the preference too, so it lasts beyond this line.
void CHorizonCorrection::setToolColor(QColor color)
{
    saveCorrectionLineColor(color);
    for (CEdge *edge : {m_afterSceneItems->m_left, m_afterSceneItems->m_right, m_afterSceneItems->m_top,
                        m_afterSceneItems->m_bottom}) {
        if (!edge)
            continue;
        edge->m_lineResources.setColor(color);
        edge->update();
    }
    repaintScene();
}

// An event's widget is the view's viewport, so the view is its parent; releases from elsewhere are
// ignored. Control applies the new angle at once instead of leaving it for the preview button.
void CHorizonCorrection::onMouseReleaseEvent(const CRectangleNode *pNode, const CEdge *pEdge,
                                             QGraphicsSceneMouseEvent *pEvent)
{
    QWidget *widget = pEvent ? pEvent->widget() : nullptr;
    if (!widget || !widget->parentWidget() || !widget->parentWidget()->inherits("CBaseGraphicsView"))
        return;
    toolItemMoved(pNode, pEdge, pEvent->modifiers().testFlag(Qt::ControlModifier));
}

// The keyboard focus is on the view itself, unlike the mouse event's viewport. Moves by key always
// wait for the preview.
void CHorizonCorrection::onKeyReleaseEvent(const CRectangleNode *pNode)
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus || !focus->inherits("CBaseGraphicsView"))
        return;
    toolItemMoved(pNode, nullptr, false);
}

void CHorizonCorrection::toolItemMoved(const CRectangleNode *node, const CEdge *edge, bool applyNow)
{
    ASSERT_X(isLineMode(m_correctionMode), QStringLiteral("Horizon line moved in mode %1").arg(m_correctionMode));
    m_changedByTool = true;
    storeCurrentPoints();
    // The calculation starts from the applied angle, not the pending one. Moving the line several
    // times before a preview therefore does not add the steps up; each move replaces the last
    // pending angle.
    const double old = m_rotationAngle;
    CRectangleNode *first = m_afterSceneItems->m_leftTop;
    CRectangleNode *second = m_afterSceneItems->m_rightTop;
    if (!first || !second)
        return;
    IProcessEngine *processEngine = engine();
    const Orvane::Dictionary result = processEngine ? processEngine->resultDictionary() : Orvane::Dictionary();
    const QPointF p1 = HorizonGeometry::compensateKeystoningStretch(result, first->scenePos());
    const QPointF p2 = HorizonGeometry::compensateKeystoningStretch(result, second->scenePos());
    const double angle = HorizonGeometry::limitedAngle(old, HorizonGeometry::lineTilt(m_correctionMode, p1, p2));
    // Compared with both angles, so going back to the applied value still replaces a different
    // pending one.
    const bool isNew = differs(angle, m_rotationAngle) || differs(angle, m_intermediateRotationAngle);
    if (applyNow) {
        if (isNew) {
            m_rotationAngle = angle;
            m_intermediateRotationAngle = angle;
            applyHorizonParameters();
            announceAngle(angle);
        }
    } else {
        emit setPreviewButtonEnabled(true);
        if (isNew) {
            m_intermediateRotationAngle = angle;
            announceAngle(angle);
        }
    }
    const QGraphicsItem *moved = node ? static_cast<const QGraphicsItem *>(node) : edge;
    if (moved) {
        const QString text = node ? QStringLiteral("Horizon correction scene point moved")
                                  : QStringLiteral("Horizon correction scene edge moved");
        // Refused (and deleted) by the controller while a gesture holds it busy.
        CUndoController::instance().pushUndoCommand(
            new CGraphicsItemPosChangedByKeyEventCustomUndoCommand(text, moved));
    }
}

// Maps stored points onto the current output and falls back to the default line if that does not
// give four points or the line cannot be fitted into the scene. Elements 0 and 3 are the ends of
// the line; only they are fitted. The result is empty without items or points, and on a fallback
// it holds the mapped points, not the default line.
QVector<QPointF> CHorizonCorrection::placeNodesFromNormalizedPoints(IProcessEngine *processEngine,
                                                                    const QVector<QPointF> &normalized,
                                                                    CCorrectionItems *items, int kind)
{
    if (!items || normalized.isEmpty())
        return {};
    QVector<QPointF> pts = setNormalizedPoints(processEngine, normalized, kind, false, true);
    if (pts.size() != 4) {
        // `normalized` may be m_itemsOnBeforeScene itself, which this call empties, so it must not
        // be read afterwards. The same holds for the second fallback below.
        placeDefaultLine(m_correctionMode);
        return pts;
    }
    QPointF a = pts[0];
    QPointF b = pts[3];
    QGraphicsScene *scene = items->m_top ? items->m_top->scene() : nullptr;
    if (scene && !HorizonGeometry::fitLineIntoRect(a, b, scene->sceneRect())) {
        placeDefaultLine(m_correctionMode);
        return pts;
    }
    pts[0] = a;
    pts[3] = b;
    items->setPoints(pts);
    return pts;
}

// Only a default line follows the scene's size. One with stored points is left for
// transformOutParamsChanged to map.
void CHorizonCorrection::onSceneRectChanged(QRectF)
{
    if (m_correctionMode != HorizonMode::None && m_itemsOnBeforeScene.isEmpty())
        placeDefaultLine(m_correctionMode);
}

// Starts drawing a new line on the free area. m_sceneDragState is 0 when idle, 1 after the press
// and 2 once the line is being drawn. An accepted event was already handled by an item, such as an
// end of the existing line.
void CHorizonCorrection::onSceneMousePressEvent(QGraphicsSceneMouseEvent *mouseEvent)
{
    if (!mouseEvent || mouseEvent->isAccepted() || m_sceneDragState != 0 ||
        mouseEvent->button() != Qt::LeftButton)
        return;
    m_sceneDragState = 1;
    m_dragStart = mouseEvent->scenePos();
    mouseEvent->accept();
}

void CHorizonCorrection::onSceneMouseMoveEventWithButtonsPressed(QGraphicsSceneMouseEvent *mouseEvent)
{
    if (!mouseEvent || !mouseEvent->buttons().testFlag(Qt::LeftButton))
        return;
    if (m_sceneDragState == 2) {
        mouseEvent->accept();
        return;
    }
    if (m_sceneDragState != 1)
        return;
    const QPointF p0 = mouseEvent->buttonDownScenePos(Qt::LeftButton);
    const QPointF p = mouseEvent->scenePos();
    // The horizontal and vertical distances are added and rounded. With a start distance of 10, a
    // move of 6.2 and 4.1 rounds to 10 and still counts as a click, while 6.4 and 4.2 round to 11
    // and start the line.
    const int distance = qRound(std::abs(p.x() - p0.x()) + std::abs(p.y() - p0.y()));
    if (distance <= QApplication::startDragDistance())
        return;
    CRectangleNode *first = m_afterSceneItems->m_leftTop;
    CRectangleNode *second = m_afterSceneItems->m_rightTop;
    if (!first || !second || !first->parentItem() || !second->parentItem())
        return;
    const QPointF firstWas = first->pos();
    // Both ends must accept their place. If the second refuses, the first goes back, and as the
    // state stays at 1 the next mouse move tries again.
    if (!first->moveToPosition(first->parentItem()->mapFromScene(p0)) ||
        !second->moveToPosition(second->parentItem()->mapFromScene(p))) {
        first->setPos(firstWas);
        return;
    }
    second->startMove(mouseEvent);
    m_sceneDragState = 2;
    mouseEvent->accept();
}

// A press that never became a drag changes nothing and only resets the state. After a drag, the
// moved end is finished first, which can leave a new pending angle, and onPreviewClicked then
// applies it.
void CHorizonCorrection::onSceneMouseReleaseEvent(QGraphicsSceneMouseEvent *mouseEvent)
{
    if (!mouseEvent || mouseEvent->isAccepted() || m_sceneDragState != 2 ||
        mouseEvent->buttons().testFlag(Qt::LeftButton)) {
        m_sceneDragState = 0;
        return;
    }
    CUndoController &undo = CUndoController::instance();
    // The line's own point-moved step belongs to this gesture's one step.
    undo.increaseBusyCounter();
    mouseEvent->accept();
    if (CRectangleNode *second = m_afterSceneItems->m_rightTop)
        second->finishMove(mouseEvent);
    // Lowered again before onPreviewClicked, which creates the one undo step of the whole gesture.
    undo.decreaseBusyCounter();
    onPreviewClicked();
    m_sceneDragState = 0;
}
