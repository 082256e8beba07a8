#include "CustomUndoCommands.h"

#include "IProcessEngine.h"
#include "Log.h"
#include "storageLocation.h"

#include <OrvaneFramework/Calibration.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace {

CTimedCustomUndoCommnd::Clock &stepClock()
{
    static CTimedCustomUndoCommnd::Clock s_clock;
    return s_clock;
}

QDateTime now()
{
    return stepClock() ? stepClock()() : QDateTime::currentDateTime();
}

// The backups of deleted modules: a private folder (mode 0700, a fresh
// name), so no other user can plant or read a file there. Removed at exit.
QTemporaryDir *backupFolder()
{
    static std::unique_ptr<QTemporaryDir> s_folder;
    if (!s_folder || !s_folder->isValid()) {
        // Empty when TMPDIR names no folder; a template without it would land in "/".
        const QString temp = QDir::tempPath();
        if (temp.isEmpty())
            return nullptr;
        s_folder = std::make_unique<QTemporaryDir>(temp + QStringLiteral("/lnvo3-caf-backup-XXXXXX"));
    }
    return s_folder->isValid() ? s_folder.get() : nullptr;
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray();
    return hash.result();
}

// True when path names an entry directly inside folder, after resolving links.
bool isInsideFolder(const QString &path, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QFileInfo file(path);
    const QString canonicalFile = file.canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalFile.isEmpty())
        return false;
    return QFileInfo(canonicalFile).absolutePath() == canonicalFolder;
}

const QString kModuleSuffix = QStringLiteral(".caf");

// The step's two states give the same picture: the engine's part of them
// (its corrections, points and rotation) is the same edit, whatever the
// modules' bookkeeping beside it.
bool leavesTheEditAsItWas(const CUndoCommand &step)
{
    IProcessEngine *engine = step.processEngine();
    if (!engine)
        return false;
    const QString key = engine->key();
    const auto before = step.previousState().constFind(key);
    const auto after = step.currentState().constFind(key);
    if (before == step.previousState().cend() || after == step.currentState().cend())
        return false;
    return engine->isSameEditInStates(before.value(), after.value());
}

} // namespace

// ---- timed steps ----

CTimedCustomUndoCommnd::CTimedCustomUndoCommnd(const QString &text, const CCEDualString &key)
    : CUndoCommand(text), m_timeStamp(now()), m_key(key)
{
}

bool CTimedCustomUndoCommnd::mergeWith(const QUndoCommand *other)
{
    const auto *timed = dynamic_cast<const CTimedCustomUndoCommnd *>(other);
    if (!timed || timed->m_key.toQString() != m_key.toQString())
        return false;
    // A newer step stamped earlier (the clock went back) still joins.
    if (m_timeStamp.msecsTo(timed->m_timeStamp) >= kMergeWindowMs)
        return false;
    copyCurrentState(timed);
    // Taken back to where the step began: the stack drops the step.
    setObsolete(leavesTheEditAsItWas(*this));
    return true;
}

QDateTime CTimedCustomUndoCommnd::timeStamp() const
{
    return m_timeStamp;
}

void CTimedCustomUndoCommnd::setClock(Clock clock)
{
    stepClock() = std::move(clock);
}

CSliderCustomUndoCommnd::CSliderCustomUndoCommnd(const QString &text, const CCEDualString &key)
    : CTimedCustomUndoCommnd(text, key)
{
}

int CSliderCustomUndoCommnd::id() const
{
    return kId;
}

// ---- keyboard moves ----

CGraphicsItemPosChangedByKeyEventCustomUndoCommand::CGraphicsItemPosChangedByKeyEventCustomUndoCommand(
    const QString &text, const QGraphicsItem *item)
    : CUndoCommand(text), m_item(item)
{
}

int CGraphicsItemPosChangedByKeyEventCustomUndoCommand::id() const
{
    return kId;
}

bool CGraphicsItemPosChangedByKeyEventCustomUndoCommand::mergeWith(const QUndoCommand *other)
{
    const auto *move = dynamic_cast<const CGraphicsItemPosChangedByKeyEventCustomUndoCommand *>(other);
    if (move && move->m_item == m_item) {
        copyCurrentState(move);
        return true;
    }
    return CUndoCommand::mergeWith(other);
}

// ---- calibration-module deletion ----

CCafDeleteUndoCommand::CCafDeleteUndoCommand(const QString &text, const QString &moduleId)
    : CUndoCommand(text), m_moduleId(moduleId)
{
    if (!makeBackup()) {
        ASSERT(false);
        m_modulePath.clear();
        m_backupPath.clear();
    }
}

bool CCafDeleteUndoCommand::isValidModuleIdentifier(const QString &moduleId)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    return allowed.match(moduleId).hasMatch() && !moduleId.contains(QLatin1String(".."));
}

bool CCafDeleteUndoCommand::makeBackup()
{
    // The file names the module lists give: stricter than a plain file name.
    if (!isValidModuleIdentifier(m_moduleId) || !Orvane::CAFList::IsValidModuleId(m_moduleId.toStdString()))
        return false;
    const QString folder = ORVANE_NAMESPACE::CStorageLocation::cafDataPath();
    if (folder.isEmpty())
        return false;
    const QString fileName = m_moduleId + kModuleSuffix;
    m_modulePath = QDir(folder).filePath(fileName);
    if (!isInsideFolder(m_modulePath, folder) || !QFileInfo(m_modulePath).isFile())
        return false;
    QTemporaryDir *backups = backupFolder();
    if (!backups)
        return false;
    m_backupPath = QDir(backups->path()).filePath(fileName);
    QFile::remove(m_backupPath);
    if (!QFile::copy(m_modulePath, m_backupPath))
        return false;
    m_backupHash = fileHash(m_backupPath);
    return !m_backupHash.isEmpty();
}

void CCafDeleteUndoCommand::undo()
{
    if (hasBackup()) {
        // Only the bytes that were backed up go back.
        if (fileHash(m_backupPath) != m_backupHash) {
            ORVANE_NAMESPACE::logError(
                QStringLiteral("The backup of the calibration module %1 was changed; not restored").arg(m_moduleId));
        } else {
            QFile::remove(m_modulePath);
            if (!QFile::copy(m_backupPath, m_modulePath))
                ORVANE_NAMESPACE::logError(
                    QStringLiteral("The calibration module %1 could not be restored").arg(m_moduleId));
        }
    }
    CUndoCommand::undo();
}

void CCafDeleteUndoCommand::redo()
{
    // Unlike the snapshot restore, the removal also runs on the push's redo:
    // pushing the step deletes the module.
    if (hasBackup())
        QFile::remove(m_modulePath);
    CUndoCommand::redo();
}

int CCafDeleteUndoCommand::id() const
{
    return kId;
}

bool CCafDeleteUndoCommand::mergeWith(const QUndoCommand *other)
{
    const auto *deletion = dynamic_cast<const CCafDeleteUndoCommand *>(other);
    if (deletion && deletion->m_moduleId == m_moduleId) {
        copyCurrentState(deletion);
        return true;
    }
    return CUndoCommand::mergeWith(other);
}

bool CCafDeleteUndoCommand::hasBackup() const
{
    return !m_modulePath.isEmpty() && !m_backupPath.isEmpty();
}

// ---- tilt-shift ----

TiltShiftUndoCommand::TiltShiftUndoCommand(const QString &text) : CUndoCommand(text) {}

int TiltShiftUndoCommand::id() const
{
    return kId;
}
