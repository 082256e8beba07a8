#pragma once

// Times the named user actions of scripted runs, each from its start until the
// process engine's processing has settled (finished, then quiet for a while),
// and writes them as the XML performance report. GUI thread only: the
// engine's signals, the timer and the script calls all arrive there.
//
// Scripts reach it under the name "performanceLogger"; they may only name a
// plain file, which goes to the report folder set by the application.

#include <QtCore/QObject>
#include <QtCore/QSharedPointer>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <memory>

namespace ORVANE_NAMESPACE {

class CPerformanceLogger : public QObject
{
    Q_OBJECT
public:
    // Quiet time after the last finish that completes an action.
    static constexpr int kQuietIntervalMs = 3000;

    // The program uses the shared instance(); separate loggers are for tests.
    explicit CPerformanceLogger(int quietIntervalMs = kQuietIntervalMs);
    ~CPerformanceLogger() override;

    // The process-wide logger, made on the first call.
    static QSharedPointer<CPerformanceLogger> instance();

    // The opened picture as the entries show it; -1 x -1 and empty until set.
    void setPicture(const QSize &size, const QString &name);
    QSize pictureSize() const;

    // Where saveReport and saveTaskActivity write (the scripted run's report
    // folder). Not reachable from scripts. Until it is set, nothing is written.
    void setReportFolder(const QString &folder);

    // Called by scripts. The file name must be a plain name in the report
    // folder (no "/" and no ".."); the file is replaced only once the new one
    // is completely written. True when it was written.
    Q_INVOKABLE bool saveTaskActivity(const QString &fileName);
    Q_INVOKABLE void startUserAction(const QString &action);
    Q_INVOKABLE void addUserAction(const QString &action, int time);
    Q_INVOKABLE bool saveReport(const QString &fileName);

public slots:
    void onProcessingStarted();
    void onProcessingFiniched();

private slots:
    void onActionTimer();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace ORVANE_NAMESPACE
