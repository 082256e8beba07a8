#pragma once

// The program's table of the engine's file formats: extensions, display
// names, the all-formats list offered for a camera's unprocessed file, and
// the smaller list the program opens and saves (JPEG, plus TIFF once the
// program entry added it). Callable on any thread.

#include <OrvaneFramework/OrvaneTypes.h>

#include <QtCore/QList>
#include <QtCore/QStringList>

class QFileInfo;

namespace CESupportedFileFormat {

enum FormatUsage { ForOpen = 0, ForSave = 1 };

// Lower case, with the leading dot, in table order; empty for unknown codes.
QStringList extensions(Orvane::FileFormat format);
// The format's name in file-dialog filters; empty for unknown codes.
QString displayName(Orvane::FileFormat format);
// The first extension, or a null string.
QString defaultExtension(Orvane::FileFormat format);
// ".jpg" becomes "*.jpg".
QStringList wildcards(const QStringList &extensions);
// The codes' extensions in order, each kept once.
QStringList extensionList(const QList<Orvane::FileFormat> &formats);
// Every extension of the table, whether or not the program opens or saves
// its format ("png" is one): what names a picture type in a typed name.
QStringList knownExtensions();
// The wildcards of extensionList() joined by blanks.
QString fileDialogFilter(const QList<Orvane::FileFormat> &formats);

QList<Orvane::FileFormat> supportedFormats(FormatUsage usage);
QList<Orvane::FileFormat> allFormats();
bool isFormatSupported(Orvane::FileFormat format);
bool isSavableFormat(Orvane::FileFormat format);
// Called by the program entry at start-up, before other threads exist.
void addSupportedFormat(Orvane::FileFormat format);

// The supported codes whose extensions hold the suffix (with or without its
// dot, any letter case); with firstOnly at most one.
QList<Orvane::FileFormat> formatForSuffix(const QString &suffix, bool firstOnly);
// The format of a file on disk, or -1 (hidden, unknown, unsupported or, with
// deepCheck, content the program cannot work on).
Orvane::FileFormat fileFormat(const QFileInfo &fileInfo, bool deepCheck);

} // namespace CESupportedFileFormat
