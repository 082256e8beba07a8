#include "ServiceHost.h"

#include <Log.h>
#include <Settings.h>

QUrl CServiceHost::baseUrl() const
{
    QUrl url;
    url.setScheme(secure ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(host);
    if (port > 0)
        url.setPort(port);
    return url;
}

CServiceHost CServiceHost::parse(const QString &setting, bool secureByDefault)
{
    CServiceHost result;
    QString text = setting.trimmed();
    bool secure = secureByDefault;
    if (text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        secure = true;
        text = text.mid(8);
    } else if (text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
        secure = false;
        text = text.mid(7);
    }
    // Anything after the authority (a path, a trailing slash) is not part of the host.
    const int slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        text.truncate(slash);
    if (text.isEmpty())
        return result;

    // Parse "host[:port]" through QUrl, so IPv6 brackets and bad ports are handled once.
    const QUrl url(QStringLiteral("http://") + text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return result;
    result.host = url.host();
    result.port = url.port(0);
    result.secure = secure;
    return result;
}

CServiceHost CServiceHost::fromPreferences(const QString &key, const QString &defaultHost,
                                           bool secureByDefault)
{
    const QString value = ORVANE_NAMESPACE::CSettings::getStringFromPreferencesFile(key);
    if (value.isEmpty())
        return parse(defaultHost, secureByDefault);
    // An administrator who set a host meant traffic to stay there: a typing
    // error must not send it to the public host. The value may carry
    // credentials, so only the key is named.
    const CServiceHost host = parse(value, secureByDefault);
    if (!host.isValid())
        ORVANE_NAMESPACE::logError(QStringLiteral("The host setting %1 cannot be read: the service is off").arg(key));
    return host;
}
