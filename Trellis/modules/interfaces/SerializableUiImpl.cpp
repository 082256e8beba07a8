/*
 * Saves and restores a form together with the serialisable widgets nested in it. Saving collects
 * each widget's own state by key in a map, adds the form's, and writes the map as bytes; restoring
 * reads the map back and hands the entries out by key, with the form last. Both directions find
 * the widgets by the same walk, but entries are matched by key alone, so the keys have to stay the
 * same between them.
 */
#include "SerializableUiImpl.h"

#include "Log.h"

#include <QtCore/QDataStream>
#include <QtCore/QMap>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

namespace {

// The serialisable widgets below the form, in Qt's recursive child order.
QList<ISerializableUiInterface *> serializableDescendants(QWidget *form)
{
    QList<ISerializableUiInterface *> found;
    if (!form)
        return found;
    // The search goes through all levels, so a widget that is kept out, or is not serialisable at
    // all, does not hide the ones below it.
    const QList<QWidget *> children = form->findChildren<QWidget *>();
    for (QWidget *child : children) {
        ISerializableUiInterface *ui = qobject_cast<ISerializableUiInterface *>(child);
        if (ui && ui->isSerializable())
            found.append(ui);
    }
    return found;
}

} // namespace

QByteArray SerializableUiImpl::serialize()
{
    QMap<QString, QVariant> states;
    for (ISerializableUiInterface *ui : serializableDescendants(widget())) {
        const QString childKey = ui->key();
        ASSERT_X(!states.contains(childKey),
                 QStringLiteral("GUID already exists. Property in form need to be changed. GUID: %1").arg(childKey));
        // Replaces an earlier entry with the same key if the run goes on after the check above.
        states.insert(childKey, ui->serializeOwnState());
    }
    const QString ownKey = key();
    ASSERT_X(!states.contains(ownKey), QStringLiteral("GUID already exists. Property in form need to be changed"));
    states.insert(ownKey, serializeOwnState());

    // The layout of Qt's map writer, entries from the greatest key down, on
    // every Qt version (readers use Qt's map reader).
    QByteArray state;
    QDataStream stream(&state, QIODevice::WriteOnly);
    stream << qint32(states.size());
    for (auto it = states.constEnd(); it != states.constBegin();) {
        --it;
        stream << it.key() << it.value();
    }
    return state;
}

void SerializableUiImpl::deserialize(const QByteArray &state, bool flag, const QString &text)
{
    QMap<QString, QVariant> states;
    QDataStream stream(state);
    stream >> states;
    // A state that cannot be read in full is dropped as a whole, so no widget, the form included,
    // is changed by half a map.
    if (stream.status() != QDataStream::Ok)
        states.clear();
    for (ISerializableUiInterface *ui : serializableDescendants(widget())) {
        const auto it = states.constFind(ui->key());
        if (it != states.constEnd())
            ui->deserializeOwnState(it->toByteArray(), flag, text);
    }
    const auto own = states.constFind(key());
    if (own != states.constEnd())
        deserializeOwnState(own->toByteArray(), flag, text);
}

QString SerializableUiImpl::key() const
{
    const QWidget *self = widget();
    const QVariant guid = self ? self->property("GUID") : QVariant();
    if (guid.isValid())
        return guid.toString();
    return QString::number(reinterpret_cast<quintptr>(static_cast<const ISerializableInterface *>(this)));
}

bool SerializableUiImpl::isSerializable() const
{
    const QWidget *self = widget();
    const QVariant flag = self ? self->property("Serializable") : QVariant();
    return flag.isValid() ? flag.toBool() : true;
}
