#pragma once
// The engine file format of a file the program may open (the engine
// adapter's format list), -1 for anything else. The deep check also requires
// an existing, readable file whose content the program can work on.
#include <QtCore/QString>

int supportedFileFormat(const QString &path, bool deepCheck);
