/*
 * Detection fills a component list the first time the pane is entered, and leaving forward turns
 * that list and the destination field into files in the setup folder. didEnterPane() has to come
 * before shouldExitPane(true): until then the list is empty, so dataText() is empty and no Data
 * file is written. The way forward has three steps, path check, running programs, files, and the
 * first to return false keeps the pane open. What is known of installed and running programs comes
 * through m_host; the files are written through SetupFolder.
 */
#include "OrvaneFindInstalledProgramsPane.h"

#include "SetupFolder.h"

#include <QtCore/QDir>

namespace {

const QString kProductName = QStringLiteral("Orvane Lineavo 3");

struct ComponentRow
{
    // Written as it stands into the Data text and matched against RunningCheck::components, so an
    // id changed here has to change in closeRunningApplications() too.
    const char *id;
    const char *nameKey;
    const char *pluginFolder; // below "<Application Support>/Adobe/Plug-Ins/"
};

// The Photoshop plug-in components, in list order.
const ComponentRow kPhotoshopRows[] = {
    {"photoshopcs3", "Photoshop CS3 plugin", "CS3"},
    {"photoshopcs4", "Photoshop CS4 plugin", "CS4"},
    {"photoshopcs5", "Photoshop CS5 plugin", "CS5"},
    {"photoshopcs6", "Photoshop CS6 plugin", "CS6"},
    {"photoshopcc", "Photoshop CC plugin", "CC"},
    {"phelements9", "Photoshop Elements 9 plugin", "Elements 9"},
    {"phelements10", "Photoshop Elements 10 plugin", "Elements 10"},
    {"phelements11", "Photoshop Elements 11 plugin", "Elements 11"},
    {"phelements12", "Photoshop Elements 12 plugin", "Elements 12"},
    {"phelements13", "Photoshop Elements 13 plugin", "Elements 13"},
    {"phelements14", "Photoshop Elements 14 plugin", "Elements 14"},
    {"phelements15", "Photoshop Elements 15 plugin", "Elements 15"},
    {"phelements16", "Photoshop Elements 2018 plugin", "Elements 16"},
};

// A running-application check: applies when one of its components is checked.
struct RunningCheck
{
    // A program matches by its name or by its bundle id; a check that leaves one of them empty
    // relies on the other alone.
    QStringList components; // empty: always applies
    QString name;
    QString bundleId;
};

} // namespace

OrvaneFindInstalledProgramsPane::OrvaneFindInstalledProgramsPane(IInstallerHost &host)
    : m_host(host)
{
}

QString OrvaneFindInstalledProgramsPane::title() const
{
    return m_host.localized(QStringLiteral("Select components to install"));
}

void OrvaneFindInstalledProgramsPane::didEnterPane()
{
    processInstalledComponents();
}

// Called once for each known bundle id, it gathers the versions found into one string, such as
// "5.7, 6.x". That string staying empty is what later marks Lightroom as absent.
void OrvaneFindInstalledProgramsPane::checkLightroom(const QString &bundleId, const QString &label)
{
    const IInstallerHost::Application app = m_host.findApplication(bundleId);
    if (!app.found)
        return;
    // An application that is found but not readable still counts, under its label: "4" becomes
    // "4.x". A readable one with an empty version is left out by the next test.
    const QString version = app.readable ? app.version : label + QStringLiteral(".x");
    if (version.isEmpty())
        return;
    if (!m_lightroomInstalledVerList.isEmpty())
        m_lightroomInstalledVerList += QStringLiteral(", ");
    m_lightroomInstalledVerList += version;
}

