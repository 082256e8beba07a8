/*
 * Formats failed assertions and hands log lines as UTF-8 to the shared logger pointer, dropping
 * them while it is null.
 */
#include "Log.h"

namespace ORVANE_NAMESPACE {

ILoggerInterface *g_logger = nullptr;

void logLine(char level, const QString &text)
{
    if (ILoggerInterface *logger = g_logger)
        logger->write(level, text.toUtf8().constData());
}

void logAssertion(const char *form, const char *file, int line, const QString &message)
{
    if (!g_logger)
        return;
    QString text = QStringLiteral("%1 in %2 %3").arg(QLatin1String(form), QString::fromUtf8(file)).arg(line);
    // Plain ASSERT passes an empty message, so it gets no colon.
    if (qstrcmp(form, "ASSERT") != 0)
        text += QStringLiteral(": ") + message;
    logLine('E', text);
}

} // namespace ORVANE_NAMESPACE
