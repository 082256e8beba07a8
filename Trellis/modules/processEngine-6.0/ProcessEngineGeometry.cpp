// The engine's own targets, point conversions, crop rectangles, sizes and
// automatic keystoning and horizon values.
#include "ProcessEngine.h"

#include "AgentProviders.h"
#include "CEParameterKeys.h"
#include "CEutils.h"
#include "CEutilsPoints.h"
#include "CEutilsValues.h"
#include "Log.h"
#include "ProcessEngineTasks.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <algorithm>
#include <cmath>

namespace {

// The names key the per-thread target cache together with the correction mode, so two uses that
// pass the same name and mode share one target. The second use then replaces the first one's
// parameters and costs a new preparation. That is why most purposes here have a name of their own,
// while the automatic crop and nameless conversions share the default conversion entry.
const QString kAutoValuesTarget = QStringLiteral("calculateAutoKeystoningValues");
const QString kDefaultConversionTarget = QStringLiteral("pointsConvertion");
const QString kImageSizeTarget = QStringLiteral("imageSize");

// Correction modes of the engine's own targets: sizes need only the
// geometry, conversions and automatic values a full preparation.
const unsigned kSizeMode = 1;
const unsigned kPreparedMode = 2;

// Drops or adapts entries by the image's raw kind, features and camera orientation. The engine's
// own targets get their dictionaries through this filter, so a cached target is compared with
// parameters filtered by the same rules. A raw dictionary compared with a filtered one could look
// different and force a needless preparation.
Orvane::Dictionary processingFiltered(const CProcessEngine &engine, const Orvane::Dictionary &dictionary)
{
    return CEutils::filteredDictionary(dictionary, engine.imageRawKind(), engine.imageFeatures(),
                                       engine.initialImageCameraOrientation());
}

// Reads an entry without asking whether it is text, which is enough for comparing modes and
// statuses with known words. Where the kind matters, as in autoValueSlotForMode, the value is read
// with the flag that reports it.
std::string textOf(const Orvane::Dictionary &dictionary, const CCEDualString &key)
{
    return dictionary.GetValueForKey(key.toStdString()).AsString();
}

} // namespace

// --- Targets ----------------------------------------------------------------

// The cache key is the provider's CCachedTargetKey (mode and text compared
// whole) rather than a hash of the two, so two purposes never collide.
Orvane::Target *CProcessEngine::acquireTarget(const Orvane::Dictionary &parameters, const QString &key, unsigned mode,
                                              bool prepare)
{
    // Without a provider there is no engine to ask. Callers must take null as "cannot tell" and
    // choose their own fallback, such as a 0 x 0 size or an empty list of points.
    if (!m_agentProvider)
        return nullptr;
    const CCachedTargetKey cacheKey = CCachedTargetKey::forText(mode, key);
    // Decided before the parameters are set, so a target already prepared
    // for these parameters is not prepared again.
    bool needsPreparation = false;
    // With an empty key nothing is looked up, so a target asked for with `prepare` is then always
    // prepared. With a key, preparation is skipped only if this thread's cached target already
    // holds equal parameters. Asking after SetParameters below would find them equal every time
    // and leave a changed target unprepared.
    if (prepare) {
        const Orvane::Target *cached = key.isEmpty() ? nullptr : m_agentProvider->targetForCurrentThread(cacheKey);
        needsPreparation = !cached || !CCachedTargetsAgentProvider::sameParameters(parameters, cached);
    }
    IOrvaneAgentProvider *provider = m_agentProvider->wrappedProvider();
    if (!provider)
        return nullptr;

    Orvane::Target *target = nullptr;
    // A target without a key never enters the cache, so each such call creates a new one. The
    // caller still has to hand it back through releaseTarget under the same empty key.
    if (key.isEmpty()) {
        target = provider->addTarget(mode, parameters, nullptr);
    } else if ((target = m_agentProvider->targetForCurrentThread(cacheKey))) {
        ASSERT_X(target->GetCorrectionMode() == mode, QStringLiteral("cached target of another correction mode"));
        // Parameters are set only when they differ, which leaves a target that already matches,
        // and what it has prepared, untouched.
        if (!CCachedTargetsAgentProvider::sameParameters(parameters, target))
            target->SetParameters(parameters);
    } else {
        target = provider->addTarget(mode, parameters, nullptr);
        ASSERT_X_RETURN_VALUE(target, QStringLiteral("the engine gave no target for %1").arg(key), nullptr);
        m_agentProvider->cacheTarget(cacheKey, target);
    }
    if (!target || !needsPreparation)
        return target;
    if (target->EnsurePrepared(0))
        return target;
    // A target whose preparation failed must not stay cached under the new
    // parameters, or the next identical request would skip the preparation
    // and get it unprepared: the provider evicts a failed target it is handed.
    releaseTarget(target, key);
    ASSERT_X(key.isEmpty() || m_agentProvider->targetForCurrentThread(cacheKey) != target,
             QStringLiteral("an unprepared target stayed cached"));
    ASSERT_X(false, QStringLiteral("the engine target for %1 could not be prepared").arg(key));
    return nullptr;
}

