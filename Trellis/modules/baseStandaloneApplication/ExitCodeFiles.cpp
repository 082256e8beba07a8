/*
 * Builds the exit code as XML or as a bare number and passes either form to writeWhole, which
 * replaces the target file in one step.
 */
#include "ExitCodeFiles.h"

#include <QtCore/QSaveFile>

namespace {

bool writeWhole(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    // commit also fails when the write before it failed, so this one result covers both and the
    // old file then stays in place.
    return file.commit();
}

} // namespace

namespace ExitCodeFiles {

QByteArray xmlText(int exitCode)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?><root><exitCode>")
           + QByteArray::number(exitCode) + QByteArrayLiteral("</exitCode></root>");
}

bool writeXml(const QString &path, int exitCode)
{
    return writeWhole(path, xmlText(exitCode));
}

bool writePlain(const QString &path, int exitCode)
{
    return writeWhole(path, QByteArray::number(exitCode));
}

} // namespace ExitCodeFiles
