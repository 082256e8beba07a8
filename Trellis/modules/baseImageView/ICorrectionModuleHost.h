#pragma once
// The host of the correction modules as the before/after view asks it.
#include <QtCore/QString>

// The current correction while no correction tool is active.
inline QString emptyCorrectionId() { return QStringLiteral("Empty_Correction_ID"); }

class ICorrectionModuleHost
{
public:
    virtual ~ICorrectionModuleHost() = default;
    // Identifier of the active correction; emptyCorrectionId() when none is.
    virtual QString currentCorrectionId() const = 0;
};
