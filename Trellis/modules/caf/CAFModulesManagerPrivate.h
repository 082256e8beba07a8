#pragma once
// The manager's private data: the list, the database, the loader, the
// per-image state and the list-update transport and downloader.

#include "CAFModulesManager.h"
#include "CalibrationModuleLoader.h"
#include "DowloadManager.h"
#include "SoapTransport.h"

#include <OrvaneFramework/Calibration.h>

struct CAFModulesManager::pimpl
{
    pimpl();
    ~pimpl();

    Orvane::CAFList m_cafList;
    Orvane::CalibrationModuleDatabase m_moduleDatabase;
    bool m_databaseLoaded = false;
    CalibrationModuleLoader m_loader;
    Orvane::CalibrationModule *m_loadedModule = nullptr; // one reference held
    bool m_moduleFound = false;
    bool m_imageOpen = false;
    QWeakPointer<COrvaneImageWrapper> m_currentImage;
    CDowloadManager *m_downloadManager = nullptr;
    CSoapTransport m_soapTransport;
    QString m_cafListDownloadId;
    QStringList m_matchingModuleIds;
    bool m_distortionPanelFlag = false;
    QString m_currentLoadedCId;
};
