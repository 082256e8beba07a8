// "Orvane Lineavo 3 Setup": the installer's panes in a window, run once
// after the files are in place. It ends by starting the launcher.

#include "LinuxInstallerHost.h"
#include "SetupWizard.h"

#include <QtCore/QLocale>
#include <QtWidgets/QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // The catalogues come from the utilities library's resources.
    CSetupWizard::installTranslations(QLocale::system(), &application);

    CLinuxInstallerHost host;
    CSetupWizard wizard(host, CSetupWizard::Mode::Installation);
    return wizard.exec() == QDialog::Accepted ? 0 : 1;
}
