/*
 * Shares one file watcher among the registered thumbnail views. m_viewFolders keeps each view's
 * set of normalized folders; a folder is given to the watcher for its first view and taken back
 * after its last. Views must be registered before they watch, and the watcher is created on demand
 * in watchFolder and deleted with the last view. Its events arrive in the slots here and leave as
 * signals naming the view concerned, except for file renames, which name none. Removals are held
 * back briefly, so that an addition or rename of the same path can overtake them.
 */
#include "FileWatcherObserver.h"

#include "LinuxFileWatcher.h"
#include "ThumbnailsView.h"
#include "FilePathKey.h"

#include <DelayedCall.h>
#include <FileUtils.h>
#include <Log.h>

#include <QtCore/QDir>

namespace {

CFileWatcher *createPlatformWatcher()
{
    return new CLinuxFileWatcher(nullptr);
}

CFileWatcherObserver::WatcherFactory s_watcherFactory = &createPlatformWatcher;

} // namespace

CFileWatcherObserver &CFileWatcherObserver::instance()
{
    static CFileWatcherObserver observer;
    return observer;
}

CFileWatcherObserver::CFileWatcherObserver() = default;

CFileWatcherObserver::~CFileWatcherObserver()
{
    if (m_watcher) {
        for (auto it = m_viewFolders.cbegin(); it != m_viewFolders.cend(); ++it)
            disconnect(m_watcher, nullptr, it.key(), nullptr);
    }
    m_pendingRemovals.clear();
    delete m_watcher;
    m_watcher = nullptr;
}

void CFileWatcherObserver::setWatcherFactory(WatcherFactory factory)
{
    // Takes effect when a watcher is next created; a running one stays. Null restores the
    // platform's own.
    s_watcherFactory = factory ? factory : &createPlatformWatcher;
}

