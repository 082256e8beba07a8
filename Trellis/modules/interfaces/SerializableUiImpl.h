#pragma once

// The mix-in of forms and form controls: a form's state is a
// QMap<QString, QVariant> (written with QDataStream) holding, under each
// widget's key, the own state of every serialisable widget below it at any
// depth, and the form's own state under its key. Dynamic properties on the
// widget: "GUID" (the key; the interface part's address when absent) and
// "Serializable" (false keeps the widget out; absent means true).
//
// A class inheriting it declares Q_INTERFACES(ISerializableInterface
// ISerializableUiInterface SerializableUiImpl) so that a cast by any of the
// three ids finds it. GUI thread only.

#include "ISerializableInterface.h"

class SerializableUiImpl : public ISerializableUiInterface
{
public:
    QByteArray serialize() override;
    // Restores the descendants first, in tree order, then the form itself.
    void deserialize(const QByteArray &state, bool flag, const QString &text) override;
    QString key() const override;
    bool isSerializable() const override;
    QByteArray serializeUnlocked() override { return QByteArray(); }
};

Q_DECLARE_INTERFACE(SerializableUiImpl, "SerializableUiImpl")
