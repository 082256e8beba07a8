/*
 * Reads the machine's description from Qt, sysconf and the text files under /proc and /sys, and
 * keeps one copy of it for the process. CLinuxHardwareInfo::collect() first loads the two /proc
 * texts, which the CPU and memory getters then parse on each call; those getters give empty or
 * zero values before that. HardwareCollector::collect() drives the reader, copies every getter's
 * result into a ComputerData and then announces it. Unreadable sources lead to empty texts, zeros
 * or empty lists, not to errors.
 */
#include "HardwareCollector.h"
#include "HardwareInfo.h"

#include "Log.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSysInfo>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <unistd.h>

namespace {

// Up to six significant digits without trailing zeros: 96 gives "96" and 2.893412 gives "2.89341".
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// A file that cannot be opened gives the same empty result as an empty file, so the parsers below
// need no separate error path.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of the first "key : value" line of a /proc text whose key is `key`.
QString firstValue(const QByteArray &text, const char *key)
{
    for (const QByteArray &line : text.split('\n')) {
        // Only the first colon separates key and value, so a value may contain more of them.
        // Trimming the key removes the tabs that /proc/cpuinfo puts before the colon.
        const int colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != key)
            continue;
        // /proc/cpuinfo repeats its block for each processor, so the result describes the first
        // one listed.
        return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    return QString();
}

// A /proc/meminfo size ("16303552 kB") in whole GiB.
int gibibytes(const QString &value)
{
    // "16303552 kB" splits into the amount and the unit. value() gives an empty string for a
    // missing part, so empty input fails the conversion below and returns 0.
    const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool ok = false;
    const qulonglong amount = parts.value(0).toULongLong(&ok);
    if (!ok)
        return 0;
    // An amount whose unit is neither kB nor MB is taken as bytes.
    qulonglong bytes = amount;
    const QString unit = parts.value(1).toLower();
    if (unit == QLatin1String("kb"))
        bytes = amount * 1024ull;
    else if (unit == QLatin1String("mb"))
        bytes = amount * 1024ull * 1024ull;
    // The shift divides by 2^30 and rounds down: 16303552 kB is about 15.5 GiB and gives 15.
    // Anything under 1 GiB gives 0.
    return static_cast<int>(bytes >> 30);
}

} // namespace

// Asks the virtual getters directly and not a stored ComputerData, so a derived class must have
// its sources loaded before this is called.
QString IHardwareInfo::hardwareInfoText()
{
    QStringList lines;
    lines << QStringLiteral("-----------Hardware Info begin--------------")
          << QStringLiteral("SYS_Platform: ") + platform()
          << QStringLiteral("SYS_Version: ") + osVersion()
          << QStringLiteral("SYS_Architecture: ") + architecture()
          << QStringLiteral("SYS_Language: ") + language()
          << QStringLiteral("SYS_CPU_Model: ") + cpuModel()
          << QStringLiteral("SYS_CPU_Speed: ") + number(cpuSpeed())
          << QStringLiteral("SYS_CPU_Count: ") + QString::number(cpuCount())
          << QStringLiteral("SYS_Memory_Size: ") + QString::number(memorySize())
          << QStringLiteral("SYS_Swap_Size: ") + QString::number(swapSize())
          << QStringLiteral("SYS_OpenCL_Available: ")
               + (isOpenCLAvailable() ? QStringLiteral("true") : QStringLiteral("false"));
    // Fetched once into a local list, because gpus() may scan the system again on each call; the
    // count and the entries then agree.
    const QList<HardwareGPUInfo> gpuList = gpus();
    lines << QStringLiteral("Number of GPUs found: ") + QString::number(gpuList.size());
    for (int k = 0; k < gpuList.size(); ++k) {
        const HardwareGPUInfo &gpu = gpuList.at(k);
        lines << QStringLiteral("GPU #%1:").arg(k + 1) << QStringLiteral("SYS_GPU_Model: ") + gpu.model
              << QStringLiteral("SYS_GPU_OpenCL_Version: ") + gpu.openCLVersion
              << QStringLiteral("SYS_GPU_Memory: ") + QString::number(gpu.memory)
              << QStringLiteral("SYS_GPU_PerfRank: ") + QString::number(gpu.perfRank);
    }
    const QList<HardwareDisplayInfo> displayList = displays();
    lines << QStringLiteral("Number of displays found: ") + QString::number(displayList.size());
    for (int k = 0; k < displayList.size(); ++k) {
        const HardwareDisplayInfo &display = displayList.at(k);
        lines << QStringLiteral("Display #%1:").arg(k + 1)
              << QStringLiteral("SYS_Display_Model: ") + display.model
              << QStringLiteral("SYS_Display_Width: ") + QString::number(display.width)
              << QStringLiteral("SYS_Display_Height: ") + QString::number(display.height)
              << QStringLiteral("SYS_Display_Resolution: ") + number(display.resolution)
              << QStringLiteral("SYS_Display_PixelDensity: ") + number(display.pixelDensity);
    }
    lines << QStringLiteral("-----------Hardware Info end--------------");
    return QStringLiteral("Hardware Info: \n") + lines.join(QLatin1Char('\n'));
}

void IHardwareInfo::logHardwareInfo()
{
    // Tested first so that the text, with all its getter calls, is not built when there is no
    // logger.
    if (!ORVANE_NAMESPACE::g_logger)
        return;
    ORVANE_NAMESPACE::logInfo(hardwareInfoText());
}

