/*
 * Turns parameter edits on the open image into rendering tasks for a job and passes their results
 * on as signals. An edit changes the result dictionary under its lock, raises its generation and
 * drops the sizes and points derived from it; a low-resolution task follows, at once or after a
 * delay. Results return with the image pointer, serial and generation they were made for, and
 * stale ones are dropped. The same dictionaries, filtered and compared, tell whether there is
 * unsaved work. resetBeforeOpen has to run before another image is opened, because the job and
 * both agent providers are built around the open one.
 */
#include "ProcessEngine.h"

#include "AgentProviders.h"
#include "BackgroundSaver.h"
#include "CEParameterKeys.h"
#include "CEutils.h"
#include "CEutilsPoints.h"
#include "CEutilsValues.h"
#include "DelayedCall.h"
#include "DisplayProfileWatcher.h"
#include "Log.h"
#include "MathUtils.h"
#include "PerformanceLogger.h"
#include "ProcessEngineJob.h"
#include "CAFModulesManager.h"
#include "Singleton.h"
#include "ProcessEngineTasks.h"
#include "TasksListPredicate.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QtMath>

#include <cmath>

namespace {

// Delayed calls are scheduled, queried and discarded by this name, so the places that use it have
// to share one constant: under another spelling a discard would miss the pending call.
const char kReprocessSlot[] = "reprocessImageAfterChangeCEParameter";
const char kTransformOutSignal[] = "transformOutParamsChanged";

// Takes pointers because an initializer_list would otherwise hold copies of the keys. The set
// stores the QString form, so lookups have to go through toQString() too.
QSet<QString> keySet(std::initializer_list<const CCEDualString *> keys)
{
    QSet<QString> set;
    for (const CCEDualString *key : keys)
        set.insert(key->toQString());
    return set;
}

// The job's provider keeps prepared targets only for the view renderings.
class CImageProcessingAgentProvider : public CCachedTargetsAgentProvider
{
public:
    using CCachedTargetsAgentProvider::CCachedTargetsAgentProvider;
    // A null task and a priority that is not listed get no cached targets. A new kind of view
    // rendering has to be added to the list to have its targets kept.
    bool shouldCacheTargets(const CBaseTask *task) const override
    {
        if (!task)
            return false;
        switch (task->priority()) {
        case ProcessEnginePriority::Loupe:
        case ProcessEnginePriority::HiResResult:
        case ProcessEnginePriority::HiResInitial:
        case ProcessEnginePriority::LoResResult:
        case ProcessEnginePriority::LoResInitial:
        case 800:
            return true;
        default:
            return false;
        }
    }
};

} // namespace

// Matches tasks of the given priorities; mode 1 only those that render the
// initial image, mode 2 only those that render the result.
class CProcessEngine::CTasksCleanerPredicate : public ITasksListPredicate
{
public:
    // The mode defaults to 0, which matches by priority alone and takes in tasks that have no
    // initial or result side.
    CTasksCleanerPredicate(const QVector<int> &priorities, int mode = 0) : m_priorities(priorities), m_mode(mode) {}
    bool matches(CBaseTask *task, const QVariant &) const override
    {
        if (!task || !m_priorities.contains(task->priority()))
            return false;
        switch (m_mode) {
        case 0:
            return true;
        case 1:
        case 2: {
            // A task of a matching priority that is not a CImageProcessEngineTask does not match
            // in modes 1 and 2. The comparison serves both modes: in mode 2 the right side is
            // false, so isInitial() has to be false as well.
            const auto *imageTask = qobject_cast<const CImageProcessEngineTask *>(task);
            return imageTask && imageTask->isInitial() == (m_mode == 1);
        }
        // An unknown mode asserts and then falls back to matching by priority alone.
        default:
            ASSERT(false);
            return true;
        }
    }

private:
    // Held by reference, not copied: the vector has to outlive the predicate.
    // removeQueuedTasksOfPriorities meets this by keeping both within one call.
    const QVector<int> &m_priorities;
    const int m_mode;
};

// The distortion keys are what onResultParametersChanged tests to decide whether an edit throws
// away the automatic values and converts the keystoning points again. A new key that bends the
// picture belongs in that set, or the converted points stay as they were before the edit.
CProcessEngine::CProcessEngine()
    : m_distortionKeys(keySet({&kCEAnamorphosisActive, &kCEAnamorphosisType, &kCEAnamorphosisHorizontal,
                               &kCEAnamorphosisVertical, &kCEAnamorphosisRadial, &kCEDistortionActive,
                               &kCEDistortionKeepRatio, &kCEDistortionAnamorphosisKeepEntireImage,
                               &kCEDistortionType, &kCEDistortionIntensity})),
      m_tiltShiftKeys(keySet({&kCETiltShiftActive, &kCETiltShiftGradient1, &kCETiltShiftGradient2,
                              &kCETiltShiftBlurShapeID})),
      m_perspectiveKeys(keySet({&kCEKeystoningActive, &kCEKeystoningMode, &kCEKeystoningAutoMode,
                                &kCEKeystoningPoints, &kCEKeystoningHorizon, &kCEKeystoningHorizonAuto,
                                &kCEKeystoningHorizonActive, &kCEKeystoningUpDown, &kCEKeystoningLeftRight,
                                &kCEKeystoningScale, &kCEKeystoningHVRatio, &kCEKeystoningBlendingIntensity,
                                &kCEKeystoningKeepCenter, &kCEKeystoningKeepOriginalSize}))
{
    resetAutoValues();
    // Scripted runs time every action until the processing it started ends.
    using ORVANE_NAMESPACE::CPerformanceLogger;
    // Without a logger instance the processing signals are simply not connected to one.
    if (const QSharedPointer<CPerformanceLogger> logger = CPerformanceLogger::instance()) {
        connect(this, SIGNAL(processingFinished()), logger.data(), SLOT(onProcessingFiniched()));
        connect(this, SIGNAL(processingStarted()), logger.data(), SLOT(onProcessingStarted()));
    }
    // Qt can carry an argument through a queued connection only if its type is registered, so this
    // is done before a job exists that could send results.
    registerProcessEngineMetaTypes();
    if (CDisplayProfileWatcher *watcher = CDisplayProfileWatcher::instance())
        connect(watcher, &CDisplayProfileWatcher::displayProfileChanged, this,
                &CProcessEngine::onDisplayProfileChanged);
}

CProcessEngine::~CProcessEngine()
{
    // Pending delayed calls go first, so that none of them fires into an engine that is already
    // being taken apart.
    CDelayedCall::discard(this);
    // The job first: its running task may still use the provider and the image.
    // Its destructor waits for that task without processing events, so no result
    // reaches this engine and no delayed signal of it fires while it goes.
    m_job.reset();
    m_agentProvider.reset();
}

// --- IImageProcessingDataProvider -------------------------------------------

Orvane::Dictionary CProcessEngine::processingResultDictionary() const
{
    // The dictionary holds the points on the original image; the renderer gets the converted ones
    // kept beside it, so the stored points are replaced in the copy and not in the dictionary
    // itself.
    return withKeystoningPoints(m_result.get(), m_resultKeystoningPoints.get());
}

// Works on its own copy, taken by value. In "Auto" mode the points are removed whatever was passed
// in. Otherwise given points replace the stored ones, and with none the mode is removed together
// with the points, so that no manual mode is left without the points it needs.
Orvane::Dictionary CProcessEngine::withKeystoningPoints(Orvane::Dictionary copy, const Orvane::ValueArray &points)
{
    if (copy.GetValueForKey(kCEKeystoningMode.toStdString()).AsString() == "Auto") {
        copy.RemoveValueForKey(kCEKeystoningPoints.toStdString());
        return copy;
    }
    if (points.Count() > 0) {
        copy.SetValueForKey(kCEKeystoningPoints.toStdString(), Orvane::Value(points));
    } else {
        copy.RemoveValueForKey(kCEKeystoningPoints.toStdString());
        copy.RemoveValueForKey(kCEKeystoningMode.toStdString());
    }
    return copy;
}

Orvane::ValueArray CProcessEngine::initialCropRect() const
{
    return CEutils::fullImageRectValueArray();
}

// Reads the stored rectangle without looking at whether the crop is switched on. A missing
// rectangle means the whole picture, the same convention setNormalizedCropRect uses when it
// removes the key.
Orvane::ValueArray CProcessEngine::resultCropRect() const
{
    const Orvane::Value crop = m_result.get().GetValueForKey(kCECropRect.toStdString());
    return crop.IsValid() ? crop.AsValueArray() : CEutils::fullImageRectValueArray();
}

