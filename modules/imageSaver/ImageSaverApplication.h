#pragma once

#include <QtCore/QCoreApplication>

namespace ApplicationCommand {
class CApplicationCommand;
}
namespace Orvane_IPC_Protocol {
class CDataExchangeServerSide;
}
namespace IPC {
class CTcpSocketFactory;
}
namespace BackgroundProcessing {
class CBaseBackgroundImageSaveTaskQueue;
}

// The saver process: receives file-process commands over the link, queues
// them and reports start, progress and result back. Ends on a quit command,
// on SIGTERM, after 60 s without work, or when the link fails.
class CImageSaverApplication : public QCoreApplication
{
    Q_OBJECT
public:
    CImageSaverApplication(int &argc, char **argv);
    ~CImageSaverApplication() override;

    // Whether the link listens; without it the event loop must not run.
    bool isLinkReady() const;
    // The quit command's work: no more replies, the queue cleared, the loop ended.
    void quitWithoutReplies();

public slots:
    void onProcessingStarted(QString inputFilePath, QString outputFilePath);
    void onNewCommandRecieved(const ApplicationCommand::CApplicationCommand *command);
    void onFileProcessed(QString inputFilePath, QString outputFilePath, int error);
    void onProcessingProgressChanged(double currentFileProgress, int alreadyProcessedFilesCount, int totalFilesCount);
    void onTransportFatalError();
    void onSendingErrorOccurred(QString strErr);
    void onReadingErrorOccurred(QString strErr);

private:
    void handleFileProcess(const ApplicationCommand::CApplicationCommand &command);

    Orvane_IPC_Protocol::CDataExchangeServerSide *m_serverSide = nullptr;
    BackgroundProcessing::CBaseBackgroundImageSaveTaskQueue *m_taskQueue = nullptr;
    IPC::CTcpSocketFactory *m_factory = nullptr;
};
