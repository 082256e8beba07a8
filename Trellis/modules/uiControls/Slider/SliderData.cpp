/*
 * Carries typed int or double calls to the untyped CESlider: setup goes in through a range mapper,
 * and QVariant values are converted to T on the way out.
 */
#include "SliderData.h"

#include "CESlider.h"

#include "Log.h"

template <typename T>
void TSliderData<T>::setSliderData(const SliderSetup<T> &setup)
{
    m_slider->initialize(this, setup.label, setup.singleStep, createRangeMapper(setup));
}

template <typename T>
T TSliderData<T>::value() const
{
    ASSERT_X_RETURN_VALUE(m_slider->rangeMapper(), QStringLiteral("Slider without range mapper"), T());
    return m_slider->value().template value<T>();
}

template <typename T>
void TSliderData<T>::emitParameterChanged()
{
    emitParameterChanged(m_slider->value());
}

template <typename T>
void TSliderData<T>::emitParameterChanged(const QVariant &value)
{
    emit m_slider->parameterChanged(m_slider->getCEParameter(), value.value<T>());
}

// The bodies live here, so another T would need its own line to link.
template class TSliderData<int>;
template class TSliderData<double>;
