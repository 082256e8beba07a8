/*
 * Tests one rule against a state and builds the state that follows from it. applyChanges does not
 * look at the conditions, so a caller has to pick the rule through checkConditions first. Both
 * take the state as const and return a fresh result.
 */
#include "CorrectionsAction.h"

#include "Log.h"

CorrectionsAction::CorrectionsAction(const QStringList &userActivities, const QMap<QString, bool> &conditionActivities,
                                     const QString &conditionCurrentCorrection,
                                     const QMap<QString, bool> &changeActivities,
                                     const QString &changeCurrentCorrection, const QString &moduleApply)
    : userActivities(userActivities), conditionActivities(conditionActivities),
      conditionCurrentCorrection(conditionCurrentCorrection), changeActivities(changeActivities),
      changeCurrentCorrection(changeCurrentCorrection), moduleApply(moduleApply)
{
}

int CorrectionsAction::checkConditions(const CorrectionsState &state) const
{
    // A result of its own, so that a caller can prefer a rule whose conditions hold to one that
    // has none.
    if (conditionCurrentCorrection.isEmpty() && conditionActivities.isEmpty())
        return NoConditions;
    if (!conditionCurrentCorrection.isEmpty() && conditionCurrentCorrection != state.currentCorrection)
        return ConditionFailed;
    for (auto it = conditionActivities.cbegin(); it != conditionActivities.cend(); ++it) {
        const auto found = state.moduleActivities.constFind(it.key());
        if (found == state.moduleActivities.cend()) {
            ASSERT(false);
            return ConditionFailed;
        }
        if (found.value() != it.value())
            return ConditionFailed;
    }
    return ConditionsHold;
}

CorrectionsState CorrectionsAction::applyChanges(const CorrectionsState &state) const
{
    CorrectionsState next = state;
    // insert overwrites an existing entry and adds a missing one, so a change may name a module
    // the state lacks, unlike a condition.
    for (auto it = changeActivities.cbegin(); it != changeActivities.cend(); ++it)
        next.moduleActivities.insert(it.key(), it.value());
    if (!changeCurrentCorrection.isEmpty())
        next.currentCorrection = changeCurrentCorrection;
    // Reads state, not next, whose current correction may already be replaced: moving from
    // Keystoning to Horizon yields Keystoning here.
    if (moduleApply == QLatin1String("CurrentCorrection"))
        next.moduleApply = state.currentCorrection;
    else if (!moduleApply.isEmpty())
        next.moduleApply = moduleApply;
    return next;
}
