#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// What the two installer panes need of the installer and of the machine.
// There is no installer framework here: an installer front end implements
// it, and the tests drive the panes with a fake.
class IInstallerHost
{
public:
    struct Application
    {
        bool found = false;
        bool readable = false; // its bundle (its version) could be read
        QString version;
    };
    struct RunningApplication
    {
        QString name;
        QString bundleId;
    };

    virtual ~IInstallerHost() = default;

    // Probes.
    virtual Application findApplication(const QString &bundleId) = 0;
    // The local Application Support folders; the first one holds the
    // Photoshop plug-in folders.
    virtual QStringList applicationSupportFolders() = 0;
    virtual bool isDirectory(const QString &path) = 0;
    virtual QList<RunningApplication> runningApplications() = 0;
    virtual void askToQuit(const RunningApplication &application) = 0;
    virtual bool installationSucceeded() = 0;

    // The pane bundle's text for the key, the key itself without one.
    virtual QString localized(const QString &key) = 0;

    // Dialogs and the installer's controls.
    virtual bool askYesNo(const QString &text, const QString &yes, const QString &no) = 0;
    virtual void alert(const QString &text, const QString &button) = 0;
    // The chosen folder, empty when cancelled.
    virtual QString chooseFolder(const QString &title, const QString &startFolder) = 0;
    virtual void setContinueEnabled(bool enabled) = 0;
    // Where the folder chooser of the Photoshop plug-in starts when the path
    // field is empty.
    virtual QString defaultPhotoshopPluginFolder() = 0;

    virtual void systemLog(const QString &line) = 0;

    // The setup folder is handed to the installation scripts here.
    virtual void setSetupFolder(const QString &path) = 0;
    virtual QString setupFolder() = 0;
    // Where the setup folder is made ($TMPDIR or /tmp).
    virtual QString temporaryFolder() = 0;

    // The user's preferred languages, first the preferred one, as locale
    // names ("de_DE.UTF-8", "fr").
    virtual QStringList preferredLanguages() = 0;
    // The settings store of the user who runs the pane.
    virtual QString settingsStorePath() = 0;
    virtual QString launcherPath() = 0;
    // Starts the program without waiting; on failure sets the reason.
    virtual bool launch(const QString &program, const QStringList &arguments, QString *error) = 0;
};
