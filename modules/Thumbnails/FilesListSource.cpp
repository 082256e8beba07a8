/*
 * Hands out a copied file list one entry at a time, through an iterator that moves forward only.
 */
#include "FilesListSource.h"

CFilesListSource::CFilesListSource(const QList<QFileInfo> &files) : m_files(files), m_current(m_files.cbegin()) {}

void CFilesListSource::start() {}

bool CFilesListSource::next(QFileInfo &file)
{
    if (m_current == m_files.cend())
        return false;
    file = *m_current;
    ++m_current;
    return true;
}
