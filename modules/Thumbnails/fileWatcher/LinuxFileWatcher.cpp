#include "LinuxFileWatcher.h"

#include "DelayedCall.h"
#include "Log.h"
#include "FilePathKey.h"

#include <QtCore/QDir>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <cerrno>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

struct EntryState
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 bornNs = -1; // -1: the file system gives no birth time
    bool isDir = false;
};

qint64 nanoseconds(const struct statx_timestamp &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The same file, not only the same inode number: a removed file's number is
// often handed at once to the next file created. A rename keeps the device,
// inode, size, modification and birth times; its change time moves.
bool sameFile(const EntryState &a, const EntryState &b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs &&
           (a.bornNs < 0 || b.bornNs < 0 || a.bornNs == b.bornNs);
}

using Snapshot = QHash<QString, EntryState>; // by name

bool statPath(const QString &path, EntryState *state)
{
    struct statx st;
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
                &st) != 0)
        return false;
    state->device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
    state->inode = quint64(st.stx_ino);
    state->size = qint64(st.stx_size);
    state->modifiedNs = nanoseconds(st.stx_mtime);
    state->bornNs = (st.stx_mask & STATX_BTIME) ? nanoseconds(st.stx_btime) : -1;
    state->isDir = S_ISDIR(st.stx_mode);
    return true;
}

Snapshot readSnapshot(const QString &dirPath)
{
    Snapshot snapshot;
    const QStringList names =
        QDir(dirPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        EntryState state;
        if (statPath(dirPath + QLatin1Char('/') + name, &state))
            snapshot.insert(name, state);
    }
    return snapshot;
}

QString parentOf(const QString &normalized)
{
    const int slash = normalized.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : normalized.left(slash);
}

} // namespace

class CLinuxFileWatcherPrivate
{
public:
    struct Dir
    {
        int count = 0;
        quint64 inode = 0;
        Snapshot snapshot;
    };

    explicit CLinuxFileWatcherPrivate(CLinuxFileWatcher *q) : q(q), fs(q)
    {
        // Qt reads as many bytes as the descriptor reports, on a descriptor
        // opened blocking: an activation delivered after the events were
        // taken (a nested event loop run from another notifier's activation
        // reads them first) reads zero bytes, which blocks until the next
        // change in a watched folder. Non-blocking, that read returns at once.
        for (QSocketNotifier *notifier : fs.findChildren<QSocketNotifier *>()) {
            const int fd = int(notifier->socket());
            const int flags = ::fcntl(fd, F_GETFL);
            if (flags == -1 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1)
                ORVANE_NAMESPACE::logLine('W', QStringLiteral("folder watcher: its descriptor stays blocking"));
        }
        moveFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (moveFd < 0)
            ORVANE_NAMESPACE::logLine('W', QStringLiteral("folder watcher: renames are told from file identities"));
        timer.setSingleShot(true);
        timer.setInterval(CLinuxFileWatcher::kLatencyMs);
        QObject::connect(&timer, &QTimer::timeout, q, [this] { processPending(); });
        QObject::connect(&fs, &QFileSystemWatcher::directoryChanged, q, [this](const QString &path) {
            dirtyDirs.insert(CLinuxFileWatcher::normalizedPath(path));
            arm();
        });
        QObject::connect(&fs, &QFileSystemWatcher::fileChanged, q, [this](const QString &path) {
            dirtyFiles.insert(CLinuxFileWatcher::normalizedPath(path));
            arm();
        });
    }

    ~CLinuxFileWatcherPrivate()
    {
        if (moveFd >= 0)
            ::close(moveFd);
    }

    // Not restarted by later changes, so a steady stream still reports once a second.
    void arm()
    {
        if (!timer.isActive())
            timer.start();
    }

