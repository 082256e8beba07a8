// The file-browser page of the Standalone window: the image browser and the
// recent files, their thumbnail disk cache, the recent files and folders
// menus, the page tool bar (breadcrumb, thumbnail size, sort order), the page
// buttons with their marker, and the reactions to the views' requests and to
// files and folders that are renamed or removed.
#include "MainWindow.h"

#include "Application.h"

#include <LNOpenGLViewport.h>
#include <TriangleSignWidget.h>

#include <BalloonMenuButton.h>
#include <ColorBubbleCESlider.h>
#include <FolderPathCtrl.h>
#include <HiDpiPaletteToolButton.h>

#include <FileDataModel.h>
#include <ImageBrowserSortModel.h>
#include <QImageDiskCache.h>
#include <RecentFilesSortModel.h>
#include <RecentItems.h>
#include <ThumbnailsManager.h>
#include <ThumbnailsView.h>

#include <CESupportedFileFormat.h>
#include <GestureManager.h>
#include <IProcessEngine.h>

#include <FileUtils.h>
#include <Log.h>
#include <MessageBox.h>
#include <NativeDialogs.h>
#include <Settings.h>
#include <storageLocation.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QAction>
#include <QtWidgets/QActionGroup>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

using namespace ORVANE_NAMESPACE;

// The sort flags of the image browser as action data.
enum SortOrder : qint32 {};
// Registering the enum gives its values a metatype of their own inside a QVariant, so sortValueOf
// can tell a sort action from one that carries no data. The enum has no enumerators but a fixed
// underlying type, so any qint32 combination of flags is a valid value.
Q_DECLARE_METATYPE(SortOrder)

namespace {

constexpr int kBoxHeight = 165;
constexpr int kDefaultSlotCount = 3000;
constexpr int kMinimumSlotCount = 2;
constexpr int kThumbnailBound = 700;
constexpr qint64 kSlotSize = 3 * 65536;
constexpr int kCacheQuality = 80;
// Recent files keep following removals and renames, but never take in files
// that appear in a watched folder.
constexpr int kRecentFilesEventMask = 12;
// The thumbnail-size slider: v stands for 12 - v columns.
constexpr int kSliderMinimum = 2;
// The bounds 2 and 10 add up to kColumnBase, so the same pair limits both slider values and column
// counts: 12 - 2 = 10 and 12 - 10 = 2. Changing one bound alone would break the checks that use
// them for columns.
constexpr int kSliderMaximum = 10;
constexpr int kSliderDefault = 7;
constexpr int kColumnBase = 12;
constexpr int kMinimumPathWidth = 50;

// The window's cache never deletes its files: other runs share them.
class CLN3DiskCache : public DiskCache::CQImageDiskCache
{
public:
    using DiskCache::CQImageDiskCache::CQImageDiskCache;

    // Refuses the request and returns false, so a clear that arrives through the base class leaves
    // the stored thumbnails in place.
    bool clear() override { ASSERT_X_RETURN_VALUE(false, QStringLiteral("Unsupported!"), false); }
};

bool sameFolder(const QString &a, const QString &b)
{
    return isEqualFileOrDirNames(QFileInfo(a), QFileInfo(b), ComparePath);
}

// Returns 0 for an action without a SortOrder, such as the separator, so that it adds nothing when
// the flags are combined with OR.
int sortValueOf(const QAction *action)
{
    const QVariant data = action->data();
    return data.userType() == qMetaTypeId<SortOrder>() ? int(data.value<SortOrder>()) : 0;
}

// Unreadable entries leave the menu; the view shows the rest in the menu's order.
void removeUnreadableRecentFiles(QAbstractItemView *view, CRecentItems *recentFilesMenu)
{
    // Both casts must succeed, so the recent files view needs its sort model before this is
    // called; otherwise the menu stays as it is too.
    auto *sortModel = view ? qobject_cast<CRecentFilesSortModel *>(view->model()) : nullptr;
    auto *thumbnails = qobject_cast<CThumbnailsView *>(view);
    if (!sortModel || !thumbnails || !recentFilesMenu)
        return;
    QStringList kept;
    const QStringList items = recentFilesMenu->items();
    // The loop runs over a copy while the menu shrinks, so index counts only the kept entries.
    // With A, B, C and B unreadable: A moves index to 1, B is removed at 1, and C, now at 1
    // itself, moves it to 2.
    int index = 0;
    for (const QString &path : items) {
        if (QFileInfo(path).isReadable()) {
            kept.append(path);
            ++index;
        } else {
            recentFilesMenu->removeAt(index);
        }
    }
    // The view and the sort model get the same list that is left in the menu, so all three agree
    // on the files and their order.
    thumbnails->syncFiles(kept);
    sortModel->setFilesOrder(kept);
}

// Uses the same index rule as removeUnreadableRecentFiles: it advances only past folders that
// stay. A folder on a disconnected drive counts as missing and leaves the menu as well.
void removeMissingRecentFolders(CRecentItems *recentFoldersMenu)
{
    if (!recentFoldersMenu)
        return;
    const QStringList items = recentFoldersMenu->items();
    int index = 0;
    for (const QString &path : items) {
        if (QDir(path).exists())
            ++index;
        else
            recentFoldersMenu->removeAt(index);
    }
}

// The system's file manager gets only a local folder that exists.
void openFolderInFileManager(const QUrl &url)
{
    // openUrl hands a web address to the browser and a file to its default application, so both
    // are turned away here, along with folders that have vanished in the meantime.
    if (!url.isValid() || !url.isLocalFile() || !QFileInfo(url.toLocalFile()).isDir()) {
        logError(QStringLiteral("Not opening a location that is no existing local folder: ") +
                 url.toDisplayString());
        return;
    }
    QDesktopServices::openUrl(url);
}

} // namespace

