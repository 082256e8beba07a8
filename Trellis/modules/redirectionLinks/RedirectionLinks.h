#pragma once

#include "utilsDll_global.h"

#include <QtCore/QString>

namespace ORVANE_NAMESPACE {

// Addresses on the maker's web site. Each goes through a redirect path, so the
// site decides where a link finally leads; we only choose region, product
// token and key.
class UTILSDLL_EXPORT CRedirectionLinks
{
public:
    enum orvaneLinkType {
        linkHome = 0,
        linkImprovementProgram,
        linkSupport,
        linkAcademy,
        linkShop,
        linkPatents,
        linkHelp,
        linkModules,
        linkUserGuide,
    };

    // With useLocale, the region follows the default QLocale (the interface
    // language); linkHome is always international. Scheme and host come from
    // the preferences key "Web/BaseHost" (https by default).
    // Empty when the host setting cannot be read.
    static QString get(orvaneLinkType type, bool useLocale = true);

    CRedirectionLinks() = delete;
};

} // namespace ORVANE_NAMESPACE
