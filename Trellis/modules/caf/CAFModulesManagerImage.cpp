// The per-image half of the manager: matching the open image against the
// list, the camera's original file, loading and releasing the module, and
// the undo state.
#include "CAFModulesManager.h"
#include "CAFModulesManagerPrivate.h"

#include "IApplicationInterface.h"
#include "IProcessEngine.h"

#include "FileSelectionForExifDialog.h"
#include "MessageBox.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include "Log.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Exif.h>

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QVariant>

#include <vector>

namespace {

// Names of the two entries in the undo state. serializeUnlocked writes them and deserialize looks
// them up, so changing either string makes a state saved before read as if that entry were empty.
const char kExifFileNameKey[] = "image_exifFileName";
const char kCurrentLoadedCIdKey[] = "image_currentLoadedCId";

// Tried in this order for the camera's file beside a processed one.
const char *const kOriginalExtensions[] = {".DNG", ".CR2", ".NEF", ".TIFF", ".CRW", ".MRW", ".ARW", ".RAF",
                                           ".PEF", ".ORF", ".ORI", ".RW2", ".NRW", ".SRW", ".JPG", ".RWL"};

// A null EXIF and a missing value both come back as an empty string, so callers pass the result of
// loadExif straight in and test only the text.
QString exifText(const Orvane::Exif *exif, const char *key)
{
    if (!exif)
        return QString();
    const Orvane::Value value = exif->GetValue(key);
    return value.IsValid() ? QString::fromStdString(value.AsString()) : QString();
}

QString dictionaryText(const Orvane::Dictionary &info, const char *key)
{
    return QString::fromStdString(info.GetValueForKey(key).AsString());
}

// The application's host mode; 0 when there is no application or no mode yet.
int applicationModeOrZero(bool &hasApplication)
{
    IApplicationInterface *application = applicationInterface();
    // Set before the mode is asked for, so a mode call that throws still reports an application.
    // Callers can then tell "no application" from a mode of 0.
    hasApplication = application != nullptr;
    if (!application)
        return 0;
    try {
        return application->applicationMode();
    } catch (...) {
        return 0;
    }
}

} // namespace

COrvaneImageWrapperPtr CAFModulesManager::currentImage() const
{
    // The manager holds a weak pointer, so two calls in a row may give an image and then null.
    // Callers keep the returned handle for as long as they use the image.
    return m_pimpl ? m_pimpl->m_currentImage.toStrongRef() : COrvaneImageWrapperPtr();
}

void CAFModulesManager::setCurrentImage(bool imageOpen, const QWeakPointer<COrvaneImageWrapper> &image)
{
    pimpl &p = d();
    p.m_imageOpen = imageOpen;
    p.m_currentImage = image;
}

bool CAFModulesManager::imageOpen() const
{
    return m_pimpl && m_pimpl->m_imageOpen;
}

bool CAFModulesManager::moduleFound() const
{
    return m_pimpl && m_pimpl->m_moduleFound;
}

bool CAFModulesManager::imageSupported() const
{
    // A value set through setImageSupported wins over the list; at the initial -1 the result of
    // the last updateModuleFound counts.
    return m_facts.supported >= 0 ? m_facts.supported != 0 : moduleFound();
}

const Orvane::CalibrationModule *CAFModulesManager::loadedModule() const
{
    return m_pimpl ? m_pimpl->m_loadedModule : nullptr;
}

QString CAFModulesManager::currentLoadedCId() const
{
    return m_pimpl ? m_pimpl->m_currentLoadedCId : QString();
}

void CAFModulesManager::setCurrentLoadedCId(const QString &cid)
{
    d().m_currentLoadedCId = cid;
}

bool CAFModulesManager::distortionPanelFlag() const
{
    return m_pimpl && m_pimpl->m_distortionPanelFlag;
}

void CAFModulesManager::setDistortionPanelFlag(bool flag)
{
    d().m_distortionPanelFlag = flag;
}

