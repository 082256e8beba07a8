#pragma once

// The process engine: holds the open image, the "initial" and "result"
// parameter dictionaries it is rendered from and the caches of processed
// sizes; turns requests and parameter changes into tasks of its job on the
// global task pool and reports what the tasks render by signals.
//
// Lives on the GUI thread. Tasks never read it from the worker thread: they
// take a snapshot through IImageProcessingDataProvider when they are made.
// Every report carries the image and the parameter generation it was made
// for; reports of another image or of older parameters are dropped.

#include "CEDualString.h"
#include "CLockedValue.h"
#include "IImageProcessingDataProvider.h"
#include "IProcessEngine.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngineTypes.h"

#include <OrvaneFramework/Value.h>

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QVector>

#include <memory>

class CBackgroundSaver;
class QTemporaryDir;
class CCachedTargetsAgentProvider;
class CProcessEngineJob;
class CProcessEngineSaveToFileTask;
class QFileInfo;

namespace Orvane {
class Target;
}

template <class T>
using ThreadSafeVariable = CLockedValue<T>;

class CProcessEngine : public QObject, public IProcessEngine, public IImageProcessingDataProvider
{
    Q_OBJECT
public:
    struct AutoValueSlot
    {
        int state = 0; // 0 never computed, 1 available, 2 computed and not available
        Orvane::Value value;
    };

    CProcessEngine();
    ~CProcessEngine() override;

    // IImageProcessingDataProvider
    const QSize &previewSizeLimit() const override { return m_previewSizeLimit; }
    const QSize &originalImageSize() const override { return m_originalImageSize; }
    const void *initialImagePtr() const override { return m_image.data(); }
    Orvane::Dictionary initialDictionary() const override { return m_initial.get(); }
    Orvane::Dictionary processingResultDictionary() const override;
    Orvane::ValueArray initialCropRect() const override;
    Orvane::ValueArray resultCropRect() const override;
    int currentImageRotation() const override { return m_currentImageRotation.get(); }
    int initialImageCameraOrientation() const override { return m_initialImageCameraOrientation.get(); }
    int imageFeatures() const override;
    int imageRawKind() const override;
    double zoomFactor() const override { return m_zoomFactor.get(); }
    Orvane::Dictionary resolveAutoValues(const Orvane::Dictionary &dictionary, int flags) override;
    int roundingPrecision() const override { return m_roundingPrecision; }
    COrvaneImageWrapperPtr imageHandle() const override { return m_image; }
    quint64 imageSerial() const override { return m_imageSerial; }
    quint64 parameterGeneration(bool isInitial) const override;

    // IProcessEngine: what the application shell asks.
    QString openedImagePath() const override;
    bool hasOpenedImage() const override { return !m_image.isNull(); }
    bool isInInitialState() const override;
    bool hasUnsavedCorrections() const override;
    QSize imageSize() const override { return originalImageSize(); }
    int rotation() const override { return currentImageRotation(); }

    void setZoomFactor(double zoomFactor) override { m_zoomFactor.set(zoomFactor); }
    void addToReferenceDictionary(const Orvane::Dictionary &dictionary) override;
    Q_INVOKABLE bool isPictureChanged() const override;
    bool isSameEdit(const Orvane::Dictionary &edit) const override;
    void setNormalizedCropRect(const Orvane::ValueArray &rect) override;
    void setCropRectOnRotatedImage(const QRectF &rect) override;
    QSize croppedSizeOnRotatedImage(const QRectF &rect, const QSize &frame) const override;
    void clearAllParameters() override;
    void resetResultParameters(bool resetCrop) override;
    bool hasCorrections(bool ignoreRotation) const override;
    Q_INVOKABLE bool isPictureLoaded() const override { return m_image && m_pictureLoaded; }
    Q_INVOKABLE bool isProcessingActive() const override;
    QObject *asQObject() override { return this; }
    Orvane::Dictionary resultDictionary() const override { return m_result.get(); }
    Orvane::Dictionary lastTransformationParameters() const override { return m_lastTransformationParameters; }

    // Undo state: the two dictionaries, the rendered keystoning points and the rotations.
    QByteArray serialize() override;
    void deserialize(const QByteArray &state, bool reprocess, const QString &undoText) override;
    QString key() const override { return QStringLiteral("ProcessEngine"); }
    Q_INVOKABLE QString getBeforeDictionary() const;
    Q_INVOKABLE QString getAfterDictionary() const;

