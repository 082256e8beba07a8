#pragma once
// The keystoning tools as numbers and the engine values they stand for: plain
// functions of the tool, the image rotation and the points, so that the
// module and its panes share one table and tests can call them directly.
//
// Point orders. The four-point set is A "LeftTop", B "LeftBottom",
// C "RightBottom", D "RightTop". The eight-point set (the tool order) is the
// left line downwards, the right line upwards, the bottom line right to
// left, the top line right to left: LeftTop, LeftBottom, RightBottom,
// RightTop, BottomRight, BottomLeft, TopRight, TopLeft.
#include "CEDualString.h"

#include <QtCore/QPair>
#include <QtCore/QPointF>
#include <QtCore/QString>
#include <QtCore/QVector>

namespace Keystoning {

// The values of the module's correction mode.
enum Tool : int {
    NoTool = 0,
    HorizontalLines = 1,
    VerticalLines = 2,
    Rectangle = 3,
    EightPoints = 4,
    AutoFull = 5,
    AutoHorizontal = 6,
    AutoVertical = 7
};

inline bool isManualTool(int tool) { return tool >= HorizontalLines && tool <= EightPoints; }
inline bool isAutoTool(int tool) { return tool >= AutoFull && tool <= AutoVertical; }
inline bool isQuarterTurn(int rotation) { return rotation == 1 || rotation == 3; }

// "HorizontalCorrection" ... "AutoVerticalCorrection"; any other text is NoTool.
int toolFromArgument(const QString &argument);
QString toolArgument(int tool);

// The closed engine's keystoning mode of a manual tool (0 eight points,
// 1 rectangle, 2 horizontal lines, 3 vertical lines); -1 for another tool.
int engineMode(int tool);

// The kind of automatic value (1 full, 2 horizontals, 3 verticals) an
// automatic tool asks the engine for, with horizontals and verticals
// exchanged on a quarter turn; 0 for another tool.
int autoValueKind(int tool, int rotation);
// The "KeystoningAutoMode" value of an automatic tool, exchanged likewise;
// the empty key for another tool.
CCEDualString autoModeValue(int tool, int rotation);

// The sliders follow the picture as shown; the engine's up/down and
// left/right refer to the unrotated picture. Other keys pass unchanged.
QPair<CCEDualString, int> engineSliderValue(const CCEDualString &key, int value, int rotation);

// The four points as the engine reads them for a tool: the horizontal tool
// sends A, D, C, B (its lines are A-D and C-B).
QVector<QPointF> engineFourPoints(int tool, const QVector<QPointF> &points);

// The adapter's line order (right line upwards, left line downwards, upper
// and lower line left to right) taken into the tool order; empty unless
// there are eight points.
QVector<QPointF> toolOrderFromLineOrder(const QVector<QPointF> &lineOrdered);

// The eight-point tool's points after a change from a four-point tool: the
// lines the user drew (corners A, B, C, D) replace the engine's version of
// them; the rectangle tool keeps all eight of the engine.
QVector<QPointF> keepUserLines(int fromTool, const QVector<QPointF> &eight, const QVector<QPointF> &corners);

} // namespace Keystoning
