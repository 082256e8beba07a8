#pragma once

// The tasks the process engine renders with. Each task takes, on the
// engine's thread when it is made, a snapshot of everything it reads (the
// dictionary, the image's kind and size, the rotation, the level) and its own
// reference to the image; on the worker thread it touches only that.

#include "BaseProcessEngineTask.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngineTypes.h"

#include <OrvaneFramework/Value.h>

#include <QtCore/QRectF>
#include <QtCore/QSize>

#include <memory>

namespace Orvane {
class Exif;
}

class IImageProcessingDataProvider;

// Priorities on the global task pool (smaller runs first).
namespace ProcessEnginePriority {
enum : int {
    Rotation = 200,
    Loupe = 300,
    HiResResult = 500,
    HiResInitial = 501,
    LoResResult = 600,
    LoResInitial = 601,
    Save = 602
};
}

struct CProcessEngineTaskSnapshot
{
    COrvaneImageWrapperPtr image;
    std::shared_ptr<Orvane::Exif> exif;
    QSize originalSize{-1, -1};
    QRectF initialCrop;
    QRectF resultCrop;
    QSize previewSizeLimit;
    Orvane::Dictionary dictionary;
    int imageFeatures = 0;
    int rawKind = 0;
    int cameraOrientation = 0;
    double zoomFactor = 1.0;
    quint64 imageSerial = 0;
    quint64 generation = 0;

    static CProcessEngineTaskSnapshot take(IImageProcessingDataProvider *provider, bool isInitial);
};

// The level at which a rendering of the (cropped) image still covers
// `requested`; from level 2 up each side also stays at least 32 pixels.
int computeLoResLevel(const QSize &originalSize, const QRectF &initialCrop, const QRectF &resultCrop,
                      const QSize &requested);
int computeLoResLevel(IImageProcessingDataProvider *provider, const QSize &requested);
// 2 below zoom 0.25, 1 below 0.75, else 0.
int hiResLevelForZoom(double zoom);

class CProcessEngineTask : public CBaseImageProcessingTask
{
    Q_OBJECT
public:
    CProcessEngineTask(const QString &taskId, const QRectF &region, IImageProcessingDataProvider *provider);

protected:
    bool reportsProcessingError() const override { return true; }

    // Read on the engine's thread when the snapshot is taken; on the worker
    // thread only the rotation, which is a locked value.
    IImageProcessingDataProvider *m_provider;
};

class CImageProcessEngineTask : public CProcessEngineTask
{
    Q_OBJECT
public:
    CImageProcessEngineTask(const QString &taskId, const QRectF &region, IImageProcessingDataProvider *provider,
                            bool isInitial);

    bool isInitial() const { return m_isInitial; }
    const CProcessEngineTaskSnapshot &snapshot() const { return m_snapshot; }
    // A receiver with onProcessingErrorOfRun hears which run failed, so that
    // it can drop the failure of parameters it has since replaced.
    void connectReceiver(QObject *receiver) override;

signals:
    void processingErrorOfRun(const void *pInitialImagePtr, int nErrCode, QString strTaskId, quint64 imageSerial,
                              quint64 generation, bool isInitial);

protected:
    void reportError(bool cancelled, int code) override;
    Orvane::Dictionary processingParameters() override { return m_snapshot.dictionary; }
    Orvane::Dictionary targetParameters(const Orvane::Dictionary &base) override;
    int imageFlags() const override { return m_snapshot.imageFeatures; }
    int rawKind() const override { return m_snapshot.rawKind; }
    int imageRotation() const override { return m_snapshot.cameraOrientation; }
    Orvane::Target *acquireTarget(const Orvane::Dictionary &parameters, IOrvaneAgentProvider *provider) override;
    // The keystoning points are checked before the rendering, and a failed
    // rendering that works without keystoning is blamed on them (code 7).
    int runOnTarget(IOrvaneAgentProvider *provider, Orvane::Target *target, Orvane::Progress *progress) override;
    virtual int chooseLevel() const = 0;
    virtual unsigned correctionMode() const { return 2; }

    bool m_isInitial;
    CProcessEngineTaskSnapshot m_snapshot;
    bool m_reportsRun = false;
};

enum { kKeystoningConfigurationInvalid = 7 };
// phase 0 before the rendering, 1 after a failed one.
bool isKeystoningConfigurationValid(Orvane::Target *target, int phase);