    // Points between the before, original and after images, in their own pixels.
    QVector<QPointF> convertPoints(const QVector<QPointF> &points, int type) override;
    QPointF convertPoint(const QPointF &point, int type) override;
    QRectF getEffectiveCropRect() const override;
    QRectF getCropRect() const override;
    QRectF getAutoCropRect(bool recompute) override;
    Q_INVOKABLE double getCropLeft() const { return getCropRect().x(); }
    Q_INVOKABLE double getCropTop() const { return getCropRect().y(); }
    Q_INVOKABLE double getCropWidth() const { return getCropRect().width(); }
    Q_INVOKABLE double getCropHeight() const { return getCropRect().height(); }

    QPointF constrainResultPoint(const QPointF &p) override;
    QString imageFilePath() const override;
    QString storedImageFilePath() const override;
    void setStoredImageFilePath(const QString &path) override;
    bool isFieldOfViewWellEstimated() const override;
    void setCalibrationModule(const Orvane::CalibrationModule *module) override;

    // Saves handed to a background saver that has not reported back yet, of any image.
    bool hasPendingBackgroundSaves() const { return !m_backgroundSaves.isEmpty(); }
    bool hasSaveInFlight() const override;
    int failedSaveCount() const override;
    bool hasSaveInThisProcess() const override;
    bool savesInThisProcess() override;
    // Backstop of the synchronous save and the Photoshop export, in ms.
    void setSynchronousWaitTimeout(int ms) { m_syncWaitTimeoutMs = ms; }

public slots:
    bool changeCEPropertyInt(const CCEDualString &propertyName, int val) override;
    bool changeCEPropertyFloat(const CCEDualString &propertyName, double val) override;
    bool changeCEPropertyString(const CCEDualString &propertyName, const CCEDualString &val) override;
    bool changePropertyBool(const CCEDualString &propertyName, bool val) override;
    bool changePropertyValueArray(const CCEDualString &propertyName, const Orvane::ValueArray &array) override;
    bool removeCEProperty(const CCEDualString &propertyName) override;
    void forceProcessImage() override;
    bool addCEDictionaryParameters(const Orvane::Dictionary &dictionary) override;
    bool setNormalizedKeystoningPointsOnOriginalImage(const QVector<QPointF> &points) override;
    QVector<QPointF> getNormalizedKeystoningPointsOnOriginalImage() const override;
    void resetBeforeOpen() override;
    bool openImage(const COrvaneImageWrapperPtr &ptr, int mode) override;
    const COrvaneImageWrapper *image() const override { return m_image.data(); }
    bool hasTasksForProcessing() const override;
    void processLoResInitialImage() override;
    void processLoResResultImage() override;
    void calculateImageSize() override;
    QSize getSizeOfProcessedInitialImage() override;
    QSize getSizeOfProcessedResultImage() override;
    QSize cachedSizeOfProcessedResultImage() override;
    QVariant getAutoValue(int t, bool *bAvailable = nullptr) override;
    // A save over the opened file itself first keeps a copy of the original: from then on the
    // background saver renders this image's saves from that copy, as the window shows it.
    quint64 saveOpenedFile(const QString &path, int jpgCompression, bool tiffCompress, bool tiffConvert,
                           Orvane::FileFormat fileFormat, CBackgroundSaver *pExternalSaver = nullptr,
                           bool mayReplaceOutput = false) override;
    bool saveOpenedFileSync(const QString &path, int jpgCompression, bool tiffCompress, bool tiffConvert,
                            Orvane::FileFormat fileFormat, bool mayReplaceOutput = false) override;
    PixelDataPtr processOpenedImageForPS() override;
    // A script marks the picture as saved with it.
    void setCurrentDictionaryAsSaveDictionary() override;
    QByteArray outlineParameters() const override;
    bool isNormalizedRectOnThePicture(const QRectF &rect) override;
    int resultRenderingError() override;
    bool isImageProcessingNeeded(const QByteArray &oldProcessEngineState,
                                 const QByteArray &newProcessEngineState) override;
    bool isSameEditInStates(const QByteArray &oldProcessEngineState,
                            const QByteArray &newProcessEngineState) const override;
    void processHiResImage(bool isInitial, const QString &viewID, const QRect &rect) override;
    void processLoupeRect(const QRectF &rect, bool bForceExecInBackground,
                          bool *bStartedInBackground = nullptr) override;
    void rotateImageFromInitialState(int direction, bool bCurrentViewInSplitMode) override;
    void rotateImageFromCurrentState(int direction, bool bCurrentViewInSplitMode) override;
    Orvane::FileFormat inputFormat() const override;
    QString inputMegapixels() const override;
    QString bodyMaker() const override;
    QString bodyModel() const override;
    QString lens() const override;
    // The lens text of an EXIF lens-information value (four numbers); empty otherwise.
    static QString lensInfoText(const Orvane::Value &info);

signals:
    void fileSaveCompleted(bool success);
    void fileBatchCompleted(bool success);
    void fileOpenCompleted(bool success);
    void rotationCompleted(bool success);
    void outOfProcessingMemory();
    void processingStarted();
    void initialImageSizeChanged(QSize processedImageSize);
    void resultImageSizeChanged(QSize processedImageSize);
    void loResInitialImageProcessed(CProcessedImagePixmap image);
    void loResResultImageProcessed(CProcessedImagePixmap image);
    void hiResInitialImageProcessed(CProcessedImagePixmap image, QRect rect, bool bHiResOfWholeArea);
    void hiResResultImageProcessed(CProcessedImagePixmap image, QRect rect, bool bHiResOfWholeArea);
    void loupeResultImageProcessed(QPixmap px, QRectF rect);
    void rotationProcessed(RotationDirection direction);
    void transformOutParamsChanged();
    void processingFinished();
    void processingError(int errorCode);
    void cafInfoUpdated(QString body, QString lens);
    void cafListContainsModule(bool contains);
    void cafModuleLocalUnAvailable();
    void ceParamsChanged();
    // A save handed to a background saver ended (`saved`: its file was written); the saved
    // edit and isPictureChanged already take it into account.
    void backgroundSaveEnded(quint64 id, bool saved);
    // A save made in this process ended (then also backgroundSaveEnded).
    void localSaveEnded(quint64 id, bool saved, const QString &output);

private slots:
    // The open picture's previews are rendered again into the new profile.
    void onDisplayProfileChanged();
    void onProcessingStarted(const void *pInitialImagePtr);
    void onProcessingFinished(const void *pInitialImagePtr);
    void onProcessingError(const void *pInitialImagePtr, int nErrCode, QString strTaskId);
    // The failure of a rendering whose parameters were replaced meanwhile
    // (an undo, a cancel, a later change) belongs to no state the window shows.
    void onProcessingErrorOfRun(const void *pInitialImagePtr, int nErrCode, QString strTaskId, quint64 imageSerial,
                                quint64 generation, bool isInitial);
    // A run of an older parameter generation is dropped, as its previews are:
    // its output belongs to a state the user already left (undo, redo).
    void onLastTransformationParametersChanged(const void *pInitialImagePtr, quint64 imageSerial, quint64 generation,
                                               const Orvane::Dictionary &input_dict,
                                               const Orvane::Dictionary &lastTransformationParameters);
    void onLoResImageProcessed(const void *pInitialImagePtr, bool isBeforeImage,
                               const ImageLowResProcessingResult &imageResult);
    void onHiResImageProcessed(const void *pInitialImagePtr, bool isBeforeImage,
                               const ImageHiResProcessingResult &imageResult);
    void onLoupeImageProcessed(const void *pInitialImagePtr, QImage px, QRectF r);
    void onRotationImageProcessed(const void *pInitialImagePtr, RotationDirection r,
                                  const ImageLowResProcessingResult &beforeImageResult,
                                  const ImageLowResProcessingResult &afterImageResult, bool bAllCompleted);
    void onRotationFailed(const void *pInitialImagePtr, RotationDirection r);
    void onSaveFailed(const void *pInitialImagePtr);
    void onSaveImageToFileCompleted(const void *pInitialImagePtr, Orvane::FileFormat fileFormat);
    void onBackgroundSaveEnded(quint64 id, bool saved);
    void onLocalSaveEnded(quint64 id, bool saved);
    void onBeginChangeExif();
    void onEndChangeExif();

private:
    Q_INVOKABLE void reprocessImageAfterChangeCEParameter();

