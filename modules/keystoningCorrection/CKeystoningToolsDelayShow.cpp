/*
 * Delays showing the keystoning lines through the lifetime of one object. A delayed request
 * creates it, a parameter change restarts its timer, and the timeout deletes it; the destructor
 * then does the showing. A later request of either kind first discards the waiting object with its
 * showing switched off.
 */
#include "CKeystoningToolsDelayShow.h"

#include "CBaseCorrectionModule.h"
#include "Log.h"

#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsScene>

namespace {

// The guarded pointer turns null by itself when the object deletes itself on timeout, so current()
// needs no clean-up.
QPointer<CKeystoningToolsDelayShow> &currentObject()
{
    static QPointer<CKeystoningToolsDelayShow> object;
    return object;
}

} // namespace

CKeystoningToolsDelayShow::CKeystoningToolsDelayShow(CBaseCorrectionModule *module) : m_module(module)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QObject::deleteLater);
    m_timer.start(kFirstDelayMs);
}

CKeystoningToolsDelayShow::~CKeystoningToolsDelayShow()
{
    if (m_showOnDestruction && m_module)
        showGroup(m_module->sceneItemGroup(), true);
}

CKeystoningToolsDelayShow *CKeystoningToolsDelayShow::current()
{
    return currentObject().data();
}

void CKeystoningToolsDelayShow::onCEParamChanged()
{
    // Starting a running timer replaces its remaining time: a change 150 ms after the request
    // moves the show to 2150 ms.
    m_timer.start(kSecondDelayMs);
}

void CKeystoningToolsDelayShow::discardCurrent()
{
    QPointer<CKeystoningToolsDelayShow> &object = currentObject();
    if (!object)
        return;
    object->blockSignals(true);
    // Must precede the delete, because the destructor reads this flag and would otherwise show the
    // group.
    object->m_showOnDestruction = false;
    delete object.data();
    object.clear();
}

void CKeystoningToolsDelayShow::showGroup(QGraphicsItem *group, bool visible)
{
    if (!group)
        return;
    group->setVisible(visible);
    if (QGraphicsScene *scene = group->scene())
        scene->update();
}

void CKeystoningToolsDelayShow::setItemVisible(CBaseCorrectionModule *module, bool visible, QObject *engine,
                                               bool immediate)
{
    QGraphicsItemGroup *group = module ? module->sceneItemGroup() : nullptr;
    if (!group)
        return;
    // A show that was still waiting must not bring back lines that are now
    // closed, nor show them a second time.
    discardCurrent();
    if (!visible || immediate) {
        showGroup(group, visible);
        return;
    }
    ASSERT(engine);
    auto *object = new CKeystoningToolsDelayShow(module);
    currentObject() = object;
    if (engine)
        connect(engine, SIGNAL(ceParamsChanged()), object, SLOT(onCEParamChanged()));
}
