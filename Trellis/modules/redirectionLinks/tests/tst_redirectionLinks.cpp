/*
 * Checks the addresses CRedirectionLinks::get builds from a link type, the default locale and the
 * base host in the preferences file. A table of rows covers the known types, and separate tests
 * cover an unknown type, the one-argument form and a changed host. The default QLocale and
 * g_logger are shared by the whole process, so cleanup() puts them back, while the host setting is
 * removed by the test that writes it.
 */
#include "Log.h"
#include "RedirectionLinks.h"
#include "storageLocation.h"

#include <QtCore/QSettings>
#include <QtCore/QUrl>
#include <QtTest/QtTest>

using namespace ORVANE_NAMESPACE;

namespace {

// Keeps written lines in memory with the level character in front, so one check covers both: level
// 'E' and a text starting with "ASSERT" are stored as "EASSERT...".
class CCountingLogger : public ILoggerInterface
{
public:
    void flush() override {}
    void init(const std::string &, const std::string &, char) override {}
    void write(char level, const char *text) override { m_lines << QString(QLatin1Char(level)) + QString::fromUtf8(text); }
    QSharedPointer<ILoggerTrace> trace(const char *, const char *, int) override { return {}; }

    QStringList m_lines;
};

const QString s_host = QStringLiteral("https://www.orvanelabs.com");

} // namespace

class TestRedirectionLinks : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this after each test function and data row, failed ones included, so a locale
    // cannot leak into the next. g_logger has pointed at a local of the finished test.
    void cleanup()
    {
        QLocale::setDefault(QLocale::system());
        g_logger = nullptr;
    }

    void addresses_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("useLocale");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("path");
        using L = CRedirectionLinks;
        QTest::newRow("home ignores the locale") << int(L::linkHome) << true << "de_DE" << "/intl/redirect/ln/orvane_home";
        QTest::newRow("home") << int(L::linkHome) << false << "fr_FR" << "/intl/redirect/ln/orvane_home";
        QTest::newRow("improvement") << int(L::linkImprovementProgram) << false << "de_DE" << "/intl/redirect/ln/improvement_program";
        QTest::newRow("support is versioned") << int(L::linkSupport) << true << "de_DE" << "/de/redirect/ln3/support";
        QTest::newRow("academy") << int(L::linkAcademy) << true << "fr_FR" << "/fr/redirect/ln/academy";
        QTest::newRow("shop") << int(L::linkShop) << true << "en_GB" << "/intl/redirect/ln/shop";
        QTest::newRow("patents, English") << int(L::linkPatents) << true << "en_US" << "/intl/redirect/ln/patents";
        QTest::newRow("help") << int(L::linkHelp) << true << "fr_FR" << "/fr/redirect/ln/help";
        QTest::newRow("modules without locale") << int(L::linkModules) << false << "ja_JP" << "/intl/redirect/ln/modules";
        QTest::newRow("user guide, French") << int(L::linkUserGuide) << true << "fr_FR" << "/fr/redirect/ln3/help";
        // The language part would give "ja"; the expected segment is the country part in lower
        // case, "jp".
        QTest::newRow("Japanese takes the country") << int(L::linkHelp) << true << "ja_JP" << "/jp/redirect/ln/help";
        QTest::newRow("name without underscore") << int(L::linkShop) << true << "C" << "/c/redirect/ln/shop";
    }
    void addresses()
    {
        QFETCH(int, type);
        QFETCH(bool, useLocale);
        QFETCH(QString, locale);
        QFETCH(QString, path);
        QLocale::setDefault(QLocale(locale));
        const QString address = CRedirectionLinks::get(CRedirectionLinks::orvaneLinkType(type), useLocale);
        QCOMPARE(address, s_host + path);
        QCOMPARE(QUrl(address).scheme(), QStringLiteral("https"));
    }

    void unknownTypeAssertsAndGivesTheRedirectRoot()
    {
        CCountingLogger logger;
        g_logger = &logger;
        const QString address = CRedirectionLinks::get(CRedirectionLinks::orvaneLinkType(9), false);
        QCOMPARE(address, s_host + QStringLiteral("/intl/redirect/ln/"));
        QCOMPARE(logger.m_lines.size(), 1);
        QVERIFY(logger.m_lines.first().startsWith(QStringLiteral("EASSERT")));
        QVERIFY(logger.m_lines.first().contains(QStringLiteral("RedirectionLinks.cpp")));
    }

    void oneArgumentFormFollowsTheLocale()
    {
        // French tells the two modes apart: with the locale the help address has "/fr/", without
        // it "/intl/", so the comparison fails if the short form ignores the locale.
        QLocale::setDefault(QLocale(QStringLiteral("fr_FR")));
        QCOMPARE(CRedirectionLinks::get(CRedirectionLinks::linkHelp),
                 CRedirectionLinks::get(CRedirectionLinks::linkHelp, true));
    }

    // The base host is an administrator setting; its scheme wins.
    void baseHostSetting()
    {
        QSettings preferences(CStorageLocation::getPreferencesFilePath(), QSettings::IniFormat);
        preferences.setValue(QStringLiteral("Web/BaseHost"), QStringLiteral("http://127.0.0.1:8080"));
        preferences.sync();
        const QString address = CRedirectionLinks::get(CRedirectionLinks::linkModules, false);
        // Removed before the comparison, because a failing QCOMPARE returns at once and would
        // leave the loopback host in the preferences for later tests.
        preferences.remove(QStringLiteral("Web/BaseHost"));
        preferences.sync();
        QCOMPARE(address, QStringLiteral("http://127.0.0.1:8080/intl/redirect/ln/modules"));
    }
};

QTEST_GUILESS_MAIN(TestRedirectionLinks)
#include "tst_redirectionLinks.moc"
