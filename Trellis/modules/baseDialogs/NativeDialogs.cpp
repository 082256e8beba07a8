#include "NativeDialogs.h"

#include "Log.h"
#include "MessageBox.h"
#include "Scripting.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>

namespace ORVANE_NAMESPACE {

namespace {

// The height of the program's other message boxes.
const int kQuestionHeight = 165;

bool scriptingMode()
{
    return Singleton<CScripting>::instance().isScriptingMode();
}

// A scripted dialog takes its preset once; without one the script fails and the
// caller sees a cancelled dialog.
template <typename T>
T takePreset(T &preset, const char *failMessage)
{
    if (preset.isEmpty()) {
        ASSERT_X(false, QString::fromLatin1(failMessage));
        Singleton<CScripting>::instance().fail(QString::fromLatin1(failMessage));
        return T();
    }
    T answer = preset;
    preset.clear();
    return answer;
}

// The patterns between a filter's parentheses.
QStringList filterPatterns(const QString &filter)
{
    const int open = filter.lastIndexOf(QLatin1Char('('));
    const int close = filter.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return QStringList();
    return filter.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// "jpg" for "*.jpg"; empty for a pattern that names no plain extension.
QString plainSuffix(const QString &pattern)
{
    if (!pattern.startsWith(QLatin1String("*.")))
        return QString();
    const QString suffix = pattern.mid(2);
    if (suffix.isEmpty() || suffix.contains(QLatin1Char('*')) || suffix.contains(QLatin1Char('?')))
        return QString();
    return suffix;
}

} // namespace

CNativeDialogs::CNativeDialogs() = default;
CNativeDialogs::~CNativeDialogs() = default;

QString CNativeDialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter, QString *selectedFilter,
                                        QFileDialog::Options)
{
    if (!scriptingMode())
        return QFileDialog::getOpenFileName(parent, caption, dir, filter, selectedFilter);
    return takePreset(m_openFileName, "getOpenFileName have't got predefined value");
}

QStringList CNativeDialogs::getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                                             const QString &filter, QString *selectedFilter,
                                             QFileDialog::Options)
{
    if (!scriptingMode())
        return QFileDialog::getOpenFileNames(parent, caption, dir, filter, selectedFilter);
    return takePreset(m_openFileNames, "getOpenFileNames have't got predefined value");
}

QString CNativeDialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter, QString *selectedFilter,
                                        QFileDialog::Options, const QStringList &knownSuffixes)
{
    if (scriptingMode())
        return takePreset(m_saveFileName, "getSaveFileName have't got predefined value");
    QString declined;
    QString chosenFilter = selectedFilter ? *selectedFilter : QString();
    for (;;) {
        QFileDialog dialog(parent, caption, declined.isEmpty() ? dir : QString(), filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's own question would not say that the file is read-only, which a
        // save replaces all the same.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // Choosing the filter gives the proposed name that filter's extension;
        // a name the user declined to replace comes back as it was typed.
        if (!chosenFilter.isEmpty())
            dialog.selectNameFilter(chosenFilter);
        if (!declined.isEmpty())
            dialog.selectFile(declined);
        // The dialog adds the chosen type's extension only to a text without
        // any dot, folders included; withDefaultSuffix below adds it to the
        // rest of the names whose own suffix is no known one.
        dialog.setDefaultSuffix(defaultSuffix(dialog.selectedNameFilter()));
        connect(&dialog, &QFileDialog::filterSelected, &dialog,
                [&dialog](const QString &chosen) { dialog.setDefaultSuffix(defaultSuffix(chosen)); });
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        chosenFilter = dialog.selectedNameFilter();
        QString answer = dialog.selectedFiles().value(0);
        if (!answer.isEmpty())
            answer = withDefaultSuffix(answer, defaultSuffix(chosenFilter), filterSuffixes(filter) + knownSuffixes);
        if (selectedFilter)
            *selectedFilter = chosenFilter;
        const QString question = answer.isEmpty() ? QString() : replaceQuestion(answer);
        if (question.isEmpty()
            || ::CMessageBox::yesNoMessage(parent, question, kQuestionHeight, QMessageBox::No) == QMessageBox::Yes)
            return answer;
        declined = answer;
    }
}

QString CNativeDialogs::defaultSuffix(const QString &filter)
{
    const QStringList patterns = filterPatterns(filter);
    return plainSuffix(patterns.value(patterns.size() - 1));
}

QStringList CNativeDialogs::filterSuffixes(const QString &filters)
{
    QStringList suffixes;
    for (const QString &filter : filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        for (const QString &pattern : filterPatterns(filter)) {
            const QString suffix = plainSuffix(pattern);
            if (!suffix.isEmpty())
                suffixes.append(suffix);
        }
    }
    return suffixes;
}

QString CNativeDialogs::withDefaultSuffix(const QString &path, const QString &suffix, const QStringList &keptSuffixes)
{
    if (suffix.isEmpty())
        return path;
    // Only the file name's own last suffix counts, never a dot in a folder.
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        return path;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString typed = dot < 0 ? QString() : name.mid(dot + 1);
    if (!typed.isEmpty()) {
        for (const QString &kept : keptSuffixes) {
            if (typed.compare(kept.startsWith(QLatin1Char('.')) ? kept.mid(1) : kept, Qt::CaseInsensitive) == 0)
                return path;
        }
    }
    return path + (path.endsWith(QLatin1Char('.')) ? suffix : QLatin1Char('.') + suffix);
}

QString CNativeDialogs::replaceQuestion(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    // The owner's bit too: to root every file is writable.
    // Named context: tr() would look up the namespaced class name, which the
    // catalogue tools, not expanding the namespace macro, never write.
    if (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner))
        return QCoreApplication::translate("CNativeDialogs", "“%1” is read-only. Do you want to replace it?")
            .arg(info.fileName());
    return QCoreApplication::translate("CNativeDialogs", "“%1” already exists. Do you want to replace it?")
        .arg(info.fileName());
}

QString CNativeDialogs::getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                             QFileDialog::Options)
{
    if (!scriptingMode())
        return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
    return takePreset(m_existingDirectory, "getExistingDirectory have't got predefined value");
}

QString CNativeDialogs::getFileBrowserDirectory(QWidget *parent, const QString &caption, const QString &dir,
                                                const QString &, QFileDialog::Options options)
{
    if (!scriptingMode())
        return QFileDialog::getExistingDirectory(parent, caption, dir, options);
    return takePreset(m_existingDirectory, "getFileBrowserDirectory have't got predefined value");
}

void CNativeDialogs::setOpenFileName(const QString &fileName)
{
    m_openFileName = fileName;
}

void CNativeDialogs::setOpenFileNames(const QList<QVariant> &fileNames)
{
    m_openFileNames.clear();
    for (const QVariant &name : fileNames)
        m_openFileNames.append(name.toString());
}

void CNativeDialogs::setSaveFileName(const QString &fileName)
{
    m_saveFileName = fileName;
}

void CNativeDialogs::setExistingDirectory(const QString &directory)
{
    m_existingDirectory = directory;
}

} // namespace ORVANE_NAMESPACE
