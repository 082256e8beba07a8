#pragma once
// What the corrections state machine maps from one user activity to the next.
#include <QtCore/QMap>
#include <QtCore/QString>

struct CorrectionsState
{
    // Correction identifier to whether that module is on.
    QMap<QString, bool> moduleActivities;
    QString currentCorrection = QStringLiteral("Empty_Correction_ID");
    // The correction whose module must commit its pending tool correction.
    QString moduleApply = QStringLiteral("Empty_Correction_ID");
};
