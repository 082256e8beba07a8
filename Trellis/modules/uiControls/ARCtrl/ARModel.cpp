/*
 * Keeps one flat list of name and value pairs and answers the rows from it; the string list of the
 * base class is not filled. The constructor lays down the fixed part and then reads the stored
 * custom ratios in behind it. A new ratio comes in two steps, as a combo box inserts an item:
 * insertRows() makes an empty entry at firstCustomRow, then setData() fills it, drops the oldest
 * one beyond the limit and writes the settings. Stored names and typed text both pass through
 * parseRatio(), so both end in the same normal form.
 */
#include "ARModel.h"

#include "Log.h"
#include "MathUtils.h"
#include "Settings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QRegExp>
#include <QtCore/QSize>

#include <cmath>

namespace {

const char kSettingsArray[] = "CustomAspectRatioComboboxValues";
const char kSeparatorName[] = "--separator--";
// The value of the separator and of the add entry.
constexpr double kMarkerValue = -2.0;
constexpr double kMaximumRatio = 10.0;

// Rounding to four decimals lets a stored 1.7778 stand for 16/9, which is 1.77777... when
// computed.
bool sameRatio(double a, double b)
{
    return fuzzyEqual(roundWithPrecision(a, 4), roundWithPrecision(b, 4));
}

qint64 greatestCommonDivisor(qint64 a, qint64 b)
{
    // For 1920 and 1080 the remainders are 840, 240, 120 and 0, so the divisor is 120. With a
    // below b the first pass just swaps the two.
    while (b != 0) {
        const qint64 r = a % b;
        a = b;
        b = r;
    }
    return a;
}

} // namespace

struct ARModel::Private
{
    QList<Entry> entries;
    int firstCustomRow = -1;
    int separatorRow = -1;
    int maximumCustomCount = 5;
    bool persistent = true;
};

ARModel::ARModel(const QList<Entry> &fixedEntries, QObject *parent)
    : QStringListModel(parent), d(std::make_unique<Private>())
{
    ASSERT(d->maximumCustomCount >= 1);
    d->entries = fixedEntries;
    // With four fixed entries the separator is row 4, the add entry row 5 and the first custom
    // ratio row 6; these numbers are not changed afterwards.
    d->separatorRow = d->entries.size();
    d->entries.append(Entry(QString::fromLatin1(kSeparatorName), kMarkerValue));
    d->entries.append(Entry(QCoreApplication::translate("ARModel", "Add Custom..."), kMarkerValue));
    d->firstCustomRow = d->entries.size();
    loadCustomRatios();
}

ARModel::~ARModel() = default;

void ARModel::loadCustomRatios()
{
    // The array is outside input: an entry whose name is no ratio, or whose
    // value is not that ratio (0, -1 and -2 would pass for the markers), is
    // dropped, and at most the maximum is kept.
    ORVANE_NAMESPACE::CSettings settings;
    const int size = settings.beginReadArray(QString::fromLatin1(kSettingsArray));
    int kept = 0;
    // A dropped entry does not count, so valid ones behind it still get in until the limit is
    // reached.
    for (int i = 0; i < size && kept < d->maximumCustomCount; ++i) {
        settings.setArrayIndex(i);
        const QString name = settings.value(QStringLiteral("Name")).toString();
        bool isNumber = false;
        const double value = settings.value(QStringLiteral("Value")).toDouble(&isNumber);
        const Entry parsed = parseRatio(name);
        if (parsed.first.isEmpty() || !isNumber || !std::isfinite(value)
            || !sameRatio(value, parsed.second)) {
            ORVANE_NAMESPACE::logError(QStringLiteral("Custom aspect ratio %1 = %2 in the settings is ignored")
                                           .arg(name, settings.value(QStringLiteral("Value")).toString()));
            continue;
        }
        // The parsed form goes in, not the stored text: "32/18" with 1.7778 is listed as "16/9".
        d->entries.append(parsed);
        ++kept;
    }
    settings.endArray();
}

void ARModel::storeCustomRatios() const
{
    ORVANE_NAMESPACE::CSettings settings;
    // Removed first, so entries of a longer earlier array do not remain beside the new ones.
    settings.remove(QString::fromLatin1(kSettingsArray));
    settings.beginWriteArray(QString::fromLatin1(kSettingsArray));
    for (int row = d->firstCustomRow; row < d->entries.size(); ++row) {
        settings.setArrayIndex(row - d->firstCustomRow);
        settings.setValue(QStringLiteral("Name"), d->entries.at(row).first);
        settings.setValue(QStringLiteral("Value"), d->entries.at(row).second);
    }
    settings.endArray();
}

int ARModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : d->entries.size();
}

QVariant ARModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= d->entries.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return d->entries.at(index.row()).first;
    case Qt::SizeHintRole:
        return index.row() == d->separatorRow ? QSize(100, 5) : QSize(100, 24);
    case SeparatorRowRole:
        return d->separatorRow;
    case AddEntryRowRole:
        return addEntryRow();
    default:
        return QStringListModel::data(index, role);
    }
}

Qt::ItemFlags ARModel::flags(const QModelIndex &index) const
{
    if (index.isValid() && index.row() == d->separatorRow)
        return Qt::NoItemFlags;
    return QStringListModel::flags(index);
}

bool ARModel::insertRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(count)
    if (row != d->firstCustomRow)
        return false;
    beginInsertRows(parent, row, row);
    d->entries.insert(row, Entry(QString(), 0.0));
    endInsertRows();
    return true;
}

// Takes out one row whatever the count. The separator and first custom row numbers stay as they
// are, so they remain right when the row is a custom one.
bool ARModel::removeRows(int row, int count, const QModelIndex &parent)
{
    Q_UNUSED(count)
    if (row < 0 || row >= d->entries.size())
        return false;
    beginRemoveRows(parent, row, row);
    d->entries.removeAt(row);
    endRemoveRows();
    return true;
}

bool ARModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Q_UNUSED(role)
    if (!index.isValid() || !value.canConvert<QString>() || index.row() > d->entries.size())
        return false;
    if (d->firstCustomRow >= d->entries.size())
        return false; // no row was inserted for it
    d->entries[d->firstCustomRow] = parseRatio(value.toString());
    const QModelIndex changed = this->index(d->firstCustomRow);
    emit dataChanged(changed, changed);
    // With the first custom row at 6 and a limit of 5, a sixth ratio makes 12 entries, and row 11,
    // the oldest, goes. This comes before storing, so the settings get the shortened list.
    if (d->entries.size() >= d->firstCustomRow + d->maximumCustomCount + 1)
        removeRows(d->firstCustomRow + d->maximumCustomCount, 1);
    if (d->persistent)
        storeCustomRatios();
    return true;
}

// The search runs from the top, so a fixed ratio wins over a custom one of equal value.
// Orientation counts: 0.6667 does not find 3/2.
int ARModel::findRatioIndex(double value) const
{
    for (int row = 0; row < d->entries.size(); ++row) {
        if (sameRatio(d->entries.at(row).second, value))
            return row;
    }
    return -1;
}

ARModel::Entry ARModel::parseRatio(const QString &text)
{
    static const QRegExp pattern(QStringLiteral("^([1-9][0-9]{0,6})/([1-9][0-9]{0,6})$"));
    QRegExp matcher = pattern;
    if (text.isEmpty() || !matcher.exactMatch(text))
        return Entry(QString(), 0.0);
    qint64 w = matcher.cap(1).toLongLong();
    qint64 h = matcher.cap(2).toLongLong();
    if (w == 0 || h == 0)
        return Entry(QString(), 0.0);
    const qint64 divisor = greatestCommonDivisor(w, h);
    w /= divisor;
    h /= divisor;
    // 1080/1920 is reduced by 120 and becomes "16/9" with 1.7778; 30/2 is reduced to 15/1, exceeds
    // the limit and becomes "10/1".
    qint64 big = qMax(w, h);
    qint64 small = qMin(w, h);
    if (double(big) / double(small) > kMaximumRatio) {
        big = 10;
        small = 1;
    }
    return Entry(QStringLiteral("%1/%2").arg(big).arg(small), double(big) / double(small));
}

ARModel::Entry ARModel::entry(int row) const
{
    return row >= 0 && row < d->entries.size() ? d->entries.at(row) : Entry(QString(), -1.0);
}

double ARModel::ratioAt(int row) const
{
    return entry(row).second;
}

int ARModel::separatorRow() const
{
    return d->separatorRow;
}

int ARModel::addEntryRow() const
{
    return d->firstCustomRow - 1;
}

int ARModel::firstCustomRow() const
{
    return d->firstCustomRow;
}

int ARModel::maximumCustomCount() const
{
    return d->maximumCustomCount;
}
