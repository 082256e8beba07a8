/*
 * Connects the tilt-shift band shown on the image with the processing engine, the settings pane,
 * saved state and scripted control. The band's values live in m_itemGroup->m_params; when the
 * group emits paramsChanged, onParamsChanged passes them to applyToEngine, which turns centre,
 * distances and angles into two gradients. While the module is disabled nothing is written, and
 * updateEngineState removes the engine's keys instead. attachToHost creates the item group, and
 * before that the getters return zero and the setters do nothing to the band. The blur shape is
 * held by the settings pane, not by the parameters.
 */
#include "TiltShiftCorrection.h"

#include "CBaseCorrectionLineResourceHolder.h"
#include "CEParameterKeys.h"
#include "ICorrectionModuleHost.h"
#include "IProcessEngine.h"
#include "IconViewer.h"
#include "Log.h"
#include "MathUtils.h"
#include "TiltShiftAngleToolTip.h"
#include "TiltShiftItemGroup.h"
#include "TiltShiftSettings.h"

#include <QtCore/QDataStream>
#include <QtCore/QMap>
#include <QtCore/QVariant>
#include <QtCore/QtMath>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QLabel>

#include <algorithm>

namespace {
const QString kKey = QStringLiteral("TiltShift");
// These names are keys inside saved states, so changing one makes deserialize miss that entry in
// states written earlier.
const QString kBaseEntry = QStringLiteral("baseCorrection");
const QString kVisibleEntry = QStringLiteral("SERIALIZED_PARAM_TILTSHIFTCORRECTION_ITEM_VISIBLE");
const QString kGroupEntry = QStringLiteral("ItemsGroup");
const QString kRecordEntry = QStringLiteral("SP_TILTSHIFT_ITEM_GROUP_PARAMS");
const QString kIcon = QStringLiteral("://icons/tiltshift/tilshift_idle.svg");
// Bytes that operator<< writes for one Params: six doubles (48), two bools (2), two ints (8) and a
// point of two doubles (16). A new field changes this sum.
constexpr int kRecordSize = 74;


Orvane::Value point(const QPointF &p)
{
    return Orvane::Value(Orvane::ValueArray{Orvane::Value(p.x()), Orvane::Value(p.y())});
}
} // namespace

// The field order is the saved format: bottom comes before top for distances and intensities, but
// after it for the angles. operator>> must read in the same order, since the record carries no
// field names.
QDataStream &operator<<(QDataStream &stream, const CTiltShiftCorrection::Params &p)
{
    stream << p.topAngle << p.bottomAngle << p.blurSymmetric << p.centerToEndDeltaBottom << p.centerToEndDeltaTop
           << p.centerToStartDeltaBottom << p.centerToStartDeltaTop << p.intensityBottom << p.intensityTop
           << p.position << p.posSymmetric;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, CTiltShiftCorrection::Params &p)
{
    stream >> p.topAngle >> p.bottomAngle >> p.blurSymmetric >> p.centerToEndDeltaBottom >> p.centerToEndDeltaTop
        >> p.centerToStartDeltaBottom >> p.centerToStartDeltaTop >> p.intensityBottom >> p.intensityTop >> p.position
        >> p.posSymmetric;
    return stream;
}

CTiltShiftCorrection::CTiltShiftCorrection() : CBaseCorrectionModule(6)
{
    qRegisterMetaType<CTiltShiftCorrection::Params>("CTiltShiftCorrection::Params");
    // The string-based connect in attachToHost names the type just "Params". Qt looks up queued
    // arguments by that text, so the short name is registered next to the qualified one.
    qRegisterMetaType<CTiltShiftCorrection::Params>("Params");
}

CTiltShiftCorrection::~CTiltShiftCorrection() = default;

QString CTiltShiftCorrection::key() const
{
    return kKey;
}

QString CTiltShiftCorrection::title() const
{
    return tr("MINIATURE EFFECT");
}

bool CTiltShiftCorrection::isCancelable() const
{
    return true;
}

// Runs once; a further call finds m_itemGroup set and returns, so there is never a second band or
// a doubled connection.
void CTiltShiftCorrection::attachToHost(ICorrectionModuleHost *host)
{
    if (!host || m_itemGroup)
        return;
    m_itemGroup = new CTiltShiftItemGroup();
    // Both signatures are matched as text at run time, so the argument must be spelled Params in
    // the signal and in the slot.
    connect(m_itemGroup, SIGNAL(paramsChanged(Params)), this, SLOT(onParamsChanged(Params)));
    if (QGraphicsItemGroup *hostGroup = host->itemGroupFor(kKey))
        hostGroup->addToGroup(m_itemGroup);
    m_itemGroup->connectToScene();
    const QColor colour = loadCorrectionLineColor();
    saveCorrectionLineColor(colour);
    m_itemGroup->m_lineResources.setColor(colour);
    m_itemGroup->update();
}

