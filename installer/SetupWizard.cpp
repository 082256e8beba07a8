/*
 * Shows the set-up steps as wizard pages and runs the installation between them. Both pages own a
 * pane object that holds the logic, and copy texts and ticks between it and their widgets. Leaving
 * the component page installs the sample pictures and, if a folder was named, the plug-in; the
 * outcome goes into one InstallationResult that both pages refer to, and to the host. This must be
 * done before the finish page is entered, because its pane asks the host whether the installation
 * succeeded. At first start the finish page stands alone and installs the samples itself.
 */
#include "SetupWizard.h"

#include "LinuxInstallerHost.h"
#include "OrvaneFindInstalledProgramsPane.h"
#include "finishpanePane.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWizardPage>

namespace {

// Made for texts that can hold long paths or error messages: they wrap instead of widening the
// window.
QLabel *wrappingLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

// What the installation step left for the last pane to tell.
struct InstallationResult
{
    bool samplesInstalled = false;
    // Filled through a pointer by installSamples and shown only when samplesInstalled is false.
    QString samplesError;
    // Only when the user named a folder for the Photoshop plug-in.
    bool pluginChosen = false;
    // Has a meaning only when pluginChosen is true; otherwise the last page hides the plug-in
    // line.
    bool pluginInstalled = false;
    QString pluginPath;
    QString pluginError;
};

// The list rows stand in the order of the pane's components, so a row number doubles as the index
// into components().
class CComponentPage : public QWizardPage
{
    Q_DECLARE_TR_FUNCTIONS(CComponentPage)

public:
    CComponentPage(CLinuxInstallerHost &host, InstallationResult &result)
        : m_host(host), m_pane(host), m_result(result)
    {
        auto *layout = new QVBoxLayout(this);
        m_list = new QListWidget(this);
        m_list->setObjectName(QStringLiteral("componentList"));
        m_list->setSelectionMode(QAbstractItemView::NoSelection);
        layout->addWidget(m_list);
        m_nothingFound = wrappingLabel(QStringLiteral("nothingFoundLabel"), this);
        m_nothingFound->setText(tr("No photo editor and no Photoshop plug-in folder were found on this machine: "
                                   "the standalone application is installed on its own."));
        layout->addWidget(m_nothingFound);
        m_pathLabel = new QLabel(this);
        layout->addWidget(m_pathLabel);
        auto *row = new QHBoxLayout;
        m_pathField = new QLineEdit(this);
        m_pathField->setObjectName(QStringLiteral("pathField"));
        m_pathLabel->setBuddy(m_pathField);
        m_browse = new QPushButton(tr("Browse..."), this);
        m_browse->setObjectName(QStringLiteral("browseButton"));
        row->addWidget(m_pathField, 1);
        row->addWidget(m_browse);
        layout->addLayout(row);
        // The installation runs when the user goes on: no way back after it.
        setCommitPage(true);
        setButtonText(QWizard::CommitButton, tr("Install"));

        // The pane reports through the host whether the user may go on. completeChanged makes the
        // wizard ask isComplete() again and update its button.
        m_host.setContinueHandler([this](bool enabled) {
            m_continue = enabled;
            emit completeChanged();
        });
        // textEdited comes from the user's typing only, so the setText calls of this page do not
        // send the text back to the pane.
        connect(m_pathField, &QLineEdit::textEdited, this, [this](const QString &text) { m_pane.setPathFieldText(text); });
        connect(m_browse, &QPushButton::clicked, this, [this]() {
            m_pane.browsePathButtonClicked();
            m_pathField->setText(m_pane.pathFieldText());
        });
        connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
            const int row = m_list->row(item);
            if (row >= 0 && row < m_pane.components().size())
                m_pane.components()[row].setChecked(item->checkState() == Qt::Checked);
        });
    }

    // didEnterPane goes first, as the title, the rows and the path field are then read from the
    // pane.
    void initializePage() override
    {
        m_pane.didEnterPane();
        setTitle(m_pane.title());
        // Without the blocker, each check state set below would emit itemChanged, and its handler
        // would write into the components this loop is reading.
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        bool anyFound = false;
        for (const OrvaneComponentInstallProp &prop : m_pane.components()) {
            auto *item = new QListWidgetItem(prop.name(), m_list);
            item->setData(Qt::UserRole, prop.propID());
            item->setCheckState(prop.isChecked() ? Qt::Checked : Qt::Unchecked);
            // A component that is not enabled still shows its tick, but the user cannot change it.
            Qt::ItemFlags flags = Qt::ItemIsUserCheckable;
            if (prop.isEnabled())
                flags |= Qt::ItemIsEnabled;
            item->setFlags(flags);
            // The standalone application is the product itself and does not count as a find: when
            // it is the only enabled row, anyFound stays false and the notice shows.
            anyFound = anyFound || (prop.isEnabled() && prop.propID() != QLatin1String("standalone"));
        }
        m_nothingFound->setVisible(!anyFound);
        m_pathLabel->setText(m_pane.pathLabel());
        m_pathField->setText(m_pane.pathFieldText());
        m_pathField->setEnabled(m_pane.pathFieldEnabled());
        m_browse->setEnabled(m_pane.pathFieldEnabled());
    }

    bool isComplete() const override { return m_continue; }

    // Returning false keeps the user here with nothing installed. Once the pane lets go, the page
    // is left even if an installation fails, and the last page tells what went wrong.
    bool validatePage() override
    {
        if (!m_pane.shouldExitPane(true))
            return false;
        m_result.samplesInstalled = m_host.installSamples(&m_result.samplesError);
        const QString pluginFolder = m_pane.pathFieldText();
        m_result.pluginChosen = !pluginFolder.isEmpty();
        if (m_result.pluginChosen)
            m_result.pluginInstalled =
                m_host.installPhotoshopPlugin(pluginFolder, &m_result.pluginPath, &m_result.pluginError);
        // An empty path field does not count against success. Samples installed and no folder
        // named gives true; samples installed but a chosen plug-in that failed gives false.
        m_host.setInstallationSucceeded(m_result.samplesInstalled
                                        && (!m_result.pluginChosen || m_result.pluginInstalled));
        return true;
    }

