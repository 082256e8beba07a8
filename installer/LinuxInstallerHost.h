#pragma once

#include "InstallerHost.h"

#include <functional>

#include <sys/types.h>

class QWidget;

// The panes' installer and machine on Linux. The installed tree is the one
// the set-up program runs from: bin/ holds the programs and the launcher,
// share/lnvo3/samples/ the sample pictures. No host application of the
// photo editors runs here; the plug-in folders are looked for under the XDG
// data folders. The "installation" this host performs is the copy of the
// sample pictures into the folder the file browser opens first.
class CLinuxInstallerHost : public IInstallerHost
{
public:
    // `programFolder`: where the launcher lies; by default the running
    // executable's folder.
    explicit CLinuxInstallerHost(QString programFolder = QString());

    // The parent of the host's dialogs; not owned.
    void setDialogParent(QWidget *parent) { m_dialogParent = parent; }
    // Called when a pane enables or disables the way forward.
    void setContinueHandler(std::function<void(bool)> handler) { m_continueHandler = std::move(handler); }

    QString bundledSamplesFolder() const;
    QString samplesFolder() const;
    // Copies the bundled sample pictures that are not yet in the samples
    // folder; a file already there is kept as it is. True when every bundled
    // file is there afterwards. `error` gets the reason of a failure.
    bool installSamples(QString *error);
    // The Photoshop connector library of this installation, lib/ beside bin/.
    QString photoshopPluginLibrary() const;
    // Puts the connector into `folder` (made when missing), replacing an
    // earlier one there, as a link to this installation's library: the
    // connector finds the program from its own real place. `installed` gets
    // the plug-in's path, `error` the reason of a failure.
    bool installPhotoshopPlugin(const QString &folder, QString *installed, QString *error);
    // Counts as the installation's outcome (installationSucceeded()).
    void setInstallationSucceeded(bool succeeded) { m_installed = succeeded; }

    Application findApplication(const QString &bundleId) override;
    QStringList applicationSupportFolders() override;
    bool isDirectory(const QString &path) override;
    QList<RunningApplication> runningApplications() override;
    // Asks the program to quit as a logout does (SIGTERM), then waits for it
    // to end. When it says that it stays (its user kept it), or the user
    // stops waiting, which withdraws the request, the set-up cannot go on,
    // and says so.
    void askToQuit(const RunningApplication &application) override;
    bool installationSucceeded() override { return m_installed; }
    QString localized(const QString &key) override;
    bool askYesNo(const QString &text, const QString &yes, const QString &no) override;
    void alert(const QString &text, const QString &button) override;
    QString chooseFolder(const QString &title, const QString &startFolder) override;
    void setContinueEnabled(bool enabled) override;
    QString defaultPhotoshopPluginFolder() override;
    void systemLog(const QString &line) override;
    void setSetupFolder(const QString &path) override { m_setupFolder = path; }
    QString setupFolder() override { return m_setupFolder; }
    QString temporaryFolder() override;
    QStringList preferredLanguages() override;
    QString settingsStorePath() override;
    QString launcherPath() override;
    bool launch(const QString &program, const QStringList &arguments, QString *error) override;

private:
    // Waits, showing why, until every process has `settled` (ended, or said
    // that it stays); true when all have ended. False when one stays, or the
    // user stopped waiting first.
    bool waitForEnd(const QList<pid_t> &processes, const QString &name, const std::function<bool(pid_t)> &settled);

    QString m_programFolder;
    QString m_setupFolder;
    QWidget *m_dialogParent = nullptr;
    std::function<void(bool)> m_continueHandler;
    bool m_installed = false;
};
