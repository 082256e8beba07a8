#pragma once

// Swallows user-input events (presses, double clicks, keys, focus changes,
// close requests, drag and drop, shortcuts) of the object it watches. Mouse
// releases, moves, wheel, hover and context-menu events pass. Installed on
// the application object from the GUI thread it sees every object of that
// thread.

#include "utilsDll_global.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

class UTILSDLL_EXPORT CExcludeUserInpuEventsFilter : public QObject
{
public:
    // Installs itself on the watched object, which becomes its parent, when
    // that object lives in the current thread; otherwise installs nothing.
    explicit CExcludeUserInpuEventsFilter(QObject *watched);
    ~CExcludeUserInpuEventsFilter() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A filter on the watched object for the lifetime of this guard (none for a
// null object). The watched object may destroy the filter first.
class CScopedInputExclusion
{
public:
    explicit CScopedInputExclusion(QObject *watched)
        : m_filter(watched ? new CExcludeUserInpuEventsFilter(watched) : nullptr)
    {
    }
    ~CScopedInputExclusion() { delete m_filter.data(); }
    CScopedInputExclusion(const CScopedInputExclusion &) = delete;
    CScopedInputExclusion &operator=(const CScopedInputExclusion &) = delete;

private:
    QPointer<CExcludeUserInpuEventsFilter> m_filter;
};
