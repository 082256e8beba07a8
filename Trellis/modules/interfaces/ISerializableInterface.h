#pragma once

// An object's state as an opaque byte array: what undo steps, the process
// engine's saved state and whole forms are made of.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

class QWidget;

class ISerializableInterface
{
public:
    virtual ~ISerializableInterface() = default;
    virtual QByteArray serialize() = 0;
    // flag and text come from the caller (the undo step's text); implementations may ignore them.
    virtual void deserialize(const QByteArray &state, bool flag, const QString &text) = 0;
    // The identifier the state is stored under.
    virtual QString key() const = 0;
};

// serialize() answers an empty state while the lock is set.
class SerializableLockImpl : public ISerializableInterface
{
public:
    QByteArray serialize() override { return m_locked ? QByteArray() : serializeUnlocked(); }
    virtual QByteArray serializeUnlocked() = 0;
    // Called after the lock changed; nothing by default.
    virtual void onSerializationLockChanged() {}

    bool isSerializationLocked() const { return m_locked; }
    void setSerializationLocked(bool locked)
    {
        m_locked = locked;
        onSerializationLockChanged();
    }

private:
    bool m_locked = false;
};

// A widget that takes part in the state of the form that contains it.
class ISerializableUiInterface : public SerializableLockImpl
{
public:
    // The widget's own state, without its descendants.
    virtual QByteArray serializeOwnState() = 0;
    virtual void deserializeOwnState(const QByteArray &state, bool flag, const QString &text) = 0;
    virtual bool isSerializable() const = 0;
    // The object itself.
    virtual QWidget *widget() = 0;
    virtual const QWidget *widget() const = 0;
};

Q_DECLARE_INTERFACE(ISerializableInterface, "104F2567-D45C-4219-8719-C5A207397CDC")
Q_DECLARE_INTERFACE(ISerializableUiInterface, "CACFA073-CC06-41BD-A594-F56B26D0B697")
