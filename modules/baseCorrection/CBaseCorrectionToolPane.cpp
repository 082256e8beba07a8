#include "CBaseCorrectionToolPane.h"

CBaseCorrectionToolPane::CBaseCorrectionToolPane(QWidget *parent, ICorrectionModuleHost *host,
                                                 const QString &correctionId)
    : QFrame(parent), m_correctionId(correctionId), m_host(host)
{
}

CBaseCorrectionToolPane::~CBaseCorrectionToolPane() = default;

void CBaseCorrectionToolPane::apply() { reportAndRecord(QStringLiteral("CorrectionApplyed"), tr("Apply and close tool")); }

void CBaseCorrectionToolPane::reset() { reportAndRecord(QStringLiteral("CorrectionReset"), tr("Reset tool")); }

void CBaseCorrectionToolPane::reportAndRecord(const QString &activity, const QString &undoText)
{
    emit onCreateUndoCommand(undoText);
}
