#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// What the Aperture edit plug-in needs of its host. Aperture's edit API, the
// workspace and the windows are not on this platform: a host front end
// implements these, and the tests drive the plug-in with fakes.

class IApertureEditManager
{
public:
    virtual ~IApertureEditManager() = default;
    virtual QStringList selectedVersionIds() = 0;
    // "kExportKeyUniqueID" of the editable version of the version (stacked
    // with its original); empty when Aperture gives none.
    virtual QString editableVersionUniqueId(const QString &versionId) = 0;
    virtual QString pathOfEditableFileForVersion(const QString &uniqueId) = 0;
    virtual void endEditSession() = 0;
    virtual void cancelEditSession() = 0;
};

class IApertureWorkspace
{
public:
    virtual ~IApertureWorkspace() = default;
    // Starts the program without waiting; the host then reports its start and
    // its end to the plug-in by process id.
    virtual bool launch(const QString &program, const QStringList &arguments, qint64 *pid, QString *error) = 0;
    virtual void bringToFront(qint64 pid) = 0;
};

class IApertureWindows
{
public:
    virtual ~IApertureWindows() = default;
    // The single window ("singleUI") or the batch window ("multipleUI").
    virtual void loadWindow(bool batch) = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual void setSingleLabel(const QString &text) = 0;
    virtual void setProgress(int minimum, int maximum, int value) = 0;
    virtual void setTopLabel(const QString &text) = 0;
    virtual void setBottomLabel(const QString &text) = 0;
    virtual void setCancelButton(const QString &text, bool enabled) = 0;
    // A one-second repeating timer calling the plug-in's timerAction.
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
    // Seconds since the epoch, for the elapsed time.
    virtual qint64 now() = 0;
    virtual void alert(const QString &message) = 0;
    virtual void systemLog(const QString &line) = 0;
};
