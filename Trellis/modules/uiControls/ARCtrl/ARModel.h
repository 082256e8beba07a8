#pragma once

// The rows of the aspect-ratio chooser: the owner's fixed ratios, a
// separator, "Add Custom..." and up to five ratios the user typed, newest
// first, kept in the settings array "CustomAspectRatioComboboxValues".
// Values: a ratio is width / height; -1 no constraint, 0 the image's own
// ratio, -2 the separator and the add entry.

#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QStringListModel>

#include <memory>

class ARModel : public QStringListModel
{
    Q_OBJECT
public:
    using Entry = QPair<QString, double>;

    static constexpr int SeparatorRowRole = Qt::UserRole + 1;
    static constexpr int AddEntryRowRole = Qt::UserRole + 2;

    ARModel(const QList<Entry> &fixedEntries, QObject *parent = nullptr);
    ~ARModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Only at the first custom row, one empty entry whatever the count.
    bool insertRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    // Stores the parsed text as the newest custom ratio, whatever the row.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // First row whose value equals `value` at 4 decimals; -1 when none.
    int findRatioIndex(double value) const;
    // "W/H" reduced, landscape and at most 10/1; an empty name and 0 when
    // the text is no ratio of positive integers.
    static Entry parseRatio(const QString &text);

    Entry entry(int row) const;
    // -1 for a row outside the list.
    double ratioAt(int row) const;
    int separatorRow() const;
    int addEntryRow() const;
    int firstCustomRow() const;
    int maximumCustomCount() const;

private:
    void loadCustomRatios();
    void storeCustomRatios() const;

    struct Private;
    std::unique_ptr<Private> d;
};
