/*
 * Sorts the rows of a proxy by where their source path stands in a given list. setFilesOrder
 * stores the list with native separators, and lessThan converts each row's path the same way
 * before looking it up.
 */
#include "RecentFilesSortModel.h"

#include "FileDataModel.h"

#include <QtCore/QDir>

namespace {

// Paths compare in their own letter case, as the files do on the disk.
QStringList normalizedPaths(const QStringList &paths)
{
    QStringList result;
    result.reserve(paths.size());
    for (const QString &path : paths)
        result.append(QDir::toNativeSeparators(path));
    return result;
}

} // namespace

CRecentFilesSortModel::CRecentFilesSortModel(QObject *parent)
    : CFileDataModelProxyFilter(parent, CFileDataModel::SourcePathRole)
{
}

void CRecentFilesSortModel::setFilesOrder(const QStringList &paths)
{
    const QStringList normalized = normalizedPaths(paths);
    if (normalized == m_filesOrder)
        return;
    m_filesOrder = normalized;
    invalidate();
}

bool CRecentFilesSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // indexOf gives -1 for an unlisted path: it sorts before position 0, and two unlisted rows
    // count as equal.
    const int l = m_filesOrder.indexOf(QDir::toNativeSeparators(left.data(CFileDataModel::SourcePathRole).toString()));
    const int r = m_filesOrder.indexOf(QDir::toNativeSeparators(right.data(CFileDataModel::SourcePathRole).toString()));
    return l < r;
}
