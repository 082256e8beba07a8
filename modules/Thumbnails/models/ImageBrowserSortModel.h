#pragma once

#include "FileDataModelProxyFilter.h"

// The image browser's proxy: by shooting date, modification date, name or
// file type, ascending or descending, after a set of sort flags.
class CImageBrowserSortModel : public CFileDataModelProxyFilter
{
    Q_OBJECT
public:
    enum SortFlag { SortByShootDate = 1, SortByModifiedDate = 2, SortByName = 4, SortByFileType = 8,
                    SortDescending = 32 };

    explicit CImageBrowserSortModel(QObject *parent = nullptr);

    // The setting "SettingsNameFileBrowserSortOrder", 20 by default.
    static int loadSortOrder();
    int sortFlags() const { return m_sortFlags; }
    // Re-sorts when the flags differ; the caller stores the setting.
    void setSortFlags(int flags);

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    int m_sortFlags;
};
