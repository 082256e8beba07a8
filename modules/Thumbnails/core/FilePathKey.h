#pragma once

// The key of a file path in the path indexes of the collection and of the
// scanner: the cleaned path in its own letter case, so that "IMG.jpg" and
// "img.JPG" stay two files, as they are on the disk.

#include <QtCore/QDir>
#include <QtCore/QString>

inline QString filePathKey(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}
