#pragma once

// The program's looks: the style sheets, the embedded fonts and the window
// icon. GUI thread; they read only embedded resources or the files named.

#include "utilsDll_global.h"

#include <QtCore/QStringList>

class QApplication;

namespace ORVANE_NAMESPACE {

// Joins the readable files of `fileNames`, in order, into the application's
// one style sheet and returns the names of those that were read. A file's
// text ends at its first NUL byte.
UTILSDLL_EXPORT QStringList setAppStyleSheet(const QStringList &fileNames, QApplication *application);

// Applies the embedded sheets: `mainSheet` (":/qss/custom.qss" when empty),
// then the slider, settings, message box and platform sheets, then the
// current language's extra sheet if there is one.
UTILSDLL_EXPORT void setPredefinedAppStyleSheet(const QString &mainSheet, QApplication *application);

// Sets the application's window icon from the embedded logo images; false
// when none of them loads.
UTILSDLL_EXPORT bool loadAppLogoIcon();

// Registers the embedded fonts under the families the style sheets select,
// and stands RobotoRegular in for the families they name but we do not ship.
UTILSDLL_EXPORT void loadFonts();

// Lays the application font's text out on whole pixels, as the program runs.
UTILSDLL_EXPORT void useIntegerFontMetrics();

} // namespace ORVANE_NAMESPACE
