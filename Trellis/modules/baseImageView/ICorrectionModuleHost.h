#pragma once
// The correction-module host as the modules, their panes and the views see it.
#include <QtCore/QObject>
#include <QtCore/QString>

class ICorrectionModuleInterface;
class IProcessEngine;
class QGraphicsItem;
class QGraphicsItemGroup;

// The current correction while no correction tool is active.
inline QString emptyCorrectionId() { return QStringLiteral("Empty_Correction_ID"); }

// GUI thread only. The host owns the registered modules; the pointers it hands
// out stay valid until the host is destroyed.
class ICorrectionModuleHost
{
public:
    virtual ~ICorrectionModuleHost() = default;

    // The module's hidden item group on the After scene, created on first use;
    // null without an After scene or for an empty key.
    virtual QGraphicsItemGroup *itemGroupFor(const QString &key) = 0;
    // Puts a loose item in the host's common group on the After scene.
    virtual void addItemToScene(QGraphicsItem *item) = 0;
    virtual void hideAllModuleItems() = 0;
    // The host object, for connecting to correctionOrModuleStateIsChanged().
    virtual QObject *qobject() = 0;
    // The application's process engine; null outside the application.
    virtual IProcessEngine *processEngine() = 0;
    virtual void resetForNewImage() = 0;
    // Restores the current tool's state from when it became current and closes
    // the tool; false when there is nothing to cancel.
    virtual bool cancelCurrentCorrection() = 0;
    // Null, with an assertion, for an identifier no module has.
    virtual ICorrectionModuleInterface *moduleById(const QString &id) const = 0;
    virtual ICorrectionModuleInterface *currentModule() const = 0;
    virtual bool isModuleEnabled(const QString &id) const = 0;
    // Identifier of the active correction; emptyCorrectionId() when none is.
    virtual QString currentCorrectionId() const = 0;
    // Whether the current correction has an on-image tool open.
    virtual bool isToolInUse() const = 0;
    virtual bool isAnyModuleEnabled() const = 0;
    // Routes a user activity through the corrections state machine; the
    // Notify form then emits correctionOrModuleStateIsChanged() once.
    virtual void processUserActionAndNotify(const QString &moduleId, const QString &activity,
                                            const QString &argument = QString()) = 0;
    virtual void processUserAction(const QString &moduleId, const QString &activity,
                                   const QString &argument = QString()) = 0;
};

#define ICorrectionModuleHost_iid "cbc8c33a-0813-4753-aaf5-785f378087fc"
Q_DECLARE_INTERFACE(ICorrectionModuleHost, ICorrectionModuleHost_iid)
