// What the process engine tells about the open image, and the hand-over of
// the calibration module.
#include "ProcessEngine.h"

QPointF CProcessEngine::constrainResultPoint(const QPointF &p)
{
    return p;
}

QString CProcessEngine::imageFilePath() const
{
    return QString();
}

QString CProcessEngine::storedImageFilePath() const
{
    return QString();
}

void CProcessEngine::setStoredImageFilePath(const QString &) {}

bool CProcessEngine::isFieldOfViewWellEstimated() const
{
    return false;
}

void CProcessEngine::setCalibrationModule(const Orvane::CalibrationModule *) {}

Orvane::FileFormat CProcessEngine::inputFormat() const
{
    return Orvane::kFileFormatNone;
}

QString CProcessEngine::inputMegapixels() const
{
    return QString();
}

QString CProcessEngine::bodyMaker() const
{
    return QString();
}

QString CProcessEngine::bodyModel() const
{
    return QString();
}

QString CProcessEngine::lens() const
{
    return QString();
}