// Renders with the automatic keystoning and horizon values written out
// (resolved when the snapshot is taken).
class CImageProcessEngineSmartTask : public CImageProcessEngineTask
{
    Q_OBJECT
public:
    CImageProcessEngineSmartTask(const QString &taskId, const QRectF &region, IImageProcessingDataProvider *provider,
                                 bool isInitial);
};

class CProcessEngineHiResTask : public CImageProcessEngineSmartTask
{
    Q_OBJECT
public:
    CProcessEngineHiResTask(const QString &taskId, const QRectF &region, IImageProcessingDataProvider *provider,
                            bool isInitial);

    int priority() const override;
    void connectReceiver(QObject *receiver) override;
    bool isSameRequest(const CBaseTask *other) const;

signals:
    void hiResImageProcessed(const void *pInitialImagePtr, bool isBeforeImage, ImageHiResProcessingResult res);

protected:
    int chooseLevel() const override;
    // A region that misses the picture (measured on the previous image, or
    // on a view without one) renders nothing and is no error of the image.
    int runOnTarget(IOrvaneAgentProvider *provider, Orvane::Target *target, Orvane::Progress *progress) override;
    void handleResult(const PixelDataPtr &pixels, const QSize &fullSize) override;
};

class CLoupeProcessEngineTask : public CImageProcessEngineSmartTask
{
    Q_OBJECT
public:
    CLoupeProcessEngineTask(const QString &taskId, const QRectF &region, IImageProcessingDataProvider *provider);

    int priority() const override;
    void connectReceiver(QObject *receiver) override;

signals:
    // The pixels travel as a QImage: pixmaps belong to the GUI thread.
    void loupeImageProcessed(const void *pInitialImagePtr, QImage px, QRectF r);

protected:
    bool usesProcessingSignals() const override { return false; }
    Orvane::Dictionary targetParameters(const Orvane::Dictionary &base) override;
    int chooseLevel() const override { return 0; }
    unsigned correctionMode() const override { return 3; }
    QRect *outputRect() override { return &m_renderedRect; }
    void handleResult(const PixelDataPtr &pixels, const QSize &fullSize) override;

private:
    QRect m_renderedRect;
};

class CProcessEngineBaseLoResTask : public CImageProcessEngineTask
{
    Q_OBJECT
public:
    using CImageProcessEngineTask::CImageProcessEngineTask;

signals:
    // imageSerial and generation: the open-image counter and parameter
    // generation the task rendered for, so that a stale run can be told apart.
    void lastTransformationParametersChanged(const void *pInitialImagePtr, quint64 imageSerial, quint64 generation,
                                             Orvane::Dictionary inputDict,
                                             Orvane::Dictionary lastTransformationParameters);

protected:
    void connectReceiver(QObject *receiver) override;
    int chooseLevel() const override;
    void onOutputComputed(int width, int height, IOrvaneAgentProvider *provider, Orvane::Target *target,
                          Orvane::Progress *progress) override;
};

class CProcessEngineLoResTask : public CProcessEngineBaseLoResTask
{
    Q_OBJECT
public:
    CProcessEngineLoResTask(IImageProcessingDataProvider *provider, bool isInitial);

    int priority() const override;
    void connectReceiver(QObject *receiver) override;

signals:
    void loResImageProcessed(const void *pInitialImagePtr, bool isBeforeImage, ImageLowResProcessingResult imgResult);

protected:
    void handleResult(const PixelDataPtr &pixels, const QSize &fullSize) override;
};

// Renders the result and then the initial image for a new rotation, and
// reports them together (split mode) or the result first.
class CProcessEngineBaseRotationTask : public CProcessEngineBaseLoResTask
{
    Q_OBJECT
public:
    CProcessEngineBaseRotationTask(const QString &taskId, IImageProcessingDataProvider *provider,
                                   RotationDirection rotation, bool splitMode);
    ~CProcessEngineBaseRotationTask() override;

