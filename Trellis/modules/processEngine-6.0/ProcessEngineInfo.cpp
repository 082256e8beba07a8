// What the process engine tells about the open image, and the hand-over of
// the calibration module.
#include "ProcessEngine.h"

#include "AgentProviders.h"
#include "BackgroundSaver.h"
#include "CEutilsValues.h"
#include "ProcessEngineJob.h"

#include <OrvaneFramework/Exif.h>

#include <QtCore/QLineF>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Answers questions about the open image (paths, format, size, camera and lens texts), keeps
// points of the corrected result on the original picture, and passes a new calibration module to
// the renderers. The queries read m_image on each call and fall back to an empty or neutral value
// when no image is open. Changing the module is the heavy path: saves made here end, the job
// stops, both agent providers get the module, then the auto values and the low-resolution result
// are made again.
QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// Shortest and longest focal length, then the smallest f-numbers at each:
// "24.0-70.0 mm f/2.8-4.0"; a pair of zeros is left out.
QString lensText(const Orvane::Value &info)
{
    bool isArray = false;
    const Orvane::ValueArray values = info.AsValueArray(&isArray);
    if (!isArray || values.Count() != 4)
        return QString();
    double v[4];
    for (size_t i = 0; i < 4; ++i) {
        const Orvane::Value &value = values.GetValueAtIndex(i);
        if (!value.IsNumber())
            return QString();
        v[i] = value.AsDouble();
    }
    QString text;
    // The slash is added only after a focal part, so 0, 0, 2.8, 4.0 gives "2.8-4.0".
    if (!(v[0] == 0.0 && v[1] == 0.0))
        text = oneDecimal(v[0]) + QLatin1Char('-') + oneDecimal(v[1]) + QStringLiteral(" mm f");
    if (!(v[2] == 0.0 && v[3] == 0.0)) {
        if (!text.isEmpty())
            text += QLatin1Char('/');
        text += oneDecimal(v[2]) + QLatin1Char('-') + oneDecimal(v[3]);
    }
    return text;
}

double squaredDistance(const QPointF &a, const QPointF &b)
{
    const QPointF d = a - b;
    return QPointF::dotProduct(d, d);
}

// The point of the rectangle (0, 0, size) nearest to q, for a q outside it:
// the foot of the perpendicular on the nearest edge it falls on, else the
// nearest corner.
QPointF nearestOnBorder(const QPointF &q, const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    const QPointF corners[4] = {QPointF(0, h), QPointF(0, 0), QPointF(w, 0), QPointF(w, h)};
    const QLineF edges[4] = {QLineF(corners[0], corners[1]), QLineF(corners[1], corners[2]),
                             QLineF(corners[2], corners[3]), QLineF(corners[0], corners[3])};
    bool found = false;
    QPointF best;
    for (const QLineF &edge : edges) {
        const bool horizontal = std::abs(edge.dy()) < 1e-7;
        // The edges are parallel to the axes, so the foot keeps one coordinate of q and takes the
        // other from the edge.
        const QPointF foot = horizontal ? QPointF(q.x(), edge.y1()) : QPointF(edge.x1(), q.y());
        const bool within = foot.x() >= std::min(edge.x1(), edge.x2()) && foot.x() <= std::max(edge.x1(), edge.x2())
                            && foot.y() >= std::min(edge.y1(), edge.y2())
                            && foot.y() <= std::max(edge.y1(), edge.y2());
        if (within && (!found || squaredDistance(foot, q) < squaredDistance(best, q))) {
            best = foot;
            found = true;
        }
    }
    if (found)
        return best;
    best = corners[0];
    for (const QPointF &corner : corners) {
        if (squaredDistance(corner, q) < squaredDistance(best, q))
            best = corner;
    }
    return best;
}

} // namespace

// The test is made in the original's coordinates, where the picture is a plain rectangle. A point
// on or within its border comes back as it was given, without a round trip through both
// conversions.
QPointF CProcessEngine::constrainResultPoint(const QPointF &p)
{
    if (!m_image)
        return p;
    const QPointF q = convertPoint(p, AfterToInitial);
    const QSize size = originalImageSize();
    if (q.x() >= 0 && q.y() >= 0 && q.x() <= size.width() && q.y() <= size.height())
        return p;
    return convertPoint(nearestOnBorder(q, QSizeF(size)), InitialToAfter);
}

