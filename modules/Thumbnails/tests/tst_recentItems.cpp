/*
 * Drives the recent-entries menu as its users do, by adding, renaming, removing and triggering
 * entries, and reads the outcome back from the item list, the action texts and the settings store.
 * Most tests share one settings key, which init() clears before each test so that no list leaks
 * into the next one. The menu writes its list later than the change that caused it, so a test that
 * looks at the store must first let events run or destroy the menu. One test uses a key of its own
 * to check the entry seeded on a first start.
 */
#include <RecentItems.h>

#include <AppStyleSheets.h>
#include <Settings.h>
#include <storageLocation.h>

#include <QtCore/QDir>
#include <QtTest/QtTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>

#include <memory>

namespace {

const QString kKey = QStringLiteral("recent-test");

// Falls back to the current directory when LNVO3_BUILD_DIR is not set. The folder is created here
// because saving a picture does not create missing folders.
QString screenshotPath(const QString &name)
{
    QDir dir(qEnvironmentVariable("LNVO3_BUILD_DIR", QDir::currentPath()) + QStringLiteral("/tests/screenshots"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// Opens its own settings object, so it sees what reached the store and not the menu's list in
// memory. A missing key also reads as an empty list, so removal of the key has to be tested with
// contains().
QStringList stored(const QString &key = kKey)
{
    return ORVANE_NAMESPACE::CSettings(nullptr, false).value(key).toStringList();
}

// A menu with its owning action, as the main window sets it up.
struct MenuFixture
{
    explicit MenuFixture(int type, const QString &key = kKey)
        : menu(key, type)
    {
        action.setMenu(nullptr);
        menu.setMenuAction(&action);
        menu.rebuildMenu();
    }
    QStringList texts() const
    {
        QStringList result;
        for (QAction *a : menu.actions())
            result << a->text();
        return result;
    }
    // Declared before the menu that is given its address, so it is destroyed after the menu.
    QAction action{QStringLiteral("Recent")};
    CRecentItems menu;
};

} // namespace

class TestRecentItems : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
    }
    void init()
    {
        ORVANE_NAMESPACE::CSettings settings(nullptr, false);
        settings.remove(kKey);
        // Writing this key keeps the menus empty at the start. firstStartSeedsSamples() removes it
        // again to get the sample entry.
        settings.setValue(QStringLiteral("RecentFilesSampleImagesFirstStartup"), QString());
    }

    void capAndOrder()
    {
        MenuFixture f(CRecentItems::RecentFiles);
        // Eleven entries go into a list that holds ten: p1 drops out and p11, the newest, is
        // first.
        for (int i = 1; i <= 11; ++i)
            f.menu.addItem(QStringLiteral("/photos/p%1.jpg").arg(i));
        QCOMPARE(f.menu.items().size(), 10);
        QCOMPARE(f.menu.items().first(), QStringLiteral("/photos/p11.jpg"));
        QVERIFY(!f.menu.items().contains(QStringLiteral("/photos/p1.jpg")));
        QCOMPARE(f.texts().size(), 10);
        QVERIFY(f.texts().first().startsWith(QStringLiteral("1.  p11")));
        // p5 is already listed, so it moves to the front and the size stays at ten.
        f.menu.addItem(QStringLiteral("/photos/p5.jpg"));
        QCOMPARE(f.menu.items().size(), 10);
        QCOMPARE(f.menu.items().first(), QStringLiteral("/photos/p5.jpg"));
        QCOMPARE(f.menu.items().count(QStringLiteral("/photos/p5.jpg")), 1);
        // Letter case makes another entry; trailing separators do not.
        f.menu.addItem(QStringLiteral("/photos/P5.jpg"));
        // The new P5 stands before p5, and both are kept.
        QCOMPARE(f.menu.items().mid(0, 2), QStringList({QStringLiteral("/photos/P5.jpg"), QStringLiteral("/photos/p5.jpg")}));
        f.menu.addItem(QStringLiteral("/photos/P5.jpg//"));
        QCOMPARE(f.menu.items().count(QStringLiteral("/photos/P5.jpg")), 1);
        // The root trims to nothing and is ignored.
        const QStringList before = f.menu.items();
        f.menu.addItem(QStringLiteral("/"));
        QCOMPARE(f.menu.items(), before);
        QSignalSpy open(&f.menu, &CRecentItems::openRecentItem);
        // Actions follow the order of the items, so the second action must send the second entry's
        // full path, not its label.
        f.menu.actions().at(1)->trigger();
        QCOMPARE(open.count(), 1);
        QCOMPARE(open.first().at(0).toString(), f.menu.items().at(1));
    }

    void labels_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one ampersand") << QStringLiteral("/p/a&b.jpg") << QStringLiteral("a&b.jpg");
        QTest::newRow("two ampersands") << QStringLiteral("/p/a&&b.jpg") << QStringLiteral("a&b.jpg");
    }
    void labels()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        MenuFixture f(CRecentItems::RecentFiles);
        f.menu.addItem(path);
        const QString text = f.texts().first();
        // What the menu shows: "&&" is one ampersand, a single "&" a mnemonic.
        QString visible = text;
        // A placeholder stands in for each double ampersand while the single ones are removed:
        // "a&&b" becomes "a\x01b" and then "a&b". Without it the removal would take both
        // characters.
        visible.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        visible.remove(QLatin1Char('&'));
        visible.replace(QStringLiteral("\x01"), QStringLiteral("&"));
        QCOMPARE(visible.trimmed(), QStringLiteral("1.  ") + shown);
    }

    void longNameKeepsExtension()
    {
        MenuFixture f(CRecentItems::RecentFiles);
        f.menu.addItem(QStringLiteral("/p/") + QString(300, QLatin1Char('x')) + QStringLiteral(".jpeg"));
        const QString text = f.texts().first().trimmed();
        QVERIFY(text.endsWith(QStringLiteral(".jpeg")));
        QVERIFY(text.contains(QChar(0x2026)));
        // The limit covers the whole label, number included, measured in the menu's own font.
        QVERIFY(QFontMetrics(f.menu.font()).horizontalAdvance(text) <= 355);
    }

    void savesOnceAndRemovesKey()
    {
        auto f = std::make_unique<MenuFixture>(CRecentItems::RecentFiles);
        f->menu.addItem(QStringLiteral("/p/a.jpg"));
        f->menu.addItem(QStringLiteral("/p/b.jpg"));
        f->menu.addItem(QStringLiteral("/p/c.jpg"));
        // No event has been handled since the three additions, so the store must still be empty.
        QVERIFY(stored().isEmpty());
        QTest::qWait(20);
        QCOMPARE(stored(), QStringList({QStringLiteral("/p/c.jpg"), QStringLiteral("/p/b.jpg"), QStringLiteral("/p/a.jpg")}));
        QVERIFY(f->menu.renameItem(QStringLiteral("/p/b.jpg"), QStringLiteral("/p/B2.jpg")));
        QVERIFY(!f->menu.renameItem(QStringLiteral("/p/none.jpg"), QStringLiteral("/p/x.jpg")));
        f->menu.removeItem(QStringLiteral("/p/c.jpg"));
        // Two entries are left here, B2 and a, so 5 and -1 are both out of range and must change
        // nothing.
        f->menu.removeAt(5);
        f->menu.removeAt(-1);
        f->menu.removeItem(QStringLiteral("/p/a.jpg"));
        QVERIFY(f->action.isEnabled());
        f->menu.removeItem(QStringLiteral("/p/B2.jpg"));
        QVERIFY(!f->action.isEnabled());
        QTest::qWait(20);
        QVERIFY(!ORVANE_NAMESPACE::CSettings(nullptr, false).contains(kKey));

        // Survives a restart.
        f->menu.addItem(QStringLiteral("/p/kept.jpg"));
        // The menu goes before any event is handled, so its destruction has to write the pending
        // list.
        f.reset();
        MenuFixture again(CRecentItems::RecentFiles);
        QCOMPARE(again.menu.items(), QStringList({QStringLiteral("/p/kept.jpg")}));
    }

    void firstStartSeedsSamples()
    {
        ORVANE_NAMESPACE::CSettings settings(nullptr, false);
        settings.remove(QStringLiteral("RecentFilesSampleImagesFirstStartup"));
        settings.remove(QStringLiteral("recent-folders"));
        const QString samples =
            QDir::toNativeSeparators(QDir::cleanPath(ORVANE_NAMESPACE::CStorageLocation::getSamplePicturesLocation()));
        {
            MenuFixture f(CRecentItems::RecentFolders, QStringLiteral("recent-folders"));
            QCOMPARE(f.menu.items(), QStringList({samples}));
            f.menu.addItem(QDir::homePath());
            f.menu.addItem(QStringLiteral("/srv/photos/2026 Trip & Friends"));
            f.menu.show();
            QVERIFY(QTest::qWaitForWindowExposed(&f.menu));
            QVERIFY(f.menu.grab().save(screenshotPath(QStringLiteral("recentItems_folders.png"))));
        }
        // Once a menu has gone, later starts never seed again.
        settings.remove(QStringLiteral("recent-folders"));
        // The first menu has gone and its list was removed from the store, so only the first-start
        // key can hold back the samples here.
        MenuFixture later(CRecentItems::RecentFolders, QStringLiteral("recent-folders"));
        QVERIFY(later.menu.items().isEmpty());
    }
};

QTEST_MAIN(TestRecentItems)
#include "tst_recentItems.moc"