    class CTasksCleanerPredicate;

    bool isOpenImage(const void *pInitialImagePtr) const;
    void removeQueuedTasksOfPriority(int priority);
    // Pushes a save task; its disappearance without a report counts as a failure.
    bool queueSaveTask(CProcessEngineSaveToFileTask *task, quint64 recordId = 0);
    // Takes the record of a save that ended (`saver` null: made here) and
    // counts its edit as saved if it was; false when there is no such record.
    bool endSave(quint64 id, const QObject *saver, bool saved, QString *output = nullptr);
    // Runs the queued saves of this process to their end (the job is about to go).
    void finishSavesInThisProcess();
    // Whether the edit differs from `edit`, by the rules of isPictureChanged.
    bool differsFrom(const Orvane::Dictionary &edit) const;
    // The same for the result dictionary `result` in place of the edit.
    bool differsFrom(const Orvane::Dictionary &edit, const Orvane::Dictionary &result) const;
    // The edit shows what the opened file holds, and no save under way replaces it.
    bool isShownByOpenedFile() const;
    // Two edits (raw and through the state filter), alike but for the crop,
    // whose crops cut the same rectangle to within the engine's precision:
    // none, automatic, or manual with or without a rectangle.
    bool cutsTheSameRectangle(const Orvane::Dictionary &rawA, const Orvane::Dictionary &a,
                              const Orvane::Dictionary &rawB, const Orvane::Dictionary &b) const;
    // `path` names the file the open image was opened from.
    bool isOpenedFile(const QString &path) const;
    // The original's bytes in a private copy, taken only from the file as it
    // was opened, so that no save reads a replaced file; true also when the
    // file no longer is as opened (its saves are rendered here then). False
    // when the copy could not be made.
    bool keepOriginalFile();
    // Whether the opened file is still as it was opened and holds nothing of
    // ours; once another program changed it, it never is again.
    bool openedFileAsOpened();
    // The latest successful save's file still holds what it wrote.
    bool savedFileHolds() const;
    // A save over the opened file may go ahead: the pixels shown are in
    // memory and the original is kept.
    bool canReplaceOpenedFile();
    // A save of the open image wrote `output`: its edit is saved, and the
    // file's identity now tells whether it still holds it.
    void noteWritten(const Orvane::Dictionary &edit, quint64 order, const QString &output, bool overOpenedFile);