QStringList CAFModulesManager::rawMatchingModuleIds() const
{
    const COrvaneImageWrapperPtr image = currentImage();
    if (!image)
        return {};
    const std::shared_ptr<Orvane::Exif> exif = image->exif();
    if (!exif)
        return {};
    std::vector<std::string> raw;
    // m_pimpl needs no check here: currentImage() gives null without it, and the method has
    // returned by then.
    m_pimpl->m_cafList.GetMatchingModules(*exif, raw);
    QStringList ids;
    for (const std::string &id : raw)
        ids << QString::fromStdString(id);
    return ids;
}

void CAFModulesManager::setMatchingModuleIds(const QStringList &ids)
{
    // An empty list removes the preset answer, so matchingModuleIds goes back to asking the module
    // list.
    m_facts.hasMatching = !ids.isEmpty();
    m_facts.matching = ids;
    m_facts.matching.removeDuplicates();
}

// Answers from the preset ids first, then from the ids kept for this image, and only then from the
// list. An empty result is not remembered, so the list is asked again at the next call.
// resetImageState empties the kept ids.
QStringList CAFModulesManager::matchingModuleIds()
{
    if (m_facts.hasMatching)
        return m_facts.matching;
    pimpl &p = d();
    if (!p.m_matchingModuleIds.isEmpty())
        return p.m_matchingModuleIds;
    const QStringList raw = rawMatchingModuleIds();
    for (const QString &id : raw) {
        // The raw id serves only to find the list entry; the entry's own "cid" text is what gets
        // checked and kept, and it may differ from the raw id.
        const QString cid = dictionaryText(p.m_cafList.GetModuleInfo(id.toStdString()), "cid");
        // A list entry whose id could escape the module folder is no candidate.
        if (!Orvane::CAFList::IsValidModuleId(cid.toStdString())) {
            ORVANE_NAMESPACE::logError(QStringLiteral("Refused calibration module id \"%1\"").arg(cid));
            continue;
        }
        p.m_matchingModuleIds << cid;
    }
    // Two raw ids can lead to the same "cid", and the selection dialog should get each candidate
    // once.
    p.m_matchingModuleIds.removeDuplicates();
    return p.m_matchingModuleIds;
}

// Needs a current image. The flag becomes true when the list has a match for the EXIF the image
// now holds and the engine's answer for the file path is not 9. Call it again after the EXIF
// changes, since moduleFound() just returns the stored flag.
void CAFModulesManager::updateModuleFound()
{
    const COrvaneImageWrapperPtr image = currentImage();
    ASSERT_X_RETURN(image, QStringLiteral("Bug!!!"));
    if (rawMatchingModuleIds().isEmpty()) {
        d().m_moduleFound = false;
        return;
    }
    d().m_moduleFound = Orvane::Engine::IsImageSupported(image->filePath().toStdString()) != 9;
}

// Prefers the names of the open image's own match: the first raw matching id that contains the
// module's number is normalized and looked up. If the id cannot be parsed, or no match contains
// the number, the module's own id is looked up instead.
QPair<QString, QString> CAFModulesManager::moduleCameraAndLens(const Orvane::CalibrationModule *module) const
{
    if (!module)
        return {};
    const std::string id = module->GetModuleID();
    unsigned number = 0;
    unsigned version = 0;
    char letters[100] = {};
    if (Orvane::CAFList::ParseCAFId(id, number, letters, version)) {
        const QString numberText = QString::number(number);
        for (const QString &raw : rawMatchingModuleIds()) {
            if (raw.contains(numberText))
                return cameraAndLensNames(QString::fromStdString(Orvane::CAFList::NormalizeCAFId(raw.toStdString())));
        }
    }
    return cameraAndLensNames(QString::fromStdString(id));
}

