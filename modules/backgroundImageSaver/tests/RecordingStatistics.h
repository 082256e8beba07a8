#pragma once
// Stands in for the application's usage-statistics handler: keeps each
// abnormal-end event as "<instance> <reason>".

#include <QtCore/QObject>
#include <QtCore/QStringList>

class CRecordingStatistics : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE void sendAbnormalTerminationStatistics(const QString &instance, const QString &reason)
    {
        events.append(instance + QLatin1Char(' ') + reason);
    }
    QStringList events;
};
