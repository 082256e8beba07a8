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

class CProcessEngineTask : public CBaseImageProcessingTask
{
    Q_OBJECT
public:
    CProcessEngineTask(const QString &taskId, const QRectF &region, IImageProcessingDataProvider *provider);

protected:
    bool reportsProcessingError() const override { return true; }

    // Read on the engine's thread only (the snapshot is taken from it).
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

protected:
    Orvane::Dictionary processingParameters() override { return m_snapshot.dictionary; }
    Orvane::Dictionary targetParameters(const Orvane::Dictionary &base) override;
    int imageFlags() const override { return m_snapshot.imageFeatures; }
    int rawKind() const override { return m_snapshot.rawKind; }
    int imageRotation() const override { return m_snapshot.cameraOrientation; }
    Orvane::Target *acquireTarget(const Orvane::Dictionary &parameters, IOrvaneAgentProvider *provider) override;
    virtual int chooseLevel() const = 0;
    virtual unsigned correctionMode() const { return 2; }

    bool m_isInitial;
    CProcessEngineTaskSnapshot m_snapshot;
};

class CProcessEngineBaseLoResTask : public CImageProcessEngineTask
{
    Q_OBJECT
public:
    using CImageProcessEngineTask::CImageProcessEngineTask;

signals:
    void lastTransformationParametersChanged(const void *pInitialImagePtr, Orvane::Dictionary inputDict,
                                             Orvane::Dictionary lastTransformationParameters);

protected:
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
