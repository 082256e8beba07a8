/*
 * Drives a real CThumbnailsView, shown in a window behind its sort proxy, through layout, input,
 * renaming, deleting, folder watching, thumbnail loading and file manager calls. Helpers in the
 * anonymous namespace write test pictures, answer modal boxes and popup menus from timers, and
 * read back model states and painted pixels. Each test builds its own fixture and temporary
 * folders, then waits on the event loop with a time limit, since scans, loads and file events
 * arrive asynchronously. The folder observer is one instance shared by the views, so tests clear
 * their view before they end. main starts a private D-Bus session before the application object,
 * and the file manager tests depend on its address.
 */
#include "RandomFolderChanges.h"
#include "ThumbnailsTestFiles.h"

#include <FileDataModel.h>
#include <FileWatcher.h>
#include <FileWatcherObserver.h>
#include <ThumbnailsManager.h>
#include <ImageBrowserSortModel.h>
#include <ThumbnailsDelegate.h>
#include <ThumbnailsView.h>

#include <AppStyleSheets.h>
#include <RecordingLogger.h>

#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtDBus/QDBusConnection>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QOpenGLWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <memory>

using namespace ThumbnailsTestFiles;

namespace {

// Falls back to the current directory when the build directory variable is unset. The folder is
// made on demand, and making it again does no harm, so a caller can save to the result at once.
QString screenshotPath(const QString &name)
{
    QDir dir(qEnvironmentVariable("LNVO3_BUILD_DIR", QDir::currentPath()) + QStringLiteral("/tests/screenshots"));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(name);
}

// Counts the calls the observer makes; never touches the disk.
class CCountingWatcher : public CFileWatcher
{
public:
    // The observer makes its watcher itself through the factory, so a test has no pointer to it.
    // The constructor leaves the newest instance in s_last for the test to pick up.
    CCountingWatcher() { s_last = this; }
    ~CCountingWatcher() override
    {
        // Cleared only when this is still the newest instance; an older watcher dying later must
        // not wipe the pointer to its successor.
        if (s_last == this)
            s_last = nullptr;
        // Counted in a static because the object is gone by the time a test asks whether it was
        // deleted.
        ++s_deleted;
    }
    int watchingDirsCount() const override { return m_dirs.size(); }
    bool addWatchingDir(QString dirPath) override
    {
        // Counts calls, not distinct folders: adding one path twice gives m_adds 2 while m_dirs
        // holds one entry. That is how a redundant request from the observer would show up.
        ++m_adds;
        m_dirs.insert(dirPath);
        return true;
    }
    bool removeWatchingDir(QString dirPath) override
    {
        ++m_removes;
        return m_dirs.remove(dirPath);
    }
    // Leaves m_removes alone, so that counter speaks only of folders removed one at a time.
    void clearWatchingDirs() override { m_dirs.clear(); }
    // Lets a test play the part of the file system: the signal goes out with no file created or
    // removed.
    void emitRemoved(const QFileInfo &fi) { emit fileDirRemoved(fi); }
    void emitAdded(const QFileInfo &fi) { emit fileDirAdded(fi); }

    QSet<QString> m_dirs;
    int m_adds = 0;
    int m_removes = 0;
    static CCountingWatcher *s_last;
    static int s_deleted;
};
CCountingWatcher *CCountingWatcher::s_last = nullptr;
int CCountingWatcher::s_deleted = 0;

CFileWatcher *makeCountingWatcher()
{
    // The caller receives ownership; the observer test checks through s_deleted that the watcher
    // is deleted along with the last view.
    return new CCountingWatcher;
}

// A view behind its sort proxy, on the plain viewport, shown at a fixed size.
struct ViewFixture
{
    // The viewport is chosen before the model is attached and before the view is shown. With
    // openGL the scroll area takes ownership of the new widget.
    explicit ViewFixture(int width = 1000, int height = 600, bool openGL = false)
    {
        if (openGL)
            view.setViewport(new QOpenGLWidget);
        else
            view.setupViewport(nullptr);
        view.setModel(&proxy);
        view.resize(width, height);
        // Set here so that an empty folder has a text to paint, which the tests for the empty view
        // look for in the pixels.
        view.m_emptyText = QStringLiteral("No images in this folder");
    }
    // Viewport width W (the view adds the scroll-bar extent and one pixel).
    void setAvailableWidth(int w)
    {
        // The extent comes from the style in use, so the width left for cells is the same whatever
        // scroll bar the platform draws. With an extent of 14, asking for 1000 resizes the view to
        // 1015.
        const int extent = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view.verticalScrollBar());
        view.resize(w + extent + 1, view.height());
    }
    // Shows the view with that many columns, then the folder.
    bool showFolder(const QString &folder, int columns)
    {
        // The order matters: the column count is turned into a cell size from the width at that
        // moment, so the window must be exposed at its size before setVignetteSize, and the folder
        // comes last.
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            return false;
        view.setVignetteSize(columns);
        view.showFolder(folder);
        return true;
    }
    bool waitRows(int rows)
    {
        // Polls while events are processed, for at most 10 seconds. It returns as soon as the
        // count matches, so a test that expects the count to stay put has to wait a little longer
        // and compare again.
        return QTest::qWaitFor([&] { return proxy.rowCount() == rows; }, 10000);
    }
    // As showFolder, and waits until the scan has ended with that many rows.
    bool showScannedFolder(const QString &folder, int columns, int rows)
    {
        // The spy exists before the folder is shown, or a quick scan could end unseen.
        // QSignalSpy::wait notices only signals still to come, hence the look at the count first.
        QSignalSpy finished(view.fileModel(), &CFileDataModel::scanningWasFinished);
        return showFolder(folder, columns) && waitRows(rows) && (finished.count() > 0 || finished.wait(10000));
    }
    // Declared before the view, so it is destroyed after it and the view never outlives its model.
    CImageBrowserSortModel proxy;
    CThumbnailsView view;
};

// Answers the next modal box with the button of that text.
void answerNextBox(const QString &button, QString *seenText = nullptr)
{
    // Must be called before the action that opens the box. The box blocks the caller in its own
    // event loop, where this timer still fires. With no box up yet it arms itself again every 50
    // ms, without a limit. The string behind seenText has to live until the box has been answered.
    QTimer::singleShot(50, [button, seenText] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return answerNextBox(button, seenText);
        if (seenText) {
            QStringList texts;
            // All labels are joined, since the message can be spread over several of them; callers
            // search the result with contains().
            for (QLabel *label : box->findChildren<QLabel *>())
                texts << label->text();
            *seenText = texts.join(QLatin1Char('\n'));
        }
        // The ampersand that marks the keyboard shortcut is stripped before comparing, so "&Yes"
        // matches "Yes". A text that matches no button leaves the box open and the caller blocked.
        for (QPushButton *b : box->findChildren<QPushButton *>())
            if (b->text().remove(QLatin1Char('&')) == button)
                return b->click();
    });
}

// Small pictures of three widths, or all of `width` x `height` when given.
bool writePhotos(const QDir &dir, int count, int width = 0, int height = 120)
{
    for (int i = 0; i < count; ++i) {
        // Widths run 160, 200, 240 and start over, so neighbouring cells hold different aspect
        // ratios. The zero-padded number in the name makes the order by name equal the order of
        // creation, IMG_0002 before IMG_0010.
        const int w = width > 0 ? width : 160 + (i % 3) * 40;
        if (!writeJpeg(dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), {}, w, height))
            return false;
    }
    return true;
}

// The test pictures' gradient inside `rect`: red grows from left to right,
// blue stays at half.
bool isTestGradient(const QImage &image, const QRect &rect)
{
    // Samples two points on the middle row, a fifth of the width in from each side. For a
    // rectangle 200 wide starting at 0 these are x = 40 and x = 159. Staying off the edges avoids
    // borders and blended pixels.
    const int y = rect.center().y();
    const QColor left = image.pixelColor(rect.left() + rect.width() / 5, y);
    const QColor right = image.pixelColor(rect.right() - rect.width() / 5, y);
    // The tolerance accepts blue from 112 to 144, which leaves room for lossy JPEG coding and
    // scaling. The red difference of 60 is low enough for a crop: in the middle half of a ramp
    // from 0 to 255 the two samples still differ by about 76.
    const auto halfBlue = [](const QColor &c) { return qAbs(c.blue() - 128) <= 16; };
    return halfBlue(left) && halfBlue(right) && right.red() - left.red() >= 60;
}