void CMainWindow::DiskCacheDeleter::operator()(DiskCache::CQImageDiskCache *cache) const
{
    // The delete stands in this file because the full cache class is included here; deleting
    // through an incomplete type would not run its destructor.
    delete cache;
}

// Builds the cache from the stored folder and slot count, and returns a null pointer when it does
// not open. Callers must expect that: setupFileBrowser passes the null on to the thumbnail
// managers.
CMainWindow::DiskCachePtr CMainWindow::createThumbnailDiskCache()
{
    CSettings settings;
    const QDir folder(
        settings.value(QStringLiteral("diskCacheLocation"), CStorageLocation::diskCacheLocation()).toString());
    // A missing setting gives 3000 slots. Text that is no number converts to 0 and, like a stored
    // 1 or a negative count, is raised to 2.
    const int slotCount = qMax(kMinimumSlotCount,
                           settings.value(QStringLiteral("diskCacheMaxItemsCount"), kDefaultSlotCount).toInt());
    DiskCachePtr cache(new CLN3DiskCache(folder, slotCount, kThumbnailBound, kSlotSize, "JPG", kCacheQuality));
    if (!cache->isOpen())
        cache.reset();
    if (!cache)
        logLine('W', QStringLiteral("disk cache is unavailable"));
    return cache;
}

