#pragma once

#include "AuxApplicationDelegate.h"

#include <QtCore/QCoreApplication>

class QMessageBox;

// The launcher on Linux: the main program is the executable "OrvaneLineavo3"
// beside the launcher, it is started detached (there is no hidden start: in
// the hidden case the main program shows no window of its own), the system
// log is syslog, and the alert is a Qt message box when the launcher runs a
// QApplication on a display, else a line on stderr.
class LauncherHost : public ILauncherHost
{
    // Its texts are the launcher's, translated with the delegate's.
    Q_DECLARE_TR_FUNCTIONS(AuxApplicationDelegate)

public:
    // The folder searched for the main program; by default the launcher's own.
    explicit LauncherHost(QString programFolder = QString());

    QString mainProgramPath() override;
    bool startDetached(const QString &program, const QStringList &arguments, bool hidden,
                       QString *error) override;
    void systemLog(const QString &line) override;
    void showAlert(const QString &informativeText) override;

    // The alert's box, not yet shown; the caller owns it.
    static QMessageBox *createAlert(const QString &informativeText);
    // Whether a display is named, so a QApplication is worth creating.
    static bool hasDisplay();

private:
    QString m_programFolder;
};
