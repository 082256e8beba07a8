#pragma once
// What the tool items share: the byte form of their states (a
// QMap<QString, QVariant> in a QDataStream of version Qt 5.7, as the undo
// history and the saved window state store it) and the engine they ask.
#include <QtCore/QByteArray>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QVariant>

class IProcessEngine;

namespace ToolItemSupport {

QByteArray writeState(const QMap<QString, QVariant> &state);
// An empty map for bytes that hold no map.
QMap<QString, QVariant> readState(const QByteArray &bytes);

// The running application's process engine; null without one.
IProcessEngine *applicationEngine();

} // namespace ToolItemSupport
