#pragma once

// The key of a file path in the path indexes of the collection and of the
// scanner: the cleaned path in its own letter case, so that "IMG.jpg" and
// "img.JPG" stay two files, as they are on the disk.

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QString>

#include <algorithm>

inline QString filePathKey(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(path);
}

// Removes every entry for the file's path. QFileInfo's own equality takes any
// two files that do not exist (any more) for one, so lists of files that may
// be gone compare paths.
template <typename List>
int removeFileInfosOfPath(List &files, const QFileInfo &file)
{
    const QString key = filePathKey(file.absoluteFilePath());
    const int before = files.size();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [&key](const QFileInfo &f) { return filePathKey(f.absoluteFilePath()) == key; }),
                files.end());
    return before - files.size();
}
