// The window's preferences dialog and its update-check client.
#include "MainWindow.h"

#include "PreferencesDlg.h"

#include <CBaseGraphicsScene.h>
#include <CBaseGraphicsView.h>
#include <CBeforeAfterView.h>
#include <CheckForUpdateManager.h>

#include <Log.h>
#include <Settings.h>

#include <QtCore/QTimer>
#include <QtWidgets/QAction>

using namespace ORVANE_NAMESPACE;

// Must run before onPreferences, which refuses to open without the manager; scheduleUpdateCheck
// just does nothing when it is null.
void CMainWindow::setupUpdateCheck()
{
    m_checkForUpdateManager.reset(new CCheckForUpdateManager(this));
    connect(ui.actionCheck_for_updates, &QAction::triggered, m_checkForUpdateManager.data(),
            &CCheckForUpdateManager::onForceCheckForUpdate);
}

void CMainWindow::scheduleUpdateCheck()
{
    // The manager is the timer's context: a window closed within the delay checks nothing.
    if (m_checkForUpdateManager)
        QTimer::singleShot(2000, m_checkForUpdateManager.data(), &CCheckForUpdateManager::onCheckForUpdate);
}

void CMainWindow::onPreferences()
{
    ASSERT_X_RETURN(m_checkForUpdateManager, QStringLiteral("Bug!!!"));
    QObject *origin = sender();
    // exec() runs a nested event loop, so the triggering object is muted meanwhile and cannot open
    // a second dialog. A direct call has no sender; then nothing is blocked or restored.
    const bool wasBlocked = origin ? origin->blockSignals(true) : false;

    CSettings settings;
    const bool autoCheck =
        settings.value(g_checkForUpdateGroup + QLatin1Char('/') + g_isAutoCheckKey, true).toBool();
    const int background = settings.value(QStringLiteral("sceneBackgroundColor"), 27).toInt();
    {
        // The inner scope destroys the dialog, and with it the connections to the longer-lived
        // manager, before the signals are unblocked.
        CPreferencesDlg dialog(this, autoCheck, background);
        connect(&dialog, &CPreferencesDlg::backgroundChanged, this, &CMainWindow::setBackgroundColor);
        CCheckForUpdateManager *manager = m_checkForUpdateManager.data();
        connect(&dialog, &CPreferencesDlg::requestCheckForUpdate, manager,
                &CCheckForUpdateManager::onForceCheckForUpdate);
        connect(&dialog, &CPreferencesDlg::autoCheckForUpdateChanged, manager, &CCheckForUpdateManager::setAutoCheck);
        // The one connection back into the dialog: a finished check makes its "Check now" link
        // usable again.
        connect(manager, &CCheckForUpdateManager::checkForUpdateRequestCompleted, &dialog,
                &CPreferencesDlg::onCheckForUpdateRequestCompleted);
        dialog.exec();
    }

    if (origin)
        origin->blockSignals(wasBlocked);
    // Reached after Save and Cancel alike. On Save the dialog has already stored the grid size and
    // the image-size choice.
    ui.graphicsViewDAfter->reloadGridOverlayParams();
    ui.graphicsViewDBefore->reloadGridOverlayParams();
    ui.graphicsViewSingle->reloadGridOverlayParams();
    onShowImageSizePropertyIsChanged();
}