QPair<QString, QString> CAFModulesManager::cameraAndLensNames(const QString &cid) const
{
    if (cid.isEmpty() || !m_pimpl)
        return {};
    Orvane::Dictionary info;
    m_pimpl->m_moduleDatabase.GetModuleInfo(cid.toStdString(), info);
    // The space is added even when brand and body name are both empty, so the first text of this
    // pair is never empty. The early return above gives two empty texts.
    return {dictionaryText(info, Orvane::kModuleBodyBrand) + QLatin1Char(' ')
                    + dictionaryText(info, Orvane::kModuleBodyName),
            dictionaryText(info, Orvane::kModuleLensName)};
}

QString CAFModulesManager::moduleDescription(const QString &cid) const
{
    if (cid.isEmpty() || !m_pimpl)
        return QString();
    // The id is normalized here, while cameraAndLensNames looks up the id as given and leaves
    // normalizing to its caller.
    const std::string normalized = Orvane::CAFList::NormalizeCAFId(cid.toStdString());
    if (normalized.empty())
        return QString();
    Orvane::Dictionary info;
    m_pimpl->m_moduleDatabase.GetModuleInfo(normalized, info);
    return dictionaryText(info, Orvane::kModuleDescription);
}

QStringList CAFModulesManager::installedModuleIds()
{
    QStringList ids;
    // Cuts the four characters of ".caf", so "X.caf" becomes "X". This relies on
    // installedModuleFiles() returning names with that ending.
    for (const QString &name : installedModuleFiles())
        ids << name.chopped(4);
    return ids;
}

// With a file for the id in the folder, the list decides. With none, the answer is true if another
// installed module has the same module number, and false if there is no such module either.
bool CAFModulesManager::isProfileOutOfDate(const QString &cid) const
{
    if (cid.isEmpty()) {
        ASSERT_X(false, QStringLiteral("Module id shouldn't be empty!!!"));
        return false;
    }
    for (const QString &name : installedModuleFiles()) {
        if (name.startsWith(cid))
            return m_pimpl && m_pimpl->m_cafList.IsProfileOutOfDate(cid.toStdString());
    }
    return !preferredInstalledModuleId(cid, installedModuleIds()).isEmpty();
}

bool CAFModulesManager::isImageFromOwnSoftware(const COrvaneImageWrapper *image)
{
    if (!image)
        return false;
    const std::shared_ptr<Orvane::Exif> exif = image->exif();
    if (!exif)
        return false;
    return exifText(exif.get(), Orvane::Exif::kMetaDataSoftwareKey).contains(QLatin1String("orvane"), Qt::CaseInsensitive);
}

// A preset answer wins. Otherwise the EXIF must pass the camera check and its software entry must
// not contain "orvane" in any letter case. An image without EXIF is not an original.
bool CAFModulesManager::isOriginalImage() const
{
    if (m_facts.original >= 0)
        return m_facts.original != 0;
    const COrvaneImageWrapperPtr image = currentImage();
    if (!image) {
        ASSERT_X(false, QStringLiteral("Image should be valid!!!"));
        return false;
    }
    const std::shared_ptr<Orvane::Exif> exif = image->exif();
    if (!exif || !Orvane::CameraBody::IsOriginalFromCamera(*exif))
        return false;
    return !isImageFromOwnSoftware(image.data());
}

