#pragma once

// The one folder watcher of the process, shared by every thumbnails view:
// a folder is watched while at least one view shows it, and the watcher's
// events go to the views that watch the event's folder. Removals are
// delivered in one batch 100 ms after the last one. GUI thread only.

#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>

class CFileWatcher;
class CThumbnailsView;

class CFileWatcherObserver : public QObject
{
    Q_OBJECT
public:
    static CFileWatcherObserver &instance();
    ~CFileWatcherObserver() override;

    void registerView(const CThumbnailsView *view);
    void unregisterView(const CThumbnailsView *view);
    void watchFolder(const QString &folder, bool watch, const CThumbnailsView *view);
    void unwatchAllFolders(const CThumbnailsView *view);
    void connectView(CFileWatcher *watcher, const CThumbnailsView *view);
    int countViewsWatching(const QString &folder) const;
    bool updateViewFolder(const QString &folder, const CThumbnailsView *view, bool add);

    CFileWatcher *watcher() const { return m_watcher; }
    QSet<QString> viewFolders(const CThumbnailsView *view) const { return m_viewFolders.value(view); }
    static QString normalizedFolder(const QString &path);

    // Tests replace the platform watcher's construction.
    using WatcherFactory = CFileWatcher *(*)();
    static void setWatcherFactory(WatcherFactory factory);

signals:
    void fileAdded(QFileInfo fi, const CThumbnailsView *pView);
    void fileRenamed(QFileInfo oldFileInfo, QFileInfo newFileInfo);
    void fileRemoved(QFileInfo fi, const CThumbnailsView *pView);
    void fileModified(QFileInfo fi, const CThumbnailsView *pView);
    void folderWasRenamed(QFileInfo oldFolderPath, QFileInfo newFolderPath, const CThumbnailsView *pView);
    void folderWasRemoved(QFileInfo folderPath, const CThumbnailsView *pView);

private slots:
    void onWatchingFolderWasRenamed(QFileInfo oldFolderPath, QFileInfo newFolderPath);
    void onFileAdded(QFileInfo fi);
    void onFileModified(QFileInfo fi);
    void onFileRemoved(QFileInfo fi);
    void onFileRenamed(QFileInfo oldFileInfo, QFileInfo newFileInfo);
    void onWatchingFolderWasRemoved(QFileInfo folderPath);
    void notifyAboutFilesRemoval();

private:
    CFileWatcherObserver();
    enum Notification { Added, Removed, Modified };
    void notifyViews(const QFileInfo &fi, Notification which);

    QMap<const CThumbnailsView *, QSet<QString>> m_viewFolders;
    CFileWatcher *m_watcher = nullptr;
    QList<QFileInfo> m_pendingRemovals;
};
