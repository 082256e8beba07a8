#include "CommandLine.h"

#include <ApplicationParametersHandler.h>

#include <QtCore/QDir>

const QStringList &CCommandLine::optionNames()
{
    return programOptionNames();
}

CCommandLine CCommandLine::parse(const QStringList &arguments)
{
    CCommandLine result;
    QString pending;
    for (const QString &argument : arguments) {
        if (!argument.startsWith(QLatin1String("--"))) {
            if (!pending.isEmpty()) {
                result.m_options.insert(pending, argument);
                pending.clear();
            } else {
                result.m_files.append(argument);
            }
            continue;
        }
        // A new option drops one still waiting for its value.
        pending.clear();
        const QString body = argument.mid(2);
        const int equals = body.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? body : body.left(equals);
        if (!optionNames().contains(name)) {
            result.m_unknown.append(argument);
            result.m_files.append(argument);
            continue;
        }
        if (equals < 0)
            pending = name;
        else
            result.m_options.insert(name, body.mid(equals + 1));
    }
    return result;
}

QString CCommandLine::expandHome(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}