// The flags are masked by file format: format -1 keeps just bits 9 to 19, other formats lose bit
// 3. Flags of 0x20F thus become 0x200 in the first case and 0x207 in the second. Without an image
// the answer is 0.
int CProcessEngine::imageFeatures() const
{
    if (!m_image)
        return 0;
    const std::shared_ptr<Orvane::Exif> exif = m_image->exif();
    const int flags = COrvaneImageWrapper::imageInfoFlags(m_image->fileFormat(), m_image->rawKind(), exif.get());
    if (int(m_image->fileFormat()) == -1)
        return flags & 0xFFE00;
    return flags & ~8;
}

int CProcessEngine::imageRawKind() const
{
    return m_image ? m_image->rawKind() : 0;
}

// Tasks take this number along when they are made, and isCurrentRun compares it with the value at
// the time the result arrives. The two sides count separately, so an edit of the result leaves
// renderings of the initial image valid.
quint64 CProcessEngine::parameterGeneration(bool isInitial) const
{
    return isInitial ? m_initialGeneration : m_resultGeneration;
}

// --- What the application shell asks ----------------------------------------

// The file the image was opened from: titles and in-place saves name it, never
// the file whose EXIF is borrowed.
QString CProcessEngine::openedImagePath() const
{
    return storedImageFilePath();
}

// A rotation counts as a correction here, since hasCorrections is asked not to ignore it.
bool CProcessEngine::isInInitialState() const
{
    return !hasCorrections(false);
}

bool CProcessEngine::hasUnsavedCorrections() const
{
    return isPictureChanged();
}

// --- Reference and save dictionaries ----------------------------------------

void CProcessEngine::setCurrentDictionaryAsSaveDictionary()
{
    m_saveDictionary = m_result.get();
    // Later than every save asked for so far: none of them replaces it when it ends.
    m_savedOrder = ++m_saveOrder;
    // An empty output path makes savedFileHolds answer true: this edit counts as saved with no
    // file behind it to check.
    m_savedOutput.clear();
    m_savedIdentity.clear();
}

void CProcessEngine::addToReferenceDictionary(const Orvane::Dictionary &dictionary)
{
    // These entries belong to the starting state: hasCorrections compares the result with them,
    // and differsFrom lays them under the edit it compares. Entries given here therefore do not
    // count as the user's work.
    m_referenceDictionary.AddEntriesFromDictionary(dictionary);
}

// There is unsaved work unless the current result equals an edit held somewhere: in the opened
// file, in the latest recorded save, or in a save of this image still running. An m_savedOrder of
// 0 means nothing was recorded since opening, which keeps the empty save dictionary set by
// resetBeforeOpen from passing for a real save.
bool CProcessEngine::isPictureChanged() const
{
    if (!isPictureLoaded())
        return false;
    // On disk: what the opened file holds, and the edit of the latest save
    // that succeeded, wherever it went.
    if (isShownByOpenedFile() || (m_savedOrder != 0 && !differsFrom(m_saveDictionary) && savedFileHolds()))
        return false;
    // A save under way is no work to lose; once it fails, its edit is again,
    // and so is the edit of a save the user cancelled, which may end without
    // a file.
    for (const BackgroundSave &save : m_backgroundSaves) {
        // The cast gives null for a missing saver or one of another type; such a save counts as
        // not cancelled and its edit is still compared.
        const auto *saver = qobject_cast<const CBackgroundSaver *>(save.saver);
        if (save.imageSerial == m_imageSerial && !(saver && saver->isCancelRequested(save.id))
            && !differsFrom(save.edit))
            return false;
    }
    return true;
}

bool CProcessEngine::isSameEdit(const Orvane::Dictionary &edit) const
{
    return !differsFrom(edit);
}

// Goes from the strongest reason against to the weakest: a file known to be replaced, then a
// running save over it, then a finished save, which holds only while the file's identity and the
// edit both match. What remains is the file as opened, compared with an empty edit. The branch for
// a finished save uses m_image, so an image has to be open.
bool CProcessEngine::isShownByOpenedFile() const
{
    using Holds = OpenedFileRecord::Holds;
    if (m_opened.holds == Holds::Replaced)
        return false;
    // A save under way over the file is about to replace what it holds.
    for (const BackgroundSave &save : m_backgroundSaves) {
        if (save.imageSerial == m_imageSerial && save.overOpenedFile)
            return false;
    }
    if (m_opened.holds == Holds::Saved)
        return CBackgroundSaver::fileIdentity(m_image->storedFilePath()) == m_opened.identity
               && !differsFrom(m_opened.edit);
    // The picture as opened is no work of the user's, whatever became of its file.
    return !differsFrom(Orvane::Dictionary());
}

// Compares the file's identity now with the one noted at the save. If the file has since been
// replaced or changed so that the identity differs, the edit no longer counts as being on disk.
bool CProcessEngine::savedFileHolds() const
{
    return m_savedOutput.isEmpty() || CBackgroundSaver::fileIdentity(m_savedOutput) == m_savedIdentity;
}

// Records of earlier images can still be in the list, hence the comparison of serials. A save
// whose cancellation was requested counts here, unlike in isPictureChanged, because it is still
// running.
bool CProcessEngine::hasSaveInFlight() const
{
    if (!m_image)
        return false;
    for (const BackgroundSave &save : m_backgroundSaves) {
        if (save.imageSerial == m_imageSerial)
            return true;
    }
    return false;
}

bool CProcessEngine::differsFrom(const Orvane::Dictionary &edit) const
{
    return differsFrom(edit, m_result.get());
}

