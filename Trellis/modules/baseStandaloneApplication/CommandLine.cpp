/*
 * Sorts the split program arguments into an option map and two lists kept in argument order. Paths
 * stay as typed, since parse does not call expandHome.
 */
#include "CommandLine.h"

#include <ApplicationParametersHandler.h>

#include <QtCore/QDir>

const QStringList &CCommandLine::optionNames()
{
    return programOptionNames();
}

CCommandLine CCommandLine::parse(const QStringList &arguments)
{
    // The hand-over filter splits the arguments the same way.
    CCommandLine result;
    for (const ProgramArgument &item : splitProgramArguments(arguments)) {
        switch (item.kind) {
        case ProgramArgument::Kind::File:
            result.m_files.append(item.value);
            break;
        case ProgramArgument::Kind::UnknownOption:
            result.m_unknown.append(item.value);
            result.m_files.append(item.value);
            break;
        case ProgramArgument::Kind::Option:
            // An option without a value does not erase an earlier one: "--x=1" followed by a bare
            // "--x" keeps "1".
            if (item.hasValue)
                result.m_options.insert(item.name, item.value);
            break;
        }
    }
    return result;
}

QString CCommandLine::expandHome(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // mid(1) keeps the slash, so "~/a.jpg" joins cleanly, while "~bob/a.jpg" is returned
    // unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}
