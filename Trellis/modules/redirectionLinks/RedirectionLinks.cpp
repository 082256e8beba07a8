/*
 * Builds the web address for a link type by joining a configurable scheme and host, a redirect
 * path and a key. The host is read from the preferences on each call, and an unreadable setting
 * ends the call with an empty string before any path is built. Two helpers without state supply
 * the region segment and the final key.
 */
#include "RedirectionLinks.h"

#include "Log.h"
#include "ServiceHost.h"

#include <QtCore/QLocale>
#include <QtCore/QStringList>

namespace ORVANE_NAMESPACE {

namespace {

// HTTPS unless the setting names another scheme: the links are opened in the
// user's browser.
const char s_baseHostKey[] = "Web/BaseHost";
const char s_defaultBaseHost[] = "www.orvanelabs.com";
// %1 is the region and %2 the product token, as in "/jp/redirect/ln3/" for the support link under
// ja_JP.
const char s_basePath[] = "/%1/redirect/%2/";

const QString s_international = QStringLiteral("intl");

QString regionSegment(CRedirectionLinks::orvaneLinkType type, bool useLocale)
{
    if (type == CRedirectionLinks::linkHome || !useLocale)
        return s_international;
    const QLocale locale;
    // English of any country, en_GB included, gets the international pages.
    if (locale.language() == QLocale::English)
        return s_international;
    // The country part: "jp" for ja_JP, as the site names its regions.
    return locale.name().split(QLatin1Char('_')).last().toLower();
}

const char *linkKey(CRedirectionLinks::orvaneLinkType type)
{
    switch (type) {
    case CRedirectionLinks::linkHome: return "orvane_home";
    case CRedirectionLinks::linkImprovementProgram: return "improvement_program";
    case CRedirectionLinks::linkSupport: return "support";
    case CRedirectionLinks::linkAcademy: return "academy";
    case CRedirectionLinks::linkShop: return "shop";
    case CRedirectionLinks::linkPatents: return "patents";
    case CRedirectionLinks::linkHelp: return "help";
    case CRedirectionLinks::linkModules: return "modules";
    // Shares its key with linkHelp; the two addresses differ only in the product token chosen in
    // get().
    case CRedirectionLinks::linkUserGuide: return "help";
    }
    // Reached only by a value outside the enum, which get() checks for.
    return nullptr;
}

} // namespace

QString CRedirectionLinks::get(orvaneLinkType type, bool useLocale)
{
    const bool versioned = type == linkSupport || type == linkUserGuide;
    const CServiceHost host = CServiceHost::fromPreferences(QLatin1String(s_baseHostKey),
                                                            QLatin1String(s_defaultBaseHost), true);
    if (!host.isValid())
        return QString();
    // arg() applies to the path alone, so a percent sign in the host part is never taken for a
    // placeholder.
    const QString address = host.baseUrl().toString() + QString::fromLatin1(s_basePath)
                                .arg(regionSegment(type, useLocale),
                                     versioned ? QStringLiteral("ln3") : QStringLiteral("ln"));
    const char *key = linkKey(type);
    ASSERT_X_RETURN_VALUE(key, QStringLiteral("unknown link type %1").arg(int(type)), address);
    return address + QLatin1String(key);
}

} // namespace ORVANE_NAMESPACE
