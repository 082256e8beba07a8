#include "CAFModulesManager.h"

#include "storageLocation.h"

#include <OrvaneFramework/Exif.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

CAFModulesManager::CAFModulesManager() = default;

void CAFModulesManager::applyPendingCafListReplacement()
{
    m_loadedModuleId.clear();
}

void CAFModulesManager::setCurrentImage(bool hasImage, const QWeakPointer<COrvaneImageWrapper> &image)
{
    m_hasCurrentImage = hasImage;
    m_currentImage = image;
    // The original's EXIF belongs to the image it was found for.
    if (m_originalExifImage.toStrongRef() != image.toStrongRef())
        m_originalExifImage.clear();
}

void CAFModulesManager::loadModuleForImage() {}

QString CAFModulesManager::modulesFolder() const
{
    QString folder = ORVANE_NAMESPACE::CStorageLocation::cafDataPath();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString CAFModulesManager::isCafFileAvailable() const
{
    if (m_loadedModuleId.isEmpty())
        return QString();
    const QString file = modulesFolder() + m_loadedModuleId + QStringLiteral(".caf");
    return QFileInfo::exists(file) ? file : QString();
}

QString CAFModulesManager::originalExifFilePath() const
{
    const QSharedPointer<COrvaneImageWrapper> image = m_originalExifImage.toStrongRef();
    return image ? image->filePath() : QString();
}

namespace {

QString exifText(const Orvane::Exif *exif, const char *key)
{
    return exif ? QString::fromStdString(exif->GetValue(key).AsString()) : QString();
}

} // namespace

bool CAFModulesManager::isImageFromOwnSoftware(const COrvaneImageWrapper *image)
{
    if (!image)
        return false;
    const std::shared_ptr<Orvane::Exif> exif = image->exif();
    return exifText(exif.get(), Orvane::Exif::kMetaDataSoftwareKey).contains(QLatin1String("orvane"), Qt::CaseInsensitive);
}

bool CAFModulesManager::findOriginalFileExif(const QSharedPointer<COrvaneImageWrapper> &image, const QString &filePath)
{
    if (!image || filePath.isEmpty())
        return false;
    const std::shared_ptr<Orvane::Exif> own = image->exif();
    const QString timeOfOrigin = exifText(own.get(), Orvane::Exif::kMetaDataDateTimeOriginalKey);
    if (timeOfOrigin.isEmpty())
        return false;
    static const QSet<QString> extensions{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("cr2"),
                                          QStringLiteral("cr3"), QStringLiteral("crw"), QStringLiteral("nef"),
                                          QStringLiteral("nrw"), QStringLiteral("arw"), QStringLiteral("srf"),
                                          QStringLiteral("sr2"), QStringLiteral("dng"), QStringLiteral("orf"),
                                          QStringLiteral("rw2"), QStringLiteral("raf"), QStringLiteral("pef"),
                                          QStringLiteral("srw"), QStringLiteral("x3f"), QStringLiteral("3fr")};
    const QFileInfo info(filePath);
    const QFileInfoList siblings = info.dir().entryInfoList({info.completeBaseName() + QStringLiteral(".*")}, QDir::Files);
    for (const QFileInfo &candidate : siblings) {
        if (candidate.absoluteFilePath() == info.absoluteFilePath()
            || !extensions.contains(candidate.suffix().toLower()))
            continue;
        const std::shared_ptr<Orvane::Exif> exif = COrvaneImageWrapper::loadExif(candidate.absoluteFilePath());
        if (!exif || !Orvane::CameraBody::IsOriginalFromCamera(*exif)
            || exifText(exif.get(), Orvane::Exif::kMetaDataDateTimeOriginalKey) != timeOfOrigin)
            continue;
        if (!image->loadExifFromFile(candidate.absoluteFilePath()))
            continue;
        m_originalExifImage = image;
        return true;
    }
    return false;
}
