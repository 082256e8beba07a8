#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The private folders and files the panes write: nothing is followed through
// a link, and nothing at a name another user could have planted is used.
namespace SetupFolder {

// A new folder "<base>/orvane-setup-data-XXXXXX", mode 0700; empty on failure.
QString create(const QString &base);
// A real folder (no link) of this user with mode 0700.
bool isPrivateFolder(const QString &path);
// Removes the folder and its contents without following links; refuses a
// path that is not such a private folder.
bool remove(const QString &path);
// Writes the file whole through a 0600 temporary file renamed over it.
bool writePrivateFile(const QString &path, const QByteArray &data);
// Makes the folder with its missing parents; the ones made here are 0700.
bool makePrivatePath(const QString &path);

} // namespace SetupFolder