// The two sides are not treated alike: the reference dictionary is laid under `edit` but not under
// `result`, so an empty edit stands for the picture as opened. Both pass the same state filter,
// then differences that leave the picture unchanged are removed step by step: first the crop
// ratio, then the rotation, then the crop itself. The unfiltered dictionaries are kept for the
// crop, whose flags the filter may drop.
bool CProcessEngine::differsFrom(const Orvane::Dictionary &edit, const Orvane::Dictionary &result) const
{
    const int rawKind = imageRawKind();
    const int features = imageFeatures();
    const int orientation = initialImageCameraOrientation();
    Orvane::Dictionary a = m_referenceDictionary;
    a.AddEntriesFromDictionary(CEutils::filteredStateDictionary(edit, rawKind, features, orientation));
    Orvane::Dictionary b = CEutils::filteredStateDictionary(result, rawKind, features, orientation);

    const std::string ratioKey = kCECropRatio.toStdString();
    const QSize size = originalImageSize();
    // The image's own ratio to four decimals, 1.5 for 6000 x 4000. An unknown size gives 0.0,
    // which then matches no stored ratio but zero.
    const double imageRatio = (size.width() > 0 && size.height() > 0)
                                  ? roundWithPrecision(double(size.width()) / size.height(), 4)
                                  : 0.0;
    // A ratio of 0 or one equal to the image's own does not change the shape. On a 6000 x 4000
    // image 1.50003 rounds to 1.5 and counts as its own shape, while 1.3333 does not.
    auto isOwnShape = [&](double ratio) { return ratio == 0.0 || fuzzyEqual(roundWithPrecision(ratio, 4), imageRatio); };
    double ra = a.GetValueForKey(ratioKey, Orvane::Value(0.0)).AsDouble();
    double rb = b.GetValueForKey(ratioKey, Orvane::Value(0.0)).AsDouble();
    // Entered when just one side stores a ratio. On a 6000 x 4000 image, no ratio against 1.5
    // loses the 1.5, and both then read as 0. No ratio against 1.0 keeps it, and the comparison of
    // 0 with 1 below reports a difference.
    if (!fuzzyEqual(ra, rb) && a.HasValueForKey(ratioKey) != b.HasValueForKey(ratioKey)) {
        if (!a.HasValueForKey(ratioKey) && isOwnShape(rb))
            b.RemoveValueForKey(ratioKey);
        else if (!b.HasValueForKey(ratioKey) && isOwnShape(ra))
            a.RemoveValueForKey(ratioKey);
        ra = a.GetValueForKey(ratioKey, Orvane::Value(0.0)).AsDouble();
        rb = b.GetValueForKey(ratioKey, Orvane::Value(0.0)).AsDouble();
    }
    if (!fuzzyEqual(ra, rb))
        return true;

    const std::string rotationKey = kCEOutputRotation.toStdString();
    const int rotA = a.GetValueForKey(rotationKey, Orvane::Value(0)).AsInt();
    const int rotB = b.GetValueForKey(rotationKey, Orvane::Value(0)).AsInt();
    if (rotA != rotB) {
        // A rotation the camera asked for is written into the result on opening, not by the user.
        // With camera orientation 1 an empty edit reads 0 and the result 1: the key is removed
        // from the result and no difference remains. If the edit held 2 instead, its key stays in
        // `a` and the comparison of the dictionaries finds it.
        if (rotB != orientation)
            return true;
        b.RemoveValueForKey(rotationKey);
    }
    // Unfiltered counterparts of `a` and `b`: the crop's active and automatic flags are read from
    // these, since the filtered ones may have lost them.
    Orvane::Dictionary rawA = m_referenceDictionary;
    rawA.AddEntriesFromDictionary(edit);
    const Orvane::Dictionary &rawB = result;
    // Closing the crop tool makes the automatic crop a manual one of the same
    // rectangle, and a reset the manual crop one of the whole picture: the
    // same picture while the rectangles agree.
    if (a != b)
        return !cutsTheSameRectangle(rawA, a, rawB, b);
    // The state filter may drop the crop's automatic choice together with the
    // ratio it holds; once a correction reshapes the picture, an automatic and
    // a whole-picture crop no longer give the same picture.
    Orvane::Dictionary untouched = m_referenceDictionary;
    untouched.AddEntriesFromDictionary(
        CEutils::filteredStateDictionary(m_initial.get(), rawKind, features, orientation));
    untouched.RemoveValueForKey(ratioKey);
    b.RemoveValueForKey(ratioKey);
    // Apart from the ratio the result is what the image started with, so the crop flags examined
    // below would report a difference that cannot be seen.
    if (b == untouched)
        return false;
    const std::string activeKey = kCECropActive.toStdString();
    const std::string autoKey = kCECropAuto.toStdString();
    // A missing flag takes a default: the crop is off unless switched on, and automatic unless
    // made manual. cutsTheSameRectangle relies on the same two defaults, so they have to change
    // together.
    const auto isTrue = [](const Orvane::Dictionary &d, const std::string &key, bool byDefault) {
        return d.GetValueForKey(key, Orvane::Value(byDefault)).AsBool();
    };
    const bool activeA = isTrue(rawA, activeKey, false);
    const bool activeB = isTrue(rawB, activeKey, false);
    // The crop switched on or off: the edit is judged with no tool open (a
    // tool that shows the picture whole is closed first), so this is the
    // user's.
    if (activeA != activeB)
        return true;
    // With the crop off on both sides the automatic flag has no effect on the picture and is not
    // compared.
    if (!activeA)
        return false;
    return isTrue(rawA, autoKey, true) != isTrue(rawB, autoKey, true);
}

namespace {

// Two rectangles of four values alike to within `tolerance`.
bool sameRectWithin(const Orvane::Value &a, const Orvane::Value &b, double tolerance)
{
    if (!a.IsValid() || !b.IsValid() || a.AsValueArray().Count() != 4 || b.AsValueArray().Count() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        // Written as a negated "within tolerance" so that a NaN, for which every comparison is
        // false, counts as a difference and not as a match.
        if (!(std::abs(a.AsValueArray().GetValueAtIndex(i).AsDouble() - b.AsValueArray().GetValueAtIndex(i).AsDouble())
              <= tolerance))
            return false;
    }
    return true;
}

} // namespace

// First strips the automatic flag and the rectangle from the filtered dictionaries: if anything
// else differs, the pictures differ and no rectangle needs computing. Then it works out from the
// raw dictionaries what each side cuts and compares the two rectangles.
bool CProcessEngine::cutsTheSameRectangle(const Orvane::Dictionary &rawA, const Orvane::Dictionary &a,
                                          const Orvane::Dictionary &rawB, const Orvane::Dictionary &b) const
{
    const std::string activeKey = kCECropActive.toStdString();
    const std::string autoKey = kCECropAuto.toStdString();
    const std::string rectKey = kCECropRect.toStdString();
    // Alike but for the crop: the automatic rectangle is the same for both.
    Orvane::Dictionary restA = a;
    Orvane::Dictionary restB = b;
    for (Orvane::Dictionary *d : {&restA, &restB}) {
        d->RemoveValueForKey(autoKey);
        d->RemoveValueForKey(rectKey);
    }
    if (restA != restB)
        return false;
    const Orvane::Value whole(
        Orvane::ValueArray{Orvane::Value(0.0), Orvane::Value(0.0), Orvane::Value(1.0), Orvane::Value(1.0)});
    // Filled the first time a side turns out to have an automatic crop and reused for the other
    // side, so two manual crops cost no calculation. If no valid rectangle comes back,
    // sameRectWithin answers false and the edits count as different.
    Orvane::Value placed;
    // What the crop cuts: the whole picture without a crop or for a manual
    // crop without a rectangle, the renderer's own rectangle for an automatic
    // one (the tools take it rounded to the engine's precision).
    const auto cut = [&](const Orvane::Dictionary &raw) {
        if (!raw.GetValueForKey(activeKey, Orvane::Value(false)).AsBool())
            return whole;
        if (raw.GetValueForKey(autoKey, Orvane::Value(true)).AsBool()) {
            // automaticCropRect is not const, while the questions that lead here are; the cast
            // lets them ask for the rectangle.
            if (!placed.IsValid())
                placed = const_cast<CProcessEngine *>(this)->automaticCropRect();
            return placed;
        }
        return raw.HasValueForKey(rectKey) ? raw.GetValueForKey(rectKey) : whole;
    };
    // The tolerance follows the size of the image: 6000 pixels on the longer side give a precision
    // of 4, so values up to 0.0001 apart count as equal.
    return sameRectWithin(cut(rawA), cut(rawB), std::pow(10.0, -m_roundingPrecision));
}

// --- Opening and resetting --------------------------------------------------

void CProcessEngine::resetBeforeOpen()
{
    // A delayed reprocessing or signal scheduled for the old image must not fire once the next one
    // is open.
    CDelayedCall::discard(this);
    // A save the user asked for is written before its job goes.
    finishSavesInThisProcess();
    // Results already queued for the old image reach the slots while it is
    // still the open one.
    if (m_image)
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // Stop before deleting: the running task uses the job's provider and agent.
    if (std::unique_ptr<CProcessEngineJob> job = std::move(m_job)) {
        // The job was moved out of the member first, so m_job is already null here: a request that
        // reaches the engine while the job stops returns at its check and queues nothing.
        job->stop(true);
        job.reset();
    }
    // The provider was built with the raw pointer of the image, so it goes before the engine gives
    // up its reference to the image below.
    m_agentProvider.reset();
    Singleton<CAFModulesManager>::instance().applyPendingCafListReplacement();
    if (m_image)
        disconnect(m_image.data(), nullptr, this, nullptr);
    m_image.reset();
    // QSize(-1, -1) stands for an unknown size here and in the cached sizes below; isEmpty() is
    // true for it, so it is not mistaken for a real one.
    m_originalImageSize = QSize(-1, -1);

    m_initial.set(Orvane::Dictionary());
    m_result.set(m_initial.get());
    m_saveDictionary = m_result.get();
    // Saves of the image still in flight keep their records (and the copy they read), but no
    // longer touch what counts as saved.
    m_savedOrder = 0;
    m_savedOutput.clear();
    m_savedIdentity.clear();
    m_opened = OpenedFileRecord();
    m_referenceDictionary.RemoveAllValues();
    m_resultKeystoningPoints.set(Orvane::ValueArray());
    // The generations are raised, not set back to zero: a number once carried by a task cannot
    // come up again for other parameters.
    bumpGeneration(true);
    bumpGeneration(false);

    m_rotationPending = false;
    m_heldHiResRequest = HeldHiResRequest();
    m_currentImageRotation.set(0);
    m_initialImageCameraOrientation.set(0);
    m_resultImageSize.set(QSize(-1, -1));
    m_initialImageSize.set(QSize(-1, -1));
    m_pictureLoaded = false;
    // A fallback precision until openImage derives one from the size of the next image.
    m_roundingPrecision = 10;
    resetAutoValues();
}

