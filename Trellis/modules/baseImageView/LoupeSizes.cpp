/*
 * Scales the reference loupe sizes to the larger side of the virtual desktop and stores them for
 * the getters, which return the reference sizes until recompute() has run.
 */
#include "LoupeSizes.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <cmath>

namespace {
// The sizes designed for a 1920-pixel desktop.
constexpr int kReferenceSide = 1920;
constexpr int kReferenceDiameter = 130;
constexpr int kReferenceGuideSpan = 76;

LoupeSizes::Sizes s_sizes{kReferenceDiameter, kReferenceGuideSpan};
} // namespace

namespace LoupeSizes {

Sizes forDesktopSide(int maxSide)
{
    if (maxSide < 1)
        return {kReferenceDiameter, kReferenceGuideSpan};
    // Rounded up: a side of 2560 gives 173.3 and 101.3, so 174 and 102.
    return {int(std::ceil(double(maxSide) * kReferenceDiameter / kReferenceSide)),
            int(std::ceil(double(maxSide) * kReferenceGuideSpan / kReferenceSide))};
}

void recompute()
{
    // Stays 0 without screens, which selects the reference sizes.
    int maxSide = 0;
    for (QScreen *screen : QGuiApplication::screens()) {
        const QSize virtualSize = screen->virtualSize();
        maxSide = qMax(maxSide, qMax(virtualSize.width(), virtualSize.height()));
    }
    s_sizes = forDesktopSide(maxSide);
}

int diameter() { return s_sizes.diameter; }
int guideSpan() { return s_sizes.guideSpan; }

} // namespace LoupeSizes
