#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace IPC {

// One protocol message: a header (id, version, priority) and named values.
// Held through a QSharedPointer by the command that views it.
class CProtocolData
{
public:
    CProtocolData(const QString &id, int priority);
    virtual ~CProtocolData();

    QString id() const { return m_id; }
    int priority() const { return m_priority; }
    QString version() const { return m_version; }

    virtual QByteArray toByteArray() const = 0;
    virtual int count() const = 0;
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;
    // *ok tells whether the key is present (a present null gives an invalid value).
    virtual QVariant value(const QString &key, bool *ok = nullptr) const = 0;
    virtual bool contains(const QString &key) const = 0;
    virtual QStringList keys() const = 0;
    // Empties the values; the header stays.
    virtual void clear() = 0;

    // The version every message of this system carries and accepts.
    static const QString &protocolVersion();

private:
    QString m_id;
    int m_priority = 0;
    QString m_version;
};

} // namespace IPC
