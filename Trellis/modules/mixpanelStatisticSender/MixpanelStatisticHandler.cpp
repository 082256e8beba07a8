/*
 * Builds the session-start and new-module events and passes them to one CMixpanelStatisticSender,
 * which is created when the first event is due. Both slots test the consent setting before they
 * ask for the sender, so a refusal creates none. Session values come from the application object
 * and from HardwareCollector, which the constructor fills up front. The session-start slot also
 * reports how the previous run ended, and a flag limits it to one report per handler.
 */
#include "MixpanelStatisticHandler.h"

#include "HardwareCollector.h"

#include "ApplicationTypes.h"
#include "DelayedCall.h"
#include "IApplicationInterface.h"
#include "Log.h"
#include "MacOSFunctions.h"
#include "PhotoshopClientDataStructure.h"
#include "SharedUtils.h"

#include <QtCore/QDateTime>

namespace {

// sendNewModuleInstalledStatistics() drops 0 and 3 beforehand, so from there only 1, 2 or an
// out-of-range code arrives. An out-of-range code ends in the assertion macro, with an empty text
// as the return value.
QString methodText(int method)
{
    switch (method) {
    case 0: return QStringLiteral("Unknown");
    case 1: return QStringLiteral("Auto download");
    case 2: return QStringLiteral("With ambiguity");
    case 3: return QStringLiteral("Upgrade");
    default: break;
    }
    ASSERT_X_RETURN_VALUE(false, QStringLiteral("Bug!!!"), QString());
}

// Fixed notation keeps one digit even for whole numbers: 2.345 becomes "2.3" and 16 becomes
// "16.0".
QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

} // namespace

MixpanelStatisticHandler::MixpanelStatisticHandler(QObject *parent) : QObject(parent)
{
    // Registering the type by name lets it travel as a slot argument through queued connections.
    qRegisterMetaType<DownloadedModuleData>("DownloadedModuleData");
    // Runs to its end on this thread, so the machine data is complete before the first event is
    // built.
    HardwareCollector::instance().collect();
}

MixpanelStatisticHandler::~MixpanelStatisticHandler() = default;

// The instance name is read once, when the sender is created. setApplication() therefore has to
// come before the first event, or the name stays empty for the sender's lifetime.
CMixpanelStatisticSender *MixpanelStatisticHandler::sender()
{
    if (!m_sender) {
        m_sender = new CMixpanelStatisticSender(CMixpanelStatisticSender::projectToken(),
                                                m_application ? m_application->hostDisplayName() : QString(), this);
    }
    return m_sender;
}

void MixpanelStatisticHandler::sendSessionStartedStatistics()
{
    if (!m_application || !ORVANE_NAMESPACE::isStatisticSent())
        return;
    if (!HardwareCollector::instance().isFinished()) {
        // The slot is given as a string, so renaming the method means changing this text too.
        CDelayedCall::invoke(500, this, "sendSessionStartedStatistics", true);
        return;
    }
    if (m_sessionStartedSent)
        return;
    sender()->sendEvent(QStringLiteral("Session Started"), sessionStartedProperties(), false);

    // A state left at g_appStarted counts as a hang, and g_appCrashed as a crash. With another
    // state the reason stays empty and no second event is sent.
    const QString previous = m_application->previousRunState();
    QString reason;
    if (previous == ORVANE_NAMESPACE::g_appStarted)
        reason = QStringLiteral("Hangout");
    else if (previous == ORVANE_NAMESPACE::g_appCrashed)
        reason = QStringLiteral("Crashed");
    if (!reason.isEmpty()) {
        sender()->sendEvent(QStringLiteral("Abnormal termination"),
                            {{QStringLiteral("Reason"), reason}, {QStringLiteral("Process"), QStringLiteral("Main app")}},
                            false);
    }
    // Neither event above waits for its reply, so sendEvent() runs no nested event loop that could
    // enter this slot again before the flag is set.
    m_sessionStartedSent = true;
}