// ---- engine parameters ----------------------------------------------------

double CTiltShiftCorrection::shownAspect(const QSize &resultSize, const QRectF &effectiveCrop)
{
    double w = resultSize.width();
    double h = resultSize.height();
    // The cached size is cropped while another tool is current; the band is
    // drawn on the uncropped frame.
    if (!effectiveCrop.isEmpty()) {
        // The crop is given as fractions of the full frame. A cached 1000 by 500 image with a crop
        // 0.5 wide and 1.0 high is restored to 2000 by 500, an aspect of 4.
        w /= effectiveCrop.width();
        h /= effectiveCrop.height();
    }
    // Written as negated comparisons so that NaN also falls back to 1.0, as zero and negative
    // sizes do.
    if (!(w > 0.0) || !(h > 0.0))
        return 1.0;
    return w / h;
}

// Builds one side of the blur from two points on the line through the centre at right angles to
// the band. dNo marks where the blur begins and dFull where it is complete; negative distances lie
// above the centre at angle 0.
Orvane::Dictionary CTiltShiftCorrection::makeGradient(int intensity, double cx, double cy, double dNo,
                                                      double dFull, double angle, double aspect, int rotation)
{
    const double k = aspect > 0.0 ? aspect : 1.0;
    const double theta = qDegreesToRadians(angle);
    // Distances are fractions of the image height while x is a fraction of the width, hence the
    // division by the aspect. At 90 degrees, d 0.2 and aspect 2 the point moves 0.1 to the left
    // and keeps its y.
    auto shown = [&](double d) { return QPointF(cx - d * std::sin(theta) / k, cy + d * std::cos(theta)); };
    // Maps a point from the rotated view back to the unrotated image, with rotation counted in
    // quarter turns. Case 1 sends (0.2, 0.3) to (0.3, 0.8), and case 3 sends that back to (0.2,
    // 0.3). Other values leave the point alone.
    auto unrotated = [rotation](const QPointF &p) {
        switch (rotation) {
        case 1:
            return QPointF(p.y(), 1.0 - p.x());
        case 2:
            return QPointF(1.0 - p.x(), 1.0 - p.y());
        case 3:
            return QPointF(1.0 - p.y(), p.x());
        default:
            return p;
        }
    };
    Orvane::Dictionary gradient;
    gradient.SetValueForKey(kCEBlurRadius.toStdString(), Orvane::Value(intensity));
    gradient.SetValueForKey(kCENoCorrectionPoint.toStdString(), point(unrotated(shown(dNo))));
    gradient.SetValueForKey(kCEFullCorrectionPoint.toStdString(), point(unrotated(shown(dFull))));
    return gradient;
}

// Does nothing and returns false without an engine or while disabled; otherwise returns the
// engine's own answer.
bool CTiltShiftCorrection::applyToEngine(const Params &params)
{
    IProcessEngine *engine = m_host ? m_host->processEngine() : nullptr;
    if (!engine || !m_isEnabled)
        return false;
    // When the band exists its current angles win over those in params. A caller that wants new
    // angles sent must store them in the group first, as resetModule does.
    const Params &angles = m_itemGroup ? m_itemGroup->m_params : params;
    const double k = shownAspect(engine->cachedSizeOfProcessedResultImage(), engine->getEffectiveCropRect());
    const int r = engine->currentImageRotation();
    const QPointF &c = params.position;

    Orvane::Dictionary parameters;
    // The top distances are negated to put this gradient above the centre. With centre (0.5, 0.5),
    // angle 0, start 0.1 and end 0.3, its points are (0.5, 0.4) and (0.5, 0.2) before rotation is
    // undone.
    parameters.SetValueForKey(kCETiltShiftGradient1.toStdString(),
                              makeGradient(params.intensityTop, c.x(), c.y(), -params.centerToStartDeltaTop,
                                           -params.centerToEndDeltaTop, angles.topAngle, k, r));
    parameters.SetValueForKey(kCETiltShiftGradient2.toStdString(),
                              makeGradient(params.intensityBottom, c.x(), c.y(), params.centerToStartDeltaBottom,
                                           params.centerToEndDeltaBottom, angles.bottomAngle, k, r));
    parameters.SetValueForKey(kCETiltShiftActive.toStdString(), Orvane::Value(true));
    if (m_settingsPane)
        parameters.SetValueForKey(kCETiltShiftBlurShapeID.toStdString(),
                                  Orvane::Value(m_settingsPane->currentBlurShape().toStdString()));
    else
        ASSERT(m_settingsPane);
    return engine->addCEDictionaryParameters(parameters);
}

