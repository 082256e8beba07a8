// "Orvane Lineavo 3 Setup": the installer's panes in a window, run once
// after the files are in place. It ends by starting the launcher.

#include "LinuxInstallerHost.h"
#include "SetupWizard.h"

#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtWidgets/QApplication>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // The program's catalogues, from the utilities library's resources.
    QTranslator translator;
    if (translator.load(QLocale::system(), QStringLiteral("orvane"), QStringLiteral("_"), QStringLiteral(":/translations")))
        QCoreApplication::installTranslator(&translator);

    CLinuxInstallerHost host;
    CSetupWizard wizard(host, CSetupWizard::Mode::Installation);
    return wizard.exec() == QDialog::Accepted ? 0 : 1;
}
