#include "SliderValidators.h"

#include <algorithm>
#include <cmath>

QValidator::State CIntValidator::validate(QString &input, int &pos) const
{
    const State state = QIntValidator::validate(input, pos);
    if (state != Acceptable)
        return state;
    if (input.contains(QLatin1Char('.')) || input.contains(QLatin1Char(',')))
        return Invalid;
    if (locale().toInt(input) == 0 && input.size() >= 2)
        return Invalid;
    return Acceptable;
}

QValidator::State CDoubleValidator::validate(QString &input, int &pos) const
{
    const State state = QDoubleValidator::validate(input, pos);
    if (state == Invalid)
        return Invalid;
    bool ok = false;
    double number = locale().toDouble(input, &ok);
    if (!ok)
        number = 0.0;
    static const QStringList zeroPrefixes = {QStringLiteral("0."), QStringLiteral("-0."), QStringLiteral("0,"),
                                             QStringLiteral("-0,"), QStringLiteral("-0")};
    if (number == 0.0 && input.size() >= 2 && !zeroPrefixes.contains(input))
        return Invalid;
    if (number > top() || number < bottom())
        return canGrowIntoRange(input, number) ? Intermediate : Invalid;
    return state;
}

bool CDoubleValidator::canGrowIntoRange(const QString &input, double number) const
{
    // Mirrored for a negative text: more digits move the number away from zero.
    const bool negative = input.startsWith(QLatin1Char('-'));
    const double low = negative ? -top() : bottom();
    const double high = negative ? -bottom() : top();
    const double magnitude = std::abs(number);
    // A sign alone: the base validator already refused a sign the range has not.
    if (std::none_of(input.cbegin(), input.cend(), [](QChar c) { return c.isDigit(); }))
        return true;
    if (high < magnitude)
        return false;
    int point = input.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = input.indexOf(QLatin1Char(','));
    // Digits after the separator add less than one unit of the last place typed.
    if (point >= 0) {
        const int typed = input.size() - point - 1;
        return typed < decimals() && magnitude + std::pow(10.0, -typed) > low;
    }
    if (decimals() > 0 && magnitude + 1 > low)
        return true;
    // A leading zero takes no more digits before the separator.
    if (magnitude < 1)
        return false;
    for (double scale = 10; magnitude * scale <= high; scale *= 10) {
        if ((magnitude + 1) * scale > low)
            return true;
    }
    return false;
}
