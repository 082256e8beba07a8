#include "CCorrectionModuleHost.h"

#include "CBaseGraphicsScene.h"
#include "CCorrectionStateMachine.h"
#include "CUndoController.h"
#include "IApplicationInterface.h"
#include "IProcessEngine.h"
#include "Log.h"

#include <QtCore/QDataStream>
#include <QtCore/QMetaType>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QVector>
#include <QtWidgets/QGraphicsItemGroup>

#include <algorithm>

namespace {

const QString kEmpty = QStringLiteral("Empty_Correction_ID");
const QString kCurrentCorrectionKey = QStringLiteral("CCorrectionModuleHostCurrentCorrection");
const QString kWrongModuleId = QStringLiteral("wrong correction module ID");
// The g_...Id texts of ApplicationTypes.h, which cannot share a unit with the
// scene's engine types.
const QString kCropId = QStringLiteral("Crop");
const QString kKeystoningId = QStringLiteral("Keystoning");
const QString kHorizonId = QStringLiteral("Horizon");

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

QByteArray writeState(const QMap<QString, QVariant> &map)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_7);
    stream << map;
    return bytes;
}

// The host's state with another current correction; damaged bytes stay as they are.
QByteArray withCurrentCorrection(const QByteArray &state, const QString &id)
{
    QMap<QString, QVariant> map;
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_5_7);
    in >> map;
    if (in.status() != QDataStream::Ok)
        return state;
    map.insert(kCurrentCorrectionKey, id);
    return writeState(map);
}

// A current keystoning or horizon correction whose mode is automatic (or no
// tool) shows no on-image tool.
bool isToolMode(const ICorrectionModuleInterface *module, const char *className, std::initializer_list<int> idleModes,
                bool result)
{
    QObject *object = module ? const_cast<ICorrectionModuleInterface *>(module)->qobject() : nullptr;
    const bool expected = object && object->inherits(className);
    ASSERT(expected);
    if (!expected)
        return result;
    const int mode = object->property(correctionModePropertyName()).toInt();
    return std::find(idleModes.begin(), idleModes.end(), mode) == idleModes.end() && result;
}

} // namespace

struct CCorrectionModuleHost::Private
{
    QList<ICorrectionModuleInterface *> modules;
    ICorrectionModuleInterface *currentModule = nullptr;
    QGraphicsItemGroup *commonItemGroup = nullptr;
    QHash<QString, QGraphicsItemGroup *> itemGroups;
    QPointer<CBaseGraphicsScene> afterScene;
    CCorrectionStateMachine stateMachine;
    // The whole edit from when the current module became current (every
    // object the history records), for cancel.
    std::unique_ptr<CUndoCommand::State> savedState;
    // Each module's copy from its last tool session that ended: a refused
    // step taken back out of the history reopens the tool with it.
    QHash<ICorrectionModuleInterface *, CUndoCommand::State> endedSessions;
    // The module a cancel is handing its copy back to: it restores its part
    // through restoreState.
    ICorrectionModuleInterface *cancelling = nullptr;
    bool handingOver = false;
};

CCorrectionModuleHost::CCorrectionModuleHost(QObject *parent) : QObject(parent), d(std::make_unique<Private>())
{
    qRegisterMetaType<QVector<QPointF>>("ToolPoints");
    qRegisterMetaTypeStreamOperators<QVector<QPointF>>("ToolPoints");
}

CCorrectionModuleHost::~CCorrectionModuleHost()
{
    // Once the scene is gone it has deleted the groups with their items.
    if (d->afterScene) {
        for (QGraphicsItemGroup *group : qAsConst(d->itemGroups)) {
            if (group)
                d->afterScene->removeItem(group);
        }
        if (d->commonItemGroup)
            d->afterScene->removeItem(d->commonItemGroup);
    }
    // Modules first: their items leave the groups cleanly before the groups go.
    const QList<ICorrectionModuleInterface *> modules = d->modules;
    d->modules.clear();
    d->currentModule = nullptr;
    for (ICorrectionModuleInterface *module : modules)
        delete module;
    if (d->afterScene) {
        qDeleteAll(d->itemGroups);
        delete d->commonItemGroup;
    }
}

