#pragma once

#include "InstallerHost.h"

#include <QtCore/QMap>
#include <QtCore/QVector>

// One component of the list.
class OrvaneComponentInstallProp
{
public:
    OrvaneComponentInstallProp(QString id, bool checked, bool enabled, QString name)
        : m_bChecked(checked), m_bEnabled(enabled), m_name(std::move(name)), m_id(std::move(id))
    {
    }
    void setChecked(bool checked) { m_bChecked = checked; }
    bool isChecked() const { return m_bChecked; }
    bool isEnabled() const { return m_bEnabled; }
    QString name() const { return m_name; }
    QString propID() const { return m_id; }

private:
    bool m_bChecked;
    bool m_bEnabled;
    QString m_name;
    QString m_id;
};

// The component pane: detects the host applications, lets the user choose
// the components and the Photoshop plug-in folder, and writes the setup
// files "Data" and "orvane-photoshop-dest.txt" for the installation scripts
// into a private setup folder.
class OrvaneFindInstalledProgramsPane
{
public:
    explicit OrvaneFindInstalledProgramsPane(IInstallerHost &host);

    QString title() const;
    void didEnterPane();
    // Going back is always allowed; going forward checks the plug-in folder
    // and the running applications and writes the setup files. False keeps
    // the user here.
    bool shouldExitPane(bool forward);

    void browsePathButtonClicked();
    void setPathFieldText(const QString &text);
    void pathFieldValEditingEnded();
    QString pathFieldText() const { return m_pathFieldText; }
    bool pathFieldEnabled() const { return m_pathFieldEnabled; }
    QString pathLabel() const { return m_labelPath; }

    QVector<OrvaneComponentInstallProp> &components() { return m_propList; }
    // The "Data" text for the current choices.
    QString dataText() const;

    QString lightroomVersions() const { return m_lightroomInstalledVerList; }
    QString apertureVersion() const { return m_apertureInstalledVersion; }

private:
    void processInstalledComponents();
    void checkLightroom(const QString &bundleId, const QString &label);
    // Makes the plug-in folder a full path ("~" is the home folder); a
    // relative one is refused with a message.
    bool takeFullPluginFolder();
    bool closeRunningApplications();
    bool writeSetupFiles();

    IInstallerHost &m_host;
    QVector<OrvaneComponentInstallProp> m_propList;
    QString m_lightroomInstalledVerList;
    QString m_apertureInstalledVersion;
    QString m_defaultPhotoshopPluginPath;
    QString m_pathFieldText;
    bool m_pathFieldEnabled = false;
    QString m_labelPath;
    bool m_photoshopInstallationChecked = true;
    bool m_listBuilt = false;
};
