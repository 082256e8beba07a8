/*
 * Keeps a thumbnails view flat and decides which rows of a twin pair it shows. A row without a
 * partner passes unseen by the mask; a paired one passes or fails by its format. The name and date
 * comparisons are strict orders that carry their own direction flag, and equal dates fall back to
 * names.
 */
#include "FileDataModelProxyFilter.h"

#include "FileDataModel.h"

#include <QtCore/QDateTime>

namespace {

// Bit t + 1 set: a paired item of format t stays visible. Hidden: no format
// (-1), JPEG, the first TIFF, BMP, PNG and THM.
constexpr quint32 kShownPairedFormatsMask = 0x7bfff8;
constexpr quint32 kHighestMaskedFormat = 24;

} // namespace

CFileDataModelProxyFilter::CFileDataModelProxyFilter(QObject *parent, int sortRole) : QSortFilterProxyModel(parent)
{
    setSortRole(sortRole);
    // Without a sort column the proxy would keep source order. Qt remembers this one and applies
    // it when a source model is set.
    sort(0, Qt::AscendingOrder);
}

QModelIndex CFileDataModelProxyFilter::parent(const QModelIndex &) const
{
    return QModelIndex();
}

bool CFileDataModelProxyFilter::canFetchMore(const QModelIndex &) const
{
    return false;
}

QModelIndex CFileDataModelProxyFilter::buddy(const QModelIndex &index) const
{
    return index;
}

bool CFileDataModelProxyFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (!sourceModel())
        return false;
    const QModelIndex source = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!source.isValid())
        return false;
    if (!source.data(CFileDataModel::HasPartnerRole).toBool())
        return true;
    // Format 0 gives bit 1, which is clear, so the row is hidden. Format 24 gives bit 25, beyond
    // the mask, so it is shown.
    const quint32 bit = quint32(source.data(CFileDataModel::FileFormatRole).toInt() + 1);
    if (bit > kHighestMaskedFormat)
        return true;
    return (kShownPairedFormatsMask >> bit) & 1u;
}

bool CFileDataModelProxyFilter::lessThanByName(bool descending, const QModelIndex &left,
                                               const QModelIndex &right) const
{
    const int result = QString::compare(left.data(Qt::DisplayRole).toString(), right.data(Qt::DisplayRole).toString(),
                                        Qt::CaseInsensitive);
    return descending ? result > 0 : result < 0;
}

bool CFileDataModelProxyFilter::lessThanByDate(int role, bool descending, const QModelIndex &left,
                                               const QModelIndex &right) const
{
    const QDateTime l = left.data(role).toDateTime();
    const QDateTime r = right.data(role).toDateTime();
    if (l == r)
        return lessThanByName(descending, left, right);
    return descending ? r < l : l < r;
}
