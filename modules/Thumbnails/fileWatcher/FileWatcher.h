#pragma once

// Changes made on disk, outside the program, in the folders the file browser
// shows: items directly inside a watched folder added, modified, removed or
// renamed, and watched folders renamed or gone. Only translates the system's
// change notifications into signals; it never rescans for the views.
// GUI thread only.

#include <QtCore/QFileInfo>
#include <QtCore/QObject>
#include <QtCore/QString>

class CFileWatcher : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~CFileWatcher() override = default;

    // Distinct watched folders.
    virtual int watchingDirsCount() const = 0;

public slots:
    // A folder added n times needs n removals.
    virtual bool addWatchingDir(QString dirPath) = 0;
    virtual bool removeWatchingDir(QString dirPath) = 0;
    virtual void clearWatchingDirs() = 0;

signals:
    void fileDirAdded(QFileInfo fileInfo);
    void fileDirModified(QFileInfo fileInfo);
    void fileDirRemoved(QFileInfo fileInfo);
    void fileDirRenamed(QFileInfo oldFileInfo, QFileInfo newFileInfo);
    void watchingDirCreated(QFileInfo fileInfo);
    void watchingDirRemoved(QFileInfo fileInfo);
    void watchingDirRenamed(QFileInfo oldFileInfo, QFileInfo newFileInfo);
    void watchingDirModified(QFileInfo fileInfo);
    void volumeQueryRemove(QString volumePath);
    void volumeQueryRemoveFailed(QString volumePath);
    void needUpdateDeviceFreeSpace();
};
