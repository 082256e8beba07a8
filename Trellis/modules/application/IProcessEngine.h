#pragma once
// What the application shell needs of the process engine: the image it has
// open and whether the user changed it. The engine itself lives elsewhere;
// the application object owns its one instance.
#include <QtCore/QString>

class IProcessEngine
{
public:
    virtual ~IProcessEngine() = default;
    // The path of the opened image; empty when none.
    virtual QString openedImagePath() const = 0;
    virtual bool hasOpenedImage() const = 0;
    // True while the opened image's corrections equal its state when opened.
    virtual bool isInInitialState() const = 0;
    virtual bool hasUnsavedCorrections() const = 0;
};