// Builds the page once, in an order that matters: the menus and models come before the first
// folder is set, the slider gets its value before its signal is connected, and the page buttons
// are connected before one of them is checked. closeFileBrowser is the counterpart that detaches
// the cache.
void CMainWindow::setupFileBrowser()
{
    m_diskCache = createThumbnailDiskCache();
    for (CThumbnailsView *view : {ui.recentFilesView, ui.imageBrowserView}) {
        // The managers receive a bare pointer while the window keeps ownership, so
        // closeFileBrowser has to take it back from them before the cache is destroyed.
        if (auto *manager = dynamic_cast<CThumbnailsManager *>(view->fileModel()->thumbnailsManager()))
            manager->setDiskCache(m_diskCache.get());
        if (!CLNOpenGLViewport::installOn(view))
            view->setupViewport(nullptr);
    }

    m_recentFilesMenu = new CRecentItems(QString::fromLatin1(g_recentFilesKey), CRecentItems::RecentFiles, this);
    ui.actionRecent_images->setMenu(m_recentFilesMenu);
    m_recentFilesMenu->setMenuAction(ui.actionRecent_images);
    m_recentFilesMenu->rebuildMenu();
    ui.recentFilesView->m_fileEventMask = kRecentFilesEventMask;
    // The slot compares sender() with this menu and the recent files view to learn where a request
    // came from. Relaying the signal through another object would make it look like a request from
    // the image browser.
    connect(m_recentFilesMenu, SIGNAL(openRecentItem(QString)), this, SLOT(onUserWantsToOpenFile(QString)));
    connect(ui.recentFilesView, SIGNAL(fileWasRenamed(QFileInfo, QFileInfo)), this,
            SLOT(onFileWasRenamed(QFileInfo, QFileInfo)));
    connect(ui.recentFilesView, SIGNAL(fileWasRemoved(QFileInfo)), this, SLOT(onRecentFileWasRemoved(QFileInfo)));

    m_recentFoldersMenu =
        new CRecentItems(QString::fromLatin1(g_recentFoldersKey), CRecentItems::RecentFolders, this);
    ui.actionRecent_folders->setMenu(m_recentFoldersMenu);
    m_recentFoldersMenu->setMenuAction(ui.actionRecent_folders);
    m_recentFoldersMenu->rebuildMenu();
    connect(m_recentFoldersMenu, SIGNAL(openRecentItem(QString)), this, SLOT(onUserWantsToOpenFolder(QString)));
    connect(ui.recentFilesView, SIGNAL(requestToOpenFile(QString)), this, SLOT(onUserWantsToOpenFile(QString)));
    connect(ui.recentFilesView, SIGNAL(zoomFileBrowserView(int)), this, SLOT(onZoomFileBrowserView(int)));
    // removeUnreadableRecentFiles and onFileWasRenamed look for exactly this model type and skip
    // the view's update without it, so it has to be set before the clean-up at the end of this
    // method.
    ui.recentFilesView->setModel(new CRecentFilesSortModel(ui.recentFilesView));

    connect(ui.imageBrowserView, SIGNAL(requestToOpenFile(QString)), this, SLOT(onUserWantsToOpenFile(QString)));
    connect(ui.imageBrowserView, SIGNAL(fileWasRenamed(QFileInfo, QFileInfo)), this,
            SLOT(onFileWasRenamed(QFileInfo, QFileInfo)));
    connect(ui.imageBrowserView, SIGNAL(folderWasRenamed(QFileInfo, QFileInfo)), this,
            SLOT(onImageBrowserFolderWasRenamed(QFileInfo, QFileInfo)));
    connect(ui.imageBrowserView, SIGNAL(folderWasRemoved(QFileInfo)), this,
            SLOT(onImageBrowserFolderWasRemoved(QFileInfo)));
    connect(ui.imageBrowserView, SIGNAL(zoomFileBrowserView(int)), this, SLOT(onZoomFileBrowserView(int)));

    // The thumbnail-size slider: steps of one column, pages of two.
    m_thumbnailSizeSlider = new CIntegerBubbleCESlider(ui.imageBrowserPageToolbar, false, 12);
    m_thumbnailSizeSlider->setObjectName(QStringLiteral("thumbnailSizeSlider"));
    m_thumbnailSizeSlider->setFixedWidth(280);
    m_thumbnailSizeSlider->setContentsMargins(0, 0, 10, 0);
    ui.imageBrowserPageToolbarLayout->addWidget(m_thumbnailSizeSlider);
    // Positions and values share the range 2 to 10, so a slider position is its value and needs no
    // scaling.
    SliderSetup<int> range;
    range.label = tr("Thumbnail size");
    range.positionFrom = kSliderMinimum;
    range.positionTo = kSliderMaximum;
    range.defaultPosition = kSliderDefault;
    range.singleStep = 1;
    range.valueFrom = kSliderMinimum;
    range.valueTo = kSliderMaximum;
    m_thumbnailSizeSlider->sliderData()->setSliderData(range);
    m_thumbnailSizeSlider->innerSlider()->setPageStep(2);
    m_thumbnailSizeSlider->disableBubble();
    // The stored size is a slider value, not a column count. Anything outside 2 to 10 falls back
    // to 7, which means 12 - 7 = 5 columns.
    int saved = CThumbnailsView::savedVignetteSize();
    if (saved < kSliderMinimum || saved > kSliderMaximum)
        saved = kSliderDefault;
    m_thumbnailSizeSlider->setOrvaneIntegerValue(saved, false);
    // Connected only after the initial value is set, so setting it does not reach the views. They
    // get their size later, from loadThumbnailsSize or from a page switch.
    connect(m_thumbnailSizeSlider, SIGNAL(parameterChanged(CCEDualString, int)), this,
            SLOT(onThumbnailSizeValueChanged(CCEDualString, int)));

    connect(ui.localDrivePath, &CFolderPathCtrl::linkActivated, &openFolderInFileManager);
    connect(ui.openImageButton, SIGNAL(clicked()), ui.action_Open, SLOT(trigger()));
    connect(ui.openFolderButton, SIGNAL(clicked()), ui.actionOpen_Folder, SLOT(trigger()));

    ui.imageBrowserView->setModel(new CImageBrowserSortModel(ui.imageBrowserView));
    m_sortButton = new CBalloonMenuButton(this, QString());
    m_sortButton->setIconSize(QSize(21, 21));
    QIcon sortIcon;
    sortIcon.addFile(QStringLiteral(":/icons/toolbar/sort_idle.svg"), QSize(), QIcon::Normal, QIcon::Off);
    sortIcon.addFile(QStringLiteral(":/icons/toolbar/sort_hover.svg"), QSize(), QIcon::Active, QIcon::Off);
    sortIcon.addFile(QStringLiteral(":/icons/toolbar/sort_down.svg"), QSize(), QIcon::Selected, QIcon::Off);
    sortIcon.addFile(QStringLiteral(":/icons/toolbar/sort_hover.svg"), QSize(), QIcon::Normal, QIcon::On);
    m_sortButton->setIcon(sortIcon);
    m_sortButton->updateGeometry();
    m_sortButton->update();
    m_sortButton->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_sortButton->setCheckable(true);
    m_sortButton->setObjectName(QStringLiteral("fileBrowserSortButton"));
    m_sortButton->setLayoutDirection(Qt::RightToLeft);
    ui.sortButtonLayout->addWidget(m_sortButton);

    qRegisterMetaType<SortOrder>("SortOrder");
    // An action created with a group as parent joins that group, and the group belongs to the sort
    // button, so the button owns them all. The actions have no text yet; retranslateFileBrowser
    // supplies it.
    auto addSortAction = [](QActionGroup *group, int value) {
        auto *action = new QAction(group);
        action->setCheckable(true);
        action->setData(QVariant::fromValue(SortOrder(value)));
        return action;
    };
    // Keys and directions sit in two exclusive groups, so one of each can be checked at the same
    // time. The sort order is the OR of the two checked values.
    auto *keys = new QActionGroup(m_sortButton);
    keys->setExclusive(true);
    connect(keys, SIGNAL(triggered(QAction *)), this, SLOT(onFileBrowserSortOrderChanged(QAction *)));
    m_sortByShootingDateAction = addSortAction(keys, CImageBrowserSortModel::SortByShootDate);
    m_sortByModificationDateAction = addSortAction(keys, CImageBrowserSortModel::SortByModifiedDate);
    m_sortAlphabeticallyAction = addSortAction(keys, CImageBrowserSortModel::SortByName);
    m_sortByFileTypeAction = addSortAction(keys, CImageBrowserSortModel::SortByFileType);
    // The separator is put into the key group so that keys->actions() ends with it and it lands
    // between the keys and the directions in the button's list.
    auto *separator = new QAction(keys);
    separator->setSeparator(true);
    auto *directions = new QActionGroup(m_sortButton);
    directions->setExclusive(true);
    connect(directions, SIGNAL(triggered(QAction *)), this, SLOT(onFileBrowserSortOrderChanged(QAction *)));
    // Ascending has a nonzero value of its own. With 0 it could not be recognised in a stored
    // order, because fillFileBrowserSortOrderMenu checks a 0 action only when the whole order is
    // 0.
    m_sortAscendingAction = addSortAction(directions, 16);
    m_sortDescendingAction = addSortAction(directions, CImageBrowserSortModel::SortDescending);
    m_sortButton->addActions(keys->actions());
    m_sortButton->addActions(directions->actions());
    // The check marks are set when the menu is created, not here, so until then no sort action is
    // checked.
    connect(m_sortButton, SIGNAL(menuWasCreated(QMenu *)), this, SLOT(fillFileBrowserSortOrderMenu(QMenu *)));

    // The empty path asks for the start folder. This needs the recent folders menu, without which
    // imageBrowserStartFolder returns nothing, and the view's model, because the folder is shown
    // at once. The folder is not added to the recent ones, as the user did not choose it.
    setImageBrowserLocalDir(QString(), false, true);

    m_pageMarker.reset(new CTriangleSignWidget(ui.leftToolbar));
    connect(ui.imageBrowserButton, &QAbstractButton::toggled, this, &CMainWindow::onImageBrowserMode);
    connect(ui.recentImagesButton, &QAbstractButton::toggled, this, &CMainWindow::onRecentImagesMode);
    ui.imageBrowserButton->setChecked(true);
    // Checking the button above calls showImageBrowserPage without force, which does nothing if
    // the stack already shows this page. The forced call makes sure that button visibility,
    // opacity and marker are set in either case.
    showImageBrowserPage(ui.imageBrowserPage, true);
    removeUnreadableRecentFiles(ui.recentFilesView, m_recentFilesMenu);
}