// Looks beside a processed file for the camera file it came from and gives the image that file's
// EXIF. For "IMG_0012-edited.jpg" the base is "IMG_0012", so "IMG_0012.DNG", "IMG_0012.CR2" and so
// on are sought. True means the image now carries the original's EXIF.
bool CAFModulesManager::findOriginalFileExif(const COrvaneImageWrapperPtr &image, const QString &filePath)
{
    if (!image)
        return false;
    const QFileInfo info(filePath);
    const QString fileName = info.fileName();
    if (!fileName.contains(QLatin1Char('.')) || !fileName.contains(QLatin1Char('-')))
        return false;
    const QString stem = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
    // Cuts at the last dash: "A-1-2.jpg" gives "A-1". The name test above also accepts a dash that
    // stands only in the extension; then the whole stem is the base.
    const int dash = stem.lastIndexOf(QLatin1Char('-'));
    const QString base = dash >= 0 ? stem.left(dash) : stem;

    if (!info.isFile())
        return false;
    const std::shared_ptr<Orvane::Exif> own = COrvaneImageWrapper::loadExif(info.absoluteFilePath());
    // Read from the file on disk, not from the image, whose EXIF may already come from another
    // file. If there is no date, a candidate counts as soon as its EXIF can be read.
    const QString date = exifText(own.get(), Orvane::Exif::kMetaDataDateTimeOriginalKey);

    // The extensions in their order, each matched without regard to case
    // against the folder's listing (camera files are often lower case).
    const QDir folder(info.path());
    const QStringList entries = folder.entryList(QDir::Files | QDir::NoDotAndDotDot);
    QStringList matches;
    for (const char *extension : kOriginalExtensions) {
        const QString wanted = base + QLatin1String(extension);
        for (const QString &entry : entries) {
            if (entry.compare(wanted, Qt::CaseInsensitive) != 0)
                continue;
            const QString candidate = folder.filePath(entry);
            const std::shared_ptr<Orvane::Exif> exif = COrvaneImageWrapper::loadExif(candidate);
            if (!exif)
                continue;
            if (date.isEmpty() || exifText(exif.get(), Orvane::Exif::kMetaDataDateTimeOriginalKey) == date)
                matches << candidate;
        }
    }
    // Exactly one candidate must remain. If a DNG and a JPG of the same name both carry the date,
    // the choice would be a guess, so the image is left as it was.
    if (matches.size() != 1 || !image->loadExifFromFile(matches.first()))
        return false;
    // The test runs on the EXIF the image has just taken. If it does not come from a camera
    // original, setExif() below puts the image's own EXIF back before the method reports failure.
    const std::shared_ptr<Orvane::Exif> taken = image->exif();
    if (taken && Orvane::CameraBody::IsOriginalFromCamera(*taken) && !isImageFromOwnSoftware(image.data()))
        return true;
    image->setExif();
    return false;
}

void CAFModulesManager::dropLoadedModule()
{
    pimpl &p = d();
    // Signals stay blocked during the reset so that it cannot report a module while the current
    // one is being dropped. The former blocking state is put back, not simply switched off.
    const bool blocked = p.m_loader.blockSignals(true);
    p.m_loader.reset();
    p.m_loader.blockSignals(blocked);
    // Gives back the one reference the manager holds. Clearing the pointer makes a second call
    // harmless. The process engine is not told here; releaseCurrentModule does that first.
    if (p.m_loadedModule) {
        p.m_loadedModule->Release();
        p.m_loadedModule = nullptr;
    }
}

void CAFModulesManager::resetImageState()
{
    dropLoadedModule();
    pimpl &p = d();
    p.m_moduleFound = false;
    p.m_imageOpen = false;
    p.m_currentImage.clear();
    p.m_matchingModuleIds.clear();
    p.m_distortionPanelFlag = false;
    p.m_currentLoadedCId = QString();
}

// The order matters: applying a pending list replacement resets the per-image state, current image
// included, so the image is set again afterwards, and the match is made last against the list then
// open. The loaded module and its id are gone after this call.
void CAFModulesManager::reopenImageState(const COrvaneImageWrapperPtr &image)
{
    applyPendingCafListReplacement();
    pimpl &p = d();
    p.m_imageOpen = true;
    p.m_currentImage = image.toWeakRef();
    updateModuleFound();
}

void CAFModulesManager::restoreImageOwnExif()
{
    bool hasApplication = false;
    const int mode = applicationModeOrZero(hasApplication);
    if (!hasApplication) {
        ASSERT(false);
        return;
    }
    const COrvaneImageWrapperPtr image = currentImage();
    // In mode 2 the image keeps the EXIF it has. A mode call that threw counts as 0 and goes on.
    if (mode == 2 || !image)
        return;
    // When the image's own EXIF is back, matches found with the former EXIF no longer hold, so the
    // whole image state is built anew.
    if (image->setExif())
        reopenImageState(image);
}

