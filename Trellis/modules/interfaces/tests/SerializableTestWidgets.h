/*
 * Provides a widget for the serialisation tests whose state is one number and which notes when it
 * was restored, so that tests can compare the order.
 */
#pragma once

// Forms and controls that keep an int as their own state.

#include "SerializableUiImpl.h"

#include <QtCore/QDataStream>
#include <QtWidgets/QWidget>

class CTestStateWidget : public QWidget, public SerializableUiImpl
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface ISerializableUiInterface SerializableUiImpl)
public:
    explicit CTestStateWidget(QWidget *parent = nullptr, const QString &guid = QString()) : QWidget(parent)
    {
        if (!guid.isNull())
            setProperty("GUID", guid);
    }

    int value = 0;
    // Stays -1 until the first restore; then the counter's value at that moment, so a lower number
    // means restored earlier.
    int restoreOrder = -1;
    // Declared here only; the including test has to define it.
    static int s_restoreCounter;

    QByteArray serializeOwnState() override
    {
        QByteArray state;
        QDataStream(&state, QIODevice::WriteOnly) << qint32(value);
        return state;
    }
    void deserializeOwnState(const QByteArray &state, bool, const QString &) override
    {
        qint32 v = 0;
        QDataStream(state) >> v;
        value = v;
        restoreOrder = s_restoreCounter++;
    }
    QWidget *widget() override { return this; }
    const QWidget *widget() const override { return this; }
};
