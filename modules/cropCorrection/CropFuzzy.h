#pragma once
// The crop's equality of doubles and rectangles: |a - b| x 10^12 <= min(|a|, |b|),
// so only an exact 0 equals 0.
#include <QtCore/QRectF>
#include <QtCore/QtGlobal>

inline bool cropFuzzyEqual(double a, double b)
{
    return qAbs(a - b) * 1000000000000. <= qMin(qAbs(a), qAbs(b));
}

inline bool cropSameRect(const QRectF &a, const QRectF &b)
{
    return cropFuzzyEqual(a.x(), b.x()) && cropFuzzyEqual(a.y(), b.y()) && cropFuzzyEqual(a.width(), b.width())
           && cropFuzzyEqual(a.height(), b.height());
}

// Rectangles alike but for the traces that arithmetic on scene coordinates
// leaves, far below any pixel.
inline bool cropNearRect(const QRectF &a, const QRectF &b)
{
    constexpr double kTrace = 1e-12;
    return qAbs(a.x() - b.x()) <= kTrace && qAbs(a.y() - b.y()) <= kTrace && qAbs(a.width() - b.width()) <= kTrace
           && qAbs(a.height() - b.height()) <= kTrace;
}