void CAFModulesManager::loadModule(const QString &cid)
{
    d().m_loader.load(currentImage(), cid);
}

void CAFModulesManager::releaseCurrentModule()
{
    // Without a process engine nothing is released, and the module and its id stay as they are.
    if (!m_processEngine)
        return;
    // The engine lets go of the module before the manager's reference is released; the other way
    // round it could be left with a pointer to a deleted module.
    m_processEngine->setCalibrationModule(nullptr);
    dropLoadedModule();
    pimpl &p = d();
    p.m_distortionPanelFlag = false;
    p.m_currentLoadedCId = QString();
}

// Gives a path only for a file that exists; no current id, a refused id and a missing file all
// give an empty string.
QString CAFModulesManager::currentCafFilePath() const
{
    const QString cid = currentLoadedCId();
    if (cid.isEmpty())
        return QString();
    const QString path = moduleFilePath(cid);
    return !path.isEmpty() && QFile::exists(path) ? path : QString();
}

QString CAFModulesManager::exifFileName() const
{
    const COrvaneImageWrapperPtr image = currentImage();
    return image ? image->filePath() : QString();
}

QByteArray CAFModulesManager::serializeUnlocked()
{
    const COrvaneImageWrapperPtr image = currentImage();
    if (!image)
        return QByteArray();
    // A QMap<QString, QVariant> as Qt 5.7 streams it: the count, then the
    // entries in descending key order (later Qt writes them ascending).
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_7);
    // Written by hand because streaming a QMap would use the order of the Qt in use.
    // "image_exifFileName" sorts after "image_currentLoadedCId", so it comes first here. The count
    // of 2 must match the number of pairs written. Reading into a QMap works with either order.
    stream << qint32(2) << QString::fromLatin1(kExifFileNameKey) << QVariant(image->filePath())
           << QString::fromLatin1(kCurrentLoadedCIdKey) << QVariant(currentLoadedCId());
    return bytes;
}

// Restores the EXIF source first and the module second, because reopenImageState drops the loaded
// module and its id. Loading the module first would lose it again.
void CAFModulesManager::deserialize(const QByteArray &bytes, bool, const QString &)
{
    QMap<QString, QVariant> state;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_7);
    stream >> state;
    // Empty or cut-off bytes leave the stream in an error state. Clearing the map discards
    // half-read entries, so the image goes back to its own EXIF and the module is released.
    if (stream.status() != QDataStream::Ok)
        state.clear();
    const QString exifFile = state.value(QLatin1String(kExifFileNameKey)).toString();
    COrvaneImageWrapperPtr image = currentImage();
    if (exifFile.isEmpty()) {
        bool hasApplication = false;
        const int mode = applicationModeOrZero(hasApplication);
        if (!hasApplication)
            ASSERT(false);
        else if (mode != 2) {
            if (!image)
                ASSERT(false);
            else if (image->setExif())
                reopenImageState(image);
        }
    } else if (image && image->loadExifFromFile(exifFile)) {
        reopenImageState(image);
    }

    const QString cid = state.value(QLatin1String(kCurrentLoadedCIdKey)).toString();
    if (cid.isEmpty()) {
        releaseCurrentModule();
        return;
    }
    image = currentImage();
    // After a reopen above, the current id is empty and the module is loaded again. The shortcut
    // for an equal id therefore applies when the EXIF step changed nothing.
    if (!image || cid == currentLoadedCId())
        return;
    if (moduleFilePath(cid).isEmpty()) {
        ORVANE_NAMESPACE::logError(QStringLiteral("Refused calibration module id \"%1\"").arg(cid));
        return;
    }
    loadModule(cid);
    // The id is recorded only when a module is there, and the signal comes last so that receivers
    // find both the module and its id.
    if (loadedModule()) {
        setCurrentLoadedCId(cid);
        emit arbitraryAvailableCalibrationModuleLoaded(true);
    }
}

// ---- names the distortion settings still use ----

