#pragma once
// The application as the other subsystems see it; obtained with
// applicationInterface() (a checked cast of the Qt application instance).
#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QObject>
#include <QtCore/QString>

class IProcessEngine;
namespace ORVANE_NAMESPACE {
class PhotoshopClientDataStructure;
}
class QMainWindow;

class IApplicationInterface
{
public:
    virtual ~IApplicationInterface() = default;
    // 1-4; throws a text exception while the mode is not chosen yet.
    virtual int applicationMode() const = 0;
    // Created on first use; owned by the application.
    virtual IProcessEngine *processEngine() = 0;
    virtual QMainWindow *mainWindow() const = 0;
    virtual bool isMainWindowActive() const = 0;
    virtual QByteArray saveApplicationState() = 0;
    virtual void restoreApplicationState(const QByteArray &state) = 0;
    virtual QString hostDisplayName() const = 0;
    // The Photoshop exchange record; never null, lives as long as the application.
    virtual ORVANE_NAMESPACE::PhotoshopClientDataStructure *photoshopData() = 0;
    virtual QDateTime startTime() const = 0;
    virtual bool startedWithFiles() const = 0;
    virtual QString previousRunState() const = 0;
};

#define IApplicationInterface_iid "B6CAD2F1-BB2C-4404-A77F-C49D43CE45DA"
Q_DECLARE_INTERFACE(IApplicationInterface, IApplicationInterface_iid)

// The interface of the running application, or null outside the main program.
IApplicationInterface *applicationInterface();