    void watch(const QString &path)
    {
        if (fs.files().contains(path) || fs.directories().contains(path))
            return;
        if (!fs.addPath(path) && !refused.contains(path)) {
            refused.insert(path);
            ORVANE_NAMESPACE::logLine('W', QStringLiteral("folder watcher: the system refuses to watch %1; "
                                                          "its changes go unreported")
                                               .arg(path));
        }
    }
    void unwatch(const QString &path)
    {
        fs.removePath(path);
        refused.remove(path);
    }
    void watchFiles(const QString &dirPath, const Snapshot &snapshot)
    {
        for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
            if (!it->isDir)
                watch(dirPath + QLatin1Char('/') + it.key());
        }
    }
    void unwatchFiles(const QString &dirPath, const Snapshot &snapshot)
    {
        QStringList paths;
        for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
            if (!it->isDir)
                paths.append(dirPath + QLatin1Char('/') + it.key());
        }
        if (!paths.isEmpty())
            fs.removePaths(paths);
        for (const QString &path : paths)
            refused.remove(path);
    }
    void addParent(const QString &parent)
    {
        if (parent.isEmpty())
            return;
        if (parents[parent]++ == 0)
            watch(parent);
    }
    void releaseParent(const QString &parent)
    {
        auto it = parents.find(parent);
        if (it == parents.end())
            return;
        if (--*it <= 0) {
            parents.erase(it);
            if (!dirs.contains(parent))
                unwatch(parent);
        }
    }
    // The kernel's own account of the renames in a watched folder, read at
    // each batch (no notifier: the folder's changes already start one).
    void watchMoves(const QString &key)
    {
        if (moveFd < 0 || moveWatches.contains(key))
            return;
        const int wd =
            ::inotify_add_watch(moveFd, QFile::encodeName(key).constData(), IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR);
        if (wd < 0) {
            movesUnknown.insert(key);
            return;
        }
        moveWatches.insert(key, wd);
        moveFolders.insert(wd, key);
    }
    void unwatchMoves(const QString &key)
    {
        movesUnknown.remove(key);
        const auto it = moveWatches.find(key);
        if (it == moveWatches.end())
            return;
        ::inotify_rm_watch(moveFd, *it);
        moveFolders.remove(*it);
        moveWatches.erase(it);
    }
    // Appends to `moves` each moved-from and moved-to pair of one cookie read
    // since the last call; a half read last time is matched this time.
    void readMoves()
    {
        if (moveFd < 0)
            return;
        QHash<quint32, QString> halves;
        alignas(struct inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(moveFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            for (const char *p = buffer; p < buffer + n;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(p);
                p += sizeof(struct inotify_event) + event->len;
                if (event->mask & IN_Q_OVERFLOW) {
                    // This batch's events and perhaps the next one's are lost.
                    movesLostBatches = 2;
                    continue;
                }
                const auto folder = moveFolders.constFind(event->wd);
                if (folder == moveFolders.cend() || event->len == 0)
                    continue;
                const QString path = *folder + QLatin1Char('/') + QFile::decodeName(event->name);
                if (event->mask & IN_MOVED_FROM) {
                    halves.insert(event->cookie, path);
                } else if (event->mask & IN_MOVED_TO) {
                    QString from = halves.take(event->cookie);
                    if (from.isEmpty())
                        from = movedFrom.take(event->cookie);
                    if (!from.isEmpty())
                        moves.append({from, path});
                }
            }
        }
        movedFrom = halves;
    }
    // Where the kernel says the file at `path` went through the renames
    // known, in their order, or an empty text when it reports none; the moves
    // followed are marked used.
    QString renamedTo(const QString &path, QVector<bool> &used) const
    {
        QString at = path;
        bool moved = false;
        for (int i = 0; i < moves.size(); ++i) {
            if (moves.at(i).from == at) {
                at = moves.at(i).to;
                used[i] = true;
                moved = true;
            }
        }
        return moved ? at : QString();
    }

    void startWatching(const QString &key, Dir &dir)
    {
        watch(key);
        watchMoves(key);
        watchFiles(key, dir.snapshot);
        addParent(parentOf(key));
    }
    void stopWatching(const QString &key, const Dir &dir)
    {
        unwatchFiles(key, dir.snapshot);
        unwatchMoves(key);
        if (!parents.contains(key))
            unwatch(key);
        releaseParent(parentOf(key));
    }
    void forgetDir(const QString &key)
    {
        auto it = dirs.find(key);
        if (it == dirs.end())
            return;
        const Dir dir = *it;
        dirs.erase(it);
        stopWatching(key, dir);
    }

    void removePendingAdded(const QFileInfo &file)
    {
        removeFileInfosOfPath(pendingAdded, file);
    }
    void announceAdded(const QFileInfo &file)
    {
        if (!file.exists()) {
            emit q->fileDirRemoved(file);
            return;
        }
        const QString key = filePathKey(file.absoluteFilePath());
        for (const QFileInfo &pending : qAsConst(pendingAdded)) {
            if (filePathKey(pending.absoluteFilePath()) == key)
                return;
        }
        pendingAdded.append(file);
        CDelayedCall::invoke(CLinuxFileWatcher::kPendingAddedMs, q, "clearPendingAdded", true);
        emit q->fileDirAdded(file);
    }

    // A watched folder that is not where it was: renamed in its parent (same
    // inode), or gone (removed, moved away, unmounted).
    void checkDirMoved(const QString &key)
    {
        auto it = dirs.find(key);
        if (it == dirs.end())
            return;
        EntryState now;
        if (statPath(key, &now) && now.isDir && now.inode == it->inode)
            return;
        const QString parent = parentOf(key);
        QString renamedTo;
        if (!parent.isEmpty()) {
            const Snapshot siblings = readSnapshot(parent);
            for (auto s = siblings.cbegin(); s != siblings.cend(); ++s) {
                if (s->isDir && s->inode == it->inode) {
                    renamedTo = CLinuxFileWatcher::normalizedPath(parent + QLatin1Char('/') + s.key());
                    break;
                }
            }
        }
        if (renamedTo.isEmpty() || dirs.contains(renamedTo)) {
            forgetDir(key);
            emit q->watchingDirRemoved(QFileInfo(key));
            return;
        }
        Dir dir = *it;
        forgetDir(key);
        dir.snapshot = readSnapshot(renamedTo);
        dirs.insert(renamedTo, dir);
        startWatching(renamedTo, dirs[renamedTo]);
        emit q->watchingDirRenamed(QFileInfo(key), QFileInfo(renamedTo));
    }

    void processPending()
    {
        const QSet<QString> changedDirs = dirtyDirs;
        const QSet<QString> changedFiles = dirtyFiles;
        dirtyDirs.clear();
        dirtyFiles.clear();

        // Watched folders first: renamed or gone ones, directly or through a parent.
        QSet<QString> toCheck;
        for (const QString &path : changedDirs) {
            if (dirs.contains(path))
                toCheck.insert(path);
            for (auto it = dirs.cbegin(); it != dirs.cend(); ++it) {
                if (parentOf(it.key()) == path)
                    toCheck.insert(it.key());
            }
        }
        for (const QString &key : toCheck)
            checkDirMoved(key);

        struct Change
        {
            QString path;
            EntryState state;
        };
        QList<Change> removed;
        QList<Change> added;
        QSet<QString> reported;
        for (const QString &path : changedDirs) {
            auto it = dirs.find(path);
            if (it == dirs.end())
                continue;
            const Snapshot now = readSnapshot(path);
            const Snapshot &before = it->snapshot;
            for (auto b = before.cbegin(); b != before.cend(); ++b) {
                auto n = now.constFind(b.key());
                const QString full = path + QLatin1Char('/') + b.key();
                if (n == now.cend()) {
                    removed.append({full, *b});
                } else if (n->inode != b->inode) {
                    // Replaced (saved through a rename): a new file under the old name.
                    emit q->fileDirModified(QFileInfo(full));
                    reported.insert(full);
                }
            }
            for (auto n = now.cbegin(); n != now.cend(); ++n) {
                if (!before.contains(n.key()))
                    added.append({path + QLatin1Char('/') + n.key(), *n});
            }
            it->snapshot = now;
            watchFiles(path, now);
        }
        // A removed entry and an added one are one file renamed when the
        // kernel reported that rename (read after the folders, so every
        // rename they show is in; one read too early waits for the next
        // batch) and the file is still the same. Where the kernel's account
        // is lost, the file's identity alone decides. Otherwise a removal and
        // a new file, even one given the removed file's inode.
        readMoves();
        QVector<bool> used(moves.size(), false);
        const bool movesLost = moveFd < 0 || movesLostBatches > 0;
        for (const Change &gone : removed) {
            int match = -1;
            const QString to = renamedTo(gone.path, used);
            const bool unknown = movesLost || movesUnknown.contains(parentOf(gone.path));
            for (int i = 0; i < added.size() && match < 0 && (unknown || !to.isEmpty()); ++i) {
                if ((unknown || added.at(i).path == to) && sameFile(added.at(i).state, gone.state))
                    match = i;
            }
            unwatch(gone.path);
            reported.insert(gone.path);
            if (match >= 0) {
                const Change to = added.takeAt(match);
                removePendingAdded(QFileInfo(gone.path));
                reported.insert(to.path);
                emit q->fileDirRenamed(QFileInfo(gone.path), QFileInfo(to.path));
            } else {
                removePendingAdded(QFileInfo(gone.path));
                emit q->fileDirRemoved(QFileInfo(gone.path));
            }
        }
        for (const Change &item : added) {
            reported.insert(item.path);
            announceAdded(QFileInfo(item.path));
        }
        // Renames not seen in these folders yet show in the next batch's.
        QList<Move> later;
        for (int i = 0; i < moves.size(); ++i) {
            if (!used.at(i) && !carried.contains(i))
                later.append(moves.at(i));
        }
        moves = later;
        carried.clear();
        for (int i = 0; i < moves.size(); ++i)
            carried.insert(i);
        if (movesLostBatches > 0)
            --movesLostBatches;

        for (const QString &path : changedFiles) {
            if (reported.contains(path) || !dirs.contains(parentOf(path)))
                continue;
            const QFileInfo file(path);
            if (file.exists()) {
                // A save by rename drops the system's watch: take it again.
                watch(path);
                emit q->fileDirModified(file);
            } else {
                Dir &dir = dirs[parentOf(path)];
                dir.snapshot.remove(file.fileName());
                removePendingAdded(file);
                emit q->fileDirRemoved(file);
            }
        }
    }

    CLinuxFileWatcher *q;
    // A child of the watcher, destroyed with this part before it.
    QFileSystemWatcher fs;
    QTimer timer;
    QHash<QString, Dir> dirs;
    QHash<QString, int> parents;
    QSet<QString> dirtyDirs;
    QSet<QString> dirtyFiles;
    QSet<QString> refused;
    QList<QFileInfo> pendingAdded;

    struct Move
    {
        QString from;
        QString to;
    };
    int moveFd = -1;
    QHash<QString, int> moveWatches; // folder -> watch
    QHash<int, QString> moveFolders; // watch -> folder
    QSet<QString> movesUnknown;      // folders the kernel refuses to report renames of
    QHash<quint32, QString> movedFrom; // halves of pairs, matched at the next read
    QList<Move> moves;                 // in the order they happened
    QSet<int> carried;                 // moves already kept over from the last batch
    int movesLostBatches = 0;
};

