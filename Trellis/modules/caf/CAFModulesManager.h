#pragma once
// The calibration-module manager as the process engine uses it: which module
// is loaded for the open image, its file, and the image whose EXIF record
// chose it. Shared through Singleton<CAFModulesManager>::instance().
//
// First slice: it holds that state; matching modules to images, the module
// list and its downloads join it with the calibration dialogs.

#include "OrvaneImageWrapper.h"

#include <QtCore/QString>
#include <QtCore/QWeakPointer>

class CAFModulesManager
{
public:
    CAFModulesManager();

    // Forgets the loaded module; called before each open and each reset.
    void applyPendingCafListReplacement();
    void setCurrentImage(bool hasImage, const QWeakPointer<COrvaneImageWrapper> &image);
    // Chooses the module for the current image; none is known yet.
    void loadModuleForImage();

    bool hasLoadedModule() const { return !m_loadedModuleId.isEmpty(); }
    QString loadedModuleId() const { return m_loadedModuleId; }
    void setLoadedModule(const QString &moduleId) { m_loadedModuleId = moduleId; }
    void releaseCurrentModule() { m_loadedModuleId.clear(); }

    // The EXIF "Software" of the image names this program's maker.
    static bool isImageFromOwnSoftware(const COrvaneImageWrapper *image);
    // Looks next to filePath for the camera's original (same base name, a
    // raw or JPEG extension, a camera's EXIF with the same time of origin)
    // and gives its EXIF record to the image; true when one was taken.
    bool findOriginalFileExif(const QSharedPointer<COrvaneImageWrapper> &image, const QString &filePath);

    // The folder of the installed modules, ending with a separator.
    QString modulesFolder() const;
    // The loaded module's file when it exists; empty otherwise.
    QString isCafFileAvailable() const;
    // The file whose EXIF record chose the module; empty when that image is gone.
    QString originalExifFilePath() const;
    void setOriginalExifImage(const QWeakPointer<COrvaneImageWrapper> &image) { m_originalExifImage = image; }

private:
    bool m_hasCurrentImage = false;
    QWeakPointer<COrvaneImageWrapper> m_currentImage;
    QWeakPointer<COrvaneImageWrapper> m_originalExifImage;
    QString m_loadedModuleId;
};