// Brings the engine and the band's visibility in line with the module's state. It can be called
// repeatedly, since it reads current values and keeps nothing of its own.
void CTiltShiftCorrection::updateEngineState()
{
    IProcessEngine *engine = m_host ? m_host->processEngine() : nullptr;
    if (!m_isEnabled) {
        if (engine) {
            // These are the four keys applyToEngine writes. A key added there has to be removed
            // here too, or it would outlive the disabled effect.
            engine->removeCEProperty(kCETiltShiftActive);
            engine->removeCEProperty(kCETiltShiftGradient1);
            engine->removeCEProperty(kCETiltShiftGradient2);
            engine->removeCEProperty(kCETiltShiftBlurShapeID);
        }
    } else if (m_itemGroup) {
        applyToEngine(m_itemGroup->m_params);
    }
    if (!m_host)
        return;
    // The host's group is shown only while this module is the current one, whether or not the
    // effect is enabled. The item group inside has its own separate visibility.
    if (QGraphicsItemGroup *hostGroup = m_host->itemGroupFor(kKey))
        hostGroup->setVisible(m_host->currentModule() == static_cast<ICorrectionModuleInterface *>(this));
}

void CTiltShiftCorrection::onParamsChanged(Params params)
{
    if (!m_host || !m_host->processEngine() || !m_isEnabled)
        return;
    // False means the engine already holds exactly these values.
    applyToEngine(params);
}

// ---- the correction-module contract ---------------------------------------

void CTiltShiftCorrection::setEnabled(bool enabled, const QStringList &)
{
    // Set before the call, because updateEngineState reads the flag to choose between writing and
    // removing.
    m_isEnabled = enabled;
    updateEngineState();
}

void CTiltShiftCorrection::activateSpecificCorrection(const QString &)
{
    const QColor colour = loadCorrectionLineColor();
    saveCorrectionLineColor(colour);
    if (m_itemGroup) {
        m_itemGroup->m_lineResources.setColor(colour);
        m_itemGroup->update();
    }
    updateEngineState();
}

void CTiltShiftCorrection::additionalControlTouched(const QString &)
{
    // The host's dispatch re-runs setEnabled, which rewrites the engine.
}

void CTiltShiftCorrection::applyCorrection(bool *applied)
{
    // The caller may pass null when it does not need the result.
    if (applied)
        *applied = false;
    updateEngineState();
}

// Returns shape, sliders, band and engine to the defaults. If the module is disabled, the engine
// keys are removed and the later applyToEngine call has no effect.
void CTiltShiftCorrection::resetModule(bool)
{
    if (m_settingsPane)
        m_settingsPane->selectBlurShape(kCEDefaultTiltShiftBlurShapeID, false);
    updateEngineState();
    const Params defaults;
    if (m_itemGroup) {
        for (MiniatureEffectSlider *slider : {m_itemGroup->m_intensitySliderTop, m_itemGroup->m_intensitySliderBottom}) {
            if (slider) {
                // Written directly instead of through setValue, so no valueChanged goes out while
                // the sliders and m_params are only partly reset. m_defaultValue is what a
                // double-click on the knob restores.
                slider->m_value = defaults.intensityTop;
                slider->m_defaultValue = defaults.intensityTop;
            }
        }
        // Must come before applyToEngine below, which takes the angles from the group; otherwise
        // the old angles would be sent with the default distances.
        m_itemGroup->m_params = defaults;
        m_itemGroup->layoutItems();
    }
    applyToEngine(defaults);
    emit resetModuleUI();
}

void CTiltShiftCorrection::resetCorrection()
{
    resetModule(true);
}

// The signal follows the reset, so its receivers already find default values.
void CTiltShiftCorrection::resetForNewImage()
{
    resetModule(true);
    emit resetForNewImageSignal();
}