void CCorrectionModuleHost::registerModule(ICorrectionModuleInterface *module)
{
    if (!module) {
        ASSERT(false);
        return;
    }
    // A second entry would be deleted twice.
    ASSERT_X_RETURN(!d->modules.contains(module), QStringLiteral("module %1 is already registered").arg(module->key()));
    module->setCorrectionModuleHost(this);
    d->modules.append(module);
}

QList<ICorrectionModuleInterface *> CCorrectionModuleHost::modules() const
{
    QList<ICorrectionModuleInterface *> sorted = d->modules;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ICorrectionModuleInterface *a,
                                                      const ICorrectionModuleInterface *b) {
        return a->order() < b->order();
    });
    return sorted;
}

void CCorrectionModuleHost::setAfterScene(CBaseGraphicsScene *scene) { d->afterScene = scene; }

QGraphicsItemGroup *CCorrectionModuleHost::itemGroupFor(const QString &key)
{
    if (!d->afterScene || key.isEmpty()) {
        ASSERT(false);
        return nullptr;
    }
    auto it = d->itemGroups.find(key);
    if (it == d->itemGroups.end()) {
        auto *group = new QGraphicsItemGroup;
        group->hide();
        it = d->itemGroups.insert(key, group);
        if (QGraphicsItemGroup *layer = d->afterScene->itemGroup())
            layer->addToGroup(group);
    }
    QGraphicsItemGroup *group = it.value();
    if (!group) {
        ASSERT(false);
        return nullptr;
    }
    group->setZValue(1000);
    group->setHandlesChildEvents(false);
    return group;
}

void CCorrectionModuleHost::addItemToScene(QGraphicsItem *item)
{
    if (!d->afterScene || !item) {
        ASSERT(false);
        return;
    }
    if (!d->commonItemGroup) {
        d->commonItemGroup = new QGraphicsItemGroup;
        d->commonItemGroup->setZValue(1.0);
        d->afterScene->addItem(d->commonItemGroup);
    }
    d->commonItemGroup->addToGroup(item);
}

void CCorrectionModuleHost::hideAllModuleItems()
{
    for (QGraphicsItemGroup *group : qAsConst(d->itemGroups)) {
        if (!group) {
            ASSERT(false);
            continue;
        }
        group->hide();
    }
}

IProcessEngine *CCorrectionModuleHost::processEngine()
{
    IApplicationInterface *application = applicationInterface();
    return application ? application->processEngine() : nullptr;
}

void CCorrectionModuleHost::resetForNewImage()
{
    hideAllModuleItems();
    if (d->currentModule) {
        dropSavedState();
        d->currentModule = nullptr;
    }
    d->endedSessions.clear();
    // Crop keeps its on/off state across images.
    for (ICorrectionModuleInterface *module : qAsConst(d->modules)) {
        if (module->key() != kCropId)
            module->setEnabled(false, QStringList());
    }
    for (ICorrectionModuleInterface *module : qAsConst(d->modules))
        module->resetForNewImage();
}

bool CCorrectionModuleHost::cancelCurrentCorrection()
{
    if (!d->currentModule || !d->savedState)
        return false;
    const QString id = d->currentModule->key();
    CUndoCommand::State state = *d->savedState;
    dropSavedState();
    // The copy is handed back whole, as an undo would, so the picture is one
    // that existed; the tool closes with it.
    state.insert(key(), withCurrentCorrection(state.value(key()), QString()));
    CUndoController &undo = CUndoController::instance();
    undo.increaseBusyCounter();
    d->cancelling = d->currentModule;
    if (undo.isRegistered(this))
        undo.restoreState(state);
    else
        deserialize(state.value(key()), false);
    d->cancelling = nullptr;
    emit correctionOrModuleStateIsChanged();
    undo.decreaseBusyCounter();
    undo.createUndoCommand(QStringLiteral("Cancel of %1").arg(id));
    return true;
}

