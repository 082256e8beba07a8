#pragma once
// The files through which a calling host reads the program's exit code. Both
// are written whole, through a temporary file and a rename, so a host never
// reads a mix of an old and a new result.
#include <QtCore/QString>

namespace ExitCodeFiles {
// "<?xml version="1.0" encoding="UTF-8" ?><root><exitCode>N</exitCode></root>"
QByteArray xmlText(int exitCode);
// False when the file could not be written; an empty path writes nothing.
bool writeXml(const QString &path, int exitCode);
// The decimal code and nothing else.
bool writePlain(const QString &path, int exitCode);
} // namespace ExitCodeFiles
