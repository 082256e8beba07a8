/*
 * Keeps the crop of one picture in step between three holders: the crop type and remembered
 * rectangles here, the frame, overlay and size label in the scene, and the engine's crop
 * parameters. User input arrives through additionalControlTouched and onCropRectMoved, and
 * updateParametersInCE and applyCorrection pass the result to the engine. The engine answers with
 * transformOutParamsChanged, where work that needs its new output is finished: a deferred restore,
 * the first set-up of an image, the placing of a new manual frame. Crop rectangles are remembered
 * as fractions of the picture, ratios in the orientation of the unrotated image. Changes that the
 * panes must show go through the host, not straight to the members.
 */
#include "CropCorrection.h"

#include "CropFuzzy.h"
#include "CropGraphicsItems.h"
#include "CropGraphicsRect.h"
#include "CropSettings.h"

#include <ApplicationTypes.h>
#include <CEParameterKeys.h>
#include <CUndoController.h>
#include <ICorrectionModuleHost.h>
#include <IProcessEngine.h>
#include <IconViewer.h>
#include <Log.h>
#include <Settings.h>

#include <QtCore/QDataStream>
#include <QtCore/QMap>
#include <QtCore/QVariant>
#include <QtCore/QtMath>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsScene>

#include <cmath>

using namespace ORVANE_NAMESPACE;

namespace {

// The strings under which the choices are stored. With a changed key the stored value is no longer
// found, and transformOutParamsChanged falls back to its defaults: crop enabled, not constrained.
const char kSettingsGroup[] = "CropCorrection";
const char kEnableKey[] = "cropIsEnable";
const char kConstrainKey[] = "cropIsConstrainToImage";

// At these two rotations width and height trade places, so a ratio of the unrotated image has to
// be inverted for the picture on screen.
bool isQuarterTurned(int rotation)
{
    return rotation == 1 || rotation == 3;
}

// The stream version is pinned so that the bytes do not depend on the Qt in use. readMap pins the
// same one; the two have to change together.
QByteArray writeMap(const QVariantMap &map)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_7);
    stream << map;
    return bytes;
}

// All or nothing: bytes that are empty or cut short give an empty map, not a partly filled one.
// Callers test for each key they need, so a state that cannot be read leaves their members as they
// are.
QVariantMap readMap(const QByteArray &bytes)
{
    QVariantMap map;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_7);
    stream >> map;
    if (stream.status() != QDataStream::Ok)
        return QVariantMap();
    return map;
}

