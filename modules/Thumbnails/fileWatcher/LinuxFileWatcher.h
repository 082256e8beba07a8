#pragma once

// The folder watcher over inotify (QFileSystemWatcher). Each watched folder
// keeps a snapshot of its direct entries (name -> inode, size, modification
// time); a change notification re-reads it, coalesced for a second, and the
// difference gives added, removed and renamed (same inode) items. Direct
// files are watched for content changes, also coalesced per file for a
// second. The parent of each folder is watched so that a renamed or removed
// folder is noticed.

#include "FileWatcher.h"

#include <memory>

class CLinuxFileWatcherPrivate;

class CLinuxFileWatcher : public CFileWatcher
{
    Q_OBJECT
public:
    // Latency of the change reports.
    static constexpr int kLatencyMs = 1000;
    // An added item is announced once within this time.
    static constexpr int kPendingAddedMs = 15000;

    explicit CLinuxFileWatcher(QObject *parent = nullptr);
    ~CLinuxFileWatcher() override;

    int watchingDirsCount() const override;
    // cleanPath, native separators, no trailing separator ("/" gives "").
    static QString normalizedPath(const QString &path);

public slots:
    bool addWatchingDir(QString dirPath) override;
    bool removeWatchingDir(QString dirPath) override;
    void clearWatchingDirs() override;

private slots:
    void clearPendingAdded();

private:
    friend class CLinuxFileWatcherPrivate;
    std::unique_ptr<CLinuxFileWatcherPrivate> d;
};
