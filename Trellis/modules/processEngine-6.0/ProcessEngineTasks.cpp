/*
 * Renders what the process engine shows and saves: low-resolution previews, high-resolution
 * regions, the loupe, rotated pairs, and output to a file or to Photoshop. A task copies the
 * provider's state into a snapshot when it is built; when it runs, it picks a scale, gets a
 * target, and its handleResult() emits the pixels or writes them out. Preview, high-resolution and
 * rotation results carry the snapshot's image serial and parameter generation, so a receiver can
 * tell which state they belong to. On-screen tasks also check the keystoning points before and
 * after rendering, which changes the target's parameters for a moment.
 */
#include "ProcessEngineTasks.h"

#include "CEParameterKeys.h"
#include "CEutils.h"
#include "CEutilsPoints.h"
#include "CEutilsValues.h"
#include "IImageProcessingDataProvider.h"
#include "IOrvaneAgentProvider.h"
#include "Log.h"
#include "MathUtils.h"
#include "Settings.h"
#include "SharedConstants.h"

#include <OrvaneFramework/ColorSpace.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QFile>
#include <QtCore/QSignalBlocker>
#include <QtCore/QtMath>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

// Gathers the provider's values at one moment, so a task keeps the size, crops and zoom it was
// built with. Without a provider the snapshot keeps its defaults; without an image exif stays
// null, which is why its users test it first.
CProcessEngineTaskSnapshot CProcessEngineTaskSnapshot::take(IImageProcessingDataProvider *provider, bool isInitial)
{
    CProcessEngineTaskSnapshot s;
    if (!provider)
        return s;
    s.image = provider->imageHandle();
    if (s.image)
        s.exif = s.image->exif();
    s.originalSize = provider->originalImageSize();
    const int precision = provider->roundingPrecision();
    // Both crops are rounded to the provider's precision, just as in the provider overload of
    // computeLoResLevel(), so equal input leads to the same level on either way.
    s.initialCrop = CEutils::valueArrayToRect(provider->initialCropRect(), precision);
    s.resultCrop = CEutils::valueArrayToRect(provider->resultCropRect(), precision);
    s.previewSizeLimit = provider->previewSizeLimit();
    s.dictionary = isInitial ? provider->initialDictionary() : provider->processingResultDictionary();
    s.imageFeatures = provider->imageFeatures();
    s.rawKind = provider->imageRawKind();
    s.cameraOrientation = provider->initialImageCameraOrientation();
    s.zoomFactor = provider->zoomFactor();
    s.imageSerial = provider->imageSerial();
    // Each side has its own generation. deserialize() bumps it when parameters are replaced, which
    // marks renderings still under way as made for the older ones.
    s.generation = provider->parameterGeneration(isInitial);
    return s;
}

// Finds how often the cropped image can be halved before it gets too small for the request. For
// 6000 x 4000, uncropped, and a request of 1500 x 1000 the ratio is 4, k becomes 2 and 1500 x 1000
// is just enough. With 1600 x 1000 the ratio is 4 again, but 1500 is below 1600, so k drops to 1.
// An empty request, or an image that already fits, gives 0.
int computeLoResLevel(const QSize &originalSize, const QRectF &initialCrop, const QRectF &resultCrop,
                      const QSize &requested)
{
    const int rw = requested.width();
    const int rh = requested.height();
    if (rw < 1 || rh < 1)
        return 0;
    qint64 w = originalSize.width();
    qint64 h = originalSize.height();
    // Crops are fractions of the image: a width of 0.5 on 6000 pixels leaves 3000. The result crop
    // counts when it has an area, otherwise the initial one. If the initial crop has no area, the
    // whole image is used, whatever the result crop says.
    if (initialCrop.width() > 0 && initialCrop.height() > 0) {
        const QRectF &crop = (resultCrop.width() > 0 && resultCrop.height() > 0) ? resultCrop : initialCrop;
        w = qint64(w * crop.width());
        h = qint64(h * crop.height());
    } else {
        ASSERT_X(false, QStringLiteral("non-positive initial crop rectangle"));
    }
    if (w <= rw && h <= rh)
        return 0;
    const double ratio = std::max(double(w) / rw, double(h) / rh);
    // Rounding keeps a slightly larger image at full size: a ratio of 1.4 becomes 1 and returns 0,
    // while 1.5 becomes 2 and goes on. The loop below then finds the smallest power of two not
    // below n, such as k = 2 for n = 3.
    const qint64 n = qint64(std::round(ratio));
    if (n <= 1)
        return 0;
    int k = 0;
    while ((qint64(1) << k) < n)
        ++k;
    // One step back is enough for the side with the larger ratio. The other side of a long, narrow
    // image may still end up below its request.
    if (w / (qint64(1) << k) < rw || h / (qint64(1) << k) < rh)
        --k;
    // Keeps tiny sides from vanishing. For 4000 x 100 and a request of 500 x 500, k starts at 3
    // and drops to 2 above; the height would then be 25, below 32, so k ends at 1 with a height of
    // 50. A level of 1 coming in is not tested.
    if (k >= 2) {
        while (k > 0 && (std::round(double(w) / (qint64(1) << k)) < 32 || std::round(double(h) / (qint64(1) << k)) < 32))
            --k;
    }
    return std::max(k, 0);
}

