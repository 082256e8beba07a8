/*
 * Keeps the calibration module files (.caf) in the module folder and opens the list database that
 * describes them. init() builds the private object, fills the folder from older installations and
 * from embedded resources, opens the list and then starts the check for a newer one. The loaded
 * module, the list and the transfer objects live in that private object, which d() also creates on
 * demand when no list has been opened. The file helpers depend only on the folder path, so they
 * work without it.
 */
#include "CAFModulesManager.h"
#include "CAFModulesManagerPrivate.h"

#include "CUndoController.h"
#include "IProcessEngine.h"
#include "Log.h"
#include "Settings.h"
#include "SharedUtils.h"
#include "storageLocation.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <tuple>

using ORVANE_NAMESPACE::CStorageLocation;

const char *const CAFModulesManager::kLastCheckKey = "CafListLastCheckUpdateTime";
const char *const CAFModulesManager::kReplaceRequestKey = "CafRequestToReplaceDb";
const char *const CAFModulesManager::kModuleHostKey = "CAF/CafModuleHost";
const char *const CAFModulesManager::kDownloadHostKey = "CAF/CafDownloadHost";

namespace {

const char kStateKey[] = "CAFModulesManager_ID";
const char kDownloadedListFileName[] = "TmpCAFList.db";
const char *const kEmbeddedModules[] = {"C36841a_000.caf", "C35830a_001.caf"};

// The other fields mean something only when valid is true.
struct ParsedId
{
    bool valid = false;
    unsigned number = 0;
    QString letters;
    unsigned version = 0;
};

ParsedId parseId(const QString &cid)
{
    ParsedId parsed;
    // The parser is not told the size of this buffer. It starts zeroed and its last byte is forced
    // to zero afterwards, so the conversion to QString stays within the array.
    char letters[100] = {};
    parsed.valid = Orvane::CAFList::ParseCAFId(cid.toStdString(), parsed.number, letters, parsed.version);
    letters[sizeof letters - 1] = '\0';
    parsed.letters = QString::fromLatin1(letters);
    return parsed;
}

} // namespace

CAFModulesManager::pimpl::pimpl()
    : m_downloadManager(new CDowloadManager)
{
}

CAFModulesManager::pimpl::~pimpl()
{
    // Deletion waits for the event loop, so the private object may go away while the manager is
    // still delivering a signal.
    m_downloadManager->deleteLater();
    // The engine's renderers keep their own reference to the module.
    if (m_loadedModule)
        m_loadedModule->Release();
}

CAFModulesManager::CAFModulesManager()
{
    CUndoController::instance().registerObject(this);
}

CAFModulesManager::~CAFModulesManager() = default;

CAFModulesManager::pimpl &CAFModulesManager::d()
{
    // The per-image state can be used before the list is open (the list
    // then matches nothing).
    if (!m_pimpl) {
        m_pimpl.reset(new pimpl);
        // Only the module loader is connected here. The handlers for the list check and the
        // download are connected in init(), which replaces this object with a fully connected one.
        connect(&m_pimpl->m_loader, &CalibrationModuleLoader::loaded, this, &CAFModulesManager::onCalibrationModuleLoaded);
    }
    return *m_pimpl;
}

