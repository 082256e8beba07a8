/*
 * Turns a module id into a loaded calibration module and announces it by signal. load() stores the
 * image and the id, then calls the virtual process(), which gets the path from CAFModulesManager
 * and emits the module, or null for a refused id or a failed Load(). Without an image process()
 * returns and emits nothing.
 */
#include "CalibrationModuleLoader.h"

#include "CAFModulesManager.h"
#include "Log.h"

#include <OrvaneFramework/Calibration.h>

#include <QtCore/QFile>

struct CalibrationModuleLoader::Private
{
    COrvaneImageWrapperPtr m_image;
    QString m_moduleId;
};

CalibrationModuleLoader::CalibrationModuleLoader()
    : d(new Private)
{
}

CalibrationModuleLoader::~CalibrationModuleLoader() = default;

void CalibrationModuleLoader::load(const COrvaneImageWrapperPtr &image, const QString &moduleId)
{
    d->m_image = image;
    d->m_moduleId = moduleId;
    process();
}

void CalibrationModuleLoader::reset()
{
    d->m_image.reset();
    d->m_moduleId = QString();
}

bool CalibrationModuleLoader::holdsImage() const
{
    return !d->m_image.isNull();
}

QString CalibrationModuleLoader::moduleId() const
{
    return d->m_moduleId;
}

void CalibrationModuleLoader::process()
{
    if (!d->m_image)
        return;
    const QString path = CAFModulesManager::moduleFilePath(d->m_moduleId);
    if (path.isEmpty()) {
        ORVANE_NAMESPACE::logError(QStringLiteral("Refused calibration module id \"%1\"").arg(d->m_moduleId));
        emit loaded(nullptr);
        return;
    }
    auto *module = new Orvane::CalibrationModule(QFile::encodeName(path).constData());
    if (!module->Load()) {
        // The receiver gets null and has nothing to free, so the failed module is released here.
        module->Release();
        emit loaded(nullptr);
        return;
    }
    emit loaded(module);
}
