#pragma once

// The camera and software tags of a saved file, read with the separate exiv2
// tool so that a test checks the file, not our own reader.

#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QString>

// Tags as exiv2 prints them ("Exif.Image.Make" -> value), or empty when it fails.
inline QMap<QString, QString> exivTags(const QString &path)
{
    QProcess exiv2;
    exiv2.start(QStringLiteral("exiv2"), {QStringLiteral("-q"), QStringLiteral("-Pkv"), QStringLiteral("-K"),
                                          QStringLiteral("Exif.Image.Make"), QStringLiteral("-K"),
                                          QStringLiteral("Exif.Image.Model"), QStringLiteral("-K"),
                                          QStringLiteral("Exif.Image.Orientation"), QStringLiteral("-K"),
                                          QStringLiteral("Exif.Image.Software"), path});
    QMap<QString, QString> tags;
    if (!exiv2.waitForFinished(30000))
        return tags;
    for (const QString &line : QString::fromUtf8(exiv2.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        const int space = line.indexOf(QLatin1Char(' '));
        if (space > 0)
            tags.insert(line.left(space), line.mid(space + 1).trimmed());
    }
    return tags;
}