ICorrectionModuleInterface *CCorrectionModuleHost::moduleById(const QString &id) const
{
    for (ICorrectionModuleInterface *module : qAsConst(d->modules)) {
        if (module->key() == id)
            return module;
    }
    ASSERT_X(false, kWrongModuleId);
    return nullptr;
}

ICorrectionModuleInterface *CCorrectionModuleHost::currentModule() const { return d->currentModule; }

bool CCorrectionModuleHost::isModuleEnabled(const QString &id) const
{
    const ICorrectionModuleInterface *module = moduleById(id);
    return module && module->isEnabled();
}

QString CCorrectionModuleHost::currentCorrectionId() const
{
    return d->currentModule ? d->currentModule->key() : kEmpty;
}

bool CCorrectionModuleHost::isToolInUse() const
{
    const QString current = currentCorrectionId();
    const bool result = current != kEmpty;
    // Modes: keystoning 0 none, 1-4 line and point tools, 5-7 automatic;
    // horizon 0 none, 1-2 line tools, 3 automatic.
    if (current == kKeystoningId)
        return isToolMode(d->currentModule, "CKeystoningCorrection", {0, 5, 6, 7}, result);
    if (current == kHorizonId)
        return isToolMode(d->currentModule, "CHorizonCorrection", {0, 3}, result);
    return result;
}

bool CCorrectionModuleHost::isAnyModuleEnabled() const
{
    return std::any_of(d->modules.cbegin(), d->modules.cend(),
                       [](const ICorrectionModuleInterface *module) { return module->isEnabled(); });
}

void CCorrectionModuleHost::setCurrentModule(ICorrectionModuleInterface *module)
{
    if (module == d->currentModule)
        return;
    endToolSession();
    d->currentModule = module;
    if (module) {
        saveCurrentState();
        logAction(QStringLiteral("Current Correction: %1").arg(module->key()));
    } else {
        logAction(QStringLiteral("Current Correction: Empty_correction_ID"));
    }
}

void CCorrectionModuleHost::saveCurrentState()
{
    if (!d->currentModule || !d->currentModule->isCancelable()) {
        dropSavedState();
        return;
    }
    ASSERT(!d->currentModule->serialize().isEmpty());
    CUndoController &undo = CUndoController::instance();
    // A refused step taken back out reopens the tool it closed: the tool goes
    // on with the copy of the session the step ended, not with the refused state.
    if (undo.isRemovingLastStep()) {
        const auto ended = d->endedSessions.constFind(d->currentModule);
        if (ended != d->endedSessions.cend()) {
            d->savedState = std::make_unique<CUndoCommand::State>(ended.value());
            return;
        }
    }
    // Through an undo or redo the copy is the state the history is leaving:
    // the objects restored before the host already hold the new one.
    CUndoCommand::State state = undo.isRestoring() ? undo.stateBeforeRestore() : undo.captureState();
    if (!state.contains(key()))
        state.insert(key(), serialize());
    d->savedState = std::make_unique<CUndoCommand::State>(std::move(state));
}

void CCorrectionModuleHost::dropSavedState() { d->savedState.reset(); }

void CCorrectionModuleHost::endToolSession()
{
    if (d->currentModule) {
        if (d->savedState)
            d->endedSessions.insert(d->currentModule, *d->savedState);
        else
            d->endedSessions.remove(d->currentModule);
    }
    dropSavedState();
}

void CCorrectionModuleHost::logAction(const QString &text, bool indent)
{
    if (text.isEmpty())
        return;
    ORVANE_NAMESPACE::logInfo(indent ? QLatin1Char('\t') + text : text);
}

