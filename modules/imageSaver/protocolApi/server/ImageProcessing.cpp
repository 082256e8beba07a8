/*
 * Renders one image with the corrections of its request and writes the result as JPEG or TIFF.
 * processImage opens the input, sets a calibration profile if automatic distortion is wanted,
 * completes the dictionary with a rotation, renders through a target of the agent and hands the
 * pixels to writeImage. The suffix of the output path alone picks the format, which in turn
 * decides the sample depth and the save options. Failures are logged or returned as a
 * SaveErrorCode, and a cancel is honoured both after rendering and during the save.
 */
#include "ImageProcessing.h"

#include <CEParameterKeys.h>
#include <CEutilsValues.h>
#include <OrvaneImageWrapper.h>

#include <Log.h>
#include <Settings.h>
#include <SharedConstants.h>
#include <storageLocation.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Calibration.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>
#include <OrvaneFramework/Progress.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <exception>
#include <memory>

using namespace ORVANE_NAMESPACE;

namespace ImageProcessing {

namespace {

// The module file is used only when it really lies in the module folder and
// is named after a valid module id: the peer must not make the parser read
// arbitrary files.
bool isTrustedModulePath(const QString &path)
{
    // canonicalFilePath resolves links and "..", and is empty for a file that does not exist. The
    // comparison thus uses the real location: a link in the module folder that points elsewhere is
    // refused, and so is a file in a subfolder.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QString folder = QFileInfo(CStorageLocation::cafDataPath()).canonicalFilePath();
    if (canonical.isEmpty() || folder.isEmpty() || QFileInfo(canonical).absolutePath() != folder)
        return false;
    return Orvane::CAFList::IsValidModuleId(QFileInfo(canonical).completeBaseName().toStdString());
}

bool validExifForModule(Orvane::CalibrationModule *module, const Orvane::Exif *exif, Orvane::Image *image)
{
    return exif && module->ValidateImage(*exif, image);
}

// Returns nothing: a failure here is logged and the rendering goes on without stopping the save.
void setCalibrationProfile(Orvane::Agent &agent, COrvaneImageWrapper &wrapper, const ImageProcessingData &data)
{
    if (data.cafFileName.isEmpty()) {
        ASSERT_X_RETURN(false, QStringLiteral("Calibration path is empty."));
    }
    logLine('D', QStringLiteral("Attempt to load calibration module: ") + data.cafFileName);
    // Declared outside the try block so that the reference can be released after an exception too.
    Orvane::CalibrationModule *module = nullptr;
    try {
        if (isTrustedModulePath(data.cafFileName))
            module = new Orvane::CalibrationModule(QFileInfo(data.cafFileName).canonicalFilePath().toUtf8().constData());
        if (!module || !module->Load()) {
            logError(QStringLiteral("Calibration module loading error"));
            if (module)
                module->Release();
            return;
        }
        logLine('D', QStringLiteral("Calibration module was loaded"));
        const std::shared_ptr<Orvane::Exif> ownExif = wrapper.exif();
        bool ok = false;
        // The image's own Exif comes first, then that of the separate Exif file, and last the
        // module without any image data. The check also covers a null ownExif, which is
        // dereferenced only after it has passed.
        if (validExifForModule(module, ownExif.get(), wrapper.image())) {
            ok = agent.SetProfileWithImageInfo(module, *ownExif, 1, Orvane::ImageOrientation::kNone);
        } else {
            Orvane::Exif standIn;
            Orvane::Status status;
            // The order matters: standIn has to be loaded before its entries are counted and
            // matched against the module.
            if (!data.exifFileName.isEmpty() && QFile::exists(data.exifFileName)
                && standIn.Load(QFile::encodeName(data.exifFileName).constData(), Orvane::FileFormat(-1),
                                COrvaneImageWrapper::loadOptions(false), status)
                && standIn.GetCount() > 0 && validExifForModule(module, &standIn, wrapper.image()))
                ok = agent.SetProfileWithImageInfo(module, standIn, 1, Orvane::ImageOrientation::kNone);
            else
                ok = agent.SetProfile(module);
        }
        if (!ok)
            logError(QStringLiteral("CE could not set calibration module"));
    } catch (...) {
        logError(QStringLiteral("Calibration module initializing error"));
    }
    if (module)
        module->Release();
}

// Both conditions must hold: distortion correction is active and its type is exactly "Auto".
// Otherwise processImage loads no module.
bool wantsAutomaticDistortion(const Orvane::Dictionary &dictionary)
{
    if (!dictionary.GetValueForKey(kCEDistortionActive.toStdString(), Orvane::Value::InvalidValue()).AsBool())
        return false;
    const Orvane::Value type = dictionary.GetValueForKey(kCEDistortionType.toStdString(), Orvane::Value::InvalidValue());
    const char *text = type.AsCStr();
    return text && qstrcmp(text, "Auto") == 0;
}

ApplicationCommand::SaveErrorCode writeImage(const Orvane::PixelData &pixels, const COrvaneImageWrapper &wrapper,
                                             bool jpeg, const ImageProcessingData &data, const QString &outputPath)
{
    const std::shared_ptr<Orvane::Exif> own = wrapper.exif();
    // Works on a copy, so the metadata held by the wrapper stays unchanged. An image without Exif
    // gets a new set.
    auto exif = own ? std::make_shared<Orvane::Exif>(*own) : std::make_shared<Orvane::Exif>();
    exif->SetValue(Orvane::Exif::kMetaDataSoftwareKey, Orvane::Value(g_appTitle.toStdString()));
    // The rotation is already in the rendered pixels. Keeping the input's orientation would make a
    // viewer turn the image a second time.
    exif->SetValue(Orvane::Exif::kMetaDataOrientationKey, Orvane::Value(1));
    exif->SetValue(Orvane::Exif::kMetaDataOrvaneIsRawKey, Orvane::Value(false));

    Orvane::Dictionary options;
    options.SetValueForKey(Orvane::kImageSaveOptionEXIFData, Orvane::Value(true));
    // The inverse of mayReplaceOutput: with false, an existing target makes the save fail with
    // kSaveStatusTargetExists, returned below as OutputFileExists.
    options.SetValueForKey(Orvane::kImageSaveOptionKeepExistingFile, Orvane::Value(!data.mayReplaceOutput));
    if (jpeg) {
        options.SetValueForKey(Orvane::kImageSaveOptionJPEGQuality, Orvane::Value(data.jpegQuality));
    } else {
        options.SetValueForKey(Orvane::kImageSaveOptionTIFFForce8bits, Orvane::Value(data.tiff8Bit));
        options.SetValueForKey(Orvane::kImageSaveOptionTIFFCompression, Orvane::Value(data.tiffCompression));
    }
    removeStaleTemporaryFiles(outputPath);
    Orvane::Status status;
    // The reporter lets the save see a cancel that came after the rendering.
    const bool ok = Orvane::SavePixelDataWithExif(pixels, exif, jpeg ? Orvane::kFileFormatJPEG : Orvane::kFileFormatTIFF,
                                                  QFile::encodeName(outputPath).constData(), options, status,
                                                  data.progressReporter);
    if (ok)
        return ApplicationCommand::NoError;
    logLine('D', QStringLiteral("Cannot save image to file. outputPath: %1\n saveStatus: %2")
                     .arg(outputPath, QString::fromStdString(status.message)));
    return status.code == Orvane::kSaveStatusTargetExists ? ApplicationCommand::OutputFileExists
                                                          : ApplicationCommand::ProcessingError;
}

} // namespace

bool isJpegOutput(const QString &absolutePath)
{
    // Upper and lower case count alike, so "a.JPG" is JPEG. Any other suffix leads to TIFF output.
    const QByteArray lower = absolutePath.toUtf8().toLower();
    return lower.endsWith(".jpg") || lower.endsWith(".jpeg");
}

bool isRequestValid(const ImageProcessingData &data)
{
    if (data.dictionaryUnreadable)
        return false;
    // Quality matters for JPEG only: 101 is refused for "a.jpg" but ignored for "a.tif", while 0
    // and 100 are both accepted.
    return !isJpegOutput(data.outputFile.absoluteFilePath()) || (data.jpegQuality >= 0 && data.jpegQuality <= 100);
}

void removeStaleTemporaryFiles(const QString &absoluteOutputPath)
{
    Orvane::RemoveSaveTemporaries(QFile::encodeName(absoluteOutputPath).constData(), 0);
}

ApplicationCommand::SaveErrorCode processImage(const ImageProcessingDataPtr &data)
{
    if (!data)
        return ApplicationCommand::ProcessingError;
    const QString inputPath = data->inputFile.absoluteFilePath();
    const QString outputPath = data->outputFile.absoluteFilePath();
    logLine('D', QStringLiteral("Process image started.\ninputFile: \"%1\",\noutputFile: \"%2\"").arg(inputPath, outputPath));

    std::unique_ptr<COrvaneImageWrapper> wrapper(
        COrvaneImageWrapper::openFile(inputPath, 13, COrvaneImageWrapper::kLevelFullChecked, -1));
    if (!wrapper || !wrapper->image())
        return ApplicationCommand::ProcessingError;

    // Starts as a failure, so that any step that does not succeed below reports one. Only
    // writeImage can turn it into NoError.
    ApplicationCommand::SaveErrorCode result = ApplicationCommand::ProcessingError;
    try {
        // The agent works on the wrapper's image, so the wrapper must outlive it.
        Orvane::Agent agent(wrapper->image());
        if (wantsAutomaticDistortion(data->dictionary))
            setCalibrationProfile(agent, *wrapper, *data);

        const bool jpeg = isJpegOutput(outputPath);
        const std::string rotationKey = kCEOutputRotation.toStdString();
        // A rotation already in the dictionary wins; otherwise it is derived from the Exif
        // orientation. The value is stored in the shared request itself, so it is still there
        // after this call.
        if (!data->dictionary.GetValueForKey(rotationKey, Orvane::Value::InvalidValue()).IsValid())
            data->dictionary.SetValueForKey(rotationKey,
                                            Orvane::Value(CEutils::rotationFromExifOrientation(wrapper->exif())));
        if (CSettings(nullptr, false).value(QStringLiteral("logSaverParams"), false).toBool())
            logLine('D', QStringLiteral("CE params:\n") + QString::fromStdString(data->dictionary.StringRepr()));

        Orvane::Target *target = agent.AddTarget(1, data->dictionary, Orvane::Filter::IdentityFilter);
        if (target) {
            int width = 0;
            int height = 0;
            if (target->ComputeScaledOutputSize(0, width, height)) {
                // JPEG is rendered with 8 bits whatever tiff8Bit says; a TIFF gets 16 bits unless
                // that option is set.
                const bool eightBit = jpeg || data->tiff8Bit;
                Orvane::PixelData pixels(eightBit ? Orvane::kSampleTypeUInt8 : Orvane::kSampleTypeUInt16,
                                         Orvane::kSampleLayoutRGB, width, height, "");
                // The cancel test comes after the rendering, so a cancelled image never reaches
                // the output file. The reporter may be null, which means no cancelling.
                if (pixels.IsOK() && target->ComputeScaledOutputImage(pixels, 0, data->progressReporter)
                    && !(data->progressReporter && data->progressReporter->TestCancel()))
                    result = writeImage(pixels, *wrapper, jpeg, *data, outputPath);
            }
            // Reached after a failed size query or rendering as well, so the target is removed in
            // those cases too.
            agent.RemoveTarget(target->GetName());
        }
    } catch (const std::exception &e) {
        logError(QStringLiteral("Image processing failed: ") + QString::fromUtf8(e.what()));
        result = ApplicationCommand::ProcessingError;
    } catch (...) {
        // Exceptions of other types end here, so the caller gets an error code for them as well.
        logError(QStringLiteral("Image processing failed"));
        result = ApplicationCommand::ProcessingError;
    }
    return result;
}

} // namespace ImageProcessing
