// The engine's own targets, point conversions, crop rectangles, sizes and
// automatic keystoning and horizon values.
#include "ProcessEngine.h"

#include "AgentProviders.h"
#include "CEParameterKeys.h"
#include "CEutils.h"
#include "Log.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

QSize CProcessEngine::sizeOfProcessedImage(const Orvane::Dictionary &dictionary)
{
    QSize size(0, 0);
    if (!m_agentProvider || !m_agentProvider->wrappedProvider())
        return size;
    const Orvane::Dictionary parameters =
        CEutils::filteredDictionary(dictionary, imageRawKind(), imageFeatures(), initialImageCameraOrientation());
    const QString key = QStringLiteral("imageSize");
    const CCachedTargetKey cacheKey = CCachedTargetKey::forText(1, key);
    Orvane::Target *target = m_agentProvider->targetForCurrentThread(cacheKey);
    if (!target) {
        target = m_agentProvider->wrappedProvider()->addTarget(1, parameters, nullptr);
        if (!target)
            return size;
        m_agentProvider->cacheTarget(cacheKey, target);
    } else if (!CCachedTargetsAgentProvider::sameParameters(parameters, target)) {
        target->SetParameters(parameters);
    }
    int width = 0;
    int height = 0;
    if (target->ComputeScaledOutputSize(0, width, height)) {
        size = QSize(width, height);
    } else {
        ORVANE_NAMESPACE::logLine('W', QStringLiteral("Failed to compute image size, error details: %1")
                         .arg(QString::fromStdString(target->GetError(0).message)));
    }
    m_agentProvider->releaseTarget(target, key);
    return size;
}

Orvane::Dictionary CProcessEngine::resolveAutoValues(const Orvane::Dictionary &dictionary, int flags)
{
    // Automatic keystoning and horizon values are resolved once they are
    // computed; until then the dictionary is rendered as it is.
    Q_UNUSED(flags);
    return dictionary;
}

Orvane::Target *CProcessEngine::acquireTarget(const Orvane::Dictionary &, const QString &, unsigned, bool)
{
    return nullptr;
}

void CProcessEngine::releaseTarget(Orvane::Target *target, const QString &key)
{
    if (m_agentProvider && target)
        m_agentProvider->releaseTarget(target, key);
}

QVector<QPointF> CProcessEngine::convertPointsWithDictionary(const char *, const char *, const Orvane::Dictionary &,
                                                             const QVector<QPointF> &, bool, bool, const QString &)
{
    return QVector<QPointF>();
}

QVector<QPointF> CProcessEngine::convertPoints(const QVector<QPointF> &points, int)
{
    return points;
}

QPointF CProcessEngine::convertPoint(const QPointF &point, int)
{
    return point;
}

QRectF CProcessEngine::rotatedRect(const QRectF &rect) const
{
    return rect;
}

QRectF CProcessEngine::getEffectiveCropRect() const
{
    return QRectF();
}

QRectF CProcessEngine::getCropRect() const
{
    return QRectF(0, 0, 1, 1);
}

QRectF CProcessEngine::getAutoCropRect(bool)
{
    return QRectF(0, 0, 1, 1);
}

Orvane::ValueArray CProcessEngine::keystoningPointsForRendering(const Orvane::ValueArray &)
{
    return Orvane::ValueArray();
}

QVariant CProcessEngine::getAutoValue(int, bool *bAvailable)
{
    if (bAvailable)
        *bAvailable = false;
    return QVariant();
}

ThreadSafeVariable<CProcessEngine::AutoValueSlot> *CProcessEngine::autoValueSlotForMode(const Orvane::Value &, int *type)
{
    if (type)
        *type = 0;
    return nullptr;
}

void CProcessEngine::extractAutoValue(const Orvane::Dictionary &, const Orvane::Dictionary &, AutoValueType,
                                      AutoValueSlot *)
{
}

void CProcessEngine::updateAutoValuesFromRendering(const Orvane::Dictionary &, const Orvane::Dictionary &)
{
    resetAutoValues();
}
