#pragma once

// A translator that answers nothing and records every text it is asked for.
// Qt asks the translator installed last first and stops at the first answer,
// so one installed before the catalogues sees exactly the lookups they all
// leave untranslated, in whatever context the code uses at run time. Lives
// for as long as it is installed; safe to ask from any thread.

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QTranslator>

#include <algorithm>

class CMissingTranslations : public QTranslator
{
public:
    CMissingTranslations() { QCoreApplication::installTranslator(this); }
    ~CMissingTranslations() override { QCoreApplication::removeTranslator(this); }

    // Lookups of this context are not recorded.
    void ignoreContext(const QString &context)
    {
        QMutexLocker lock(&m_mutex);
        m_ignored.insert(context);
    }

    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr, int = -1) const override
    {
        // Qt asks every catalogue for its layout direction: a setting, not a text.
        if (source && *source && qstrcmp(source, "QT_LAYOUT_DIRECTION") != 0) {
            QMutexLocker lock(&m_mutex);
            if (m_ignored.contains(QLatin1String(context)))
                return QString();
            m_missing.insert(QStringLiteral("[%1] \"%2\"").arg(QLatin1String(context), QString::fromUtf8(source)));
        }
        return QString();
    }

    // "[<context>] "<source>"" of each text looked up in vain, sorted.
    QStringList missing() const
    {
        QMutexLocker lock(&m_mutex);
        QStringList list(m_missing.cbegin(), m_missing.cend());
        std::sort(list.begin(), list.end());
        return list;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_missing.clear();
    }

private:
    mutable QMutex m_mutex;
    mutable QSet<QString> m_missing;
    QSet<QString> m_ignored;
};
