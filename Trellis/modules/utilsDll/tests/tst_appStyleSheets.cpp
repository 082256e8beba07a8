// Style sheets, embedded fonts and the application icon.
#include "AppStyleSheets.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

using namespace ORVANE_NAMESPACE;

namespace {

// Returns the full path for use in the sheet list. The file is closed on return, so its bytes can
// be read at once.
QString writeSheet(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

class TestAppStyleSheets : public QObject
{
    Q_OBJECT
private slots:
    void joinsReadableFilesInOrder()
    {
        QTemporaryDir dir;
        const QString a = writeSheet(dir, "a.qss", "QLabel { color: red; }");
        // The explicit length carries the bytes past the embedded NUL: 24 of the rule, the NUL, 4
        // of junk and the literal's own NUL make 30. Nothing from the first NUL on may reach the
        // sheet.
        const QString b = writeSheet(dir, "b.qss", QByteArray("QWidget { color: blue; }\0junk", 30));
        const QString missing = dir.filePath("missing.qss");
        // An empty name and a missing file are passed over without stopping the rest, and the
        // result names only the files that were applied.
        const QStringList applied = setAppStyleSheet({a, QString(), missing, b}, qApp);
        QCOMPARE(applied, QStringList({a, b}));
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel { color: red; }QWidget { color: blue; }"));
    }

    // A list whose files can't be read still replaces the old sheet, with an empty one. An empty
    // list or a null application, as in the next test, leaves it alone.
    void nothingReadableClearsTheSheet()
    {
        qApp->setStyleSheet("QLabel { color: red; }");
        QVERIFY(setAppStyleSheet({QStringLiteral("/nonexistent.qss")}, qApp).isEmpty());
        QCOMPARE(qApp->styleSheet(), QString());
    }

    void refusedArgumentsLeaveTheSheet()
    {
        qApp->setStyleSheet("QLabel { color: red; }");
        QVERIFY(setAppStyleSheet({}, qApp).isEmpty());
        QVERIFY(setAppStyleSheet({QStringLiteral(":/qss/custom.qss")}, nullptr).isEmpty());
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QLabel { color: red; }"));
    }

    void predefinedSheetsInOrder()
    {
        setPredefinedAppStyleSheet(QString(), qApp);
        const QString sheet = qApp->styleSheet();
        QString expected;
        // The order matters, since a later rule wins over an equally specific earlier one. The
        // texts are joined without anything between them.
        for (const char *name : {":/qss/custom.qss", ":/qss/slider.qss", ":/qss/settings.qss",
                                 ":/qss/message_box.qss", ":/qss/mac.qss"}) {
            QFile file(QString::fromLatin1(name));
            QVERIFY2(file.open(QIODevice::ReadOnly), name);
            expected += QString::fromUtf8(file.readAll());
        }
        QCOMPARE(sheet, expected);
        QVERIFY(sheet.contains(QLatin1String("#1b1b1b")));
        QVERIFY(sheet.contains(QLatin1String("#688fa7")));

        QTemporaryDir dir;
        const QString own = writeSheet(dir, "own.qss", "QLabel { color: red; }");
        setPredefinedAppStyleSheet(own, qApp);
        // Only the start is compared: the caller's own sheet has to come before whatever else is
        // set.
        QVERIFY(qApp->styleSheet().startsWith(QLatin1String("QLabel { color: red; }")));
    }

    void fontsCarryTheFamiliesTheSheetsUse_data()
    {
        QTest::addColumn<QString>("family");
        for (const char *family : {"MavenProLight300", "MavenProLight200", "MavenProMedium", "OpenSansLight", "RobotoBold", "RobotoLight",
                                   "RobotoRegular", "RobotoMedium"})
            QTest::newRow(family) << QString::fromLatin1(family);
    }
    void familiesTheSheetsNameWithoutShippingThemFallBackToRoboto()
    {
        // Each font test loads the fonts itself, so that it also passes when run alone.
        loadFonts();
        for (const char *family : {"Lucida Grande", "ArialRegular", "Lucida Sans Unicode"})
            QVERIFY2(QFont::substitutes(QString::fromLatin1(family)).contains(QStringLiteral("RobotoRegular"), Qt::CaseInsensitive),
                     family);
    }
    void fontsCarryTheFamiliesTheSheetsUse()
    {
        QFETCH(QString, family);
        loadFonts();
        QFontDatabase database;
        QVERIFY2(database.families().contains(family), qPrintable(database.families().join(", ")));
        // Being listed is not enough: QFontInfo tells which font is really used, so a silent
        // fallback to another family fails here.
        QCOMPARE(QFontInfo(QFont(family)).family(), family);
    }

    void applicationIconOffersEverySize()
    {
        QVERIFY(loadAppLogoIcon());
        const QList<QSize> sizes = QApplication::windowIcon().availableSizes(QIcon::Normal, QIcon::Off);
        // 128x121 and 128x128 are separate entries. The loop finds a missing size, and the count
        // after it finds an extra one.
        const QList<QSize> expected = {{16, 16},   {32, 32},   {48, 48},   {128, 121},
                                       {128, 128}, {256, 256}, {512, 512}, {1024, 1024}};
        for (const QSize &size : expected)
            QVERIFY2(sizes.contains(size), qPrintable(QStringLiteral("%1x%2").arg(size.width()).arg(size.height())));
        QCOMPARE(sizes.size(), expected.size());
    }
};

QTEST_MAIN(TestAppStyleSheets)
#include "tst_appStyleSheets.moc"
