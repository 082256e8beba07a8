/*
 * Fits the slider base with a CInternalSlider and adds typed setters and getters. The shared
 * constructor installs the inner slider, so it is in place when a subclass constructor calls
 * setupLayout. Engine values are read from the typed data member, while the setters go through the
 * base's setValue.
 */
#include "ColorBubbleCESlider.h"

#include "CInternalSlider.h"

#include "Log.h"

ColorBubbleCESlider::ColorBubbleCESlider(QWidget *parent) : CESlider(parent)
{
    setInnerSlider(new CInternalSlider(this));
}

void ColorBubbleCESlider::setBubbleEnabled(bool enabled)
{
    auto *inner = qobject_cast<CInternalSlider *>(innerSlider());
    ASSERT_X_RETURN(inner, QStringLiteral("Incorrect invocation"));
    inner->setBubblePinned(enabled);
}

void ColorBubbleCESlider::disableBubble()
{
    auto *inner = qobject_cast<CInternalSlider *>(innerSlider());
    ASSERT_X_RETURN(inner, QStringLiteral("Incorrect invocation"));
    // Only sets the flag that showBubble tests first, so pinning the bubble afterwards shows
    // nothing.
    inner->setBubbleDisabled();
}

CIntegerBubbleCESlider::CIntegerBubbleCESlider(QWidget *parent, bool wideLabel, int labelRightMargin)
    : ColorBubbleCESlider(parent), m_data(this)
{
    setupLayout(wideLabel, labelRightMargin);
}

Orvane::Value CIntegerBubbleCESlider::engineValue() const
{
    return Orvane::Value(m_data.value());
}

void CIntegerBubbleCESlider::setOrvaneIntegerValue(int v, bool bEmitSignals)
{
    setValue(v, bEmitSignals);
}

CFloatBubbleCESlider::CFloatBubbleCESlider(QWidget *parent, bool wideLabel)
    : ColorBubbleCESlider(parent), m_data(this)
{
    setupLayout(wideLabel, -1);
}

Orvane::Value CFloatBubbleCESlider::engineValue() const
{
    return Orvane::Value(m_data.value());
}

void CFloatBubbleCESlider::setOrvaneFloatValue(float v, bool bEmitSignals)
{
    // Widening keeps the float's own error (0.1f becomes about 0.100000001); rounding to a whole
    // position normally absorbs it.
    setValue(double(v), bEmitSignals);
}