void CMainWindow::closeFileBrowser()
{
    if (!isStandalone() || !m_recentFilesMenu)
        return;
    // The slider holds the size: the shown browser's columns, or the size
    // stored or chosen while the browser is hidden, whose view fits none.
    const int size = m_thumbnailSizeSlider ? m_thumbnailSizeSlider->value().toInt() : 0;
    // Without a slider the size is 0, which fails this test and leaves the stored size untouched.
    if (size >= kSliderMinimum && size <= kSliderMaximum)
        CThumbnailsView::saveVignetteSize(size);
    // The loaders read the cache on their own threads: they stop before it goes.
    for (CThumbnailsView *each : {ui.recentFilesView, ui.imageBrowserView}) {
        if (auto *manager = dynamic_cast<CThumbnailsManager *>(each->fileModel()->thumbnailsManager())) {
            manager->clearAndStopAllRequests(false, true);
            // The manager must forget its bare pointer before m_diskCache is reset below, or it
            // would keep one to a deleted cache.
            manager->setDiskCache(nullptr);
        }
    }
    m_diskCache.reset();
}

void CMainWindow::retranslateFileBrowser()
{
    // The slider stands for the whole set-up here: the sort actions below are used without a check
    // and exist only once setupFileBrowser has run.
    if (!isStandalone() || !m_thumbnailSizeSlider)
        return;
    if (m_sortButton)
        m_sortButton->setText(tr("Sort by"));
    m_sortByShootingDateAction->setText(tr("Shooting date"));
    m_sortByModificationDateAction->setText(tr("Modification date"));
    m_sortAlphabeticallyAction->setText(tr("Alphabetical order"));
    m_sortByFileTypeAction->setText(tr("File type"));
    m_sortAscendingAction->setText(tr("Ascending"));
    m_sortDescendingAction->setText(tr("Descending"));
    m_thumbnailSizeSlider->label()->setVisible(true);
    m_thumbnailSizeSlider->label()->setText(tr("Thumbnail size"));
    // The new texts take another share of the bar.
    updateFolderPathControl();
}

// Falls back to the image browser's view for every page but the recent files page, so callers get
// a view without having to check the page.
CThumbnailsView *CMainWindow::currentBrowserView() const
{
    return ui.imageBrowserStackedWidget->currentWidget() == ui.recentFilesPage ? ui.recentFilesView
                                                                                : ui.imageBrowserView;
}

// Pages and tool bar.

