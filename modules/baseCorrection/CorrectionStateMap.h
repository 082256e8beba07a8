#pragma once
// The state maps of the correction modules and panes: a QMap<QString, QVariant>
// in QDataStream's default version.
#include <QtCore/QByteArray>
#include <QtCore/QDataStream>
#include <QtCore/QMap>
#include <QtCore/QVariant>

namespace CorrectionState {

// Damaged bytes (truncated, trailing data, no map) give false and an empty map.
inline bool readMap(const QByteArray &state, QMap<QString, QVariant> &map)
{
    map.clear();
    if (state.isEmpty())
        return false;
    QDataStream in(state);
    in >> map;
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        map.clear();
        return false;
    }
    return true;
}

inline QByteArray writeMap(const QMap<QString, QVariant> &map)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << map;
    return bytes;
}

} // namespace CorrectionState