// Counterpart of acquireTarget: the key must be the one the target was acquired under. A null
// target or a missing provider is ignored, so a caller need not repeat those checks.
void CProcessEngine::releaseTarget(Orvane::Target *target, const QString &key)
{
    if (m_agentProvider && target)
        m_agentProvider->releaseTarget(target, key);
}

// --- Sizes ------------------------------------------------------------------

QSize CProcessEngine::sizeOfProcessedImage(const Orvane::Dictionary &dictionary)
{
    // No preparation is asked for, because the size mode needs only the geometry. The failure
    // result is 0 x 0, which QSize::isEmpty() reports as empty, so callers can test for it without
    // a separate flag.
    Orvane::Target *target = acquireTarget(processingFiltered(*this, dictionary), kImageSizeTarget, kSizeMode, false);
    if (!target)
        return QSize(0, 0);
    int width = 0;
    int height = 0;
    QSize size(0, 0);
    if (target->ComputeScaledOutputSize(0, width, height)) {
        // Only a real size counts; anything else is a failure.
        if (width > 0 && height > 0)
            size = QSize(width, height);
    } else {
        ORVANE_NAMESPACE::logLine('W', QStringLiteral("Failed to compute image size, error details: %1")
                                           .arg(QString::fromStdString(target->GetError(0).message)));
        ASSERT_X(false, QStringLiteral("You can not be here"));
    }
    releaseTarget(target, kImageSizeTarget);
    return size;
}

// --- Point conversion -------------------------------------------------------

bool CProcessEngine::isNormalizedRectOnThePicture(const QRectF &rect)
{
    // The rectangle is a fraction of the whole corrected picture, so the crop is switched off
    // first. With it on, the size and the conversion would refer to the cropped output, and the
    // same fractions would name other places.
    Orvane::Dictionary uncropped = processingResultDictionary();
    uncropped.SetValueForKey(kCECropActive.toStdString(), Orvane::Value(false));
    const QSize size = sizeOfProcessedImage(uncropped);
    const QSize input = originalImageSize();
    // Without both sizes nothing can be judged, and the rectangle is accepted. A failed conversion
    // further down is answered the other way, with false, because then at least one corner has no
    // known place on the original.
    if (size.isEmpty() || input.isEmpty())
        return true;
    // The fractions become pixels of the uncropped output. In a 4000 x 3000 output, the rectangle
    // at (0.25, 0.25) sized 0.5 x 0.5 has its top left corner at (1000, 750) and its bottom right
    // one at (3000, 2250). Only the four corners are tested, not the points between them.
    QVector<QPointF> corners;
    for (const QPointF &corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()})
        corners.append(QPointF(corner.x() * size.width(), corner.y() * size.height()));
    const QVector<QPointF> onInput =
        convertPointsWithDictionary(Orvane::ICoordConverter::kOutputImage, Orvane::ICoordConverter::kInputImage,
                                    uncropped, corners, false, true, QStringLiteral("OnThePicture"));
    if (onInput.size() != corners.size())
        return false;
    // Half a pixel either way: a corner on the picture's edge is on it.
    const QRectF pixels = QRectF(QPointF(0, 0), QSizeF(input)).adjusted(-0.5, -0.5, 0.5, 0.5);
    return std::all_of(onInput.cbegin(), onInput.cend(), [&pixels](const QPointF &p) { return pixels.contains(p); });
}

