#pragma once

// Shared by the performance-logger tests: reading a report back.

#include <QtCore/QFile>

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
