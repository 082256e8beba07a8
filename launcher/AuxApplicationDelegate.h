#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// What the launcher needs of the machine: where the main program is, a
// detached start, the system log and an alert. The program uses LauncherHost;
// tests drive the delegate with a recording host.
class ILauncherHost
{
public:
    virtual ~ILauncherHost() = default;
    // The main program's executable; empty when it is not installed.
    virtual QString mainProgramPath() = 0;
    // Starts the program without waiting for it. On failure returns false and
    // sets error to a description for the user.
    virtual bool startDetached(const QString &program, const QStringList &arguments, bool hidden,
                               QString *error) = 0;
    virtual void systemLog(const QString &line) = 0;
    virtual void showAlert(const QString &informativeText) = 0;
};

// The launcher's logic: sorts its command line into options for the main
// program and image files, builds the main program's command line and starts
// it once.
class AuxApplicationDelegate
{
public:
    explicit AuxApplicationDelegate(ILauncherHost &host);

    // The arguments after the program path.
    void initDelegate(const QStringList &arguments);
    // Files handed over after start; each is taken once.
    void openFiles(const QStringList &files);

    struct Launch
    {
        QStringList arguments;
        bool hidden = false;
    };
    Launch finalLaunch() const;

    // Starts the main program; the launcher's exit status, always 0.
    int applicationDidFinishLaunching();

    QStringList m_launchArgs;
    QStringList m_fileNames;

private:
    void addFile(const QString &file);

    ILauncherHost &m_host;
};
