#pragma once

// Helpers for file names and files shared by the file browser, the main
// window and the correction panes. No state; any thread, except
// sizeToString and selectFilesInShell, which need the GUI application.

#include "utilsDll_global.h"

#include <QtCore/QSize>
#include <QtCore/QSizeF>
#include <QtCore/QString>
#include <QtCore/QStringList>

class QDir;
class QFileInfo;

namespace ORVANE_NAMESPACE {

// What isEqualFileOrDirNames compares of each file.
enum FileCompareCondition {
    ComparePath,              // the cleaned path as given (not made absolute)
    ComparePathWithoutSuffix, // cleaned folder + "/" + complete base name
    CompareFileName,          // the name with its suffixes
    CompareBaseName           // the name up to its last "."
};

// File names are compared with the case sensitivity of the file system:
// IMG.JPG and img.jpg are two files on Linux.
UTILSDLL_EXPORT bool isEqualFileOrDirNames(const QFileInfo &first, const QFileInfo &second,
                                           FileCompareCondition condition);
UTILSDLL_EXPORT bool compareFileNames(const QString &first, const QString &second);

// Whether a name typed by the user is acceptable; `isPath` allows folder
// separators.
UTILSDLL_EXPORT bool validateFileName(const QString &name, bool isPath);

// Gives the file at `oldPath` the name of `newPath` in the same folder. The
// new name must pass validateFileName and stay in the old file's folder.
UTILSDLL_EXPORT bool renameFile(const QString &oldPath, const QString &newPath);

// 0 moved, 1 no Trash for this file, 2 failed (an empty path included).
UTILSDLL_EXPORT int moveFileToTrash(const QString &path);

// Shows `paths` selected in the file manager, or without one `folder` with
// the desktop's default handler. False when nothing could show them, when
// `folder` does not exist or the list is empty.
UTILSDLL_EXPORT bool selectFilesInShell(const QString &folder, const QStringList &paths);

// Deletes every file and link below `dir`, keeping the folders; true when
// every entry went. A link is deleted as the link itself.
UTILSDLL_EXPORT bool removeDirectoryContent(const QDir &dir);

// "4000 x 3000 px" in the unit of the setting "imageSizeUnits", converted
// with the resolution of the primary screen.
UTILSDLL_EXPORT QString sizeToString(const QSize &size);
// "1.5MB": bytes up to 1024, then KB and MB of 1024.
UTILSDLL_EXPORT QString fileSizeToString(qint64 bytes);

// Dots per inch from a screen's size in pixels and millimetres, rounded; a
// direction of no physical size takes `fallbackDpi` (displays under Xvfb and
// in virtual machines report 0 mm).
UTILSDLL_EXPORT QSize screenResolution(const QSize &pixels, const QSizeF &millimetres, const QSizeF &fallbackDpi);

} // namespace ORVANE_NAMESPACE