void CMainWindow::showImageBrowserPage(QWidget *page, bool force)
{
    // Lets the handlers of the page buttons and the explicit calls after them overlap: the second
    // call for the same page ends here.
    if (!force && ui.imageBrowserStackedWidget->currentWidget() == page)
        return;
    const bool browser = page == ui.imageBrowserPage;
    if (browser || page == ui.recentFilesPage) {
        ui.openImageButton->setVisible(!browser);
        ui.openFolderButton->setVisible(browser);
        ui.localDrivePath->setVisible(browser);
        if (m_sortButton)
            m_sortButton->setVisible(browser);
    } else {
        ASSERT(false);
    }
    ui.imageBrowserButton->setIconOpacity(browser ? 1.0 : 0.6);
    ui.recentImagesButton->setIconOpacity(page == ui.recentFilesPage ? 1.0 : 0.6);
    ui.imageBrowserButton->update();
    ui.recentImagesButton->update();
    // The folder may have vanished while it was not being looked at, so it is checked on each page
    // change, and the browser moves up to the nearest existing parent if needed.
    restoreExistingImageBrowserFolder();
    ui.toolBar->hide();
    placeFullScreenButton();
    // The page must be current before the next two steps, since placePageMarker and
    // currentBrowserView both read the stack's current widget.
    ui.imageBrowserStackedWidget->setCurrentWidget(page);
    placePageMarker();
    if (!m_firstShowPending && m_thumbnailSizeSlider)
        currentBrowserView()->setVignetteSize(kColumnBase - m_thumbnailSizeSlider->value().toInt());
}

void CMainWindow::placePageMarker()
{
    if (!m_pageMarker)
        return;
    QToolButton *active = ui.imageBrowserStackedWidget->currentWidget() == ui.imageBrowserPage
                              ? static_cast<QToolButton *>(ui.imageBrowserButton)
                              : static_cast<QToolButton *>(ui.recentImagesButton);
    // Puts the marker at the bar's right edge with its bottom level with the icon's height below
    // the button's top. For a button at y 100, an icon 48 high and a marker 12 high, the marker's
    // top is 100 + 48 - 12 = 136.
    m_pageMarker->move(ui.leftToolbar->width() - m_pageMarker->width(),
                       active->y() + active->iconSize().height() - m_pageMarker->height());
    m_pageMarker->raise();
}

void CMainWindow::updateFolderPathControl()
{
    // With no folder the control keeps the "No path defined" text that setImageBrowserLocalDir
    // gave it.
    if (m_imageBrowserLocalDir.isEmpty())
        return;
    // The room the bar's other items leave: their hints or their widths,
    // whichever is larger (a button whose text was just translated has not
    // grown yet), and the margins, which keep the full-screen button's corner.
    int width = ui.imageBrowserPageToolbar->width();
    if (QLayout *layout = ui.imageBrowserPageToolbar->layout()) {
        const QMargins margins = layout->contentsMargins();
        width -= margins.left() + margins.right();
        // Everything except the path control and its stretch spacer is subtracted; a hidden
        // widget's item is empty and takes no room. For example, a bar of 900 with margins of 10
        // and 10, a slider of 280 and a button of 100 leaves 500 for the path.
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (QSpacerItem *spacer = item->spacerItem()) {
                if (spacer != ui.horizontalSpacer_tb3)
                    width -= spacer->sizeHint().width();
            } else if (item->widget() != ui.localDrivePath && !item->isEmpty()) {
                width -= item->widget() ? qMax(item->sizeHint().width(), item->widget()->width())
                                        : item->sizeHint().width();
            }
        }
    }
    // The control takes off the room of the blanks around its separators.
    ui.localDrivePath->setPath(m_imageBrowserLocalDir, qMax(width, kMinimumPathWidth));
}

// The action's data is the flag that openPictureFromView stores: true when the picture came from
// the recent files. An action without data reads as false and so names the image browser.
void CMainWindow::updateCloseActionToolTip(QAction *closeAction)
{
    closeAction->setToolTip(closeAction->data().toBool() ? tr("Return to recent images")
                                                         : tr("Return to image browser"));
}

void CMainWindow::fitThumbnailSliderToWidth()
{
    if (!m_thumbnailSizeSlider)
        return;
    CThumbnailsView *view = currentBrowserView();
    // A hidden browser has no width of its own: its columns say nothing.
    if (!view->isVisible())
        return;
    // This is the way back from onThumbnailSizeValueChanged: the columns that really fit the view
    // give the slider value, so 4 columns set it to 8.
    const int columns = view->columnCountForCellSize(view->fittedCellSize(view->minimumCellSize()));
    // Before the first layout no column fits; the slider keeps its value.
    if (columns >= kSliderMinimum && columns <= kSliderMaximum)
        m_thumbnailSizeSlider->setValue(kColumnBase - columns, true);
}

void CMainWindow::onThumbnailSizeValueChanged(CCEDualString, int val)
{
    // Slider values 2..10 are column counts 10..2; the views ignore others.
    const int columns = kColumnBase - val;
    // Both views get the size, not just the visible one, so the pages do not differ after a
    // switch.
    ui.recentFilesView->setVignetteSize(columns);
    ui.imageBrowserView->setVignetteSize(columns);
}

// Applies the stored size to the slider and both views, then scrolls both to the top. The value
// passed on is still a slider value; onThumbnailSizeValueChanged turns it into columns.
void CMainWindow::loadThumbnailsSize()
{
    if (m_thumbnailSizeSlider) {
        int saved = CThumbnailsView::savedVignetteSize();
        if (saved < kSliderMinimum || saved > kSliderMaximum)
            saved = kSliderDefault;
        m_thumbnailSizeSlider->setValue(saved, true);
        // The slider may hold that value already and then says nothing: the
        // views take it all the same (a hidden one once it is shown).
        onThumbnailSizeValueChanged(CCEDualString(), saved);
    }
    ui.imageBrowserView->scrollToTop();
    ui.recentFilesView->scrollToTop();
}

