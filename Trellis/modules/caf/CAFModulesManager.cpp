#include "CAFModulesManager.h"

#include "storageLocation.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

CAFModulesManager::CAFModulesManager() = default;

void CAFModulesManager::applyPendingCafListReplacement()
{
    m_loadedModuleId.clear();
}

void CAFModulesManager::setCurrentImage(bool hasImage, const QWeakPointer<COrvaneImageWrapper> &image)
{
    m_hasCurrentImage = hasImage;
    m_currentImage = image;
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
