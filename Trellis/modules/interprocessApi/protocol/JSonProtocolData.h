#pragma once

#include "ProtocolData.h"

#include <QtCore/QJsonObject>

namespace IPC {

// The byte form of a message: Qt 5 binary JSON of [header, data].
class CJSonProtocolData : public CProtocolData
{
public:
    CJSonProtocolData(const QString &id, int priority);

    // A new message with priority 0 and no values; the caller owns it.
    static CJSonProtocolData *create(const QString &id);
    // A new message, or null for bytes that are no message of this version;
    // the caller owns it.
    static CProtocolData *fromByteArray(const QByteArray &bytes);

    static const QString &idKey();
    static const QString &versionKey();
    static const QString &priorityKey();

    QByteArray toByteArray() const override;
    int count() const override;
    // A value JSON cannot express travels as [type id, Base64 of its version-17
    // data stream]. A list of exactly a number and a string reads back through
    // that path and is lost; the command set never sends one, and the bytes
    // must stay as they are.
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;
    QVariant value(const QString &key, bool *ok = nullptr) const override;
    bool contains(const QString &key) const override;
    QStringList keys() const override;
    void clear() override;

private:
    QJsonObject m_data;
};

} // namespace IPC