void CMainWindow::onZoomFileBrowserView(int delta)
{
    if (delta == 0 || !m_thumbnailSizeSlider)
        return;
    // Only the sign of delta counts, and each call moves one step. A positive delta raises the
    // value and so gives fewer columns: from 7 to 8 means from 5 columns to 4.
    const int value = m_thumbnailSizeSlider->value().toInt();
    m_thumbnailSizeSlider->setValue(delta > 0 ? value + 1 : value - 1, true);
}

// Checks the actions that match the stored order each time the button creates its menu. setChecked
// does not emit triggered, so this does not run onFileBrowserSortOrderChanged.
void CMainWindow::fillFileBrowserSortOrderMenu(QMenu *menu)
{
    ASSERT_X_RETURN(menu, QStringLiteral("Bug!!!"));
    menu->setObjectName(QStringLiteral("FileBrowserBalloonMenu"));
    const int order = CImageBrowserSortModel::loadSortOrder();
    for (QAction *action : menu->actions()) {
        const int v = sortValueOf(action);
        // An action matches when all its bits are in the order: for an order of 18, the value 16
        // matches and 1 does not. A value of 0 would pass that test for every order, so it counts
        // only when the order itself is 0.
        if ((v & order) == v && (v == order || v != 0))
            action->setChecked(true);
    }
}

void CMainWindow::onFileBrowserSortOrderChanged(QAction *)
{
    ASSERT_X_RETURN(m_sortButton, QStringLiteral("Bug!!!"));
    // The order is put together again from both groups instead of from the triggered action,
    // because that action knows only the key or only the direction and the other half must be
    // kept.
    int order = 0;
    for (QAction *action : m_sortButton->actions()) {
        if (action->isChecked())
            order |= sortValueOf(action);
    }
    auto *model = qobject_cast<CImageBrowserSortModel *>(ui.imageBrowserView->model());
    // Choosing the order already in use neither sorts again nor writes the setting.
    if (!model || model->sortFlags() == order)
        return;
    model->setSortFlags(order);
    CSettings().setValue(QStringLiteral("SettingsNameFileBrowserSortOrder"), order);
}

void CMainWindow::onImageBrowserMode(bool checked)
{
    // toggled also fires when a button is released; only the button that becomes checked changes
    // the page. The same holds for onRecentImagesMode.
    if (checked)
        showImageBrowserPage(ui.imageBrowserPage, false);
}

void CMainWindow::onRecentImagesMode(bool checked)
{
    if (checked)
        showImageBrowserPage(ui.recentFilesPage, false);
}

// The browser's folder.

void CMainWindow::setImageBrowserLocalDir(QString newDir, bool addToRecent, bool bRescan)
{
    QString path = QDir::toNativeSeparators(newDir);
    // An empty or missing path is replaced by the start folder. That one begins with the current
    // folder, so while the current folder exists, a request for a missing one ends at the
    // same-folder return below and the browser stays where it is.
    const bool replaced = path.isEmpty() || !QFileInfo::exists(path);
    if (replaced)
        path = imageBrowserStartFolder();
    // The folder already shown is neither scanned again nor added to the recent folders.
    if (!m_imageBrowserLocalDir.isEmpty() && !path.isEmpty() && sameFolder(path, m_imageBrowserLocalDir))
        return;
    m_imageBrowserLocalDir = QDir::toNativeSeparators(QDir::cleanPath(path));
    // Reached when not even a start folder was found: the view is emptied and the path control
    // says so.
    if (m_imageBrowserLocalDir.isEmpty()) {
        ui.localDrivePath->showText(tr("No path defined"));
        ui.imageBrowserView->clear();
        return;
    }
    if (!QDir(m_imageBrowserLocalDir).exists())
        return;
    // A missing folder that was replaced never becomes a recent folder.
    if (addToRecent && isStandalone() && m_recentFoldersMenu)
        m_recentFoldersMenu->addItem(replaced ? m_imageBrowserLocalDir : newDir);
    // onImageBrowserFolderWasRenamed passes false, as its rename was reported by the view itself;
    // then only the stored folder and the path control change.
    if (bRescan)
        ui.imageBrowserView->showFolder(m_imageBrowserLocalDir);
    updateFolderPathControl();
}

void CMainWindow::setImageBrowserLocalDir(QString newDir, bool addToRecent)
{
    setImageBrowserLocalDir(newDir, addToRecent, true);
}

