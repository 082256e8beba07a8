#include "SupportedFileFormat.h"

#include <QtCore/QFileInfo>

int supportedFileFormat(const QString &path, bool deepCheck)
{
    const QFileInfo info(path);
    if (deepCheck && !(info.isFile() && info.isReadable()))
        return -1;
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpe"))
        return 0;
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return 1;
    return -1;
}