// Predicts whether the next rendering of the result would fail, without rendering it. Zero means
// no error was found, which includes the cases where no picture is loaded or no target could be
// had. Other results are the codes of the rendering tasks, so they can be compared with what a
// real run reports.
int CProcessEngine::resultRenderingError()
{
    if (!isPictureLoaded())
        return 0;
    // What the next rendering takes: the perspective points it renders are
    // converted from the stored ones when their change is taken up, which
    // may not have happened yet.
    const Orvane::Value stored = m_result.get().GetValueForKey(kCEKeystoningPoints.toStdString());
    // The conversion inside keystoningPointsForRendering acquires and releases a target of its
    // own, so it is finished before the checking target is acquired. When no points come back, the
    // mode is dropped along with them, and the check sees a picture without manual perspective.
    const Orvane::Dictionary parameters = withKeystoningPoints(
        m_result.get(), keystoningPointsForRendering(stored.IsValid() ? stored.AsValueArray() : Orvane::ValueArray()));
    // The checks of the rendering tasks, on a target of this thread in their correction mode.
    constexpr unsigned kRenderMode = 2;
    Orvane::Target *target = acquireTarget(processingFiltered(*this, parameters), QStringLiteral("RenderingCheck"),
                                           kRenderMode, false);
    if (!target)
        return 0;
    int code = 0;
    if (!isKeystoningConfigurationValid(target, 0)) {
        code = kKeystoningConfigurationInvalid;
    } else {
        // The first check can pass and the size still fail. The configuration is then looked at
        // once more with the other argument to tell the two causes apart: if it is invalid the
        // keystoning code is returned, otherwise the general failure code.
        int width = 0;
        int height = 0;
        if (!target->ComputeScaledOutputSize(0, width, height) || width < 1 || height < 1)
            code = isKeystoningConfigurationValid(target, 1) ? int(CBaseImageProcessingTask::kResultFailed)
                                                             : int(kKeystoningConfigurationInvalid);
    }
    releaseTarget(target, QStringLiteral("RenderingCheck"));
    return code;
}

// Converts all points or none: a missing target, a missing converter or a single point that cannot
// be placed gives an empty list, so a non-empty result matches the input index by index. With
// `normalized` the coordinates are fractions of the image, otherwise pixels. An empty target name
// selects the shared default conversion target.
QVector<QPointF> CProcessEngine::convertPointsWithDictionary(const char *fromSpace, const char *toSpace,
                                                             const Orvane::Dictionary &dictionary,
                                                             const QVector<QPointF> &points, bool normalized,
                                                             bool resolveAutoKeystoning, const QString &targetName)
{
    QVector<QPointF> result;
    if (!m_agentProvider || points.isEmpty() || !fromSpace || !*fromSpace || !toSpace || !*toSpace)
        return result;
    // A known automatic horizon is always filled in, automatic keystoning only on request.
    // resolveAutoValues itself converts points through this method and passes false there; with
    // true the two could call each other without end. It also runs before the target below is
    // acquired, so its nested conversion cannot change the parameters of a target in use here.
    const Orvane::Dictionary parameters =
        processingFiltered(*this, resolveAutoValues(dictionary, 2 | (resolveAutoKeystoning ? 1 : 0)));
    const QString name = targetName.isEmpty() ? kDefaultConversionTarget : targetName;
    Orvane::Target *target = acquireTarget(parameters, name, kPreparedMode, true);
    if (!target)
        return result;

    // The converter is obtained from the target's output parameters, which is why the target was
    // acquired with preparation. The target is handed back only after the last point has gone
    // through the converter.
    const Orvane::ICoordConverter *converter =
        target->GetCoordConverterFromOutputParams(target->GetOutputParams(0, false));
    if (converter) {
        result.reserve(points.size());
        for (const QPointF &point : points) {
            float x = 0.f;
            float y = 0.f;
            const bool converted =
                normalized ? converter->ConvertNormalizedPoint(fromSpace, toSpace, float(point.x()), float(point.y()),
                                                               &x, &y)
                           : converter->ConvertImagePoint(fromSpace, toSpace, float(point.x()), float(point.y()), &x,
                                                          &y);
            if (!converted) {
                ORVANE_NAMESPACE::logLine('W', QStringLiteral("Converter projection error"));
                // Points already converted are thrown away too. A shorter list would shift the
                // pairing of corners or line ends with their originals.
                result.clear();
                break;
            }
            result.append(QPointF(x, y));
            // The comparisons are false for a value that is not a number.
            ASSERT_X(!normalized || (x >= 0.f && x <= 1.f && y >= 0.f && y <= 1.f),
                     QStringLiteral("Point must be normalized"));
        }
    }
    ASSERT(result.size() == points.size());
    releaseTarget(target, name);
    return result;
}

