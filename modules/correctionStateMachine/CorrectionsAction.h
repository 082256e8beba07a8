#pragma once
// One rule of the corrections state machine; never changed after loading.
#include "CorrectionsState.h"

#include <QtCore/QStringList>

class CorrectionsAction
{
public:
    enum ConditionResult { ConditionsHold = 0, NoConditions = 1, ConditionFailed = 2 };

    CorrectionsAction(const QStringList &userActivities, const QMap<QString, bool> &conditionActivities,
                      const QString &conditionCurrentCorrection, const QMap<QString, bool> &changeActivities,
                      const QString &changeCurrentCorrection, const QString &moduleApply);

    // A condition on a module the state lacks logs an assertion and fails.
    int checkConditions(const CorrectionsState &state) const;
    CorrectionsState applyChanges(const CorrectionsState &state) const;

    const QStringList userActivities;
    const QMap<QString, bool> conditionActivities;
    // Empty: no condition on the current correction.
    const QString conditionCurrentCorrection;
    const QMap<QString, bool> changeActivities;
    // Empty: the current correction stays.
    const QString changeCurrentCorrection;
    // Empty: nothing applies; "CurrentCorrection": the correction current
    // before the rule; otherwise a correction identifier.
    const QString moduleApply;
};
