/*
 * Lists the files of one folder lazily, one for each call of next(). start() has to come first,
 * since it creates the iterator that next() advances; before that, or after a start with an empty
 * folder name, next() returns false.
 */
#include "DirFilesSource.h"

#include <Log.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>

CDirFilesSource::CDirFilesSource(const QString &folder) : m_folder(QDir::toNativeSeparators(folder)) {}

CDirFilesSource::~CDirFilesSource() = default;

void CDirFilesSource::start()
{
    if (m_folder.isEmpty()) {
        m_iterator.reset();
        ASSERT_X(false, QStringLiteral("a folder source without folder"));
        return;
    }
    QString path = m_folder;
    if (!path.endsWith(QDir::separator()))
        path += QDir::separator();
    m_iterator.reset(new QDirIterator(path, QStringList(), QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                      QDirIterator::NoIteratorFlags));
}

bool CDirFilesSource::next(QFileInfo &file)
{
    if (!m_iterator || !m_iterator->hasNext())
        return false;
    if (m_iterator->next().isEmpty())
        return false;
    // Written only on success; when next() returns false the caller's value is untouched.
    file = m_iterator->fileInfo();
    return true;
}