// applyToEngine asks this pane for the blur shape, so the pane must exist before an engine write
// can carry one.
QWidget *CTiltShiftCorrection::createSettingsWidget(QWidget *parent)
{
    m_settingsPane = new CTiltShiftSettings(this, parent);
    connect(this, SIGNAL(resetModuleUI()), m_settingsPane, SLOT(moduleReseted()));
    return m_settingsPane;
}

QWidget *CTiltShiftCorrection::createToolPane(QWidget *parent)
{
    auto *pane = new TiltShiftToolPane(parent, m_host, kKey);
    m_toolPane = pane;
    pane->correctionIcon()->setIcon(kIcon);
    pane->setColor(loadCorrectionLineColor());
    // Connected after the initial colour is set, so that colour cannot come back through
    // setToolColor and be saved again.
    connect(pane, &CBaseCorrectionToolPane::onColorChanged, this, &CTiltShiftCorrection::setToolColor);
    return pane;
}

void CTiltShiftCorrection::updateToolPaneIcon()
{
    if (m_toolPane)
        m_toolPane->correctionIcon()->setIcon(kIcon);
}

// Saves the colour even when there is no band yet; attachToHost loads it when the band is created.
void CTiltShiftCorrection::setToolColor(QColor color)
{
    saveCorrectionLineColor(color);
    if (m_itemGroup) {
        m_itemGroup->m_lineResources.setColor(color);
        m_itemGroup->update();
    }
}

// Switches the item group only. The host's group around it must be visible as well for the band to
// appear.
void CTiltShiftCorrection::onActivateTiltshiftTool(bool activate)
{
    if (m_itemGroup)
        m_itemGroup->setVisible(activate);
}

void CTiltShiftCorrection::onShowTiltShiftTool()
{
    if (m_itemGroup)
        m_itemGroup->show();
}

// ---- state ------------------------------------------------------------------

QByteArray CTiltShiftCorrection::serialize()
{
    QByteArray record;
    {
        QDataStream stream(&record, QIODevice::WriteOnly);
        // All the streams here and in deserialize are pinned to one version, so the bytes do not
        // depend on the Qt release in use.
        stream.setVersion(QDataStream::Qt_5_7);
        stream << (m_itemGroup ? m_itemGroup->m_params : Params());
    }
    QMap<QString, QVariant> inner;
    inner.insert(kRecordEntry, record);
    QByteArray innerBytes;
    {
        QDataStream stream(&innerBytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_7);
        stream << inner;
    }
    QGraphicsItemGroup *hostGroup = m_host ? m_host->itemGroupFor(kKey) : nullptr;
    QMap<QString, QVariant> outer;
    outer.insert(kBaseEntry, serializeBaseState());
    outer.insert(kVisibleEntry, hostGroup ? hostGroup->isVisible() : false);
    outer.insert(kGroupEntry, innerBytes);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_7);
    stream << outer;
    return bytes;
}

// Applies whatever entries are present and leaves the rest alone. An empty or damaged outer map is
// logged and ignored before anything has changed.
void CTiltShiftCorrection::deserialize(const QByteArray &state, bool, const QString &)
{
    QMap<QString, QVariant> outer;
    {
        QDataStream stream(state);
        stream.setVersion(QDataStream::Qt_5_7);
        stream >> outer;
        if (stream.status() != QDataStream::Ok) {
            ORVANE_NAMESPACE::logError(QStringLiteral("CTiltShiftCorrection: damaged state ignored"));
            return;
        }
    }
    if (outer.contains(kBaseEntry))
        deserializeBaseState(outer.value(kBaseEntry).toByteArray());
    if (outer.contains(kVisibleEntry) && m_host) {
        if (QGraphicsItemGroup *hostGroup = m_host->itemGroupFor(kKey))
            hostGroup->setVisible(outer.value(kVisibleEntry).toBool());
    }
    if (!m_itemGroup)
        return;
    // A missing or short record keeps the band as it is rather than zeroing it.
    if (outer.contains(kGroupEntry)) {
        QMap<QString, QVariant> inner;
        QDataStream innerStream(outer.value(kGroupEntry).toByteArray());
        innerStream.setVersion(QDataStream::Qt_5_7);
        innerStream >> inner;
        const QByteArray record = inner.value(kRecordEntry).toByteArray();
        // Accepts records longer than 74 bytes and ignores the tail. A missing entry gives an
        // empty array, which fails the size test.
        if (innerStream.status() == QDataStream::Ok && record.size() >= kRecordSize) {
            // Read into a local first, so a stream error halfway cannot leave the band with
            // half-replaced values.
            Params params;
            QDataStream recordStream(record);
            recordStream.setVersion(QDataStream::Qt_5_7);
            recordStream >> params;
            if (recordStream.status() == QDataStream::Ok)
                m_itemGroup->m_params = params;
        }
    }
    m_itemGroup->updateBoundingRect();
    m_itemGroup->layoutItems();
    m_itemGroup->show();
}

