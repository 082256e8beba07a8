#include "ProcessEngineTasks.h"

#include "CEParameterKeys.h"
#include "CEutils.h"
#include "CEutilsValues.h"
#include "IImageProcessingDataProvider.h"
#include "IOrvaneAgentProvider.h"
#include "Log.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QtMath>

#include <algorithm>
#include <cmath>

CProcessEngineTaskSnapshot CProcessEngineTaskSnapshot::take(IImageProcessingDataProvider *provider, bool isInitial)
{
    CProcessEngineTaskSnapshot s;
    if (!provider)
        return s;
    s.image = provider->imageHandle();
    s.originalSize = provider->originalImageSize();
    const int precision = provider->roundingPrecision();
    s.initialCrop = CEutils::valueArrayToRect(provider->initialCropRect(), precision);
    s.resultCrop = CEutils::valueArrayToRect(provider->resultCropRect(), precision);
    s.previewSizeLimit = provider->previewSizeLimit();
    s.dictionary = isInitial ? provider->initialDictionary() : provider->processingResultDictionary();
    s.imageFeatures = provider->imageFeatures();
    s.rawKind = provider->imageRawKind();
    s.cameraOrientation = provider->initialImageCameraOrientation();
    s.zoomFactor = provider->zoomFactor();
    s.imageSerial = provider->imageSerial();
    s.generation = provider->parameterGeneration(isInitial);
    return s;
}

int computeLoResLevel(const QSize &originalSize, const QRectF &initialCrop, const QRectF &resultCrop,
                      const QSize &requested)
{
    const int rw = requested.width();
    const int rh = requested.height();
    if (rw < 1 || rh < 1)
        return 0;
    qint64 w = originalSize.width();
    qint64 h = originalSize.height();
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
    const qint64 n = qint64(std::round(ratio));
    if (n <= 1)
        return 0;
    int k = 0;
    while ((qint64(1) << k) < n)
        ++k;
    if (w / (qint64(1) << k) < rw || h / (qint64(1) << k) < rh)
        --k;
    if (k >= 2) {
        while (k > 0 && (std::round(double(w) / (qint64(1) << k)) < 32 || std::round(double(h) / (qint64(1) << k)) < 32))
            --k;
    }
    return std::max(k, 0);
}

int computeLoResLevel(IImageProcessingDataProvider *provider, const QSize &requested)
{
    if (!provider)
        return 0;
    const int precision = provider->roundingPrecision();
    return computeLoResLevel(provider->originalImageSize(),
                             CEutils::valueArrayToRect(provider->initialCropRect(), precision),
                             CEutils::valueArrayToRect(provider->resultCropRect(), precision), requested);
}

CProcessEngineTask::CProcessEngineTask(const QString &taskId, const QRectF &region,
                                       IImageProcessingDataProvider *provider)
    : CBaseImageProcessingTask(taskId, region, provider ? provider->initialImagePtr() : nullptr),
      m_provider(provider)
{
}

CImageProcessEngineTask::CImageProcessEngineTask(const QString &taskId, const QRectF &region,
                                                 IImageProcessingDataProvider *provider, bool isInitial)
    : CProcessEngineTask(taskId, region, provider), m_isInitial(isInitial),
      m_snapshot(CProcessEngineTaskSnapshot::take(provider, isInitial))
{
}

Orvane::Dictionary CImageProcessEngineTask::targetParameters(const Orvane::Dictionary &base)
{
    // The initial image renders its dictionary as it is.
    if (m_isInitial)
        return base;
    return CProcessEngineTask::targetParameters(base);
}

Orvane::Target *CImageProcessEngineTask::acquireTarget(const Orvane::Dictionary &parameters,
                                                       IOrvaneAgentProvider *provider)
{
    setScale(unsigned(chooseLevel()));
    return provider ? provider->addTarget(correctionMode(), parameters, this) : nullptr;
}

int CProcessEngineBaseLoResTask::chooseLevel() const
{
    return computeLoResLevel(m_snapshot.originalSize, m_snapshot.initialCrop, m_snapshot.resultCrop,
                             m_snapshot.previewSizeLimit);
}

void CProcessEngineBaseLoResTask::onOutputComputed(int, int, IOrvaneAgentProvider *, Orvane::Target *target,
                                                   Orvane::Progress *)
{
    if (m_isInitial || !target)
        return;
    emit lastTransformationParametersChanged(owner(), target->GetParameters(), target->GetOutputParams(0, false));
}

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
    connect(this, SIGNAL(lastTransformationParametersChanged(const void *, Orvane::Dictionary, Orvane::Dictionary)),
            receiver, SLOT(onLastTransformationParametersChanged(const void *, Orvane::Dictionary, Orvane::Dictionary)));
    connect(this, SIGNAL(loResImageProcessed(const void *, bool, ImageLowResProcessingResult)), receiver,
            SLOT(onLoResImageProcessed(const void *, bool, ImageLowResProcessingResult)));
}

void CProcessEngineLoResTask::handleResult(const PixelDataPtr &pixels, const QSize &fullSize)
{
    if (!pixels)
        return;
    emit loResImageProcessed(owner(), m_isInitial,
                             ImageLowResProcessingResult(pixels, m_snapshot.dictionary, fullSize,
                                                         m_snapshot.imageSerial, m_snapshot.generation));
}