    // The tests' way to the target cache and the automatic-value slots.
    friend struct CProcessEngineTestAccess;

    // Engine targets of the engine's own requests, cached per thread under
    // (key, mode); hand a non-null one back with releaseTarget under key.
    Orvane::Target *acquireTarget(const Orvane::Dictionary &parameters, const QString &key, unsigned mode,
                                  bool prepare);
    void releaseTarget(Orvane::Target *target, const QString &key);
    // Points between the engine's input and output images (ICoordConverter
    // space names) under a dictionary; empty on failure.
    QVector<QPointF> convertPointsWithDictionary(const char *fromSpace, const char *toSpace,
                                                 const Orvane::Dictionary &dictionary,
                                                 const QVector<QPointF> &points, bool normalized,
                                                 bool resolveAutoKeystoning, const QString &targetName);
    ThreadSafeVariable<AutoValueSlot> *autoValueSlotForMode(const Orvane::Value &mode, int *type);
    void extractAutoValue(const Orvane::Dictionary &input, const Orvane::Dictionary &output, AutoValueType t,
                          AutoValueSlot *slot);
    // The automatic crop's rectangle for the result's other corrections, as
    // the renderer places it (stored crop frame); invalid when it cannot tell.
    Orvane::Value automaticCropRect();
    // Fills the automatic values from a rendering of the result, or forgets them.
    void updateAutoValuesFromRendering(const Orvane::Dictionary &input, const Orvane::Dictionary &output);
    // The stored keystoning points (normalised, original image) in the frame
    // the result renders them in; empty without an image or points.
    Orvane::ValueArray keystoningPointsForRendering(const Orvane::ValueArray &points);
    // `result` with the perspective points a rendering takes (`points`, in the
    // rendered picture), or without points and mode when there are none.
    static Orvane::Dictionary withKeystoningPoints(Orvane::Dictionary result, const Orvane::ValueArray &points);
    // Applies the rotation rule of the displayed image to a stored rectangle.
    QRectF rotatedRect(const QRectF &rect) const;
    bool isCurrent(const void *pInitialImagePtr, bool isBeforeImage, const ImageProcessingResult &result) const;
    bool isCurrentRun(const void *pInitialImagePtr, bool isBeforeImage, quint64 imageSerial, quint64 generation) const;
    // A pixel result of the open image and its current parameters: its size
    // cached and announced. Others are dropped; a result without pixels
    // reports the memory shortage.
    bool acceptResult(const void *pInitialImagePtr, bool isBeforeImage, const ImageProcessingResult &result);
    // Sets the cached size and then announces it, when it is positive and new.
    void updateCachedSize(bool isInitial, const QSize &size);
    QSize sizeOfProcessedImage(const Orvane::Dictionary &dictionary);
    void removeQueuedTasksOfPriorities(const QVector<int> &priorities);
    void applyOutputRotation();
    void onResultParameterChanged(const CCEDualString &key);
    void onResultParametersChanged(const QList<CCEDualString> &keys);
    void resetAutoValues();
    void bumpGeneration(bool initial);
    // Upkeep, the delayed reprocess and the signal after a change; true.
    bool finishParameterChange(const CCEDualString &key);
    // Sends the result's high-resolution request held back by a pending change.
    void answerHeldHiResRequest();

