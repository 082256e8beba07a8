#pragma once

// The typed side of a slider: forms its range mapper from a setup record and
// emits the slider's parameterChanged of type T (int or double). A member
// object of the concrete slider, built without a Qt parent.

#include "RangeMapper.h"

#include <QtCore/QObject>
#include <QtCore/QVariant>

class CESlider;

class CAbstractSliderData : public QObject
{
    Q_OBJECT
public:
    // With the slider's current value.
    virtual void emitParameterChanged() = 0;
    virtual void emitParameterChanged(const QVariant &value) = 0;
};

template <typename T>
class TSliderData : public CAbstractSliderData
{
public:
    explicit TSliderData(CESlider *slider) : m_slider(slider) {}

    // Forms the mapper and (re-)initialises the slider with it.
    void setSliderData(const SliderSetup<T> &setup);
    // The engine value of the slider's position; 0 without a mapper.
    T value() const;

    void emitParameterChanged() override;
    void emitParameterChanged(const QVariant &value) override;

private:
    CESlider *m_slider;
};

extern template class TSliderData<int>;
extern template class TSliderData<double>;
