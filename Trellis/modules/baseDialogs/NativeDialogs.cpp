#include "NativeDialogs.h"

#include "Log.h"
#include "Scripting.h"

namespace ORVANE_NAMESPACE {

namespace {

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
                                        QFileDialog::Options)
{
    if (!scriptingMode())
        return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
    return takePreset(m_saveFileName, "getSaveFileName have't got predefined value");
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
