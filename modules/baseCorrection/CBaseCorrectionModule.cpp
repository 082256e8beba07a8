/*
 * Holds what correction modules share: their order, their host and the enabled flag. The host is
 * handed over after construction, and from then on its state changes are passed on as the module's
 * own signal. Saving is split: the base streams just its flag, while restoreState goes to the
 * deserialize of the derived module.
 */
#include "CBaseCorrectionModule.h"

#include "COutsidePanelWidget.h"
#include "ICorrectionModuleHost.h"

#include <QtCore/QDataStream>

CBaseCorrectionModule::CBaseCorrectionModule(int order) : QObject(nullptr), m_order(order) {}

CBaseCorrectionModule::~CBaseCorrectionModule() = default;

ISerializableInterface *CBaseCorrectionModule::serializableInterface()
{
    return this;
}

const ISerializableInterface *CBaseCorrectionModule::serializableInterface() const
{
    return this;
}

QObject *CBaseCorrectionModule::qobject()
{
    return this;
}

void CBaseCorrectionModule::setCorrectionModuleHost(ICorrectionModuleHost *host)
{
    m_host = host;
    // The host is stored first, so sceneItemGroup() already works inside attachToHost.
    attachToHost(host);
    // UniqueConnection keeps the signal from being emitted twice per change when the same host is
    // set again.
    if (QObject *hostObject = host ? host->qobject() : nullptr)
        connect(hostObject, SIGNAL(correctionOrModuleStateIsChanged()), this,
                SIGNAL(correctionOrModuleStateIsChanged()), Qt::UniqueConnection);
}

COutsidePanelWidget *CBaseCorrectionModule::createOutsidePanelWidget(QWidget *parent)
{
    return new COutsidePanelWidget(parent);
}

int CBaseCorrectionModule::order() const
{
    return m_order;
}

bool CBaseCorrectionModule::isEnabled() const
{
    return m_isEnabled;
}

void CBaseCorrectionModule::resetForNewImage()
{
    emit resetForNewImageSignal();
}

void CBaseCorrectionModule::restoreState(const QByteArray &savedState)
{
    deserialize(savedState, false, QString());
}

bool CBaseCorrectionModule::isCancelable() const
{
    return true;
}

QByteArray CBaseCorrectionModule::serializeBaseState() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The fixed stream version must match the one in deserializeBaseState.
    out.setVersion(QDataStream::Qt_5_7);
    out << m_isEnabled;
    return bytes;
}

void CBaseCorrectionModule::deserializeBaseState(const QByteArray &state)
{
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_5_7);
    bool enabled = false;
    in >> enabled;
    // With too few bytes the status is no longer Ok, which turns the flag off.
    m_isEnabled = in.status() == QDataStream::Ok && enabled;
}

QGraphicsItemGroup *CBaseCorrectionModule::sceneItemGroup() const
{
    return m_host ? m_host->itemGroupFor(key()) : nullptr;
}
