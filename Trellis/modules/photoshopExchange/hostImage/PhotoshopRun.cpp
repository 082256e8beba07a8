/*
 * Settles how a Photoshop run ends. The outcome lives in the record's exit code, not in local
 * variables: the caller's flags set it, the check of the picture can turn 0 into -1, and the value
 * read back at the end is returned. The host image has to be read into the same record first,
 * because an accepted result without an event loop leaves the code already stored there in force.
 */
#include "PhotoshopRun.h"

#include "PhotoshopDataStructure.h"

#include <Log.h>

#include <OrvaneFramework/PixelData.h>

namespace ORVANE_NAMESPACE {

namespace {

// Bits per channel of a picture the connector can take back, 0 for any other.
int handBackDepth(const Orvane::PixelData &result)
{
    if (!result.IsOK() || result.GetSampleLayout() != Orvane::kSampleLayoutRGB || result.GetWidth() < 1
        || result.GetHeight() < 1 || !result.ConstBuffer(0))
        return 0;
    switch (result.GetSampleType()) {
    case Orvane::kSampleTypeUInt8:
        return 8;
    case Orvane::kSampleTypeUInt16:
    case Orvane::kSampleTypeUInt16Host:
        return 16;
    default:
        return 0;
    }
}

} // namespace

bool photoshopWindowRequested(const PhotoshopDataStructure &record) { return record.showUI(); }

int finishPhotoshopRun(PhotoshopDataStructure &record, bool hostImageLoaded, bool eventLoopRan, bool resultAccepted,
                       const Orvane::PixelData *result)
{
    if (!hostImageLoaded)
        return -1;
    if (eventLoopRan)
        record.setExitCode(0);
    // Has to follow the 0 above: a result the user turned down ends as 3 even though the event
    // loop ran.
    if (!resultAccepted)
        record.setExitCode(3);

    bool isInt = false;
    if (record.exitCode(&isInt) == 0 && isInt) {
        const int depth = result ? handBackDepth(*result) : 0;
        if (depth == 0) {
            // Anything but RGB rows would reach the host as garbage.
            if (result)
                logError(QStringLiteral("Photoshop exchange: refusing to hand back a picture of sample type %1, layout %2, %3 x %4")
                             .arg(result->GetSampleType())
                             .arg(result->GetSampleLayout())
                             .arg(result->GetWidth())
                             .arg(result->GetHeight()));
            // Set before serialize, which writes the record as it stands. Null data with sizes 0
            // writes the record alone and leaves the host's picture file untouched.
            record.setExitCode(-1);
            if (!record.serialize(nullptr, 0, 0, 0))
                logError(QStringLiteral("Photoshop exchange: %1").arg(QString::fromStdString(record.lastError())));
        } else {
            record.setExitCode(0);
            // The row size goes along so that padding is dropped: 3 RGB pixels of 8 bits in
            // 16-byte rows leave 9 bytes a row.
            if (!record.serialize(result->ConstBuffer(0), result->GetWidth(), result->GetHeight(), depth,
                                  result->GetBytesPerRow())) {
                logError(QStringLiteral("Photoshop exchange: %1").arg(QString::fromStdString(record.lastError())));
                // The record must still tell the connector there is no picture.
                record.setExitCode(-1);
                record.serialize(nullptr, 0, 0, 0);
            }
        }
    } else if (!record.serialize(nullptr, 0, 0, 0)) {
        logError(QStringLiteral("Photoshop exchange: %1").arg(QString::fromStdString(record.lastError())));
    }
    const int code = record.exitCode(&isInt);
    return isInt ? code : -1;
}

} // namespace ORVANE_NAMESPACE