    const QSet<QString> m_distortionKeys;
    const QSet<QString> m_tiltShiftKeys;
    // With the distortion keys: what the outline of the corrected picture depends on.
    const QSet<QString> m_perspectiveKeys;
    const QSize m_previewSizeLimit{500, 500};
    ThreadSafeVariable<int> m_currentImageRotation{0};
    ThreadSafeVariable<int> m_initialImageCameraOrientation{0};
    COrvaneImageWrapperPtr m_image;
    // The wrapper's size, fixed while the image is open; -1 x -1 without one.
    QSize m_originalImageSize{-1, -1};
    std::unique_ptr<CCachedTargetsAgentProvider> m_agentProvider;
    std::unique_ptr<CProcessEngineJob> m_job;
    ThreadSafeVariable<QSize> m_initialImageSize{QSize(-1, -1)};
    ThreadSafeVariable<QSize> m_resultImageSize{QSize(-1, -1)};
    ThreadSafeVariable<Orvane::Dictionary> m_initial;
    ThreadSafeVariable<Orvane::Dictionary> m_result;
    ThreadSafeVariable<Orvane::ValueArray> m_resultKeystoningPoints;
    ThreadSafeVariable<AutoValueSlot> m_autoValues[4];
    Orvane::Dictionary m_saveDictionary;
    Orvane::Dictionary m_lastTransformationParameters;
    Orvane::Dictionary m_referenceDictionary;
    bool m_rotationPending = false;
    // The result's latest high-resolution request while a change waited for its reprocess.
    struct HeldHiResRequest
    {
        bool pending = false;
        QString viewID;
        QRect rect;
    } m_heldHiResRequest;
    ThreadSafeVariable<double> m_zoomFactor{1.0};
    bool m_rotationInSplitMode = false;
    bool m_pictureLoaded = false;
    // One save handed to a background saver, from the request to its end.
    struct BackgroundSave
    {
        quint64 id = 0;
        const QObject *saver = nullptr;
        // m_result when it was asked for.
        Orvane::Dictionary edit;
        quint64 imageSerial = 0;
        QString input;
        QString output;
        // Among all saves of this engine, in request order.
        quint64 order = 0;
        // The copy it reads, kept until it ends.
        std::shared_ptr<QTemporaryDir> sourceCopy;
        // It replaces the file the image was opened from.
        bool overOpenedFile = false;
    };
    QList<BackgroundSave> m_backgroundSaves;
    // What became of each picture's saves, by image serial: kept while the
    // picture is open or still has saves under way (the picture just left).
    struct SaveOutcomes
    {
        int written = 0;
        int failed = 0;
    };
    QHash<quint64, SaveOutcomes> m_saveOutcomes;
    // Counts the outcome of a save that ended, and forgets the pictures with nothing left to follow.
    void noteSaveOutcome(quint64 imageSerial, bool saved);
    quint64 m_saveOrder = 0;
    // The order of the save whose edit is m_saveDictionary (0: none of the open image).
    quint64 m_savedOrder = 0;
    quint64 m_localSaveSerial = 0;
    // The file the open image was opened from, known by its identity (device,
    // inode, size, times), not its path: every save and every judgement of
    // work to lose reads this one record.
    struct OpenedFileRecord
    {
        // As opened, then as the latest save of this image over it left it.
        QByteArray identity;
        // What it holds: the picture as opened until a save over it succeeds,
        // then the edit of the latest such save (`edit`, of the order
        // `order`); Replaced once a save of an earlier opening wrote it.
        enum class Holds { AsOpened, Saved, Replaced } holds = Holds::AsOpened;
        Orvane::Dictionary edit;
        quint64 order = 0;
        // Another program rewrote, replaced or removed it before any save of
        // ours over it: the original is known only in memory from then on, and
        // this image's saves are rendered here.
        bool changed = false;
        // The original's bytes, copied while the file was still as opened;
        // the saver reads them.
        std::shared_ptr<QTemporaryDir> copyDir;
        QString copyPath;
    } m_opened;
    // The file the latest successful save wrote (m_saveDictionary) and its
    // identity then; empty when no file holds it to look at (a script's mark).
    QString m_savedOutput;
    QByteArray m_savedIdentity;
    int m_syncWaitTimeoutMs = 30 * 60 * 1000;
    int m_roundingPrecision = 10;
    quint64 m_imageSerial = 0;
    quint64 m_initialGeneration = 0;
    quint64 m_resultGeneration = 0;
};