// A null wrapper or one without an image leaves the engine untouched, returns false and still
// emits fileOpenCompleted. Otherwise the steps build on one another: image and serial, then the
// job, then the providers that need its pointer, then the orientation, and at the end the first
// renderings, which take all of it as their starting point. Mode 2 leaves the camera orientation
// unapplied, and mode 3 may look for EXIF data in another file.
bool CProcessEngine::openImage(const COrvaneImageWrapperPtr &ptr, int mode)
{
    bool result = false;
    if (ptr && ptr->image()) {
        if (m_image) {
            ASSERT_X(false, QStringLiteral("you forget about call of CProcessEngine::resetBeforeOpen"));
            resetBeforeOpen();
        }
        m_image = ptr;
        ++m_imageSerial;
        // Noted while the file is as it was opened, so that a later change of it can be told.
        m_opened.identity = CBackgroundSaver::fileIdentity(m_image->storedFilePath());
        const QSize size = m_image->size();
        m_originalImageSize = size;
        // The number of digits in the longer side: 6000 x 4000 gives int(3.78) + 1 = 4, and 10000
        // gives 5. One step of a normalised coordinate rounded that way is smaller than a pixel,
        // 0.0001 * 6000 = 0.6.
        m_roundingPrecision = (size.width() > 0 && size.height() > 0)
                                  ? int(std::log10(double(std::max(size.width(), size.height())))) + 1
                                  : 10;
        connect(m_image.data(), SIGNAL(beginChangeExif()), this, SLOT(onBeginChangeExif()));
        connect(m_image.data(), SIGNAL(endChangeExif()), this, SLOT(onEndChangeExif()));

        // The job has to exist before the providers, since both are constructed with its pointer.
        m_job.reset(new CProcessEngineJob(this));
        // The engine's own provider is mutex-guarded too: tasks resolving
        // automatic values convert points through it on the worker thread.
        m_agentProvider.reset(new CCachedTargetsAgentProvider(new CParallelAgentProvider(
            m_image.data(), QSharedPointer<Orvane::Agent>(new Orvane::Agent(m_image->image())), m_job.get())));
        // A second provider with an agent of its own on the same image. Its priority filter
        // decides which tasks have their targets cached; the engine's provider above keeps the
        // base class's choice.
        auto *jobProvider = new CImageProcessingAgentProvider(new CParallelAgentProvider(
            m_image.data(), QSharedPointer<Orvane::Agent>(new Orvane::Agent(m_image->image())), m_job.get()));
        m_job->setAgentProvider(jobProvider);
        ASSERT_X(m_job->agentProvider() == jobProvider, QStringLiteral("job provider was not taken"));

        ORVANE_NAMESPACE::logInfo(QStringLiteral("Image opened. Resolution: %1, %2").arg(size.width()).arg(size.height()));
        // In mode 2 both rotations stay at the 0 that resetBeforeOpen left.
        if (mode != 2) {
            const int rotation = CEutils::rotationFromExifOrientation(m_image->exif());
            // The same value goes into both: the current rotation follows the user's turns later,
            // while the camera's stays as the reference that differsFrom compares a stored
            // rotation with.
            m_currentImageRotation.set(rotation);
            m_initialImageCameraOrientation.set(rotation);
            if (rotation != 0) {
                // Indexed by quarter turns. The empty first entry only fills the place of 0, which
                // the condition above excludes, and a value outside 1 to 3 is logged as unknown.
                static const char *const names[] = {"", "right (90 deg.)", "reverse (180 deg.)", "left (-90 deg.)"};
                ORVANE_NAMESPACE::logInfo(QStringLiteral("Camera orientation: ")
                        + QLatin1String(rotation > 0 && rotation < 4 ? names[rotation] : "unknown"));
            }
        }
        CAFModulesManager &modules = Singleton<CAFModulesManager>::instance();
        if (mode == 3) {
            // An image exported from another program, or written by this one,
            // takes its EXIF from the camera's original next to it.
            const std::shared_ptr<Orvane::Exif> exif = m_image->exif();
            if (!exif || !Orvane::CameraBody::IsOriginalFromCamera(*exif)
                || CAFModulesManager::isImageFromOwnSoftware(m_image.data()))
                modules.findOriginalFileExif(m_image, m_image->filePath());
        }
        modules.applyPendingCafListReplacement();
        // The manager gets a weak reference, which does not keep the image alive once the engine
        // lets go of it.
        modules.setCurrentImage(true, m_image.toWeakRef());
        modules.updateModuleFound();
        processLoResResultImage();
        processLoResInitialImage();
        result = true;
    }
    // Sent on failure as well. On success the first two tasks have already been pushed by now.
    emit fileOpenCompleted(result);
    return result;
}

// --- Requests ---------------------------------------------------------------

void CProcessEngine::removeQueuedTasksOfPriorities(const QVector<int> &priorities)
{
    if (!m_job)
        return;
    const CTasksCleanerPredicate predicate(priorities);
    m_job->removeTasks(&predicate, false);
}

void CProcessEngine::removeQueuedTasksOfPriority(int priority)
{
    removeQueuedTasksOfPriorities({priority});
}

void CProcessEngine::processLoResInitialImage()
{
    if (!m_job)
        return;
    // Tasks copy the parameters when they are made, so the rotation has to be in the dictionaries
    // before the task below is constructed.
    applyOutputRotation();
    // Queued high-resolution tasks of this side go too, since they hold an earlier copy of the
    // parameters. The result's tasks stay queued.
    removeQueuedTasksOfPriorities({ProcessEnginePriority::LoResInitial, ProcessEnginePriority::HiResInitial});
    m_job->pushTask(new CProcessEngineLoResTask(this, true), QVariant(), CProcessEngineJob::PushAsync);
}

void CProcessEngine::processLoResResultImage()
{
    if (!m_job)
        return;
    applyOutputRotation();
    // Loupe tasks are dropped here and not for the initial image, because the loupe shows the
    // result.
    removeQueuedTasksOfPriorities({ProcessEnginePriority::LoResResult, ProcessEnginePriority::HiResResult,
                                   ProcessEnginePriority::Loupe});
    m_job->pushTask(new CProcessEngineLoResTask(this, false), QVariant(), CProcessEngineJob::PushAsync);
}

void CProcessEngine::forceProcessImage()
{
    // The delayed reprocessing is replaced by the work done here. It also has to go before the
    // held request is answered at the end: while the call is pending, processHiResImage would hold
    // that request back again.
    CDelayedCall::discard(this, kReprocessSlot);
    applyOutputRotation();
    processLoResResultImage();
    processLoResInitialImage();
    answerHeldHiResRequest();
}

void CProcessEngine::onDisplayProfileChanged()
{
    if (m_job && m_image) // a picture is open
        forceProcessImage();
}

// Counts waiting tasks alone; the one being run at the moment is covered by isProcessingActive.
bool CProcessEngine::hasTasksForProcessing() const
{
    return m_job && m_job->hasQueuedTasks();
}

bool CProcessEngine::isProcessingActive() const
{
    return m_job && (m_job->isTaskRunning() || m_job->hasQueuedTasks());
}

// --- Sizes ------------------------------------------------------------------

QSize CProcessEngine::getSizeOfProcessedInitialImage()
{
    return sizeOfProcessedImage(m_initial.get());
}

QSize CProcessEngine::getSizeOfProcessedResultImage()
{
    return sizeOfProcessedImage(m_result.get());
}

// Recomputes both sizes without waiting for a rendering. A failed computation is cached as
// unknown, so cachedSizeOfProcessedResultImage tries again later, while the signals pass on the
// size just as it was computed, empty or not.
void CProcessEngine::calculateImageSize()
{
    const QSize initialSize = getSizeOfProcessedInitialImage();
    const QSize resultSize = getSizeOfProcessedResultImage();
    m_initialImageSize.set(initialSize.isEmpty() ? QSize(-1, -1) : initialSize);
    m_resultImageSize.set(resultSize.isEmpty() ? QSize(-1, -1) : resultSize);
    emit initialImageSizeChanged(initialSize);
    emit resultImageSizeChanged(resultSize);
}

QSize CProcessEngine::cachedSizeOfProcessedResultImage()
{
    const QSize cached = m_resultImageSize.get();
    if (!cached.isEmpty())
        return cached;
    // A failed computation (0 x 0) is answered but never cached.
    const QSize size = getSizeOfProcessedResultImage();
    if (!size.isEmpty())
        m_resultImageSize.set(size);
    return size;
}

