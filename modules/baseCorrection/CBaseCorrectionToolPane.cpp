/*
 * Turns the Apply and Reset actions of a tool pane into a user activity for the host followed by a
 * request for an undo step. Both slots go through reportAndRecord and differ only in the activity
 * and the step's text. The constructor connects the undo signals to the shared controller, so
 * derived panes only need to emit them.
 */
#include "CBaseCorrectionToolPane.h"

#include "CUndoController.h"
#include "ICorrectionModuleHost.h"
#include "ICorrectionModuleInterface.h"

CBaseCorrectionToolPane::CBaseCorrectionToolPane(QWidget *parent, ICorrectionModuleHost *host,
                                                 const QString &correctionId)
    : QFrame(parent), m_correctionId(correctionId), m_host(host)
{
    CUndoController &undo = CUndoController::instance();
    connect(this, &CBaseCorrectionToolPane::onCreateUndoCommand, &undo,
            qOverload<const QString &>(&CUndoController::createUndoCommand));
    connect(this, &CBaseCorrectionToolPane::onPushUndoCommand, &undo, &CUndoController::pushUndoCommand);
}

CBaseCorrectionToolPane::~CBaseCorrectionToolPane() = default;

void CBaseCorrectionToolPane::apply()
{
    reportAndRecord(UserActivity::correctionApplyed(), tr("Apply and close tool"));
}

void CBaseCorrectionToolPane::reset()
{
    reportAndRecord(UserActivity::correctionReset(), tr("Reset tool"));
}

void CBaseCorrectionToolPane::reportAndRecord(const QString &activity, const QString &undoText)
{
    // The step records the state the host left after processing the activity.
    if (m_host)
        m_host->processUserActionAndNotify(m_correctionId, activity, QString());
    // Emitted without a host too, so the step is requested either way.
    emit onCreateUndoCommand(undoText);
}
