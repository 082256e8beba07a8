#pragma once
// Decides when a usage event is due and what it says. The product's handler
// derives from it and adds the saved-image and abnormal-end events. Every
// event asks for the user's consent first. GUI thread only.

#include "MixpanelStatisticSender.h"

#include <QtCore/QMetaType>
#include <QtCore/QObject>

class IApplicationInterface;
class IProcessEngine;

// One calibration module that has just been installed.
struct DownloadedModuleData
{
    QString cafId;
    QString bodyMaker;
    QString bodyModel;
    QString lens;
    // 0 unknown, 1 automatic download, 2 chosen among several, 3 upgrade.
    int method = 0;
};
Q_DECLARE_METATYPE(DownloadedModuleData)

class MixpanelStatisticHandler : public QObject
{
    Q_OBJECT
public:
    explicit MixpanelStatisticHandler(QObject *parent);
    ~MixpanelStatisticHandler() override;

    void setApplication(IApplicationInterface *application) { m_application = application; }
    void setProcessEngine(IProcessEngine *processEngine) { m_processEngine = processEngine; }

    // Null until an event has passed the consent test.
    CMixpanelStatisticSender *existingSender() const { return m_sender; }

public slots:
    virtual void sendImageSavedStatistics(QString outputFileFormat) = 0;
    virtual void sendAbnormalTerminationStatistics(QString instanceName, QString reason) = 0;
    void sendSessionStartedStatistics();
    void sendNewModuleInstalledStatistics(DownloadedModuleData data);

protected:
    // Created on first use, a child of the handler.
    CMixpanelStatisticSender *sender();
    StatisticProperties sessionStartedProperties() const;

    IProcessEngine *m_processEngine = nullptr;
    IApplicationInterface *m_application = nullptr;

private:
    CMixpanelStatisticSender *m_sender = nullptr;
    bool m_sessionStartedSent = false;
};