// The Trash folders of the test's HOME.
bool makeHomeTrash()
{
    // A desktop trash keeps the file itself under files and a record of its origin under info.
    // mkpath also succeeds when the folders are already there, so several tests can call this.
    return QDir::home().mkpath(QStringLiteral(".local/share/Trash/files")) &&
           QDir::home().mkpath(QStringLiteral(".local/share/Trash/info"));
}

// The file and its record in the HOME Trash.
bool inHomeTrash(const QString &name)
{
    // Both halves are required, as a file without its record could not be restored. The name must
    // be unchanged, so a test needs a name that is not yet in the Trash.
    const QDir home = QDir::home();
    return QFile::exists(home.filePath(QStringLiteral(".local/share/Trash/files/") + name)) &&
           QFile::exists(home.filePath(QStringLiteral(".local/share/Trash/info/") + name + QStringLiteral(".trashinfo")));
}

// Chooses the entry of the next popup menu whose text starts with `prefix`.
void chooseNextMenuEntry(const QString &prefix)
{
    // Works like answerNextBox: arm it first, then open the menu, whose own event loop runs the
    // timer. It tries again every 50 ms until a popup is up.
    QTimer::singleShot(50, [prefix] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return chooseNextMenuEntry(prefix);
        for (QAction *a : menu->actions()) {
            // A prefix is enough because an entry can carry trailing spaces after its words, as
            // "Show in File Manager" does.
            if (a->text().startsWith(prefix)) {
                menu->setActiveAction(a);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // Reached when no entry matches; closing the menu lets the blocked caller go on and fail
        // on its own check instead of hanging.
        menu->close();
    });
}

// Shows `folder`, which holds one picture, and selects that picture.
QModelIndex showOnlyPicture(ViewFixture &f, const QString &folder)
{
    // An invalid index tells the caller that the window or the row never came; callers verify it
    // before opening the menu.
    f.view.show();
    if (!QTest::qWaitForWindowExposed(&f.view))
        return QModelIndex();
    f.view.showFolder(folder);
    if (!f.waitRows(1))
        return QModelIndex();
    const QModelIndex index = f.proxy.index(0, 0);
    f.view.selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    return index;
}

// "Show in File Manager" from the context menu of the item at `index`.
void revealFromMenu(ViewFixture &f, const QModelIndex &index)
{
    // The choice is armed before the event is sent, because sendEvent returns only after the menu
    // has closed.
    chooseNextMenuEntry(QStringLiteral("Show in File Manager"));
    // Taken in viewport coordinates, which is what the event needs since it is sent to the
    // viewport; only the last argument is a global position.
    const QPoint at = f.view.visualRect(index).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, f.view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(f.view.viewport(), &menuEvent);
}

QModelIndex rowOfPath(const QAbstractItemModel &model, const QString &path)
{
    // A linear search by path, because rows move when the proxy sorts again after a rename.
    // Returns an invalid index when the path is not shown, so callers can poll on isValid().
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.index(r, 0).data(CFileDataModel::SourcePathRole).toString() == path)
            return model.index(r, 0);
    return QModelIndex();
}

int requestedCount(const QList<QPersistentModelIndex> &rows)
{
    int n = 0;
    for (const QPersistentModelIndex &index : rows) {
        const int state = index.data(CFileDataModel::ThumbnailStateRole).toInt();
        // Low and high resolution requests count alike, one per row at most. Finished and failed
        // loads are not counted, so zero means that no row is still waiting.
        n += state == CAbstractThumbnailsManager::ThumbnailLowResRequested ||
             state == CAbstractThumbnailsManager::ThumbnailHiResRequested;
    }
    return n;
}

QList<QPersistentModelIndex> rowsInSight(const CThumbnailsView &view)
{
    // Persistent indexes follow their items when rows move, so a list taken before scrolling can
    // still be asked for states and positions afterwards.
    QList<QPersistentModelIndex> rows;
    for (int r = 0; r < view.model()->rowCount(); ++r) {
        const QModelIndex index = view.model()->index(r, 0);
        if (view.viewport()->rect().intersects(view.visualRect(index)))
            rows << index;
    }
    return rows;
}

// Text drawn across the middle of an otherwise plain view.
bool hasCentredText(const QImage &image)
{
    // The corner pixel stands for the background. Only the middle half of the centre row is
    // scanned: for a 600 x 400 image x runs from 150 to 449 at y = 200, and one differing pixel is
    // enough.
    const QColor background = image.pixelColor(5, 5);
    for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
        if (image.pixelColor(x, image.height() / 2) != background)
            return true;
    return false;
}

// The file manager's D-Bus object, as the desktop's would answer it.
class CMockFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // One entry per call received, each with the URIs of that call, so a test can check both the
    // number of calls and their content.
    QList<QStringList> calls;
public slots:
    // Exported on the bus under this very name and signature, a list of strings and a string;
    // renaming the slot or changing its arguments would make callers miss it.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId)
        calls << uris;
    }
};

