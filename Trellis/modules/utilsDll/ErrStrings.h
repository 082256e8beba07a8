#pragma once

// The texts of the fatal errors after which the application stops, prepared in
// advance in the current language, and the alerts that show them. Each text is
// kept twice: as a QString and as ready-made UTF-8 bytes, so that showing an
// alert (for instance when memory has run out) builds no string.
//
// GUI thread, also from the exception handlers of the main program.

#include "utilsDll_global.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace ORVANE_NAMESPACE {

class UTILSDLL_EXPORT CErrStrings
{
public:
    // Shows one alert and returns when it is dismissed. The default writes the
    // alert to the standard error stream and, in a graphical application on
    // its GUI thread, shows it in a plain-text box.
    using AlertPresenter = void (*)(const QByteArray &title, const QByteArray &text);
    static void setAlertPresenter(AlertPresenter presenter);

    CErrStrings();
    ~CErrStrings();
    CErrStrings(const CErrStrings &) = delete;
    CErrStrings &operator=(const CErrStrings &) = delete;

    // Reloads the texts in the current language and prepares them anew.
    void Retranslate();
    // Drops the prepared forms; the show operations then show nothing.
    void ClearData();

    void ShowSmallFreeSpaceDialog() const;
    void ShowOutOfMemoryDialog() const;
    void ShowOutOfMemoryInPhotoshopDialog() const;
    void ShowUnhandledExceptionDialog() const;

private:
    void showAlert(const QByteArray &text) const;

    QString m_errorTitle;
    QString m_smallFreeSpaceText;
    QString m_outOfMemoryText;
    QString m_outOfMemoryInPhotoshopText;
    QString m_unhandledExceptionText;
    // Prepared forms; null when absent.
    QByteArray m_cfErrorTitle;
    QByteArray m_cfSmallFreeSpaceText;
    QByteArray m_cfOutOfMemoryText;
    QByteArray m_cfOutOfMemoryInPhotoshopText;
    QByteArray m_cfUnhandledExceptionText;
};

} // namespace ORVANE_NAMESPACE