private:
    CLinuxInstallerHost &m_host;
    OrvaneFindInstalledProgramsPane m_pane;
    InstallationResult &m_result;
    QListWidget *m_list = nullptr;
    QLabel *m_nothingFound = nullptr;
    QLabel *m_pathLabel = nullptr;
    QLineEdit *m_pathField = nullptr;
    QPushButton *m_browse = nullptr;
    // The installer's Continue starts enabled; the path field's edits decide after.
    bool m_continue = true;
};

class CFinishPage : public QWizardPage
{
    Q_DECLARE_TR_FUNCTIONS(CFinishPage)

public:
    CFinishPage(CLinuxInstallerHost &host, CSetupWizard::Mode mode, InstallationResult &result)
        : m_host(host), m_pane(host), m_mode(mode), m_result(result)
    {
        auto *layout = new QVBoxLayout(this);
        m_topLabel = wrappingLabel(QStringLiteral("topLabel"), this);
        layout->addWidget(m_topLabel);
        m_samplesLabel = wrappingLabel(QStringLiteral("samplesLabel"), this);
        layout->addWidget(m_samplesLabel);
        m_pluginLabel = wrappingLabel(QStringLiteral("pluginLabel"), this);
        layout->addWidget(m_pluginLabel);
        layout->addSpacing(12);
        m_launch = new QCheckBox(this);
        m_launch->setObjectName(QStringLiteral("launchCheckBox"));
        layout->addWidget(m_launch);
        m_statistics = new QCheckBox(this);
        m_statistics->setObjectName(QStringLiteral("statisticsCheckBox"));
        layout->addWidget(m_statistics);
        layout->addStretch(1);
        m_launch->setVisible(m_mode == CSetupWizard::Mode::Installation);
        // The first start must not replace a language the user has already chosen; the set-up
        // program records the desktop's language each time.
        m_pane.setKeepStoredLanguage(m_mode == CSetupWizard::Mode::FirstStart);
    }

    void initializePage() override
    {
        if (m_mode == CSetupWizard::Mode::FirstStart) {
            // The program runs, so it is installed; the pictures are a bonus.
            m_result.samplesInstalled = m_host.installSamples(&m_result.samplesError);
            m_host.setInstallationSucceeded(true);
        }
        // This also removes the setup folder. False means the installation failed: the pane then
        // has no texts to offer, so both check boxes are hidden and only the results are told.
        m_entered = m_pane.didEnterPane();
        setTitle(m_pane.title());
        if (!m_entered) {
            m_topLabel->setText(tr("The installation did not succeed."));
        } else {
            m_topLabel->setText(m_pane.topLabel());
            m_launch->setText(m_pane.launchProgramText());
            // The boxes start from the pane's own defaults: launch ticked, consent not ticked.
            m_launch->setChecked(m_pane.m_launchProgramCheckBox);
            m_statistics->setText(m_pane.sendStatisticsText());
            m_statistics->setChecked(m_pane.m_sendStatisticsCheckBox);
        }
        m_launch->setVisible(m_entered && m_mode == CSetupWizard::Mode::Installation);
        m_statistics->setVisible(m_entered);
        m_samplesLabel->setText(m_result.samplesInstalled
                                    ? tr("The sample pictures are in %1.")
                                          .arg(QDir::toNativeSeparators(QDir::cleanPath(m_host.samplesFolder())))
                                    : tr("The sample pictures could not be installed: %1").arg(m_result.samplesError));
        // Stays hidden at first start, where no component page ran and pluginChosen kept its
        // initial false.
        m_pluginLabel->setVisible(m_result.pluginChosen);
        if (m_result.pluginChosen)
            m_pluginLabel->setText(m_result.pluginInstalled
                                       ? tr("The Photoshop plug-in is in %1.").arg(QDir::toNativeSeparators(m_result.pluginPath))
                                       : tr("The Photoshop plug-in could not be installed: %1").arg(m_result.pluginError));
    }

