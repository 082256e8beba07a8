#pragma once

#include <ApplicationCommand.h>

#include <OrvaneFramework/Value.h>

#include <QtCore/QFileInfo>
#include <QtCore/QSharedPointer>
#include <QtCore/QString>

namespace Orvane {
class Progress;
}

// One file to save, built from a file-process command.
struct ImageProcessingData
{
    QFileInfo inputFile;
    QFileInfo outputFile;
    Orvane::Dictionary dictionary;
    // -1 when the command carried none.
    int jpegQuality = -1;
    bool tiff8Bit = false;
    bool tiffCompression = false;
    // The main program let a file at the output be replaced (the user agreed to replace it, or
    // it is the host's exchange file); otherwise one found there, even at the final rename, is kept.
    bool mayReplaceOutput = false;
    // The progress sink of the rendering, owned by the record's task.
    Orvane::Progress *progressReporter = nullptr;
    QString cafFileName;
    QString exifFileName;
    // A "Dictionary" text was sent but does not read: the file must fail
    // rather than be written uncorrected.
    bool dictionaryUnreadable = false;
};
using ImageProcessingDataPtr = QSharedPointer<ImageProcessingData>;

namespace ImageProcessing {

// Whether the output path is written as JPEG (".jpg"/".jpeg" in any case);
// anything else is TIFF.
bool isJpegOutput(const QString &absolutePath);

// Whether the request itself can be carried out: a readable dictionary and,
// for JPEG, a quality in 0..100.
bool isRequestValid(const ImageProcessingData &data);

// Removes what killed saves of this output left (the temporaries of processes
// no longer running), so the file of a killed save does not survive the next one.
void removeStaleTemporaryFiles(const QString &absoluteOutputPath);

// Renders the corrected image at full size and writes it with its EXIF
// record: NoError when the output was written, OutputFileExists when a file
// that may not be replaced took its name meanwhile, else ProcessingError.
// Never throws.
ApplicationCommand::SaveErrorCode processImage(const ImageProcessingDataPtr &data);

} // namespace ImageProcessing
