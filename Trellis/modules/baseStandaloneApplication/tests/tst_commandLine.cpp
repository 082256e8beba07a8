/*
 * Checks how arguments split into options and files, what the hand-over filter keeps, how "~"
 * expands and which instance id the arguments select. Qt Test runs a test once per row of the
 * function with the same name plus "_data"; QFETCH finds a column by its string, so the fetched
 * variable must match it in name and type. The hand-over test has no expected columns: it derives
 * the result from parsing the unfiltered arguments.
 */
#include "BaseApplication.h"
#include "CommandLine.h"

#include <ApplicationParametersHandler.h>

#include <QtCore/QDir>
#include <QtTest/QtTest>

using Options = QHash<QString, QString>;
// The alias matters: the macro would take the comma in QHash<QString, QString> for the start of a
// second argument.
Q_DECLARE_METATYPE(Options)

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<Options>("options");
        QTest::addColumn<QStringList>("files");

        QTest::newRow("value after equals")
            << QStringList{"--batch-mode=TRUE"} << Options{{"batch-mode", "TRUE"}} << QStringList{};
        // A known option without an equals sign waits for the next argument, unless that one
        // starts with "--".
        QTest::newRow("value as next argument")
            << QStringList{"--terminate-app", "true"} << Options{{"terminate-app", "true"}} << QStringList{};
        QTest::newRow("value keeps later equals signs")
            << QStringList{"--process-image=/x/a=b"} << Options{{"process-image", "/x/a=b"}} << QStringList{};
        // An equals sign with nothing after it still stores the option; the bare option at the end
        // of the next row stores nothing.
        QTest::newRow("empty value") << QStringList{"--session="} << Options{{"session", ""}} << QStringList{};
        QTest::newRow("last option without value")
            << QStringList{"a.jpg", "--no-save-dialog"} << Options{} << QStringList{"a.jpg"};
        // --batch-mode waits for a value, but --plugin-name comes next: batch-mode vanishes,
        // aperture goes to plugin-name, and x.tif, with nothing waiting for it, is a file.
        QTest::newRow("pending option dropped by the next option")
            << QStringList{"--batch-mode", "--plugin-name", "aperture", "x.tif"}
            << Options{{"plugin-name", "aperture"}} << QStringList{"x.tif"};
        QTest::newRow("later option replaces earlier")
            << QStringList{"--plugin-name=lightroom", "--plugin-name=aperture"}
            << Options{{"plugin-name", "aperture"}} << QStringList{};
        QTest::newRow("unknown option is a file")
            << QStringList{"--foo", "a.jpg"} << Options{} << QStringList{"--foo", "a.jpg"};
        // --foo=1 is not taken as the value of --session; it stays whole among the files, and
        // b.jpg does not become the session either.
        QTest::newRow("unknown option drops a pending one")
            << QStringList{"--session", "--foo=1", "b.jpg"} << Options{} << QStringList{"--foo=1", "b.jpg"};
        // Only "--" arguments are options: plain names never wait for a value.
        QTest::newRow("file arguments stay files")
            << QStringList{"./session", "a.jpg", "-x"} << Options{} << QStringList{"./session", "a.jpg", "-x"};
        QTest::newRow("names are case-sensitive")
            << QStringList{"--Plugin-Name=photoshop"} << Options{} << QStringList{"--Plugin-Name=photoshop"};
    }
    void parse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(Options, options);
        QFETCH(QStringList, files);
        const CCommandLine line = CCommandLine::parse(arguments);
        QCOMPARE(line.options(), options);
        QCOMPARE(line.files(), files);
    }

    // What the hand-over filter keeps, read by the program's parser: every file
    // of the original (an unknown "--" argument is refused), and the host's
    // options with the values the original gives them; nothing else.
    void handOverKeepsWhatTheParserReads_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("files and host options")
            << QStringList{"--plugin-name=aperture", "--process-image", "/p/a.tif", "b.jpg"};
        QTest::newRow("refused option before a file") << QStringList{"--script=/x.js", "/tmp/a.jpg"};
        // If the filter dropped --script=/x.js but kept the bare --session, the second parse would
        // take /tmp/a.jpg as the session and lose the file.
        QTest::newRow("host option left without value")
            << QStringList{"--session", "--script=/x.js", "/tmp/a.jpg"};
        QTest::newRow("single dash") << QStringList{"-xscript", "/tmp/a.jpg"};
        QTest::newRow("refused option's value") << QStringList{"--script", "/x.js", "/tmp/a.jpg"};
        QTest::newRow("refused option, then a host one")
            << QStringList{"--terminate-app", "--session", "s", "c.jpg"};
        QTest::newRow("later value wins") << QStringList{"--session=a", "--session", "b", "d.jpg"};
        QTest::newRow("unknown option") << QStringList{"--scriptx", "e.jpg", "--mkcrm"};
        QTest::newRow("empty value and equals in value")
            << QStringList{"--session=", "--select-preset=a=b", "f.jpg", "--exit-code-file"};
        // Values are judged by place, not by look: session gets "script", batch-mode gets "-", and
        // only g.jpg is a file.
        QTest::newRow("value that looks like an option name")
            << QStringList{"--session", "script", "--batch-mode", "-", "g.jpg"};
    }
    void handOverKeepsWhatTheParserReads()
    {
        QFETCH(QStringList, arguments);
        // Options outside this list, such as terminate-app, must not survive the filter even
        // though the parser knows them.
        const QStringList hostOptions{"plugin-name", "process-image", "exit-code-file",
                                      "batch-mode",  "session",       "select-preset"};
        const CCommandLine original = CCommandLine::parse(arguments);
        const CCommandLine handed =
            CCommandLine::parse(CApplicationParametersHandler_Abstract::handedOverArguments(arguments));
        // The parser lists unknown arguments among the files too, so they are taken out here:
        // --foo, a.jpg leaves a.jpg. removeOne drops a single match, so a repeated unknown
        // argument needs one entry per occurrence.
        QStringList files = original.files();
        for (const QString &unknown : original.unknownArguments())
            files.removeOne(unknown);
        QCOMPARE(handed.files(), files);
        QHash<QString, QString> options;
        for (auto it = original.options().cbegin(); it != original.options().cend(); ++it)
            if (hostOptions.contains(it.key()))
                options.insert(it.key(), it.value());
        QCOMPARE(handed.options(), options);
        QVERIFY(handed.unknownArguments().isEmpty());
    }

    void expandHome_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expanded");
        // "~" is expanded only as the whole path or right before the first slash; elsewhere, and
        // in "~bob", it stays as written.
        QTest::newRow("leading") << "~/r.xml" << QDir::homePath() + "/r.xml";
        QTest::newRow("alone") << "~" << QDir::homePath();
        QTest::newRow("inside") << "/data/a~b/~/r.xml" << "/data/a~b/~/r.xml";
        QTest::newRow("other user") << "~bob/r.xml" << "~bob/r.xml";
    }
    void expandHome()
    {
        QFETCH(QString, path);
        QFETCH(QString, expanded);
        QCOMPARE(CCommandLine::expandHome(path), expanded);
    }

    // The early look-up reads the same parser as initialize.
    void singleInstanceId_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("id");
        QTest::newRow("none") << QStringList{} << "Orvane-Lineavo-3-Standalone";
        QTest::newRow("two arguments") << QStringList{"--plugin-name", "photoshop"} << "Orvane-Lineavo-3-PS";
        QTest::newRow("joined") << QStringList{"--plugin-name=photoshop", "/tmp/x.tif"} << "Orvane-Lineavo-3-PS";
        // The option never gets a value here, so the id falls back to the standalone one, as it
        // does for the unknown host in the next row.
        QTest::newRow("last argument") << QStringList{"--plugin-name"} << "Orvane-Lineavo-3-Standalone";
        QTest::newRow("unknown host") << QStringList{"--plugin-name=gimp"} << "Orvane-Lineavo-3-Standalone";
        QTest::newRow("lightroom") << QStringList{"--plugin-name=lightroom"} << "Orvane-Lineavo-3-LR";
    }
    void singleInstanceId()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, id);
        QCOMPARE(CBaseApplication::singleInstanceId(arguments), id);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandLine.moc"