// Uses the provider's values of this moment, not those of a task's snapshot. No provider gives
// level 0.
int computeLoResLevel(IImageProcessingDataProvider *provider, const QSize &requested)
{
    if (!provider)
        return 0;
    const int precision = provider->roundingPrecision();
    return computeLoResLevel(provider->originalImageSize(),
                             CEutils::valueArrayToRect(provider->initialCropRect(), precision),
                             CEutils::valueArrayToRect(provider->resultCropRect(), precision), requested);
}

// The base is constructed before m_provider is set, so the image pointer has to come from the
// parameter.
CProcessEngineTask::CProcessEngineTask(const QString &taskId, const QRectF &region,
                                       IImageProcessingDataProvider *provider)
    : CBaseImageProcessingTask(taskId, region, provider ? provider->initialImagePtr() : nullptr),
      m_provider(provider)
{
}

// The snapshot is taken during construction, so the provider is read where the task is created and
// not where it runs.
CImageProcessEngineTask::CImageProcessEngineTask(const QString &taskId, const QRectF &region,
                                                 IImageProcessingDataProvider *provider, bool isInitial)
    : CProcessEngineTask(taskId, region, provider), m_isInitial(isInitial),
      m_snapshot(CProcessEngineTaskSnapshot::take(provider, isInitial))
{
}

// Switches error reporting to the form that names the run, provided the receiver has a slot for
// it. indexOfSlot() compares text, so the signature must stay in Qt's normalized spelling, without
// the spaces used in the connect() below.
void CImageProcessEngineTask::connectReceiver(QObject *receiver)
{
    CProcessEngineTask::connectReceiver(receiver);
    const char *slot = "onProcessingErrorOfRun(const void*,int,QString,quint64,quint64,bool)";
    if (!receiver || !usesProcessingSignals() || receiver->metaObject()->indexOfSlot(slot) < 0)
        return;
    // Must be set together with the connection: reportError() leaves the base's reporting aside
    // once this is true.
    m_reportsRun = true;
    connect(this, SIGNAL(processingErrorOfRun(const void *, int, QString, quint64, quint64, bool)), receiver,
            SLOT(onProcessingErrorOfRun(const void *, int, QString, quint64, quint64, bool)));
}

// With a run-aware receiver the error carries the serial and generation of the snapshot, and a
// cancelled run stays silent. Otherwise the base decides what to report.
void CImageProcessEngineTask::reportError(bool cancelled, int code)
{
    if (!m_reportsRun) {
        CProcessEngineTask::reportError(cancelled, code);
        return;
    }
    if (!cancelled && reportsProcessingError() && usesProcessingSignals())
        emit processingErrorOfRun(owner(), code, taskId(), m_snapshot.imageSerial, m_snapshot.generation,
                                  m_isInitial);
}

Orvane::Dictionary CImageProcessEngineTask::targetParameters(const Orvane::Dictionary &base)
{
    // The initial image renders its dictionary as it is; both are shown in
    // the display's colour profile.
    Orvane::Dictionary parameters = m_isInitial ? base : CProcessEngineTask::targetParameters(base);
    // The flag tells whether the image brings its own ICC profile; missing EXIF data counts as no
    // profile.
    setDisplayOutputProfile(parameters, m_snapshot.exif && !m_snapshot.exif->GetICCProfileBytes().empty());
    return parameters;
}

// The level comes from the subclass through chooseLevel(), for example from the preview size or
// from the zoom, and is set before this task is handed to addTarget().
Orvane::Target *CImageProcessEngineTask::acquireTarget(const Orvane::Dictionary &parameters,
                                                       IOrvaneAgentProvider *provider)
{
    setScale(unsigned(chooseLevel()));
    return provider ? provider->addTarget(correctionMode(), parameters, this) : nullptr;
}

// Computed from the snapshot, so a crop changed after the task was built does not change its
// level.
int CProcessEngineBaseLoResTask::chooseLevel() const
{
    return computeLoResLevel(m_snapshot.originalSize, m_snapshot.initialCrop, m_snapshot.resultCrop,
                             m_snapshot.previewSizeLimit);
}

