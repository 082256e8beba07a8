/*
 * Screens out missing or unreadable files in the deep check, then lets the engine adapter name the
 * format.
 */
#include "SupportedFileFormat.h"

#include "CESupportedFileFormat.h"

#include <QtCore/QFileInfo>

int supportedFileFormat(const QString &path, bool deepCheck)
{
    const QFileInfo info(path);
    if (deepCheck && !(info.isFile() && info.isReadable()))
        return -1;
    return CESupportedFileFormat::fileFormat(info, deepCheck);
}
