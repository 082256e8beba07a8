#pragma once

// The sliders panes and dialogs create: CIntegerBubbleCESlider for integer
// engine parameters and CFloatBubbleCESlider for floating-point ones. Their
// inner slider is a CInternalSlider (reach it with innerSlider() and a cast
// to set the bubble host and mode).

#include "CESlider.h"
#include "SliderData.h"

#include <OrvaneFramework/Value.h>

class ColorBubbleCESlider : public CESlider
{
    Q_OBJECT
public:
    explicit ColorBubbleCESlider(QWidget *parent = nullptr);

    // true: the bubble is shown now and stays; false returns it to the
    // hover, focus and click rules without hiding it.
    void setBubbleEnabled(bool enabled);
    // The bubble is never shown again.
    void disableBubble();
};

class CIntegerBubbleCESlider : public ColorBubbleCESlider
{
    Q_OBJECT
public:
    // wideLabel: the label is at least 130 px wide; otherwise a right margin
    // above 0 goes between label and slider.
    explicit CIntegerBubbleCESlider(QWidget *parent = nullptr, bool wideLabel = false, int labelRightMargin = -1);

    TSliderData<int> *sliderData() { return &m_data; }
    virtual Orvane::Value engineValue() const;

public slots:
    void setOrvaneIntegerValue(int v, bool bEmitSignals = true);

private:
    TSliderData<int> m_data;
};

class CFloatBubbleCESlider : public ColorBubbleCESlider
{
    Q_OBJECT
public:
    explicit CFloatBubbleCESlider(QWidget *parent = nullptr, bool wideLabel = false);

    TSliderData<double> *sliderData() { return &m_data; }
    virtual Orvane::Value engineValue() const;

public slots:
    void setOrvaneFloatValue(float v, bool bEmitSignals = true);

private:
    TSliderData<double> m_data;
};
