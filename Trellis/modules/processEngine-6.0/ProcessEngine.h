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

#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QSet>
#include <QtCore/QVector>

#include <memory>

class CCachedTargetsAgentProvider;
class CProcessEngineJob;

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
    void setCurrentDictionaryAsSaveDictionary() override;
    void addToReferenceDictionary(const Orvane::Dictionary &dictionary);
    bool isPictureChanged() const override;
    void setNormalizedCropRect(const Orvane::ValueArray &rect);
    void setCropRectOnRotatedImage(const QRectF &rect) override;
    void clearAllParameters() override;
    void resetResultParameters(bool resetCrop) override;
    bool hasCorrections(bool ignoreRotation) const override;
    bool isPictureLoaded() const override { return m_image && m_pictureLoaded; }
    bool isProcessingActive() const override;
    QObject *asQObject() override { return this; }
    Orvane::Dictionary resultDictionary() const { return m_result.get(); }
    Orvane::Dictionary lastTransformationParameters() const { return m_lastTransformationParameters; }

public slots:
    bool changeCEPropertyInt(const CCEDualString &propertyName, int val) override;
    bool changeCEPropertyFloat(const CCEDualString &propertyName, double val) override;
    bool changeCEPropertyString(const CCEDualString &propertyName, const CCEDualString &val) override;
    bool changePropertyBool(const CCEDualString &propertyName, bool val) override;
    bool changePropertyValueArray(const CCEDualString &propertyName, const Orvane::ValueArray &array);
    bool removeCEProperty(const CCEDualString &propertyName) override;
    void forceProcessImage() override;
    bool addCEDictionaryParameters(const Orvane::Dictionary &dictionary);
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

private slots:
    void onProcessingStarted(const void *pInitialImagePtr);
    void onProcessingFinished(const void *pInitialImagePtr);
    void onProcessingError(const void *pInitialImagePtr, int nErrCode, QString strTaskId);
    void onLastTransformationParametersChanged(const void *pInitialImagePtr, Orvane::Dictionary input_dict,
                                               Orvane::Dictionary lastTransformationParameters);
    void onLoResImageProcessed(const void *pInitialImagePtr, bool isBeforeImage,
                               ImageLowResProcessingResult imageResult);
    void onBeginChangeExif();
    void onEndChangeExif();

private:
    Q_INVOKABLE void reprocessImageAfterChangeCEParameter();

    bool isOpenImage(const void *pInitialImagePtr) const;
    bool isCurrent(const void *pInitialImagePtr, bool isBeforeImage, const ImageProcessingResult &result) const;
    // Sets the cached size and then announces it, when it is positive and new.
    void updateCachedSize(bool isInitial, const QSize &size);
    QSize sizeOfProcessedImage(const Orvane::Dictionary &dictionary);
    void removeQueuedTasksOfPriorities(const QVector<int> &priorities);
    void applyOutputRotation();
    void onResultParameterChanged(const CCEDualString &key);
    void onResultParametersChanged(const QList<CCEDualString> &keys);
    void resetAutoValues();
    void bumpGeneration(bool initial);
    bool isDefaultKeystoningPoints(const Orvane::ValueArray &points) const;
    // Upkeep, the delayed reprocess and the signal after a change; true.
    bool finishParameterChange(const CCEDualString &key);

    const QSet<QString> m_distortionKeys;
    const QSet<QString> m_tiltShiftKeys;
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
    ThreadSafeVariable<double> m_zoomFactor{1.0};
    bool m_rotationInSplitMode = false;
    bool m_pictureLoaded = false;
    int m_roundingPrecision = 10;
    quint64 m_imageSerial = 0;
    quint64 m_initialGeneration = 0;
    quint64 m_resultGeneration = 0;
};