void CProcessEngineBaseLoResTask::onOutputComputed(int, int, IOrvaneAgentProvider *, Orvane::Target *target,
                                                   Orvane::Progress *)
{
    // Just the result side publishes its transformation. During a rotation this signal goes
    // nowhere, because renderImage() blocks signals.
    if (m_isInitial || !target)
        return;
        emit lastTransformationParametersChanged(owner(), m_snapshot.imageSerial, m_snapshot.generation,
                                             target->GetParameters(), target->GetOutputParams(0, false));
}

void CProcessEngineBaseLoResTask::connectReceiver(QObject *receiver)
{
    CImageProcessEngineTask::connectReceiver(receiver);
    if (!receiver)
        return;
    // The text-based connect() checks signatures at run time, not when compiling, so signal and
    // slot must change together. Across threads Qt also needs the argument types registered as
    // metatypes.
    connect(this,
            SIGNAL(lastTransformationParametersChanged(const void *, quint64, quint64, Orvane::Dictionary,
                                                       Orvane::Dictionary)),
            receiver,
            SLOT(onLastTransformationParametersChanged(const void *, quint64, quint64, Orvane::Dictionary,
                                                       Orvane::Dictionary)));
}

// The suffix is the character with code 1 or 0, not a printed digit. It keeps the initial and the
// result preview apart by task id.
CProcessEngineLoResTask::CProcessEngineLoResTask(IImageProcessingDataProvider *provider, bool isInitial)
    : CProcessEngineBaseLoResTask(QStringLiteral("LoResTaskId") + QChar(isInitial ? 1 : 0), QRectF(), provider,
                                  isInitial)
{
}

int CProcessEngineLoResTask::priority() const
{
    return m_isInitial ? ProcessEnginePriority::LoResInitial : ProcessEnginePriority::LoResResult;
}

void CProcessEngineLoResTask::connectReceiver(QObject *receiver)
{
    CProcessEngineBaseLoResTask::connectReceiver(receiver);
    if (!receiver)
        return;
    connect(this, SIGNAL(loResImageProcessed(const void *, bool, ImageLowResProcessingResult)), receiver,
            SLOT(onLoResImageProcessed(const void *, bool, ImageLowResProcessingResult)));
}

// Sends the dictionary of the snapshot along with the pixels, so the receiver learns which
// parameters they were made for. Null pixels emit nothing.
void CProcessEngineLoResTask::handleResult(const PixelDataPtr &pixels, const QSize &fullSize)
{
    if (!pixels)
        return;
        emit loResImageProcessed(owner(), m_isInitial,
                             ImageLowResProcessingResult(pixels, m_snapshot.dictionary, fullSize,
                                                         m_snapshot.imageSerial, m_snapshot.generation));
}

// --- Keystoning validation ---------------------------------------------------

namespace {

// Sets the parameters back when it goes out of scope.
struct ParametersRestorer
{
    // Not owned; it must be non-null and outlive this object, as the destructor uses it unchecked.
    Orvane::Target *target;
    Orvane::Dictionary parameters;
    ~ParametersRestorer() { target->SetParameters(parameters); }
};

} // namespace

// Judges whether the keystoning points can be rendered. Phase 0 runs before rendering and tests
// the points themselves; phase 1 runs afterwards and finds out whether keystoning is to blame for
// an output size that cannot be computed. No target, inactive keystoning, and missing or default
// points all pass as valid.
bool isKeystoningConfigurationValid(Orvane::Target *target, int phase)
{
    if (!target)
        return true;
    const Orvane::Dictionary parameters = target->GetParameters();
    const std::string pointsKey = kCEKeystoningPoints.toStdString();
    const std::string modeKey = kCEKeystoningMode.toStdString();
    const Orvane::Value points = parameters.GetValueForKey(pointsKey);
    if (!parameters.GetValueForKey(kCEKeystoningActive.toStdString()).AsBool() || !points.IsValid()
        || CEutils::isDefaultKeystoningPoints(points.AsValueArray()))
        return true;

    // Declared before the first SetParameters(), so each return below leaves the target with the
    // parameters it came with. The rendering between the two phases depends on that.
    ParametersRestorer restorer{target, parameters};
    int width = 0;
    int height = 0;
    if (phase == 0) {
        // The points are relative to the picture before keystoning, so its size has to be measured
        // with points and mode taken out.
        Orvane::Dictionary withoutPoints = parameters;
        withoutPoints.RemoveValueForKey(pointsKey);
        withoutPoints.RemoveValueForKey(modeKey);
        target->SetParameters(withoutPoints);
        if (!target->ComputeScaledOutputSize(0, width, height))
            return false;
        const std::string mode = parameters.GetValueForKey(modeKey).AsString();
        const Orvane::ValueArray array = points.AsValueArray();
        if (mode.empty() || array.Count() < 1)
            return true;
        const int tool = mode == kCEParallel.toStdString() ? 1 : (mode == kCEFourLines.toStdString() ? 2 : 0);
        // Scales relative coordinates to pixels, x at even and y at odd indices: 0.25, 0.5 on 4000
        // x 3000 becomes 1000, 1500.
        std::vector<double> xy(array.Count());
        for (size_t i = 0; i < xy.size(); ++i)
            xy[i] = array.GetValueAtIndex(i).AsDouble() * (i % 2 == 0 ? width : height);
        return Orvane::IsPointsConfigurationValid(tool, xy.data(), int(xy.size()), width, height);
    }
    ASSERT(phase == 1);
    // If the size can be computed with keystoning in place, there is nothing to blame it for.
    if (target->ComputeScaledOutputSize(0, width, height))
        return true;
    Orvane::Dictionary withoutKeystoning = parameters;
    withoutKeystoning.SetValueForKey(kCEKeystoningActive.toStdString(), Orvane::Value(false));
    target->SetParameters(withoutKeystoning);
    // A size that works once keystoning is off proves keystoning the cause, so the configuration
    // is invalid. If it still fails, the cause lies elsewhere and the points pass.
    return !target->ComputeScaledOutputSize(0, width, height);
}

