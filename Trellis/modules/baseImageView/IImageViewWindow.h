#pragma once
// What an image view needs of the window that owns it: the window's other
// views and the switch of its quit action and close button. The main window
// implements it beside its own interface.
#include <QtCore/QList>

class IViewInterface;

class IImageViewWindow
{
public:
    virtual ~IImageViewWindow() = default;
    // Enables or disables quitting and closing the window.
    virtual void enableClosing(bool enable) = 0;
    // Single view, the pair's "After" view, the pair's "Before" view.
    virtual QList<IViewInterface *> imageViews() const = 0;
};
