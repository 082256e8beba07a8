/*
 * Maps the engine's integer format codes to names and file extensions, and decides which files on
 * disk the program accepts. A constant table indexed by code answers the name and extension
 * queries through entry(), while a separate list that starts with JPEG alone says which codes are
 * supported. Suffix lookups walk that list and take the extensions from the table, so a suffix the
 * table knows stays unrecognised until its code is added. fileFormat() runs from cheap tests to
 * costly ones: hidden flag, suffix, path, then on request the content and an information-level
 * load.
 */
#include "CESupportedFileFormat.h"

#include "Log.h"
#include "ThreadSafeVariable.h"

#include <OrvaneFramework/Image.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace {

struct FormatEntry
{
    // Null marks a row that only keeps the later codes at their index; entry() reports such a row
    // as unknown.
    const char *name;
    QStringList extensions;
};

// Indexed by code, 0 to 25; 16 has no entry.
const QVector<FormatEntry> &formatTable()
{
    // The position of a row is its format code, so inserting or removing one shifts every code
    // after it. Rows may share extensions: 1 and 2 are both TIFF, and 3, 4 and 24 all hold ".dng".
    // The first extension of a row is the one defaultExtension() returns.
    static const QVector<FormatEntry> s_table{
        {"JPEG", {".jpeg", ".jpe", ".jpg"}}, {"TIFF", {".tiff", ".tif"}}, {"TIFF", {".tiff", ".tif"}},
        {"DNG", {".dng"}}, {"DNG", {".dng"}}, {"CR2", {".cr2"}}, {"CRW", {".crw"}}, {"NEF", {".nef"}},
        {"MRW", {".mrw"}}, {"ARW", {".arw"}}, {"RAF", {".raf"}}, {"PEF", {".pef"}}, {"ORF", {".orf", ".ori"}},
        {"RW2", {".rw2"}}, {"NRW", {".nrw"}}, {"SRW", {".srw"}}, {nullptr, {}}, {"BMP", {".bmp"}},
        {"CFA", {".cfa"}}, {"DRF", {".drf"}}, {"OVR", {".ovr"}}, {"MCR", {".mcr"}}, {"PNG", {".png"}},
        {"THM", {".thm"}}, {"ORVANE", {".dng", ".orvane"}}, {"RWL", {".rwl"}}};
    return s_table;
}

const int kNoEntryFormat = 16;

ThreadSafeVariable<QList<Orvane::FileFormat>> &supportedList()
{
    static ThreadSafeVariable<QList<Orvane::FileFormat>> s_list(QList<Orvane::FileFormat>{Orvane::kFileFormatJPEG});
    return s_list;
}

const FormatEntry *entry(Orvane::FileFormat format)
{
    // Codes such as -1 must be turned away here, before at() indexes the table with them.
    if (format < 0 || format >= formatTable().size())
        return nullptr;
    // Nothing should ever ask for the code the table leaves out.
    ASSERT(format != kNoEntryFormat);
    const FormatEntry &e = formatTable().at(format);
    return e.name ? &e : nullptr;
}

// The engine's kinds of an image the program cannot work on.
bool isRefusedKind(int kind)
{
    return kind == Orvane::kImageKindNotDecodable || kind == Orvane::kImageKindGreyAlpha
        || kind == Orvane::kImageKindUnsupported;
}

} // namespace

