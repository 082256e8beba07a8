#include "ThumbnailsTestFiles.h"

#include <FileDataModel.h>
#include <FileWatcher.h>
#include <FileWatcherObserver.h>
#include <ImageBrowserSortModel.h>
#include <ThumbnailsDelegate.h>
#include <ThumbnailsView.h>

#include <AppStyleSheets.h>
#include <RecordingLogger.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <memory>

using namespace ThumbnailsTestFiles;

namespace {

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
    CCountingWatcher() { s_last = this; }
    ~CCountingWatcher() override
    {
        if (s_last == this)
            s_last = nullptr;
        ++s_deleted;
    }
    int watchingDirsCount() const override { return m_dirs.size(); }
    bool addWatchingDir(QString dirPath) override
    {
        ++m_adds;
        m_dirs.insert(dirPath);
        return true;
    }
    bool removeWatchingDir(QString dirPath) override
    {
        ++m_removes;
        return m_dirs.remove(dirPath);
    }
    void clearWatchingDirs() override { m_dirs.clear(); }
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
    return new CCountingWatcher;
}

// A view behind its sort proxy, on the plain viewport, shown at a fixed size.
struct ViewFixture
{
    explicit ViewFixture(int width = 1000, int height = 600)
    {
        view.setupViewport(nullptr);
        view.setModel(&proxy);
        view.resize(width, height);
        view.m_emptyText = QStringLiteral("No images in this folder");
    }
    // Viewport width W (the view adds the scroll-bar extent and one pixel).
    void setAvailableWidth(int w)
    {
        const int extent = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view.verticalScrollBar());
        view.resize(w + extent + 1, view.height());
    }
    bool waitRows(int rows)
    {
        return QTest::qWaitFor([&] { return proxy.rowCount() == rows; }, 10000);
    }
    CImageBrowserSortModel proxy;
    CThumbnailsView view;
};

// Answers the next modal box with the button of that text.
void answerNextBox(const QString &button, QString *seenText = nullptr)
{
    QTimer::singleShot(50, [button, seenText] {
        QWidget *box = QApplication::activeModalWidget();
        if (!box)
            return answerNextBox(button, seenText);
        if (seenText) {
            QStringList texts;
            for (QLabel *label : box->findChildren<QLabel *>())
                texts << label->text();
            *seenText = texts.join(QLatin1Char('\n'));
        }
        for (QPushButton *b : box->findChildren<QPushButton *>())
            if (b->text().remove(QLatin1Char('&')) == button)
                return b->click();
    });
}

