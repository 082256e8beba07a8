// The interface language: catalogues found in the resources, the stored
// choice, installed translators, switching.
#include "LanguageManager.h"
#include "Settings.h"

#include <QtCore/QLocale>
#include <QtCore/QTranslator>
#include <QtGui/QKeySequence>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

using namespace ORVANE_NAMESPACE;

namespace {

// An invalid QVariant removes the key, which is how a test asks for "nothing stored". Otherwise
// the value keeps its type, so numbers and text can both be tried.
void storeLanguage(const QVariant &value)
{
    CSettings settings;
    if (value.isValid())
        settings.setValue(QStringLiteral("OrvaneAppLanguage"), value);
    else
        settings.remove(QStringLiteral("OrvaneAppLanguage"));
}

// Reads through a fresh settings object, so a test sees what the manager stored and not a value of
// its own.
QVariant storedLanguage()
{
    return CSettings().value(QStringLiteral("OrvaneAppLanguage"));
}

// What the program's own catalogue and Qt's say now.
QString programText() { return QCoreApplication::translate("CLanguageManager", "language name"); }
// Without a translator that knows the key, translate() returns the source text, so "Cancel" means
// that no Qt catalogue is answering.
QString qtText() { return QCoreApplication::translate("QPlatformTheme", "Cancel"); }

// A widget that re-translates itself on the language-change event.
class CRetranslatingLabel : public QLabel
{
public:
    int changes = 0;
protected:
    // Reads the text at the moment the event arrives, so the label shows whether the new
    // translator was already in place by then.
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange) {
            ++changes;
            setText(programText());
        }
        QLabel::changeEvent(event);
    }
};

} // namespace

