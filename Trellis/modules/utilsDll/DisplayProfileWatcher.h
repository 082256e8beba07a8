#pragma once

// Tells when the main display's colour profile changes while the program
// runs: a colour manager replaces the X11 root window's "_ICC_PROFILE"
// property. It listens on a connection of its own, so Qt's event masks stay
// as they are. Without an X display it never signals. GUI thread only.

#include "utilsDll_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>

#include <memory>

class UTILSDLL_EXPORT CDisplayProfileWatcher : public QObject
{
    Q_OBJECT
public:
    // The process's watcher, made on first use; it lives as long as the
    // application object.
    static CDisplayProfileWatcher *instance();
    ~CDisplayProfileWatcher() override;

signals:
    // The property was set, replaced by other bytes or removed
    // (MacOSGetMainDisplayColorProfile gives the new bytes).
    void displayProfileChanged();

private slots:
    void readEvents();

private:
    explicit CDisplayProfileWatcher(QObject *parent);

    struct Private;
    std::unique_ptr<Private> d;
};
