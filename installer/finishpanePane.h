#pragma once

#include "InstallerHost.h"

class QVariant;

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
    // The program's first start keeps a language stored already (chosen in
    // its preferences, or by a run in a host mode); the set-up program
    // records the desktop's in any case.
    void setKeepStoredLanguage(bool keep) { m_keepStoredLanguage = keep; }

    QString topLabel() const { return m_topLabel; }
    QString launchProgramText() const { return m_launchProgramText; }
    QString sendStatisticsText() const { return m_sendStatisticsText; }
    bool m_launchProgramCheckBox = true;
    // Consent is given by ticking the box, never by going on.
    bool m_sendStatisticsCheckBox = false;

    // "1031", "1041", "1036" or "1033" from a locale name.
    static QString languageNumber(const QString &localeName);
    // The language the pages speak on the host's desktop: languageNumber of
    // the first of the user's preferred languages that they are written in
    // (German, English, French, Japanese); English when none is.
    static QString desktopLanguageNumber(IInstallerHost &host);
    // Whether a stored "OrvaneAppLanguage" value names a language number.
    static bool isLanguageNumber(const QVariant &stored);

private:
    IInstallerHost &m_host;
    QString m_topLabel;
    QString m_launchProgramText;
    QString m_sendStatisticsText;
    bool m_keepStoredLanguage = false;
};
