#pragma once

// The connector's three windows: the progress window kept up while the main
// program runs, the low-space alert and the about window. The first two
// speak the interface language of the per-user settings store.

#include "ConnectorExport.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

struct ProgressWindow;

// The progress window while it is up, else null (set and cleared by exec).
extern "C" LNVO3_CONNECTOR_EXPORT std::atomic<ProgressWindow *> progressWindow;

// Ended from the connector's worker thread, which may come before or after
// exec has opened the window: close() clears the active flag under the same
// lock under which exec checks it and opens the window, so either exec opens
// nothing, or the window is open and close() ends its wait.
class LNVO3_CONNECTOR_EXPORT CPhotoshopProcessingProgressDialog
{
public:
    CPhotoshopProcessingProgressDialog();
    ~CPhotoshopProcessingProgressDialog();

    // Shows the window modally on the calling (host) thread while the dialog
    // is active, and returns once close() was called; at once when it was
    // called before.
    void exec();
    // Any thread.
    void close();
    bool isActive() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_active = true;
};

class LNVO3_CONNECTOR_EXPORT CPhotoshopFreeSpaceErrorDialog
{
public:
    // The "not enough space on disk" alert; returns once it is dismissed.
    void exec();
};

class LNVO3_CONNECTOR_EXPORT CPhotoshopAboutDialog
{
public:
    // Returns once the window is closed.
    void exec();
};

// What the windows show, by the current interface language.
struct AboutWindow;
struct AlertWindow;
ProgressWindow progressWindowContents();
AlertWindow freeSpaceAlertContents();
AboutWindow aboutWindowContents();
