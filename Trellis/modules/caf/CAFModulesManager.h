#pragma once
// The calibration-module manager: the module folder and its list, the daily
// list update, and the per-image choice of the lens-and-body module. One
// object for the process, reached through Singleton<CAFModulesManager>.
//
// The application runs init() after starting the correction engine and
// unloadCafList() before shutting it down; the process engine resets the
// per-image state before each open and hands over the opened image. Module
// ids are checked with the framework's strict syntax before they become a
// path or a URL; a refused id acts as a missing module.
// GUI thread only.

#include "ISerializableInterface.h"
#include "OrvaneImageWrapper.h"
#include "Singleton.h"

#include <QtCore/QObject>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QWeakPointer>

#include <functional>
#include <memory>

namespace Orvane {
class CalibrationModule;
}
class IProcessEngine;

class CAFModulesManager : public QObject, public SerializableLockImpl, public Singleton<CAFModulesManager>
{
    Q_OBJECT
public:
    struct pimpl;

    static const char *const kLastCheckKey;      // "CafListLastCheckUpdateTime"
    static const char *const kReplaceRequestKey; // "CafRequestToReplaceDb"
    static const char *const kModuleHostKey;     // "CAF/CafModuleHost"
    static const char *const kDownloadHostKey;   // "CAF/CafDownloadHost"

    CAFModulesManager();
    ~CAFModulesManager() override;

    // ---- module folder and list ----
    // Seeds the module folder, opens the list and the module database, and
    // runs the daily list query. Runs again after each list replacement.
    void init();
    void unloadCafList();
    void setProcessEngine(IProcessEngine *engine) { m_processEngine = engine; }
    IProcessEngine *processEngine() const { return m_processEngine; }
    // The list is open (init ran to the list load).
    bool isCafListLoaded() const;
    QString cafListVersion() const;

    static QString modulesFolder();
    static QString cafListFilePath();
    static QString downloadedCafListFilePath();
    // The module file of an id; empty for an id that is not a module id.
    static QString moduleFilePath(const QString &cid);

    bool removeCafFile(const QString &cid);
    static QStringList installedModuleFiles();
    // Among installedIds, the highest (letters, version) of cid's module
    // number; empty when none has that number.
    static QString preferredInstalledModuleId(const QString &cid, const QStringList &installedIds);

    Q_INVOKABLE bool removeCafModules();
    Q_INVOKABLE bool addCafModule(const QString &filePathSrc, const QString &newFileName);
    Q_INVOKABLE bool addCafModules(const QString &folderPathSrc);

    // ---- list update ----
    void applyPendingCafListReplacement();
    // Puts "TmpCAFList.db" in place of the list file once it opens as a list
    // with a valid version; call with the list unloaded. True when swapped.
    bool replaceCafListDb();
    // The base URL module downloads use ("CAF/CafDownloadHost").
    static QUrl moduleDownloadUrl(const QString &cid);

    // ---- per-image state ----
    void setCurrentImage(bool imageOpen, const QWeakPointer<COrvaneImageWrapper> &image);
    void updateModuleFound();
    QStringList rawMatchingModuleIds() const;
    QStringList matchingModuleIds();
    bool moduleFound() const;
    bool imageOpen() const;
    QPair<QString, QString> moduleCameraAndLens(const Orvane::CalibrationModule *module) const;
    QPair<QString, QString> cameraAndLensNames(const QString &cid) const;
    QString moduleDescription(const QString &cid) const;
    static QStringList installedModuleIds();
    bool isProfileOutOfDate(const QString &cid) const;
    bool isOriginalImage() const;
    static bool isImageFromOwnSoftware(const COrvaneImageWrapper *image);
    static bool findOriginalFileExif(const COrvaneImageWrapperPtr &image, const QString &filePath);
    void restoreImageOwnExif();
    // Loads the module of the id for the current image; loadedModule() tells
    // the outcome when it returns. The caller sets the current id.
    void loadModule(const QString &cid);
    void setCurrentLoadedCId(const QString &cid);
    void releaseCurrentModule();
    bool requestOriginalImageExif();
    QString currentCafFilePath() const;
    QString exifFileName() const;

    const Orvane::CalibrationModule *loadedModule() const;
    bool hasLoadedModule() const { return loadedModule() != nullptr; }
    QString currentLoadedCId() const;
    bool distortionPanelFlag() const;
    void setDistortionPanelFlag(bool flag);

    // The image the manager holds (a strong handle; null when none).
    COrvaneImageWrapperPtr currentImage() const;

    QByteArray serializeUnlocked() override;
    void deserialize(const QByteArray &state, bool flag = false, const QString &text = QString()) override;
    QString key() const override;

    // ---- names the distortion settings still use ----
    const Orvane::CalibrationModule *loadedCalibrationModule() const { return loadedModule(); }
    QString currentModuleId() const { return currentLoadedCId(); }
    bool imageSupported() const;
    void reloadModuleForCurrentImage() { restoreImageOwnExif(); }
    // The body and lens names the module file itself gives.
    static QPair<QString, QString> moduleIdText(const Orvane::CalibrationModule *module);
    // Reads "<id>.caf" of any folder; the name must be a module id. Replaces
    // the loaded module only when the file is a valid module.
    bool loadModuleFile(const QString &filePath);

    // Answers that callers' tests set in place of the dialogs and the list.
    void setOriginalImage(int original) { m_facts.original = original; }
    void setMatchingModuleIds(const QStringList &ids);
    void setImageSupported(bool supported) { m_facts.supported = supported ? 1 : 0; }
    void setOriginalExifRequestHandler(std::function<bool()> handler) { m_facts.originalRequest = std::move(handler); }
    void setModulesDialogHandler(std::function<int()> handler) { m_facts.dialog = std::move(handler); }

public slots:
    // 1 when a module id was chosen (also without a window), 0 otherwise.
    int showCalibrationModulesDialog();

signals:
    void detectedNewCafListVersion(QString oldVersion, QString newVersion);
    void arbitraryAvailableCalibrationModuleLoaded(bool loaded);

private slots:
    void onDownloadManagerFinished(const QString &downloadId);
    void onCalibrationModuleLoaded(Orvane::CalibrationModule *module);
    void onCheckNewCafDbVersionFinished();

private:
    pimpl &d();
    const pimpl *cd() const { return m_pimpl.get(); }
    void checkForNewCafList();
    // Resets the loader (signals blocked) and releases the loaded module.
    void dropLoadedModule();
    void resetImageState();
    void reopenImageState(const COrvaneImageWrapperPtr &image);
    // Ids a served list offered for download, checked against the hosts.
    bool isAcceptedListUrl(const QUrl &url) const;

    IProcessEngine *m_processEngine = nullptr;
    std::unique_ptr<pimpl> m_pimpl;

    struct Facts
    {
        int original = -1;  // -1: from the image's EXIF
        int supported = -1; // -1: from the module list
        bool hasMatching = false;
        QStringList matching;
        std::function<bool()> originalRequest;
        std::function<int()> dialog;
    } m_facts;
};

// The selection dialog (its modulesState classifies candidate ids).
#include "CafDialog.h"