QString CMainWindow::imageBrowserStartFolder() const
{
    if (!m_recentFoldersMenu)
        return QString();
    // The candidates in order are the current folder, the first recent folder and the sample
    // pictures. value(0) gives an empty string for an empty list, which leads on to the next one.
    QString candidate = m_imageBrowserLocalDir;
    if (candidate.isEmpty())
        candidate = m_recentFoldersMenu->items().value(0);
    if (candidate.isEmpty())
        candidate = CStorageLocation::getSamplePicturesLocation();
    if (!QFileInfo::exists(candidate)) {
        bool found = false;
        // Climbs to the nearest existing parent, for example from /photos/2020/trip to
        // /photos/2020. The parent of a root is the root itself, so on a drive that is gone the
        // climb would never end without the step limit; after it, the Pictures and then the
        // Documents folder are tried.
        for (int step = 0; step < 1001 && !found; ++step) {
            candidate = QDir::cleanPath(QFileInfo(candidate).absolutePath());
            found = candidate.isEmpty() || QFileInfo::exists(candidate);
        }
        if (!found) {
            candidate = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation).value(0);
            if (candidate.isEmpty())
                candidate = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0);
        }
    }
    return !candidate.isEmpty() && QFileInfo::exists(candidate) ? QDir::toNativeSeparators(candidate) : QString();
}

// Returns true only if the current folder was missing and had to be replaced.
// returnBrowserToOpenedFolder relies on this to avoid a second change of folder.
bool CMainWindow::restoreExistingImageBrowserFolder()
{
    if (!m_imageBrowserLocalDir.isEmpty() && QDir(m_imageBrowserLocalDir).exists())
        return false;
    QString p = QDir::toNativeSeparators(QDir::cleanPath(m_imageBrowserLocalDir));
    for (;;) {
        const int cut = p.lastIndexOf(QDir::separator());
        if (cut < 0)
            break;
        // Cuts off the last path component each time round. A path such as /photos has its only
        // separator at 0, so the cut leaves an empty string, which stands for the root and is
        // turned into "/" below.
        p.truncate(cut);
        if (p.isEmpty() || QDir(p).exists())
            break;
    }
    if (p.isEmpty())
        p = QStringLiteral("/");
    setImageBrowserLocalDir(p, false, true);
    return true;
}

void CMainWindow::returnBrowserToOpenedFolder()
{
    if (!m_openedImageFolder.isEmpty()) {
        // Compared before the restore call, because that call may change m_imageBrowserLocalDir.
        // If the folder had to be replaced, the browser stays at the parent found and does not go
        // to the opened picture's folder.
        const bool same = sameFolder(m_openedImageFolder, m_imageBrowserLocalDir);
        if (!restoreExistingImageBrowserFolder() && !same)
            setImageBrowserLocalDir(m_openedImageFolder, true, true);
    } else {
        restoreExistingImageBrowserFolder();
    }
    m_openedImageFolder.clear();
}

void CMainWindow::refreshRecentFilesView()
{
    ASSERT_X_RETURN(m_recentFilesMenu, QStringLiteral("Attempt to access not created CRecentItems object!"));
    removeUnreadableRecentFiles(ui.recentFilesView, m_recentFilesMenu);
}

// Requests of the views and menus.

void CMainWindow::delayedDoOpenFolder(QString folderPath)
{
    // closePicture receives this same call as a callback, with the path captured by value because
    // the callback may outlive this call. When it returns false, nothing else may happen here.
    if (!closePicture([this, folderPath] { delayedDoOpenFolder(folderPath); }))
        return;
    ui.imageBrowserButton->setChecked(true);
    // setChecked emits toggled only if the state changes. With the button already checked no
    // handler runs, so the page is requested explicitly too.
    showImageBrowserPage(ui.imageBrowserPage, false);
    setImageBrowserLocalDir(folderPath, true, true);
}

void CMainWindow::onUserWantsToOpenFile(QString filePath)
{
    if (filePath.isEmpty())
        return;
    // sender() is valid only while a slot runs for a signal, so the origin is turned into a plain
    // flag here, which openPictureFromView can carry into a later repeat. A direct call has no
    // sender and counts as coming from the browser.
    QObject *from = sender();
    openPictureFromView(filePath, from && (from == m_recentFilesMenu || from == ui.recentFilesView));
}

void CMainWindow::openPictureFromView(const QString &filePath, bool fromRecent)
{
    if (QFileInfo(filePath).isReadable()) {
        if (openAnotherPicture(filePath, true, [this, filePath, fromRecent] { openPictureFromView(filePath, fromRecent); })) {
            // The origin is stored only once the picture was opened, so a failed or postponed
            // attempt leaves the close action and its tool tip as they were.
            ui.action_Close->setData(fromRecent);
            updateCloseActionToolTip(ui.action_Close);
        }
        return;
    }
    CMessageBox::warning(this,
                         tr("The selected image could not be found. Please check that the file was not moved and "
                            "that the disk is connected."),
                         kBoxHeight);
    // Only the side that made the request is cleaned up: the recent files drop unreadable entries,
    // while the browser drops missing recent folders and moves to a folder that exists.
    if (fromRecent) {
        removeUnreadableRecentFiles(ui.recentFilesView, m_recentFilesMenu);
    } else {
        removeMissingRecentFolders(m_recentFoldersMenu);
        setImageBrowserLocalDir(imageBrowserStartFolder(), true, true);
    }
}

void CMainWindow::onUserWantsToOpenFolder(QString folderPath)
{
    if (folderPath.isEmpty() || !closePicture([this, folderPath] { onUserWantsToOpenFolder(folderPath); }))
        return;
    if (QDir(folderPath).exists()) {
        ui.imageBrowserButton->setChecked(true);
        showImageBrowserPage(ui.imageBrowserPage, false);
        setImageBrowserLocalDir(folderPath, true, true);
        if (isMinimized())
            showNormal();
        return;
    }
    CMessageBox::warning(this,
                         tr("The selected folder could not be found. Please check that the folder was not moved and "
                            "that the disk is connected."),
                         kBoxHeight);
    // The menu is tidied after the warning, and any other folder that has gone missing leaves
    // along with the chosen one.
    removeMissingRecentFolders(m_recentFoldersMenu);
}