// Asks the host for each application, then builds m_propList from the answers. The list is built
// last because its checked and enabled flags come from the versions and the support folder found
// before.
void OrvaneFindInstalledProgramsPane::processInstalledComponents()
{
    // Coming back keeps the user's choices; detection runs once.
    if (m_listBuilt)
        return;
    m_photoshopInstallationChecked = false;
    m_labelPath = m_host.localized(QStringLiteral("Photoshop plugin destination:"));

    checkLightroom(QStringLiteral("com.adobe.lightroomCC"), QStringLiteral("CC"));
    checkLightroom(QStringLiteral("com.adobe.LightroomClassicCC7"), QStringLiteral("ClassicCC7"));
    for (int i = 3; i <= 6; ++i)
        checkLightroom(QStringLiteral("com.adobe.Lightroom%1").arg(i), QString::number(i));

    // Unlike Lightroom, Aperture gets no substitute version: when it cannot be read, the version
    // stays empty and the component is listed as absent.
    const IInstallerHost::Application aperture = m_host.findApplication(QStringLiteral("com.apple.Aperture"));
    if (aperture.found && aperture.readable)
        m_apertureInstalledVersion = aperture.version;

    QString supportFolder;
    // Only the first support folder is used. In both failing cases supportFolder stays empty, and
    // every Photoshop row then starts unchecked and disabled.
    const QStringList folders = m_host.applicationSupportFolders();
    if (folders.isEmpty()) {
        m_host.systemLog(QStringLiteral("Application support dir array cannot be extracted for photoshop plugins"));
    } else if (folders.first().isEmpty()) {
        m_host.systemLog(QStringLiteral("Application support dir cannot be defined for photoshop plugins"));
    } else {
        supportFolder = folders.first();
        m_host.systemLog(QStringLiteral("App support Dir for photoshop plugins: %1").arg(supportFolder));
    }

    m_pathFieldEnabled = true;
    // A destination set before the first entry wins: the field is locked and the host is not asked
    // for a default folder.
    if (!m_pathFieldText.isEmpty()) {
        m_pathFieldEnabled = false;
    } else {
        m_defaultPhotoshopPluginPath = m_host.defaultPhotoshopPluginFolder();
        m_host.systemLog(QStringLiteral("Default Photoshop Plugin path: %1").arg(m_defaultPhotoshopPluginPath));
    }

    const bool lightroom = !m_lightroomInstalledVerList.isEmpty();
    const bool hasAperture = !m_apertureInstalledVersion.isEmpty();
    m_propList.clear();
    // The standalone program starts checked but disabled. setChecked() does not look at the
    // enabled flag, so a caller that offers the choice has to respect it.
    m_propList.append({QStringLiteral("standalone"), true, false, m_host.localized(QStringLiteral("standalone application"))});
    m_propList.append({QStringLiteral("lightroom"), lightroom, lightroom, m_host.localized(QStringLiteral("Lightroom plugin"))});
    m_propList.append({QStringLiteral("aperture"), hasAperture, hasAperture, m_host.localized(QStringLiteral("Aperture plugin"))});
    for (const ComponentRow &row : kPhotoshopRows) {
        // Without the test for an empty support folder, the lookup would go to /Adobe/Plug-Ins/ at
        // the root of the file system.
        const bool present = !supportFolder.isEmpty()
            && m_host.isDirectory(supportFolder + QStringLiteral("/Adobe/Plug-Ins/") + QLatin1String(row.pluginFolder));
        m_propList.append({QLatin1String(row.id), present, present, m_host.localized(QLatin1String(row.nameKey))});
    }
    m_listBuilt = true;
}

// Keeps the text just as given; it is checked and expanded only when the user goes forward.
void OrvaneFindInstalledProgramsPane::setPathFieldText(const QString &text)
{
    m_pathFieldText = text;
    pathFieldValEditingEnded();
}

void OrvaneFindInstalledProgramsPane::pathFieldValEditingEnded()
{
    // The field starts empty here, which means no plug-in: emptied again it
    // is the same choice as at the start, so the way on stays open.
    m_host.setContinueEnabled(true);
}

bool OrvaneFindInstalledProgramsPane::takeFullPluginFolder()
{
    if (m_pathFieldText.isEmpty())
        return true;
    // A leading "~" is the home folder, as the command line reads it; any
    // other relative path would land in the set-up's working folder.
    QString path = m_pathFieldText;
    // Only the user's own home is expanded: "~/plug" becomes the home path plus "/plug", as mid(1)
    // keeps the slash. A form like "~name/plug" is left alone and then refused as relative.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (!QDir::isAbsolutePath(path)) {
        m_host.alert(m_host.localized(QStringLiteral("The Photoshop plugin destination must be a full folder path, "
                                                     "starting with / or ~/: %@"))
                         .replace(QStringLiteral("%@"), m_pathFieldText),
                     m_host.localized(QStringLiteral("Close")));
        return false;
    }
    // The cleaned path replaces the typed one, so writeSetupFiles() writes this form:
    // "/opt//a/../b/" becomes "/opt/b". A refused path is left in the field as typed.
    m_pathFieldText = QDir::cleanPath(path);
    return true;
}

void OrvaneFindInstalledProgramsPane::browsePathButtonClicked()
{
    const QString start = m_pathFieldText.isEmpty() ? m_defaultPhotoshopPluginPath : m_pathFieldText;
    const QString chosen = m_host.chooseFolder(m_host.localized(QStringLiteral("Select photoshop plugin destination folder")), start);
    // An empty answer or the same folder leaves the field untouched.
    if (!chosen.isEmpty() && chosen != m_pathFieldText)
        setPathFieldText(chosen);
}

// Each component gives one line in list order, its id followed by "c" when checked or "n" when
// not, as in "standalone c". A checked Aperture with version 3.6 is followed by the line
// ORVANEAPERTUREINSTALLEDVERSION "3.6".
QString OrvaneFindInstalledProgramsPane::dataText() const
{
    QString text;
    for (const OrvaneComponentInstallProp &prop : m_propList) {
        if (!prop.isChecked()) {
            text += QStringLiteral("%1 n\n").arg(prop.propID());
            continue;
        }
        text += QStringLiteral("%1 c\n").arg(prop.propID());
        if (prop.propID() == QLatin1String("lightroom") && !m_lightroomInstalledVerList.isEmpty())
            text += QStringLiteral(" \"%1\"\n").arg(m_lightroomInstalledVerList);
        else if (prop.propID() == QLatin1String("aperture") && !m_apertureInstalledVersion.isEmpty())
            text += QStringLiteral("ORVANEAPERTUREINSTALLEDVERSION \"%1\"\n").arg(m_apertureInstalledVersion);
    }
    return text;
}

