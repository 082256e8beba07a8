/*
 * Finds the translation catalogues built into the program, lists them in a model and installs the
 * one whose number is stored in the settings. The stored number is the source of truth: the
 * current row and language code are looked up from it in the model each time. The model must
 * therefore be filled before a language can be loaded or changed. A change stores the number,
 * swaps the translators and then emits the signal.
 */
#include "LanguageManager.h"

#include "Settings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QTranslator>

namespace ORVANE_NAMESPACE {

namespace {

const char kLanguageKey[] = "OrvaneAppLanguage";
const char kTranslationsFolder[] = ":/translations/";
const unsigned int kEnglish = 1033;

// The two entries that make a catalogue one of the listed languages.
const char *const kCatalogueEntries[] = {
    QT_TRANSLATE_NOOP("CLanguageManager", "language name"),
    QT_TRANSLATE_NOOP("CLanguageManager", "language number"),
};

// Qt's own texts that the program's catalogues give anew: Qt's Japanese
// catalogue spells this key "Backspae" (the file browser's Delete shortcut).
[[maybe_unused]] const char *const kQtTextsMended[] = {
    QT_TRANSLATE_NOOP("QShortcut", "Backspace"),
};

// These columns are the model's layout: the lookups below read the number, path and code back
// through them.
enum Column { NameColumn = 0, NumberColumn = 1, PathColumn = 2, CodeColumn = 3, ColumnCount = 4 };

QTranslator *installTranslator(const QString &path)
{
    // The application object becomes the parent, so it must exist by now; it also deletes a
    // translator that is still installed when it is destroyed.
    auto *translator = new QTranslator(QCoreApplication::instance());
    translator->load(path);
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace

QSharedPointer<CLanguageManager> g_instanceObj;

CLanguageManager *CLanguageManager::instance()
{
    // Created on first use without a lock, so the first call must not race with another thread.
    if (!g_instanceObj)
        g_instanceObj.reset(new CLanguageManager);
    return g_instanceObj.data();
}

CLanguageManager::CLanguageManager() = default;

CLanguageManager::~CLanguageManager() = default;

QStandardItemModel *CLanguageManager::model()
{
    return &m_model;
}

void CLanguageManager::loadLanguages()
{
    // The catalogues are scanned once. Even a scan that finds no language sets the column count,
    // so it is not repeated.
    if (m_model.rowCount() > 0 || m_model.columnCount() > 0)
        return;
    QStringList names, numbers, paths, codes;
    const QDir folder(QString::fromLatin1(kTranslationsFolder));
    const QStringList files = folder.entryList({QStringLiteral("*.qm")}, QDir::Files, QDir::Unsorted);
    for (const QString &file : files) {
        const QString path = QString::fromLatin1(kTranslationsFolder) + file;
        QTranslator translator;
        translator.load(path);
        // This translator is not installed; it serves to read the two entries. translate() gives
        // an empty string for a missing one, which keeps catalogues that are not program languages
        // off the list.
        const QString name = translator.translate("CLanguageManager", kCatalogueEntries[0]);
        const QString number = translator.translate("CLanguageManager", kCatalogueEntries[1]);
        if (name.isEmpty() || number.isEmpty())
            continue;
        const int codeStart = file.lastIndexOf(QLatin1String("orvane_"));
        const int codeEnd = file.lastIndexOf(QLatin1Char('.'));
        // The 7 is the length of "orvane_". For "orvane_ja.qm" the code starts at 7 and the last
        // dot is at 9, so mid(7, 2) gives "ja"; without the prefix the code starts at 0.
        const int from = codeStart < 0 ? 0 : codeStart + 7;
        names << name;
        numbers << number;
        paths << path;
        codes << file.mid(from, codeEnd - from);
    }
    createLanguageModel(names, numbers, paths, codes);
}

void CLanguageManager::createLanguageModel(QStringList names, QStringList numbers, QStringList paths,
                                           QStringList codes)
{
    if (m_model.rowCount() > 0 || m_model.columnCount() > 0)
        return;
    const int rows = names.size();
    // The four lists are parallel, one entry per language in each; unequal lengths leave the model
    // untouched, so a later call can still fill it.
    if (numbers.size() != rows || paths.size() != rows || codes.size() != rows)
        return;
    m_model.setColumnCount(ColumnCount);
    m_model.setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        m_model.setData(m_model.index(row, NameColumn), names.at(row));
        m_model.setData(m_model.index(row, NumberColumn), numbers.at(row));
        m_model.setData(m_model.index(row, PathColumn), paths.at(row));
        m_model.setData(m_model.index(row, CodeColumn), codes.at(row));
    }
}

int CLanguageManager::rowOfNumber(unsigned int number) const
{
    for (int row = 0; row < m_model.rowCount(); ++row) {
        if (m_model.index(row, NumberColumn).data().toInt() == static_cast<int>(number))
            return row;
    }
    return -1;
}

void CLanguageManager::loadLanguageForApp()
{
    loadLanguages();
    const int row = rowOfNumber(currentLanguageNumber());
    // A stored number with no catalogue leaves the present translators in place, since they are
    // released after this test.
    if (row < 0)
        return;
    releaseCurrentTranslator();
    // Qt searches the translator installed last first: the program's catalogue
    // comes after Qt's, so that its entries mend Qt's (kQtTextsMended).
    const QString qtCatalogue = QStringLiteral(":/translations/qt_%1.qm").arg(currentLanguageAbbrv());
    // Qt's own catalogue is optional, and a language without one still gets the program's texts.
    if (QFile::exists(qtCatalogue))
        m_translators << installTranslator(qtCatalogue);
    m_translators << installTranslator(m_model.index(row, PathColumn).data().toString());
    m_loadedLanguageNumber = static_cast<int>(currentLanguageNumber());
    // Default-constructed QLocale objects follow the new language from here on.
    QLocale::setDefault(QLocale(currentLanguageAbbrv()));
}

bool CLanguageManager::changeLanguage(int index)
{
    // A row outside the model names no language: storing its "0" would leave
    // the program without any installed language at the next start.
    if (index < 0 || index >= m_model.rowCount())
        return false;
    const unsigned int number = m_model.index(index, NumberColumn).data().toUInt();
    // Choosing the current language again returns false and emits no signal.
    if (number == currentLanguageNumber())
        return false;
    // The order matters: loadLanguageForApp() reads the number back from the settings, and
    // receivers of the signal need the new translators in place to fetch their texts.
    setCurrentLanguageNumber(number);
    loadLanguageForApp();
    emit languageChanged();
    return true;
}

unsigned int CLanguageManager::currentLanguageNumber() const
{
    CSettings settings(nullptr, false);
    bool ok = false;
    const unsigned int number = settings.value(QLatin1String(kLanguageKey)).toUInt(&ok);
    // A missing or non-numeric setting fails the conversion and falls back to 1033, the English
    // entry.
    return ok ? number : kEnglish;
}

void CLanguageManager::setCurrentLanguageNumber(unsigned int number)
{
    CSettings settings(nullptr, false);
    settings.setValue(QLatin1String(kLanguageKey), number);
}

int CLanguageManager::currentLanguageIndex() const
{
    return rowOfNumber(currentLanguageNumber());
}

QString CLanguageManager::currentLanguageAbbrv() const
{
    const int row = currentLanguageIndex();
    // Empty when the stored number is not in the model, which includes the time before
    // loadLanguages() has run.
    return row < 0 ? QString() : m_model.index(row, CodeColumn).data().toString();
}

QString CLanguageManager::settingsAbbrv() const
{
    // Works from the number alone, without the model, so it has an answer before any catalogue is
    // read; numbers not listed here give "en".
    switch (currentLanguageNumber()) {
    case 1041: return QStringLiteral("ja");
    case 1036: return QStringLiteral("fr");
    case 1031: return QStringLiteral("de");
    default: return QStringLiteral("en");
    }
}

void CLanguageManager::releaseCurrentTranslator()
{
    for (QTranslator *translator : qAsConst(m_translators)) {
        // Each translator leaves the application before it is deleted, and the list is emptied
        // afterwards so that the next release cannot delete the same pointers twice.
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    m_translators.clear();
}

int CLanguageManager::langCount()
{
    return m_model.columnCount();
}

} // namespace ORVANE_NAMESPACE
