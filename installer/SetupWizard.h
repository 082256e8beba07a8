#pragma once

#include <QtWidgets/QWizard>

#include <memory>

class CLinuxInstallerHost;
class QLocale;

// The installer's two panes in a window of their own: the component pane,
// the installation (the sample pictures), then the last pane, which records
// the statistics consent and the language and starts the launcher. At the
// program's first start only the last pane is shown, without the launch
// choice, as the program is starting already.
class CSetupWizard : public QWizard
{
public:
    enum class Mode { Installation, FirstStart };
    enum PageId { ComponentPageId = 0, FinishPageId = 1 };

    // The host outlives the window.
    CSetupWizard(CLinuxInstallerHost &host, Mode mode, QWidget *parent = nullptr);
    ~CSetupWizard() override;

    // Installs the catalogues of the set-up program, the toolkit's and its
    // own, for the locale's languages, as children of `owner`: they go with
    // it. The main program installs its own (its interface language setting).
    static void installTranslations(const QLocale &locale, QObject *owner);

    // Closing the first start's question counts as a no: it is asked once.
    void reject() override;

private:
    class Private;
    std::unique_ptr<Private> d;
};
