/*
 * Converts between slider positions and engine values. The custom mapper does both directions in
 * double arithmetic, through two helpers shared by its integer and floating-point forms; only the
 * final rounding and the validator depend on the value type. The linear mapper just clamps
 * integers, and the factories at the end choose between them.
 */
#include "RangeMapper.h"

#include "SliderValidators.h"

#include "Log.h"
#include "MathUtils.h"

#include <QtCore/QtGlobal>

#include <climits>
#include <cmath>
#include <type_traits>

namespace {

// Half-up rounding that saturates instead of overflowing: a value far outside
// the value range still gives a position the slider ignores.
int nearest(double x)
{
    // Converting NaN to int is undefined, and comparisons with NaN are false, so the bounds below
    // cannot be relied on to catch it.
    if (std::isnan(x))
        return 0;
    return roundHalfUp(qBound(double(INT_MIN), x, double(INT_MAX - 1)));
}

// The value of a clamped position, in the order of evaluation the engine's
// values were tuned with. Equal position bounds map to the minimum.
double customPositionToValue(const CAbstractRangeMapper &m, int position, double valueMin, double valueMax)
{
    const int span = m.positionMax() - m.positionMin();
    ASSERT_X_RETURN_VALUE(span != 0, QStringLiteral("Degenerate slider position range"), valueMin);
    // With positions -900..900 and values -90..90, position 450 is 1350 / 1800 = 75 percent of the
    // way, which gives 1.8 * 75 - 90 = 45.
    const double share = double(m.clampPosition(position) - m.positionMin()) / double(span) * 100.0;
    return (valueMax - valueMin) / 100.0 * share + valueMin;
}

int customValueToPosition(const CAbstractRangeMapper &m, const QVariant &value, double valueMin, double valueMax)
{
    bool ok = false;
    double d = value.toDouble(&ok);
    ASSERT_X(ok, QStringLiteral("Slider value is not a number"));
    // The zero is then mapped like any other value: with values 10..20 on positions 0..100 it
    // gives -100, which is outside the range.
    if (!ok)
        d = 0.0;
    ASSERT_X_RETURN_VALUE(valueMax != valueMin, QStringLiteral("Degenerate slider value range"), m.positionMin());
    const double span = m.positionMax() - m.positionMin();
    // The offset from the lowest position is rounded, then shifted. With positions -900..900 and
    // values -90..90, 45 gives 1350 - 900 = 450, and 100 gives 1900 - 900 = 1000, past the end and
    // left unclamped.
    return nearest((span / 100.0 * ((d - valueMin) / (valueMax - valueMin))) * 100.0) + m.positionMin();
}

} // namespace

// The default is clamped with the two bounds, so these must stay declared before it. Positions
// 100..0 with default 150 give bounds 0 and 100, default 100, inverted.
CAbstractRangeMapper::CAbstractRangeMapper(bool floating, int positionFrom, int positionTo, int defaultPosition)
    : m_floating(floating),
      m_positionMin(qMin(positionFrom, positionTo)),
      m_positionMax(qMax(positionFrom, positionTo)),
      m_defaultPosition(qBound(m_positionMin, defaultPosition, m_positionMax)),
      m_inverted(positionFrom > positionTo)
{
}

bool CAbstractRangeMapper::isEqual(const CAbstractRangeMapper *other) const
{
    return other && other->isFloatingPoint() == isFloatingPoint() && other->positionMin() == m_positionMin
        && other->positionMax() == m_positionMax;
}

int CAbstractRangeMapper::clampPosition(int position) const
{
    return qBound(m_positionMin, position, m_positionMax);
}

template <class TBase>
TCustomRangeMapper<TBase>::TCustomRangeMapper(int positionFrom, int positionTo, int defaultPosition,
                                              ValueType valueFrom, ValueType valueTo)
    : TBase(std::is_floating_point<ValueType>::value, positionFrom, positionTo, defaultPosition, valueFrom, valueTo)
{
}

template <class TBase>
QVariant TCustomRangeMapper<TBase>::positionToValue(int position) const
{
    const double value = customPositionToValue(*this, position, this->valueMin(), this->valueMax());
    // Integer values are rounded, so neighbouring positions can share one: with values 0..10 on
    // positions 0..100, positions 25 to 34 all give 3, and 3 maps back to 30.
    if constexpr (std::is_floating_point<ValueType>::value)
        return value;
    else
        return nearest(value);
}

template <class TBase>
int TCustomRangeMapper<TBase>::valueToPosition(const QVariant &value) const
{
    return customValueToPosition(*this, value, this->valueMin(), this->valueMax());
}

template <class TBase>
QValidator *TCustomRangeMapper<TBase>::createValidator(bool forValues, QObject *parent) const
{
    if (!forValues)
        return new CIntValidator(this->positionMin(), this->positionMax(), parent);
    if constexpr (std::is_floating_point<ValueType>::value)
        return new CDoubleValidator(this->valueMin(), this->valueMax(), 1, parent);
    else
        return new CIntValidator(this->valueMin(), this->valueMax(), parent);
}

template <class TBase>
bool TCustomRangeMapper<TBase>::isEqual(const CAbstractRangeMapper *other) const
{
    // Also rejects null, so the cast below has an object to work on.
    if (!CAbstractRangeMapper::isEqual(other))
        return false;
    const auto *custom = dynamic_cast<const TCustomRangeMapper *>(other);
    return !custom || (custom->valueMin() == this->valueMin() && custom->valueMax() == this->valueMax());
}

// The member templates are defined only in this file, so a further base type needs its own
// instantiation here to link.
template class TCustomRangeMapper<TRangeMapper<int>>;
template class TCustomRangeMapper<TRangeMapper<double>>;

TLinearRangeMapper<int>::TLinearRangeMapper(int positionFrom, int positionTo, int defaultPosition)
    : CAbstractRangeMapper(false, positionFrom, positionTo, defaultPosition)
{
}

QVariant TLinearRangeMapper<int>::positionToValue(int position) const
{
    return clampPosition(position);
}

int TLinearRangeMapper<int>::valueToPosition(const QVariant &value) const
{
    bool ok = false;
    const int v = value.toInt(&ok);
    // Something that is not a number counts as 0 before clamping, so a range of 10..50 gives 10.
    return clampPosition(ok ? v : 0);
}

QValidator *TLinearRangeMapper<int>::createValidator(bool, QObject *parent) const
{
    return new CIntValidator(positionMin(), positionMax(), parent);
}

std::unique_ptr<CAbstractRangeMapper> createRangeMapper(const SliderSetup<int> &s)
{
    // Value bounds left at their default 0 mean that positions are the values; a custom mapper
    // would see an empty value range and send every value to the lowest position.
    const bool linear = (s.valueFrom == 0 && s.valueTo == 0)
        || (s.valueFrom == s.positionFrom && s.valueTo == s.positionTo);
    if (linear)
        return std::make_unique<TLinearRangeMapper<int>>(s.positionFrom, s.positionTo, s.defaultPosition);
    return std::make_unique<CIntCustomRangeMapper>(s.positionFrom, s.positionTo, s.defaultPosition, s.valueFrom,
                                                   s.valueTo);
}

// Has no linear case: bounds left at 0.0 give a degenerate value range.
std::unique_ptr<CAbstractRangeMapper> createRangeMapper(const SliderSetup<double> &s)
{
    return std::make_unique<CDoubleCustomRangeMapper>(s.positionFrom, s.positionTo, s.defaultPosition, s.valueFrom,
                                                      s.valueTo);
}
