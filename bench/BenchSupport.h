#pragma once
// What the benchmarks share: a private home for settings, caches and module
// folders, the median of a run's figures, and letting the event loop run.
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <algorithm>
#include <vector>

namespace Bench {

// HOME and the XDG folders in a temporary folder, never the user's: made
// before anything reads a setting.
class PrivateHome
{
public:
    PrivateHome()
    {
        if (!m_dir.isValid())
            return;
        qputenv("HOME", m_dir.path().toLocal8Bit());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QDir(m_dir.path()).filePath(QString::fromLatin1(name)).toLocal8Bit());
        // The statistics question is answered, as an installer would have asked it.
        const QString store = QDir(m_dir.path()).filePath(QStringLiteral("XDG_CONFIG_HOME/Orvane Labs/lnvo3"));
        QDir().mkpath(store);
        QFile answer(store + QStringLiteral("/Data.plist"));
        if (answer.open(QIODevice::WriteOnly))
            answer.write("[General]\nOrvaneSendStat=0\n");
    }
    bool isValid() const { return m_dir.isValid(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Runs the event loop for `ms` milliseconds.
inline void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace Bench
