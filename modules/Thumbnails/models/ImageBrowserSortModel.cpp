/*
 * Orders the rows of the image browser by the criterion set in a word of flags. The flags come
 * from the settings at construction; setSortFlags() changes them for this model without saving
 * them. lessThan() tests the criteria in a fixed order, so the first one set wins, and hands dates
 * and names to helpers of the base class.
 */
#include "ImageBrowserSortModel.h"

#include "FileDataModel.h"

#include <Log.h>

using namespace ORVANE_NAMESPACE;
#include <Settings.h>

namespace {

const char *const kSortOrderSetting = "SettingsNameFileBrowserSortOrder";
constexpr int kDefaultSortOrder = 20;

// Ascending, this puts unpaired format 0 first, then the remaining formats, then pairs of whatever
// format, and unpaired format 1 last.
int typeRank(bool paired, int format)
{
    if (paired)
        return 2;
    if (format == 0)
        return 0;
    return format == 1 ? 3 : 1;
}

} // namespace

CImageBrowserSortModel::CImageBrowserSortModel(QObject *parent)
    : CFileDataModelProxyFilter(parent, Qt::DisplayRole), m_sortFlags(loadSortOrder())
{
}

int CImageBrowserSortModel::loadSortOrder()
{
    return CSettings().value(QLatin1String(kSortOrderSetting), kDefaultSortOrder).toInt();
}

void CImageBrowserSortModel::setSortFlags(int flags)
{
    if (flags == m_sortFlags)
        return;
    m_sortFlags = flags;
    // The proxy cannot know that lessThan() now answers differently, so it must be told to sort
    // again.
    invalidate();
}

bool CImageBrowserSortModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const bool desc = m_sortFlags & SortDescending;
    if (m_sortFlags & SortByShootDate)
        return lessThanByDate(CFileDataModel::ShootOrCreationDateRole, desc, left, right);
    if (m_sortFlags & SortByModifiedDate)
        return lessThanByDate(CFileDataModel::LastModifiedRole, desc, left, right);
    if (m_sortFlags & SortByName)
        return lessThanByName(desc, left, right);
    if (m_sortFlags & SortByFileType) {
        const bool ls = left.data(CFileDataModel::HasPartnerRole).toBool();
        const bool rs = right.data(CFileDataModel::HasPartnerRole).toBool();
        const int lt = left.data(CFileDataModel::FileFormatRole).toInt();
        const int rt = right.data(CFileDataModel::FileFormatRole).toInt();
        if (ls == rs && lt == rt)
            return lessThanByName(desc, left, right);
        const int lr = typeRank(ls, lt);
        const int rr = typeRank(rs, rt);
        // Different formats can share a rank: unpaired 2 and 3 both get 1, and the date decides.
        if (lr == rr)
            return lessThanByDate(CFileDataModel::ShootOrCreationDateRole, desc, left, right);
        return desc ? lr > rr : lr < rr;
    }
    ASSERT_X(false, QStringLiteral("unsupported sort type"));
    return QSortFilterProxyModel::lessThan(left, right);
}
