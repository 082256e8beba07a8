#pragma once
// The main program's manager of background saving: turns each image the
// process engine hands over into a file-process command for the image saver,
// starts the saver when none runs, tracks the files in flight and turns the
// saver's replies into signals. When the saver dies with files in flight, a
// new one is started and those files are sent once more; the death counts
// only against the file it had started, which fails when its saver dies a
// second time in it. GUI thread only.
//
// Every save has its own id and ends exactly once (saveEnded), with what the
// disk holds: a cancelled file counts as saved when the saver wrote it all the
// same, and as cancelled only once the saver can no longer write it.

#include <ApplicationCommand.h>
#include <Singleton.h>

#include <OrvaneFramework/Value.h>

#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTimer>

#include <memory>

class CBackgroundSaverProgressWidget;
class QWidget;

namespace IPC {
class CTcpSocketFactory;
}

namespace Orvane_IPC_Protocol {
class CDataExchangeClientSide;
}

class CBackgroundSaver : public QObject, public Singleton<CBackgroundSaver>
{
    Q_OBJECT
public:
    struct FileProcessCommand
    {
        QString inputFile;
        QString outputFile;
        Orvane::Dictionary corrections;
        int jpegQuality = 0;
        bool tiff8Bits = false;
        bool tiffCompression = false;
        QString calibrationModuleFile;
        QString exifFile;
        // The user agreed to replace a file at the output (or there was none when asked).
        bool mayReplaceOutput = false;
    };

    // Public for Singleton<CBackgroundSaver> and for tests; the program uses instance().
    explicit CBackgroundSaver(QObject *parent = nullptr);
    // Sends the quit command to a saver this object started.
    ~CBackgroundSaver() override;

    // The save's id (above 0, rising in request order), or 0 when it was refused at once (its
    // failure is reported before the return). saveEnded never comes for an id inside this call.
    // mayReplaceOutput: a file at the output may be replaced; without it one found there, also one
    // that appears while the saver writes, is kept and the save fails with OutputFileExists.
    quint64 sendFileProcessCommand(const QString &inputFile, const QString &outputFile,
                                   const Orvane::Dictionary &corrections, int jpegQuality, bool tiff8Bits,
                                   bool tiffCompression, const QString &calibrationModuleFile,
                                   const QString &exifFile, bool mayReplaceOutput = false);

    // From the first file sent until the saver reports an empty queue or the
    // batch ends otherwise.
    bool isProcessing() const { return m_isProcessing; }
    int pendingFileCount() const { return m_files.size(); }
    // The files in flight, in sending order.
    QList<FileProcessCommand> pendingCommands() const;
    // The ids of the saves in flight (a cancelled one until its end is known), in request order.
    QList<quint64> pendingSaveIds() const;
    // The user cancelled this save while it is still in flight: it may end
    // without a file.
    bool isCancelRequested(quint64 id) const;

    // Entry points into the reply handling, as a finished reply of the saver
    // for that input would be handled.
    void reportSaved(const QString &inputFile);
    void reportFailed(const QString &inputFile, int error);

    // Creates the saving status strip inside `parent` and wires it.
    void setupProgressWidget(QWidget *parent);
    CBackgroundSaverProgressWidget *progressWidget() const;

    // The usage-statistics handler of the application (not owned), which
    // receives sendAbnormalTerminationStatistics(QString, QString) by name
    // after the saver ended abnormally.
    void setStatisticHandler(QObject *handler) { m_statisticHandler = handler; }

    // The link client, for the window's diagnostics and for tests.
    Orvane_IPC_Protocol::CDataExchangeClientSide *client() const { return m_client.get(); }