// Works in pixels of the images concerned. An empty list, or one given without an engine, comes
// back unchanged, whereas a failed conversion gives an empty list. Callers must therefore compare
// sizes before they use the result by index.
QVector<QPointF> CProcessEngine::convertPoints(const QVector<QPointF> &points, int type)
{
    if (!m_agentProvider || points.isEmpty())
        return points;
    const char *const input = Orvane::ICoordConverter::kInputImage;
    const char *const output = Orvane::ICoordConverter::kOutputImage;
    const Orvane::Dictionary after = processingFiltered(*this, processingResultDictionary());
    const auto step = [&](const char *from, const char *to, const Orvane::Dictionary &dictionary,
                          const char *name, const QVector<QPointF> &source) {
        return convertPointsWithDictionary(from, to, dictionary, source, false, true, QString::fromLatin1(name));
    };
    // Through the original image: out of one rendering, into the other.
    const auto twoSteps = [&](const Orvane::Dictionary &first, const char *firstName,
                              const Orvane::Dictionary &second, const char *secondName) {
        const QVector<QPointF> original = step(output, input, first, firstName, points);
        return original.isEmpty() ? original : step(input, output, second, secondName, original);
    };
    switch (type) {
    case BeforeToAfter:
        return twoSteps(m_initial.get(), "BeforeToInitial", after, "BeforeToAfter");
    case AfterToBefore:
        return twoSteps(after, "AfterToInitial", m_initial.get(), "AfterToBefore");
    case BeforeToInitial:
        return step(output, input, m_initial.get(), "BeforeToInitial", points);
    case InitialToBefore:
        return step(input, output, m_initial.get(), "InitialToBefore", points);
    case AfterToInitial:
        return step(output, input, after, "AfterToInitial", points);
    case InitialToAfter:
        return step(input, output, after, "InitialToAfter", points);
    // An unknown type is a programming error. Where the assertions let the program go on, the
    // points are treated as going from the original to the result, under a target name of their
    // own.
    default:
        ASSERT_X(false, QStringLiteral("You can not be here"));
        ASSERT(false);
        return step(input, output, after, "pointsConvertion", points);
    }
}

// Wraps the point in a list of one and uses the conversion above. An empty answer can only mean
// failure here, since the list passed in is never empty.
QPointF CProcessEngine::convertPoint(const QPointF &point, int type)
{
    const QVector<QPointF> converted = convertPoints({point}, type);
    // A point the converter cannot place stays where it was.
    if (converted.isEmpty()) {
        ASSERT(false);
        return point;
    }
    return converted.first();
}

