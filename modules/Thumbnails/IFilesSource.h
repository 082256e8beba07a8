#pragma once

#include <QtCore/QFileInfo>

// What the scanner enumerates: start() once, then next() until it returns
// false. Built on the GUI thread, then used and deleted by the scanner alone.
class IFilesSource
{
public:
    virtual ~IFilesSource() = default;
    virtual void start() = 0;
    // False at the end, leaving the argument unchanged.
    virtual bool next(QFileInfo &file) = 0;
};
