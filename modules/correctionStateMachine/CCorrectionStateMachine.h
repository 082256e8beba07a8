#pragma once
// The rules by which a user activity switches correction modules on and off,
// moves the current correction and makes a tool commit, read once from
// ":/other/CorrectionsStateMachine.xml". GUI thread only; read-only after
// construction.
#include "CorrectionsAction.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QVector>

#include <memory>

class QDomElement;

class CCorrectionStateMachine : public QObject
{
    Q_OBJECT
public:
    // Reads the program's resource. A missing or broken document leaves the
    // table empty, after one assertion line.
    CCorrectionStateMachine();
    // Reads the given document text instead (tests).
    explicit CCorrectionStateMachine(const QByteArray &document);
    ~CCorrectionStateMachine() override;

    // The next state, or a default-built one (with an assertion) when not
    // exactly one rule answers.
    CorrectionsState processUserActivity(const QString &moduleId, const QString &userActivity,
                                         const CorrectionsState &state) const;

private:
    void load(const QByteArray &document);
    static std::unique_ptr<CorrectionsAction> parseAction(const QDomElement &action);
    static QMap<QString, bool> readModuleActivities(const QDomElement &element);
    static QString readCurrentCorrection(const QDomElement &element);

    // Module identifier to its rules in document order.
    QHash<QString, QVector<std::shared_ptr<const CorrectionsAction>>> m_actions;
};
