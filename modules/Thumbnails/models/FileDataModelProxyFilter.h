#pragma once

// A flat sort-filter proxy over CFileDataModel that hides the non-raw side
// of every twin pair.

#include <QtCore/QSortFilterProxyModel>

class CFileDataModelProxyFilter : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    CFileDataModelProxyFilter(QObject *parent, int sortRole);

    QModelIndex parent(const QModelIndex &child) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    QModelIndex buddy(const QModelIndex &index) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThanByName(bool descending, const QModelIndex &left, const QModelIndex &right) const;
    bool lessThanByDate(int role, bool descending, const QModelIndex &left, const QModelIndex &right) const;
};
