#pragma once
// The process's one machine description: collect() reads it once, on the
// calling thread; later calls return at once.

#include "HardwareInfo.h"
#include "Singleton.h"

#include <QtCore/QObject>

#include <memory>

class HardwareCollector : public QObject, public Singleton<HardwareCollector>
{
    Q_OBJECT
public:
    // The first call must come after the GUI application object exists.
    static HardwareCollector &instance() { return Singleton<HardwareCollector>::instance(); }

    void collect();
    bool isFinished() const { return m_finished; }
    ComputerData computerData() const { return m_data; }

signals:
    void finished();

private:
    friend class Singleton<HardwareCollector>;
    HardwareCollector();

    std::shared_ptr<IHardwareInfo> m_reader;
    bool m_finished = false;
    ComputerData m_data;
};