// All tests use the one manager instance and the same stored number, and Qt runs the slots in the
// order they are declared. The first two need a process in which no language was loaded, so a test
// that loads one must come after them. Later tests store their own starting number instead of
// relying on the one before.
class TestLanguageManager : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: nothing has been loaded in this process yet.
    void unknownNumberInstallsNothing()
    {
        // 1049 is a valid number, but none of the four catalogues (1031, 1033, 1036, 1041) carries
        // it.
        storeLanguage(1049);
        CLanguageManager *manager = CLanguageManager::instance();
        manager->loadLanguageForApp();
        QCOMPARE(manager->loadedLanguageNumber(), -1);
        QCOMPARE(manager->currentLanguageIndex(), -1);
        QCOMPARE(manager->currentLanguageAbbrv(), QString());
        // The two abbreviations differ here: the current one is empty as nothing is loaded, while
        // the one for the settings falls back to "en".
        QCOMPARE(manager->settingsAbbrv(), QStringLiteral("en"));
        // The key itself comes back, so no translator was installed.
        QCOMPARE(programText(), QStringLiteral("language name"));
    }

    void badIndexIsRejected_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("minus one") << -1;
        // The valid rows are 0 to 3, so 4 is the first index beyond them.
        QTest::newRow("past the end") << 4;
    }
    void badIndexIsRejected()
    {
        QFETCH(int, index);
        storeLanguage(1049);
        CLanguageManager *manager = CLanguageManager::instance();
        QSignalSpy changed(manager, &CLanguageManager::languageChanged);
        QVERIFY(!manager->changeLanguage(index));
        QCOMPARE(changed.count(), 0);
        // A refused index must not overwrite the stored number, even one that no catalogue
        // matches.
        QCOMPARE(storedLanguage().toUInt(), 1049u);
        // Still -1 only because no earlier test has loaded a language.
        QCOMPARE(manager->loadedLanguageNumber(), -1);
    }

    void modelListsTheFourCatalogues()
    {
        CLanguageManager *manager = CLanguageManager::instance();
        manager->loadLanguages();
        manager->loadLanguages();   // a second scan adds nothing
        QStandardItemModel *model = manager->model();
        QCOMPARE(model->rowCount(), 4);
        QCOMPARE(manager->langCount(), 4);
        const QStringList names = {QStringLiteral("Deutsch"), QStringLiteral("English"),
                                   QString::fromUtf8("Français"), QString::fromUtf8("日本語")};
        // The rows stand in the order of these numbers, and the row is the index that
        // changeLanguage() takes: 0 is German, 1 English, 2 French, 3 Japanese.
        const QStringList numbers = {"1031", "1033", "1036", "1041"};
        const QStringList codes = {"de", "en", "fr", "ja"};
        for (int row = 0; row < 4; ++row) {
            // The columns are name, number, resource path and code, in this order.
            QCOMPARE(model->index(row, 0).data().toString(), names.at(row));
            QCOMPARE(model->index(row, 1).data().toString(), numbers.at(row));
            QCOMPARE(model->index(row, 2).data().toString(),
                     QStringLiteral(":/translations/orvane_%1.qm").arg(codes.at(row)));
            QCOMPARE(model->index(row, 3).data().toString(), codes.at(row));
        }
        manager->createLanguageModel({"x"}, {"1"}, {"p"}, {"c"});   // only an empty model is filled
        QCOMPARE(model->rowCount(), 4);
    }

    void nothingStoredMeansEnglish()
    {
        storeLanguage(QVariant());
        CLanguageManager *manager = CLanguageManager::instance();
        // The default is already given before anything is loaded, whereas loadedLanguageNumber()
        // changes only with the load below. The loaded number is signed because -1 stands for
        // none.
        QCOMPARE(manager->currentLanguageNumber(), 1033u);
        manager->loadLanguageForApp();
        QCOMPARE(manager->loadedLanguageNumber(), 1033);
        QCOMPARE(manager->currentLanguageIndex(), 1);
        QCOMPARE(manager->currentLanguageAbbrv(), QStringLiteral("en"));
        QCOMPARE(programText(), QStringLiteral("English"));
        QCOMPARE(qtText(), QStringLiteral("Cancel"));   // English has no Qt catalogue
        // A default-constructed QLocale is the application's default locale, so loading a language
        // has to set that as well.
        QCOMPARE(QLocale().language(), QLocale::English);
    }

    void storedNumberSelectsLanguage_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("qtCancel");
        QTest::addColumn<QLocale::Language>("locale");
        QTest::newRow("French as text") << QVariant(QStringLiteral("1036")) << "fr" << QString::fromUtf8("Français")
                                        << "Annuler" << QLocale::French;
        // The stored number may be text or an integer; both must select the same catalogue.
        QTest::newRow("French as number") << QVariant(1036u) << "fr" << QString::fromUtf8("Français") << "Annuler"
                                          << QLocale::French;
        QTest::newRow("Japanese") << QVariant(1041) << "ja" << QString::fromUtf8("日本語")
                                  << QString::fromUtf8("キャンセル") << QLocale::Japanese;
        QTest::newRow("German") << QVariant(1031) << "de" << "Deutsch" << "Abbrechen" << QLocale::German;
        // Text that is no number falls back to English, unlike the unknown number 1049, which
        // installs nothing.
        QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << "en" << "English" << "Cancel"
                                      << QLocale::English;
    }
    void storedNumberSelectsLanguage()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, qtCancel);
        QFETCH(QLocale::Language, locale);
        storeLanguage(stored);
        CLanguageManager *manager = CLanguageManager::instance();
        manager->loadLanguageForApp();
        QCOMPARE(manager->currentLanguageAbbrv(), code);
        QCOMPARE(manager->settingsAbbrv(), code);
        // The program's text and Qt's are checked apart, since one catalogue could be installed
        // without the other.
        QCOMPARE(programText(), name);
        QCOMPARE(qtText(), qtCancel);
        QCOMPARE(QLocale().language(), locale);
    }

    void switchingInstallsAndNotifiesOnce()
    {
        // Starts in English so that the switch to row 2 is a real change; changeLanguage() returns
        // false for the language already loaded.
        storeLanguage(1033);
        CLanguageManager *manager = CLanguageManager::instance();
        manager->loadLanguageForApp();
        CRetranslatingLabel label;
        // Created after the first load, so it counts only the signals of the switches below.
        QSignalSpy changed(manager, &CLanguageManager::languageChanged);

        QVERIFY(manager->changeLanguage(2));
        QCOMPARE(changed.count(), 1);
        // The switch also stores the choice, so the next start would load French.
        QCOMPARE(storedLanguage().toUInt(), 1036u);
        QCOMPARE(manager->loadedLanguageNumber(), 1036);
        QCOMPARE(qtText(), QStringLiteral("Annuler"));
        QCoreApplication::processEvents();   // the language-change event is posted
        // No exact count is asked for, since installing and removing a translator can each cause
        // an event.
        QVERIFY(label.changes > 0);
        QCOMPARE(label.text(), QString::fromUtf8("Français"));

        QVERIFY(!manager->changeLanguage(2));   // already French
        // The refused call sent no second signal.
        QCOMPARE(changed.count(), 1);

        // French to German: no French translator is left behind.
        QVERIFY(manager->changeLanguage(0));
        QCOMPARE(changed.count(), 2);
        // Both texts must be German. A French translator still installed could answer for a key
        // that the German one lacks.
        QCOMPARE(programText(), QStringLiteral("Deutsch"));
        QCOMPARE(qtText(), QStringLiteral("Abbrechen"));
        QCoreApplication::processEvents();
        // The label is translated only once the events have been processed, hence the call before
        // this line.
        QCOMPARE(label.text(), QStringLiteral("Deutsch"));

        manager->releaseCurrentTranslator();
        QCOMPARE(programText(), QStringLiteral("language name"));
        // Releasing removes the translator but not the record of the language: the number stays at
        // German while the texts are back to their keys.
        QCOMPARE(manager->loadedLanguageNumber(), 1031);
    }

    // A few keys with the wording each catalogue must give.
    void cataloguesTranslate_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        // The English catalogue is needed too: the keys are not always the wording shown, here a
        // straight apostrophe against a curly one.
        QTest::newRow("en quit") << "en" << "CMessageBox" << "Don't quit" << QString::fromUtf8("Don\u2019t quit");
        QTest::newRow("de quit") << "de" << "CMessageBox" << "Don't quit" << "Nicht beenden";
        QTest::newRow("fr KB") << "fr" << "QObject" << "KB" << "Ko";
        QTest::newRow("de px") << "de" << "QObject" << "px" << "Pixel";
        QTest::newRow("ja in") << "ja" << "QObject" << "in" << QString::fromUtf8("インチ");
        QTest::newRow("en free space") << "en" << "QObject" << "Mac free space drive message"
                                       << "Orvane Lineavo 3 cannot start since there is not enough free space on "
                                          "your system disk.";
        QTest::newRow("fr error") << "fr" << "QObject" << "Error" << "Erreur";
        QTest::newRow("en perspective") << "en" << "CKeystoningCorrection" << "PERSPECTIVE" << "Perspective";
        QTest::newRow("en miniature") << "en" << "CTiltShiftCorrection" << "MINIATURE EFFECT" << "Miniature effect";
        QTest::newRow("en tilt-shift line") << "en" << "TiltShiftToolPane" << "Line Color" << "Line color";
        QTest::newRow("en crop title") << "en" << "CCropToolPane" << "Form" << "Correction";
        QTest::newRow("en add ratio") << "en" << "ARModel" << "Add Custom..." << QString::fromUtf8("Add Custom…");
        QTest::newRow("ja processing") << "ja" << "CProgressLabel" << "Processing" << QString::fromUtf8("処理中");
        QTest::newRow("fr before") << "fr" << "CBaseGraphicsView" << "Before" << "Avant";
        QTest::newRow("de file manager") << "de" << "CThumbnailsView" << "Show in File Manager"
                                         << "Im Dateimanager anzeigen";
    }
    void cataloguesTranslate()
    {
        QFETCH(QString, code);
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, expected);
        // A translator of its own, not installed and without the manager, so each row asks exactly
        // one catalogue.
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/translations/orvane_%1.qm").arg(code)));
        // QTranslator gives an empty text for an unknown key, not the key itself, so an absent
        // entry fails even where the wording equals the key.
        QCOMPARE(translator.translate(context.toUtf8().constData(), source.toUtf8().constData()), expected);
    }

    // Key names in menus come from Qt's catalogue unless the program's mends
    // them: Qt's Japanese one spells "Backspae".
    void shortcutNames_data()
    {
        QTest::addColumn<uint>("id");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ja") << 1041u << "Ctrl+Backspace";
        QTest::newRow("de") << 1031u << QString::fromUtf8("Strg+Rücktaste");
        QTest::newRow("en") << 1033u << "Ctrl+Backspace";
    }
    void shortcutNames()
    {
        QFETCH(uint, id);
        QFETCH(QString, expected);
        storeLanguage(id);
        CLanguageManager *manager = CLanguageManager::instance();
        manager->loadLanguageForApp();
        QCOMPARE(manager->loadedLanguageNumber(), int(id));
        // NativeText is the form that goes through the translators; PortableText would give the
        // same English names in every language.
        QCOMPARE(QKeySequence(Qt::CTRL | Qt::Key_Backspace).toString(QKeySequence::NativeText), expected);
        // Takes the translator away so that the next row starts without this one's texts.
        manager->releaseCurrentTranslator();
    }

    void storesTheFourIds_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<uint>("id");
        QTest::newRow("de") << 0 << 1031u;
        QTest::newRow("en") << 1 << 1033u;
        QTest::newRow("fr") << 2 << 1036u;
        QTest::newRow("ja") << 3 << 1041u;
    }
    void storesTheFourIds()
    {
        QFETCH(int, row);
        QFETCH(uint, id);
        // changeLanguage() refuses the language already loaded, so each row starts from another:
        // German for the English row, English for the rest.
        storeLanguage(row == 1 ? 1031 : 1033);
        CLanguageManager *manager = CLanguageManager::instance();
        manager->loadLanguageForApp();
        QVERIFY(manager->changeLanguage(row));
        QCOMPARE(storedLanguage().toUInt(), id);
        // The manager must report the new number as well, not only write it to the settings.
        QCOMPARE(manager->currentLanguageNumber(), id);
    }
};

// The label above is a widget, so the test needs a full application object, not just a core one.
QTEST_MAIN(TestLanguageManager)
#include "tst_languageManager.moc"