void CMainWindow::onOpenFolder()
{
    const QString start = imageBrowserStartFolder();
    QString caption = ui.actionOpen_Folder->text();
    // The menu text doubles as the dialog's title without its dots: "Open..." becomes "Open". A
    // text without dots is used as it is.
    const int dots = caption.indexOf(QStringLiteral("..."));
    if (dots >= 0)
        caption.truncate(dots);
    const QString answer = CNativeDialogs::instance().getFileBrowserDirectory(
        this, caption, start,
        CESupportedFileFormat::fileDialogFilter(
            CESupportedFileFormat::supportedFormats(CESupportedFileFormat::ForOpen)));
    // A cancelled dialog gives an empty answer. This is checked before any picture is closed, so
    // cancelling changes nothing.
    if (answer.isEmpty() || !QDir(answer).exists())
        return;
    showFolderAfterClosing(answer);
}

// Kept apart from onOpenFolder so that a repeat through closePicture carries the chosen folder and
// does not show the dialog again.
void CMainWindow::showFolderAfterClosing(const QString &answer)
{
    if (!closePicture([this, answer] { showFolderAfterClosing(answer); }))
        return;
    ui.imageBrowserButton->setChecked(true);
    showImageBrowserPage(ui.imageBrowserPage, false);
    setImageBrowserLocalDir(answer, true, true);
    if (isMinimized())
        showNormal();
}

// Files and folders that change under the browser.

void CMainWindow::onFileWasRenamed(QFileInfo oldFilename, QFileInfo newFilename)
{
    const QString opened = openedFilePath();
    if (opened.isEmpty() || !isEqualFileOrDirNames(oldFilename, QFileInfo(opened), ComparePath))
        return;
    const QString newPath = newFilename.absoluteFilePath();
    if (IProcessEngine *processEngine = engine()) {
        if (processEngine->isPictureLoaded()) {
            // The engine's stored path and the window title change together, and only while a
            // picture is loaded.
            processEngine->setStoredImageFilePath(newPath);
            setOpenedFileTitle(newPath);
        }
    }
    if (!m_recentFilesMenu || !m_recentFilesMenu->renameItem(oldFilename.absoluteFilePath(), newPath))
        return;
    // The sort model's order is a list of paths, so it needs the menu's updated list to place the
    // file under its new name. If the menu held no such entry, the return above skips this.
    if (auto *model = qobject_cast<CRecentFilesSortModel *>(ui.recentFilesView->model()))
        model->setFilesOrder(m_recentFilesMenu->items());
}

void CMainWindow::onRecentFileWasRemoved(QFileInfo filePath)
{
    if (m_recentFilesMenu)
        m_recentFilesMenu->removeItem(filePath.absoluteFilePath());
}

void CMainWindow::onImageBrowserFolderWasRenamed(QFileInfo oldFolderPath, QFileInfo newFolderPath)
{
    const QString oldPath = oldFolderPath.absoluteFilePath();
    const QString newPath = newFolderPath.absoluteFilePath();
    if (oldFolderPath.filePath().isEmpty() || newFolderPath.filePath().isEmpty())
        return;
    if (m_recentFoldersMenu)
        m_recentFoldersMenu->renameItem(oldPath, newPath);
    // Without this, returnBrowserToOpenedFolder would look for the folder under its old name after
    // the picture is closed.
    if (!m_openedImageFolder.isEmpty() && sameFolder(oldPath, m_openedImageFolder))
        m_openedImageFolder = newPath;
    // The open dialog's folder ("mw.recentFolder") follows the rename too.
    if (!m_lastUsedPictureDir.isEmpty() && sameFolder(oldPath, m_lastUsedPictureDir))
        m_lastUsedPictureDir = newPath;
    // The menu entry was already renamed above, so the folder is not added again.
    setImageBrowserLocalDir(newPath, false, false);
}

void CMainWindow::onImageBrowserFolderWasRemoved(QFileInfo folderPath)
{
    ASSERT_X_RETURN(isEqualFileOrDirNames(folderPath, QFileInfo(m_imageBrowserLocalDir), ComparePath),
                    QString());
    const QString path = folderPath.absoluteFilePath();
    // The current folder no longer exists, so the start folder is its nearest existing parent:
    // when /photos/2020/trip is removed, the browser shows /photos/2020. That parent joins the
    // recent folders, and the removed one leaves them below.
    setImageBrowserLocalDir(imageBrowserStartFolder(), true, true);
    if (m_recentFoldersMenu)
        m_recentFoldersMenu->removeItem(path);
    // Once cleared, closing the picture no longer leads back to the removed folder;
    // returnBrowserToOpenedFolder then only makes sure that the current one exists.
    if (!m_openedImageFolder.isEmpty() && sameFolder(path, m_openedImageFolder))
        m_openedImageFolder.clear();
}