// True only when no running program matches a check that applies. It stops at the first match, so
// two open programs take two attempts to go forward.
bool OrvaneFindInstalledProgramsPane::closeRunningApplications()
{
    QStringList checked;
    for (const OrvaneComponentInstallProp &prop : m_propList) {
        if (prop.isChecked())
            checked << prop.propID();
    }
    QStringList elements;
    for (int i = 9; i <= 16; ++i)
        elements << QStringLiteral("phelements%1").arg(i);
    // Names are compared whole, apart from case: the "Photoshop" check does not match a program
    // called "Photoshop CC", which has its own entry. Elements is recognised by its bundle id
    // alone.
    const QList<RunningCheck> checks = {
        {{QStringLiteral("lightroom")}, QStringLiteral("Lightroom"), QString()},
        {{QStringLiteral("aperture")}, QStringLiteral("Aperture"), QString()},
        {{QStringLiteral("photoshopcs3"), QStringLiteral("photoshopcs4"), QStringLiteral("photoshopcs5"),
          QStringLiteral("photoshopcs6")}, QStringLiteral("Photoshop"), QString()},
        {{QStringLiteral("photoshopcc")}, QStringLiteral("Photoshop CC"), QString()},
        {elements, QString(), QStringLiteral("com.adobe.PhotoshopElements")},
        {{}, kProductName, QStringLiteral("com.orvane.lnvo3.standalone")},
    };
    const QList<IInstallerHost::RunningApplication> running = m_host.runningApplications();
    for (const RunningCheck &check : checks) {
        bool applies = check.components.isEmpty();
        for (const QString &id : check.components)
            applies = applies || checked.contains(id);
        if (!applies)
            continue;
        for (const IInstallerHost::RunningApplication &app : running) {
            // A process without a name is passed over even if its id would match, since the
            // question below has to name it.
            if (app.name.isEmpty())
                continue;
            const bool byName = !check.name.isEmpty() && app.name.compare(check.name, Qt::CaseInsensitive) == 0;
            // Processes here mostly have no identifier: an empty one matches nothing.
            const bool byId = !check.bundleId.isEmpty()
                && app.bundleId.compare(check.bundleId, Qt::CaseInsensitive) == 0;
            if (!byName && !byId)
                continue;
            const QString text = m_host.localized(QStringLiteral("You need to close %@ to continue"))
                                     .replace(QStringLiteral("%@"), app.name);
            if (m_host.askYesNo(text, m_host.localized(QStringLiteral("Yes")), m_host.localized(QStringLiteral("No"))))
                m_host.askToQuit(app);
            // False even after askToQuit(): the next attempt reads a new list of running programs
            // and so finds out whether this one has really ended.
            return false;
        }
    }
    return true;
}

// Only a failed write of Data keeps the user in the pane. A setup folder that cannot be made, or a
// destination file that cannot be written, is logged and the way forward stays open.
bool OrvaneFindInstalledProgramsPane::writeSetupFiles()
{
    const QString text = dataText();
    // A fresh private folder each time; the scripts learn it from the host.
    QString folder = m_host.setupFolder();
    // The folder of an earlier pass is used again while it still passes the privacy test, and its
    // files are replaced; otherwise a new one is made and handed to the host.
    if (folder.isEmpty() || !SetupFolder::isPrivateFolder(folder)) {
        folder = SetupFolder::create(m_host.temporaryFolder());
        if (folder.isEmpty()) {
            m_host.systemLog(QStringLiteral("Setup folder cannot be created in %1").arg(m_host.temporaryFolder()));
            return true;
        }
        m_host.setSetupFolder(folder);
    }
    const QString dataPath = folder + QStringLiteral("/Data");
    if (!text.isEmpty() && !SetupFolder::writePrivateFile(dataPath, text.toUtf8())) {
        m_host.systemLog(QStringLiteral("Error writing checked prop list to file: %1").arg(dataPath));
        m_host.alert(m_host.localized(QStringLiteral("Failed to install. Please delete the following directory: %@"))
                         .replace(QStringLiteral("%@"), folder),
                     m_host.localized(QStringLiteral("Close")));
        return false;
    }
    const QString destPath = folder + QStringLiteral("/orvane-photoshop-dest.txt");
    if (m_pathFieldText.isEmpty())
        m_host.systemLog(QStringLiteral("photoshop Plugin Dest File didn't write!"));
    else if (!SetupFolder::writePrivateFile(destPath, m_pathFieldText.toUtf8()))
        m_host.systemLog(QStringLiteral("Photoshop plugin dest path cannot be written to file %1").arg(destPath));
    return true;
}

bool OrvaneFindInstalledProgramsPane::shouldExitPane(bool forward)
{
    if (!forward)
        return true;
    // The path is checked first, so no program is asked to quit for a destination that is then
    // refused.
    if (!takeFullPluginFolder() || !closeRunningApplications())
        return false;
    return writeSetupFiles();
}