QString CFileWatcherObserver::normalizedFolder(const QString &path)
{
    if (path.isEmpty())
        return QString();
    // Gives one spelling per folder, as the sets compare exact strings: "/a/b/" and "/a//b" both
    // become "/a/b".
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

void CFileWatcherObserver::registerView(const CThumbnailsView *view)
{
    if (!view || m_viewFolders.contains(view))
        return;
    m_viewFolders.insert(view, QSet<QString>());
    // Without a watcher this does nothing; watchFolder connects the views registered so far when
    // it creates one.
    connectView(m_watcher, view);
}

void CFileWatcherObserver::unregisterView(const CThumbnailsView *view)
{
    if (!m_viewFolders.contains(view))
        return;
    // Has to run while the view's entry and the watcher still exist, since it reads the folders
    // from the one and releases them in the other.
    unwatchAllFolders(view);
    m_viewFolders.remove(view);
    disconnect(this, nullptr, view, nullptr);
    if (m_watcher)
        disconnect(m_watcher, nullptr, view, nullptr);
    if (m_viewFolders.isEmpty() && m_watcher) {
        CFileWatcher *watcher = m_watcher;
        m_watcher = nullptr;
        delete watcher;
    }
}

void CFileWatcherObserver::connectView(CFileWatcher *watcher, const CThumbnailsView *view)
{
    if (!watcher || !view)
        return;
    auto *target = const_cast<CThumbnailsView *>(view);
    // Qt recognizes a repeated connection only for member functions. The lambdas further down
    // would be connected a second time, so this is to be called once for each pair of view and
    // watcher.
    connect(this, &CFileWatcherObserver::fileAdded, target, &CThumbnailsView::onFileAdded, Qt::UniqueConnection);
    connect(this, &CFileWatcherObserver::fileRemoved, target, &CThumbnailsView::onFileRemoved, Qt::UniqueConnection);
    connect(this, &CFileWatcherObserver::fileModified, target, &CThumbnailsView::onFileModified, Qt::UniqueConnection);
    connect(this, &CFileWatcherObserver::fileRenamed, target, &CThumbnailsView::onFileRenamed, Qt::UniqueConnection);
    connect(this, &CFileWatcherObserver::folderWasRenamed, target, &CThumbnailsView::onFolderRenamed, Qt::UniqueConnection);
    connect(this, &CFileWatcherObserver::folderWasRemoved, target, &CThumbnailsView::onFolderRemoved, Qt::UniqueConnection);
    // The watcher names volumes by path.
    connect(watcher, &CFileWatcher::volumeQueryRemove, target,
            [target](const QString &path) { target->onVolumeQueryRemove(QFileInfo(path)); });
    connect(watcher, &CFileWatcher::volumeQueryRemoveFailed, target,
            [target](const QString &path) { target->onVolumeQueryRemoveFailed(QFileInfo(path)); });
}

int CFileWatcherObserver::countViewsWatching(const QString &folder) const
{
    if (folder.isEmpty())
        return 0;
    // Serves as the reference count of a watch; the folder must already be normalized.
    int count = 0;
    for (const QSet<QString> &folders : m_viewFolders)
        if (folders.contains(folder))
            ++count;
    return count;
}

bool CFileWatcherObserver::updateViewFolder(const QString &folder, const CThumbnailsView *view, bool add)
{
    if (!view || folder.isEmpty() || !m_viewFolders.contains(view))
        return false;
    QSet<QString> &folders = m_viewFolders[view];
    // Adding succeeds even if the folder is already there; removing tells whether it was, which is
    // how watchFolder notices an unwatch without a matching watch.
    if (add) {
        folders.insert(folder);
        return true;
    }
    return folders.remove(folder);
}

void CFileWatcherObserver::watchFolder(const QString &folder, bool watch, const CThumbnailsView *view)
{
    if (!view || folder.isEmpty())
        return;
    if (!m_watcher && !m_viewFolders.isEmpty()) {
        m_watcher = s_watcherFactory();
        ASSERT(m_watcher);
        if (m_watcher) {
            connect(m_watcher, &CFileWatcher::watchingDirRenamed, this,
                    &CFileWatcherObserver::onWatchingFolderWasRenamed);
            connect(m_watcher, &CFileWatcher::fileDirAdded, this, &CFileWatcherObserver::onFileAdded);
            connect(m_watcher, &CFileWatcher::fileDirModified, this, &CFileWatcherObserver::onFileModified);
            connect(m_watcher, &CFileWatcher::fileDirRemoved, this, &CFileWatcherObserver::onFileRemoved);
            connect(m_watcher, &CFileWatcher::fileDirRenamed, this, &CFileWatcherObserver::onFileRenamed);
            connect(m_watcher, &CFileWatcher::watchingDirRemoved, this,
                    &CFileWatcherObserver::onWatchingFolderWasRemoved);
            for (auto it = m_viewFolders.cbegin(); it != m_viewFolders.cend(); ++it)
                connectView(m_watcher, it.key());
        }
    }
    if (!m_watcher)
        return;
    const QString p = normalizedFolder(folder);
    if (!watch) {
        // The view is taken out before counting, so the count covers the others: with two views on
        // a folder it is 1 and the watch stays, with one it is 0 and the watch ends.
        if (updateViewFolder(p, view, false)) {
            if (countViewsWatching(p) == 0)
                m_watcher->removeWatchingDir(p);
        } else {
            ASSERT_X(false, QStringLiteral("the view does not watch %1").arg(p));
        }
        return;
    }
    if (countViewsWatching(p) > 0) {
        updateViewFolder(p, view, true);
        return;
    }
    // The folder is recorded only once the watcher has accepted it, so a refused folder does not
    // count as watched.
    if (m_watcher->addWatchingDir(p))
        updateViewFolder(p, view, true);
    else
        ASSERT_X(false, QStringLiteral("cannot watch %1").arg(p));
}

void CFileWatcherObserver::unwatchAllFolders(const CThumbnailsView *view)
{
    if (!view || !m_viewFolders.contains(view))
        return;
    // The view's set is copied and emptied first, so a count of zero below means that no other
    // view needs the folder.
    const QSet<QString> old = m_viewFolders.value(view);
    m_viewFolders[view] = QSet<QString>();
    for (const QString &folder : old) {
        if (countViewsWatching(folder) != 0)
            continue;
        ASSERT(m_watcher);
        if (m_watcher)
            m_watcher->removeWatchingDir(folder);
    }
}

void CFileWatcherObserver::notifyViews(const QFileInfo &fi, Notification which)
{
    // A file event belongs to the folder that holds the file: "/a/b/c.jpg" reaches views watching
    // "/a/b", not those watching only "/a".
    const QString folder = normalizedFolder(fi.absolutePath());
    ASSERT_X_RETURN(!folder.isEmpty(), QStringLiteral("file event without folder"));
    for (auto it = m_viewFolders.cbegin(); it != m_viewFolders.cend(); ++it) {
        if (!it.value().contains(folder))
            continue;
        switch (which) {
        case Added:
            emit fileAdded(fi, it.key());
            break;
        case Removed:
            emit fileRemoved(fi, it.key());
            break;
        case Modified:
            emit fileModified(fi, it.key());
            break;
        }
    }
}

void CFileWatcherObserver::onFileAdded(QFileInfo fi)
{
    // A file that is deleted and written again at once is then announced as added, without a late
    // removal following it.
    removeFileInfosOfPath(m_pendingRemovals, fi);
    notifyViews(fi, Added);
}

void CFileWatcherObserver::onFileModified(QFileInfo fi)
{
    notifyViews(fi, Modified);
}

void CFileWatcherObserver::onFileRenamed(QFileInfo oldFileInfo, QFileInfo newFileInfo)
{
    removeFileInfosOfPath(m_pendingRemovals, oldFileInfo);
    emit fileRenamed(oldFileInfo, newFileInfo);
}

void CFileWatcherObserver::onFileRemoved(QFileInfo fi)
{
    m_pendingRemovals.append(fi);
    // The method is given by name as a string, so the compiler will not notice if it is renamed.
    CDelayedCall::invoke(100, this, "notifyAboutFilesRemoval", true);
}

void CFileWatcherObserver::notifyAboutFilesRemoval()
{
    // The list is taken over before any signal goes out, so a removal that arrives meanwhile joins
    // a fresh list instead of changing the one being walked.
    const QList<QFileInfo> removals = std::move(m_pendingRemovals);
    m_pendingRemovals.clear();
    for (const QFileInfo &fi : removals)
        notifyViews(fi, Removed);
}

void CFileWatcherObserver::onWatchingFolderWasRenamed(QFileInfo oldFolderPath, QFileInfo newFolderPath)
{
    if (!newFolderPath.isDir())
        return;
    const QString o = normalizedFolder(oldFolderPath.absoluteFilePath());
    const QString n = normalizedFolder(newFolderPath.absoluteFilePath());
    ASSERT(!o.isEmpty() && !n.isEmpty());
    for (auto it = m_viewFolders.begin(); it != m_viewFolders.end(); ++it) {
        if (!it.value().contains(o))
            continue;
        // The set is updated before the signal, so a view that reacts to it is already listed
        // under the new folder.
        it.value().remove(o);
        it.value().insert(n);
        emit folderWasRenamed(oldFolderPath, newFolderPath, it.key());
    }
    // Waiting removals move along with the folder. If "/a" becomes "/b", a pending "/a/x.jpg"
    // turns into "/b/x.jpg"; under the old path notifyViews would find no view for it.
    for (QFileInfo &pending : m_pendingRemovals) {
        if (ORVANE_NAMESPACE::isEqualFileOrDirNames(QFileInfo(pending.absolutePath()), oldFolderPath,
                                                    ORVANE_NAMESPACE::ComparePath))
            pending = QFileInfo(QDir(n), pending.fileName());
    }
}

void CFileWatcherObserver::onWatchingFolderWasRemoved(QFileInfo folderPath)
{
    const QString p = normalizedFolder(folderPath.absoluteFilePath());
    ASSERT_X_RETURN(!p.isEmpty(), QStringLiteral("removed folder without path"));
    for (auto it = m_viewFolders.begin(); it != m_viewFolders.end(); ++it) {
        if (!it.value().contains(p))
            continue;
        it.value().remove(p);
        // The count reaches zero only at the last view that held the folder, so the watch is ended
        // once while each of those views gets its own signal.
        if (countViewsWatching(p) == 0) {
            ASSERT(m_watcher);
            if (m_watcher)
                m_watcher->removeWatchingDir(p);
        }
        emit folderWasRemoved(folderPath, it.key());
    }
}