// ---- scripting ----------------------------------------------------------------

void CTiltShiftCorrection::relayoutAndEmit()
{
    m_itemGroup->updateBoundingRect();
    m_itemGroup->layoutItems();
    emit m_itemGroup->paramsChanged(m_itemGroup->m_params);
}

// An angle equal to the current one, within fuzzyEqual, returns early, so repeated scripted calls
// add no undo steps. The command is created after the angle is set.
void CTiltShiftCorrection::setTopAngleManually(double v)
{
    if (!m_itemGroup || fuzzyEqual(v, m_itemGroup->m_params.topAngle))
        return;
    m_itemGroup->setTopAngle(v);
    m_itemGroup->createUndoCommandForRotation();
}

double CTiltShiftCorrection::getTopAngle()
{
    return m_itemGroup ? m_itemGroup->m_params.topAngle : 0.0;
}

void CTiltShiftCorrection::setBottomAngleManually(double v)
{
    if (!m_itemGroup || fuzzyEqual(v, m_itemGroup->m_params.bottomAngle))
        return;
    m_itemGroup->setBottomAngle(v);
    m_itemGroup->createUndoCommandForRotation();
}

double CTiltShiftCorrection::getBottomAngle()
{
    return m_itemGroup ? m_itemGroup->m_params.bottomAngle : 0.0;
}

void CTiltShiftCorrection::setPosition(double x, double y)
{
    if (!m_itemGroup)
        return;
    const QPointF &old = m_itemGroup->m_params.position;
    // Both coordinates have to match for the early return; a change in just one still moves the
    // band.
    if (qAbs(x - old.x()) <= 1e-12 && qAbs(y - old.y()) <= 1e-12)
        return;
    m_itemGroup->m_params.position = QPointF(x, y);
    relayoutAndEmit();
}

double CTiltShiftCorrection::getPositionX()
{
    return m_itemGroup ? m_itemGroup->relativeCenterPosition().x() : 0.0;
}

double CTiltShiftCorrection::getPositionY()
{
    return m_itemGroup ? m_itemGroup->relativeCenterPosition().y() : 0.0;
}

// Moves one breadth line and carries its transition line along; with posSymmetric set, the other
// side follows. The references point into the live parameters, so assignments take effect at once.
void CTiltShiftCorrection::setBreadth(bool top, double v)
{
    if (!m_itemGroup)
        return;
    Params &p = m_itemGroup->m_params;
    double &start = top ? p.centerToStartDeltaTop : p.centerToStartDeltaBottom;
    double &end = top ? p.centerToEndDeltaTop : p.centerToEndDeltaBottom;
    double &otherStart = top ? p.centerToStartDeltaBottom : p.centerToStartDeltaTop;
    double &otherEnd = top ? p.centerToEndDeltaBottom : p.centerToEndDeltaTop;
    const double value = std::max(std::min(v, kMaxBreadth), kMinBreadth);
    if (value == start)
        return;
    // Must be taken before start is overwritten, because both transition lines are shifted by this
    // amount.
    const double d = value - start;
    // The transition keeps its width from the breadth line, within 1.
    auto follow = [&](double transition) {
        // Moving start from 0.1 to 0.2 carries an end of 0.3 to 0.4, provided the minimum width
        // fits. An end of 0.95 would reach 1.05 and is held at 1.
        return std::min(std::max(transition + d, value + kMinTransitionWidth), 1.0);
    };
    start = value;
    end = follow(end);
    if (p.posSymmetric) {
        otherStart = value;
        otherEnd = follow(otherEnd);
    }
    relayoutAndEmit();
}

void CTiltShiftCorrection::setTransition(bool top, double v)
{
    if (!m_itemGroup)
        return;
    Params &p = m_itemGroup->m_params;
    const double start = top ? p.centerToStartDeltaTop : p.centerToStartDeltaBottom;
    double &end = top ? p.centerToEndDeltaTop : p.centerToEndDeltaBottom;
    double &otherEnd = top ? p.centerToEndDeltaBottom : p.centerToEndDeltaTop;
    // The transition line stays at least kMinTransitionWidth outside its breadth line and never
    // passes 1, so too small a request lands on the minimum and not on an error.
    const double value = std::min(std::max(v, start + kMinTransitionWidth), 1.0);
    if (fuzzyEqual(value, end))
        return;
    end = value;
    // Only the outer line is mirrored; the other side's breadth line stays where it is.
    if (p.posSymmetric)
        otherEnd = value;
    relayoutAndEmit();
}

