#include "SliderValidators.h"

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
        return Invalid;
    return state;
}