    // A file's key: its absolute, cleaned path with native separators, in its own case.
    static QString fileKey(const QString &path);
    // A regular file by device, inode, size and times of modification and
    // change; empty when there is none. The saver replaces an output by renaming a complete file
    // over it, which always gives another identity.
    static QByteArray fileIdentity(const QString &path);
    // Two identities of one file that was only renamed meanwhile.
    static bool isRenamedFile(const QByteArray &before, const QByteArray &after);

public slots:
    void cancelPendingTasks();
    void closeDaemon();
    void crashDaemon();

signals:
    // id: the save's (0 for a reply that no save in flight answers to).
    void imageSaveComplete(QFileInfo inputPath, QFileInfo outputPath, quint64 id);
    void imageSaveStarted(QFileInfo inputPath, QFileInfo outputPath);
    // outputPath: the file that was not written (empty when the saver's reply names none); id: the
    // save's, 0 for one refused before it had one or a reply that no save in flight answers to.
    void imageSaveError(QFileInfo path, ApplicationCommand::SaveErrorCode error, QFileInfo outputPath, quint64 id);
    void imageSaveCompleated(bool res);
    void progressChanged(double currentProgress, int processedCount, int totalCount);
    void backgroundProcessingStarted(int addedFilesCount);
    void backgroundProcessingFinished();
    void batchFileProcessed(QString strOutputFile, bool bSuccess);
    void batchFinished();
    // Once per id, after the imageSaveComplete or imageSaveError of that save: `saved` tells
    // whether its file was written.
    void saveEnded(quint64 id, bool saved);
    // The user cancelled the saves in flight (their ends come later).
    void cancelRequested();

private slots:
    void onStartDisplayDone();
    void onDaemonStarted();
    void onDaemonStartFailed();
    void onDaemonClosed();
    void onSaverLinkClosed();
    void onGateError(const QString &error);
    void onNewCommandReceived(const ApplicationCommand::CApplicationCommand *command);
    void onImageSaveComplete(const QFileInfo &inputPath, const QFileInfo &outputPath);
    void onImageSaveError(const QFileInfo &path, ApplicationCommand::SaveErrorCode error);

private:
    struct PendingFile
    {
        FileProcessCommand command;
        QString key;
        quint64 id = 0;
        // The user cancelled it; it ends once the saver can no longer write it.
        bool canceled = false;
        // The saver reported it started on this file (its render is under way).
        bool started = false;
        // Savers that died while rendering it.
        int deaths = 0;
        // The output file as it was when the saver started on this file (empty: none).
        QByteArray outputBefore;
    };

    enum class LinkState { None, Starting, Linked };

    bool sendCommand(const PendingFile &file);
    // showStart: the strip shows the start of a first save (a restart continues its batch).
    void startSaver(bool showStart);
    // Starts the input server and the saver process.
    void openSaverLink();
    // The entry a reply of the saver is about, or -1.
    int indexOfReply(const QString &input, const QString &output) const;
    void finishReply(const QString &input, const QString &output, int code);
    // The batch ends with every file left failing with `error`.
    void endBatchWithFailures(ApplicationCommand::SaveErrorCode error);
    void failFile(const PendingFile &file, ApplicationCommand::SaveErrorCode error);
    // Reports the end of one save: a cancelled file not written ends as cancelled.
    void endFile(const PendingFile &file, int code);
    // The saver's queue is empty: the batch ends, unless a cancelled file whose rendering had
    // started still waits for the saver's word.
    void onSaverQueueEmpty();
    void endBatch();
    // After a cancelled file ended: a batch end held for it comes now.
    void settleCancel();
    bool hasCanceledFiles() const;
    void resetBatch();
    // The saver has gone and every reply it sent has been read.
    void handleSaverEnd();
    void removeTemporaryFiles(qint64 saverPid) const;
    void followUpSaverEnd();
    // Uploads the saver's crash report when one was saved and the user allows it.
    void reportSaverCrash();
    void releaseTransport();

    IPC::CTcpSocketFactory *m_transportFactory = nullptr;
    std::unique_ptr<Orvane_IPC_Protocol::CDataExchangeClientSide> m_client;
    QPointer<CBackgroundSaverProgressWidget> m_progressWidget;
    QPointer<QObject> m_statisticHandler;
    bool m_isProcessing = false;
    QList<PendingFile> m_files;
    // Files reported "Canceled" whose saver may still answer for them: its late failure is not
    // a second report.
    QStringList m_canceledKeys;
    quint64 m_lastId = 0;
    // A cancel in this batch left a file unwritten: its end says "Canceled".
    bool m_cancelUnwritten = false;
    // The saver's queue ran empty while a cancelled file's rendering still had to answer.
    bool m_batchEndHeld = false;
    bool m_quitSent = false;
    LinkState m_linkState = LinkState::None;
    // Files of the batch that ended (saved or failed), and how many of them
    // ended before the current saver started: added to its counts.
    int m_finishedInBatch = 0;
    int m_batchOffset = 0;
    // A cancel went to the saver in this batch: the strip counts afresh from it.
    bool m_cancelSentInBatch = false;
    // The saver's connection to this process is open; replies may still be
    // on their way when its process has ended.
    bool m_saverLinkOpen = false;
    bool m_endPending = false;
    // Savers in a row that died before starting or finishing any file: a saver
    // that never gets that far is not started for ever.
    int m_idleDeaths = 0;
    // The strip's start display before a first save's saver is started.
    QTimer m_startDisplay;
};

Q_DECLARE_METATYPE(ApplicationCommand::SaveErrorCode)