// Takes over the size a finished rendering reports. An empty size is ignored and an unchanged one
// sends no signal, so repeated renderings of the same size do not disturb the views.
void CProcessEngine::updateCachedSize(bool isInitial, const QSize &size)
{
    if (size.isEmpty())
        return;
    ThreadSafeVariable<QSize> &member = isInitial ? m_initialImageSize : m_resultImageSize;
    if (member.get() == size)
        return;
    member.set(size);
    if (isInitial)
        emit initialImageSizeChanged(size);
    else
        emit resultImageSizeChanged(size);
}

// --- Parameters -------------------------------------------------------------

namespace {

// Writes the value when the key is absent or `same` says the stored one differs.
template <class Same>
bool changeValue(ThreadSafeVariable<Orvane::Dictionary> &dictionary, const CCEDualString &key,
                 const Orvane::Value &value, Same same)
{
    // An empty key is refused before the dictionary is looked at. The result tells whether a write
    // took place, and the setters use it to skip the follow-up work.
    if (key.isEmpty())
        return false;
    {
        const Orvane::Dictionary current = dictionary.get();
        // A value that is already stored ends here. Setting 5 where 5 is stored returns false, and
        // with it there is no new generation, no rendering and no signal.
        if (current.HasValueForKey(key.toStdString()) && same(current.GetValueForKey(key.toStdString())))
            return false;
    }
    QWriteLocker locker(&dictionary.lock());
    dictionary.lockedValue().SetValueForKey(key.toStdString(), value);
    return true;
}

} // namespace

// The common end of the single-value setters. The generation goes up first, which makes renderings
// of the old value stale, then the derived values are renewed, and the rendering is scheduled
// last. It returns true so that the setters can chain it behind changeValue with && and have it
// run only after a real write.
bool CProcessEngine::finishParameterChange(const CCEDualString &key)
{
    bumpGeneration(false);
    onResultParameterChanged(key);
    // Rendering is delayed here, and until the call fires processHiResImage holds back requests
    // for the result.
    if (m_job)
        CDelayedCall::invoke(200, this, kReprocessSlot, true);
    emit ceParamsChanged();
    return true;
}

bool CProcessEngine::changeCEPropertyInt(const CCEDualString &propertyName, int val)
{
    return changeValue(m_result, propertyName, Orvane::Value(val),
                        [val](const Orvane::Value &old) { return old.AsInt() == val; })
           && finishParameterChange(propertyName);
}

bool CProcessEngine::changeCEPropertyFloat(const CCEDualString &propertyName, double val)
{
    // Compared with fuzzyEqual, so a difference from floating-point arithmetic alone does not
    // start a new rendering.
    return changeValue(m_result, propertyName, Orvane::Value(val),
                        [val](const Orvane::Value &old) { return fuzzyEqual(old.AsDouble(), val); })
           && finishParameterChange(propertyName);
}

bool CProcessEngine::changeCEPropertyString(const CCEDualString &propertyName, const CCEDualString &val)
{
    const std::string text = val.toStdString();
    return changeValue(m_result, propertyName, Orvane::Value(text),
                        [&text](const Orvane::Value &old) { return old.AsString() == text; })
           && finishParameterChange(propertyName);
}

bool CProcessEngine::changePropertyBool(const CCEDualString &propertyName, bool val)
{
    return changeValue(m_result, propertyName, Orvane::Value(val),
                        [val](const Orvane::Value &old) { return old.AsBool() == val; })
           && finishParameterChange(propertyName);
}

bool CProcessEngine::changePropertyValueArray(const CCEDualString &propertyName, const Orvane::ValueArray &array)
{
    return changeValue(m_result, propertyName, Orvane::Value(array),
                        [&array](const Orvane::Value &old) { return old.AsValueArray() == array; })
           && finishParameterChange(propertyName);
}

bool CProcessEngine::removeCEProperty(const CCEDualString &propertyName)
{
    // Removing a key that is not stored, or holds no valid value, changes nothing and is answered
    // with false.
    if (propertyName.isEmpty() || !m_result.get().GetValueForKey(propertyName.toStdString()).IsValid())
        return false;
    {
        QWriteLocker locker(&m_result.lock());
        m_result.lockedValue().RemoveValueForKey(propertyName.toStdString());
    }
    return finishParameterChange(propertyName);
}

// Adds or overwrites the given entries and leaves the others in place. The whole set counts as one
// edit, with one new generation, one scheduled rendering and one signal, where setting the values
// singly would repeat these for each.
bool CProcessEngine::addCEDictionaryParameters(const Orvane::Dictionary &dictionary)
{
    if (dictionary.Count() < 1)
        return false;
    bool changed = false;
    {
        const Orvane::Dictionary current = m_result.get();
        changed = current.Count() == 0;
        // Stops at the first entry that is missing or has another value; if none is found, the
        // merge would change nothing and is skipped.
        for (auto it = dictionary.begin(); !changed && it != dictionary.end(); ++it)
            changed = !current.HasValueForKey(it->first) || !(current.GetValueForKey(it->first) == it->second);
    }
    if (!changed)
        return false;
    {
        QWriteLocker locker(&m_result.lock());
        m_result.lockedValue().AddEntriesFromDictionary(dictionary);
    }
    bumpGeneration(false);
    // Collected into one list so that onResultParametersChanged sees the keys together and
    // converts the keystoning points at most once.
    QList<CCEDualString> keys;
    for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
        keys.append(CCEDualString(QString::fromStdString(it->first)));
    onResultParametersChanged(keys);
    CDelayedCall::invoke(200, this, kReprocessSlot, true);
    emit ceParamsChanged();
    return true;
}

bool CProcessEngine::setNormalizedKeystoningPointsOnOriginalImage(const QVector<QPointF> &points)
{
    const std::string key = kCEKeystoningPoints.toStdString();
    const Orvane::ValueArray array = CEutils::normalizedPointsToValueArray(points);
    const Orvane::Value stored = m_result.get().GetValueForKey(key);
    if (stored.IsValid() && stored.AsValueArray() == array)
        return false;
    {
        QWriteLocker locker(&m_result.lock());
        // Default points are stored as no points at all, so an untouched correction does not look
        // like an edit. If nothing is stored either, there is nothing to change and the method
        // returns before a new generation is made.
        if (CEutils::isDefaultKeystoningPoints(array)) {
            if (!m_result.lockedValue().HasValueForKey(key))
                return false;
            m_result.lockedValue().RemoveValueForKey(key);
        } else {
            m_result.lockedValue().SetValueForKey(key, Orvane::Value(array));
        }
    }
    bumpGeneration(false);
    onResultParameterChanged(kCEKeystoningPoints);
    // The points are rendered at once and not after the usual delay. An edit still waiting is
    // already in the dictionary and is rendered along with them, so its own call is dropped.
    CDelayedCall::discard(this, kReprocessSlot);
    applyOutputRotation();
    processLoResResultImage();
    answerHeldHiResRequest();
    emit ceParamsChanged();
    return true;
}

// No stored points, which is also how default ones are kept, gives an empty vector.
QVector<QPointF> CProcessEngine::getNormalizedKeystoningPointsOnOriginalImage() const
{
    const Orvane::Value stored = m_result.get().GetValueForKey(kCEKeystoningPoints.toStdString());
    return stored.IsValid() ? CEutils::valueArrayToPoints(stored.AsValueArray()) : QVector<QPointF>();
}

void CProcessEngine::setNormalizedCropRect(const Orvane::ValueArray &rect)
{
    ASSERT_X_RETURN(rect.Count() == 4, QStringLiteral("crop rectangle needs four values"));
    const std::string cropRect = kCECropRect.toStdString();
    const std::string cropAuto = kCECropAuto.toStdString();
    bool changed = false;
    {
        QWriteLocker locker(&m_result.lock());
        Orvane::Dictionary &result = m_result.lockedValue();
        const bool whole = Orvane::Value(rect).StringRepr() == Orvane::Value(CEutils::fullImageRectValueArray()).StringRepr();
        // The rectangle and the automatic flag come and go as a pair: the branches below remove
        // both or write both.
        ASSERT(result.HasValueForKey(cropRect) == result.HasValueForKey(cropAuto));
        // The whole picture is expressed by the absence of both keys, so choosing it on an
        // uncropped picture is no change.
        if (whole) {
            if (result.HasValueForKey(cropRect)) {
                result.RemoveValueForKey(cropAuto);
                result.RemoveValueForKey(cropRect);
                changed = true;
            }
        } else if (!result.HasValueForKey(cropRect) || !(result.GetValueForKey(cropRect).AsValueArray() == rect)) {
            result.SetValueForKey(cropAuto, Orvane::Value(false));
            result.SetValueForKey(cropRect, Orvane::Value(rect));
            changed = true;
        }
    }
    if (!changed)
        return;
    bumpGeneration(false);
    onResultParametersChanged({kCECropAuto, kCECropRect});
    processLoResResultImage();
}

