#pragma once
// The engine file format of a file the program may open: 0 JPEG, 1 TIFF, -1
// anything else. Stands for the engine adapter's format list until the shell
// is wired to it. The deep check also requires an existing, readable file.
#include <QtCore/QString>

int supportedFileFormat(const QString &path, bool deepCheck);
