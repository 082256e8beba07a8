#pragma once

#include "FileDataModelProxyFilter.h"

#include <QtCore/QStringList>

// The recent-images proxy: rows in the order of a list of paths; files not in
// the list come first.
class CRecentFilesSortModel : public CFileDataModelProxyFilter
{
    Q_OBJECT
public:
    explicit CRecentFilesSortModel(QObject *parent = nullptr);

    void setFilesOrder(const QStringList &paths);
    QStringList filesOrder() const { return m_filesOrder; }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    QStringList m_filesOrder;
};
