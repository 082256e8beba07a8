#pragma once

// The program side's decisions at the two ends of a Photoshop run.

namespace Orvane {
class PixelData;
}

namespace ORVANE_NAMESPACE {

class PhotoshopDataStructure;

// Whether the run shows a window: only when "showUI" is a boolean true.
// Without a window the event loop does not run and the run ends with 3.
bool photoshopWindowRequested(const PhotoshopDataStructure &record);

// Ends a Photoshop run: sets "exitCode" (0 after the event loop, 3 when the
// user did not accept the result, -1 when the accepted result is unusable or
// cannot be written), writes the record back for the connector (with the
// corrected pixels for 0) and returns the exit code. Without a host image it
// returns -1 and writes nothing. `result` is the corrected picture or null;
// only packed or padded 8- or 16-bit RGB is handed back.
int finishPhotoshopRun(PhotoshopDataStructure &record, bool hostImageLoaded, bool eventLoopRan, bool resultAccepted,
                       const Orvane::PixelData *result);

} // namespace ORVANE_NAMESPACE
