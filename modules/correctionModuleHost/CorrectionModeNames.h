#pragma once
// The names panes send to a correction module with the user activities
// "SpecificCorrectionActivated" (the tool mode) and "AdditionalControlTouched"
// (the touched control). Comparisons are exact and case-sensitive. The activity
// names themselves are UserActivity in ICorrectionModuleInterface.h; this
// header brings them in so that a pane needs one include.
#include "ICorrectionModuleInterface.h"

#include <QtCore/QString>

namespace CorrectionControl {
// "AdditionalControlTouched" argument of a distortion or anamorphosis
// intensity slider: the module keeps its type and only re-applies.
inline QString slider() { return QStringLiteral("slider"); }
} // namespace CorrectionControl

// Tool modes of the "Horizon" correction; the int values are its
// "correctionMode" property, read by the host's isToolInUse().
namespace HorizonMode {
enum Mode { None = 0, Horizontal = 1, Vertical = 2, Auto = 3 };

inline QString horizontalCorrection() { return QStringLiteral("HorizontalCorrection"); }
inline QString verticalCorrection() { return QStringLiteral("VerticalCorrection"); }
inline QString autoCorrection() { return QStringLiteral("AutoCorrection"); }
inline QString emptyCorrection() { return QStringLiteral("EmptyCorrection"); }

// The mode a name selects; false for any other text (an internal error for
// the caller to log).
inline bool fromName(const QString &name, Mode *mode)
{
    static const struct { QString (*name)(); Mode mode; } kModes[] = {
        {horizontalCorrection, Horizontal}, {verticalCorrection, Vertical},
        {autoCorrection, Auto}, {emptyCorrection, None}};
    for (const auto &entry : kModes) {
        if (name == entry.name()) {
            if (mode)
                *mode = entry.mode;
            return true;
        }
    }
    return false;
}
} // namespace HorizonMode

// Modes and manual types of the "Distortion" correction.
namespace DistortionMode {
inline QString autoDistortion() { return QStringLiteral("AutoDistortion"); }
inline QString manualDistortion() { return QStringLiteral("ManualDistortion"); }
// Manual types, sent with "AdditionalControlTouched". The pane's fisheye name
// is "FishEye"; the engine value the module writes is "Fisheye".
inline QString barrel() { return QStringLiteral("Barrel"); }
inline QString pincushion() { return QStringLiteral("Pincushion"); }
inline QString fishEye() { return QStringLiteral("FishEye"); }
// Entry of the distortion panel frame's saved state: whether its manual
// button is checked.
inline QString outsideWidgetManualCheckedKey()
{
    return QStringLiteral("DistortionOutsideWidgetSerializeParamManualDistortionChecked");
}
} // namespace DistortionMode
