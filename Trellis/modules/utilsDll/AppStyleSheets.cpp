/*
 * Gives the application object its look: joined style sheet text, window icon, font registrations
 * and a font layout strategy. setPredefinedAppStyleSheet only chooses the sheets and their order;
 * setAppStyleSheet reads and applies them. The state changed here belongs to the whole
 * application, so a second call replaces the sheet, icon or font set before.
 */
#include "AppStyleSheets.h"

#include "LanguageManager.h"
#include "Log.h"

#include <QtCore/QFile>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>

namespace ORVANE_NAMESPACE {

QStringList setAppStyleSheet(const QStringList &fileNames, QApplication *application)
{
    QStringList applied;
    ASSERT_X_RETURN_VALUE(application && !fileNames.isEmpty(), QStringLiteral("no application or no sheets"),
                          applied);
    QString text;
    // Order matters: where two rules are equally specific, the later one in the joined text wins.
    for (const QString &name : fileNames) {
        if (name.isEmpty())
            continue;
        QFile file(name);
        // A sheet that cannot be opened is skipped, which is how a language without an extra sheet
        // gets by.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray bytes = file.readAll();
        // The style sheet parser gets only the text before the first NUL: "a{}\0b{}" contributes
        // "a{}".
        const int nul = bytes.indexOf('\0');
        if (nul >= 0)
            bytes.truncate(nul);
        text += QString::fromUtf8(bytes);
        applied << name;
    }
    // Replaces the whole application sheet, even with empty text when no file could be read.
    application->setStyleSheet(text);
    return applied;
}

void setPredefinedAppStyleSheet(const QString &mainSheet, QApplication *application)
{
    const QStringList sheets = {
        mainSheet.isEmpty() ? QStringLiteral(":/qss/custom.qss") : mainSheet,
        QStringLiteral(":/qss/slider.qss"),
        QStringLiteral(":/qss/settings.qss"),
        QStringLiteral(":/qss/message_box.qss"),
        QStringLiteral(":/qss/mac.qss"),
        QStringLiteral(":/qss/extra-mac-%1.qss").arg(CLanguageManager::instance()->currentLanguageAbbrv()),
    };
    setAppStyleSheet(sheets, application);
}

bool loadAppLogoIcon()
{
    static const char *const logos[] = {
        ":/icons/app_icon/logo_16.png",  ":/icons/app_icon/logo_32.png",  ":/icons/app_icon/logo_48.png",
        ":/icons/app_icon/logo_96.png",  ":/icons/app_icon/logo_128.png", ":/icons/app_icon/logo_256.png",
        ":/icons/app_icon/logo_512.png", ":/icons/app_icon/logo_1024.png",
    };
    QIcon icon;
    for (const char *logo : logos)
        icon.addFile(QString::fromLatin1(logo), QSize(), QIcon::Normal, QIcon::Off);
    // addFile reports no failure, so the sizes the icon ends up with tell whether an image loaded.
    // The old window icon stays when there are none.
    if (icon.availableSizes(QIcon::Normal, QIcon::Off).isEmpty())
        return false;
    QApplication::setWindowIcon(icon);
    return true;
}

void loadFonts()
{
    static const char *const fonts[] = {
        ":/fonts/MavenProLight-300.otf", ":/fonts/MavenProLight-200.otf", ":/fonts/MavenPro-Medium.ttf",
        ":/fonts/OpenSans-Light.ttf",
        ":/fonts/Roboto-Bold.ttf",       ":/fonts/Roboto-Light.ttf",    ":/fonts/Roboto-Regular.ttf",
        ":/fonts/Roboto-Medium.ttf",
    };
    for (const char *font : fonts)
        QFontDatabase::addApplicationFont(QString::fromLatin1(font));
    // Families the sheets name without shipping them: the platform sheet's
    // "Lucida Grande" (a universal rule, so it reaches every widget without a
    // family of its own), the tool tips' "ArialRegular" and the crop size
    // label's "Lucida Sans Unicode".
    for (const char *family : {"Lucida Grande", "ArialRegular", "Lucida Sans Unicode"})
        QFont::insertSubstitution(QString::fromLatin1(family), QStringLiteral("RobotoRegular"));
}

void useIntegerFontMetrics()
{
    // QFont::ForceIntegerMetrics, which this build hides as deprecated; Qt 5
    // still honours it.
    constexpr QFont::StyleStrategy forceIntegerMetrics = QFont::StyleStrategy(0x0400);
    // font() returns a copy; the strategy takes effect only through setFont.
    QFont font = QApplication::font();
    font.setStyleStrategy(forceIntegerMetrics);
    QApplication::setFont(font);
}

} // namespace ORVANE_NAMESPACE