CLinuxFileWatcher::CLinuxFileWatcher(QObject *parent) : CFileWatcher(parent), d(new CLinuxFileWatcherPrivate(this))
{
}

CLinuxFileWatcher::~CLinuxFileWatcher()
{
    CDelayedCall::discard(this);
}

QString CLinuxFileWatcher::normalizedPath(const QString &path)
{
    QString normalized = QDir::toNativeSeparators(QDir::cleanPath(path));
    if (normalized.endsWith(QDir::separator()))
        normalized.chop(1);
    return normalized;
}

int CLinuxFileWatcher::watchingDirsCount() const
{
    return d->dirs.size();
}

bool CLinuxFileWatcher::addWatchingDir(QString dirPath)
{
    if (dirPath.isEmpty())
        return false;
    const QFileInfo info(dirPath);
    if (!info.exists() || !info.isDir())
        return false;
    const QString key = normalizedPath(dirPath);
    auto it = d->dirs.find(key);
    if (it != d->dirs.end()) {
        ++it->count;
        return true;
    }
    CLinuxFileWatcherPrivate::Dir dir;
    dir.count = 1;
    if (!key.isEmpty()) {
        EntryState state;
        statPath(key, &state);
        dir.inode = state.inode;
        dir.snapshot = readSnapshot(key);
    }
    it = d->dirs.insert(key, dir);
    if (!key.isEmpty())
        d->startWatching(key, *it);
    return true;
}

bool CLinuxFileWatcher::removeWatchingDir(QString dirPath)
{
    if (dirPath.isEmpty())
        return false;
    const QString key = normalizedPath(dirPath);
    auto it = d->dirs.find(key);
    if (it == d->dirs.end())
        return false;
    if (--it->count > 0)
        return true;
    d->forgetDir(key);
    return true;
}

void CLinuxFileWatcher::clearWatchingDirs()
{
    const QStringList keys = d->dirs.keys();
    for (const QString &key : keys)
        d->forgetDir(key);
    d->dirtyDirs.clear();
    d->dirtyFiles.clear();
    d->timer.stop();
    CDelayedCall::discard(this, "clearPendingAdded");
    d->pendingAdded.clear();
}

void CLinuxFileWatcher::clearPendingAdded()
{
    CDelayedCall::discard(this, "clearPendingAdded");
    d->pendingAdded.clear();
}