bool finite(const QPointF &p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

bool finite(const QRectF &r)
{
    return finite(r.topLeft()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// A geometry entry of a state map, when present and finite.
template <class T>
bool readGeometry(const QVariantMap &map, const QString &key, T *out)
{
    // On a missing key or a NaN or infinite value the target is left untouched, so callers can
    // read straight into a local and keep the old member when this returns false.
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return false;
    const T value = it.value().value<T>();
    if (!finite(value))
        return false;
    *out = value;
    return true;
}

// Without an item or a scene this is a default QSizeF, which is -1 by -1, so hasArea turns it down
// just as it does an empty scene.
QSizeF sceneSize(const QGraphicsItem *item)
{
    return item && item->scene() ? item->scene()->sceneRect().size() : QSizeF();
}

bool hasArea(const QSizeF &size)
{
    return size.width() > 0 && size.height() > 0;
}

// With up set, fractions become scene units, otherwise the reverse: in a scene 1600 wide, x = 400
// is stored as 0.25 and comes back as 400 in that scene, or as 200 in one 800 wide. The downward
// direction divides, so the size must have an area.
QRectF scaled(const QRectF &r, const QSizeF &s, bool up)
{
    if (up)
        return QRectF(r.x() * s.width(), r.y() * s.height(), r.width() * s.width(), r.height() * s.height());
    return QRectF(r.x() / s.width(), r.y() / s.height(), r.width() / s.width(), r.height() / s.height());
}

QPointF scaled(const QPointF &p, const QSizeF &s, bool up)
{
    return up ? QPointF(p.x() * s.width(), p.y() * s.height()) : QPointF(p.x() / s.width(), p.y() / s.height());
}

// The nested state of the mask or the label: "rect", "pos" and "visible";
// the scene-derived entries only while the scene has a size.
QByteArray serializeItem(const QGraphicsItem *item, const QRectF &cropRect)
{
    QVariantMap map;
    ASSERT(item->scene());
    const QSizeF size = sceneSize(item);
    ASSERT(hasArea(size));
    // The scene size is the divisor here. When it has no area both entries are left out, and a
    // restore then keeps the item's present rectangle and position.
    if (hasArea(size)) {
        map.insert(QStringLiteral("rect"), scaled(cropRect, size, false));
        map.insert(QStringLiteral("pos"), scaled(item->pos(), size, false));
    }
    map.insert(QStringLiteral("visible"), item->isVisible());
    return writeMap(map);
}

} // namespace

CCropCorrection::CCropCorrection() : CBaseCorrectionModule(5) {}

CCropCorrection::~CCropCorrection()
{
    // The tool pane goes with the module. When there is none the pointer is null, and deleting
    // null does nothing.
    delete m_toolPane.data();
}

QString CCropCorrection::key() const
{
    return g_cropId;
}

QString CCropCorrection::title() const
{
    return tr("Crop");
}

// Null until there is a host. Callers test the result before they use it, or rely on a check made
// by their own caller.
IProcessEngine *CCropCorrection::engine() const
{
    return m_host ? m_host->processEngine() : nullptr;
}

// Cuts the rectangle to the unit square: x -0.1 with width 0.6 becomes x 0 with width 0.5. When
// nothing is left it returns false and leaves the argument alone. The negated comparison also
// refuses a NaN size, which a plain "<= 0" test would let through.
bool CCropCorrection::cleanAutoCropRect(QRectF *rect)
{
    const QRectF cleaned = rect->intersected(QRectF(0, 0, 1, 1));
    if (!(cleaned.width() > 0 && cleaned.height() > 0))
        return false;
    *rect = cleaned;
    return true;
}

// Two percent of the shorter side, but never below 32 pixels, which is also the answer for an
// unknown size. 6000 x 4000 gives min(120, 80) = 80; 1200 x 800 gives min(24, 16) = 16 and so 32.
int CCropCorrection::minimumCropSize(const QSize &opened)
{
    if (opened.width() <= 0 || opened.height() <= 0)
        return 32;
    const int size = qMin(int(opened.width() * 0.02), int(opened.height() * 0.02));
    return qMax(32, size);
}

// The rectangle a reset manual crop starts from. Whether it is the engine's automatic one or the
// default depends on a feature bit of the loaded image.
QRectF CCropCorrection::wholeImageRect() const
{
    IProcessEngine *pe = engine();
    if (pe && (pe->imageFeatures() & 0x4))
        return pe->getAutoCropRect(true);
    return m_defaultCropRect;
}

// Moves the frame on behalf of the program, not the user. The raised guard makes onCropRectMoved
// ignore the move; without it, placing the automatic rectangle would count as a drag and turn the
// crop manual. With relayoutWhenUnchanged the frame is laid out again even when setCropRect
// returns false.
void CCropCorrection::giveRectToCropRect(const QRectF &rect, bool relayoutWhenUnchanged)
{
    if (!m_cropGraphicsRect)
        return;
    // The earlier value is put back instead of false, so a call made while the guard is already up
    // does not lower it for the outer caller.
    const bool previous = m_ignoreCropRectMoving;
    m_ignoreCropRectMoving = true;
    if (!m_cropGraphicsRect->setCropRect(rect) && relayoutWhenUnchanged)
        m_cropGraphicsRect->applyCropRect();
    m_ignoreCropRectMoving = previous;
}

void CCropCorrection::clearCropFocus()
{
    if (!m_cropGraphicsRect)
        return;
    m_cropGraphicsRect->mainRect()->clearFocus();
    if (QGraphicsScene *scene = m_cropGraphicsRect->scene())
        scene->update();
}

// ---- engine parameters ----

void CCropCorrection::updateParametersInCE()
{
    if (!m_host)
        return;
    // The group with the frame's items is visible just for a manual crop in the crop tool. In the
    // other cases the picture is shown without handles.
    const QString current = m_host->currentCorrectionId();
    const bool manualCurrent = current == g_cropId && m_cropType == ManualCrop;
    if (QGraphicsItemGroup *group = m_host->itemGroupFor(g_cropId)) {
        // Acts on a real change of visibility, so the focus is cleared once when the frame appears
        // and not on every host notification that ends up here.
        if (group->isVisible() != manualCurrent) {
            group->setVisible(manualCurrent);
            if (manualCurrent)
                clearCropFocus();
        }
    }
    // These tools work on the whole picture, so the engine is told not to cut it while one of them
    // is current. The overlay then marks the crop instead; for other tools the picture is already
    // cut and the overlay is hidden.
    const bool uncropped = manualCurrent || current == g_horizonId || current == g_keystoningId
                           || current == g_tiltShiftId;
    Orvane::Dictionary parameters;
    if (uncropped) {
        parameters.SetValueForKey(kCECropActive.toStdString(), Orvane::Value(false));
        // m_hiddenByModule follows each show and hide made here, so the overlay's own state tells
        // whether it was this method that hid it.
        if (m_host->isModuleEnabled(g_cropId) && m_overlayRect) {
            m_overlayRect->show();
            m_overlayRect->m_hiddenByModule = false;
        }
    } else {
        parameters.SetValueForKey(kCECropActive.toStdString(), Orvane::Value(m_host->isModuleEnabled(g_cropId)));
        if (m_overlayRect) {
            m_overlayRect->hide();
            m_overlayRect->m_hiddenByModule = true;
        }
    }
    parameters.SetValueForKey(kCECropAuto.toStdString(), Orvane::Value(m_cropType == AutoCrop));
    if (IProcessEngine *pe = engine())
        pe->addCEDictionaryParameters(parameters);
}

// ---- module contract ----

void CCropCorrection::setEnabled(bool enabled, const QStringList &)
{
    // A repeated call with the same value stops here, before it writes the setting and sends
    // parameters again.
    if (m_isEnabled == enabled)
        return;
    m_isEnabled = enabled;
    CSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    settings.setValue(QLatin1String(kEnableKey), enabled);
    settings.endGroup();
    updateParametersInCE();
    // Has to follow updateParametersInCE, which sets the group's visibility from the current tool
    // and crop type without looking at m_isEnabled and so may just have shown it.
    if (!enabled && m_host) {
        if (QGraphicsItemGroup *group = m_host->itemGroupFor(g_cropId))
            group->hide();
    }
    if (m_overlayRect)
        m_overlayRect->setVisible(enabled);
}

void CCropCorrection::activateSpecificCorrection(const QString &id)
{
    if (id == CropMode::noneCrop()) {
        m_cropType = NoCrop;
        giveRectToCropRect(m_defaultCropRect, false);
    } else if (id == CropMode::manualCrop()) {
        m_cropType = ManualCrop;
        // The frame gets no rectangle yet. transformOutParamsChanged places it once the engine has
        // new output, or applyCorrection does when that comes first; both lower this flag.
        m_manualCropJustActivated = true;
        updateParametersInCE();
    }
    clearCropFocus();
}

void CCropCorrection::additionalControlTouched(const QString &control)
{
    // The control is either the name of a crop mode or, failing those, the text of a ratio such as
    // "1.5". The mode branches change members and share the parameter update at the end.
    if (control == CropMode::manualCrop()) {
        m_cropType = ManualCrop;
    } else if (control == CropMode::autoCrop()) {
        switchToAutoCrop();
    } else if (control == CropMode::constrainToImage()) {
        m_constrainToImage = true;
        CSettings settings;
        settings.beginGroup(QLatin1String(kSettingsGroup));
        settings.setValue(QLatin1String(kConstrainKey), true);
        settings.endGroup();
        // A manual crop that already reaches off the picture cannot stay under the new rule. It
        // becomes automatic through the host, followed by an apply, so the panes learn of it as
        // they would of a user's click.
        if (m_cropType == ManualCrop && m_host && !isManualCropOnThePicture()) {
            m_host->processUserActionAndNotify(g_cropId, UserActivity::additionalControlTouched(),
                                               CropMode::autoCrop());
            m_host->processUserActionAndNotify(g_cropId, UserActivity::correctionApplyed(), QString());
        }
    } else if (control == CropMode::freeToImage()) {
        m_constrainToImage = false;
        CSettings settings;
        settings.beginGroup(QLatin1String(kSettingsGroup));
        settings.setValue(QLatin1String(kConstrainKey), false);
        settings.endGroup();
    } else if (control == CropMode::noneCrop()) {
        if (m_cropType != NoCrop) {
            // The frame's rectangle is remembered before the type changes, so a later manual crop
            // can start from it again.
            if (m_cropType == ManualCrop && m_cropGraphicsRect)
                m_lastUsedManualCropRect = m_cropGraphicsRect->normalizedCropRect();
            m_cropType = NoCrop;
        }
    } else {
        // applyRatioText ends with its own updateParametersInCE, hence the return past the shared
        // one below.
        applyRatioText(control);
        return;
    }
    updateParametersInCE();
}

bool CCropCorrection::isManualCropOnThePicture() const
{
    // In the crop tool the rectangle's items stand on the uncropped picture
    // the view shows; otherwise the view shows the crop, and the engine
    // judges the rectangle the crop keeps.
    if (m_host && m_host->currentCorrectionId() == g_cropId)
        return !m_cropGraphicsRect || m_cropGraphicsRect->isCropRectInsideImage();
    // With no engine to ask, the crop counts as on the picture, so switching the constraint on
    // leaves a manual crop as it is.
    IProcessEngine *pe = engine();
    return !pe || pe->isNormalizedRectOnThePicture(m_lastUsedManualCropRect);
}

void CCropCorrection::switchToAutoCrop()
{
    // Changes the type, the remembered rectangle and the ratio, but does not send the automatic
    // flag; the caller has to run updateParametersInCE when the engine must know.
    if (m_cropType == AutoCrop)
        return;
    if (m_cropType == ManualCrop && m_cropGraphicsRect)
        m_lastUsedManualCropRect = m_cropGraphicsRect->normalizedCropRect();
    // Sits between two steps that read the type: the rectangle above is saved while the crop still
    // counts as manual, and the ratio calls below pick the frame's method in handRatioToRect by
    // the new type.
    m_cropType = AutoCrop;
    double ratio = 0;
    if (engineRatio(&ratio))
        setRatio(ratio);
    else
        applyRatio(0);
}

void CCropCorrection::resetForNewImage()
{
    if (m_overlayRect)
        m_overlayRect->hide();
    // Does nothing unless the engine has a picture loaded, so the frame's ratio may stay as it was
    // until transformOutParamsChanged sets it.
    applyRatio(0);
    m_cropType = AutoCrop;
    // The stored choices and the image size are taken up on the first transformOutParamsChanged
    // after this.
    m_initialSetupPending = true;
    giveRectToCropRect(m_defaultCropRect, true);
    // A restore still waiting was meant for the picture before this one, and applying it to the
    // next output would give the new image a foreign crop.
    m_hasPendingState = false;
    m_pendingState.clear();
    m_lastUsedManualCropRect = m_lastUsedAutoCropRect = m_defaultCropRect;
    clearCropFocus();
    // A provisional minimum; the one computed from the image size replaces it in the first set-up.
    if (m_cropGraphicsRect)
        m_cropGraphicsRect->setMinCropRectSize(32);
    updateParametersInCE();
    m_manualCropWasActivatedAfterReset = false;
    // An empty outline means "unknown", so the first step of the new image notes its outline
    // instead of comparing it with the previous image's.
    m_outlineOfLastStep.clear();
    emit resetModuleUI();
}

void CCropCorrection::resetModule(bool all)
{
    // Runs before the type is changed, because resetCorrection decides by the old type whether
    // there is a manual rectangle to put back. Without the constraint and without all, the type
    // survives and just the rectangle and ratio are reset.
    resetCorrection();
    if (m_constrainToImage || all)
        m_cropType = AutoCrop;
    if (all) {
        if (m_host)
            m_host->processUserActionAndNotify(g_cropId, UserActivity::moduleActivate(), QString());
        m_lastUsedManualCropRect = wholeImageRect();
    }
    // The flag is sent again because resetCorrection sent it before m_cropType was changed above.
    if (IProcessEngine *pe = engine())
        pe->changePropertyBool(kCECropAuto, m_cropType == AutoCrop);
    emit resetModuleUI();
}

void CCropCorrection::resetCorrection()
{
    applyRatio(0);
    if (m_cropType != AutoCrop) {
        m_lastUsedManualCropRect = wholeImageRect();
        if (m_constrainToImage) {
            // In the crop tool the switch goes through the host and is applied, so the panes
            // follow. Under another tool the members are changed directly and the update at the
            // end informs the engine.
            if (m_host && m_host->currentCorrectionId() == g_cropId) {
                m_host->processUserActionAndNotify(g_cropId, UserActivity::additionalControlTouched(),
                                                   CropMode::autoCrop());
                m_host->processUserActionAndNotify(g_cropId, UserActivity::correctionApplyed(), QString());
            } else {
                switchToAutoCrop();
            }
        } else {
            giveRectToCropRect(m_lastUsedManualCropRect, false);
        }
    }
    // The properties go last: the ratio calls above can write kCECropRatio, and removing it
    // earlier would leave that value behind.
    if (IProcessEngine *pe = engine()) {
        pe->removeCEProperty(kCECropRect);
        pe->removeCEProperty(kCECropRatio);
    }
    updateParametersInCE();
}

void CCropCorrection::applyCorrection(bool *applied)
{
    // Order matters: in the crop tool this sends the crop as inactive, to show the uncropped
    // picture, and the dictionary sent at the end overrides it with an active crop.
    updateParametersInCE();
    IProcessEngine *pe = engine();
    if (!pe)
        return;
    Orvane::Dictionary parameters;
    parameters.SetValueForKey(kCECropActive.toStdString(), Orvane::Value(true));
    if (m_cropType == AutoCrop) {
        parameters.SetValueForKey(kCECropAuto.toStdString(), Orvane::Value(true));
    } else {
        parameters.SetValueForKey(kCECropAuto.toStdString(), Orvane::Value(false));
        // The frame is normally the source of the rectangle. Just after activation it still holds
        // its old place, as no engine output has arrived to lay it out, so its position is worked
        // out first and not read from it.
        if (m_cropType == ManualCrop && m_cropGraphicsRect) {
            if (m_manualCropJustActivated)
                placeManualCropBeforeItsLayout();
            else
                m_lastUsedManualCropRect = m_cropGraphicsRect->normalizedCropRect();
            pe->setCropRectOnRotatedImage(m_lastUsedManualCropRect);
        }
    }
    pe->addCEDictionaryParameters(parameters);
    if (applied)
        *applied = true;
}

QWidget *CCropCorrection::createToolPane(QWidget *parent)
{
    // The pane belongs to the manual crop; for the other types the caller gets null.
    if (m_cropType != ManualCrop)
        return nullptr;
    auto *pane = new CCropToolPane(parent, m_host, g_cropId);
    m_toolPane = pane;
    pane->iconViewer()->setIcon(QIcon(QStringLiteral(":/icons/crop/crop_idle.svg")));
    connect(pane, &CCropToolPane::showGrid, this, &CCropCorrection::setShowGrid);
    if (m_overlayRect)
        connect(pane, &CCropToolPane::backgroundOpacityChanged, m_overlayRect,
                &CCropOverlayRect::setBackgroundOpacity);
    // Comes after the connections, so that whatever the pane emits while restoring reaches
    // setShowGrid.
    pane->restoreShowGrid();
    return pane;
}

QWidget *CCropCorrection::createSettingsWidget(QWidget *parent)
{
    auto *pane = new CCropSettings(this, m_host, parent);
    // A string-based connection is resolved at run time: renaming either method still compiles,
    // but the pane would no longer hear of a reset.
    connect(this, SIGNAL(resetModuleUI()), pane, SLOT(moduleReseted()));
    return pane;
}

// ---- slots ----

void CCropCorrection::onCropRectMoved()
{
    // Moves made by giveRectToCropRect stop here; what passes is taken for a drag by the user. The
    // rectangle is stored first, and a drag on an automatic crop then turns it manual through the
    // host.
    if (m_ignoreCropRectMoving || !m_cropGraphicsRect)
        return;
    m_lastUsedManualCropRect = m_cropGraphicsRect->normalizedCropRect();
    if (m_cropType == AutoCrop && m_host)
        m_host->processUserActionAndNotify(g_cropId, UserActivity::additionalControlTouched(),
                                           CropMode::manualCrop());
}

// A manual crop belongs to the outline it was drawn on: the step that changes
// the outline (a tool's apply, a slider, a typed value, an automatic
// correction, a reset) turns it automatic, decided from the outline of the
// last step that had the manual crop and of this one. A crop that turns manual
// in this step belongs to the outline shown; in the crop tool the frame moves
// onto the new outline instead. Undo, redo and cancel record no change of
// their own, so they never switch it.
void CCropCorrection::onStepAboutToBeRecorded()
{
    IProcessEngine *pe = engine();
    if (!pe || !pe->isPictureLoaded())
        return;
    // Only a manual crop is tied to an outline. Forgetting it here lets the next manual step note
    // its own outline without seeing a change.
    if (m_cropType != ManualCrop) {
        m_outlineOfLastStep.clear();
        return;
    }
    const QByteArray outline = pe->outlineParameters();
    // An empty stored outline is unknown, not different, so the first manual step never counts as
    // a change.
    const bool changed = !m_outlineOfLastStep.isEmpty() && outline != m_outlineOfLastStep;
    if (changed && m_host && m_host->currentCorrectionId() == g_cropId) {
        // In the crop tool the frame goes onto the automatic rectangle of the
        // new outline, and the tool stays.
        QRectF automatic = pe->getAutoCropRect(true);
        // When the engine has no usable rectangle the frame stays where it is, but the new outline
        // is still noted, so the next step does not report the same change again.
        if (cleanAutoCropRect(&automatic)) {
            m_lastUsedManualCropRect = automatic;
            giveRectToCropRect(automatic, true);
        }
        m_outlineOfLastStep = outline;
        return;
    }
    if (changed) {
        ORVANE_NAMESPACE::logInfo(QStringLiteral("Crop: the outline changed, the manual crop turns automatic"));
        // The next manual crop starts from the automatic one of this outline.
        m_manualCropWasActivatedAfterReset = false;
        m_outlineOfLastStep.clear();
        // Through the host, so that the panes show it before the step takes
        // their state; a crop switched off stays off.
        if (m_isEnabled && m_host) {
            m_host->processUserActionAndNotify(g_cropId, UserActivity::additionalControlTouched(),
                                               CropMode::autoCrop());
        } else {
            switchToAutoCrop();
            updateParametersInCE();
        }
        return;
    }
    m_outlineOfLastStep = outline;
}

void CCropCorrection::setShowGrid(bool show)
{
    if (m_cropGraphicsRect) {
        for (CLine *line : m_cropGraphicsRect->gridLines())
            line->setVisible(show);
    }
    emit cropShowGridChanged(show);
}

void CCropCorrection::onUpdateCropSizeLabelUnits()
{
    if (!m_cropSizeLabel)
        return;
    m_cropSizeLabel->updateSize();
    m_cropSizeLabel->updatePosition();
}

void CCropCorrection::transformOutParamsChanged()
{
    // The stages build on each other: a waiting restore may set the crop type and the manual
    // rectangle, the first set-up may replace that rectangle, and only then is a new manual frame
    // placed or the automatic one followed. The constraint is checked last, against the frame in
    // its final place.
    IProcessEngine *pe = engine();
    double ratio = 0;
    // From here on 0 stands for "no ratio from the engine", which applyRatio turns into the
    // image's own ratio.
    if (!engineRatio(&ratio)) {
        ratio = 0;
        applyRatio(0);
    }
    if (m_hasPendingState) {
        // The bytes are copied and the flag lowered before they are applied, so a nested call of
        // this slot finds nothing waiting and cannot apply them twice.
        const QByteArray state = m_pendingState;
        m_hasPendingState = false;
        m_pendingState.clear();
        applySerializedState(state);
    }
    if (m_initialSetupPending) {
        CSettings settings;
        settings.beginGroup(QLatin1String(kSettingsGroup));
        m_constrainToImage = settings.value(QLatin1String(kConstrainKey), false).toBool();
        const bool enabled = settings.value(QLatin1String(kEnableKey), true).toBool();
        settings.endGroup();
        if (m_cropGraphicsRect && pe)
            m_cropGraphicsRect->setMinCropRectSize(minimumCropSize(pe->originalImageSize()));
        if (m_host) {
            if (!enabled) {
                m_host->processUserActionAndNotify(g_cropId, UserActivity::moduleDeactivate(), QString());
            } else {
                // Activation comes first and the undo stack is rebuilt after it, so the steps of
                // opening an image cannot be undone and the first entry already holds the active
                // crop.
                m_host->processUserActionAndNotify(g_cropId, UserActivity::moduleActivate(), QString());
                if (pe && (pe->imageFeatures() & 0x4))
                    m_lastUsedManualCropRect = pe->getAutoCropRect(true);
                CUndoController &undo = CUndoController::instance();
                undo.resetUndoStack();
                undo.createUndoCommand();
            }
        }
        m_initialSetupPending = false;
    }
    if (m_cropType == ManualCrop && m_manualCropJustActivated) {
        takeManualCropStart();
        giveRectToCropRect(m_lastUsedManualCropRect, true);
        applyRatio(ratio);
        // handRatioToRect returns before it reaches the frame when changeCEPropertyFloat returns
        // false. Applying the ratio the frame holds covers that case, so the new frame is shaped
        // either way.
        if (m_cropGraphicsRect)
            m_cropGraphicsRect->applyAspectRatio(m_cropGraphicsRect->aspectRatio());
        m_manualCropJustActivated = false;
    }
    if (m_cropType == AutoCrop && pe)
        followAutoCropRect();
    updateCropConstrains();
}

void CCropCorrection::takeManualCropStart()
{
    // After a reset or an outline change the first manual crop starts from the automatic
    // rectangle; later ones keep the rectangle the user left.
    if (m_manualCropWasActivatedAfterReset)
        return;
    // The automatic rectangle of the outline shown now: the one last taken
    // may belong to an outline the crop has since left.
    IProcessEngine *pe = engine();
    QRectF automatic = pe ? pe->getAutoCropRect(true) : QRectF();
    if (!cleanAutoCropRect(&automatic))
        automatic = m_lastUsedAutoCropRect;
    // While the automatic rectangle is still the default one there is nothing to take over. The
    // flag stays down, so the next activation tries again.
    if (!cropSameRect(m_defaultCropRect, automatic)) {
        m_lastUsedManualCropRect = automatic;
        m_manualCropWasActivatedAfterReset = true;
    }
}

void CCropCorrection::placeManualCropBeforeItsLayout()
{
    // Used when an apply overtakes the engine's output. It does at once what
    // transformOutParamsChanged would do for the rectangle, and also moves a constrained crop that
    // lies off the picture onto the automatic one.
    takeManualCropStart();
    IProcessEngine *pe = engine();
    if (m_constrainToImage && pe && !pe->isNormalizedRectOnThePicture(m_lastUsedManualCropRect)) {
        QRectF automatic = pe->getAutoCropRect(true);
        if (cleanAutoCropRect(&automatic))
            m_lastUsedManualCropRect = automatic;
    }
    // Lowered here so that the output arriving later does not place the frame a second time.
    m_manualCropJustActivated = false;
    giveRectToCropRect(m_lastUsedManualCropRect, true);
}

void CCropCorrection::followAutoCropRect()
{
    // The engine is used unchecked: both callers make sure it exists. An unusable rectangle keeps
    // the last one, and the guard in giveRectToCropRect keeps the crop automatic.
    QRectF automatic = engine()->getAutoCropRect(false);
    if (cleanAutoCropRect(&automatic)) {
        m_lastUsedAutoCropRect = automatic;
        giveRectToCropRect(automatic, false);
    }
}

void CCropCorrection::updateCropConstrains()
{
    // Acts on a constrained manual crop in the crop tool whose frame has left the picture, and
    // puts it on the automatic rectangle. Under other tools the frame does not stand on the
    // uncropped picture, so its position there says nothing.
    if (!m_constrainToImage || m_cropType != ManualCrop || !m_host || !m_cropGraphicsRect)
        return;
    if (m_host->currentCorrectionId() != g_cropId || m_cropGraphicsRect->isCropRectInsideImage())
        return;
    IProcessEngine *pe = engine();
    if (!pe)
        return;
    QRectF automatic = pe->getAutoCropRect(true);
    if (!cleanAutoCropRect(&automatic))
        return;
    // The move guard is up during this call, so onCropRectMoved does not store the rectangle;
    // applyCorrection reads it from the frame later.
    giveRectToCropRect(automatic, false);
}

// ---- scene set-up ----

void CCropCorrection::attachToHost(ICorrectionModuleHost *host)
{
    // Works with the host passed in, while the ratio calls at the end go through m_host and have
    // no effect as long as that is null.
    if (!host)
        return;
    if (IProcessEngine *pe = host->processEngine()) {
        // The engine interface is not itself a QObject, so the signal is connected by name on the
        // object it hands out, which may be null.
        if (QObject *engineObject = pe->asQObject())
            connect(engineObject, SIGNAL(transformOutParamsChanged()), this, SLOT(transformOutParamsChanged()));
    }
    QGraphicsItemGroup *group = host->itemGroupFor(g_cropId);
    ASSERT(group);
    // Without the group no scene items are made, and the null checks on the frame, overlay and
    // label in the other methods cover this case.
    if (!group)
        return;

    m_cropGraphicsRect = new CCropGraphicsRect(this, group);
    connect(m_cropGraphicsRect, &CCropGraphicsRect::cropRectMoved, this, &CCropCorrection::onCropRectMoved);

    m_overlayRect = new CCropOverlayRect;
    m_overlayRect->setBackgroundOpacity(CSettings().value(QStringLiteral("CropOverlayOpacity"), 102).toInt());
    connect(m_cropGraphicsRect, &CCropGraphicsRect::cropRectChanged, m_overlayRect,
            &CCropOverlayRect::onCropRectChanged);
    // Added to the scene and not to the group, because the overlay is also shown under tools for
    // which the group is hidden, and a hidden group hides its children.
    host->addItemToScene(m_overlayRect);

    m_cropSizeLabel = new CCropSizeLabel;
    group->addToGroup(m_cropSizeLabel);
    m_cropSizeLabel->setRect(0, 0, 70, 20);
    m_cropSizeLabel->setZValue(600);
    // The label keeps its size on screen at any zoom, so its 70 x 20 rectangle is in view pixels,
    // not in scene units.
    m_cropSizeLabel->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    m_cropSizeLabel->setPen(QPen(QColor(242, 242, 242, 255)));
    m_cropSizeLabel->setBrush(QColor(242, 242, 242, 255));
    if (!CSettings().value(QStringLiteral("showImageSize"), true).toBool())
        m_cropSizeLabel->hide();
    connect(m_cropGraphicsRect, &CCropGraphicsRect::cropRectChanged, m_cropSizeLabel,
            &CCropSizeLabel::onCropRectChanged);
    // The size the engine cuts for the rectangle, as a save writes it.
    m_cropSizeLabel->setSizeOfCrop([this](const QRectF &sceneRect) {
        IProcessEngine *pe = engine();
        const QSizeF frame = sceneSize(m_cropSizeLabel);
        // An invalid QSize tells the label that no size is known. The area check matters because
        // the rectangle is normalized against the scene.
        if (!pe || !m_cropGraphicsRect || !hasArea(frame))
            return QSize();
        return pe->croppedSizeOnRotatedImage(m_cropGraphicsRect->normalizedRect(sceneRect), frame.toSize());
    });

    if (QGraphicsScene *scene = group->scene()) {
        // A new scene rectangle can leave the frame off the picture, so the constraint is checked
        // again each time.
        connect(scene, &QGraphicsScene::sceneRectChanged, this, &CCropCorrection::updateCropConstrains);
        connect(scene, &QGraphicsScene::sceneRectChanged, m_overlayRect, &CCropOverlayRect::sceneRectChanged);
    }
    if (QObject *hostObject = host->qobject())
        connect(hostObject, SIGNAL(correctionOrModuleStateIsChanged()), this, SLOT(updateParametersInCE()));
    connect(&CUndoController::instance(), &CUndoController::stepAboutToBeRecorded, this,
            &CCropCorrection::onStepAboutToBeRecorded);

    // Needs the items made above: the grid lines and the ratio are set on the frame, and the
    // overlay is shown.
    switchToAutoCrop();
    setShowGrid(true);
    applyRatio(0);
    m_overlayRect->show();
}

// ---- aspect ratio ----

bool CCropCorrection::engineRatio(double *ratio) const
{
    // Reads the ratio from the engine's results, not from the parameters sent to it. On false the
    // argument is unchanged, so callers set their own starting value.
    IProcessEngine *pe = engine();
    if (!pe)
        return false;
    const Orvane::Value value = pe->resultDictionary().GetValueForKey(kCECropRatio.toStdString());
    if (!value.IsNumber())
        return false;
    bool ok = false;
    const double r = value.AsDouble(&ok);
    if (!ok)
        return false;
    *ratio = r;
    return true;
}

double CCropCorrection::imageRatio() const
{
    // Taken from the original size, so it ignores any rotation; 0 means the size is not known.
    IProcessEngine *pe = engine();
    const QSize size = pe ? pe->originalImageSize() : QSize();
    if (size.width() <= 0 || size.height() <= 0)
        return 0;
    return double(size.width()) / size.height();
}

double CCropCorrection::displayRatio(double ratio) const
{
    IProcessEngine *pe = engine();
    // Engine ratios refer to the unrotated image, the frame stands on the rotated one. At rotation
    // 1 an engine ratio of 1.5 is shown as 1 / 1.5 = 0.667. A ratio of 0 is passed through, which
    // also avoids the division.
    if (ratio != 0 && pe && isQuarterTurned(pe->currentImageRotation()))
        return 1 / ratio;
    return ratio;
}

void CCropCorrection::handRatioToRect(double ratio)
{
    IProcessEngine *pe = engine();
    // The engine gets the ratio first, in its own orientation. If it returns false the frame is
    // not touched, so callers that need the frame shaped regardless have to do it themselves.
    if (!pe || !pe->changeCEPropertyFloat(kCECropRatio, ratio) || !m_cropGraphicsRect)
        return;
    const double display = displayRatio(ratio);
    if (m_cropType == ManualCrop)
        m_cropGraphicsRect->applyAspectRatio(display);
    else
        m_cropGraphicsRect->setAspectRatio(display);
}

void CCropCorrection::setRatio(double ratio)
{
    // Passes the ratio on unchanged. Unlike applyRatio it does not read 0 as the image's ratio and
    // does not ask for a loaded picture.
    if (!m_host || !engine())
        return;
    handRatioToRect(ratio);
}

void CCropCorrection::applyRatio(double ratio)
{
    IProcessEngine *pe = engine();
    if (!pe || !pe->isPictureLoaded())
        return;
    // 0 asks for the image's own ratio. It stays 0 when the size is unknown.
    if (ratio == 0)
        ratio = imageRatio();
    handRatioToRect(ratio);
}

void CCropCorrection::applyRatioText(const QString &text)
{
    // Applies a ratio while keeping the frame lying or standing as it is. The frame's ratio c is
    // as seen on screen, the value handed on is for the unrotated image, so a quarter turn
    // reverses the tests below.
    IProcessEngine *pe = engine();
    const bool quarter = pe && isQuarterTurned(pe->currentImageRotation());
    double c = 0;
    if (m_cropGraphicsRect) {
        c = m_cropGraphicsRect->aspectRatio();
        // -1 means that the frame holds no fixed ratio; its orientation is then measured from its
        // present rectangle, with 0 for one without height.
        if (cropFuzzyEqual(c, -1)) {
            const QRectF main = m_cropGraphicsRect->mainRect()->rect();
            c = main.height() > 0 ? main.width() / main.height() : 0;
        }
    }
    bool ok = false;
    double v = text.toDouble(&ok);
    if (!ok)
        v = 0;
    // Text that is not a number also ends up here and means the image's own ratio.
    if (v == 0) {
        ASSERT(c != 0 && !cropFuzzyEqual(c, -1));
        double r = imageRatio();
        const bool sameSide = (c > 1 && r > 1) || (c < 1 && r < 1);
        const bool otherSide = (c > 1 && r < 1) || (c < 1 && r > 1);
        // For an unrotated 3000 x 2000 image r is 1.5; with a standing frame, c = 0.8, the sides
        // differ and r becomes 0.667. After a quarter turn, c = 0.8 already matches r = 1.5, since
        // displayRatio inverts it, so nothing is turned. A c or r of exactly 1 has no orientation
        // and changes nothing.
        if (r != 0 && (quarter ? sameSide : otherSide))
            r = 1 / r;
        applyRatio(r);
    } else if (c == 0) {
        applyRatio(v);
    } else {
        ASSERT(!cropFuzzyEqual(c, -1));
        // With "1.5" and a standing frame, c = 0.7, v becomes 0.667. After a quarter turn it is
        // the lying frame, c = 1.4, that needs the inverse: 0.667 goes to the engine and
        // displayRatio shows it as 1.5, still lying.
        if (v > 0 && (quarter ? c > 1 : c < 1))
            v = 1 / v;
        applyRatio(v);
    }
    updateParametersInCE();
}

double CCropCorrection::ratioFromEngine() const
{
    // Returns 0 both when the engine has no ratio and when it has the image's own, in either
    // orientation. For an image of 1.5, the values 1.5 and 0.667 give 0, while 1.0 is returned as
    // it is.
    double r = 0;
    if (!engineRatio(&r))
        return 0;
    const double image = imageRatio();
    const double inverse = image != 0 ? 1 / image : 0;
    if (cropFuzzyEqual(r, image) || cropFuzzyEqual(r, inverse))
        return 0;
    return r;
}

bool CCropCorrection::isSameRatio(double a, double b) const
{
    if (cropFuzzyEqual(a, b))
        return true;
    // Orientation does not count, and 0 stands for the image's ratio. For an image of 1.5,
    // comparing 0 with 0.667 sets a to 1.5; the direct test fails, but 1 / 0.667 matches, so the
    // two are the same.
    if (a == 0 || b == 0) {
        ASSERT(m_host && engine());
        const double image = imageRatio();
        if (image == 0)
            return false;
        if (a == 0)
            a = image;
        else
            b = image;
        if (cropFuzzyEqual(a, b))
            return true;
    }
    return b != 0 && cropFuzzyEqual(a, 1 / b);
}

// ---- state ----

QByteArray CCropCorrection::serialize()
{
    // Scene positions are stored as fractions of the scene, so a state can be laid out on a scene
    // of another size. The frame, overlay and label are nested as byte arrays of their own, so an
    // unreadable one does not spoil the rest.
    QVariantMap map;
    map.insert(QStringLiteral("baseCorrection"), serializeBaseState());
    map.insert(QStringLiteral("ignoreCropRectMoving"), m_ignoreCropRectMoving);
    map.insert(QStringLiteral("cropType"), m_cropType);
    map.insert(QStringLiteral("delta"), m_delta);
    if (m_cropGraphicsRect) {
        QVariantMap rect;
        rect.insert(QStringLiteral("isPointsMovedByMainRect"), m_cropGraphicsRect->isPointsMovedByMainRect());
        rect.insert(QStringLiteral("cropRect"), m_cropGraphicsRect->cropRect());
        rect.insert(QStringLiteral("aspectRatio"), m_cropGraphicsRect->aspectRatio());
        rect.insert(QStringLiteral("inOnSceneRectChanged"), m_cropGraphicsRect->inOnSceneRectChanged());
        const CCropRect *main = m_cropGraphicsRect->mainRect();
        const QSizeF size = sceneSize(main);
        if (hasArea(size)) {
            rect.insert(QStringLiteral("mainRectPos"), scaled(main->pos(), size, false));
            rect.insert(QStringLiteral("mainRectRect"), scaled(main->rect(), size, false));
        }
        rect.insert(QStringLiteral("minCropRectSize"), m_cropGraphicsRect->minCropRectSize());
        map.insert(QStringLiteral("cropGraphicsRect"), writeMap(rect));
    }
    map.insert(QStringLiteral("lastUsedManualCropRect"), m_lastUsedManualCropRect);
    map.insert(QStringLiteral("lastUsedAutoCropRect"), m_lastUsedAutoCropRect);
    if (m_overlayRect)
        map.insert(QStringLiteral("overlayRect"), serializeItem(m_overlayRect, m_overlayRect->cropRect()));
    if (m_cropSizeLabel)
        map.insert(QStringLiteral("cropSizeLabel"), serializeItem(m_cropSizeLabel, m_cropSizeLabel->cropRect()));
    map.insert(QStringLiteral("constrainToImage"), m_constrainToImage);
    QGraphicsItemGroup *group = m_host ? m_host->itemGroupFor(g_cropId) : nullptr;
    map.insert(QStringLiteral("afterSceneItemVisibility"), group && group->isVisible());
    map.insert(QStringLiteral("manualCropWasActivatedAfterReset"), m_manualCropWasActivatedAfterReset);
    map.insert(QStringLiteral("outlineOfLastStep"), m_outlineOfLastStep);
    return writeMap(map);
}

void CCropCorrection::deserialize(const QByteArray &state, bool deferred, const QString &)
{
    const QVariantMap map = readMap(state);
    if (map.contains(QStringLiteral("baseCorrection")))
        deserializeBaseState(map.value(QStringLiteral("baseCorrection")).toByteArray());
    // Type, base state, constraint and outline are taken at once even for a deferred restore, so
    // calls made before the next engine output already go by them. Only the geometry waits. A
    // missing key keeps the present value.
    if (map.contains(QStringLiteral("cropType")))
        m_cropType = map.value(QStringLiteral("cropType")).toInt();
    // The constraint is restored here alone; applySerializedState does not read it again when a
    // waiting state is applied later.
    if (map.contains(QStringLiteral("constrainToImage")))
        m_constrainToImage = map.value(QStringLiteral("constrainToImage")).toBool();
    // A state from before the outline was kept leaves it unknown: the next
    // step then only notes it.
    m_outlineOfLastStep = map.value(QStringLiteral("outlineOfLastStep")).toByteArray();
    // A manual crop activated before the restore (a crop tool refused, its
    // step taken back) is not the restored state's: its frame is the state's own.
    m_manualCropJustActivated = false;
    // Only the newest restore may ever be applied: a later one replaces or
    // drops a pending one.
    if (deferred) {
        m_pendingState = state;
        m_hasPendingState = true;
        return;
    }
    m_hasPendingState = false;
    m_pendingState.clear();
    applySerializedState(state);
    // The automatic rectangle in the bytes is the engine's from when they were
    // taken, which may be before the rendering of that edit ended. A restore
    // that leaves the engine's output as it is brings no new output, so the
    // rectangle and the frame follow the output the engine holds now.
    IProcessEngine *pe = engine();
    // The check for the automatic rectangle in the engine's last transformation keeps the restored
    // one in place when the engine holds none.
    if (m_cropType == AutoCrop && pe && pe->isPictureLoaded()
        && pe->lastTransformationParameters().GetValueForKey(kCECropRectAuto.toStdString()).IsValid())
        followAutoCropRect();
}

void CCropCorrection::applySerializedState(const QByteArray &state)
{
    // Unreadable bytes give an empty map, so no key is found and the crop stays as it is.
    const QVariantMap map = readMap(state);
    // The guards are honoured while the state is laid out, then go back to
    // their values from before the restore, so a stored raised guard can
    // never freeze the crop.
    const bool ignoreBefore = m_ignoreCropRectMoving;
    const bool movedBefore = m_cropGraphicsRect && m_cropGraphicsRect->isPointsMovedByMainRect();
    const bool sceneBefore = m_cropGraphicsRect && m_cropGraphicsRect->inOnSceneRectChanged();

    if (map.contains(QStringLiteral("baseCorrection")))
        deserializeBaseState(map.value(QStringLiteral("baseCorrection")).toByteArray());
    if (map.contains(QStringLiteral("cropType")))
        m_cropType = map.value(QStringLiteral("cropType")).toInt();
    if (map.contains(QStringLiteral("ignoreCropRectMoving")))
        m_ignoreCropRectMoving = map.value(QStringLiteral("ignoreCropRectMoving")).toBool();
    if (map.contains(QStringLiteral("delta")))
        m_delta = map.value(QStringLiteral("delta")).toPointF();

    if (map.contains(QStringLiteral("cropGraphicsRect")) && m_cropGraphicsRect) {
        // The frame passes through half-set states below, and its signals would let the overlay
        // and label follow them. They get their own stored geometry further down. The earlier
        // blocking state is put back afterwards.
        const bool blocked = m_cropGraphicsRect->blockSignals(true);
        const QVariantMap rect = readMap(map.value(QStringLiteral("cropGraphicsRect")).toByteArray());
        if (rect.contains(QStringLiteral("isPointsMovedByMainRect")))
            m_cropGraphicsRect->setPointsMovedByMainRect(rect.value(QStringLiteral("isPointsMovedByMainRect")).toBool());
        QRectF cropRect;
        if (readGeometry(rect, QStringLiteral("cropRect"), &cropRect))
            m_cropGraphicsRect->setCropRectDirect(cropRect);
        if (rect.contains(QStringLiteral("aspectRatio"))) {
            const double ratio = rect.value(QStringLiteral("aspectRatio")).toDouble();
            if (std::isfinite(ratio))
                m_cropGraphicsRect->setAspectRatioDirect(ratio);
        }
        if (rect.contains(QStringLiteral("inOnSceneRectChanged")))
            m_cropGraphicsRect->setInOnSceneRectChanged(rect.value(QStringLiteral("inOnSceneRectChanged")).toBool());
        CCropRect *main = m_cropGraphicsRect->mainRect();
        const QSizeF size = sceneSize(main);
        QRectF mainRect;
        QPointF mainPos;
        if (readGeometry(rect, QStringLiteral("mainRectRect"), &mainRect))
            main->setRect(scaled(mainRect, size, true));
        if (readGeometry(rect, QStringLiteral("mainRectPos"), &mainPos))
            main->setPos(scaled(mainPos, size, true));
        if (rect.contains(QStringLiteral("minCropRectSize")))
            m_cropGraphicsRect->setMinCropRectSize(rect.value(QStringLiteral("minCropRectSize")).toInt());
        // Comes after the main rectangle has its rect and position, from which the other items are
        // placed.
        m_cropGraphicsRect->updateItemsFromMainRect();
        m_cropGraphicsRect->blockSignals(blocked);
    }

    QRectF manual, automatic;
    if (readGeometry(map, QStringLiteral("lastUsedManualCropRect"), &manual))
        m_lastUsedManualCropRect = manual;
    if (readGeometry(map, QStringLiteral("lastUsedAutoCropRect"), &automatic))
        m_lastUsedAutoCropRect = automatic;

    if (map.contains(QStringLiteral("overlayRect")) && m_overlayRect) {
        const QVariantMap item = readMap(map.value(QStringLiteral("overlayRect")).toByteArray());
        const QSizeF size = sceneSize(m_overlayRect);
        // The overlay covers the whole scene, so its own rectangle comes from the scene now; the
        // stored "rect" is the crop it leaves open.
        if (m_overlayRect->scene())
            m_overlayRect->setRect(m_overlayRect->scene()->sceneRect());
        QRectF r;
        QPointF p;
        if (readGeometry(item, QStringLiteral("rect"), &r))
            m_overlayRect->setCropRectDirect(scaled(r, size, true));
        if (readGeometry(item, QStringLiteral("pos"), &p))
            m_overlayRect->setPos(scaled(p, size, true));
        if (item.contains(QStringLiteral("visible")))
            m_overlayRect->setVisible(item.value(QStringLiteral("visible")).toBool());
        m_overlayRect->update();
    }
    if (map.contains(QStringLiteral("cropSizeLabel")) && m_cropSizeLabel) {
        const QVariantMap item = readMap(map.value(QStringLiteral("cropSizeLabel")).toByteArray());
        ASSERT(m_cropSizeLabel->scene());
        const QSizeF size = sceneSize(m_cropSizeLabel);
        QRectF r;
        QPointF p;
        if (readGeometry(item, QStringLiteral("rect"), &r))
            m_cropSizeLabel->setCropRectDirect(scaled(r, size, true));
        if (readGeometry(item, QStringLiteral("pos"), &p))
            m_cropSizeLabel->setPos(scaled(p, size, true));
        if (item.contains(QStringLiteral("visible")))
            m_cropSizeLabel->setVisible(item.value(QStringLiteral("visible")).toBool());
    }
    if (map.contains(QStringLiteral("afterSceneItemVisibility")) && m_host) {
        if (QGraphicsItemGroup *group = m_host->itemGroupFor(g_cropId))
            group->setVisible(map.value(QStringLiteral("afterSceneItemVisibility")).toBool());
    }
    if (map.contains(QStringLiteral("manualCropWasActivatedAfterReset")))
        m_manualCropWasActivatedAfterReset = map.value(QStringLiteral("manualCropWasActivatedAfterReset")).toBool();

    // Each path has to reach this point: an early return added above would leave a stored guard in
    // force, and a raised one makes onCropRectMoved ignore the user's drags.
    m_ignoreCropRectMoving = ignoreBefore;
    if (m_cropGraphicsRect) {
        m_cropGraphicsRect->setPointsMovedByMainRect(movedBefore);
        m_cropGraphicsRect->setInOnSceneRectChanged(sceneBefore);
    }
}