// Wraps the rendering in both keystoning checks. A code other than 1 is handed on unchanged; the
// second check can still turn a code of 1 into the keystoning error.
int CImageProcessEngineTask::runOnTarget(IOrvaneAgentProvider *provider, Orvane::Target *target,
                                         Orvane::Progress *progress)
{
    if (!isKeystoningConfigurationValid(target, 0))
        return kKeystoningConfigurationInvalid;
    const int code = CProcessEngineTask::runOnTarget(provider, target, progress);
    if (code != 1)
        return code;
    return isKeystoningConfigurationValid(target, 1) ? code : int(kKeystoningConfigurationInvalid);
}

// --- High resolution and loupe ----------------------------------------------

CImageProcessEngineSmartTask::CImageProcessEngineSmartTask(const QString &taskId, const QRectF &region,
                                                           IImageProcessingDataProvider *provider, bool isInitial)
    : CImageProcessEngineTask(taskId, region, provider, isInitial)
{
    // Resolved here, on the engine's thread, with the values it knows now.
    if (provider)
        m_snapshot.dictionary = provider->resolveAutoValues(m_snapshot.dictionary, 3);
}

CProcessEngineHiResTask::CProcessEngineHiResTask(const QString &taskId, const QRectF &region,
                                                 IImageProcessingDataProvider *provider, bool isInitial)
    : CImageProcessEngineSmartTask(taskId, region, provider, isInitial)
{
}

int CProcessEngineHiResTask::priority() const
{
    return m_isInitial ? ProcessEnginePriority::HiResInitial : ProcessEnginePriority::HiResResult;
}

void CProcessEngineHiResTask::connectReceiver(QObject *receiver)
{
    CImageProcessEngineSmartTask::connectReceiver(receiver);
    if (receiver)
        connect(this, SIGNAL(hiResImageProcessed(const void *, bool, ImageHiResProcessingResult)), receiver,
                SLOT(onHiResImageProcessed(const void *, bool, ImageHiResProcessingResult)));
}

// Picks the level from fixed zoom steps: 0.2 gives 2, 0.25 and 0.7 give 1, 0.75 and above give 0.
// At 0.7 the half-size rendering has to be enlarged 1.4 times to fill the view.
int hiResLevelForZoom(double zoom)
{
    return zoom < 0.25 ? 2 : (zoom < 0.75 ? 1 : 0);
}

int CProcessEngineHiResTask::chooseLevel() const
{
    return hiResLevelForZoom(m_snapshot.zoomFactor);
}

// Saves the rendering when the region lies wholly outside the full-size output, such as one
// starting at x = 5000 on a width of 4000. A region without an area, or a size that cannot be
// computed, goes on to the normal run, so errors are still reported there.
int CProcessEngineHiResTask::runOnTarget(IOrvaneAgentProvider *provider, Orvane::Target *target,
                                         Orvane::Progress *progress)
{
    int width = 0;
    int height = 0;
    const QRectF r = region();
    if (target && r.width() > 0 && r.height() > 0 && target->ComputeScaledOutputSize(0, width, height)
        && !QRect(0, 0, std::max(width, 0), std::max(height, 0)).intersects(roundHalfUp(r))) {
        ORVANE_NAMESPACE::logLine('D', QStringLiteral("High-resolution region outside the %1 x %2 image skipped")
                                           .arg(width)
                                           .arg(height));
        // An ordinary result, not an error, so nobody is told of a failure; the keystoning checks
        // are skipped as well.
        return kResultOk;
    }
    return CImageProcessEngineSmartTask::runOnTarget(provider, target, progress);
}

