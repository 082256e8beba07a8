#pragma once

#include "InstallerHost.h"

// The last pane: removes the setup folder, records the statistics consent
// and the interface language in the user's settings store, and starts the
// launcher when the user goes on.
class finishpanePane
{
public:
    explicit finishpanePane(IInstallerHost &host);

    QString title() const;
    // False when the installer should go on to the next pane at once (the
    // installation did not succeed).
    bool didEnterPane();
    void didExitPane(bool forward);
    void writeSendDataProperty(const QString &value);

    QString topLabel() const { return m_topLabel; }
    QString launchProgramText() const { return m_launchProgramText; }
    QString sendStatisticsText() const { return m_sendStatisticsText; }
    bool m_launchProgramCheckBox = true;
    // Consent is given by ticking the box, never by going on.
    bool m_sendStatisticsCheckBox = false;

    // "1031", "1041", "1036" or "1033" from a locale name.
    static QString languageNumber(const QString &localeName);

private:
    IInstallerHost &m_host;
    QString m_topLabel;
    QString m_launchProgramText;
    QString m_sendStatisticsText;
};