// A non-empty result ends with a slash, so callers append file names directly. An empty path stays
// empty, since adding a slash would turn it into the root folder.
QString CAFModulesManager::modulesFolder()
{
    QString folder = CStorageLocation::cafDataPath();
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString CAFModulesManager::cafListFilePath()
{
    return CStorageLocation::cafListFilePath();
}

QString CAFModulesManager::downloadedCafListFilePath()
{
    return modulesFolder() + QLatin1String(kDownloadedListFileName);
}

QString CAFModulesManager::moduleFilePath(const QString &cid)
{
    // Ids come from a downloaded list and from undo states: only the strict
    // syntax (no separators, no dots) becomes a file name.
    if (!Orvane::CAFList::IsValidModuleId(cid.toStdString()))
        return QString();
    return modulesFolder() + cid + QStringLiteral(".caf");
}

bool CAFModulesManager::isCafListLoaded() const
{
    // Tests the pointer instead of calling d(), so asking does not create the private object.
    return m_pimpl && m_pimpl->m_cafList.IsLoaded();
}

QString CAFModulesManager::cafListVersion() const
{
    return m_pimpl ? QString::fromStdString(m_pimpl->m_cafList.GetVersion()) : QString();
}

void CAFModulesManager::init()
{
    std::unique_ptr<pimpl> fresh(new pimpl);
    connect(&fresh->m_loader, &CalibrationModuleLoader::loaded, this, &CAFModulesManager::onCalibrationModuleLoaded);
    connect(&fresh->m_soapTransport, &CSoapTransport::responseReady, this,
            &CAFModulesManager::onCheckNewCafDbVersionFinished);
    connect(fresh->m_downloadManager, &CDowloadManager::downloaded, this, &CAFModulesManager::onDownloadManagerFinished);
    m_pimpl = std::move(fresh);

    if (ORVANE_NAMESPACE::isFirstLaunch()) {
        const QString lumora = CStorageLocation::cafDataPathOfLumoraLatestVersion();
        if (!lumora.isEmpty() && QFileInfo(lumora).isDir()) {
            ORVANE_NAMESPACE::logInfo(QStringLiteral("Attempts to copy CAFs from latest version of Lumora (%1)").arg(lumora));
            addCafModules(lumora);
        }
        const QString lineavo2 = CStorageLocation::cafDataPathOfLineavo2();
        if (!lineavo2.isEmpty() && QFileInfo(lineavo2).isDir()) {
            ORVANE_NAMESPACE::logInfo(QStringLiteral("Attempts to copy CAFs from Lineavo 2 (%1)").arg(lineavo2));
            addCafModules(lineavo2);
        }
    }

    const QString folder = modulesFolder();
    const bool folderReady = QFileInfo(folder).isDir() || ORVANE_NAMESPACE::makePrivateFolder(folder);
    // An existing list is left alone; the embedded copy only fills a gap. If that copy fails,
    // init() ends early with the private object in place but no list open.
    if (!QFileInfo::exists(cafListFilePath())) {
        if (!folderReady || !QFile::copy(QStringLiteral(":/caf/") + QFileInfo(cafListFilePath()).fileName(), cafListFilePath()))
            return;
    }
    if (folderReady) {
        // QFile::copy() never overwrites, so on later launches these copies fail harmlessly and
        // files already installed, including those brought over above, are kept.
        for (const char *name : kEmbeddedModules)
            QFile::copy(QStringLiteral(":/caf/") + QLatin1String(name), folder + QLatin1String(name));
    }

    // The replacement has to happen before the list is opened below, so that both readers get the
    // new file.
    if (ORVANE_NAMESPACE::CSettings().value(QLatin1String(kReplaceRequestKey)).toString() == QLatin1String("true"))
        replaceCafListDb();

    const QByteArray listPath = QFile::encodeName(cafListFilePath());
    m_pimpl->m_cafList.LoadDB(listPath.constData());
    if (!m_pimpl->m_moduleDatabase.Load(listPath.constData()))
        return;
    m_pimpl->m_databaseLoaded = true;
    checkForNewCafList();
}

// Destroying the private object also releases the loaded module. A later d() starts again with an
// empty list.
void CAFModulesManager::unloadCafList()
{
    if (!m_pimpl)
        return;
    m_pimpl->m_cafList.UnloadDB();
    m_pimpl.reset();
}

bool CAFModulesManager::addCafModules(const QString &folderPathSrc)
{
    const QDir source(folderPathSrc);
    bool result = true;
    const QStringList names = source.entryList({QStringLiteral("*.caf")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    // The copy stands to the left of &&, so one failure does not stop the others. A file that
    // already exists in the module folder counts as a failure.
    for (const QString &name : names)
        result = QFile::copy(source.filePath(name), modulesFolder() + name) && result;
    return result;
}

// A name with a separator differs from its own fileName(): "a/b.caf" gives "b.caf". The names "."
// and ".." pass that comparison and are therefore tested separately.
bool CAFModulesManager::addCafModule(const QString &filePathSrc, const QString &newFileName)
{
    // A bare file name only: nothing is written outside the module folder.
    if (newFileName.isEmpty() || QFileInfo(newFileName).fileName() != newFileName || newFileName == QLatin1String("..")
        || newFileName == QLatin1String(".")) {
        ORVANE_NAMESPACE::logError(QStringLiteral("Refused calibration module file name \"%1\"").arg(newFileName));
        return false;
    }
    return QFile::copy(filePathSrc, modulesFolder() + newFileName);
}

bool CAFModulesManager::removeCafModules()
{
    bool result = true;
    for (const QString &name : installedModuleFiles()) {
        QFile file(modulesFolder() + name);
        // Some platforms refuse to delete a read-only file, so write permission is given first.
        file.setPermissions(QFileDevice::ReadUser | QFileDevice::WriteUser);
        result = file.remove() && result;
    }
    return result;
}

// False covers a malformed id, a missing file and a failed deletion; of these, only the malformed
// id is logged here.
bool CAFModulesManager::removeCafFile(const QString &cid)
{
    const QString path = moduleFilePath(cid);
    if (path.isEmpty()) {
        ORVANE_NAMESPACE::logError(QStringLiteral("Refused to delete the calibration module \"%1\"").arg(cid));
        return false;
    }
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.remove();
}

QStringList CAFModulesManager::installedModuleFiles()
{
    return QDir(modulesFolder()).entryList({QStringLiteral("*.caf")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
}

// Only ids with the same number compete. Letters are compared before the version, so ("b", 0)
// beats ("a", 5), and of two equal candidates the first is kept. The result is empty when nothing
// matches.
QString CAFModulesManager::preferredInstalledModuleId(const QString &cid, const QStringList &installedIds)
{
    // The highest (letters, version) wins whatever the order of the listing.
    const ParsedId wanted = parseId(cid);
    if (!wanted.valid)
        return QString();
    QString result;
    ParsedId best;
    for (const QString &candidate : installedIds) {
        const ParsedId parsed = parseId(candidate);
        if (!parsed.valid || parsed.number != wanted.number)
            continue;
        // The empty result marks the first match. Without that test, a candidate with no letters
        // and version 0 would equal the initial best and never be chosen.
        if (result.isEmpty()
            || std::make_tuple(best.letters, best.version) < std::make_tuple(parsed.letters, parsed.version)) {
            result = candidate;
            best = parsed;
        }
    }
    return result;
}

// Takes over the reference that comes with the module and releases the previous one. When the same
// pointer arrives again nothing is released, and null leaves no module loaded and clears the found
// flag.
void CAFModulesManager::onCalibrationModuleLoaded(Orvane::CalibrationModule *module)
{
    pimpl &p = d();
    if (p.m_loadedModule && p.m_loadedModule != module)
        p.m_loadedModule->Release();
    p.m_loadedModule = module;
    if (!module)
        p.m_moduleFound = false;
}

QString CAFModulesManager::key() const
{
    return QLatin1String(kStateKey);
}