namespace {

// A normalised rectangle on the image turned by `rotation` quarter turns, on the unturned image.
QRectF unturnedRect(const QRectF &rect, int rotation)
{
    // The number of quarter turns that lead back, brought into 0 to 3: rotation 1 gives 3,
    // rotation 3 gives 1, and -1 gives 1. The outer modulo keeps a negative rotation from
    // producing an index out of that range.
    const int n = ((4 - rotation % 4) % 4 + 4) % 4;
    const double x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    if (n == 1)
        return QRectF(1 - y - h, x, h, w);
    if (n == 2)
        return QRectF(1 - x - w, 1 - y - h, w, h);
    // For rotation 1 the rectangle (0.1, 0.2, 0.3, 0.4), given as x, y, width and height, becomes
    // (0.2, 0.6, 0.4, 0.3). Width and height change places as they do for every odd number of
    // turns.
    if (n == 3)
        return QRectF(y, 1 - x - w, h, w);
    return rect;
}

} // namespace

QSize CProcessEngine::croppedSizeOnRotatedImage(const QRectF &rect, const QSize &frame) const
{
    // The crop as setCropRectOnRotatedImage stores it, cut as the engine cuts its output.
    const int rotation = currentImageRotation();
    // An odd number of quarter turns swaps the sides. A frame of 4000 x 6000 shown at rotation 1
    // is cut as 6000 x 4000, and a cut of 3000 x 2000 pixels is then answered as 2000 x 3000, in
    // the orientation the caller sees.
    const bool turned = rotation % 2 != 0;
    const QRectF original = unturnedRect(rect, rotation);
    const QSize unturned = turned ? frame.transposed() : frame;
    const Orvane::Rect pixels = Orvane::CropPixelRect(original.x(), original.y(), original.width(),
                                                      original.height(), unturned.width(), unturned.height());
    // A crop that leaves no pixels is answered with an invalid size.
    if (pixels.IsEmpty())
        return QSize();
    return turned ? QSize(pixels.height, pixels.width) : QSize(pixels.width, pixels.height);
}

void CProcessEngine::setCropRectOnRotatedImage(const QRectF &rect)
{
    // Stored rectangles refer to the unturned image, so the one given by the view is turned back
    // first.
    const QRectF original = unturnedRect(rect, currentImageRotation());
    Orvane::Value stored(Orvane::ValueArray{Orvane::Value(original.x()), Orvane::Value(original.y()),
                                            Orvane::Value(original.width()), Orvane::Value(original.height())});
    // The tools take the automatic rectangle rounded: one within that rounding
    // of it is stored as the renderer places it, so that it cuts the same
    // pixels (the frame shown a tool closed unchanged).
    const Orvane::Value placed = automaticCropRect();
    if (sameRectWithin(stored, placed, std::pow(10.0, -m_roundingPrecision)))
        stored = placed;
    {
        QWriteLocker locker(&m_result.lock());
        // A rectangle set by hand: the automatic crop is off.
        m_result.lockedValue().SetValueForKey(kCECropAuto.toStdString(), Orvane::Value(false));
        m_result.lockedValue().SetValueForKey(kCECropRect.toStdString(), stored);
    }
    // Stale results are shut out from here on, but no rendering is queued: that is left to the
    // caller.
    bumpGeneration(false);
    // The processed size follows the crop.
    m_resultImageSize.set(QSize(-1, -1));
}

// Empties both dictionaries and the reference. The rotation is kept outside them in
// m_currentImageRotation, so the last step writes it back. Nothing is rendered here.
void CProcessEngine::clearAllParameters()
{
    m_result.set(Orvane::Dictionary());
    m_initial.set(Orvane::Dictionary());
    m_referenceDictionary.RemoveAllValues();
    bumpGeneration(true);
    bumpGeneration(false);
    applyOutputRotation();
}

void CProcessEngine::resetResultParameters(bool resetCrop)
{
    {
        QWriteLocker locker(&m_result.lock());
        Orvane::Dictionary &result = m_result.lockedValue();
        const Orvane::Value cropRect = result.GetValueForKey(kCECropRect.toStdString());
        const Orvane::Value cropAuto = result.GetValueForKey(kCECropAuto.toStdString());
        result.RemoveAllValues();
        // The crop is carried over only if both of its values are there, so that a rectangle is
        // not left without its automatic flag.
        if (!resetCrop && cropRect.IsValid() && cropAuto.IsValid()) {
            result.SetValueForKey(kCECropRect.toStdString(), cropRect);
            result.SetValueForKey(kCECropAuto.toStdString(), cropAuto);
        }
    }
    bumpGeneration(false);
    // Clearing the dictionary also removed the rotation; this puts the current one back.
    applyOutputRotation();
}

// Compares the filtered result with the reference dictionary, so entries placed there do not count
// as corrections. The ratio follows the same rule as in differsFrom: on a 6000 x 4000 image a
// stored 1.5 or 0 is dropped before the comparison, while 1.3333 stays and counts.
bool CProcessEngine::hasCorrections(bool ignoreRotation) const
{
    Orvane::Dictionary d = CEutils::filteredStateDictionary(m_result.get(), imageRawKind(), imageFeatures(),
                                                            initialImageCameraOrientation());
    if (d.Count() > 0) {
        if (ignoreRotation)
            d.RemoveValueForKey(kCEOutputRotation.toStdString());
        const std::string ratioKey = kCECropRatio.toStdString();
        if (d.HasValueForKey(ratioKey)) {
            const double c = d.GetValueForKey(ratioKey).AsDouble();
            const QSize size = originalImageSize();
            const double ratio = (size.width() > 0 && size.height() > 0) ? double(size.width()) / size.height() : 0.0;
            if (c == 0.0 || fuzzyEqual(roundWithPrecision(c, 4), roundWithPrecision(ratio, 4)))
                d.RemoveValueForKey(ratioKey);
        }
    }
    return m_referenceDictionary != d;
}

void CProcessEngine::reprocessImageAfterChangeCEParameter()
{
    // Discarded for the case of a direct call as well: a call still pending would render the same
    // parameters twice, and it would make processHiResImage hold back the request answered below.
    CDelayedCall::discard(this, kReprocessSlot);
    applyOutputRotation();
    processLoResResultImage();
    answerHeldHiResRequest();
}

void CProcessEngine::answerHeldHiResRequest()
{
    // Copied and cleared before it is answered, because processHiResImage writes the same member:
    // clearing it afterwards could wipe out a request that was just held back again.
    const HeldHiResRequest held = m_heldHiResRequest;
    m_heldHiResRequest = HeldHiResRequest();
    if (held.pending)
        processHiResImage(false, held.viewID, held.rect);
}

// Copies the current rotation into both dictionaries, where 0 is expressed by a missing key. It is
// called ahead of creating tasks and can be repeated freely: if the stored value already fits,
// neither the dictionary nor its generation changes, so tasks queued a moment ago stay valid.
void CProcessEngine::applyOutputRotation()
{
    const int r = currentImageRotation();
    const std::string key = kCEOutputRotation.toStdString();
    for (bool initial : {true, false}) {
        ThreadSafeVariable<Orvane::Dictionary> &dictionary = initial ? m_initial : m_result;
        QWriteLocker locker(&dictionary.lock());
        Orvane::Dictionary &d = dictionary.lockedValue();
        const Orvane::Value stored = d.GetValueForKey(key);
        // Only a real change makes the tasks already queued stale.
        if (r != 0 && !(stored.IsValid() && stored.AsInt() == r && stored.GetKind() == Orvane::kValueKindInt)) {
            d.SetValueForKey(key, Orvane::Value(r));
            bumpGeneration(initial);
        } else if (r == 0 && stored.IsValid()) {
            d.RemoveValueForKey(key);
            bumpGeneration(initial);
        }
    }
}

