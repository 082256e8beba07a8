#pragma once
// Where an online service lives. Every host is an administrator setting of the
// preferences file, written as "host", "host:port", or a URL beginning
// "https://" or "http://"; a scheme written there wins over the service's own
// default.

#include "utilsDll_global.h"

#include <QtCore/QString>
#include <QtCore/QUrl>

struct UTILSDLL_EXPORT CServiceHost
{
    QString host;
    int port = 0; // 0: the scheme's default port
    bool secure = true;

    bool isValid() const { return !host.isEmpty(); }
    // "https://host[:port]" (no path, no trailing slash).
    QUrl baseUrl() const;

    // Parses a setting value; an empty or unreadable value yields an invalid host.
    static CServiceHost parse(const QString &setting, bool secureByDefault);
    // Reads the preferences-file key (empty or missing: the default) and parses
    // it. An unreadable value gives an invalid host, with a log line naming
    // the key: the caller then leaves its service off.
    static CServiceHost fromPreferences(const QString &key, const QString &defaultHost,
                                        bool secureByDefault);
};
