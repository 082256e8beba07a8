/*
 * Turns an XML document of rules into a lookup from module and user activity to the next
 * corrections state. Loading happens once, in the constructors: load() reads the modules and
 * parseAction() makes a rule of each action, kept in m_actions under the module's name.
 * processUserActivity() then picks the one rule that fits the activity and the given state and
 * returns the changed state. It is const and stores nothing, so the caller has to keep the result.
 */
#include "CCorrectionStateMachine.h"

#include "Log.h"

#include <QtCore/QFile>
#include <QtXml/QDomDocument>

namespace {

// Stands for an explicit "none" in the rules, as opposed to an empty string, which means that the
// rule says nothing.
const QString kEmptyCorrectionId = QStringLiteral("Empty_Correction_ID");

// Trims the text and reduces inner whitespace to single spaces, so line breaks and indentation in
// the XML don't matter.
QString simplifiedText(const QDomElement &element) { return element.text().simplified(); }

// Every element name but the root's is compared in lower case.
bool hasName(const QDomNode &node, const char *lowerName)
{
    // Only the node's name is lowered, so lowerName must be passed in lower case. Null nodes, text
    // and comments are not elements and give false.
    return node.isElement() && node.nodeName().toLower() == QLatin1String(lowerName);
}

// Looks at direct children only. The first match wins, and a null element means there is none.
QDomElement firstChildNamed(const QDomElement &parent, const char *lowerName)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (hasName(e, lowerName))
            return e;
    }
    return QDomElement();
}

} // namespace

CCorrectionStateMachine::CCorrectionStateMachine()
{
    QFile file(QStringLiteral(":/other/CorrectionsStateMachine.xml"));
    const bool opened = file.open(QIODevice::ReadOnly);
    ASSERT(opened);
    // Without the file the machine has no rules, and every activity ends in the assertion of
    // processUserActivity().
    if (opened)
        load(file.readAll());
}

CCorrectionStateMachine::CCorrectionStateMachine(const QByteArray &document) { load(document); }

CCorrectionStateMachine::~CCorrectionStateMachine() = default;

void CCorrectionStateMachine::load(const QByteArray &document)
{
    QDomDocument dom;
    QString error;
    int line = 0;
    int column = 0;
    const bool parsed = dom.setContent(document, false, &error, &line, &column);
    ASSERT_X(parsed, QStringLiteral("Corrections rules not well-formed at %1:%2: %3").arg(line).arg(column).arg(error));
    if (!parsed)
        return;
    const QDomElement root = dom.documentElement();
    const bool rootOk = root.tagName() == QLatin1String("modules");
    ASSERT(rootOk);
    if (!rootOk)
        return;

    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!hasName(node, "module"))
            continue;
        const QDomElement module = node.toElement();
        // The actions must be the very first child node. Even a comment before them makes the
        // module be skipped, while the other modules still load.
        const QDomNode actions = module.firstChild();
        if (!hasName(actions, "actions")) {
            ASSERT(false);
            continue;
        }
        QVector<std::shared_ptr<const CorrectionsAction>> rules;
        for (QDomNode a = actions.firstChild(); !a.isNull(); a = a.nextSibling()) {
            if (hasName(a, "action"))
                rules.append(parseAction(a.toElement()));
        }
        // A later module with the same name replaces the rules of the earlier one.
        m_actions.insert(module.attribute(QStringLiteral("name")), rules);
    }
}

// Sections may come in any order. A missing one leaves its values empty, and a repeated one
// replaces the earlier.
std::unique_ptr<CorrectionsAction> CCorrectionStateMachine::parseAction(const QDomElement &action)
{
    QStringList userActivities;
    QMap<QString, bool> conditionActivities;
    QMap<QString, bool> changeActivities;
    QString conditionCurrent;
    QString changeCurrent;
    QString moduleApply;
    for (QDomNode node = action.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement()) {
            ASSERT(false);
            continue;
        }
        const QDomElement e = node.toElement();
        if (hasName(e, "useractivities")) {
            QStringList list;
            for (QDomElement u = e.firstChildElement(); !u.isNull(); u = u.nextSiblingElement()) {
                if (hasName(u, "useractivity"))
                    list.append(simplifiedText(u));
            }
            ASSERT(!list.isEmpty());
            userActivities = list;
        } else if (hasName(e, "conditions")) {
            conditionActivities = readModuleActivities(e);
            conditionCurrent = readCurrentCorrection(e);
        } else if (hasName(e, "changes")) {
            changeActivities = readModuleActivities(e);
            changeCurrent = readCurrentCorrection(e);
            const QDomElement apply = firstChildNamed(e, "moduleapply");
            // A missing element gives an empty string, an element without text means
            // "CurrentCorrection", and any other text is taken as it is.
            moduleApply = apply.isNull() ? QString() : simplifiedText(apply);
            if (!apply.isNull() && moduleApply.isEmpty())
                moduleApply = QStringLiteral("CurrentCorrection");
        } else {
            ASSERT(false);
        }
    }
    return std::make_unique<CorrectionsAction>(userActivities, conditionActivities, conditionCurrent,
                                               changeActivities, changeCurrent, moduleApply);
}

// Only "true", in any letter case, counts as true; other text, even none, is false. For a repeated
// name the last entry wins.
QMap<QString, bool> CCorrectionStateMachine::readModuleActivities(const QDomElement &element)
{
    QMap<QString, bool> activities;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (hasName(e, "moduleactivity"))
            activities.insert(e.attribute(QStringLiteral("name")), simplifiedText(e).toLower() == QLatin1String("true"));
    }
    return activities;
}

QString CCorrectionStateMachine::readCurrentCorrection(const QDomElement &element)
{
    const QDomElement current = firstChildNamed(element, "currentcorrection");
    if (current.isNull())
        return QString();
    const QString text = simplifiedText(current);
    // "None" in any letter case becomes the empty correction's id; other text is returned
    // unchanged.
    return text.toLower() == QLatin1String("none") ? kEmptyCorrectionId : text;
}

// A single rule whose conditions hold wins over rules without conditions; these count only if no
// conditions hold, and then there must be exactly one.
CorrectionsState CCorrectionStateMachine::processUserActivity(const QString &moduleId, const QString &userActivity,
                                                              const CorrectionsState &state) const
{
    const CorrectionsAction *withConditions = nullptr;
    const CorrectionsAction *withoutConditions = nullptr;
    int holding = 0;
    int unconditional = 0;
    // value() returns a copy of the list, empty for an unknown module. The raw pointers kept from
    // it stay valid because m_actions shares the same rules.
    for (const auto &action : m_actions.value(moduleId)) {
        if (!action->userActivities.contains(userActivity))
            continue;
        switch (action->checkConditions(state)) {
        case CorrectionsAction::ConditionsHold:
            withConditions = action.get();
            ++holding;
            break;
        case CorrectionsAction::NoConditions:
            withoutConditions = action.get();
            ++unconditional;
            break;
        default:
            break;
        }
    }
    if (holding == 1)
        return withConditions->applyChanges(state);
    // Two holding rules are ambiguous and end in the assertion, even beside a single unconditional
    // one.
    if (holding == 0 && unconditional == 1)
        return withoutConditions->applyChanges(state);
    ASSERT_X(false, QStringLiteral(
                        "Matched 2 conditions of actions or 2 actions without conditions or no matched actions"));
    // The caller gets a default state here, not the one passed in.
    return CorrectionsState();
}
