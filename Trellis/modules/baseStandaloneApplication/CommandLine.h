#pragma once
// The main program's command line: "--name=value" or "--name value" options
// of a fixed set, every other argument a file argument. The one parser of the
// program: the application object's early plug-in-name look-up and
// initialize() both read it, so they never disagree.
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

class CCommandLine
{
public:
    // The recognised option names, without "--".
    static const QStringList &optionNames();

    // `arguments` without the program path. The value of "--name=value" is
    // everything after the first "="; "--name" takes the next argument when
    // that does not begin with "--"; a later option replaces an earlier one;
    // an option without a value is absent. Unrecognised "--" arguments are
    // file arguments (and listed in unknownArguments too).
    static CCommandLine parse(const QStringList &arguments);

    // The empty text when absent.
    QString value(const QString &name) const { return m_options.value(name); }
    bool contains(const QString &name) const { return m_options.contains(name); }
    const QHash<QString, QString> &options() const { return m_options; }
    const QStringList &files() const { return m_files; }
    const QStringList &unknownArguments() const { return m_unknown; }

    // A leading "~/" (or "~" alone) becomes the user's home folder; a "~"
    // elsewhere is part of the name.
    static QString expandHome(const QString &path);

private:
    QHash<QString, QString> m_options;
    QStringList m_files;
    QStringList m_unknown;
};
