/*
 * Renders the line icons into small pixmaps in the user's colour and keeps that colour in the
 * settings. setColor passes each icon through tintLinePixmap and replaces all four pixmaps, so
 * they always share one colour. Loading and saving are free functions that do not touch a holder:
 * the caller passes the loaded colour to setColor.
 */
#include "CBaseCorrectionLineResourceHolder.h"

#include "Settings.h"

#include <QtGui/QPainter>

namespace {
const char kColourKey[] = "OrvaneEdgePenColor";
const char kDefaultColour[] = "#eeeeee";
} // namespace

CBaseCorrectionLineResourceHolder::CBaseCorrectionLineResourceHolder()
    : m_fullIdleIcon(QStringLiteral(":/icons/tiltshift/line_full_idle.svg")),
      m_fullHoverIcon(QStringLiteral(":/icons/tiltshift/line_full_hover.svg")),
      m_dashIdleIcon(QStringLiteral(":/icons/tiltshift/line_dash_idle.svg")),
      m_dashHoverIcon(QStringLiteral(":/icons/tiltshift/line_dash_hover.svg"))
{
}

void CBaseCorrectionLineResourceHolder::setColor(const QColor &colour)
{
    m_fullHoverPixmap = tintLinePixmap(m_fullHoverIcon, colour, true);
    m_fullIdlePixmap = tintLinePixmap(m_fullIdleIcon, colour, false);
    m_dashHoverPixmap = tintLinePixmap(m_dashHoverIcon, colour, true);
    m_dashIdlePixmap = tintLinePixmap(m_dashIdleIcon, colour, false);
}

QPixmap tintLinePixmap(const QIcon &icon, const QColor &colour, bool hover)
{
    QPixmap pixmap = icon.pixmap(QSize(6, hover ? 3 : 2), QIcon::Normal, QIcon::Off);
    // QPainter cannot paint on a null pixmap.
    if (pixmap.isNull())
        return pixmap;
    const double ratio = pixmap.devicePixelRatio();
    QPainter painter(&pixmap);
    // SourceIn keeps the picture's alpha, so the gaps of the dashes stay clear.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // The painter works in logical pixels while width() counts device pixels. At ratio 2 a hover
    // pixmap 12 pixels wide gives 12 / 2 = 6, and the fill covers the top 2 of its 3 rows.
    painter.fillRect(QRectF(0, 0, pixmap.width() / ratio, hover ? 2 : 1), colour);
    painter.end();
    return pixmap;
}

QColor loadCorrectionLineColor()
{
    const QString stored =
        ORVANE_NAMESPACE::CSettings().value(QLatin1String(kColourKey), QColor(QLatin1String(kDefaultColour))).toString();
    QColor colour;
    colour.setNamedColor(stored);
    // A hand-edited or damaged setting must not tint every line with nothing.
    return colour.isValid() ? colour : QColor(QLatin1String(kDefaultColour));
}

void saveCorrectionLineColor(const QColor &colour)
{
    // name() gives "#rrggbb", so the alpha is not stored.
    ORVANE_NAMESPACE::CSettings().setValue(QLatin1String(kColourKey), colour.name());
}
