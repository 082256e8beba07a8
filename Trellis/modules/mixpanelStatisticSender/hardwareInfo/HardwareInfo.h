#pragma once
// A description of the machine the program runs on: system, processor,
// memory, graphics processors and displays. Read once per process by
// HardwareCollector, written to the log as one "Hardware Info" block and
// reported in part by the usage statistics. GUI thread only.

#include <QtCore/QList>
#include <QtCore/QString>

struct HardwareDisplayInfo
{
    QString model;
    int width = 0;  // device pixels
    int height = 0; // device pixels
    float resolution = 0;   // logical dots per inch
    float pixelDensity = 0; // physical dots per inch times the pixel ratio
};

struct HardwareGPUInfo
{
    QString model;
    QString openCLVersion;
    int memory = 0;
    int perfRank = 0;
};

struct ComputerData
{
    QString platform;
    QString osVersion;
    QString architecture;
    QString language;
    QString cpuModel;
    float cpuSpeed = 0; // GHz
    int cpuCount = 0;
    int memorySize = 0; // whole GiB
    int swapSize = 0;   // whole GiB
    bool openCLAvailable = false;
    QList<HardwareGPUInfo> gpus;
    QList<HardwareDisplayInfo> displays;
};

class IHardwareInfo
{
public:
    virtual ~IHardwareInfo() = default;
    // Gathers what the reader needs, then writes the log block.
    virtual void collect() = 0;
    virtual QString platform() = 0;
    virtual QString osVersion() = 0;
    virtual QString architecture() = 0;
    virtual QString language() = 0;
    virtual QString cpuModel() = 0;
    virtual float cpuSpeed() = 0;
    virtual int cpuCount() = 0;
    virtual int memorySize() = 0;
    virtual int swapSize() = 0;
    virtual bool isOpenCLAvailable() = 0;
    virtual QList<HardwareGPUInfo> gpus() = 0;
    virtual QList<HardwareDisplayInfo> displays() = 0;

    // The "Hardware Info" block, at level D; nothing without a logger.
    void logHardwareInfo();
    // The block's text, as logHardwareInfo writes it.
    QString hardwareInfoText();
};

// Keeps the screens as the GUI library reports them at construction.
class CrossplatformHardwareInfo : public IHardwareInfo
{
public:
    CrossplatformHardwareInfo();
    virtual QList<HardwareDisplayInfo> screenDisplays() const { return m_displays; }

private:
    QList<HardwareDisplayInfo> m_displays;
};

// Reads /proc and /sys below `root` ("/" on a real machine); runs no program.
class CLinuxHardwareInfo : public CrossplatformHardwareInfo
{
public:
    explicit CLinuxHardwareInfo(const QString &root = QStringLiteral("/"));

    void collect() override;
    QString platform() override;
    QString osVersion() override;
    QString architecture() override;
    QString language() override;
    QString cpuModel() override;
    float cpuSpeed() override;
    int cpuCount() override;
    int memorySize() override;
    int swapSize() override;
    bool isOpenCLAvailable() override;
    QList<HardwareGPUInfo> gpus() override;
    QList<HardwareDisplayInfo> displays() override;

private:
    QString m_root;
    QByteArray m_cpuInfo;
    QByteArray m_memInfo;
};