namespace CESupportedFileFormat {

QStringList extensions(Orvane::FileFormat format)
{
    const FormatEntry *e = entry(format);
    return e ? e->extensions : QStringList();
}

QString displayName(Orvane::FileFormat format)
{
    const FormatEntry *e = entry(format);
    return e ? QString::fromLatin1(e->name) : QString();
}

QString defaultExtension(Orvane::FileFormat format)
{
    // The result follows the table order: code 0 gives ".jpeg", code 24 gives ".dng".
    const QStringList list = extensions(format);
    return list.isEmpty() ? QString() : list.first();
}

QStringList wildcards(const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*%1").arg(extension));
    return patterns;
}

QStringList extensionList(const QList<Orvane::FileFormat> &formats)
{
    // Codes 3 and 24 together give ".dng", ".orvane": the second ".dng" is dropped and the first
    // keeps its place.
    QStringList list;
    for (Orvane::FileFormat format : formats) {
        for (const QString &extension : extensions(format)) {
            if (!list.contains(extension))
                list.append(extension);
        }
    }
    return list;
}

QStringList knownExtensions()
{
    // Walks the table directly instead of going through entry(), so the row without a name does
    // not trip the assertion; its empty extension list adds nothing.
    QStringList list;
    for (const FormatEntry &e : formatTable()) {
        for (const QString &extension : e.extensions) {
            if (!list.contains(extension))
                list.append(extension);
        }
    }
    return list;
}

QString fileDialogFilter(const QList<Orvane::FileFormat> &formats)
{
    // Code 1 alone gives "*.tiff *.tif".
    return wildcards(extensionList(formats)).join(QLatin1Char(' '));
}

QList<Orvane::FileFormat> supportedFormats(FormatUsage usage)
{
    // Both usages start from the supported list, so a savable format that was never added is not
    // offered for saving either.
    QList<Orvane::FileFormat> formats;
    for (Orvane::FileFormat format : supportedList().value()) {
        if (usage == ForSave ? isSavableFormat(format) : format != Orvane::kFileFormatNone)
            formats.append(format);
    }
    return formats;
}

QList<Orvane::FileFormat> allFormats()
{
    // Fixed and independent of the supported list; codes 16 to 23 are left out. extensionList()
    // keeps this order, so it decides the order of a filter built from it.
    return {0, 1, 3, 4, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25};
}

bool isFormatSupported(Orvane::FileFormat format)
{
    return supportedList().read([format](const QList<Orvane::FileFormat> &list) { return list.contains(format); });
}

bool isSavableFormat(Orvane::FileFormat format)
{
    return format == Orvane::kFileFormatJPEG || format == Orvane::kFileFormatTIFF;
}

void addSupportedFormat(Orvane::FileFormat format)
{
    // The test and the append share one write() call, so no other writer can add the same code
    // between them.
    supportedList().write([format](QList<Orvane::FileFormat> &list) {
        if (!list.contains(format))
            list.append(format);
    });
}

QList<Orvane::FileFormat> formatForSuffix(const QString &suffix, bool firstOnly)
{
    QList<Orvane::FileFormat> found;
    if (suffix.isEmpty())
        return found;
    // The table stores extensions with their dot, so "dng" becomes ".dng" before the comparison.
    const QString dotted = suffix.startsWith(QLatin1Char('.')) ? suffix : QLatin1Char('.') + suffix;
    supportedList().read([&](const QList<Orvane::FileFormat> &list) {
        for (Orvane::FileFormat format : list) {
            // Several codes can match one suffix: ".dng" finds 3, 4 and 24 if all are supported,
            // in the order they were added.
            if (extensions(format).contains(dotted, Qt::CaseInsensitive)) {
                found.append(format);
                if (firstOnly)
                    break;
            }
        }
        return 0;
    });
    return found;
}

Orvane::FileFormat fileFormat(const QFileInfo &fileInfo, bool deepCheck)
{
    if (fileInfo.isHidden())
        return Orvane::kFileFormatNone;
    // QFileInfo::suffix() is the text after the last dot, without the dot. A name without a suffix
    // ends here too, since formatForSuffix() finds nothing for an empty one.
    if (formatForSuffix(fileInfo.suffix(), true).isEmpty())
        return Orvane::kFileFormatNone;
    const QByteArray path = QFile::encodeName(fileInfo.absoluteFilePath());
    const Orvane::FileFormat byPath = Orvane::GetFileFormatFromPath(path.constData());
    if (byPath == Orvane::kFileFormatNone || !isFormatSupported(byPath))
        return Orvane::kFileFormatNone;
    if (!deepCheck)
        return byPath;

    // From here the content decides: if the name says one supported format and the bytes another,
    // the format of the bytes is returned.
    const Orvane::FileFormat byContent = Orvane::GetFileFormat(path.constData());
    if (byContent == Orvane::kFileFormatNone || !isFormatSupported(byContent))
        return Orvane::kFileFormatNone;
    // JPEG content is accepted without the information-level open below.
    if (byContent == Orvane::kFileFormatJPEG)
        return byContent;

    // An information-level open (no pixels) tells whether the program can
    // work on the image at all.
    Orvane::Status status;
    Orvane::ObjectRef<Orvane::Image> image =
        Orvane::ObjectRef<Orvane::Image>::Adopt(Orvane::LoadInfoImage(path.constData(), byContent,
                                                                      Orvane::Dictionary(), status));
    // The null test has to come first, because a failed load leaves no image to ask for its kind.
    if (!image || isRefusedKind(image->GetKind()))
        return Orvane::kFileFormatNone;
    return byContent;
}

} // namespace CESupportedFileFormat
