#include "LinuxFileWatcher.h"

#include "DelayedCall.h"
#include "Log.h"

#include <QtCore/QDir>
#include <QtCore/QFileSystemWatcher>
#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct EntryState
{
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0;
    bool isDir = false;
};

using Snapshot = QHash<QString, EntryState>; // by name

bool statPath(const QString &path, EntryState *state)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    state->inode = quint64(st.st_ino);
    state->size = qint64(st.st_size);
    state->modified = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    state->isDir = S_ISDIR(st.st_mode);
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
    void startWatching(const QString &key, Dir &dir)
    {
        watch(key);
        watchFiles(key, dir.snapshot);
        addParent(parentOf(key));
    }
    void stopWatching(const QString &key, const Dir &dir)
    {
        unwatchFiles(key, dir.snapshot);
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
        pendingAdded.removeAll(file);
    }
    void announceAdded(const QFileInfo &file)
    {
        if (!file.exists()) {
            emit q->fileDirRemoved(file);
            return;
        }
        if (pendingAdded.contains(file))
            return;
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
        for (const Change &gone : removed) {
            int match = -1;
            for (int i = 0; i < added.size(); ++i) {
                if (added.at(i).state.inode == gone.state.inode) {
                    match = i;
                    break;
                }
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