void MixpanelStatisticHandler::sendNewModuleInstalledStatistics(DownloadedModuleData data)
{
    // Unknown origins and upgrades are not reported as new modules.
    if (data.method == 0 || data.method == 3)
        return;
    if (!ORVANE_NAMESPACE::isStatisticSent())
        return;
    // This event waits for its reply, so other slots may run before the call returns.
    sender()->sendEvent(QStringLiteral("New module installed"),
                        {{QStringLiteral("CAF ID"), data.cafId},
                         {QStringLiteral("Body maker"), data.bodyMaker},
                         {QStringLiteral("Body model"), data.bodyModel},
                         {QStringLiteral("Lens"), data.lens},
                         {QStringLiteral("Method"), methodText(data.method)}},
                        true);
}

// Dereferences m_application without a test and reads the collected hardware data; the caller must
// have checked both.
StatisticProperties MixpanelStatisticHandler::sessionStartedProperties() const
{
    StatisticProperties list;
    // Measured by wall clock up to this call, so time spent in delayed retries counts too. 2345 ms
    // is sent as "2.3".
    const qint64 elapsed = m_application->startTime().msecsTo(QDateTime::currentDateTime());
    list << qMakePair(QStringLiteral("Startup time"), oneDecimal(elapsed / 1000.0));

    int mode = ApplicationModeUndefined;
    try {
        mode = m_application->applicationMode();
    } catch (...) {
        // The mode is not chosen yet: reported as a direct launch.
    }
    // A host mode takes precedence over files: Lightroom started with files is still "Plugin",
    // while an undefined mode with files is "Open with".
    QString method = QStringLiteral("Direct launch");
    if (mode == Photoshop || mode == Lightroom || mode == Aperture)
        method = QStringLiteral("Plugin");
    else if (m_application->startedWithFiles())
        method = QStringLiteral("Open with");
    list << qMakePair(QStringLiteral("Method"), method);

    QString hostVersion;
    // Photoshop's version comes from the data it handed over, the other hosts' from their running
    // process. An empty result leaves the property out altogether.
    if (mode == Photoshop && m_application->photoshopData())
        hostVersion = QString::fromStdString(m_application->photoshopData()->toValue<std::string>("HostAppVersion"));
    else if (mode == Lightroom)
        hostVersion = UtilsDll::binaryFileVersionByProcessName("CFBundleVersion", "Lightroom");
    else if (mode == Aperture)
        hostVersion = UtilsDll::binaryFileVersionByProcessName("CFBundleVersion", "Aperture");
    if (!hostVersion.isEmpty())
        list << qMakePair(QStringLiteral("Host app version"), hostVersion);

    const ComputerData data = HardwareCollector::instance().computerData();
    list << qMakePair(QStringLiteral("CPU model"), data.cpuModel)
         << qMakePair(QStringLiteral("CPU speed"), oneDecimal(data.cpuSpeed))
         << qMakePair(QStringLiteral("CPU architecture"), QStringLiteral("64-bit"))
         << qMakePair(QStringLiteral("CPU count"), QString::number(data.cpuCount))
         << qMakePair(QStringLiteral("Memory size"), oneDecimal(data.memorySize))
         << qMakePair(QStringLiteral("Display count"), QString::number(data.displays.size()));
    // At most two displays are described, though "Display count" gives the full number. With
    // three, the properties run from "Display1 model" to "Display2 density".
    for (int i = 0; i < qMin(2, data.displays.size()); ++i) {
        const HardwareDisplayInfo &display = data.displays.at(i);
        const QString prefix = QStringLiteral("Display%1 ").arg(i + 1);
        list << qMakePair(prefix + QStringLiteral("model"), display.model)
             << qMakePair(prefix + QStringLiteral("width"), QString::number(display.width))
             << qMakePair(prefix + QStringLiteral("height"), QString::number(display.height))
             << qMakePair(prefix + QStringLiteral("resolution"), QString::number(display.resolution, 'g', 6))
             << qMakePair(prefix + QStringLiteral("density"), QString::number(display.pixelDensity, 'g', 6));
    }
    return list;
}