bool writePhotos(const QDir &dir, int count)
{
    for (int i = 0; i < count; ++i) {
        const int w = 160 + (i % 3) * 40;
        if (!writeJpeg(dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'))), {}, w, 120))
            return false;
    }
    return true;
}

// The test pictures' gradient inside `rect`: red grows from left to right,
// blue stays at half.
bool isTestGradient(const QImage &image, const QRect &rect)
{
    const int y = rect.center().y();
    const QColor left = image.pixelColor(rect.left() + rect.width() / 5, y);
    const QColor right = image.pixelColor(rect.right() - rect.width() / 5, y);
    const auto halfBlue = [](const QColor &c) { return qAbs(c.blue() - 128) <= 16; };
    return halfBlue(left) && halfBlue(right) && right.red() - left.red() >= 60;
}

} // namespace

class TestThumbnailsView : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qRegisterMetaType<const CThumbnailsView *>("const CThumbnailsView*");
        addProgramFormats(true);
        // The good thumbnails render through the engine, started as the program does.
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
    }

    void cleanupTestCase() { Orvane::Engine::Finalize(); }

    void grid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cell");
        const int cells[] = {500, 333, 250, 200, 166, 142, 125, 111, 100};
        for (int c = 2; c <= 10; ++c)
            QTest::addRow("W1000 %d columns", c) << 1000 << c << cells[c - 2];
        QTest::newRow("W1000 keeps 142") << 1000 << 7 << 142;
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
        f.setAvailableWidth(1000);
        f.view.setVignetteSize(columns);
        // The later rows resize with the preferred size fixed at 1000 px.
        f.setAvailableWidth(width);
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
        f.view.setVignetteSize(5);
        QCOMPARE(f.view.gridSize(), QSize(100, 100));
        f.view.clear();
    }

    void zoomWheel()
    {
        ViewFixture f;
        QSignalSpy zoom(&f.view, &CThumbnailsView::zoomFileBrowserView);
        auto wheel = [&](int delta, bool vertical = true) {
            QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), vertical ? QPoint(0, delta) : QPoint(delta, 0),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(f.view.viewport(), &e);
        };
        for (int i = 0; i < 19; ++i)
            wheel(30);
        QCOMPARE(zoom.count(), 0);
        wheel(30);
        QCOMPARE(zoom.count(), 1);
        QCOMPARE(zoom.takeFirst().at(0).toInt(), 120);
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
        QCOMPARE(zoom.count(), 1);
        QCOMPARE(zoom.takeFirst().at(0).toInt(), 120);
        wheel(-120); // reset the shared counters
        zoom.clear();
        wheel(120, false);
        QCOMPARE(zoom.count(), 0);
    }

    void wheelScale_data()
    {
        QTest::addColumn<double>("setting");
        QTest::addColumn<int>("system");
        QTest::addColumn<double>("scale");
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
        corrupt.write(QByteArray("\xFF\xD8\xFF\xE0 not really a JPEG", 24));
        corrupt.close();
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        f.view.setVignetteSize(5);
        f.view.showFolder(dir.path());
        // The corrupt file may be refused by the scanner or shown broken.
        QVERIFY(QTest::qWaitFor([&] { return f.proxy.rowCount() >= 30; }, 10000));
        // Every cell in sight ends with its sharp thumbnail, the picture itself.
        QList<QModelIndex> shown;
        for (int r = 0; r < f.proxy.rowCount(); ++r) {
            const QModelIndex index = f.proxy.index(r, 0);
            if (f.view.viewport()->rect().intersects(f.view.visualRect(index)) &&
                index.data(CFileDataModel::SourcePathRole).toString() != corrupt.fileName())
                shown << index;
        }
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
            const QImage thumbnail = index.data(Qt::DecorationRole).value<QPixmap>().toImage();
            QVERIFY(!thumbnail.isNull());
            QVERIFY2(isTestGradient(thumbnail, thumbnail.rect()), qPrintable(index.data().toString()));
        }

        QSignalSpy open(&f.view, &CThumbnailsView::requestToOpenFile);
        const QModelIndex first = f.proxy.index(0, 0);
        f.view.setCurrentIndex(first);
        QTest::keyClick(&f.view, Qt::Key_Return);
        QCOMPARE(open.count(), 1);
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
        QVERIFY(!f.view.thumbnailsDelegate()->editor() || !f.view.thumbnailsDelegate()->editor()->isVisible());

        // Released over empty space the selection goes.
        f.view.selectionModel()->select(second, QItemSelectionModel::ClearAndSelect);
        const QRect last = f.view.visualRect(f.proxy.index(f.proxy.rowCount() - 1, 0));
        const QPoint empty(last.right() + 10, last.center().y());
        if (f.view.viewport()->rect().contains(empty) && !f.view.indexAt(empty).isValid()) {
            QTest::mouseRelease(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, empty);
            QVERIFY(f.view.selectionModel()->selectedIndexes().isEmpty());
        }

        // Screenshot: one cell selected, the mouse over another.
        f.view.selectionModel()->select(f.proxy.index(0, 0), QItemSelectionModel::ClearAndSelect);
        const QPoint hover = f.view.visualRect(f.proxy.index(2, 0)).center();
        QTest::mouseMove(f.view.viewport(), hover);
        QHoverEvent move(QEvent::HoverMove, hover, hover + QPoint(1, 0));
        QApplication::sendEvent(f.view.viewport(), &move);
        QTest::qWait(100);
        const QImage shot = f.view.grab().toImage();
        QVERIFY(shot.save(screenshotPath(QStringLiteral("thumbnailsView_grid.png"))));
        const QRect selectedCell = f.view.visualRect(f.proxy.index(0, 0));
        QCOMPARE(shot.pixelColor(selectedCell.topLeft() + QPoint(1, 1)), QColor(QStringLiteral("#8cbcda")));
        const QRect hoverCell = f.view.visualRect(f.proxy.index(2, 0));
        QCOMPARE(shot.pixelColor(hoverCell.topLeft() + QPoint(2, 2)), QColor(QStringLiteral("#333333")));
        // The cells show the pictures, not the broken-content icon.
        for (int r = 0; r < 3; ++r) {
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
        QSignalSpy finished(f.view.fileModel(), &CFileDataModel::scanningWasFinished);
        f.view.showFolder(dir.path());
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
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        f.view.setVignetteSize(4);
        f.view.showFolder(dir.path());
        QVERIFY(f.waitRows(2));
        const QModelIndex index = f.proxy.index(0, 0);
        const QString oldPath = index.data(CFileDataModel::SourcePathRole).toString();
        const QRect band = f.view.thumbnailsDelegate()->textRect(f.view.visualRect(index));
        QTest::mouseDClick(f.view.viewport(), Qt::LeftButton, Qt::NoModifier, band.center());
        QLineEdit *editor = f.view.thumbnailsDelegate()->editor();
        QVERIFY(editor);
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->objectName(), QStringLiteral("ThumbnailsViewEditor"));
        QVERIFY(f.view.grab().save(screenshotPath(QStringLiteral("thumbnailsView_editor.png"))));

        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Tr/i:p*"));
        QCOMPARE(editor->text(), QStringLiteral("Trip"));
        editor->setText(QString(200, QLatin1Char('a')));
        QTest::keyClick(editor, Qt::Key_B);
        QCOMPARE(editor->text().size(), 200);
        editor->setText(QStringLiteral("Trip word"));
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
        QVERIFY(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("Trip.jpg"))));
        QVERIFY(!QFile::exists(oldPath));

        const QModelIndex other = f.proxy.index(1, 0);
        f.view.edit(other);
        QCOMPARE(f.view.thumbnailsDelegate()->editor(), editor);
        QTest::keyClick(editor, Qt::Key_Escape);
        f.view.clear();
    }

    void deleteToTrashAndContextMenu()
    {
        ViewFixture f(700, 400);
        QDir home = QDir::home();
        QVERIFY(home.mkpath(QStringLiteral(".local/share/Trash/files")));
        QVERIFY(home.mkpath(QStringLiteral(".local/share/Trash/info")));
        QTemporaryDir dir(home.filePath(QStringLiteral("trashXXXXXX")));
        QVERIFY(writePhotos(QDir(dir.path()), 3));
        f.view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.view));
        f.view.setVignetteSize(4);
        f.view.showFolder(dir.path());
        QVERIFY(f.waitRows(3));
        const QModelIndex index = f.proxy.index(0, 0);
        const QString path = index.data(CFileDataModel::SourcePathRole).toString();
        f.view.selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        f.view.activateWindow();
        QApplication::setActiveWindow(&f.view);
        f.view.setFocus();

        // No keeps everything.
        QString asked;
        answerNextBox(QStringLiteral("No"), &asked);
        QTest::keyClick(&f.view, Qt::Key_Backspace, Qt::ControlModifier);
        QVERIFY(asked.contains(QStringLiteral("Do you really want to delete this image from the disk?")));
        QVERIFY(QFile::exists(path));
        QCOMPARE(f.proxy.rowCount(), 3);

        // The context menu shows its four entries; dismissed, it does nothing.
        QStringList entries;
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
        QCOMPARE(entries, QStringList({QStringLiteral("Open|"), QStringLiteral("Rename|"),
                                       QStringLiteral("Delete|Ctrl+Backspace"),
                                       QStringLiteral("Display in Finder     |")}));

        QApplication::setActiveWindow(&f.view);
        f.view.setFocus();
        // Yes sends the file to the HOME Trash and the row goes.
        answerNextBox(QStringLiteral("Yes"));
        QTest::keyClick(&f.view, Qt::Key_Backspace, Qt::ControlModifier);
        QVERIFY(!QFile::exists(path));
        const QString name = QFileInfo(path).fileName();
        QVERIFY(QFile::exists(home.filePath(QStringLiteral(".local/share/Trash/files/") + name)));
        QVERIFY(QFile::exists(home.filePath(QStringLiteral(".local/share/Trash/info/") + name +
                                            QStringLiteral(".trashinfo"))));
        QCOMPARE(f.proxy.rowCount(), 2);

        // A selected file removed behind the view's back: no menu, no open, the row goes.
        const QModelIndex gone = f.proxy.index(0, 0);
        const QString gonePath = gone.data(CFileDataModel::SourcePathRole).toString();
        f.view.selectionModel()->select(gone, QItemSelectionModel::ClearAndSelect);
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
        f.view.syncFiles(two);
        // A second list while the first scan runs returns at once and is kept.
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(10);
        const QStringList three = two + QStringList{d.filePath(QStringLiteral("IMG_0002.jpg"))};
        f.view.syncFiles(three);
        QVERIFY(QTest::qWaitFor([&] { return f.proxy.rowCount() == 3; }, 10000));
        QVERIFY(ticks > 0);
        f.view.syncFiles(three);
        QTest::qWait(200);
        QCOMPARE(f.proxy.rowCount(), 3);
        f.view.syncFiles(QStringList{three.at(2)});
        QVERIFY(QTest::qWaitFor([&] { return f.proxy.rowCount() == 1; }, 5000));
        f.view.clear();
    }

    void observer()
    {
        CFileWatcherObserver::setWatcherFactory(&makeCountingWatcher);
        QTemporaryDir dir;
        const QString folder = CFileWatcherObserver::normalizedFolder(dir.path());
        auto first = std::make_unique<CThumbnailsView>();
        auto second = std::make_unique<CThumbnailsView>();
        CFileWatcherObserver &observer = CFileWatcherObserver::instance();
        observer.watchFolder(dir.path(), true, first.get());
        observer.watchFolder(dir.path() + QStringLiteral("/"), true, second.get());
        CCountingWatcher *watcher = CCountingWatcher::s_last;
        QVERIFY(watcher);
        QCOMPARE(watcher->m_adds, 1);

        // Removals are batched; a re-created file is not reported removed.
        QSignalSpy removed(&observer, &CFileWatcherObserver::fileRemoved);
        const QFileInfo a(QDir(dir.path()).filePath(QStringLiteral("a.jpg")));
        watcher->emitRemoved(a);
        watcher->emitAdded(a);
        QTest::qWait(200);
        QCOMPARE(removed.count(), 0);
        QList<QFileInfo> sent;
        for (int i = 0; i < 10; ++i) {
            sent << QFileInfo(QDir(dir.path()).filePath(QStringLiteral("r%1.jpg").arg(i)));
            watcher->emitRemoved(sent.last());
            QTest::qWait(50);
            QCOMPARE(removed.count(), 0);
        }
        QVERIFY(removed.wait(1000));
        // Ten files, each to both views, in arrival order.
        QCOMPARE(removed.count(), 20);
        for (int i = 0; i < 10; ++i)
            QCOMPARE(removed.at(2 * i).at(0).value<QFileInfo>(), sent.at(i));

        first->clear();
        QCOMPARE(watcher->m_removes, 0);
        QVERIFY(observer.viewFolders(second.get()).contains(folder));
        second->clear();
        QCOMPARE(watcher->m_removes, 1);

        const int deletedBefore = CCountingWatcher::s_deleted;
        first.reset();
        QCOMPARE(CCountingWatcher::s_deleted, deletedBefore);
        second.reset();
        QCOMPARE(CCountingWatcher::s_deleted, deletedBefore + 1);
        QVERIFY(!observer.watcher());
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
        const QString key = f.proxy.index(0, 0).data(CFileDataModel::ItemKeyRole).toString();

        // Copied in by another process: appears in the folder view only.
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QDir(elsewhere.path()).filePath(QStringLiteral("IMG_0000.jpg")),
                                                          QDir(dir.path()).filePath(QStringLiteral("copied.jpg"))}),
                 0);
        QVERIFY(QTest::qWaitFor([&] { return f.proxy.rowCount() == 2; }, 5000));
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

        // The watched folder renamed.
        QSignalSpy folderRenamed(&f.view, &CThumbnailsView::folderWasRenamed);
        const QString moved = dir.path() + QStringLiteral("_moved");
        QVERIFY(QDir().rename(dir.path(), moved));
        const bool sawRename = folderRenamed.wait(3000) || folderRenamed.count() > 0;
        QDir().rename(moved, dir.path());
        QVERIFY(sawRename);
        f.view.clear();
        recent.view.clear();
    }
};

QTEST_MAIN(TestThumbnailsView)
#include "tst_thumbnailsView.moc"
