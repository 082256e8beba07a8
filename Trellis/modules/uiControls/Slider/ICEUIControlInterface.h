#pragma once

// A control of a settings pane bound to one correction-engine parameter key:
// every value it reports carries that key, so the pane forwards changes to the
// process engine without knowing which widget sent them.

#include <QtCore/QObject>

class CCEDualString;
class QWidget;

class ICEUIControlInterface
{
public:
    virtual ~ICEUIControlInterface() = default;

    // Binds the control; a control is bound once.
    virtual void setCEParameter(const CCEDualString &key) = 0;
    virtual const CCEDualString &getCEParameter() const = 0;
    virtual void resetToDefault() = 0;
    virtual QWidget *widget() = 0;
    // The visibility last asked for through setVisible (false for a "Hidden" control).
    virtual bool isControlVisible() const = 0;
};

Q_DECLARE_INTERFACE(ICEUIControlInterface, "D50C8399-82C8-4E04-8B5A-8EE85C74C692")