// Compares what is asked for, not the parameters: dictionary and generation take no part. The zoom
// counts through its level, so requests at 0.3 and 0.6 with the same id, side and region are the
// same.
bool CProcessEngineHiResTask::isSameRequest(const CBaseTask *other) const
{
    const auto *hiRes = qobject_cast<const CProcessEngineHiResTask *>(other);
    if (!hiRes)
        return false;
    const QRectF a = region();
    const QRectF b = hiRes->region();
    return taskId() == hiRes->taskId() && chooseLevel() == hiRes->chooseLevel() && m_isInitial == hiRes->m_isInitial
           && fuzzyEqual(a.x(), b.x()) && fuzzyEqual(a.y(), b.y()) && fuzzyEqual(a.width(), b.width())
           && fuzzyEqual(a.height(), b.height());
}

void CProcessEngineHiResTask::handleResult(const PixelDataPtr &pixels, const QSize &fullSize)
{
    if (!pixels)
        return;
    const QRectF r = region();
    QSize regionSize = fullSize;
    // A region of zero width and height means the whole image. Otherwise regionSize is what lies
    // inside the image: on 4000 x 3000, a region 400 wide starting at x = 3800 gives a width of
    // 200. The region itself is passed on unclipped.
    if (!(r.width() == 0 && r.height() == 0)) {
        const QRectF clipped = QRectF(0, 0, fullSize.width(), fullSize.height()).intersected(r);
        regionSize = QSize(qRound(clipped.width()), qRound(clipped.height()));
    }
    ImageHiResProcessingResult result(pixels, m_snapshot.dictionary, fullSize, m_snapshot.imageSerial,
                                      m_snapshot.generation);
    result.regionSize = regionSize;
    result.region = r;
        emit hiResImageProcessed(owner(), m_isInitial, result);
}

// The fixed false makes the loupe render the result side, not the initial one.
CLoupeProcessEngineTask::CLoupeProcessEngineTask(const QString &taskId, const QRectF &region,
                                                 IImageProcessingDataProvider *provider)
    : CImageProcessEngineSmartTask(taskId, region, provider, false)
{
}

int CLoupeProcessEngineTask::priority() const
{
    return ProcessEnginePriority::Loupe;
}

void CLoupeProcessEngineTask::connectReceiver(QObject *receiver)
{
    CImageProcessEngineSmartTask::connectReceiver(receiver);
    if (receiver)
        connect(this, SIGNAL(loupeImageProcessed(const void *, QImage, QRectF)), receiver,
                SLOT(onLoupeImageProcessed(const void *, QImage, QRectF)));
}

Orvane::Dictionary CLoupeProcessEngineTask::targetParameters(const Orvane::Dictionary &base)
{
    // The loupe shows geometry only.
    Orvane::Dictionary parameters = CImageProcessEngineSmartTask::targetParameters(base);
    // Switched off after the base has built the parameters, so nothing set there can turn these
    // corrections on again.
    parameters.SetValueForKey(kCEColorRenderingActive.toStdString(), Orvane::Value(false));
    parameters.SetValueForKey(kCELightingActive.toStdString(), Orvane::Value(false));
    parameters.SetValueForKey(kCENoiseActive.toStdString(), Orvane::Value(false));
    return parameters;
}

