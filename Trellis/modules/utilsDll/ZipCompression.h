#pragma once

// Packing files into a zip archive and unpacking one into a folder.
// Extraction writes only inside the target folder: entries with absolute
// names, backslashes, parent-folder steps that leave the folder, and symbolic
// links are refused (each such entry fails; the others are still extracted).
// An entry that would write more than 64 MiB fails, and extraction stops once
// the archive wrote 256 MiB. The archive's modes are masked to 0644 (0755 for
// executable files and folders) and the umask.

#include "utilsDll_global.h"

#include <QtCore/QStringList>

#include <string>

namespace ORVANE_NAMESPACE {

// Packs `files` into `archive`; true when the archive was written.
UTILSDLL_EXPORT bool CompressFiles(const QStringList &files, const QString &archive);

// Creates `folder` (with its parents) and unpacks `archive` into it. Reports
// nothing: a caller that needs to know looks at the folder.
UTILSDLL_EXPORT void DecompressFiles(const QString &archive, const QString &folder);

} // namespace ORVANE_NAMESPACE

// Unpacks `archive` into `folder`; the wide strings hold UCS-4 code points.
// True when the archive opened, held an entry and every entry was extracted.
extern "C" UTILSDLL_EXPORT bool DecompressFiles(const std::wstring &archive, const std::wstring &folder);