void CProcessEngine::onResultParameterChanged(const CCEDualString &key)
{
    if (!key.isEmpty())
        onResultParametersChanged({key});
}

// Renews what is derived from the result. A crop key clears only the cached size, the keystoning
// points are also converted again, and a distortion key resets the automatic values on top of
// that. The values have to be in the dictionary before this is called, because the points are read
// back from it.
void CProcessEngine::onResultParametersChanged(const QList<CCEDualString> &keys)
{
    if (keys.isEmpty())
        return;
    m_resultImageSize.set(QSize(-1, -1));
    bool distortion = false;
    bool keystoning = false;
    for (const CCEDualString &key : keys) {
        distortion = distortion || m_distortionKeys.contains(key.toQString());
        keystoning = keystoning || key == kCEKeystoningPoints;
    }
    // The automatic values are cleared before the points are converted, so the conversion below
    // starts without those of the old distortion.
    if (distortion)
        resetAutoValues();
    else if (!keystoning)
        return;
    const Orvane::Value stored = m_result.get().GetValueForKey(kCEKeystoningPoints.toStdString());
    const Orvane::ValueArray points = stored.IsValid() ? stored.AsValueArray() : Orvane::ValueArray();
    m_resultKeystoningPoints.set(keystoningPointsForRendering(points));
}

void CProcessEngine::resetAutoValues()
{
    for (ThreadSafeVariable<AutoValueSlot> &slot : m_autoValues)
        slot.set(AutoValueSlot());
}

void CProcessEngine::bumpGeneration(bool initial)
{
    ++(initial ? m_initialGeneration : m_resultGeneration);
}

// --- Result slots -----------------------------------------------------------

bool CProcessEngine::isOpenImage(const void *pInitialImagePtr) const
{
    // With no image open this is false even for a null pointer, which would otherwise equal the
    // empty m_image.
    return m_image && pInitialImagePtr == m_image.data();
}

bool CProcessEngine::isCurrent(const void *pInitialImagePtr, bool isBeforeImage,
                               const ImageProcessingResult &result) const
{
    return isCurrentRun(pInitialImagePtr, isBeforeImage, result.imageSerial(), result.generation());
}

bool CProcessEngine::isCurrentRun(const void *pInitialImagePtr, bool isBeforeImage, quint64 imageSerial,
                                  quint64 generation) const
{
    // The serial is needed besides the pointer because a later image can lie at the same address.
    // With the generation at 7, a rendering made at 6 is dropped and one made at 7 is accepted.
    return isOpenImage(pInitialImagePtr) && imageSerial == m_imageSerial
           && generation >= parameterGeneration(isBeforeImage);
}

bool CProcessEngine::acceptResult(const void *pInitialImagePtr, bool isBeforeImage,
                                  const ImageProcessingResult &result)
{
    // Done before the checks, so that results about to be dropped are marked as well.
    markResultTakeOver(&result);
    // Tested before the null check: an empty result of outdated parameters must not be reported to
    // the user as a lack of memory.
    if (!isCurrent(pInitialImagePtr, isBeforeImage, result))
        return false;
    if (result.isNull()) {
        emit outOfProcessingMemory();
        return false;
    }
    updateCachedSize(isBeforeImage, result.fullSize());
    return true;
}

void CProcessEngine::onProcessingStarted(const void *pInitialImagePtr)
{
    // With an image open, notices about another one are held back. With none open they pass,
    // whatever pointer they carry. onProcessingFinished uses the same condition, so that the two
    // signals follow one rule.
    if (!m_image || isOpenImage(pInitialImagePtr))
        emit processingStarted();
}

void CProcessEngine::onProcessingFinished(const void *pInitialImagePtr)
{
    if (!m_image || isOpenImage(pInitialImagePtr))
        emit processingFinished();
}

void CProcessEngine::onProcessingError(const void *pInitialImagePtr, int nErrCode, QString strTaskId)
{
    if (!isOpenImage(pInitialImagePtr))
        return;
    // Only the prefix is compared, since an id may carry a suffix, as processHiResImage adds one.
    // Errors of tasks with other ids, such as the loupe's, are not passed on.
    if (strTaskId.startsWith(QLatin1String("LoResTaskId")) || strTaskId.startsWith(QLatin1String("HiResTaskId"))
        || strTaskId.startsWith(QLatin1String("RotationTaskId")))
        emit processingError(nErrCode);
}

void CProcessEngine::onProcessingErrorOfRun(const void *pInitialImagePtr, int nErrCode, QString strTaskId,
                                            quint64 imageSerial, quint64 generation, bool isInitial)
{
    // A failure of parameters that have been replaced says nothing about the current ones, so it
    // goes to the log and not to the user.
    if (!isCurrentRun(pInitialImagePtr, isInitial, imageSerial, generation)) {
        ORVANE_NAMESPACE::logInfo(
            QStringLiteral("Processing error %1 of replaced parameters dropped (%2)").arg(nErrCode).arg(strTaskId));
        return;
    }
    onProcessingError(pInitialImagePtr, nErrCode, strTaskId);
}

void CProcessEngine::onLastTransformationParametersChanged(const void *pInitialImagePtr, quint64 imageSerial,
                                                           quint64 generation, const Orvane::Dictionary &input_dict,
                                                           const Orvane::Dictionary &lastTransformationParameters)
{
    markResultTakeOver(&input_dict);
    markResultTakeOver(&lastTransformationParameters);
    // These parameters belong to a rendering of the result, so they are measured against the
    // result's generation.
    if (!isCurrentRun(pInitialImagePtr, false, imageSerial, generation))
        return;
    m_lastTransformationParameters = lastTransformationParameters;
    updateAutoValuesFromRendering(input_dict, lastTransformationParameters);
    CDelayedCall::invoke(500, this, kTransformOutSignal, true);
}

void CProcessEngine::onLoResImageProcessed(const void *pInitialImagePtr, bool isBeforeImage,
                                           const ImageLowResProcessingResult &imageResult)
{
    if (!acceptResult(pInitialImagePtr, isBeforeImage, imageResult))
        return;
    // Set before the signals go out, so a receiver that asks already finds the picture loaded. It
    // stays set until resetBeforeOpen.
    m_pictureLoaded = true;
    const CProcessedImagePixmap pixmap = imageResult.image();
    if (isBeforeImage) {
        emit loResInitialImageProcessed(pixmap);
    } else {
        emit loResResultImageProcessed(pixmap);
        CDelayedCall::invoke(50, this, kTransformOutSignal, true);
    }
}

void CProcessEngine::onBeginChangeExif()
{
    if (!m_job)
        return;
    // Saves are finished first, while the job can still serve them. Then the job stops, so that no
    // task reads the image while its EXIF changes, and the automatic values are dropped.
    // onEndChangeExif starts the renderings again and has to follow.
    finishSavesInThisProcess();
    m_job->stop(true);
    resetAutoValues();
}

void CProcessEngine::onEndChangeExif()
{
    forceProcessImage();
}

// --- High resolution, loupe and rotation --------------------------------------