// The screens are read once, at construction, so a QGuiApplication must already exist and displays
// attached later do not appear.
CrossplatformHardwareInfo::CrossplatformHardwareInfo()
{
    for (QScreen *screen : QGuiApplication::screens()) {
        HardwareDisplayInfo display;
        const double ratio = screen->devicePixelRatio();
        display.model = screen->name();
        // Qt gives the size in device-independent pixels; the ratio turns it into physical ones.
        // 1440 x 900 at ratio 2 becomes 2880 x 1800, and a fractional product is cut off.
        display.width = static_cast<int>(screen->size().width() * ratio);
        display.height = static_cast<int>(screen->size().height() * ratio);
        // The logical DPI is stored unscaled, whereas the physical density below is multiplied by
        // the ratio to count real pixels per inch.
        display.resolution = static_cast<float>(screen->logicalDotsPerInch());
        display.pixelDensity = static_cast<float>(screen->physicalDotsPerInch() * ratio);
        m_displays.append(display);
    }
}

// The root is put in front of the /proc and /sys paths only. The OS version, architecture,
// language and processor count come from the running system whatever the root is.
CLinuxHardwareInfo::CLinuxHardwareInfo(const QString &root) : m_root(root)
{
}

void CLinuxHardwareInfo::collect()
{
    const QDir root(m_root);
    // The paths have no leading slash on purpose: QDir::filePath() returns an absolute path
    // unchanged, which would bypass m_root.
    m_cpuInfo = readAll(root.filePath(QStringLiteral("proc/cpuinfo")));
    m_memInfo = readAll(root.filePath(QStringLiteral("proc/meminfo")));
    // Comes after both reads, because the logged text is parsed from these buffers.
    logHardwareInfo();
}

QString CLinuxHardwareInfo::platform()
{
    return QStringLiteral("Linux");
}

QString CLinuxHardwareInfo::osVersion()
{
    return QSysInfo::prettyProductName();
}

QString CLinuxHardwareInfo::architecture()
{
    return QSysInfo::currentCpuArchitecture();
}

QString CLinuxHardwareInfo::language()
{
    return QLocale::system().name();
}

QString CLinuxHardwareInfo::cpuModel()
{
    return firstValue(m_cpuInfo, "model name");
}

float CLinuxHardwareInfo::cpuSpeed()
{
    // "cpu MHz" is the current clock; the statistics want GHz.
    bool ok = false;
    const double mhz = firstValue(m_cpuInfo, "cpu MHz").toDouble(&ok);
    // 2893.412 MHz gives 2.893412. A missing, unreadable or non-positive entry gives 0.
    return ok && mhz > 0 ? static_cast<float>(mhz / 1000.0) : 0.0f;
}

int CLinuxHardwareInfo::cpuCount()
{
    // Counts the logical processors online at the moment. sysconf() returns -1 on failure, which
    // becomes 0.
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 0;
}

int CLinuxHardwareInfo::memorySize()
{
    return gibibytes(firstValue(m_memInfo, "MemTotal"));
}

int CLinuxHardwareInfo::swapSize()
{
    return gibibytes(firstValue(m_memInfo, "SwapTotal"));
}

bool CLinuxHardwareInfo::isOpenCLAvailable()
{
    return false;
}

QList<HardwareGPUInfo> CLinuxHardwareInfo::gpus()
{
    // One entry per card ("card0"), not per connector ("card0-HDMI-A-1").
    QList<HardwareGPUInfo> result;
    const QDir drm(QDir(m_root).filePath(QStringLiteral("sys/class/drm")));
    const QRegularExpression card(QStringLiteral("^card\\d+$"));
    QStringList names = drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    // Sorts by the number after "card", so card2 comes before card10. Other names mostly convert
    // to 0, which does no harm because the loop below skips them.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.mid(4).toInt() < b.mid(4).toInt();
    });
    for (const QString &name : names) {
        if (!card.match(name).hasMatch())
            continue;
        const QByteArray uevent = readAll(drm.filePath(name + QStringLiteral("/device/uevent")));
        QStringList model;
        for (const QByteArray &line : uevent.split('\n')) {
            // The values are joined in file order: "DRIVER=i915" followed by "PCI_ID=8086:9A49"
            // gives "i915 8086:9A49". If neither line is found, the card's directory name serves
            // as the model.
            if (line.startsWith("DRIVER=") || line.startsWith("PCI_ID="))
                model << QString::fromUtf8(line.mid(line.indexOf('=') + 1).trimmed());
        }
        HardwareGPUInfo gpu;
        gpu.model = model.isEmpty() ? name : model.join(QLatin1Char(' '));
        result.append(gpu);
    }
    return result;
}

QList<HardwareDisplayInfo> CLinuxHardwareInfo::displays()
{
    return screenDisplays();
}

HardwareCollector::HardwareCollector() : m_reader(std::make_shared<CLinuxHardwareInfo>())
{
}

void HardwareCollector::collect()
{
    // Later calls neither read again nor emit finished() again, so a listener that connects late
    // has to ask isFinished() instead.
    if (m_finished)
        return;
    // Must precede the getters, which parse the texts loaded here.
    m_reader->collect();
    ComputerData data;
    data.platform = m_reader->platform();
    data.osVersion = m_reader->osVersion();
    data.architecture = m_reader->architecture();
    data.language = m_reader->language();
    data.cpuModel = m_reader->cpuModel();
    data.cpuSpeed = m_reader->cpuSpeed();
    data.cpuCount = m_reader->cpuCount();
    data.memorySize = m_reader->memorySize();
    data.swapSize = m_reader->swapSize();
    data.openCLAvailable = m_reader->isOpenCLAvailable();
    data.gpus = m_reader->gpus();
    data.displays = m_reader->displays();
    // The data is stored and the flag set before the signal, so a directly connected slot already
    // finds isFinished() true and computerData() complete.
    m_data = data;
    m_finished = true;
    emit finished();
}
