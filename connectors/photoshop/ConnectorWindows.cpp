/*
 * Stands in for real windows by appending a record of each one to a single list, guarded by a
 * mutex. A progress record starts open and is marked closed later, while alert and about records
 * are stored closed. Nothing here waits for a user, and callers share one recorder.
 */
#include "ConnectorWindows.h"

void CHeadlessConnectorWindows::progressOpened(const ProgressWindow &window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back({Shown::Kind::Progress, window.title, {window.firstLine, window.secondLine}, window.width,
                       window.height, true});
}

void CHeadlessConnectorWindows::progressClosed(const ProgressWindow &)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Searched from the newest record back, so with two progress windows open the one opened last
    // is marked first; the argument is not compared.
    for (auto it = m_shown.rbegin(); it != m_shown.rend(); ++it) {
        if (it->kind == Shown::Kind::Progress && it->open) {
            it->open = false;
            break;
        }
    }
}

void CHeadlessConnectorWindows::alert(const AlertWindow &window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back({Shown::Kind::Alert, window.title, {window.text}, 0, 0, false});
}

void CHeadlessConnectorWindows::about(const AboutWindow &window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back({Shown::Kind::About,
                       window.title,
                       {window.productName, window.versionLine, window.webAddress, window.slogan, window.notice,
                        window.scrolledText},
                       window.width,
                       window.height,
                       false});
}

CHeadlessConnectorWindows *headlessConnectorWindows()
{
    static CHeadlessConnectorWindows windows;
    return &windows;
}

IConnectorWindows &connectorWindows() { return *headlessConnectorWindows(); }
