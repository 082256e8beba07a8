#pragma once

// Checks the files of a source in the background, on a pool of its own, and
// hands each file that passes to the receiver. Every busy period is framed by
// one scanningStarted() and one scanningFinished(), both on the GUI thread.
// Public operations are for the GUI thread.

#include <QRunnableItem.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <memory>

class IFileItemReceiverInterface;
class IFilesSource;
class QThreadPool;

// Bit 0 (ValidateFile): the file may still be being written; wait until it is
// stable and test-load it before handing it on.
using FilesScannerOptions = int;

class CFilesScanner : public CQRunnableItem
{
    Q_OBJECT
public:
    enum Option { ValidateFile = 1 };

    CFilesScanner(int basePriority, IFileItemReceiverInterface *receiver);
    ~CFilesScanner() override;

    // Takes the source over when ownsSource is true.
    void scan(IFilesSource *source, bool ownsSource, const FilesScannerOptions &options);
    // Regular files only.
    void addFile(const QFileInfo &file, const FilesScannerOptions &options);
    bool contains(const QFileInfo &file) const;
    void removeFile(const QFileInfo &file);
    bool containsFilesOfDir(const QDir &dir) const;
    void setPriorityBoost(int boost);
    bool isIdle() const;

    class pimpl;

signals:
    void scanningStarted();
    void scanningFinished();

private slots:
    void verifyIfLastScanItemProcessed();

protected:
    bool doRun() override;
    void doStopped() override;

private:
    void announceIdleOrPoll();
    int runPriority() const;

    QThreadPool *m_threadPool;
    std::unique_ptr<pimpl> m_pimpl;
};

// The size of a regular file as it can be opened now; 0 otherwise.
qint64 currentFileSize(const QFileInfo &file);
