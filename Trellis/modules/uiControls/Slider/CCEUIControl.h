#pragma once

// The one implementation of ICEUIControlInterface, over a widget class
// (QWidget in the program). It also honours the dynamic property "Hidden":
// a control with "Hidden" true stays out of sight whatever its pane asks,
// and its saved visibility says so. GUI thread only.

#include "ICEUIControlInterface.h"

#include "CEDualString.h"
#include "Log.h"

#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

template <class TWidget>
class CCEUIControl : public TWidget, public ICEUIControlInterface
{
public:
    explicit CCEUIControl(QWidget *parent = nullptr) : TWidget(parent) {}

    void setVisible(bool visible) override
    {
        const QVariant hidden = this->property("Hidden");
        if (hidden.isValid() && hidden.toBool()) {
            if (m_visible) {
                TWidget::setVisible(false);
                m_visible = false;
            }
            return;
        }
        TWidget::setVisible(visible);
        m_visible = visible;
    }

    void setCEParameter(const CCEDualString &key) override
    {
        if (key == m_key)
            return;
        // Bound once; binding another key is a fault of the pane.
        ASSERT(m_key.isEmpty());
        m_key = key;
    }

    // Empty for a control that sets no engine parameter (a pane's own
    // setting, such as the crop mask opacity).
    const CCEDualString &getCEParameter() const override { return m_key; }

    QWidget *widget() override { return this; }
    bool isControlVisible() const override { return m_visible; }

protected:
    // The key without the check for a bound control.
    const CCEDualString &boundKey() const { return m_key; }

private:
    CCEDualString m_key;
    bool m_visible = true;
};