// An empty array means there is no manual perspective to render: no points, the default points, no
// engine or a failed conversion. The stored points stay in the frame of the original, so they
// remain valid when the distortion correction changes and only need converting again.
Orvane::ValueArray CProcessEngine::keystoningPointsForRendering(const Orvane::ValueArray &points)
{
    if (points.Count() == 0 || CEutils::isDefaultKeystoningPoints(points))
        return Orvane::ValueArray();
    const QVector<QPointF> original = CEutils::valueArrayToPoints(points);
    if (!m_agentProvider || original.isEmpty())
        return Orvane::ValueArray();
    // Only the distortion entries take part. The points define the perspective correction, so
    // their place is wanted in the picture before that correction; converting with the whole
    // dictionary would bring in the crop and the perspective itself.
    const Orvane::Dictionary geometry =
        CEutils::entriesOfKeys(processingFiltered(*this, m_result.get()), m_distortionKeys);
    const Orvane::ValueArray converted = CEutils::normalizedPointsToValueArray(
        convertPointsWithDictionary(Orvane::ICoordConverter::kInputImage, Orvane::ICoordConverter::kOutputImage,
                                    geometry, original, true, true, QStringLiteral("InitialToAfter")));
    // Each point becomes two numbers, x and then y, so eight points give an array of 16.
    ASSERT(converted.Count() == 2 * size_t(original.size()));
    return converted;
}

// --- Crop rectangles --------------------------------------------------------

QRectF CProcessEngine::rotatedRect(const QRectF &rect) const
{
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    // The remainder of a negative number is negative in C++, so 4 is added before the second
    // remainder. A rotation of -1 gives -1, then 3, and is handled as three turns; 5 gives 1.
    switch (((currentImageRotation() % 4) + 4) % 4) {
    case 1:
        return QRectF(1 - y - h, x, h, w);
    case 2:
        return QRectF(1 - x - w, 1 - y - h, w, h);
    case 3:
        return QRectF(y, 1 - x - w, h, w);
    default:
        return rect;
    }
}

// Gives the stored manual rectangle whether or not cropping is active or automatic, and the full
// frame when no rectangle of four numbers is stored. getEffectiveCropRect is the one that asks
// what is actually cut.
QRectF CProcessEngine::getCropRect() const
{
    const Orvane::ValueArray crop = m_result.get().GetValueForKey(kCECropRect.toStdString()).AsValueArray();
    if (crop.Count() != 4)
        return QRectF(0, 0, 1, 1);
    const auto at = [&crop](size_t i) { return crop.GetValueAtIndex(i).AsDouble(); };
    return rotatedRect(QRectF(at(0), at(1), at(2), at(3)));
}

// Gives an empty rectangle, not the full frame, when cropping is off or the rectangle is missing,
// so callers must not read it as a picture area without checking. The automatic rectangle comes
// from the last reported transformation parameters, so it is as recent as that report; the manual
// one comes from the current edit.
QRectF CProcessEngine::getEffectiveCropRect() const
{
    const Orvane::Dictionary result = m_result.get();
    const Orvane::Value active = result.GetValueForKey(kCECropActive.toStdString());
    if (!active.IsValid() || !active.AsBool())
        return QRectF(0, 0, 0, 0);
    const Orvane::Value cropAuto = result.GetValueForKey(kCECropAuto.toStdString());
    const Orvane::ValueArray crop =
        (cropAuto.IsValid() && cropAuto.AsBool()
             ? m_lastTransformationParameters.GetValueForKey(kCECropRectAuto.toStdString())
             : result.GetValueForKey(kCECropRect.toStdString()))
            .AsValueArray();
    // Reading four values out of fewer would run past the array.
    if (crop.Count() < 4) {
        ASSERT(false);
        return QRectF(0, 0, 0, 0);
    }
    const auto at = [&crop](size_t i) { return crop.GetValueAtIndex(i).AsDouble(); };
    return rotatedRect(QRectF(at(0), at(1), at(2), at(3)));
}

// With `recompute` the engine is asked for the current corrections, which may prepare a target on
// the calling thread. Without it the last rendering's answer is used, which costs nothing but can
// lag behind the edit. If neither gives a value, the full frame is returned.
QRectF CProcessEngine::getAutoCropRect(bool recompute)
{
    const Orvane::Value value = recompute ? automaticCropRect()
                                          : m_lastTransformationParameters.GetValueForKey(kCECropRectAuto.toStdString());
    ASSERT_X_RETURN_VALUE(value.IsValid(), QStringLiteral("Bug!!!"), QRectF(0, 0, 1, 1));
    return rotatedRect(CEutils::valueArrayToRect(value.AsValueArray(), m_roundingPrecision));
}

