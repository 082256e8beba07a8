#pragma once
// The loupe's diameter D and guide span G in screen pixels, shared by the
// loupe and the tool edges that draw their lines around a point under it.
// The line stubs fill the ring between radius (D - G) / 2 and D / 2.
// Recomputed from the virtual desktop each time a loupe is created.
// GUI thread only.
namespace LoupeSizes {

struct Sizes
{
    int diameter;
    int guideSpan;
};

// The sizes for a virtual desktop whose larger side is maxSide pixels:
// 130 and 76 at 1920, scaled in proportion; 130 and 76 without a screen.
Sizes forDesktopSide(int maxSide);

// Recomputes both from the screens.
void recompute();
int diameter();
int guideSpan();

} // namespace LoupeSizes
