#pragma once

// Slider positions are integers; the engine wants values in its own units
// (positions -900..900 for an angle of -90.0..90.0 degrees, say). A range
// mapper, formed from a slider's setup record, converts both ways, knows the
// slider's range, default and direction, and supplies the validator of the
// slider's inline value editor.
//
// Rounding is to the nearest integer with halves upwards (2.5 -> 3,
// -2.5 -> -2). Positions are clamped on the way to values; values are not
// clamped on the way to positions by the custom mappers, so a value outside
// the value range gives a position the slider ignores, while the linear
// mapper moves the slider to its end.

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>
#include <utility>

class QObject;
class QValidator;

// The record a slider is set up from. Positions in descending order give an
// inverted slider.
template <typename T>
struct SliderSetup
{
    QString label;
    int positionFrom = 0;
    int positionTo = 0;
    int defaultPosition = 0;
    int singleStep = 1;
    T valueFrom = T();
    T valueTo = T();
};

class CAbstractRangeMapper
{
public:
    virtual ~CAbstractRangeMapper() = default;

    virtual QVariant positionToValue(int position) const = 0;
    virtual int valueToPosition(const QVariant &value) const = 0;
    // A validator of values (forValues) or of positions, owned by parent.
    virtual QValidator *createValidator(bool forValues, QObject *parent) const = 0;
    virtual bool isFloatingPoint() const { return m_floating; }
    // Same kind and bounds; the default position and the direction are not compared.
    virtual bool isEqual(const CAbstractRangeMapper *other) const;

    int positionMin() const { return m_positionMin; }
    int positionMax() const { return m_positionMax; }
    int defaultPosition() const { return m_defaultPosition; }
    bool isInverted() const { return m_inverted; }

    int clampPosition(int position) const;

protected:
    // Orders the bounds, clamps the default and takes the direction from the order.
    CAbstractRangeMapper(bool floating, int positionFrom, int positionTo, int defaultPosition);

private:
    bool m_floating = false;
    int m_positionMin = 0;
    int m_positionMax = 0;
    int m_defaultPosition = 0;
    bool m_inverted = false;
};

template <typename T>
class TRangeMapper : public CAbstractRangeMapper
{
public:
    T valueMin() const { return m_valueMin; }
    T valueMax() const { return m_valueMax; }

protected:
    // The value bounds are kept in ascending order: only the positions set the direction.
    TRangeMapper(bool floating, int positionFrom, int positionTo, int defaultPosition, T valueFrom, T valueTo)
        : CAbstractRangeMapper(floating, positionFrom, positionTo, defaultPosition),
          m_valueMin(valueFrom < valueTo ? valueFrom : valueTo),
          m_valueMax(valueFrom < valueTo ? valueTo : valueFrom)
    {
    }

private:
    T m_valueMin;
    T m_valueMax;
};

// Maps the position range linearly onto a separate value range (TBase is
// TRangeMapper<int> or TRangeMapper<double>). A degenerate range (equal
// bounds) maps everything to its minimum and logs.
template <class TBase>
class TCustomRangeMapper : public TBase
{
public:
    using ValueType = decltype(std::declval<TBase>().valueMin());

    TCustomRangeMapper(int positionFrom, int positionTo, int defaultPosition, ValueType valueFrom,
                       ValueType valueTo);
    QVariant positionToValue(int position) const override;
    int valueToPosition(const QVariant &value) const override;
    QValidator *createValidator(bool forValues, QObject *parent) const override;
    bool isEqual(const CAbstractRangeMapper *other) const override;
};

extern template class TCustomRangeMapper<TRangeMapper<int>>;
extern template class TCustomRangeMapper<TRangeMapper<double>>;

// Positions are the values.
template <typename T>
class TLinearRangeMapper;

template <>
class TLinearRangeMapper<int> : public CAbstractRangeMapper
{
public:
    TLinearRangeMapper(int positionFrom, int positionTo, int defaultPosition);
    QVariant positionToValue(int position) const override;
    int valueToPosition(const QVariant &value) const override;
    QValidator *createValidator(bool forValues, QObject *parent) const override;
};

using CIntCustomRangeMapper = TCustomRangeMapper<TRangeMapper<int>>;
using CDoubleCustomRangeMapper = TCustomRangeMapper<TRangeMapper<double>>;

// Integer setups whose values are (0, 0) or equal the positions give a linear
// mapper, others a custom integer one; floating-point setups a custom
// floating-point one.
std::unique_ptr<CAbstractRangeMapper> createRangeMapper(const SliderSetup<int> &setup);
std::unique_ptr<CAbstractRangeMapper> createRangeMapper(const SliderSetup<double> &setup);