void CTiltShiftCorrection::setTopBreadthLine(double v)
{
    setBreadth(true, v);
}

void CTiltShiftCorrection::setBottomBreadthLine(double v)
{
    setBreadth(false, v);
}

double CTiltShiftCorrection::getTopBreadthLine()
{
    return m_itemGroup ? m_itemGroup->topBreadthDistance() : 0.0;
}

double CTiltShiftCorrection::getBottomBreadthLine()
{
    return m_itemGroup ? m_itemGroup->bottomBreadthDistance() : 0.0;
}

void CTiltShiftCorrection::setTopTransitionLine(double v)
{
    setTransition(true, v);
}

void CTiltShiftCorrection::setBottomTransitionLine(double v)
{
    setTransition(false, v);
}

double CTiltShiftCorrection::getTopTransitionLine()
{
    return m_itemGroup ? m_itemGroup->topTransitionDistance() : 0.0;
}

double CTiltShiftCorrection::getBottomTransitionLine()
{
    return m_itemGroup ? m_itemGroup->bottomTransitionDistance() : 0.0;
}

// Goes through the slider, which clamps the value, emits valueChanged and pushes the undo step.
// getIntensityTop reads the slider as well, not m_params.
void CTiltShiftCorrection::setIntensityTopManually(int value)
{
    if (m_itemGroup && m_itemGroup->m_intensitySliderTop)
        m_itemGroup->m_intensitySliderTop->setValueManually(value);
}

int CTiltShiftCorrection::getIntensityTop()
{
    return m_itemGroup && m_itemGroup->m_intensitySliderTop ? m_itemGroup->m_intensitySliderTop->value() : 0;
}

void CTiltShiftCorrection::setIntensityBottomManually(int value)
{
    if (m_itemGroup && m_itemGroup->m_intensitySliderBottom)
        m_itemGroup->m_intensitySliderBottom->setValueManually(value);
}

int CTiltShiftCorrection::getIntensityBottom()
{
    return m_itemGroup && m_itemGroup->m_intensitySliderBottom ? m_itemGroup->m_intensitySliderBottom->value() : 0;
}

// Moves the real system pointer to the middle of the primary screen; makeMouseLeave sends it to
// the screen origin.
void CTiltShiftCorrection::makeMouseHover()
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        QCursor::setPos(screen->geometry().center());
}

void CTiltShiftCorrection::makeMouseLeave()
{
    QCursor::setPos(0, 0);
}

bool CTiltShiftCorrection::itemsVisible()
{
    // Its own visibility: the host's group around it follows the current tool.
    return m_itemGroup && m_itemGroup->isVisibleTo(m_itemGroup->parentItem());
}

void CTiltShiftCorrection::setBlurSymmetric(bool symmetric)
{
    if (m_itemGroup)
        m_itemGroup->setBlurSymmetric(symmetric);
}

void CTiltShiftCorrection::setPosSymmetric(bool symmetric)
{
    if (!m_itemGroup || m_itemGroup->m_params.posSymmetric == symmetric)
        return;
    // The flag is stored first because applyPositionSymmetry takes no argument and works from the
    // group's own state.
    m_itemGroup->m_params.posSymmetric = symmetric;
    m_itemGroup->applyPositionSymmetry();
}

// Goes through the settings pane, unlike setBlurSymmetric, which addresses the band directly.
// Without a pane the call has no effect.
void CTiltShiftCorrection::checkBlurSymmetric(bool checked)
{
    if (m_settingsPane)
        m_settingsPane->setBlurSymmetric(checked);
}

void CTiltShiftCorrection::checkPosSymmetric(bool checked)
{
    if (m_settingsPane)
        m_settingsPane->setPosSymmetric(checked);
}

// An empty string means that no settings pane exists yet.
QString CTiltShiftCorrection::getBlurShape()
{
    return m_settingsPane ? m_settingsPane->currentBlurShape().toQString() : QString();
}

void CTiltShiftCorrection::setBlurShape(QString strValue)
{
    if (m_settingsPane)
        m_settingsPane->selectBlurShape(CCEDualString(strValue), true);
}