void CProcessEngine::processHiResImage(bool isInitial, const QString &viewID, const QRect &rect)
{
    Q_UNUSED(viewID);
    if (!m_job)
        return;
    ASSERT_X_RETURN(rect.isValid(), QStringLiteral("invalid high-resolution rectangle"));
    // A region that misses the picture (a view measured before its scene had
    // one) has nothing to render: as a task it would fail and reach the window
    // as an error of the image.
    const QSize known = (isInitial ? m_initialImageSize : m_resultImageSize).get();
    // A rectangle of width 100 starting at x = -100 ends at -1 and is dropped even while the size
    // is unknown. With a known size of 6000 x 4000 a region starting at x = 6000 goes too, since
    // the last column is 5999.
    if (rect.right() < 0 || rect.bottom() < 0
        || (known.width() > 0 && known.height() > 0 && !rect.intersects(QRect(QPoint(0, 0), known)))) {
        ORVANE_NAMESPACE::logLine('D', QStringLiteral("High-resolution region outside the image dropped: %1, %2, %3 x %4")
                                           .arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height()));
        return;
    }
    // A task queued now would be thrown out by processLoResResultImage as soon as the delayed call
    // fires. The request is therefore kept, and a newer one replaces it.
    if (!isInitial && CDelayedCall::isActive(this, kReprocessSlot)) {
        // Answered once the pending change has been sent for rendering.
        m_heldHiResRequest = HeldHiResRequest{true, viewID, rect};
        return;
    }
    // This request is newer than one still held for the result and takes its place.
    if (!isInitial)
        m_heldHiResRequest = HeldHiResRequest();
    const int previewLevel = computeLoResLevel(this, m_previewSizeLimit);
    const int zoomLevel = hiResLevelForZoom(m_zoomFactor.get());
    // The region is rendered only if the zoom needs a smaller level than the preview has. With the
    // preview at level 2, a zoom level of 1 queues a task, while 2 or 3 is answered below with an
    // empty pixmap, as the preview is enough.
    if (zoomLevel < previewLevel) {
        applyOutputRotation();
        // Relies on the priority for the initial image being one above that for the result; the
        // two constants have to stay neighbours.
        removeQueuedTasksOfPriority(ProcessEnginePriority::HiResResult + (isInitial ? 1 : 0));
        auto *task = new CProcessEngineHiResTask(QStringLiteral("HiResTaskId") + QChar(isInitial ? 1 : 0),
                                                 QRectF(rect), this, isInitial);
        m_job->pushTask(task, QVariant(), CProcessEngineJob::PushDeferred);
        return;
    }
    if (isInitial)
        emit hiResInitialImageProcessed(CProcessedImagePixmap(), QRect(), true);
    else
        emit hiResResultImageProcessed(CProcessedImagePixmap(), QRect(), true);
}

void CProcessEngine::processLoupeRect(const QRectF &rect, bool bForceExecInBackground, bool *bStartedInBackground)
{
    // Set first, so that the early returns below also report that nothing was started in the
    // background.
    if (bStartedInBackground)
        *bStartedInBackground = false;
    if (!m_image)
        return;
    ASSERT_X_RETURN(m_job, QStringLiteral("no job for the loupe"));
    // The rectangle is in the result's frame, which a rotation or a crop
    // makes differ from the original image.
    QSize size = m_resultImageSize.get();
    if (size.width() <= 0 || size.height() <= 0)
        size = originalImageSize();
    // A loupe at least as large as the picture in both directions has nothing to enlarge.
    if (rect.width() >= size.width() && rect.height() >= size.height())
        return;
    std::unique_ptr<CLoupeProcessEngineTask> task(new CLoupeProcessEngineTask(QStringLiteral("LoupeTaskId"), rect, this));
    // With the job idle the task runs here and its work is done before the call returns; the
    // unique_ptr then deletes it. Otherwise release() hands it to the job's queue further down.
    if (!bForceExecInBackground && !m_job->isTaskRunning() && !m_job->hasQueuedTasks()) {
        m_job->runTask(task.get());
        return;
    }
    if (bStartedInBackground)
        *bStartedInBackground = true;
    // Only the latest position of the loupe is of interest, so those still waiting are dropped.
    removeQueuedTasksOfPriority(ProcessEnginePriority::Loupe);
    m_job->pushTask(task.release(), QVariant(), CProcessEngineJob::PushAsync);
}

void CProcessEngine::rotateImageFromInitialState(int direction, bool bCurrentViewInSplitMode)
{
    // Brings the direction into 0 to 3: -1 becomes 3 and 5 becomes 1. The check below and the
    // comparison in onRotationImageProcessed depend on this form.
    direction = ((direction % 4) + 4) % 4;
    if (!m_image || direction == currentImageRotation())
        return;
    // A save asked for before the turn is the picture before it.
    finishSavesInThisProcess();
    if (m_job)
        m_job->stop(false);
    if (m_rotationPending) {
        // A result of the superseded rotation that is already queued completes it here.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        // Asked again because the events just delivered may have completed the rotation and
        // cleared the flag. If not, it is reported as failed, so that its receiver is not left
        // waiting when the next one starts.
        if (m_rotationPending) {
            m_rotationPending = false;
            emit rotationCompleted(false);
        }
    }
    CDelayedCall::discard(this, kReprocessSlot);
    // A region held back was measured in the frame before the turn.
    m_heldHiResRequest = HeldHiResRequest();
    m_rotationPending = true;
    m_rotationInSplitMode = bCurrentViewInSplitMode;
    const int old = currentImageRotation();
    // Set before applyOutputRotation, which reads it, and before the sizes are computed for the
    // new frame.
    m_currentImageRotation.set(direction);
    // Writes "OutputRotation" into both dictionaries (none for 0), which makes
    // what was rendered for the old rotation stale.
    applyOutputRotation();
    m_resultKeystoningPoints.set(Orvane::ValueArray());
    onResultParameterChanged(kCEOutputRotation);
    // Both sizes are renewed before rotationProcessed goes out, so its receivers find those of the
    // turned picture.
    calculateImageSize();
    // Reports the turn relative to the previous rotation: from 3 to 0 gives (0 - 3 + 4) % 4 = 1,
    // one quarter turn on.
    emit rotationProcessed((direction - old + 4) % 4);
    if (m_job)
        m_job->pushTask(new CProcessEngineRotationTask(QStringLiteral("RotationTaskId"), this, direction,
                                                       bCurrentViewInSplitMode),
                        QVariant(), CProcessEngineJob::PushAsync);
}

void CProcessEngine::rotateImageFromCurrentState(int direction, bool bCurrentViewInSplitMode)
{
    // The sum may be negative, as with -1 from rotation 0; the method called brings it into 0 to
    // 3.
    rotateImageFromInitialState((currentImageRotation() + direction) % 4, bCurrentViewInSplitMode);
}

void CProcessEngine::onHiResImageProcessed(const void *pInitialImagePtr, bool isBeforeImage,
                                           const ImageHiResProcessingResult &imageResult)
{
    if (!acceptResult(pInitialImagePtr, isBeforeImage, imageResult))
        return;
    const CProcessedImagePixmap pixmap = imageResult.image();
    const QRect rect = roundHalfUp(imageResult.region);
    // Tells the receiver whether the pixmap covers the full region or only a part of it, judged by
    // comparing the two sizes.
    const bool whole = pixmap.size() == imageResult.regionSize;
    if (isBeforeImage)
        emit hiResInitialImageProcessed(pixmap, rect, whole);
    else
        emit hiResResultImageProcessed(pixmap, rect, whole);
    m_pictureLoaded = true;
}

void CProcessEngine::onLoupeImageProcessed(const void *pInitialImagePtr, QImage px, QRectF r)
{
    if (!isOpenImage(pInitialImagePtr) || px.isNull())
        return;
    // Converted here and not in the task, because QPixmap belongs to the GUI thread while a QImage
    // can be made on a worker thread.
    emit loupeResultImageProcessed(QPixmap::fromImage(px), r);
}

void CProcessEngine::onRotationImageProcessed(const void *pInitialImagePtr, RotationDirection r,
                                              const ImageLowResProcessingResult &beforeImageResult,
                                              const ImageLowResProcessingResult &afterImageResult, bool bAllCompleted)
{
    markResultTakeOver(&beforeImageResult);
    markResultTakeOver(&afterImageResult);
    // The direction tells a superseded turn from the current one: if the user has turned on to 2,
    // a result for 1 is dropped.
    if (!isOpenImage(pInitialImagePtr) || r != currentImageRotation())
        return;
    // The two sides are taken independently, so a report that carries just one of them updates
    // that one and leaves the other as it is.
    if (!beforeImageResult.isNull() && beforeImageResult.imageSerial() == m_imageSerial) {
        updateCachedSize(true, beforeImageResult.fullSize());
        emit loResInitialImageProcessed(beforeImageResult.image());
    }
    if (!afterImageResult.isNull() && afterImageResult.imageSerial() == m_imageSerial) {
        updateCachedSize(false, afterImageResult.fullSize());
        emit loResResultImageProcessed(afterImageResult.image());
    }
    // The flag makes sure that a rotation is reported as completed once, even if further results
    // for it arrive.
    if (bAllCompleted && m_rotationPending) {
        m_rotationPending = false;
        emit rotationCompleted(true);
    }
    m_pictureLoaded = true;
}

void CProcessEngine::onRotationFailed(const void *pInitialImagePtr, RotationDirection r)
{
    // A failure that arrives after the rotation has completed, or for a direction already left, is
    // not reported.
    if (!isOpenImage(pInitialImagePtr) || r != currentImageRotation() || !m_rotationPending)
        return;
    m_rotationPending = false;
    emit rotationCompleted(false);
}
