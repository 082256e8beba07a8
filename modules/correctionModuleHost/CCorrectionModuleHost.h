#pragma once
// The one registry of correction modules: owns them, gives each its item group
// on the After scene, keeps the current correction with a copy of its state
// for cancel, routes every user activity through the corrections state
// machine and saves and restores all modules as one block for undo.
//
// GUI thread only. Created by the application as its QObject child; the main
// window (and everything pointing at the modules) is destroyed before it.
#include "ICorrectionModuleHost.h"
#include "ICorrectionModuleInterface.h"
#include "ISerializableInterface.h"

#include <QtCore/QList>
#include <QtCore/QObject>

#include <memory>

class CBaseGraphicsScene;
struct CorrectionsState;

class CCorrectionModuleHost : public QObject, public ICorrectionModuleHost, public ISerializableInterface
{
    Q_OBJECT
    Q_INTERFACES(ICorrectionModuleHost ISerializableInterface)
public:
    // Registers the "ToolPoints" metatype and reads the rules.
    explicit CCorrectionModuleHost(QObject *parent = nullptr);
    // Deletes the registered modules, in registration order.
    ~CCorrectionModuleHost() override;

    // Takes ownership. A null module or one already registered is refused
    // with an assertion.
    virtual void registerModule(ICorrectionModuleInterface *module);
    // Sorted by order().
    QList<ICorrectionModuleInterface *> modules() const;
    // Not owned; forgotten when the scene is destroyed.
    void setAfterScene(CBaseGraphicsScene *scene);
    void setCurrentModule(ICorrectionModuleInterface *module);
    // Keeps a copy of the whole edit for cancel when the current module is
    // cancelable: the state of every object the history records, as it is
    // when the module becomes current (through an undo or redo: as it was
    // before it; through a refused step taken back out of the history: the
    // copy of the session that step ended). Cancel hands it back in one step.
    void saveCurrentState();

    QGraphicsItemGroup *itemGroupFor(const QString &key) override;
    void addItemToScene(QGraphicsItem *item) override;
    void hideAllModuleItems() override;
    QObject *qobject() override { return this; }
    IProcessEngine *processEngine() override;
    void resetForNewImage() override;
    bool cancelCurrentCorrection() override;
    ICorrectionModuleInterface *moduleById(const QString &id) const override;
    ICorrectionModuleInterface *currentModule() const override;
    bool isModuleEnabled(const QString &id) const override;
    QString currentCorrectionId() const override;
    bool isToolInUse() const override;
    bool isAnyModuleEnabled() const override;
    void processUserActionAndNotify(const QString &moduleId, const QString &activity,
                                    const QString &argument = QString()) override;
    void processUserAction(const QString &moduleId, const QString &activity,
                           const QString &argument = QString()) override;

    QByteArray serialize() override;
    // Damaged bytes are refused with an assertion and change nothing.
    void deserialize(const QByteArray &state, bool deferred, const QString &text = QString()) override;
    QString key() const override { return QStringLiteral("CorrectionModuleHost"); }

signals:
    void correctionOrModuleStateIsChanged();

private:
    // One line of the dispatch trace, at the debug level.
    static void logAction(const QString &text, bool indent = true);
    void dropSavedState();
    // The current module stops being current: its copy is kept as its last
    // session's.
    void endToolSession();
    // The next state makes another module's tool current while one is: the
    // current one is to close first.
    bool isToolHandOver(const CorrectionsState &next) const;
    void runActivity(const QString &moduleId, const QString &activity, const QString &argument,
                     const CorrectionsState &next);

    struct Private;
    std::unique_ptr<Private> d;
};