    int priority() const override;
    void connectReceiver(QObject *receiver) override;

signals:
    void rotationImageProcessed(const void *pInitialImagePtr, RotationDirection r,
                                ImageLowResProcessingResult beforeImageResult,
                                ImageLowResProcessingResult afterImageResult, bool bAllCompleted);
    void rotationFailed(const void *pInitialImagePtr, RotationDirection r);

protected:
    void process(IOrvaneAgentProvider *provider, Orvane::Progress *progress) override;
    void handleResult(const PixelDataPtr &pixels, const QSize &fullSize) override;
    void reportError(bool cancelled, int code) override;

private:
    bool isCurrentRotation() const;
    void renderImage(bool initial, IOrvaneAgentProvider *provider, Orvane::Progress *progress);

    RotationDirection m_rotation;
    bool m_failed = false;
    bool m_splitMode;
    std::unique_ptr<ImageLowResProcessingResult> m_beforeResult;
    std::unique_ptr<ImageLowResProcessingResult> m_afterResult;
    CProcessEngineTaskSnapshot m_initialSnapshot;
    CProcessEngineTaskSnapshot m_resultSnapshot;
};

class CProcessEngineRotationTask : public CProcessEngineBaseRotationTask
{
    Q_OBJECT
public:
    using CProcessEngineBaseRotationTask::CProcessEngineBaseRotationTask;
};

// Full-resolution renderings of the result for saving and for the host.
class CProcessEngineSaveTask : public CProcessEngineTask
{
    Q_OBJECT
public:
    CProcessEngineSaveTask(IImageProcessingDataProvider *provider, bool eightBits,
                           const QString &taskId = QStringLiteral("SaveTaskId"));

    int priority() const override { return ProcessEnginePriority::Save; }

signals:
    void saveFailed(const void *pInitialImagePtr);

protected:
    Orvane::Dictionary processingParameters() override { return m_snapshot.dictionary; }
    int imageFlags() const override;
    int rawKind() const override { return m_snapshot.rawKind; }
    int imageRotation() const override { return m_snapshot.cameraOrientation; }
    int outputPixelFormat() const override { return CETypedef::kLayoutRGB24; }
    Orvane::Target *acquireTarget(const Orvane::Dictionary &parameters, IOrvaneAgentProvider *provider) override;
    void reportError(bool cancelled, int code) override;
    void onOutputComputed(int width, int height, IOrvaneAgentProvider *provider, Orvane::Target *target,
                          Orvane::Progress *progress) override;

    bool m_eightBits;
    CProcessEngineTaskSnapshot m_snapshot;
};

class CProcessEngineSaveToFileTask : public CProcessEngineSaveTask
{
    Q_OBJECT
public:
    CProcessEngineSaveToFileTask(IImageProcessingDataProvider *provider, bool eightBits, const QString &path,
                                 int jpegQuality, bool tiffCompression, Orvane::FileFormat fileFormat,
                                 const QString &taskId = QStringLiteral("SaveTaskId"), bool mayReplaceOutput = true);

    void connectReceiver(QObject *receiver) override;
    // A save with a record of its own reports only through its own signals,
    // never as the receiver's one save.
    void setReportsToReceiver(bool reports) { m_reportsToReceiver = reports; }

signals:
    void saveImageToFileCompleted(const void *pInitialImagePtr, Orvane::FileFormat fileFormat);

protected:
    int outputSampleType() const override;
    void handleResult(const PixelDataPtr &pixels, const QSize &fullSize) override;

private:
    QString m_path;
    int m_jpegQuality;
    bool m_tiffCompression;
    Orvane::FileFormat m_fileFormat;
    // Without it a file at the path is kept, also one that appears while the file is written.
    bool m_mayReplaceOutput;
    bool m_reportsToReceiver = true;
};

// Writes pixels with a copy of the image's EXIF record that names this
// program as Software, says Orientation 1 and carries the image's profile.
bool savePixelDataToFile(const QString &path, Orvane::FileFormat format, const PixelDataPtr &pixels,
                         Orvane::Dictionary options, const std::shared_ptr<Orvane::Exif> &exif, QString *error);

class CProcessEngineSavePSImageTask : public CProcessEngineSaveTask
{
    Q_OBJECT
public:
    CProcessEngineSavePSImageTask(IImageProcessingDataProvider *provider, bool eightBits);

signals:
    void photoshopImageSaveCompleted(const void *pInitialImagePtr, PixelDataPtr ptr);

protected:
    int outputSampleType() const override;
    void handleResult(const PixelDataPtr &pixels, const QSize &fullSize) override;
};