// A session bus of the test's own, so that no call reaches the desktop's bus.
struct CPrivateSessionBus
{
    CPrivateSessionBus()
    {
        // Removed first, so that this process does not keep the desktop's address if the daemon
        // fails to start. The variable is set again only once the new address is known.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                     QStringLiteral("--print-address")});
        // A missing dbus-daemon program ends here with an empty address, which the tests take as
        // "no bus".
        if (!daemon.waitForStarted(5000))
            return;
        QByteArray line;
        // The address can arrive in pieces, so reading goes on until the line is complete. A pause
        // of 5 seconds without output ends the loop as well.
        while (!line.contains('\n') && daemon.waitForReadyRead(5000))
            line += daemon.readAllStandardOutput();
        address = QString::fromUtf8(line).trimmed();
        if (!address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    }
    ~CPrivateSessionBus()
    {
        if (daemon.state() == QProcess::NotRunning)
            return;
        // Asks politely first and kills after 3 seconds. The last wait collects a killed process,
        // so that the QProcess is not destroyed with its child still running.
        daemon.terminate();
        if (!daemon.waitForFinished(3000))
            daemon.kill();
        daemon.waitForFinished(3000);
    }
    QProcess daemon;
    QString address;
};
// Copied from the bus object in main, because the tests are slots without arguments. Empty means
// that no private bus is running.
QString s_busAddress;

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot once per row of
// its _data function. Each QVERIFY or QCOMPARE that fails returns from the slot at once, so
// cleanup that must happen belongs before the check or in a guard.
class TestThumbnailsView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A signal spy stores arguments as QVariant, which needs the pointer type registered under
        // the name used in the signal.
        qRegisterMetaType<const CThumbnailsView *>("const CThumbnailsView*");
        addProgramFormats(true);
        // The good thumbnails render through the engine, started as the program does.
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        // Fonts and style sheet are loaded before any view exists, so that sizes and colours in
        // the pixel checks come from the program's own look.
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
    }

    // Pairs with Initialize in initTestCase and runs after the last test, when the views that used
    // the engine are gone.
    void cleanupTestCase() { Orvane::Engine::Finalize(); }

    void grid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cell");
        // The available 1000 px divided by the column count and rounded down, for 2 to 10 columns:
        // 1000 / 3 gives 333 and 1000 / 7 gives 142.
        const int cells[] = {500, 333, 250, 200, 166, 142, 125, 111, 100};
        for (int c = 2; c <= 10; ++c)
            QTest::addRow("W1000 %d columns", c) << 1000 << c << cells[c - 2];
        QTest::newRow("W1000 keeps 142") << 1000 << 7 << 142;
        // With 142 as the preferred size, 1100 px still hold seven cells, which widen to 1100 / 7
        // = 157. The two narrower rows hold six and five cells, and their expected sizes lie one
        // pixel under the even splits of 150 and 152.
        QTest::newRow("W1100 widens to 157") << 1100 << 7 << 157;
        QTest::newRow("W900 gives 149") << 900 << 7 << 149;
        QTest::newRow("W760 gives 151") << 760 << 7 << 151;
    }
    void grid()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, cell);
        ViewFixture f(1200);
        f.view.show();
        // The column count is applied at 1000 px in every row, whatever the row's own width,
        // because that is the moment the preferred size is derived.
        f.setAvailableWidth(1000);
        f.view.setVignetteSize(columns);
        // The later rows resize with the preferred size fixed at 1000 px.
        f.setAvailableWidth(width);
        // Three values have to agree: what the view computes for its width, the grid it lays items
        // out on, and the cell the delegate paints. If one lags behind, pictures and click areas
        // drift apart.
        QCOMPARE(f.view.fittedCellSize(f.view.minimumCellSize()), cell);
        QCOMPARE(f.view.gridSize(), QSize(cell, cell));
        QCOMPARE(f.view.thumbnailsDelegate()->cellSize(), QSize(cell, cell));
    }

    void scrollStepAndBounds()
    {
        ViewFixture f(1200, 300);
        QTemporaryDir dir;
        QVERIFY(writePhotos(QDir(dir.path()), 30));
        f.view.show();
        f.setAvailableWidth(1000);
        f.view.showFolder(dir.path());
        QVERIFY(f.waitRows(30));
        f.view.setVignetteSize(7);
        // The step follows the cell size: an eighth of 142 is 17.75 and an eighth of 100 is 12.5,
        // which round to 18 and 13.
        QCOMPARE(f.view.verticalScrollBar()->singleStep(), 18);
        f.view.setVignetteSize(10);
        QCOMPARE(f.view.verticalScrollBar()->singleStep(), 13);
        // Column counts outside 2..10 change nothing.
        f.view.setVignetteSize(1);
        f.view.setVignetteSize(11);
        QCOMPARE(f.view.gridSize(), QSize(100, 100));
        // Too narrow for any cell: the last grid stays, nothing divides by zero.
        f.view.resize(1, 300);
        QTest::qWait(20);
        QCOMPARE(f.view.gridSize(), QSize(100, 100));
        // A valid column count, yet at one pixel of width no cell can be derived from it, so the
        // grid of 100 stays here too.
        f.view.setVignetteSize(5);
        QCOMPARE(f.view.gridSize(), QSize(100, 100));
        f.view.clear();
    }

    void zoomWheel()
    {
        ViewFixture f;
        QSignalSpy zoom(&f.view, &CThumbnailsView::zoomFileBrowserView);
        // Sends one wheel event with Ctrl held. The delta goes into the angle argument, either
        // vertical or horizontal, and the pixel delta stays empty, as from an ordinary mouse
        // wheel.
        auto wheel = [&](int delta, bool vertical = true) {
            QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), vertical ? QPoint(0, delta) : QPoint(delta, 0),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(f.view.viewport(), &e);
        };
        for (int i = 0; i < 19; ++i)
            wheel(30);
        // Nineteen steps of 30 add up to 570 and must stay silent; the twentieth reaches 600 and
        // gives a single signal of 120.
        QCOMPARE(zoom.count(), 0);
        wheel(30);
        QCOMPARE(zoom.count(), 1);
        QCOMPARE(zoom.takeFirst().at(0).toInt(), 120);
        // A full notch backwards needs no run-up: one event gives one signal at once, with the
        // sign of the direction.
        wheel(-120);
        QCOMPARE(zoom.count(), 1);
        QCOMPARE(zoom.takeFirst().at(0).toInt(), -120);
        // A few backward steps inside a forward run keep the forward count.
        for (int i = 0; i < 10; ++i)
            wheel(30);
        for (int i = 0; i < 3; ++i)
            wheel(-30);
        for (int i = 0; i < 10; ++i)
            wheel(30);
        // Ten forward steps, three back and ten forward again make twenty forward steps but a net
        // delta of only 510. The signal still comes, so backward steps are not subtracted from the
        // forward count.
        QCOMPARE(zoom.count(), 1);
        QCOMPARE(zoom.takeFirst().at(0).toInt(), 120);
        wheel(-120); // reset the shared counters
        zoom.clear();
        // A horizontal delta does not zoom even with Ctrl held.
        wheel(120, false);
        QCOMPARE(zoom.count(), 0);
    }

    void wheelScale_data()
    {
        QTest::addColumn<double>("setting");
        QTest::addColumn<int>("system");
        QTest::addColumn<double>("scale");
        // The scale is the wanted lines over the system's lines, here 7 / 3. A quotient below one,
        // such as 7 / 10, is raised to 1, and zero system lines give 0 instead of a division by
        // zero.
        QTest::newRow("7 over 3") << 7.0 << 3 << 7.0 / 3.0;
        QTest::newRow("never below one") << 7.0 << 10 << 1.0;
        QTest::newRow("no system lines") << 7.0 << 0 << 0.0;
    }
    void wheelScale()
    {
        QFETCH(double, setting);
        QFETCH(int, system);
        QFETCH(double, scale);
        QCOMPARE(CThumbnailsView::wheelScaleFor(setting, system), scale);
    }

    void folderKeyboardMouseAndScreenshot()
    {
        ViewFixture f(900, 560);
        QDir home = QDir::home();
        QTemporaryDir dir(home.filePath(QStringLiteral("photosXXXXXX")));
        QVERIFY(writePhotos(QDir(dir.path()), 30));
        QFile corrupt(QDir(dir.path()).filePath(QStringLiteral("IMG_9999.jpg")));
        QVERIFY(corrupt.open(QIODevice::WriteOnly));
        // Starts with the bytes of a JPEG header and goes on as plain text, so the file passes for
        // a picture by its name and first bytes but cannot be decoded.
        corrupt.write(QByteArray("\xFF\xD8\xFF\xE0 not really a JPEG"));
        corrupt.close();
        QVERIFY(f.showFolder(dir.path(), 5));
        // The corrupt file may be refused by the scanner or shown broken.
        QVERIFY(QTest::qWaitFor([&] { return f.proxy.rowCount() >= 30; }, 10000));
        // Every cell in sight ends with its sharp thumbnail, the picture itself.
        QList<QModelIndex> shown;
        // Collects the rows that are at least partly visible, since those are the ones the view
        // has to load. The corrupt file is left out because it can never reach the sharp state.
        for (int r = 0; r < f.proxy.rowCount(); ++r) {
            const QModelIndex index = f.proxy.index(r, 0);
            if (f.view.viewport()->rect().intersects(f.view.visualRect(index)) &&
                index.data(CFileDataModel::SourcePathRole).toString() != corrupt.fileName())
                shown << index;
        }
        // Guards the checks below, which would pass on an empty list without having looked at a
        // thumbnail.
        QVERIFY(shown.size() >= 10);
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         for (const QModelIndex &index : qAsConst(shown))
                             if (index.data(CFileDataModel::ThumbnailStateRole).toInt() !=
                                 CAbstractThumbnailsManager::ThumbnailHiResLoaded)
                                 return false;
                         return true;
                     },
                     15000),
                 qPrintable(QStringLiteral("state of the first cell: %1")
                                .arg(shown.first().data(CFileDataModel::ThumbnailStateRole).toInt())));
        for (const QModelIndex &index : qAsConst(shown)) {
            // Reads the pixmap from the model, before any painting by the delegate, so a failure
            // here points to loading and not to drawing.
            const QImage thumbnail = index.data(Qt::DecorationRole).value<QPixmap>().toImage();
            QVERIFY(!thumbnail.isNull());
            QVERIFY2(isTestGradient(thumbnail, thumbnail.rect()), qPrintable(index.data().toString()));
        }

        QSignalSpy open(&f.view, &CThumbnailsView::requestToOpenFile);
        const QModelIndex first = f.proxy.index(0, 0);
        // Return acts on the current item, so the index is made current before the key is sent.
        f.view.setCurrentIndex(first);
        QTest::keyClick(&f.view, Qt::Key_Return);
        QCOMPARE(open.count(), 1);
        // takeFirst also empties the spy, which lets the double click below be checked for a count
        // of one again.
        QCOMPARE(open.takeFirst().at(0).toString(), first.data(CFileDataModel::SourcePathRole).toString());

        // Right at a row's end goes to the next row's first item, Left back.
        const int columns = f.view.columnCountForCellSize(f.view.gridSize().width());
        QVERIFY(columns >= 2);
        f.view.setCurrentIndex(f.proxy.index(columns - 1, 0));
        QTest::keyClick(&f.view, Qt::Key_Right);
        QCOMPARE(f.view.currentIndex().row(), columns);
        QTest::keyClick(&f.view, Qt::Key_Left);
        QCOMPARE(f.view.currentIndex().row(), columns - 1);

        // Double click: the cell body opens, the name band renames.
        const QModelIndex second = f.proxy.index(1, 0);
        const QRect cell = f.view.visualRect(second);
        QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(open.count(), 1);
        // The editor may not exist yet or may exist hidden; both mean that the double click opened
        // the file without starting a rename.
        QVERIFY(!f.view.thumbnailsDelegate()->editor() || !f.view.thumbnailsDelegate()->editor()->isVisible());

        // Released over empty space the selection goes.
        f.view.selectionModel()->select(second, QItemSelectionModel::ClearAndSelect);
        const QRect last = f.view.visualRect(f.proxy.index(f.proxy.rowCount() - 1, 0));
        const QPoint empty(last.right() + 10, last.center().y());
        // Ten pixels right of the last cell is empty space only when the last row is not full and
        // is in view. Otherwise this part is passed over.
        if (f.view.viewport()->rect().contains(empty) && !f.view.indexAt(empty).isValid()) {
            QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, empty);
            QVERIFY(f.view.selectionModel()->selectedIndexes().isEmpty());
        }

        // Screenshot: one cell selected, the mouse over another.
        f.view.selectionModel()->select(f.proxy.index(0, 0), QItemSelectionModel::ClearAndSelect);
        const QPoint hover = f.view.visualRect(f.proxy.index(2, 0)).center();
        QTest::mouseMove(f.view.viewport(), hover);
        // Hovering is tracked through hover events, so one is sent directly; the test then does
        // not rest on the platform turning a synthetic mouse move into one.
        QHoverEvent move(QEvent::HoverMove, hover, hover + QPoint(1, 0));
        QApplication::sendEvent(f.view.viewport(), &move);
        QTest::qWait(100);
        const QImage shot = f.view.grab().toImage();
        QVERIFY(shot.save(screenshotPath(QStringLiteral("thumbnailsView_grid.png"))));
        const QRect selectedCell = f.view.visualRect(f.proxy.index(0, 0));
        // Sampled just inside the cell's corner, where the selection and hover colours are visible
        // beside the picture. A change of these colours in the look of the cells has to be made
        // here as well.
        QCOMPARE(shot.pixelColor(selectedCell.topLeft() + QPoint(1, 1)), QColor(QStringLiteral("#8cbcda")));
        const QRect hoverCell = f.view.visualRect(f.proxy.index(2, 0));
        QCOMPARE(shot.pixelColor(hoverCell.topLeft() + QPoint(2, 2)), QColor(QStringLiteral("#333333")));
        // The cells show the pictures, not the broken-content icon.
        for (int r = 0; r < 3; ++r) {
            // Only the middle half of the picture area is examined. A 240 x 120 picture fitted
            // into a square fills half its height, so the crop stays on the picture for all three
            // widths.
            const QRect area = f.view.thumbnailsDelegate()->imageRect(f.view.visualRect(f.proxy.index(r, 0)));
            QVERIFY2(isTestGradient(shot, area.adjusted(area.width() / 4, area.height() / 4, -area.width() / 4,
                                                        -area.height() / 4)),
                     qPrintable(QString::number(r)));
        }
        f.view.clear();
    }

    void emptyStateAfterScan()
    {
        ViewFixture f(600, 400);
        QTemporaryDir dir;
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        // Created before the folder is shown, so that the end of a very quick scan of an empty
        // folder is recorded too.
        QSignalSpy finished(f.view.fileModel(), &CFileDataModel::scanningWasFinished);
        f.view.showFolder(dir.path());
        // Taken straight after showFolder, before the event loop can deliver the end of the scan,
        // so the centre still shows plain background to compare with.
        const QColor background = f.view.grab().toImage().pixelColor(300, 200);
        QVERIFY(finished.wait(10000) || finished.count() > 0);
        QTest::qWait(50);
        const QImage after = f.view.grab().toImage();
        bool textPixel = false;
        for (int x = 150; x < 450 && !textPixel; ++x)
            textPixel = after.pixelColor(x, after.height() / 2) != background;
        QVERIFY(textPixel);
        f.view.clear();
    }

    void renameEditor()
    {
        ViewFixture f(700, 400);
        QTemporaryDir dir;
        QVERIFY(writePhotos(QDir(dir.path()), 2));
        QVERIFY(f.showFolder(dir.path(), 4));
        QVERIFY(f.waitRows(2));
        const QModelIndex index = f.proxy.index(0, 0);
        const QString oldPath = index.data(CFileDataModel::SourcePathRole).toString();
        // The band under the picture comes from the delegate, so the click lands where the name is
        // really drawn.
        const QRect band = f.view.thumbnailsDelegate()->textRect(f.view.visualRect(index));
        QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, band.center());
        QLineEdit *editor = f.view.thumbnailsDelegate()->editor();
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->objectName(), QStringLiteral("ThumbnailsViewEditor"));
        QVERIFY(f.view.grab().save(screenshotPath(QStringLiteral("thumbnailsView_editor.png"))));

        editor->setFocus();
        editor->selectAll();
        // Typed as keys, because the filter works on input: the slash, colon and asterisk are
        // dropped and "Trip" remains.
        QTest::keyClicks(editor, QStringLiteral("Tr/i:p*"));
        QCOMPARE(editor->text(), QStringLiteral("Trip"));
        // At 200 characters the name is full, so one more key changes nothing.
        editor->setText(QString(200, QLatin1Char('a')));
        QTest::keyClick(editor, Qt::Key_B);
        QCOMPARE(editor->text().size(), 200);
        editor->setText(QStringLiteral("Trip word"));
        // Puts the cursor behind the last word without selecting it, so Ctrl+Backspace removes
        // "word" and leaves the space before it.
        editor->end(false);
        // Deleting a word in the editor must not reach the delete shortcut.
        QTest::keyClick(editor, Qt::Key_Backspace, Qt::ControlModifier);
        QCOMPARE(editor->text(), QStringLiteral("Trip "));
        QVERIFY(QFile::exists(oldPath));
        editor->setText(QStringLiteral("Trip"));
        // A change of the row while the user types (its thumbnail arriving)
        // leaves the typed text alone.
        const QModelIndex source = f.proxy.mapToSource(index);
        emit f.view.fileModel()->dataChanged(source, source, {Qt::DecorationRole});
        QCOMPARE(editor->text(), QStringLiteral("Trip"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !editor->isVisible(); }));
        // Only the base name is edited; the suffix .jpg is put back by the rename. The old path
        // must be gone as well, or the file would have been copied.
        QVERIFY(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Trip.jpg"))));
        QVERIFY(!QFile::exists(oldPath));

        const QModelIndex other = f.proxy.index(1, 0);
        f.view.edit(other);
        // The delegate keeps one editor and uses it again for other rows, so the pointer taken
        // earlier is still the right one.
        QCOMPARE(f.view.thumbnailsDelegate()->editor(), editor);
        QTest::keyClick(editor, Qt::Key_Escape);
        f.view.clear();
    }

    void deleteToTrashAndContextMenu()
    {
        ViewFixture f(700, 400);
        QVERIFY(makeHomeTrash());
        // Created below HOME so that the pictures and the HOME Trash share a file system. From
        // another one, such as a separate /tmp, the file could end up in a trash of that volume.
        QTemporaryDir dir(QDir::home().filePath(QStringLiteral("trashXXXXXX")));
        QVERIFY(writePhotos(QDir(dir.path()), 3));
        QVERIFY(f.showFolder(dir.path(), 4));
        QVERIFY(f.waitRows(3));
        const QModelIndex index = f.proxy.index(0, 0);
        const QString path = index.data(CFileDataModel::SourcePathRole).toString();
        f.view.selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        f.view.activateWindow();
        // Key shortcuts reach only the active window, and no user is there to click on it, so
        // activation and focus are forced.
        QApplication::setActiveWindow(&f.view);
        f.view.setFocus();

        // No keeps everything.
        QString asked;
        answerNextBox(QStringLiteral("No"), &asked);
        // The key press returns after the question has been answered, so the text and the file can
        // be checked without waiting.
        QTest::keyClick(&f.view, Qt::Key_Backspace, Qt::ControlModifier);
        QVERIFY(asked.contains(QStringLiteral("Do you really want to delete this image from the disk?")));
        QVERIFY(QFile::exists(path));
        QCOMPARE(f.proxy.rowCount(), 3);

        // The context menu shows its four entries; dismissed, it does nothing.
        QStringList entries;
        // The captured locals stay alive while this runs, because the menu event below blocks
        // until the menu is closed here.
        QTimer::singleShot(300, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *a : menu->actions())
                entries << a->text() + QLatin1Char('|') + a->shortcut().toString();
            menu->grab().save(screenshotPath(QStringLiteral("thumbnailsView_contextMenu.png")));
            menu->close();
        });
        const QPoint at = f.view.visualRect(index).center();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, f.view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(f.view.viewport(), &menuEvent);
        // Each entry is written as text, a bar and the shortcut; nothing after the bar means no
        // shortcut. The spaces at the end of the last entry are part of its text.
        QCOMPARE(entries, QStringList({QStringLiteral("Open|"), QStringLiteral("Rename|"),
                                       QStringLiteral("Delete|Ctrl+Backspace"),
                                       QStringLiteral("Show in File Manager     |")}));

        // The menu took the focus, and the delete shortcut needs it back.
        QApplication::setActiveWindow(&f.view);
        f.view.setFocus();
        // Yes sends the file to the HOME Trash and the row goes.
        answerNextBox(QStringLiteral("Yes"));
        QTest::keyClick(&f.view, Qt::Key_Backspace, Qt::ControlModifier);
        QVERIFY(!QFile::exists(path));
        QVERIFY(inHomeTrash(QFileInfo(path).fileName()));
        // Compared without waiting: the row must already be gone when the key press returns, not
        // only once the watcher reports the removal.
        QCOMPARE(f.proxy.rowCount(), 2);

        // A selected file removed behind the view's back: no menu, no open, the row goes.
        const QModelIndex gone = f.proxy.index(0, 0);
        const QString gonePath = gone.data(CFileDataModel::SourcePathRole).toString();
        f.view.selectionModel()->select(gone, QItemSelectionModel::ClearAndSelect);
        // Removed with no event processed before the menu request, so the view cannot have heard
        // of it from the watcher and has to look at the disk itself.
        QVERIFY(QFile::remove(gonePath));
        QSignalSpy open(&f.view, &CThumbnailsView::requestToOpenFile);
        const QPoint goneAt = f.view.visualRect(gone).center();
        QContextMenuEvent goneEvent(QContextMenuEvent::Mouse, goneAt, f.view.viewport()->mapToGlobal(goneAt));
        QApplication::sendEvent(f.view.viewport(), &goneEvent);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(open.count(), 0);
        QVERIFY(QTest::qWaitFor([&] { return f.proxy.rowCount() == 1; }));
        f.view.clear();
    }

    void syncFilesDuringScan()
    {
        ViewFixture f(700, 400);
        QTemporaryDir dir;
        QVERIFY(writePhotos(QDir(dir.path()), 3));
        const QDir d(dir.path());
        const QStringList two = {d.filePath(QStringLiteral("IMG_0000.jpg")), d.filePath(QStringLiteral("IMG_0001.jpg"))};
        // Given as a list of files rather than as a folder. The call does not wait for its scan,
        // so the next list can be handed over while it runs.
        f.view.syncFiles(two);
        // A second list while the first scan runs returns at once and is kept.
        int ticks = 0;
        QTimer timer;
        // Counts timer ticks to show that the event loop keeps running during the scans.
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        const QStringList three = two + QStringList{d.filePath(QStringLiteral("IMG_0002.jpg"))};
        f.view.syncFiles(three);
        QVERIFY(QTest::qWaitFor([&] { return f.proxy.rowCount() == 3; }, 10000));
        QVERIFY(ticks > 0);
        // The same list again must add no rows. The wait gives wrong duplicates time to appear
        // before the count is compared.
        f.view.syncFiles(three);
        QTest::qWait(200);
        QCOMPARE(f.proxy.rowCount(), 3);
        // Files missing from the new list lose their rows although they still exist on disk.
        f.view.syncFiles(QStringList{three.at(2)});
        QVERIFY(QTest::qWaitFor([&] { return f.proxy.rowCount() == 1; }, 5000));
        f.view.clear();
    }

    void observer()
    {
        // Set before the two views start to watch, since the observer makes its watcher on demand.
        // Views of earlier tests are gone by now, and their watcher with them.
        CFileWatcherObserver::setWatcherFactory(&makeCountingWatcher);
        QTemporaryDir dir;
        const QString folder = CFileWatcherObserver::normalizedFolder(dir.path());
        auto first = std::make_unique<CThumbnailsView>();
        auto second = std::make_unique<CThumbnailsView>();
        CFileWatcherObserver &observer = CFileWatcherObserver::instance();
        observer.watchFolder(dir.path(), true, first.get());
        // The same folder with a slash at the end must count as the same, so the watcher still
        // sees one request for two views.
        observer.watchFolder(dir.path() + QStringLiteral("/"), true, second.get());
        CCountingWatcher *watcher = CCountingWatcher::s_last;
        QVERIFY(watcher);
        QCOMPARE(watcher->m_adds, 1);

        // Removals are batched; a re-created file is not reported removed.
        QSignalSpy removed(&observer, &CFileWatcherObserver::fileRemoved);
        const QFileInfo a(QDir(dir.path()).filePath(QStringLiteral("a.jpg")));
        watcher->emitRemoved(a);
        watcher->emitAdded(a);
        // The 200 ms leave time for a wrong report to come out before the count is read.
        QTest::qWait(200);
        QCOMPARE(removed.count(), 0);
        QList<QFileInfo> sent;
        for (int i = 0; i < 10; ++i) {
            sent << QFileInfo(QDir(dir.path()).filePath(QStringLiteral("r%1.jpg").arg(i)));
            watcher->emitRemoved(sent.last());
            // Ten removals 50 ms apart last about half a second, and nothing may be reported in
            // that time, so the batch stays open while removals keep coming.
            QTest::qWait(50);
            QCOMPARE(removed.count(), 0);
        }
        // The wait ends at the first signal and the count is read right after it, so all twenty
        // reports have to leave in one go.
        QVERIFY(removed.wait(1000));
        // Ten files, each to both views, in arrival order.
        QCOMPARE(removed.count(), 20);
        for (int i = 0; i < 10; ++i) {
            // Two reports per file stand next to each other: r3.jpg is expected at entries 6 and
            // 7.
            QCOMPARE(removed.at(2 * i).at(0).value<QFileInfo>().filePath(), sent.at(i).filePath());
            QCOMPARE(removed.at(2 * i + 1).at(0).value<QFileInfo>().filePath(), sent.at(i).filePath());
        }

        first->clear();
        // The second view still uses the folder, so clearing the first must not stop the watching.
        // Only the last user's leaving removes it.
        QCOMPARE(watcher->m_removes, 0);
        QVERIFY(observer.viewFolders(second.get()).contains(folder));
        second->clear();
        QCOMPARE(watcher->m_removes, 1);

        const int deletedBefore = CCountingWatcher::s_deleted;
        first.reset();
        // Clearing both views has stopped the watching but kept the watcher; it is deleted when
        // the last view is destroyed, and not a view earlier.
        QCOMPARE(CCountingWatcher::s_deleted, deletedBefore);
        second.reset();
        QCOMPARE(CCountingWatcher::s_deleted, deletedBefore + 1);
        QVERIFY(!observer.watcher());
        // Puts the default back, because the tests that follow need a watcher that really looks at
        // the disk.
        CFileWatcherObserver::setWatcherFactory(nullptr);
    }

    void observerRealWatcher()
    {
        ViewFixture f(700, 400);
        ViewFixture recent(700, 400);
        recent.view.m_fileEventMask = 12;
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        QVERIFY(writePhotos(QDir(dir.path()), 1));
        QVERIFY(writePhotos(QDir(elsewhere.path()), 1));
        f.view.showFolder(dir.path());
        QVERIFY(f.waitRows(1));
        const QString original = QDir(dir.path()).filePath(QStringLiteral("IMG_0000.jpg"));
        recent.view.syncFiles({original});
        QVERIFY(recent.waitRows(1));
        // Remembered before the rename, to tell an item renamed in place from one removed and
        // added again under the new name.
        const QString key = f.proxy.index(0, 0).data(CFileDataModel::ItemKeyRole).toString();

        // Copied in by another process: appears in the folder view only.
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QDir(elsewhere.path()).filePath(QStringLiteral("IMG_0000.jpg")),
                                                          QDir(dir.path()).filePath(QStringLiteral("copied.jpg"))}),
                 0);
        QVERIFY(QTest::qWaitFor([&] { return f.proxy.rowCount() == 2; }, 5000));
        // An addition takes effect in the folder view first; the extra 300 ms give the other view
        // time to show a wrong row.
        QTest::qWait(300);
        QCOMPARE(recent.proxy.rowCount(), 1);

        // Renamed outside: renamed in place, same item.
        const QString renamed = QDir(dir.path()).filePath(QStringLiteral("Holiday.jpg"));
        QVERIFY(QFile::rename(original, renamed));
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (int r = 0; r < f.proxy.rowCount(); ++r)
                    if (f.proxy.index(r, 0).data(CFileDataModel::SourcePathRole).toString() == renamed)
                        return f.proxy.index(r, 0).data(CFileDataModel::ItemKeyRole).toString() == key;
                return false;
            },
            3000));
        QCOMPARE(f.proxy.rowCount(), 2);
        // The recent-files view follows the rename and the removal, never adds.
        QVERIFY(QTest::qWaitFor([&] { return rowOfPath(recent.proxy, renamed).isValid(); }, 3000));
        QCOMPARE(recent.proxy.rowCount(), 1);
        QVERIFY(QFile::remove(renamed));
        QVERIFY(QTest::qWaitFor([&] { return recent.proxy.rowCount() == 0; }, 3000));
        QVERIFY(f.waitRows(1));
        // A new file at a path that the recent-files view knew until its removal. The folder view
        // gains a row, the other must stay empty.
        QVERIFY(writeJpeg(renamed, {}, 160, 120));
        QVERIFY(f.waitRows(2));
        QTest::qWait(300);
        QCOMPARE(recent.proxy.rowCount(), 0);

        // The watched folder renamed.
        QSignalSpy folderRenamed(&f.view, &CThumbnailsView::folderWasRenamed);
        const QString moved = dir.path() + QStringLiteral("_moved");
        QVERIFY(QDir().rename(dir.path(), moved));
        // Only noted here and verified after the folder has its old name back, so that a failure
        // cannot leave the moved folder behind, out of the temporary directory's reach.
        const bool sawRename = folderRenamed.wait(3000) || folderRenamed.count() > 0;
        QDir().rename(moved, dir.path());
        QVERIFY(sawRename);
        f.view.clear();
        recent.view.clear();
    }

    // Changes made together by another program, through the real watcher,
    // observer and model: the view ends with the folder's files, each showing
    // its own picture.
    void observerChangesTogether_data()
    {
        // The position in files is the number of the picture each file gets. Steps are "rm name",
        // "mv from to" and "cp number name". The removed and renamed lists must be given sorted,
        // because the collected names are sorted before comparing.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("steps");
        // The new file must be given the inode of the file removed just before.
        QTest::addColumn<bool>("reusesInode");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("renamed");
        QTest::newRow("a removal and a creation that reuse the inode")
            << QStringList{"A.jpg"} << QStringList{"rm A.jpg", "cp 2 R.jpg"} << true << QStringList{"A.jpg"}
            << QStringList{};
        QTest::newRow("a removal then a rename of another file")
            << QStringList{"Autumn.jpg", "Cups.jpg"} << QStringList{"rm Autumn.jpg", "mv Cups.jpg Cups2.jpg"} << false
            << QStringList{"Autumn.jpg"} << QStringList{"Cups.jpg>Cups2.jpg"};
        // The name A.jpg exists again at the end, now with the picture of B.jpg. So the observer
        // is expected to report B.jpg as removed, with no rename and no removal of A.jpg.
        QTest::newRow("a removal then a rename of that name")
            << QStringList{"A.jpg", "B.jpg"} << QStringList{"rm A.jpg", "mv B.jpg A.jpg"} << false << QStringList{"B.jpg"}
            << QStringList{};
    }
    void observerChangesTogether()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, steps);
        QFETCH(bool, reusesInode);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, renamed);
        // Serves both spies. A rename has a file as its second argument and is written
        // "Cups.jpg>Cups2.jpg"; a removal has another type there and gives just the file name.
        const auto names = [](const QSignalSpy &spy) {
            QStringList list;
            for (const QList<QVariant> &args : spy)
                list << (args.at(1).canConvert<QFileInfo>() ? args.at(0).value<QFileInfo>().fileName() + QLatin1Char('>') +
                                                                  args.at(1).value<QFileInfo>().fileName()
                                                            : args.at(0).value<QFileInfo>().fileName());
            list.sort();
            return list;
        };
        // Returns 0 when the file cannot be examined.
        const auto inode = [](const QString &path) {
            struct stat st;
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
        };
        // The file system hands a freed inode to the next new file most of
        // the time, not always: a fresh folder until it does.
        for (int attempt = 0;; ++attempt) {
            ViewFixture f(700, 400);
            QTemporaryDir tmp;
            const QDir dir(tmp.path());
            // Maps each file name to the number of its picture. It is updated along with the steps
            // below and describes what the view must show in the end.
            QMap<QString, int> expected;
            for (int i = 0; i < files.size(); ++i) {
                QVERIFY(RandomFolderChanges::copyIn(dir.filePath(files.at(i)), i));
                expected[files.at(i)] = i;
            }
            QVERIFY(f.showFolder(tmp.path(), 3));
            QVERIFY2(QTest::qWaitFor([&] { return RandomFolderChanges::differences(f.proxy, expected).isEmpty(); },
                                     10000),
                     qPrintable(RandomFolderChanges::differences(f.proxy, expected).join('\n')));
            CFileWatcherObserver &observer = CFileWatcherObserver::instance();
            // Attached after the first state is complete, so the spies hold only what the steps
            // cause.
            QSignalSpy removedSpy(&observer, &CFileWatcherObserver::fileRemoved);
            QSignalSpy renamedSpy(&observer, &CFileWatcherObserver::fileRenamed);
            // Read before the steps, since the first file is the one they remove.
            const quint64 freed = inode(dir.filePath(files.first()));
            QString created;
            // There is no wait between steps, so that the changes reach the watcher close
            // together, as from a script.
            for (const QString &step : steps) {
                const QStringList w = step.split(' ');
                if (w.at(0) == "rm") {
                    QVERIFY(QFile::remove(dir.filePath(w.at(1))));
                    expected.remove(w.at(1));
                } else if (w.at(0) == "mv") {
                    // The system call renames in one operation and keeps the inode, whereas
                    // QFile::rename can fall back to copying and deleting.
                    QVERIFY(::rename(QFile::encodeName(dir.filePath(w.at(1))).constData(),
                                     QFile::encodeName(dir.filePath(w.at(2))).constData()) == 0);
                    expected[w.at(2)] = expected.take(w.at(1));
                } else {
                    QVERIFY(RandomFolderChanges::copyIn(dir.filePath(w.at(2)), w.at(1).toInt()));
                    expected[w.at(2)] = w.at(1).toInt();
                    created = dir.filePath(w.at(2));
                }
            }
            // Without the reuse the case under test did not happen, so the view is cleared and a
            // new folder tried. The other rows never get past the first condition.
            if (reusesInode && inode(created) != freed) {
                QVERIFY2(attempt < 50, "the file system never gave the new file the removed file's inode in 50 tries");
                f.view.clear();
                continue;
            }
            QStringList left;
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             left = RandomFolderChanges::differences(f.proxy, expected);
                             // The picture check alone could pass before the batched removals are
                             // reported, so the count is waited for as well.
                             return left.isEmpty() && removedSpy.count() >= removed.size();
                         },
                         8000),
                     qPrintable(left.join('\n') + QStringLiteral("\nremoved: ") + names(removedSpy).join(',')));
            // One view watches the folder, so each file is reported once; a second report of the
            // same file makes the lists differ.
            QCOMPARE(names(removedSpy), removed);
            QCOMPARE(names(renamedSpy), renamed);
            f.view.grab().save(screenshotPath(QStringLiteral("changesTogether-%1.png").arg(QTest::currentDataTag()).replace(' ', '_')));
            f.view.clear();
            break;
        }
    }

    // Seeded random changes as another program makes them.
    void browserFollowsRandomChanges_data()
    {
        QTest::addColumn<quint32>("seed");
        // Fixed seeds make a failing sequence repeatable, and the row name tells which one it was.
        for (quint32 seed : {1u, 2u, 3u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }
    void browserFollowsRandomChanges()
    {
        QFETCH(quint32, seed);
        ViewFixture f(700, 400);
        QTemporaryDir tmp;
        QVERIFY(f.showFolder(tmp.path(), 4));
        // The changes start only after the first scan has ended, so files come in through the
        // watcher and not through that scan.
        QVERIFY(QTest::qWaitFor([&] { return f.view.fileModel()->filesScanner().isIdle(); }, 5000));
        QStringList log;
        // Returns the differences that remain between view and folder. The log of the steps is
        // printed with them, as the differences alone do not tell how they arose.
        const QStringList left = RandomFolderChanges::run(f.proxy, tmp.path(), seed, 10, &log);
        QVERIFY2(left.isEmpty(), qPrintable(log.join('\n') + QStringLiteral("\n--\n") + left.join('\n')));
        f.view.clear();
    }

    void queuedLoadsDropped()
    {
        ViewFixture f(640, 320);
        QTemporaryDir dir;
        // Large pictures: their loads outlast the few steps below.
        QVERIFY(writePhotos(QDir(dir.path()), 40, 1200, 900));
        QVERIFY(f.showScannedFolder(dir.path(), 5, 40));
        auto *manager = dynamic_cast<CThumbnailsManager *>(f.view.fileModel()->thumbnailsManager());
        QVERIFY(manager);
        QCOMPARE(manager->processingPermissions(), 3u);

        // No event is processed between the two paints: the states change
        // only through what the view drops.
        f.view.viewport()->repaint();
        const QList<QPersistentModelIndex> top = rowsInSight(f.view);
        const int before = requestedCount(top);
        QVERIFY(before > 0);
        // Forty pictures in five columns make eight rows of roughly 125 px, about 1000 px against
        // a height of 320, so the first and the last screen share no row.
        f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum());
        f.view.viewport()->repaint();
        for (const QPersistentModelIndex &index : top)
            QVERIFY(!f.view.viewport()->rect().intersects(f.view.visualRect(index)));
        // Asks for fewer requests, not for none; the wait that follows gives the others time to
        // end.
        QVERIFY2(requestedCount(top) < before, qPrintable(QStringLiteral("%1 requests left").arg(before)));
        // None waits for a load that never comes, and back in sight they load.
        QVERIFY(QTest::qWaitFor([&] { return requestedCount(top) == 0; }, 10000));
        f.view.verticalScrollBar()->setValue(0);
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QPersistentModelIndex &index : top)
                    if (index.data(CFileDataModel::ThumbnailStateRole).toInt() !=
                        CAbstractThumbnailsManager::ThumbnailHiResLoaded)
                        return false;
                return true;
            },
            20000));

        // Hidden, the view stops every load; shown, it allows them again.
        f.view.verticalScrollBar()->setValue(f.view.verticalScrollBar()->maximum() / 2);
        f.view.viewport()->repaint();
        // Hiding takes effect within the call. Both the permissions and the request states are
        // compared with no event processed in between.
        f.view.hide();
        QCOMPARE(manager->processingPermissions(), 0u);
        QList<QPersistentModelIndex> all;
        for (int r = 0; r < f.proxy.rowCount(); ++r)
            all << f.proxy.index(r, 0);
        QCOMPARE(requestedCount(all), 0);
        f.view.show();
        QCOMPARE(manager->processingPermissions(), 3u);
        f.view.clear();
    }

    void loadsOfLeftFolderDropped()
    {
        ViewFixture f(1000, 600);
        QTemporaryDir left;
        QTemporaryDir next;
        QVERIFY(writePhotos(QDir(left.path()), 60, 800, 600));
        QVERIFY(writePhotos(QDir(next.path()), 2));
        QVERIFY(f.showScannedFolder(left.path(), 10, 60));
        f.view.viewport()->repaint();
        // Ten columns in 1000 px make cells of about 100 px, so the six rows of 60 pictures just
        // about fit the window. At least 30 open requests are needed for the limit checked below
        // to mean anything.
        const int requested = requestedCount(rowsInSight(f.view));
        QVERIFY(requested >= 30);
        // Left, and its files gone before the event loop runs again: a load
        // still run afterwards finds no file and says so. The new folder's
        // loads are not held up behind the old ones.
        CRecordingLogger logger;
        f.view.showFolder(next.path());
        QVERIFY(QDir(left.path()).removeRecursively());
        QVERIFY(f.waitRows(2));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return f.proxy.index(1, 0).data(CFileDataModel::ThumbnailStateRole).toInt() ==
                       CAbstractThumbnailsManager::ThumbnailHiResLoaded;
            },
            15000));
        // Gives late loads of the old folder time to write their message before they are counted.
        QTest::qWait(300);
        const int run = logger.count(QStringLiteral("Unable to load of ") + QDir(left.path()).absolutePath());
        // One load per worker thread may have started already and cannot be recalled. The second
        // condition matters on machines with many cores: with 64 threads and 40 requests the first
        // would hold even if nothing had been dropped.
        QVERIFY2(run <= QThread::idealThreadCount() && run < requested,
                 qPrintable(QStringLiteral("%1 of %2 loads run after leaving").arg(run).arg(requested)));
        f.view.clear();
    }

    void shownFolderRemoved()
    {
        ViewFixture f(600, 400);
        QTemporaryDir parent;
        const QString folder = QDir(parent.path()).filePath(QStringLiteral("shown"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writePhotos(QDir(folder), 3));
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        QSignalSpy removed(&f.view, &CThumbnailsView::folderWasRemoved);
        f.view.showFolder(folder);
        QVERIFY(f.waitRows(3));
        // Loads under way while the folder goes.
        f.view.viewport()->repaint();
        QVERIFY(QDir(folder).removeRecursively());
        // The signal may already have come while the files were being deleted, so the count is
        // looked at when the wait sees nothing new.
        QVERIFY(removed.wait(5000) || removed.count() > 0);
        QCOMPARE(removed.first().at(0).value<QFileInfo>().absoluteFilePath(), QFileInfo(folder).absoluteFilePath());
        QVERIFY(f.waitRows(0));
        QTest::qWait(100);
        const QImage shot = f.view.grab().toImage();
        QVERIFY(shot.save(screenshotPath(QStringLiteral("thumbnailsView_folderRemoved.png"))));
        QVERIFY(hasCentredText(shot));

        // Removed while its scan still runs: the view ends empty as well.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writePhotos(QDir(folder), 60));
        // Emptied so that the first removal is not taken for the second one.
        removed.clear();
        QSignalSpy finished(f.view.fileModel(), &CFileDataModel::scanningWasFinished);
        f.view.showFolder(folder);
        // Follows showFolder with no event processed in between, so the scan of 60 files cannot
        // have been delivered to the model yet.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(finished.count() > 0 || finished.wait(10000));
        QVERIFY(QTest::qWaitFor([&] { return f.proxy.rowCount() == 0; }, 5000));
        // Files found by the scan before the removal could still come in late; after this pause
        // there must be none.
        QTest::qWait(200);
        QCOMPARE(f.proxy.rowCount(), 0);
        QVERIFY(hasCentredText(f.view.grab().toImage()));
        f.view.clear();
    }

    void rawJpegPair()
    {
        ViewFixture f(700, 400);
        QVERIFY(makeHomeTrash());
        QTemporaryDir dir(QDir::home().filePath(QStringLiteral("pairXXXXXX")));
        const QDir d(dir.path());
        QVERIFY(writeDng(d.filePath(QStringLiteral("IMG_1.DNG"))));
        QVERIFY(writeJpeg(d.filePath(QStringLiteral("IMG_1.JPG")), {}, 160, 120));
        QVERIFY(writeJpeg(d.filePath(QStringLiteral("IMG_2.jpg")), {}, 160, 120));
        QVERIFY(f.showFolder(dir.path(), 4));
        // The two JPEG files. The DNG has no row of its own at this point.
        QVERIFY(f.waitRows(2));
        // The program opens no raw file: the raw twin goes in as the browser
        // models' tests put it in.
        QVERIFY(f.view.fileModel()->filesCollection().acceptNewItem(
            makeFileItem(d.filePath(QStringLiteral("IMG_1.DNG")), 3)));
        // Called by name through the meta-object system, so renaming that method breaks this line
        // at run time and not at compile time.
        QMetaObject::invokeMethod(f.view.fileModel(), "refreshNewReceivedData");
        QVERIFY(QTest::qWaitFor([&] { return rowOfPath(f.proxy, d.filePath(QStringLiteral("IMG_1.DNG"))).isValid(); }));
        // Still two rows: the raw file joins the row of IMG_1.JPG and its path now stands for the
        // pair, with the JPEG as partner.
        QCOMPARE(f.proxy.rowCount(), 2);
        QModelIndex pair = rowOfPath(f.proxy, d.filePath(QStringLiteral("IMG_1.DNG")));
        QCOMPARE(pair.data(CFileDataModel::FileTypeLabelRole).toString(), QStringLiteral("RAW+JPG"));
        QCOMPARE(pair.data(CFileDataModel::PartnerPathRole).toString(), d.filePath(QStringLiteral("IMG_1.JPG")));

        // Renamed in the editor: both files of the pair.
        f.view.edit(pair);
        QLineEdit *editor = f.view.thumbnailsDelegate()->editor();
        QVERIFY(editor && editor->isVisible());
        editor->setText(QStringLiteral("Trip"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return !editor->isVisible(); }));
        // Each file keeps its own suffix, and IMG_2.jpg, which is not part of the pair, keeps its
        // name.
        QCOMPARE(d.entryList(QDir::Files, QDir::Name),
                 QStringList({QStringLiteral("IMG_2.jpg"), QStringLiteral("Trip.DNG"), QStringLiteral("Trip.JPG")}));
        QCOMPARE(f.proxy.rowCount(), 2);

        // Deleted after one question: both files go to the Trash, the row goes.
        pair = rowOfPath(f.proxy, d.filePath(QStringLiteral("Trip.DNG")));
        QVERIFY(pair.isValid());
        QCOMPARE(pair.data(CFileDataModel::PartnerPathRole).toString(), d.filePath(QStringLiteral("Trip.JPG")));
        f.view.selectionModel()->select(pair, QItemSelectionModel::ClearAndSelect);
        QApplication::setActiveWindow(&f.view);
        f.view.setFocus();
        QString asked;
        answerNextBox(QStringLiteral("Yes"), &asked);
        QTest::keyClick(&f.view, Qt::Key_Backspace, Qt::ControlModifier);
        QVERIFY(asked.contains(QStringLiteral("Do you really want to delete this image from the disk?")));
        // The key press returns only after the question, so both files must have left the folder
        // by now.
        QCOMPARE(d.entryList(QDir::Files), QStringList{QStringLiteral("IMG_2.jpg")});
        QVERIFY(inHomeTrash(QStringLiteral("Trip.DNG")));
        QVERIFY(inHomeTrash(QStringLiteral("Trip.JPG")));
        QVERIFY(f.waitRows(1));
        QCOMPARE(f.proxy.index(0, 0).data(CFileDataModel::SourcePathRole).toString(),
                 d.filePath(QStringLiteral("IMG_2.jpg")));
        f.view.clear();
    }

    void revealInFileManager()
    {
        if (s_busAddress.isEmpty())
            QSKIP("dbus-daemon is not installed: no private session bus to test against");
        // A second, named connection to the same bus plays the other program, so the view's call
        // really travels through the daemon.
        QDBusConnection mockBus = QDBusConnection::connectToBus(s_busAddress, QStringLiteral("fileManagerMock"));
        QVERIFY(mockBus.isConnected());
        CMockFileManager fileManager;
        // The object goes up before the service name, so that a call finds the object as soon as
        // the name can be reached.
        QVERIFY(mockBus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(mockBus.registerService(QStringLiteral("org.freedesktop.FileManager1")));

        ViewFixture f(600, 400);
        QTemporaryDir dir;
        // The space, ampersand and hash test the encoding. An unescaped hash would start a
        // fragment and cut the URI off at "Sea & sky ", so %23 must appear.
        const QString path = QDir(dir.path()).filePath(QStringLiteral("Sea & sky #1.jpg"));
        QVERIFY(writeJpeg(path, {}, 160, 120));
        const QModelIndex index = showOnlyPicture(f, dir.path());
        QVERIFY(index.isValid());
        revealFromMenu(f, index);
        // The call is delivered by this process's own event loop, hence the polling.
        QVERIFY(QTest::qWaitFor([&] { return !fileManager.calls.isEmpty(); }, 5000));
        QCOMPARE(fileManager.calls.size(), 1);
        const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        QVERIFY(uri.startsWith(QStringLiteral("file:///")) && uri.contains(QStringLiteral("%23")));
        QCOMPARE(fileManager.calls.first(), QStringList{uri});

        // The name has to leave the bus, because the next test relies on finding no file manager
        // there.
        mockBus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
        mockBus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fileManagerMock"));
        f.view.clear();
    }

    // Without a file manager on the bus the folder opens with the desktop's
    // default handler; when nothing can open it, the user is told. The row
    // without a handler goes first: the toolkit keeps a handler once found.
    void revealWithoutFileManager_data()
    {
        QTest::addColumn<bool>("handler");
        QTest::newRow("no handler") << false;
        QTest::newRow("default handler") << true;
    }
    void revealWithoutFileManager()
    {
        QFETCH(bool, handler);
        QVERIFY2(!s_busAddress.isEmpty(), "dbus-daemon did not start: no private session bus");
        QTemporaryDir bin;
        QTemporaryDir dir;
        const QString opened = QDir(bin.path()).filePath(QStringLiteral("opened"));
        if (handler) {
            // Stands in for the desktop's launcher: it writes its arguments to the file opened,
            // one per line, and opens nothing.
            QFile script(QDir(bin.path()).filePath(QStringLiteral("xdg-open")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + opened.toUtf8() + "'\n");
            script.close();
            QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        }
        // Only the test's own folder of programs: no launcher of this machine.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin.path()));
        // Restores PATH on each way out, including the early return of a failed check; otherwise
        // the later tests would run with the reduced one.
        const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });

        ViewFixture f(600, 400);
        const QString file = QDir(dir.path()).filePath(QStringLiteral("IMG_0001.jpg"));
        QVERIFY(writeJpeg(file, {}, 160, 120));
        const QModelIndex index = showOnlyPicture(f, dir.path());
        QVERIFY(index.isValid());
        QString seenText;
        // Armed before the menu opens. It keeps polling while the menu is up, since a popup is not
        // a modal widget, and answers once the message box appears.
        if (!handler)
            answerNextBox(QStringLiteral("Close"), &seenText);
        revealFromMenu(f, index);
        if (handler) {
            // The launcher runs as a process of its own. Waiting for a size above zero avoids
            // reading the file after the shell has created it but before printf has written to it.
            QVERIFY(QTest::qWaitFor([&] { return QFileInfo(opened).size() > 0; }, 10000));
            QFile record(opened);
            QVERIFY(record.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(record.readAll()).trimmed(),
                     QUrl::fromLocalFile(QDir::toNativeSeparators(dir.path())).toString(QUrl::FullyEncoded));
        } else {
            // Read without waiting, so the message must have been shown and closed before the menu
            // call returned.
            QVERIFY2(seenText.contains(QDir::toNativeSeparators(dir.path())), qPrintable(seenText));
        }
        f.view.clear();
    }

    void viewports_data()
    {
        QTest::addColumn<bool>("openGL");
        QTest::newRow("OpenGL") << true;
        QTest::newRow("plain") << false;
    }
    void viewports()
    {
        QFETCH(bool, openGL);
        ViewFixture f(600, 400, openGL);
        QTemporaryDir dir;
        QVERIFY(writePhotos(QDir(dir.path()), 3));
        QVERIFY(f.showFolder(dir.path(), 4));
        QVERIFY(f.waitRows(3));
        const QList<QOpenGLWidget *> gl = f.view.findChildren<QOpenGLWidget *>();
        // Searching the children also proves the plain case, where no OpenGL widget may be left
        // anywhere in the view.
        QCOMPARE(gl.size(), openGL ? 1 : 0);
        if (openGL)
            QCOMPARE(f.view.viewport(), static_cast<QWidget *>(gl.first()));
        const QModelIndex first = f.proxy.index(0, 0);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return first.data(CFileDataModel::ThumbnailStateRole).toInt() ==
                       CAbstractThumbnailsManager::ThumbnailHiResLoaded;
            },
            15000));
        QTest::qWait(100);
        // In the OpenGL case the picture is taken from the screen, so it holds what was really
        // displayed there; the plain viewport can be rendered by grab().
        const QImage shot = openGL ? f.view.screen()->grabWindow(f.view.winId()).toImage() : f.view.grab().toImage();
        QVERIFY(shot.save(screenshotPath(openGL ? QStringLiteral("thumbnailsView_openGL.png")
                                                : QStringLiteral("thumbnailsView_plain.png"))));
        const QRect area = f.view.thumbnailsDelegate()->imageRect(f.view.visualRect(first));
        QVERIFY(isTestGradient(shot, area.adjusted(area.width() / 4, area.height() / 4, -area.width() / 4,
                                                   -area.height() / 4)));
        // Three pictures in four columns fill one row of about 150 px, so the pixel five above the
        // bottom edge is bare background. It must have the view's colour, not whatever an
        // unpainted OpenGL surface holds.
        if (openGL)
            QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() - 5), QColor(QStringLiteral("#1B1B1B")));
        f.view.clear();
    }
};

int main(int argc, char *argv[])
{
    // Built before QApplication so that the bus address is in the environment before any Qt code
    // can connect, and destroyed after it, so the daemon outlives the application's connections.
    CPrivateSessionBus bus;
    s_busAddress = bus.address;
    QApplication app(argc, argv);
    // Fixes the logical resolution, so that font heights and with them the tested cell geometry do
    // not depend on the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestThumbnailsView test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_thumbnailsView.moc"
