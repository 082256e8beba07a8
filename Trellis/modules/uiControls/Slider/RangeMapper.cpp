#include "RangeMapper.h"

#include "SliderValidators.h"

#include "Log.h"
#include "MathUtils.h"

#include <QtCore/QtGlobal>

#include <climits>
#include <cmath>

namespace {

// Half-up rounding that saturates instead of overflowing: a value far outside
// the value range still gives a position the slider ignores.
int nearest(double x)
{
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
    const double share = double(m.clampPosition(position) - m.positionMin()) / double(span) * 100.0;
    return (valueMax - valueMin) / 100.0 * share + valueMin;
}

int customValueToPosition(const CAbstractRangeMapper &m, const QVariant &value, double valueMin, double valueMax)
{
    bool ok = false;
    double d = value.toDouble(&ok);
    ASSERT_X(ok, QStringLiteral("Slider value is not a number"));
    if (!ok)
        d = 0.0;
    ASSERT_X_RETURN_VALUE(valueMax != valueMin, QStringLiteral("Degenerate slider value range"), m.positionMin());
    const double span = m.positionMax() - m.positionMin();
    return nearest((span / 100.0 * ((d - valueMin) / (valueMax - valueMin))) * 100.0) + m.positionMin();
}

} // namespace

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

CIntCustomRangeMapper::TCustomRangeMapper(int positionFrom, int positionTo, int defaultPosition, int valueFrom,
                                          int valueTo)
    : TRangeMapper<int>(false, positionFrom, positionTo, defaultPosition, valueFrom, valueTo)
{
}

QVariant CIntCustomRangeMapper::positionToValue(int position) const
{
    return nearest(customPositionToValue(*this, position, valueMin(), valueMax()));
}

int CIntCustomRangeMapper::valueToPosition(const QVariant &value) const
{
    return customValueToPosition(*this, value, valueMin(), valueMax());
}

QValidator *CIntCustomRangeMapper::createValidator(bool forValues, QObject *parent) const
{
    if (forValues)
        return new CIntValidator(valueMin(), valueMax(), parent);
    return new CIntValidator(positionMin(), positionMax(), parent);
}

bool CIntCustomRangeMapper::isEqual(const CAbstractRangeMapper *other) const
{
    if (!CAbstractRangeMapper::isEqual(other))
        return false;
    const auto *custom = dynamic_cast<const CIntCustomRangeMapper *>(other);
    return !custom || (custom->valueMin() == valueMin() && custom->valueMax() == valueMax());
}

CDoubleCustomRangeMapper::TCustomRangeMapper(int positionFrom, int positionTo, int defaultPosition,
                                             double valueFrom, double valueTo)
    : TRangeMapper<double>(true, positionFrom, positionTo, defaultPosition, valueFrom, valueTo)
{
}

QVariant CDoubleCustomRangeMapper::positionToValue(int position) const
{
    return customPositionToValue(*this, position, valueMin(), valueMax());
}

int CDoubleCustomRangeMapper::valueToPosition(const QVariant &value) const
{
    return customValueToPosition(*this, value, valueMin(), valueMax());
}

QValidator *CDoubleCustomRangeMapper::createValidator(bool forValues, QObject *parent) const
{
    if (forValues)
        return new CDoubleValidator(valueMin(), valueMax(), 1, parent);
    return new CIntValidator(positionMin(), positionMax(), parent);
}

bool CDoubleCustomRangeMapper::isEqual(const CAbstractRangeMapper *other) const
{
    if (!CAbstractRangeMapper::isEqual(other))
        return false;
    const auto *custom = dynamic_cast<const CDoubleCustomRangeMapper *>(other);
    return !custom || (custom->valueMin() == valueMin() && custom->valueMax() == valueMax());
}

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
    return clampPosition(ok ? v : 0);
}

QValidator *TLinearRangeMapper<int>::createValidator(bool, QObject *parent) const
{
    return new CIntValidator(positionMin(), positionMax(), parent);
}

std::unique_ptr<CAbstractRangeMapper> createRangeMapper(const SliderSetup<int> &s)
{
    const bool linear = (s.valueFrom == 0 && s.valueTo == 0)
        || (s.valueFrom == s.positionFrom && s.valueTo == s.positionTo);
    if (linear)
        return std::make_unique<TLinearRangeMapper<int>>(s.positionFrom, s.positionTo, s.defaultPosition);
    return std::make_unique<CIntCustomRangeMapper>(s.positionFrom, s.positionTo, s.defaultPosition, s.valueFrom,
                                                   s.valueTo);
}

std::unique_ptr<CAbstractRangeMapper> createRangeMapper(const SliderSetup<double> &s)
{
    return std::make_unique<CDoubleCustomRangeMapper>(s.positionFrom, s.positionTo, s.defaultPosition, s.valueFrom,
                                                      s.valueTo);
}
