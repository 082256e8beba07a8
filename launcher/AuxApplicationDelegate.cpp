/*
 * Turns the launcher's own command line into the one the main program is started with.
 * initDelegate splits the arguments into options and files, openFiles can add further files, and
 * finalLaunch combines both lists without changing them. applicationDidFinishLaunching passes the
 * result to the host, so files have to be added before it is called. Finding, starting, logging
 * and alerting all go through ILauncherHost.
 */
#include "AuxApplicationDelegate.h"

#include <QtCore/QCoreApplication>

namespace {

const QString kProcessImage = QStringLiteral("--process-image");
const QString kPluginName = QStringLiteral("--plugin-name");
const QString kStartStandalone = QStringLiteral("--start-standalone");
const char kBundleId[] = "com.orvane.lnvo3.standalone";

// Options of the main program whose value may follow as the next argument.
bool takesSeparateValue(const QString &argument)
{
    return argument == kPluginName || argument == QLatin1String("--exit-code-file")
        || argument == QLatin1String("--session");
}

bool isOption(const QStringList &arguments, const QString &option)
{
    // Both spellings match, "--plugin-name" alone and "--plugin-name=aperture"; requiring the '='
    // keeps out a longer option that merely begins the same way.
    for (const QString &a : arguments) {
        if (a == option || a.startsWith(option + QLatin1Char('=')))
            return true;
    }
    return false;
}

} // namespace

AuxApplicationDelegate::AuxApplicationDelegate(ILauncherHost &host)
    : m_host(host)
{
}

void AuxApplicationDelegate::addFile(const QString &file)
{
    if (!file.isEmpty() && !m_fileNames.contains(file))
        m_fileNames.append(file);
}

void AuxApplicationDelegate::initDelegate(const QStringList &arguments)
{
    // A value right after an option belongs to it; after "--process-image"
    // it is a file. Every other bare argument is a file, so no image the
    // caller sent is dropped or passed on as an unknown option.
    enum class Next { Any, File, OptionValue };
    Next next = Next::Any;
    for (const QString &argument : arguments) {
        // Skipped before the state is looked at, so an empty argument does not use up a pending
        // file or value.
        if (argument.isEmpty())
            continue;
        if (next == Next::File) {
            next = Next::Any;
            addFile(argument);
            continue;
        }
        // Tested before the leading dash is, so in "--session -7" the "-7" stays with its option.
        if (next == Next::OptionValue) {
            next = Next::Any;
            m_launchArgs.append(argument);
            continue;
        }
        if (!argument.startsWith(QLatin1Char('-'))) {
            addFile(argument);
        } else if (argument == kProcessImage) {
            next = Next::File;
        } else if (argument.startsWith(kProcessImage + QLatin1Char('='))) {
            addFile(argument.mid(kProcessImage.size() + 1));
        } else {
            m_launchArgs.append(argument);
            if (takesSeparateValue(argument))
                next = Next::OptionValue;
        }
    }
}

void AuxApplicationDelegate::openFiles(const QStringList &files)
{
    for (const QString &file : files)
        addFile(file);
}

AuxApplicationDelegate::Launch AuxApplicationDelegate::finalLaunch() const
{
    Launch launch;
    launch.arguments = m_launchArgs;
    // Without files, --start-standalone yields an empty, visible command line; otherwise the
    // collected options are replaced by the terminate request and the start is marked hidden.
    if (m_fileNames.isEmpty()) {
        if (m_launchArgs.contains(kStartStandalone))
            return {};
        launch.arguments = QStringList{QStringLiteral("--terminate-app=true")};
        launch.hidden = true;
    }
    if (!isOption(launch.arguments, kPluginName))
        launch.arguments << kPluginName << QStringLiteral("lightroom");
    // Only a lone file is announced: "a" becomes "--process-image a", while "a" and "b" follow as
    // bare arguments.
    if (m_fileNames.size() == 1)
        launch.arguments << kProcessImage;
    launch.arguments << m_fileNames;
    return launch;
}

int AuxApplicationDelegate::applicationDidFinishLaunching()
{
    const Launch launch = finalLaunch();
    const QString program = m_host.mainProgramPath();
    QString error;
    // Only a program that is not found is logged. A failed start leaves its text in error, and
    // both cases meet at the alert.
    if (program.isEmpty()) {
        m_host.systemLog(QStringLiteral("Error looking for appp bundle with ID: %1").arg(QLatin1String(kBundleId)));
        error = QCoreApplication::translate("AuxApplicationDelegate", "Orvane Lineavo 3 is not installed.");
    } else if (m_host.startDetached(program, launch.arguments, launch.hidden, &error)) {
        return 0;
    }
    m_host.showAlert(error);
    return 0;
}
