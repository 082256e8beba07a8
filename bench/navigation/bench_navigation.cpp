// The previous/next navigation of the real window while the image browser's
// rows arrive one at a time: how many neighbour searches 10,000 arrivals
// cost, and how long one search over 10,000 rows takes with the opened image
// on the last row (the worst case). Prints one "name value" line per figure.
// Target: one search per burst of arrivals, under 20 ms per search.
// Usage (with a display, e.g. under xvfb-run): lnvo3_bench_navigation
#include "../BenchSupport.h"

#include "Application.h"
#include "MainWindow.h"
#include "MainWindowFilesNavigator.h"

#include <CSettingsWidget.h>
#include <MainWindowUiLocker.h>
#include <ThumbnailsView.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QIdentityProxyModel>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QAction>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kTimedSearches = 25;
constexpr int kSourcePathRole = Qt::UserRole + 1;

void print(const char *name, double value)
{
    std::printf("%s %.4f\n", name, value);
    std::fflush(stdout);
}

// Stands behind the view instead of its sort model, over rows the bench
// adds. A search reads the opened image's row once, where it finds it, so
// the reads of that row count the searches.
class CCountingRows : public QIdentityProxyModel
{
public:
    explicit CCountingRows(QAbstractItemModel *rows, QObject *parent) : QIdentityProxyModel(parent)
    {
        QIdentityProxyModel::setSourceModel(rows);
    }
    // Keeps the bench's rows when the view offers its own model.
    void setSourceModel(QAbstractItemModel *) override {}

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == kSourcePathRole && index.row() == openedRow)
            ++openedRowReads;
        return QIdentityProxyModel::data(index, role);
    }

    int openedRow = 0;
    mutable int openedRowReads = 0;
};

QStandardItem *row(const QString &path)
{
    auto *item = new QStandardItem(QFileInfo(path).fileName());
    item->setData(path, kSourcePathRole);
    return item;
}

} // namespace

int main(int argc, char **argv)
{
    Bench::PrivateHome home;
    if (!home.isValid())
        return 2;
    QByteArray photo(LNVO3_BENCH_PHOTO);
    int appArgc = 2;
    char *appArgv[] = {argv[0], photo.data(), nullptr};
    Q_UNUSED(argc)
    CApplication application(appArgc, appArgv);
    if (application.initialize(nullptr) != CBaseApplication::InitImageOpened)
        return 3;
    auto *window = static_cast<CMainWindow *>(application.baseMainWindow());
    CMainWindowFilesNavigator *navigator = window ? window->filesNavigator() : nullptr;
    if (!navigator)
        return 4;
    // The photograph's first processing and the window's lock end first.
    for (int i = 0; i < 600 && (!window->form().settingsWidget->isEnabled() || window->uiLocker()->isApplied()); ++i)
        Bench::pause(100);
    const QString opened = window->openedFilePath();
    const QString folder = QFileInfo(opened).absolutePath();

    QStandardItemModel rows;
    auto *counting = new CCountingRows(&rows, window);
    window->form().imageBrowserView->setModel(counting);
    navigator->updateFileNavigationButtons();
    Bench::pause(200);

    // Arrivals: the opened image first, then one row per turn of the event
    // loop, as a folder scan delivers them.
    counting->openedRowReads = 0;
    QElapsedTimer arrival;
    arrival.start();
    rows.appendRow(row(opened));
    QCoreApplication::processEvents();
    for (int i = 1; i < kRows; ++i) {
        rows.appendRow(row(folder + QStringLiteral("/photo_%1.jpg").arg(i, 5, 10, QLatin1Char('0'))));
        QCoreApplication::processEvents();
    }
    const double arrivalMs = double(arrival.nsecsElapsed()) / 1e6;
    Bench::pause(4 * CMainWindowFilesNavigator::kModelChangeDelayMs);
    print("rows", rows.rowCount());
    print("arrival_ms", arrivalMs);
    print("searches_during_arrival", counting->openedRowReads);
    print("next_enabled", window->form().actionSwitchToNextFile->isEnabled() ? 1 : 0);

    // One search with the opened image on the last row.
    rows.appendRow(rows.takeRow(0));
    counting->openedRow = rows.rowCount() - 1;
    Bench::pause(4 * CMainWindowFilesNavigator::kModelChangeDelayMs);
    std::vector<double> times;
    for (int i = 0; i < kTimedSearches; ++i) {
        QElapsedTimer search;
        search.start();
        navigator->updateFileNavigationButtons();
        times.push_back(double(search.nsecsElapsed()) / 1e6);
    }
    print("search_ms_median", Bench::median(times));
    print("search_ms_max", *std::max_element(times.begin(), times.end()));
    return 0;
}
