/*
 * Sets a message's id and priority and stamps it with the version string that
 * CJSonProtocolData::fromByteArray compares for exact equality.
 */
#include "ProtocolData.h"

#include "Log.h"

namespace IPC {

CProtocolData::CProtocolData(const QString &id, int priority)
    : m_id(id)
    , m_priority(priority)
    , m_version(protocolVersion())
{
    ASSERT(!id.isEmpty());
}

CProtocolData::~CProtocolData() = default;

const QString &CProtocolData::protocolVersion()
{
    static const QString version = QStringLiteral("3.1.251.0");
    return version;
}

} // namespace IPC
