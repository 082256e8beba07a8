#pragma once

#include "utilsDll_global.h"

#include <QtCore/QObject>
#include <QtCore/QSharedPointer>
#include <QtCore/QStringList>
#include <QtGui/QStandardItemModel>

class QTranslator;

namespace ORVANE_NAMESPACE {

// The interface language: lists the languages the embedded catalogues offer,
// keeps the choice under "OrvaneAppLanguage" as a Windows language id (1033
// English, 1031 German, 1036 French, 1041 Japanese) and installs the matching
// translators. One object per process, reached through instance(); GUI thread.
//
// Model rows: column 0 the language's own name, 1 its id as text, 2 the
// catalogue's resource path, 3 the two-letter code.
class UTILSDLL_EXPORT CLanguageManager : public QObject
{
    Q_OBJECT
public:
    static CLanguageManager *instance();

    CLanguageManager();
    ~CLanguageManager() override;

    // Owned by the manager; views show it and never delete it.
    QStandardItemModel *model();

    // Fills the model from ":/translations/*.qm", once per process.
    void loadLanguages();
    // Fills an empty model from four lists of equal length.
    void createLanguageModel(QStringList names, QStringList numbers, QStringList paths, QStringList codes);
    // Installs the stored language's translators (nothing when no row has it).
    void loadLanguageForApp();

    unsigned int currentLanguageNumber() const;
    void setCurrentLanguageNumber(unsigned int number);
    int currentLanguageIndex() const;
    QString currentLanguageAbbrv() const;
    // The code of the stored number by a fixed table; "en" for any other number.
    QString settingsAbbrv() const;
    void releaseCurrentTranslator();
    // The model's column count: 4 once filled, 0 before.
    int langCount();

    int loadedLanguageNumber() const { return m_loadedLanguageNumber; }

public slots:
    // Switches to the language of model row `index`. False, and nothing
    // stored or emitted, for a row outside the model or the language already
    // stored.
    bool changeLanguage(int index);

signals:
    void languageChanged();

private:
    int rowOfNumber(unsigned int number) const;

    QStandardItemModel m_model;
    QList<QTranslator *> m_translators;   // children of the application object
    int m_loadedLanguageNumber = -1;
};

} // namespace ORVANE_NAMESPACE
