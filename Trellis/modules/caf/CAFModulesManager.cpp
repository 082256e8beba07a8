#include "CAFModulesManager.h"

#include "IApplicationInterface.h"
#include "IProcessEngine.h"
#include "Log.h"
#include "storageLocation.h"

#include <OrvaneFramework/Calibration.h>
#include <OrvaneFramework/Exif.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

CAFModulesManager::CAFModulesManager() = default;

CAFModulesManager::~CAFModulesManager()
{
    dropModule();
}

void CAFModulesManager::dropModule()
{
    if (m_module)
        m_module->Release();
    m_module = nullptr;
    m_loadedModuleId.clear();
}

void CAFModulesManager::applyPendingCafListReplacement()
{
    dropModule();
}

void CAFModulesManager::setLoadedModule(const QString &moduleId)
{
    dropModule();
    m_loadedModuleId = moduleId;
}

bool CAFModulesManager::loadModuleFile(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (!Orvane::CAFList::IsValidModuleId(info.completeBaseName().toStdString()))
        return false;
    auto *module = new Orvane::CalibrationModule(QFile::encodeName(info.absoluteFilePath()).constData());
    if (!module->Load()) {
        module->Release();
        return false;
    }
    dropModule();
    m_module = module;
    m_loadedModuleId = QString::fromStdString(module->GetModuleID());
    return true;
}

void CAFModulesManager::releaseCurrentModule()
{
    // The engine's renderers hold the module by pointer: take it from them first.
    if (IApplicationInterface *application = applicationInterface()) {
        if (IProcessEngine *engine = application->processEngine())
            engine->setCalibrationModule(nullptr);
    }
    dropModule();
}

QPair<QString, QString> CAFModulesManager::moduleIdText(const Orvane::CalibrationModule *module)
{
    if (!module)
        return {};
    return {QString::fromStdString(module->GetBodyModel()), QString::fromStdString(module->GetLensModel())};
}

bool CAFModulesManager::isOriginalImage() const
{
    if (m_originalOverride >= 0)
        return m_originalOverride != 0;
    const QSharedPointer<COrvaneImageWrapper> image = m_currentImage.toStrongRef();
    if (!image)
        return false;
    const std::shared_ptr<Orvane::Exif> exif = image->exif();
    return exif && Orvane::CameraBody::IsOriginalFromCamera(*exif) && !isImageFromOwnSoftware(image.data());
}

void CAFModulesManager::setMatchingModuleIds(const QStringList &ids)
{
    m_matchingIds = ids;
    m_matchingIds.removeDuplicates();
}

bool CAFModulesManager::requestOriginalImageExif()
{
    if (isOriginalImage())
        return true;
    if (!m_originalRequest || !m_originalRequest())
        return false;
    reloadModuleForCurrentImage();
    return true;
}

void CAFModulesManager::reloadModuleForCurrentImage() {}

int CAFModulesManager::showCalibrationModulesDialog()
{
    if (!m_dialog)
        return 0;
    const Orvane::CalibrationModule *before = m_module;
    const QString beforeId = m_loadedModuleId;
    const int result = m_dialog();
    if (m_module && (m_module != before || m_loadedModuleId != beforeId))
        emit arbitraryAvailableCalibrationModuleLoaded(true);
    return result;
}

QString CAFModulesManager::modulePathFor(const QString &moduleId) const
{
    // Ids come from the module list, which a web service feeds.
    if (!Orvane::CAFList::IsValidModuleId(moduleId.toStdString()))
        return QString();
    const QString folder = ORVANE_NAMESPACE::CStorageLocation::cafDataPath();
    if (folder.isEmpty())
        return QString();
    const QString path = QDir(folder).filePath(moduleId + QStringLiteral(".caf"));
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalPath.isEmpty()
        || QFileInfo(canonicalPath).absolutePath() != canonicalFolder)
        return QString();
    return path;
}

bool CAFModulesManager::removeCafFile(const QString &moduleId)
{
    const QString path = modulePathFor(moduleId);
    if (path.isEmpty()) {
        ORVANE_NAMESPACE::logError(QStringLiteral("Refused to delete the calibration module \"%1\"").arg(moduleId));
        return false;
    }
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    return file.remove();
}

namespace {
int s_modulesState = -1;
}

int CCafDialog::modulesState(const QStringList &)
{
    return s_modulesState;
}

void CCafDialog::setModulesState(int state)
{
    s_modulesState = state;
}

void CAFModulesManager::setCurrentImage(bool hasImage, const QWeakPointer<COrvaneImageWrapper> &image)
{
    m_hasCurrentImage = hasImage;
    m_currentImage = image;
    m_originalOverride = -1;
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
    const QString file = modulePathFor(m_loadedModuleId);
    return !file.isEmpty() && QFileInfo(file).isFile() ? file : QString();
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