void CCorrectionModuleHost::processUserActionAndNotify(const QString &moduleId, const QString &activity,
                                                       const QString &argument)
{
    processUserAction(moduleId, activity, argument);
    emit correctionOrModuleStateIsChanged();
}

void CCorrectionModuleHost::processUserAction(const QString &moduleId, const QString &activity,
                                              const QString &argument)
{
    IProcessEngine *engine = processEngine();
    if (!engine || !engine->isPictureLoaded())
        return;

    logAction(QStringLiteral("*******************************************New action*******************\n"
                             "Module: %1, action : %2, argument : %3")
                  .arg(moduleId, activity, argument),
              false);
    logAction(QStringLiteral("Current state of modules:"));
    CorrectionsState state;
    for (const ICorrectionModuleInterface *module : qAsConst(d->modules)) {
        logAction(QStringLiteral("Module: %1, state: %2").arg(module->key(), boolText(module->isEnabled())));
        state.moduleActivities.insert(module->key(), module->isEnabled());
    }
    state.currentCorrection = currentCorrectionId();
    logAction(QStringLiteral("Current Correction: %1").arg(state.currentCorrection));

    const CorrectionsState next = d->stateMachine.processUserActivity(moduleId, activity, state);

    // A tool handing over to another closes first, as its Return would: its
    // change, with the side effects that change has, is a step of its own,
    // and the next tool takes its cancel copy from the state after it.
    if (isToolHandOver(next)) {
        const QString closing = d->currentModule->key();
        logAction(QStringLiteral("Close %1 before %2 takes over").arg(closing, next.currentCorrection));
        d->handingOver = true;
        processUserActionAndNotify(closing, UserActivity::correctionApplyed(), QString());
        CUndoController::instance().createUndoCommand(QStringLiteral("Apply and close tool"));
        processUserAction(moduleId, activity, argument);
        d->handingOver = false;
        return;
    }

    // The closing tool commits while it is still the current correction.
    if (d->currentModule && d->currentModule->key() == next.moduleApply)
        d->currentModule->applyCorrection(nullptr);

    logAction(QStringLiteral("Changing states for modules:"));
    setCurrentModule(next.currentCorrection == kEmpty ? nullptr : moduleById(next.currentCorrection));
    const QStringList reason = {moduleId, activity, argument};
    for (auto it = next.moduleActivities.cbegin(); it != next.moduleActivities.cend(); ++it) {
        ICorrectionModuleInterface *module = moduleById(it.key());
        if (!module)
            continue;
        module->setEnabled(it.value(), reason);
        logAction(QStringLiteral("Module: %1, state: %2").arg(it.key(), boolText(it.value())));
    }

    logAction(QStringLiteral("Make action for module:"));
    runActivity(moduleId, activity, argument, next);
}

bool CCorrectionModuleHost::isToolHandOver(const CorrectionsState &next) const
{
    // A module moving between its own tools carries its tool over itself.
    return !d->handingOver && d->currentModule && next.currentCorrection != kEmpty
           && next.currentCorrection != d->currentModule->key();
}