    bool validatePage() override
    {
        // The ticks go back to the pane before didExitPane, which reads them. After a failed
        // installation the hidden launch box was never ticked, so the launcher gets the argument
        // to terminate.
        m_pane.m_launchProgramCheckBox = m_launch->isChecked();
        m_pane.m_sendStatisticsCheckBox = m_statistics->isChecked();
        // At first start the program is running already, so only the answer is stored and no
        // launcher is started.
        if (m_mode == CSetupWizard::Mode::FirstStart)
            recordConsent(m_statistics->isChecked());
        else
            m_pane.didExitPane(true);
        return true;
    }

    // Public because CSetupWizard::reject() also calls it, to store a no.
    void recordConsent(bool agreed) { m_pane.writeSendDataProperty(agreed ? QStringLiteral("1") : QStringLiteral("0")); }

private:
    CLinuxInstallerHost &m_host;
    finishpanePane m_pane;
    CSetupWizard::Mode m_mode;
    InstallationResult &m_result;
    QLabel *m_topLabel = nullptr;
    QLabel *m_samplesLabel = nullptr;
    QLabel *m_pluginLabel = nullptr;
    QCheckBox *m_launch = nullptr;
    QCheckBox *m_statistics = nullptr;
    bool m_entered = false;
};

} // namespace

// Both pages keep a reference to `result`, so this object is made before them.
class CSetupWizard::Private
{
public:
    Mode mode;
    InstallationResult result;
    CFinishPage *finish = nullptr;
    // Set once an answer is accepted or a no is recorded, so that a later reject() does not write
    // over it.
    bool answered = false;
};

CSetupWizard::CSetupWizard(CLinuxInstallerHost &host, Mode mode, QWidget *parent)
    : QWizard(parent), d(std::make_unique<Private>())
{
    d->mode = mode;
    host.setDialogParent(this);
    // The pane writes the consent only after a successful installation, so this must be set for
    // the answer to be stored at all.
    if (mode == Mode::FirstStart)
        host.setInstallationSucceeded(true);
    setObjectName(QStringLiteral("setupWizard"));
    setWindowTitle(QCoreApplication::translate("CSetupWizard", "Orvane Lineavo 3 Setup"));
    setOption(QWizard::NoBackButtonOnLastPage);
    // The wizard starts at the lowest page id: 0, the component page, in an installation; 1, the
    // finish page, at first start.
    if (mode == Mode::Installation)
        setPage(ComponentPageId, new CComponentPage(host, d->result));
    d->finish = new CFinishPage(host, mode, d->result);
    setPage(FinishPageId, d->finish);
    setMinimumSize(600, 420);
    connect(this, &QWizard::accepted, this, [this]() { d->answered = true; });
}

// Defined here, where Private is a complete type, as unique_ptr needs. `d` goes before the base
// class deletes the pages, so their destructors must not use `result`.
CSetupWizard::~CSetupWizard() = default;

void CSetupWizard::installTranslations(const QLocale &locale, QObject *owner)
{
    // Qt asks the translator installed last first: the program's catalogue
    // goes after the toolkit's, so that its entries mend the toolkit's.
    for (const char *catalogue : {"qt", "orvane"}) {
        auto *translator = new QTranslator(owner);
        // For a German locale this looks for names such as "orvane_de". A language without a
        // catalogue is no error: the translator is dropped and the source texts remain.
        if (translator->load(locale, QLatin1String(catalogue), QStringLiteral("_"), QStringLiteral(":/translations")))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}

// Escape, Cancel and closing the window end up here. Cancelling an installation records no answer;
// only the first start's question does.
void CSetupWizard::reject()
{
    if (d->mode == Mode::FirstStart && !d->answered) {
        d->answered = true;
        d->finish->recordConsent(false);
    }
    QWizard::reject();
}
