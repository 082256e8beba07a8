/*
 * Maps the tool numbers to their argument texts and engine values, and reorders points between the
 * tools and the engine. The functions keep no state; rotation counts quarter turns, and values
 * outside the known range fall back to a neutral result.
 */
#include "KeystoningParameters.h"

#include "CEParameterKeys.h"

namespace Keystoning {

namespace {

// Indexed by the Tool value, so the order here must follow the enum.
const char *const kArguments[] = {"NoCorrection",         "HorizontalCorrection",     "VerticalCorrection",
                                  "RectangleCorrection",  "8PointsCorrection",        "AutoFullCorrection",
                                  "AutoHorizontalCorrection", "AutoVerticalCorrection"};

} // namespace

int toolFromArgument(const QString &argument)
{
    // Starts after NoTool, so "NoCorrection" and an unknown text both end in the return below.
    for (int tool = HorizontalLines; tool <= AutoVertical; ++tool) {
        if (argument == QLatin1String(kArguments[tool]))
            return tool;
    }
    return NoTool;
}

QString toolArgument(int tool)
{
    if (tool < NoTool || tool > AutoVertical)
        tool = NoTool;
    return QLatin1String(kArguments[tool]);
}

int engineMode(int tool)
{
    switch (tool) {
    case HorizontalLines:
        return 2;
    case VerticalLines:
        return 3;
    case Rectangle:
        return 1;
    case EightPoints:
        return 0;
    default:
        return -1;
    }
}

int autoValueKind(int tool, int rotation)
{
    switch (tool) {
    case AutoFull:
        return 1;
    case AutoHorizontal:
        // On a quarter turn the lines that look horizontal are vertical in the unrotated picture,
        // hence kind 3.
        return isQuarterTurn(rotation) ? 3 : 2;
    case AutoVertical:
        return isQuarterTurn(rotation) ? 2 : 3;
    default:
        return 0;
    }
}

CCEDualString autoModeValue(int tool, int rotation)
{
    switch (autoValueKind(tool, rotation)) {
    case 1:
        return kCEFull;
    case 2:
        return kCEHorizontal;
    case 3:
        return kCEVertical;
    default:
        return CCEDualString();
    }
}

QPair<CCEDualString, int> engineSliderValue(const CCEDualString &key, int value, int rotation)
{
    const bool upDown = key == kCEKeystoningUpDown;
    const bool leftRight = key == kCEKeystoningLeftRight;
    if (!upDown && !leftRight)
        return {key, value};
    switch (rotation) {
    case 1:
        // At rotation 1 an up/down value of 30 becomes left/right 30, while left/right 30 becomes
        // up/down -30.
        return upDown ? qMakePair(kCEKeystoningLeftRight, value) : qMakePair(kCEKeystoningUpDown, -value);
    case 2:
        return {key, -value};
    case 3:
        return upDown ? qMakePair(kCEKeystoningLeftRight, -value) : qMakePair(kCEKeystoningUpDown, value);
    default:
        return {key, value};
    }
}

QVector<QPointF> engineFourPoints(int tool, const QVector<QPointF> &points)
{
    QVector<QPointF> result = points;
    // Exchanging B and D turns A, B, C, D into A, D, C, B, which puts each horizontal line's two
    // ends next to each other.
    if (tool == HorizontalLines && result.size() == 4)
        std::swap(result[1], result[3]);
    return result;
}

QVector<QPointF> toolOrderFromLineOrder(const QVector<QPointF> &lineOrdered)
{
    if (lineOrdered.size() != 8)
        return QVector<QPointF>();
    // Line order: 0 RightBottom, 1 RightTop, 2 LeftTop, 3 LeftBottom,
    // 4 TopLeft, 5 TopRight, 6 BottomLeft, 7 BottomRight.
    static const int kFromLineOrder[] = {2, 3, 0, 1, 7, 6, 5, 4};
    // Entry i names the source of result[i]: LeftTop, result[0], comes from lineOrdered[2].
    QVector<QPointF> result;
    result.reserve(8);
    for (int index : kFromLineOrder)
        result.append(lineOrdered.at(index));
    return result;
}

QVector<QPointF> keepUserLines(int fromTool, const QVector<QPointF> &eight, const QVector<QPointF> &corners)
{
    QVector<QPointF> result = eight;
    if (result.size() != 8 || corners.size() != 4)
        return result;
    if (fromTool == VerticalLines) {
        // LeftTop, LeftBottom, RightBottom, RightTop are A, B, C, D.
        for (int i = 0; i < 4; ++i)
            result[i] = corners.at(i);
    } else if (fromTool == HorizontalLines) {
        // The corners go to the ends of the top and bottom lines; indices 0 to 3, the side lines,
        // keep the engine's points.
        result[7] = corners.at(0); // TopLeft
        result[5] = corners.at(1); // BottomLeft
        result[4] = corners.at(2); // BottomRight
        result[6] = corners.at(3); // TopRight
    }
    return result;
}

} // namespace Keystoning
