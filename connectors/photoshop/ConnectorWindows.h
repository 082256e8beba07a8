#pragma once

// The connector's own small window layer. The host process runs no
// application framework we may use, so the dialogs describe their windows
// here and an implementation of IConnectorWindows shows them. The only one
// today is headless: it records what would be shown (titles, texts, sizes)
// and ends an alert or the about window at once.

#include "ConnectorExport.h"

#include <mutex>
#include <string>
#include <vector>

// The progress window kept up while the main program works on the image.
struct ProgressWindow
{
    std::string title;
    std::string firstLine;
    std::string secondLine;
    int width = 0; // points
    int height = 0;
    std::string imagePath; // "" when the picture is not installed
};

struct AlertWindow
{
    std::string title;
    std::string text;
};

struct AboutWindow
{
    std::string title;
    int width = 0;
    int height = 0;
    std::string productName;
    std::string versionLine;
    std::string webAddress;
    std::string slogan;
    std::string notice;
    std::string scrolledText; // the legal notices and the licence texts
    std::string productImagePath; // "" when not installed
    std::string logoImagePath;
    std::string sloganFontPath;
};

class IConnectorWindows
{
public:
    virtual ~IConnectorWindows() = default;
    // The progress window appears and goes; the dialog runs the modal wait
    // in between (host thread).
    virtual void progressOpened(const ProgressWindow &window) = 0;
    virtual void progressClosed(const ProgressWindow &window) = 0;
    // Modal: return once the user dismissed the window.
    virtual void alert(const AlertWindow &window) = 0;
    virtual void about(const AboutWindow &window) = 0;
};

// Records every window; safe from any thread.
class LNVO3_CONNECTOR_EXPORT CHeadlessConnectorWindows : public IConnectorWindows
{
public:
    struct Shown
    {
        enum class Kind { Progress, Alert, About };
        Kind kind;
        std::string title;
        std::vector<std::string> texts;
        int width = 0;
        int height = 0;
        bool open = false; // a progress window not closed yet
    };

    void progressOpened(const ProgressWindow &window) override;
    void progressClosed(const ProgressWindow &window) override;
    void alert(const AlertWindow &window) override;
    void about(const AboutWindow &window) override;

    std::vector<Shown> shown() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Shown> m_shown;
};

// The window layer the dialogs use.
IConnectorWindows &connectorWindows();
// The headless recorder behind it, for a host (or a test) that asks what was shown.
extern "C" LNVO3_CONNECTOR_EXPORT CHeadlessConnectorWindows *headlessConnectorWindows();
