/*
 * Builds the file dialogs' filter texts. formatFilter gets a format's name and wildcards from
 * CESupportedFileFormat and leaves the joining and the checks for empty input to buildFilter.
 * Translations are looked up at each call, so the texts follow the translator installed at that
 * time.
 */
#include "GlobalStrings.h"

#include "CESupportedFileFormat.h"
#include "Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

const CGlobalStrings g_globalStrings;

QString CGlobalStrings::imageFiles() const
{
    return QCoreApplication::translate("CGlobalStrings", "Image files");
}

QString CGlobalStrings::buildFilter(const QString &description, const QString &patterns) const
{
    ASSERT_X_RETURN_VALUE(!patterns.isEmpty(), QStringLiteral("empty files filter"), QString());
    ASSERT_X_RETURN_VALUE(!description.isEmpty(), QStringLiteral("empty filter description"), QString());
    // "Image files" with "*.jpg *.png" becomes "Image files (*.jpg *.png)".
    return description + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

QString CGlobalStrings::formatFilter(Orvane::FileFormat format) const
{
    const QString description =
        QCoreApplication::translate("CGlobalStrings", "%1 Image files").arg(CESupportedFileFormat::displayName(format));
    // No format means no patterns, so buildFilter asserts and returns a null string.
    const QString patterns =
        format == Orvane::kFileFormatNone
            ? QString()
            : CESupportedFileFormat::wildcards(CESupportedFileFormat::extensions(format)).join(QLatin1Char(' '));
    return buildFilter(description, patterns);
}