Orvane::Value CProcessEngine::automaticCropRect()
{
    Orvane::Dictionary parameters = processingFiltered(*this, processingResultDictionary());
    // The request forces the automatic crop even if the edit has none or a manual one, and the
    // manual rectangle is removed so that it does not go along with it. Only this local dictionary
    // changes; the edit itself stays as it is.
    parameters.SetValueForKey(kCECropActive.toStdString(), Orvane::Value(true));
    parameters.SetValueForKey(kCECropAuto.toStdString(), Orvane::Value(true));
    parameters.RemoveValueForKey(kCECropRect.toStdString());
    Orvane::Value value;
    if (Orvane::Target *target = acquireTarget(parameters, kDefaultConversionTarget, kPreparedMode, true)) {
        // acquireTarget skips the preparation when the cached target already has these parameters,
        // so readiness is asked for once more before the output is read. If it fails, the value
        // stays invalid and the caller falls back.
        if (target->EnsurePrepared(0))
            value = target->GetOutputParams(0, false).GetValueForKey(kCECropRectAuto.toStdString());
        releaseTarget(target, kDefaultConversionTarget);
    }
    return value;
}

// --- Automatic values -------------------------------------------------------

Orvane::Dictionary CProcessEngine::resolveAutoValues(const Orvane::Dictionary &dictionary, int flags)
{
    if (dictionary.Count() == 0)
        return dictionary;
    Orvane::Dictionary resolved = dictionary;
    const std::string pointsKey = kCEKeystoningPoints.toStdString();
    const std::string modeKey = kCEKeystoningMode.toStdString();

    if ((flags & 1) && textOf(resolved, kCEKeystoningMode) == "Auto") {
        ThreadSafeVariable<AutoValueSlot> *slot =
            autoValueSlotForMode(resolved.GetValueForKey(kCEKeystoningAutoMode.toStdString()), nullptr);
        // The slot is copied once, so state and value belong together even if another thread fills
        // it meanwhile. An unknown mode has no slot and reads as never computed.
        const AutoValueSlot found = slot ? slot->get() : AutoValueSlot();
        const Orvane::ValueArray values = found.value.AsValueArray();
        // The slot holds eight points as 16 numbers, in fractions of the original image. They are
        // moved into the distortion-corrected frame of this very dictionary, whose distortion
        // settings may differ from those in force when the points were found.
        if (found.state == 1 && values.Count() == 16) {
            const Orvane::Dictionary geometry =
                processingFiltered(*this, CEutils::entriesOfKeys(dictionary, m_distortionKeys));
            const QVector<QPointF> converted = convertPointsWithDictionary(
                Orvane::ICoordConverter::kInputImage, Orvane::ICoordConverter::kOutputImage, geometry,
                CEutils::valueArrayToPoints(values), true, false, QString());
            // Without the points the engine finds them itself again.
            if (converted.size() == 8) {
                // Points and mode change together: the found points are now given as four lines,
                // two points to a line, and the mode no longer says "Auto".
                resolved.SetValueForKey(pointsKey, Orvane::Value(CEutils::normalizedPointsToValueArray(converted)));
                resolved.SetValueForKey(modeKey, Orvane::Value(kCEFourLines.toStdString()));
            }
        }
    }
    if (CEutils::isDefaultKeystoningPoints(resolved.GetValueForKey(pointsKey).AsValueArray())) {
        resolved.RemoveValueForKey(pointsKey);
        resolved.RemoveValueForKey(modeKey);
    }
    const std::string horizonAutoKey = kCEKeystoningHorizonAuto.toStdString();
    if ((flags & 2) && resolved.GetValueForKey(horizonAutoKey).AsBool()) {
        const AutoValueSlot horizon = m_autoValues[3].get();
        if (horizon.state == 1) {
            // The automatic flag has to go when the number is set, so that the dictionary states a
            // fixed horizon rather than asking for a search.
            resolved.RemoveValueForKey(horizonAutoKey);
            resolved.SetValueForKey(kCEKeystoningHorizon.toStdString(), Orvane::Value(horizon.value.AsDouble()));
        }
    }
    return resolved;
}