// Sends the rendered piece as an image of the size the loupe asked for. The copy() gives the image
// pixels of its own, so it can outlive the pixel data.
void CLoupeProcessEngineTask::handleResult(const PixelDataPtr &pixels, const QSize &)
{
    if (!pixels)
        return;
    // A QImage is safe off the GUI thread; the engine's slot turns it into a
    // pixmap when it runs there.
    QImage image = CETypedef::pixelDataToImage(pixels).copy();
    const QRectF r = region();
    const QRect wanted = roundHalfUp(r);
    if (m_renderedRect != wanted) {
        // Framing needs the rendered part to lie inside the wanted rectangle and the image to
        // match it in size. If not, the assertion reports it and the image goes out unframed.
        if (wanted.contains(m_renderedRect) && image.size() == m_renderedRect.size()) {
            // At the image's edge the loupe keeps its size with transparent margins.
            QImage framed(wanted.size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds uninitialized memory, so the margins must be cleared before
            // painting.
            framed.fill(Qt::transparent);
            QPainter painter(&framed);
            // The offset is the rendered corner as seen from the wanted one: wanted from x = -50
            // and rendered from x = 0, the image is drawn at 50.
            painter.drawImage(m_renderedRect.topLeft() - wanted.topLeft(), image);
            // The painter has to let go of the frame before the image is assigned and shared.
            painter.end();
            image = framed;
        } else {
            ASSERT_X(false, QStringLiteral("invalid loupe processing"));
        }
    }
    emit loupeImageProcessed(owner(), image, r);
}

// --- Rotation ---------------------------------------------------------------

CProcessEngineBaseRotationTask::CProcessEngineBaseRotationTask(const QString &taskId,
                                                               IImageProcessingDataProvider *provider,
                                                               RotationDirection rotation, bool splitMode)
    : CProcessEngineBaseLoResTask(taskId, QRectF(), provider, false), m_rotation(rotation), m_splitMode(splitMode),
      m_initialSnapshot(CProcessEngineTaskSnapshot::take(provider, true))
{
    // renderImage() overwrites m_snapshot when it changes sides, so the result side needs a copy
    // of its own.
    m_resultSnapshot = m_snapshot;
}

CProcessEngineBaseRotationTask::~CProcessEngineBaseRotationTask() = default;

int CProcessEngineBaseRotationTask::priority() const
{
    return ProcessEnginePriority::Rotation;
}

void CProcessEngineBaseRotationTask::connectReceiver(QObject *receiver)
{
    CProcessEngineBaseLoResTask::connectReceiver(receiver);
    if (!receiver)
        return;
    connect(this,
            SIGNAL(rotationImageProcessed(const void *, RotationDirection, ImageLowResProcessingResult,
                                          ImageLowResProcessingResult, bool)),
            receiver,
            SLOT(onRotationImageProcessed(const void *, RotationDirection, ImageLowResProcessingResult,
                                          ImageLowResProcessingResult, bool)));
    connect(this, SIGNAL(rotationFailed(const void *, RotationDirection)), receiver,
            SLOT(onRotationFailed(const void *, RotationDirection)));
}

// Asks the provider now instead of a snapshot: once the user turns the image again, this task is
// out of date. Without a provider it is never current.
bool CProcessEngineBaseRotationTask::isCurrentRotation() const
{
    return m_provider && m_provider->currentImageRotation() == m_rotation;
}

void CProcessEngineBaseRotationTask::renderImage(bool initial, IOrvaneAgentProvider *provider,
                                                 Orvane::Progress *progress)
{
    // The per-rendering reports of the base stay inside; the task reports the rotation as a whole.
    const QSignalBlocker blocker(this);
    // Side and snapshot have to change together, because targetParameters(), chooseLevel() and
    // handleResult() read them as a pair.
    m_isInitial = initial;
    m_snapshot = initial ? m_initialSnapshot : m_resultSnapshot;
    // The qualified call is needed: a plain process() would come back to this class's override and
    // recurse.
    CProcessEngineBaseLoResTask::process(provider, progress);
}

// Renders the result first, then the initial image, and checks after each that the rotation is
// still wanted. A task already out of date at the start emits nothing at all; past that point,
// processingStarted() is matched by processingFinished() on both ways out.
void CProcessEngineBaseRotationTask::process(IOrvaneAgentProvider *provider, Orvane::Progress *progress)
{
    if (!isCurrentRotation())
        return;
    emit processingStarted(owner());
    const ImageLowResProcessingResult empty;
    renderImage(false, provider, progress);
    if (!m_failed && isCurrentRotation() && m_afterResult) {
        // Without split mode the rotated result is shown at once, with an empty initial image and
        // false as the last argument; the initial image follows with true. In split mode both
        // arrive together in the second signal.
        if (!m_splitMode)
                        emit rotationImageProcessed(owner(), m_rotation, empty, *m_afterResult, false);
        renderImage(true, provider, progress);
        if (!m_failed && isCurrentRotation() && m_beforeResult) {
                        emit rotationImageProcessed(owner(), m_rotation, *m_beforeResult,
                                        m_splitMode ? *m_afterResult : empty, true);
            emit processingFinished(owner());
            return;
        }
    }
    // Reached when either half is missing; a finished result is dropped so that no half pair stays
    // behind.
    m_beforeResult.reset();
    m_afterResult.reset();
    // A cancelled rotation ends without a failure message.
    if (!isCancelled(progress))
        emit rotationFailed(owner(), m_rotation);
    emit processingFinished(owner());
}

// Stores the pixels for process() instead of emitting them; m_isInitial tells which half they are.
// The rotation is checked again because it may have changed during the rendering.
void CProcessEngineBaseRotationTask::handleResult(const PixelDataPtr &pixels, const QSize &fullSize)
{
    if (!pixels || !isCurrentRotation())
        return;
    std::unique_ptr<ImageLowResProcessingResult> result(new ImageLowResProcessingResult(
        pixels, m_snapshot.dictionary, fullSize, m_snapshot.imageSerial, m_snapshot.generation));
    (m_isInitial ? m_beforeResult : m_afterResult) = std::move(result);
}

void CProcessEngineBaseRotationTask::reportError(bool, int)
{
    // This flag carries the failure out of renderImage(), where signals are blocked and the emit
    // below reaches nobody. process() reads it and reports the failure itself.
    m_failed = true;
    emit rotationFailed(owner(), m_rotation);
}

// --- Saving -----------------------------------------------------------------

CProcessEngineSaveTask::CProcessEngineSaveTask(IImageProcessingDataProvider *provider, bool eightBits,
                                               const QString &taskId)
    : CProcessEngineTask(taskId, QRectF(), provider), m_eightBits(eightBits),
      m_snapshot(CProcessEngineTaskSnapshot::take(provider, false))
{
    // Save tasks do not pass through setDisplayOutputProfile() of the on-screen tasks, so their
    // output profile is set here.
    m_snapshot.dictionary.SetValueForKey(kCEOutputICCProfile.toStdString(), Orvane::Value(kCEAsShot.toStdString()));
}

// Adds bit 8 to the feature bits for raw kinds 2 and 3: features 5 with kind 2 give 13, with kind
// 1 they stay 5.
int CProcessEngineSaveTask::imageFlags() const
{
    const int rawKind = m_snapshot.rawKind;
    return m_snapshot.imageFeatures | ((rawKind == 2 || rawKind == 3) ? 8 : 0);
}

// Saving uses level 0, the full size, whatever the preview or the zoom, and a fixed mode of 1
// instead of correctionMode().
Orvane::Target *CProcessEngineSaveTask::acquireTarget(const Orvane::Dictionary &parameters,
                                                      IOrvaneAgentProvider *provider)
{
    setScale(0);
    return provider ? provider->addTarget(1, parameters, this) : nullptr;
}

void CProcessEngineSaveTask::reportError(bool cancelled, int code)
{
    CProcessEngineTask::reportError(cancelled, code);
    // Sent for a cancelled save too, so that whoever waits for the outcome gets an answer.
    emit saveFailed(owner());
}

void CProcessEngineSaveTask::onOutputComputed(int, int, IOrvaneAgentProvider *, Orvane::Target *target,
                                              Orvane::Progress *)
{
    // The setting is read for each output, so logging can be switched on without a new task.
    if (!target || !ORVANE_NAMESPACE::CSettings().value(QStringLiteral("logSaverParams"), false).toBool())
        return;
    ORVANE_NAMESPACE::logLine('D', QStringLiteral("save image using parameters:"));
    ORVANE_NAMESPACE::logLine('D', QString::fromStdString(target->GetParameters().StringRepr()));
}

CProcessEngineSaveToFileTask::CProcessEngineSaveToFileTask(IImageProcessingDataProvider *provider, bool eightBits,
                                                           const QString &path, int jpegQuality,
                                                           bool tiffCompression, Orvane::FileFormat fileFormat,
                                                           const QString &taskId, bool mayReplaceOutput)
    : CProcessEngineSaveTask(provider, eightBits, taskId), m_path(path), m_jpegQuality(jpegQuality),
      m_tiffCompression(tiffCompression), m_fileFormat(fileFormat), m_mayReplaceOutput(mayReplaceOutput)
{
}

void CProcessEngineSaveToFileTask::connectReceiver(QObject *receiver)
{
    CProcessEngineSaveTask::connectReceiver(receiver);
    // With m_reportsToReceiver off, neither success nor failure of the file is connected; the
    // base's connections stay.
    if (!receiver || !m_reportsToReceiver)
        return;
    connect(this, SIGNAL(saveFailed(const void *)), receiver, SLOT(onSaveFailed(const void *)));
    connect(this, SIGNAL(saveImageToFileCompleted(const void *, Orvane::FileFormat)), receiver,
            SLOT(onSaveImageToFileCompleted(const void *, Orvane::FileFormat)));
}

int CProcessEngineSaveToFileTask::outputSampleType() const
{
    return m_eightBits ? Orvane::kSampleTypeUInt8 : Orvane::kSampleTypeUInt16;
}

// Writes the pixels with adjusted metadata. The options come by value, so entries added here do
// not reach the caller. An empty path or null pixels return false and leave the error text
// untouched.
bool savePixelDataToFile(const QString &path, Orvane::FileFormat format, const PixelDataPtr &pixels,
                         Orvane::Dictionary options, const std::shared_ptr<Orvane::Exif> &exif, QString *error)
{
    if (path.isEmpty() || !pixels)
        return false;
    std::shared_ptr<Orvane::Exif> copy;
    if (exif) {
        // The EXIF object is shared with the snapshot, so the changes go into a copy.
        copy = std::make_shared<Orvane::Exif>(*exif);
        copy->SetValue(Orvane::Exif::kMetaDataSoftwareKey, Orvane::Value(ORVANE_NAMESPACE::g_appTitle.toStdString()));
        // Orientation 1 means upright in EXIF, so viewers do not turn the saved pixels again.
        copy->SetValue(Orvane::Exif::kMetaDataOrientationKey, Orvane::Value(1));
        copy->SetValue(Orvane::Exif::kMetaDataOrvaneIsRawKey, Orvane::Value(0));
        options.SetValueForKey(Orvane::kImageSaveOptionEXIFData, Orvane::Value(true));
        // The returned profile is ours to release, and that must wait until its path is read and
        // SetICCProfile() has had it. A profile without a path is still put into the EXIF copy,
        // just not named in the options.
        if (Orvane::ColorSpace *profile = exif->GetICCProfileCopy()) {
            const std::string profilePath = profile->GetICCProfilePath();
            if (!profilePath.empty())
                options.SetValueForKey(Orvane::kImageSaveOptionOutputICCProfile, Orvane::Value(profilePath));
            copy->SetICCProfile(profile);
            profile->Release();
        }
    }
    Orvane::Status status;
    const bool ok = Orvane::SavePixelDataWithExif(*pixels, copy, format, QFile::encodeName(path).constData(), options, status);
    if (!ok && error)
        *error = QString::fromStdString(status.message);
    return ok;
}

// Writes the file and answers with one signal, either completed or failed. The image is required
// as well as pixels and path.
void CProcessEngineSaveToFileTask::handleResult(const PixelDataPtr &pixels, const QSize &)
{
    if (!pixels || m_path.isEmpty() || !m_snapshot.image) {
        emit saveFailed(owner());
        return;
    }
    // Kept in the member, so the completion signal names the format really written and not
    // kFileFormatNone.
    if (m_fileFormat == Orvane::kFileFormatNone)
        m_fileFormat = Orvane::GetFileFormatFromPath(QFile::encodeName(m_path).constData());
    Orvane::Dictionary options;
    // The option is the reverse of the member: unless replacing is allowed, an existing file is to
    // be kept.
    options.SetValueForKey(Orvane::kImageSaveOptionKeepExistingFile, Orvane::Value(!m_mayReplaceOutput));
    bool ok = false;
    QString error;
    if (m_fileFormat == Orvane::kFileFormatTIFF) {
        options.SetValueForKey(Orvane::kImageSaveOptionTIFFForce8bits, Orvane::Value(m_eightBits));
        options.SetValueForKey(Orvane::kImageSaveOptionTIFFCompression, Orvane::Value(m_tiffCompression));
        ok = savePixelDataToFile(m_path, m_fileFormat, pixels, options, m_snapshot.exif, &error);
    } else if (m_fileFormat == Orvane::kFileFormatJPEG) {
        options.SetValueForKey(Orvane::kImageSaveOptionJPEGQuality, Orvane::Value(m_jpegQuality));
        ok = savePixelDataToFile(m_path, m_fileFormat, pixels, options, m_snapshot.exif, &error);
    } else {
        // Formats other than TIFF and JPEG leave ok false and end in saveFailed() below, with an
        // empty error text.
        ASSERT_X(false, QStringLiteral("Wrong file format to save!"));
    }
    if (ok) {
        emit saveImageToFileCompleted(owner(), m_fileFormat);
        return;
    }
    // Passing both values to one arg() call fills them in a single pass, so a path that contains
    // "%2" is logged as it is.
    ORVANE_NAMESPACE::logLine('D', QStringLiteral("Failed to save of %1: %2").arg(m_path, error));
    emit saveFailed(owner());
}

CProcessEngineSavePSImageTask::CProcessEngineSavePSImageTask(IImageProcessingDataProvider *provider, bool eightBits)
    : CProcessEngineSaveTask(provider, eightBits)
{
}

// Differs from the file task in the 16-bit type: these pixels are handed over in memory, not to a
// file writer.
int CProcessEngineSavePSImageTask::outputSampleType() const
{
    return m_eightBits ? Orvane::kSampleTypeUInt8 : Orvane::kSampleTypeUInt16Host;
}

void CProcessEngineSavePSImageTask::handleResult(const PixelDataPtr &pixels, const QSize &)
{
    if (pixels) {
        // Has to come before the emit, since the receiver may start reading the pixels as soon as
        // the signal is out.
        OrvaneTsanRelease(pixels.data());
        emit photoshopImageSaveCompleted(owner(), pixels);
    } else {
        emit saveFailed(owner());
    }
}