void CCorrectionModuleHost::runActivity(const QString &moduleId, const QString &activity, const QString &argument,
                                        const CorrectionsState &next)
{
    // Exact names: an activity in another letter case reaches the last branch.
    if (activity == UserActivity::specificCorrectionActivated()) {
        if (ICorrectionModuleInterface *module = moduleById(moduleId)) {
            logAction(QStringLiteral("Activate specific correction for module: %1, argument: %2").arg(moduleId, argument));
            module->activateSpecificCorrection(argument);
        }
    } else if (activity == UserActivity::correctionApplyed()) {
        // The current correction has already applied above.
        if (next.moduleApply == moduleId)
            return;
        if (ICorrectionModuleInterface *module = moduleById(moduleId)) {
            logAction(QStringLiteral("Apply for module: %1, argument: %2").arg(moduleId, argument));
            module->applyCorrection(nullptr);
        }
    } else if (activity == UserActivity::moduleReset()) {
        if (ICorrectionModuleInterface *module = moduleById(moduleId)) {
            logAction(QStringLiteral("Reset correction for module: %1, argument: %2").arg(moduleId, argument));
            module->resetModule(false);
        }
    } else if (activity == UserActivity::additionalControlTouched()) {
        if (ICorrectionModuleInterface *module = moduleById(moduleId)) {
            logAction(QStringLiteral("Touch additional control for module: %1, argument: %2").arg(moduleId, argument));
            module->additionalControlTouched(argument);
        }
    } else if (activity == UserActivity::correctionReset()) {
        if (ICorrectionModuleInterface *module = moduleById(moduleId)) {
            logAction(QStringLiteral("Reset correction for module module: %1, argument: %2").arg(moduleId, argument));
            module->resetCorrection();
        }
    } else if (activity == UserActivity::moduleDeactivate()) {
        if (d->currentModule && moduleById(moduleId) == d->currentModule)
            dropSavedState();
    } else if (activity == UserActivity::moduleActivate()) {
    } else if (activity == UserActivity::resetAll() || activity == UserActivity::resetAndCloseAllTools()) {
        dropSavedState();
        // A module may dispatch from its reset; the list stays as it was read.
        const QList<ICorrectionModuleInterface *> modules = d->modules;
        for (ICorrectionModuleInterface *module : modules) {
            logAction(QStringLiteral("Reset module: %1, argument: %2").arg(module->key(), argument));
            module->resetModule(true);
        }
    } else if (activity == UserActivity::correctionCancel()) {
        cancelCurrentCorrection();
    } else {
        ASSERT_X(false, QStringLiteral("This type of user action must be processed"));
    }
}

QByteArray CCorrectionModuleHost::serialize()
{
    QMap<QString, QVariant> map;
    for (ICorrectionModuleInterface *module : qAsConst(d->modules)) {
        ISerializableInterface *state = module->serializableInterface();
        if (!state) {
            ASSERT(false);
            continue;
        }
        map.insert(module->key(), state->serialize());
    }
    map.insert(kCurrentCorrectionKey, d->currentModule ? d->currentModule->key() : QString());
    return writeState(map);
}

void CCorrectionModuleHost::deserialize(const QByteArray &state, bool deferred, const QString &)
{
    QMap<QString, QVariant> map;
    QDataStream stream(state);
    stream.setVersion(QDataStream::Qt_5_7);
    stream >> map;
    ASSERT_X_RETURN(stream.status() == QDataStream::Ok, QStringLiteral("Damaged correction modules state refused"));

    bool changed = false;
    const auto current = map.constFind(kCurrentCorrectionKey);
    if (current != map.cend()) {
        const QString id = current.value().toString();
        if (!d->currentModule && id.isEmpty()) {
        } else if (d->currentModule && d->currentModule->key() == id) {
        } else if (id.isEmpty()) {
            changed = true;
            endToolSession();
            d->currentModule = nullptr;
        } else {
            changed = true;
            ICorrectionModuleInterface *module = moduleById(id);
            if (module != d->currentModule) {
                endToolSession();
                d->currentModule = module;
                // Before the modules are restored: cancel returns to the state
                // from before the tool became current.
                saveCurrentState();
            }
        }
    }

    for (ICorrectionModuleInterface *module : qAsConst(d->modules)) {
        ISerializableInterface *target = module->serializableInterface();
        if (!target) {
            ASSERT(false);
            continue;
        }
        const auto found = map.constFind(module->key());
        if (found == map.cend())
            continue;
        if (module == d->cancelling)
            module->restoreState(found.value().toByteArray());
        else
            target->deserialize(found.value().toByteArray(), deferred, QString());
    }
    // An undo or redo that leaves the same tool open keeps its cancel copy:
    // Escape returns to the state from before the tool, whatever was undone
    // or redone inside it.
    if (changed)
        emit correctionOrModuleStateIsChanged();
}
