#pragma once
// The four pictures of a tool line (solid and dashed, idle and hovered),
// tinted in the one colour the user picks for every tool line, and the
// reading and writing of that colour ("OrvaneEdgePenColor").
// GUI thread only.
#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>

class CBaseCorrectionLineResourceHolder
{
public:
    // Loads the icons; the pixmaps stay null until setColor.
    CBaseCorrectionLineResourceHolder();

    // Re-tints the four pixmaps; the caller repaints its line.
    void setColor(const QColor &colour);

    QIcon m_fullIdleIcon;
    QIcon m_fullHoverIcon;
    QIcon m_dashIdleIcon;
    QIcon m_dashHoverIcon;
    QPixmap m_fullIdlePixmap;
    QPixmap m_fullHoverPixmap;
    QPixmap m_dashIdlePixmap;
    QPixmap m_dashHoverPixmap;
};

// The picture rendered at 6 x 2 (idle) or 6 x 3 (hover) logical pixels with
// its light rows (the top one, or two when hovered) in `colour`; transparency
// and the dark bottom row are kept.
QPixmap tintLinePixmap(const QIcon &icon, const QColor &colour, bool hover);

// The stored tool line colour; "#eeeeee" when none is stored or the stored
// text is no colour.
QColor loadCorrectionLineColor();
void saveCorrectionLineColor(const QColor &colour);