QPair<QString, QString> CAFModulesManager::moduleIdText(const Orvane::CalibrationModule *module)
{
    if (!module)
        return {};
    return {QString::fromStdString(module->GetBodyModel()), QString::fromStdString(module->GetLensModel())};
}

bool CAFModulesManager::loadModuleFile(const QString &filePath)
{
    const QFileInfo info(filePath);
    if (!Orvane::CAFList::IsValidModuleId(info.completeBaseName().toStdString()))
        return false;
    // The new module is loaded on its own first. If that fails, its reference is given back and
    // the module in use stays untouched.
    auto *module = new Orvane::CalibrationModule(QFile::encodeName(info.absoluteFilePath()).constData());
    if (!module->Load()) {
        module->Release();
        return false;
    }
    onCalibrationModuleLoaded(module);
    // The id is taken from the module itself, not from the file name.
    setCurrentLoadedCId(QString::fromStdString(module->GetModuleID()));
    return true;
}

// ---- choosing the module ----

bool CAFModulesManager::requestOriginalImageExif()
{
    // An original image passes at once. Otherwise each pass lets the user pick a file, until one
    // is accepted, the choice is cancelled or the image is gone.
    bool result = isOriginalImage();
    while (!result) {
        // The image may go while a dialog is up: check at each pass.
        const COrvaneImageWrapperPtr image = currentImage();
        if (!image)
            return false;
        if (m_facts.originalRequest) {
            if (!m_facts.originalRequest())
                return false;
        } else {
            IApplicationInterface *application = applicationInterface();
            CFileSelectionForExifDialog dialog(application ? application->mainWindow() : nullptr, image);
            if (dialog.exec() != QDialog::Accepted)
                return false;
        }
        // Being a camera original is not enough: the list must also match the new EXIF, and
        // updateModuleFound must get a positive answer from the engine.
        if (isOriginalImage() && !rawMatchingModuleIds().isEmpty()) {
            updateModuleFound();
            result = moduleFound();
            if (result)
                return true;
        }
        // A preset answer cannot change from one pass to the next, so without this return a preset
        // of 0 would keep the loop running.
        if (m_facts.original >= 0)
            return isOriginalImage();
        // Undoes the EXIF taken from the rejected file before the user is asked again.
        restoreImageOwnExif();
        CMessageBox::warning(QApplication::activeWindow(), QCoreApplication::translate("QObject", "File does not contain any valid EXIF data"),
                             165);
    }
    return true;
}

int CAFModulesManager::showCalibrationModulesDialog()
{
    if (m_facts.dialog) {
        const Orvane::CalibrationModule *before = loadedModule();
        const int result = m_facts.dialog();
        // The handler may have loaded a module itself. Comparing with the pointer from before the
        // call avoids announcing a module that was already there.
        if (loadedModule() && loadedModule() != before)
            emit arbitraryAvailableCalibrationModuleLoaded(true);
        return result;
    }
    if (!currentImage())
        return 0;
    IApplicationInterface *application = applicationInterface();
    QString chosen;
    int result = 0;
    {
        // The inner block destroys the dialog before any module is loaded. The dialog writes the
        // choice through the pointer to chosen, and that text, not the result code, decides below
        // whether to load.
        CCafDialog dialog(matchingModuleIds(), &chosen, application ? application->mainWindow() : nullptr);
        result = dialog.exec();
    }
    if (chosen.isEmpty())
        return result;
    // The chosen id is exchanged for the highest installed one with the same module number. If
    // none is installed, nothing is loaded and the dialog's result is still returned.
    const QString preferred = preferredInstalledModuleId(chosen, installedModuleIds());
    // The image is asked for again because it may have been closed while the dialog ran. A module
    // that is already current is not loaded twice.
    if (currentImage() && !preferred.isEmpty() && preferred != currentLoadedCId()) {
        loadModule(preferred);
        if (loadedModule()) {
            setCurrentLoadedCId(preferred);
            emit arbitraryAvailableCalibrationModuleLoaded(true);
        }
    }
    return result;
}