QString CProcessEngine::imageFilePath() const
{
    return m_image ? m_image->filePath() : QString();
}

QString CProcessEngine::storedImageFilePath() const
{
    return m_image ? m_image->storedFilePath() : QString();
}

void CProcessEngine::setStoredImageFilePath(const QString &path)
{
    if (!m_image)
        return;
    // Renamed, the file still holds what it held.
    const QByteArray renamed = CBackgroundSaver::fileIdentity(path);
    // Must run before the stored path changes, since it asks whether the old path still yields an
    // identity. openedFileAsOpened compares m_opened.identity with the file at the stored path and
    // would otherwise take a rename for a change by another program.
    if (CBackgroundSaver::isRenamedFile(m_opened.identity, renamed)
        && CBackgroundSaver::fileIdentity(m_image->storedFilePath()).isEmpty())
        m_opened.identity = renamed;
    m_image->setStoredFilePath(path);
}

bool CProcessEngine::isFieldOfViewWellEstimated() const
{
    if (!m_image)
        return false;
    const std::shared_ptr<Orvane::Exif> exif = m_image->exif();
    // Without Exif data an empty object is passed, so the estimate is still asked for.
    const Orvane::Exif copy = exif ? Orvane::Exif(*exif) : Orvane::Exif();
    return Orvane::CameraBody::IsFieldOfViewWellEstimated(copy);
}

void CProcessEngine::setCalibrationModule(const Orvane::CalibrationModule *module)
{
    IOrvaneAgentProvider *jobProvider = m_job ? m_job->agentProvider() : nullptr;
    if (!m_agentProvider || !jobProvider)
        return;
    // The providers take the module as the agent's profile; they never change it.
    auto *profile = const_cast<Orvane::CalibrationModule *>(module);
    const bool engineHasIt = m_agentProvider->hasProfile(profile);
    const bool jobHasIt = jobProvider->hasProfile(profile);
    if (engineHasIt && jobHasIt)
        return;
    // Renderings under way were made with the old module.
    if (!jobHasIt) {
        // Comes before the stop, so that saves already queued here are waited for and their
        // reports delivered while the job can still finish them.
        finishSavesInThisProcess();
        m_job->stop(true);
    }
    // Both results are stored before they are tested: calls joined directly by || would skip the
    // job's provider whenever the engine's had changed.
    const bool engineChanged = m_agentProvider->setProfile(profile);
    const bool jobChanged = jobProvider->setProfile(profile);
    if (engineChanged || jobChanged) {
        resetAutoValues();
        processLoResResultImage();
    }
}

Orvane::FileFormat CProcessEngine::inputFormat() const
{
    return m_image ? m_image->fileFormat() : Orvane::kFileFormatNone;
}

QString CProcessEngine::inputMegapixels() const
{
    if (!m_image)
        return QString();
    const QSize size = originalImageSize();
    // The sides become double before they are multiplied, as an int product could overflow at
    // 50000 x 50000. 6000 x 4000 gives "24.0".
    return oneDecimal(double(size.width()) * double(size.height()) / 1000000.0);
}

QString CProcessEngine::bodyMaker() const
{
    // The raw pointer stays valid for the call because the temporary shared_ptr lives to the end
    // of the full expression.
    return m_image ? CEutils::exifValue(m_image->exif().get(), Orvane::Exif::kMetaDataMakerKey).toString()
                   : QString();
}

QString CProcessEngine::bodyModel() const
{
    return m_image ? CEutils::exifValue(m_image->exif().get(), Orvane::Exif::kMetaDataModelKey).toString()
                   : QString();
}

QString CProcessEngine::lensInfoText(const Orvane::Value &info)
{
    return lensText(info);
}

QString CProcessEngine::lens() const
{
    if (!m_image)
        return QString();
    const std::shared_ptr<Orvane::Exif> exif = m_image->exif();
    // Without Exif data an empty Value goes through the same checks in lensText.
    return lensText(exif ? exif->GetValue(Orvane::Exif::kMetaDataOrvaneLensInfoKey) : Orvane::Value());
}