// `t` is 1 for full, 2 for horizontal and 3 for vertical keystoning, and 4 for the horizon; slot
// `t - 1` keeps the answer. The first call may compute it on the calling thread, later ones read
// the slot. An answer of "not available" is kept as well, so a picture without usable lines is not
// searched again until the slots are reset.
QVariant CProcessEngine::getAutoValue(int t, bool *bAvailable)
{
    if (bAvailable)
        *bAvailable = false;
    if (t < 1 || t > 4)
        return QVariant();
    ThreadSafeVariable<AutoValueSlot> &slot = m_autoValues[t - 1];

    if (slot.get().state == 0) {
        // Stays at state 0 when nothing could be asked, so a later call tries again.
        AutoValueSlot computed;
        if (!m_agentProvider) {
            ASSERT_X(false, QStringLiteral("automatic values need an open image"));
        } else {
            // The question is put to a copy of the current edit with the wanted correction
            // switched on, so the answer suits the other corrections in force. A stored horizon or
            // stored points are removed, as they would be a given value where one is to be found.
            Orvane::Dictionary request = m_result.get();
            request.SetValueForKey(kCEKeystoningActive.toStdString(), Orvane::Value(true));
            if (t == 4) {
                request.SetValueForKey(kCEKeystoningHorizonActive.toStdString(), Orvane::Value(true));
                request.SetValueForKey(kCEKeystoningHorizonAuto.toStdString(), Orvane::Value(true));
                request.RemoveValueForKey(kCEKeystoningHorizon.toStdString());
            } else {
                static const CCEDualString *const modes[] = {&kCEFull, &kCEHorizontal, &kCEVertical};
                request.SetValueForKey(kCEKeystoningMode.toStdString(), Orvane::Value("Auto"));
                request.SetValueForKey(kCEKeystoningAutoMode.toStdString(),
                                       Orvane::Value(modes[t - 1]->toStdString()));
                request.RemoveValueForKey(kCEKeystoningPoints.toStdString());
            }
            request = processingFiltered(*this, request);
            Orvane::Target *target = acquireTarget(request, kAutoValuesTarget, kPreparedMode, true);
            if (!target) {
                ASSERT_X(false, QStringLiteral("no engine target for the automatic values"));
            } else {
                const Orvane::Dictionary output = target->GetOutputParams(0, false);
                // The output is taken first and the target handed back before the points are
                // extracted, because extractAutoValue may acquire another target for its
                // conversion.
                releaseTarget(target, kAutoValuesTarget);
                extractAutoValue(request, output, t, &computed);
            }
        }
        slot.set(computed);
    }

    const AutoValueSlot current = slot.get();
    if (current.state != 1)
        return QVariant();
    if (bAvailable)
        *bAvailable = true;
    if (t == 4) {
        ASSERT(current.value.GetKind() == Orvane::kValueKindDouble);
        return QVariant(current.value.AsDouble());
    }
    ASSERT(current.value.GetKind() == Orvane::kValueKindArray);
    return QVariant::fromValue(CEutils::valueArrayToPoints(current.value.AsValueArray()));
}

// Maps the mode's text to its slot, with the same numbering as getAutoValue. A missing, empty or
// non-text mode counts as full. An unknown text gives null, and `type` is then 0, so callers must
// check the pointer before using either.
ThreadSafeVariable<CProcessEngine::AutoValueSlot> *CProcessEngine::autoValueSlotForMode(const Orvane::Value &mode,
                                                                                        int *type)
{
    // Full is the engine's default automatic mode.
    int found = 1;
    bool isText = false;
    const std::string text = mode.AsString(&isText);
    if (isText && !text.empty()) {
        if (text == kCEVertical.toStdString())
            found = 3;
        else if (text == kCEHorizontal.toStdString())
            found = 2;
        else if (text != kCEFull.toStdString())
            found = 0;
    }
    if (type)
        *type = found;
    ASSERT_X_RETURN_VALUE(found != 0,
                          QStringLiteral("unknown automatic keystoning mode %1").arg(QString::fromStdString(text)),
                          nullptr);
    return &m_autoValues[found - 1];
}

