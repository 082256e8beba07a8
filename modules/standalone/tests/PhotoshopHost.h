#pragma once
// The Photoshop connector's side of a run, for the tests that start the
// program or a window in Photoshop mode: the exchange record it writes and
// the process id of a connector that has gone.
#include <PhotoshopDataStructure.h>

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QString>

#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace WindowTestSupport {

// The exchange record of a Photoshop run whose connector has the process id
// `pid`, with a 64 x 48 grey picture.
inline bool writeHostRecord(const QString &settingsFile, qint64 pid, QString *picture, int width = 64,
                            int height = 48)
{
    using namespace ORVANE_NAMESPACE;
    if (pid <= 0)
        return false;
    PhotoshopDataStructure record;
    record.setSettingsFileName(settingsFile.toStdString());
    record.setValue(g_PS_KEY_SHOWUI, true);
    record.setValue(g_PS_KEY_HOST_APP_NAME, std::string("Photoshop"));
    record.setValue(g_PS_SERVER_PROCESS_ID, std::int64_t(pid));
    std::vector<unsigned char> pixels(size_t(width) * 3 * height, 0x80);
    if (!record.serialize(pixels.data(), width, height, 8))
        return false;
    *picture = QString::fromStdString(record.pictureFileName());
    return QFileInfo::exists(*picture);
}

// The process id of a connector that has gone; -1 when none could be started.
inline qint64 endedProcessId()
{
    QProcess host;
    host.start(QStringLiteral("sleep"), {QStringLiteral("120")});
    if (!host.waitForStarted())
        return -1;
    const qint64 pid = host.processId();
    host.kill();
    host.waitForFinished();
    return pid;
}

// A connector that has ended and that its parent (this process) has not
// collected yet: a zombie until this object goes.
class CUncollectedProcess
{
public:
    CUncollectedProcess()
    {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(0);
        if (child < 0)
            return;
        siginfo_t info {};
        // Waits for the end without collecting it.
        if (::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT) == 0)
            m_pid = child;
        else
            ::waitpid(child, nullptr, 0);
    }
    ~CUncollectedProcess()
    {
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    CUncollectedProcess(const CUncollectedProcess &) = delete;
    CUncollectedProcess &operator=(const CUncollectedProcess &) = delete;
    // -1 when no child could be made.
    qint64 pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

} // namespace WindowTestSupport
