/*
 * Stores the endpoint's name and gives both release hooks empty bodies, so a factory with nothing
 * to clean up need not override them.
 */
#include "TransportFactory.h"

#include "Log.h"

namespace IPC {

CTransportFactory::CTransportFactory(const QString &endpointName, QObject *parent)
    : QObject(parent)
    , m_endpointName(endpointName)
{
    ASSERT(!endpointName.isEmpty());
}

void CTransportFactory::releaseOutputConnection(CTransportOutputConnection *)
{
}

void CTransportFactory::releaseInputConnection(CTransportInputConnection *)
{
}

} // namespace IPC
