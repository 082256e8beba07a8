#pragma once
// Host modes of a run and the constant texts every subsystem of the main
// program shares with them.
#include <SharedConstants.h>

#include <QtCore/QString>

// The host that started the program; 0 until the command line chose it.
enum ApplicationMode : int {
    ApplicationModeUndefined = 0,
    Standalone = 1,
    Photoshop = 2,
    Lightroom = 3,
    Aperture = 4,
};

namespace ORVANE_NAMESPACE {
// Correction identifiers; stored settings and the corrections state machine
// name the corrections by these texts.
const QString g_keystoningId = QStringLiteral("Keystoning");
const QString g_horizonId = QStringLiteral("Horizon");
const QString g_cropId = QStringLiteral("Crop");
const QString g_anamorphosisId = QStringLiteral("Anamorphosis");
const QString g_tiltShiftId = QStringLiteral("TiltShift");
const QString g_distortionId = QStringLiteral("Distortion");
const QString g_emptyCorrectionId = QStringLiteral("Empty_Correction_ID");
// Settings keys of the file browser's thumbnail manager.
const QString g_exifImagesCacheSize = QStringLiteral("ExifImagesCacheSize");
const QString g_hiResImagesCacheSize = QStringLiteral("HiResImagesCacheSize");

// Separator of file paths in human-readable logs of a hand-over.
const QString g_filesSeparator = QStringLiteral(",");
// Message to the running instance from a start without files.
const QString g_bringToTopMessage = QStringLiteral("bringToTop");
// Output format that a Photoshop run reports with its "image saved" event.
const QString g_bufferOutputFormat = QStringLiteral("Buffer");
} // namespace ORVANE_NAMESPACE

// "Standalone", "PS", "LR" or "AP"; "Unknown" (and an assertion line) otherwise.
QString applicationModeTag(int mode);
// Case-sensitive: "lightroom", "aperture", "photoshop"; anything else is Standalone.
ApplicationMode applicationModeFromPluginName(const QString &pluginName);
