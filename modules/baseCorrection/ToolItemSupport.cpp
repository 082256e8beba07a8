/*
 * Turns item state maps into bytes and back, and looks up the engine through the application
 * interface.
 */
#include "ToolItemSupport.h"

#include "IApplicationInterface.h"

#include <QtCore/QDataStream>

namespace ToolItemSupport {

QByteArray writeState(const QMap<QString, QVariant> &state)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Reader and writer must name the same version, as the encoding of the variants depends on it.
    stream.setVersion(QDataStream::Qt_5_7);
    stream << state;
    return bytes;
}

QMap<QString, QVariant> readState(const QByteArray &bytes)
{
    QMap<QString, QVariant> state;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_7);
    stream >> state;
    // Entries read before the error are dropped, so callers never get half a state.
    if (stream.status() != QDataStream::Ok)
        return {};
    return state;
}

IProcessEngine *applicationEngine()
{
    IApplicationInterface *application = applicationInterface();
    return application ? application->processEngine() : nullptr;
}

} // namespace ToolItemSupport