void CProcessEngine::extractAutoValue(const Orvane::Dictionary &input, const Orvane::Dictionary &output,
                                      AutoValueType t, AutoValueSlot *slot)
{
    if (t < 1 || t > 4 || !slot)
        return;
    // The slot starts as computed but not available, and only a complete answer turns it into
    // available. Each failure below can therefore simply fall through.
    slot->state = 2;
    if (t == 4) {
        const std::string status = textOf(output, kCEHorizonAutoStatus);
        if (status == kCEOk.toStdString()) {
            slot->state = 1;
            slot->value = output.GetValueForKey(kCEKeystoningHorizon.toStdString());
        } else if (status == kCEDisabledWithKeystoningAuto.toStdString()) {
            // With automatic keystoning on, the engine reports the horizon as disabled. That
            // counts as an available value of zero degrees of correction, not as a failure, so
            // callers get a number.
            slot->state = 1;
            slot->value = Orvane::Value(0.0);
        }
    } else {
        const Orvane::Value status = output.GetValueForKey(kCEKeystoningAutoStatus.toStdString());
        if (status.IsValid() && status.AsString() != kCENotEnoughLines.toStdString()) {
            const QVector<QPointF> points =
                CEutils::valueArrayToPoints(output.GetValueForKey(kCEKeystoningPoints.toStdString()).AsValueArray());
            if (points.size() == 8) {
                // The engine finds the lines in the frame of the distortion correction.
                const QVector<QPointF> original = convertPointsWithDictionary(
                    Orvane::ICoordConverter::kOutputImage, Orvane::ICoordConverter::kInputImage,
                    CEutils::entriesOfKeys(input, m_distortionKeys), points, true, true, QString());
                if (original.size() == 8) {
                    slot->state = 1;
                    // Stored in the frame of the original image, so the points stay usable when
                    // the distortion settings change; resolveAutoValues converts them back for
                    // each dictionary.
                    slot->value = Orvane::Value(CEutils::normalizedPointsToValueArray(original));
                } else {
                    ASSERT_X(false, QStringLiteral("automatic keystoning points could not be converted"));
                }
            } else {
                ASSERT_X(false, QStringLiteral("automatic keystoning gave %1 points, not 8").arg(points.size()));
            }
        }
    }
    if (slot->state == 2)
        slot->value = Orvane::Value();
}

// A rendering has already paid for the search, so its answer is kept for getAutoValue and
// resolveAutoValues. It counts only if the rendered parameters still equal the current edit after
// the state filter. Otherwise, or if nothing automatic was rendered, all automatic values are
// forgotten, since they may belong to other corrections.
void CProcessEngine::updateAutoValuesFromRendering(const Orvane::Dictionary &input, const Orvane::Dictionary &output)
{
    const bool autoKeystoning = textOf(input, kCEKeystoningMode) == "Auto";
    const bool autoHorizon = input.GetValueForKey(kCEKeystoningHorizonAuto.toStdString()).AsBool();
    const int rawKind = imageRawKind();
    const int features = imageFeatures();
    const int orientation = initialImageCameraOrientation();
    if (!(autoKeystoning || autoHorizon)
        || CEutils::filteredStateDictionary(input, rawKind, features, orientation)
               != CEutils::filteredStateDictionary(m_result.get(), rawKind, features, orientation)) {
        resetAutoValues();
        return;
    }
    // Computed without a slot lock held (the conversion asks the engine),
    // then stored whole under the slot's own lock.
    if (autoKeystoning) {
        int type = 0;
        if (ThreadSafeVariable<AutoValueSlot> *slot =
                autoValueSlotForMode(input.GetValueForKey(kCEKeystoningAutoMode.toStdString()), &type)) {
            AutoValueSlot filled;
            extractAutoValue(input, output, type, &filled);
            slot->set(filled);
        }
    }
    if (autoHorizon) {
        AutoValueSlot filled;
        extractAutoValue(input, output, 4, &filled);
        m_autoValues[3].set(filled);
    }
}
