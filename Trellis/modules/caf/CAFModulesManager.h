#pragma once
// The calibration-module manager: which module is loaded for the open image,
// its file, and the image whose EXIF record chose it. Shared through
// Singleton<CAFModulesManager>::instance().
//
// Least form: it holds the loaded module (a real Orvane::CalibrationModule
// read from a ".caf" file) and that state. Matching modules to images, the
// module list, its downloads and the selection dialog join it with the
// calibration dialogs; until then their answers are facts set through the
// setters below (tests, and the program's "no module" default).
// GUI thread only.

#include "OrvaneImageWrapper.h"

#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QWeakPointer>

#include <functional>

namespace Orvane {
class CalibrationModule;
}

class CAFModulesManager : public QObject
{
    Q_OBJECT
public:
    CAFModulesManager();
    ~CAFModulesManager() override;

    // Forgets the loaded module; called before each open and each reset,
    // after the engine dropped its renderers, so the engine is not told.
    void applyPendingCafListReplacement();
    void setCurrentImage(bool hasImage, const QWeakPointer<COrvaneImageWrapper> &image);
    // Chooses the module for the current image; none is known yet.
    void loadModuleForImage();

    // The module loaded for the open image (the manager keeps its reference);
    // null when none.
    const Orvane::CalibrationModule *loadedCalibrationModule() const { return m_module; }
    bool hasLoadedModule() const { return m_module || !m_loadedModuleId.isEmpty(); }
    // Follows the loaded module: its id, empty when none.
    QString loadedModuleId() const { return m_loadedModuleId; }
    QString currentModuleId() const { return m_loadedModuleId; }
    // Marks an id as loaded without module data (state tests of the engine).
    void setLoadedModule(const QString &moduleId);
    // Reads "<id>.caf"; the base name must be a valid module id. Replaces the
    // loaded module only when the file is a valid module.
    bool loadModuleFile(const QString &filePath);
    // Hands the process engine null, then forgets the module and its id.
    void releaseCurrentModule();

    // The camera-body and lens names of a module; both empty for null.
    static QPair<QString, QString> moduleIdText(const Orvane::CalibrationModule *module);

    // The open image's EXIF comes from the camera and not from this maker's
    // software (unless a fact was set with setOriginalImage).
    bool isOriginalImage() const;
    void setOriginalImage(int original) { m_originalOverride = original; }
    // Ids of the module list's modules matching the open image.
    QStringList matchingModuleIds() const { return m_matchingIds; }
    void setMatchingModuleIds(const QStringList &ids);
    // The engine supports the open image for module-based correction.
    bool imageSupported() const { return m_imageSupported; }
    void setImageSupported(bool supported) { m_imageSupported = supported; }

    // Asks for the camera's original file when the image is not one (the
    // handler stands for the file dialog); whether original EXIF is available.
    bool requestOriginalImageExif();
    void setOriginalExifRequestHandler(std::function<bool()> handler) { m_originalRequest = std::move(handler); }
    // Re-runs the module choice for the open image (none is known yet).
    void reloadModuleForCurrentImage();
    // The selection dialog's stand-in: returns the dialog result and may load
    // a module with loadModuleFile.
    void setModulesDialogHandler(std::function<int()> handler) { m_dialog = std::move(handler); }

    // Deletes "<id>.caf" in the modules folder; refuses ids that are not
    // module ids and paths that lead outside the folder.
    bool removeCafFile(const QString &moduleId);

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

public slots:
    // Runs the module-selection dialog for the open image; when it loads a
    // module other than the current one, emits
    // arbitraryAvailableCalibrationModuleLoaded(true) before returning.
    // 0 when the dialog was closed without accepting.
    int showCalibrationModulesDialog();

signals:
    void arbitraryAvailableCalibrationModuleLoaded(bool loaded);

private:
    void dropModule();
    // The path of a module id's file inside the modules folder; empty for
    // an invalid id or a path leading outside.
    QString modulePathFor(const QString &moduleId) const;

    bool m_hasCurrentImage = false;
    QWeakPointer<COrvaneImageWrapper> m_currentImage;
    QWeakPointer<COrvaneImageWrapper> m_originalExifImage;
    QString m_loadedModuleId;
    Orvane::CalibrationModule *m_module = nullptr; // one reference held
    int m_originalOverride = -1;                    // -1: from the image's EXIF
    QStringList m_matchingIds;
    bool m_imageSupported = false;
    std::function<bool()> m_originalRequest;
    std::function<int()> m_dialog;
};

// The module-list dialog's verdict on the matching modules (least form: a
// settable fact). 1: the module must be updated; 0: one must be installed;
// any other value: the installed module is current.
class CCafDialog
{
public:
    static int modulesState(const QStringList &moduleIds);
    static void setModulesState(int state);
};
