/*
 * Shows a folder or an explicit list of files as a grid of square cells, and lets the user open,
 * rename, delete and reveal them. Files enter the model through a scan or through folder-watcher
 * events, and a sync requested during a scan is parked until the scan ends. Painting drives
 * loading: paintEvent() tells the model which rows came into view and which left, while showing,
 * hiding and scanning switch the thumbnail permissions. Changes of cell size go through
 * applyGridSize(), which keeps the delegate's cell and the list's grid equal.
 */
#include "ThumbnailsView.h"

#include "DirFilesSource.h"
#include "FileDataModel.h"
#include "FileItemsWideList.h"
#include "FileWatcherObserver.h"
#include "FilesListSource.h"
#include "FilesScanner.h"
#include "ThumbnailsDelegate.h"
#include "ThumbnailsManager.h"

#include <CustomScrollBar.h>
#include <DelayedCall.h>
#include <FileUtils.h>
#include <Log.h>
#include <MessageBox.h>
#include <Settings.h>

#include <QtCore/QAbstractProxyModel>
#include <QtCore/QDir>
#include <QtCore/QSet>
#include <QtCore/QStorageInfo>
#include <QtCore/QtMath>
#include <QtGui/QPainter>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QOpenGLWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QShortcut>
#include <QtWidgets/QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

const char kDeleteKeys[] = "Ctrl+Backspace";
const int kMessageHeight = 165;

// Shared by the menu entry, the shortcut and the event filter, which have to agree on the same
// keys.
QKeySequence deleteKeySequence()
{
    return QKeySequence(QString::fromLatin1(kDeleteKeys), QKeySequence::NativeText);
}

// Each entry carries a number in its "SelectionResult" property, and showContextMenu() picks the
// action by that number. A new entry needs a value of its own and a matching case there.
class CThumbnailsViewContextMenu : public QMenu
{
public:
    explicit CThumbnailsViewContextMenu(const QModelIndex &index)
        : m_index(index)
    {
        setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_MacNoShadow);
        setObjectName(QStringLiteral("thumbnailsViewContextMenu"));
        m_openAction = addAction(CThumbnailsView::tr("Open"));
        if (m_openAction)
            m_openAction->setProperty("SelectionResult", 1);
        addAction(CThumbnailsView::tr("Rename"))->setProperty("SelectionResult", 2);
        QAction *deleteAction = addAction(CThumbnailsView::tr("Delete"));
        deleteAction->setShortcut(deleteKeySequence());
        deleteAction->setProperty("SelectionResult", 3);
        addAction(CThumbnailsView::tr("Show in File Manager") + QStringLiteral("     "))
            ->setProperty("SelectionResult", 4);
    }
    ~CThumbnailsViewContextMenu() override = default;

    // Persistent because exec() runs an event loop in which rows can move or vanish: the index
    // follows its row, or turns invalid with it.
    QPersistentModelIndex m_index;
    QPointer<QAction> m_openAction;
};

bool isTextEditor(const QWidget *widget)
{
    return qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
}

// Compares the folders themselves, so a file in a subfolder does not count as being in the folder.
bool sameFolder(const QString &folderOfFile, const QString &folder)
{
    return ORVANE_NAMESPACE::isEqualFileOrDirNames(QFileInfo(folderOfFile), QFileInfo(folder),
                                                   ORVANE_NAMESPACE::ComparePath);
}

} // namespace

// Static, so all views add to the same two counters.
int CThumbnailsView::s_wheelZoomInCount = 0;
int CThumbnailsView::s_wheelZoomOutCount = 0;

// The event mask 13 is 8 + 4 + 1, the renamed, removed and added bits that the watcher slots test
// before they touch the model. The wheel scale is worked out once here, so a later change of
// either line count does not reach an existing view.
CThumbnailsView::CThumbnailsView(QWidget *parent)
    : QListView(parent)
    , m_fileEventMask(13)
    , m_emptyTextPen(QColor(QStringLiteral("#505050")))
    , m_model(new CFileDataModel(nullptr, this))
    , m_delegate(new ThumbnailsDelegate(this))
    , m_viewportBackground(nullptr)
    , m_shownOnce(false)
    , m_preferredCellSize(0)
    , m_wheelScale(wheelScaleFor(ORVANE_NAMESPACE::CSettings(nullptr, false)
                                     .value(QStringLiteral("wheelScrollLines"), 7)
                                     .toDouble(),
                                 QApplication::wheelScrollLines()))
    , m_scanning(false)
    , m_hasPendingSync(false)
{
    setItemDelegate(m_delegate);
    viewport()->setAttribute(Qt::WA_Hover);
    setFrameShape(QFrame::NoFrame);
    setMovement(QListView::Static);
    setFlow(QListView::LeftToRight);
    setResizeMode(QListView::Fixed);
    setLayoutMode(QListView::SinglePass);
    setViewMode(QListView::ListMode);
    setModelColumn(0);
    // The cells share one size, which lets the list lay out many rows without asking for the size
    // of each.
    setUniformItemSizes(true);
    setSelectionRectVisible(false);
    setWrapping(true);
    setTextElideMode(Qt::ElideRight);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBar(new CustomScrollBar(this));
    verticalScrollBar()->setOrientation(Qt::Vertical);

    m_emptyTextFont = QFont(QStringLiteral("MavenProLight200"));
    m_emptyTextFont.setPixelSize(25);

    // The base method is called directly because this class's own setModel() expects a proxy and
    // would assert on the plain model.
    QListView::setModel(m_model);
    connect(m_model, SIGNAL(fileWasRemoved(QFileInfo)), this, SIGNAL(fileWasRemoved(QFileInfo)));
    connect(m_model, SIGNAL(fileWillBeRemoved(QFileInfo)), this, SIGNAL(fileWillBeRemoved(QFileInfo)));
    connect(m_model, SIGNAL(fileWasRenamed(QFileInfo, QFileInfo)), this, SIGNAL(fileWasRenamed(QFileInfo, QFileInfo)));
    connect(m_model, &CFileDataModel::scanningWasStarted, this, &CThumbnailsView::onScanningWasStarted);
    connect(m_model, &CFileDataModel::scanningWasFinished, this, &CThumbnailsView::onScanningWasFinished);
    // The cells ask for their thumbnails when painted: once loads are allowed
    // again, the cells left waiting meanwhile (quick ones asking for their
    // sharp thumbnail) must be painted once more.
    connect(m_model, &CFileDataModel::thumbnailProcessingPermissionsHasChanged, this,
            [this] { viewport()->update(); });

    auto *shortcut = new QShortcut(deleteKeySequence(), this, SLOT(deleteSelection()), nullptr,
                                   Qt::ApplicationShortcut);
    Q_UNUSED(shortcut)
    // Qt's text widgets do not claim Ctrl+Backspace, so without this the
    // application-wide shortcut would turn deleting a word into deleting a file.
    qApp->installEventFilter(this);

    CFileWatcherObserver::instance().registerView(this);
}

CThumbnailsView::~CThumbnailsView()
{
    // The filter goes first, so the application no longer passes events to a view that is being
    // taken apart.
    qApp->removeEventFilter(this);
    CFileWatcherObserver::instance().unregisterView(this);
    delete m_viewportBackground;
}

// Tells how much faster than the system the wheel scrolls, and never slower: 7 lines against a
// system value of 3 give 2.33, while 7 against 10 give 0.7, raised to 1. A system value of zero
// gives 0, and wheelEvent() then scrolls nothing.
double CThumbnailsView::wheelScaleFor(double settingLines, int systemLines)
{
    if (systemLines == 0)
        return 0.0;
    return std::max(settingLines / systemLines, 1.0);
}

int CThumbnailsView::savedVignetteSize()
{
    return ORVANE_NAMESPACE::CSettings(nullptr, false).value(QStringLiteral("imagesVignetteSize"), 7).toInt();
}

void CThumbnailsView::saveVignetteSize(int step)
{
    ORVANE_NAMESPACE::CSettings(nullptr, false).setValue(QStringLiteral("imagesVignetteSize"), step);
}

bool CThumbnailsView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Both forms are tested because the platform's own keys for deleting a word can differ
        // from the sequence used here.
        if (key->matches(QKeySequence::DeleteStartOfWord) ||
            QKeySequence(key->key() | key->modifiers()) == deleteKeySequence()) {
            // Accepting a ShortcutOverride tells Qt to deliver the keys as ordinary input to the
            // focused widget instead of firing the shortcut.
            if (isTextEditor(QApplication::focusWidget()))
                event->accept();
        }
    }
    return QListView::eventFilter(watched, event);
}

// --- grid ---

int CThumbnailsView::availableWidth() const
{
    // Room for the vertical bar is taken off even while the bar is hidden. Otherwise its
    // appearance would change the width, thus the cell size, and thus perhaps the need for the
    // bar. In a very narrow view the result can be negative, which fittedCellSize() turns into a
    // zero cell.
    int w = std::max(maximumViewportSize().width() - 1, 0);
    if (verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded)
        w -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
    return w;
}

int CThumbnailsView::minimumCellSize() const
{
    // Without a preferred size this is a tenth of the width, which means ten columns.
    return std::max(availableWidth() / 10, m_preferredCellSize);
}

int CThumbnailsView::fittedCellSize(int size) const
{
    const int w = availableWidth();
    // The limits of a half and a tenth of the width keep the grid between about two and ten
    // columns.
    int c = std::max(std::min(size, w / 2), w / 10);
    // Below two pixels (or ten without a preferred size) there is no cell to fit.
    if (c <= 0)
        return 0;
    // Spreads the leftover width over the columns. With a width of 1000 and a size of 130, n is 7
    // and r is 90, so each cell grows by ceil(83 / 7) = 12 to 142. Seven cells then take 994
    // pixels, and the 6 left are too few to give every column one more. Fitting 142 again leaves
    // it unchanged.
    const int n = w / c;
    const int r = c < w ? w % c : 0;
    if (n > 0 && n < r) {
        c += int(std::ceil(double(r - n) / n));
        c = std::max(std::min(c, w / 2), w / 10);
    }
    return c;
}

int CThumbnailsView::gridCellSize() const
{
    return fittedCellSize(minimumCellSize());
}

int CThumbnailsView::columnCountForCellSize(int size) const
{
    const int c = fittedCellSize(size);
    // Rounded rather than cut: 1000 / 142 = 7.04 gives 7 columns. A zero cell gives zero columns
    // instead of a division by zero.
    return c > 0 ? qRound(double(availableWidth()) / c) : 0;
}

void CThumbnailsView::setVignetteSize(int columns)
{
    // The range matches the limits in fittedCellSize(); counts outside it are ignored.
    if (columns < 2 || columns > 10)
        return;
    // The width of a hidden view may not be its final one, so the request waits for showEvent() or
    // a resize while visible. A later request replaces the waiting one.
    if (!isVisible()) {
        m_pendingColumns = columns;
        return;
    }
    // Cleared before the geometry work, so that a resizeEvent() raised by it takes the plain path
    // instead of coming back here.
    m_pendingColumns = 0;
    const int s = int(std::floor(double(availableWidth()) / columns));
    updateGeometries();
    const int c = fittedCellSize(s);
    if (c == m_preferredCellSize || c <= 0)
        return;
    // The thumbnail in the middle is remembered so that it is still in the middle after the cells
    // have changed size. With no cell there the index is invalid and the scroll has no effect.
    const QPersistentModelIndex anchor = indexAt(viewport()->rect().center());
    m_preferredCellSize = c;
    applyGridSize(QSize(gridCellSize(), gridCellSize()));
    scrollTo(anchor, QAbstractItemView::PositionAtCenter);
}

void CThumbnailsView::applyGridSize(const QSize &size)
{
    // A zero cell keeps the last grid: the list view would divide by it.
    if (size.width() <= 0 || size.height() <= 0 || gridSize() == size)
        return;
    if (verticalScrollBar())
        verticalScrollBar()->removeEventFilter(this);
    // The delegate's cell and the list's grid change in two steps, and no paint may fall between
    // them.
    setUpdatesEnabled(false);
    // Set before the grid, so that the layout caused by setGridSize() already gets the new size
    // hint.
    if (m_delegate->cellSize() != size)
        m_delegate->setCellSize(size);
    setGridSize(size);
    setUpdatesEnabled(true);
    if (verticalScrollBar())
        verticalScrollBar()->installEventFilter(this);
}

void CThumbnailsView::adjustGrid()
{
    applyGridSize(QSize(gridCellSize(), gridCellSize()));
}

void CThumbnailsView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // A column count parked while the view was hidden wins over the usual refit to the new width.
    if (m_pendingColumns && isVisible())
        setVignetteSize(m_pendingColumns);
    else
        applyGridSize(QSize(gridCellSize(), gridCellSize()));
}

void CThumbnailsView::updateGeometries()
{
    // The base class comes first because it sets up the scroll bars itself, and the step chosen
    // below has to be the last one set.
    QListView::updateGeometries();
    if (verticalScrollMode() != QAbstractItemView::ScrollPerPixel)
        return;
    const int tenth = availableWidth() / 10;
    if (tenth <= 0 || !verticalScrollBar())
        return;
    // Ties the wheel step to the cell height: a width of 1000 and cells of 142 give 142 / 100 * 13
    // = 18.46, so 18 pixels. Taller cells scroll faster in proportion.
    const int step = qRound(double(gridSize().height()) / tenth * 13.0);
    if (step > 0 && step != verticalScrollBar()->singleStep())
        verticalScrollBar()->setSingleStep(step);
}

void CThumbnailsView::loadFileBrowserVignetteSize()
{
    // Called by name from showEvent(), after the first show only. Despite the method's name, no
    // size is loaded.
    scrollToTop();
}

// --- wheel, keyboard, mouse ---

void CThumbnailsView::wheelEvent(QWheelEvent *event)
{
    const QPoint angle = event->angleDelta();
    // An event without movement on either axis counts as vertical too, so with Ctrl held it is
    // swallowed below instead of scrolling.
    const bool vertical = angle.y() != 0 || angle.x() == 0;
    if (vertical && event->modifiers().testFlag(Qt::ControlModifier)) {
        const int d = angle.y();
        if (d > 0) {
            // The test sees the count before the increment, so the fifth event in one direction
            // clears the opposite counter. Up to four stray events the other way do not throw away
            // the progress made so far.
            if (s_wheelZoomInCount++ >= 4)
                s_wheelZoomOutCount = 0;
        } else if (d < 0) {
            if (s_wheelZoomOutCount++ >= 4)
                s_wheelZoomInCount = 0;
        }
        // One full notch of 120 zooms at once. Devices that send small deltas need twenty events:
        // with deltas of 8, the twentieth one zooms by a step.
        if (std::abs(d) >= 120 || s_wheelZoomInCount >= 20 || s_wheelZoomOutCount >= 20) {
            s_wheelZoomInCount = 0;
            s_wheelZoomOutCount = 0;
            // The distance sent is fixed, and just the sign of the last delta sets the direction.
            emit zoomFileBrowserView(d > 0 ? 120 : -120);
        }
        event->accept();
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    if (!bar || bar->minimum() == bar->maximum())
        return;
    // With a scale of 7 / 3 a notch of 120 becomes 280. A scale of zero gives a null delta, and
    // the event ends here.
    const QPoint scaled(qRound(angle.x() * m_wheelScale), qRound(angle.y() * m_wheelScale));
    if (scaled.isNull())
        return;
    // A wheel event's delta cannot be changed in place, so the base class gets a scaled copy.
    QWheelEvent scaledEvent(QPointF(event->position().toPoint()), event->globalPosition(), event->pixelDelta(),
                            scaled, event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                            event->source());
    QListView::wheelEvent(&scaledEvent);
    // The base class marked the copy, so its verdict is carried back to the event Qt is looking
    // at.
    event->setAccepted(scaledEvent.isAccepted());
}

// The result tells keyPressEvent() whether the key was used: false means that the index is invalid
// or has no path, and no signal was sent.
bool CThumbnailsView::wantsToOpenFile(QModelIndex ndx)
{
    const QString path = ndx.isValid() ? ndx.data(CFileDataModel::SourcePathRole).toString() : QString();
    if (path.isEmpty())
        return false;
    emit requestToOpenFile(path);
    return true;
}

void CThumbnailsView::keyPressEvent(QKeyEvent *event)
{
    // During a rename the keys take the general item view path, so that Return does not open the
    // file behind the editor.
    if (m_delegate->editor() && m_delegate->editor()->isVisible()) {
        QAbstractItemView::keyPressEvent(event);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        const QModelIndexList selected = selectedIndexes();
        if (!selected.isEmpty()) {
            ASSERT(selected.size() == 1);
            if (wantsToOpenFile(selected.first())) {
                event->accept();
                return;
            }
        }
    }
    QListView::keyPressEvent(event);
}

QModelIndex CThumbnailsView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QModelIndex r = QListView::moveCursor(cursorAction, modifiers);
    const QModelIndex current = currentIndex();
    // The walk below is needed just when the base class found no way on and returned the current
    // cell.
    if (r != current || !current.isValid() || !model())
        return r;
    if (cursorAction != MoveLeft && cursorAction != MoveRight)
        return r;
    // Left and Right go on in row order, which crosses the ends of grid lines and skips rows that
    // cannot be selected. From row 6, with row 7 not selectable, Right reaches row 8. If no such
    // row is left, the cursor stays.
    const int step = cursorAction == MoveLeft ? -1 : 1;
    const int rows = model()->rowCount(rootIndex());
    for (int row = current.row() + step; row >= 0 && row < rows; row += step) {
        const QModelIndex candidate = model()->index(row, modelColumn(), rootIndex());
        if (candidate.flags().testFlag(Qt::ItemIsSelectable))
            return candidate;
    }
    return r;
}

void CThumbnailsView::mouseReleaseEvent(QMouseEvent *event)
{
    // A left click beside the cells clears the selection and does not reach the base class.
    if (event->button() == Qt::LeftButton && !indexAt(event->pos()).isValid()) {
        clearSelection();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void CThumbnailsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_delegate)
        return;
    const QModelIndex idx = indexAt(event->pos());
    if (!idx.isValid())
        return;
    // A double click on the name band starts a rename, and one elsewhere in the cell opens the
    // file. The delegate's own rectangle is used, so the band hit here is the band that was drawn.
    if (m_delegate->textRect(visualRect(idx)).contains(event->pos()))
        edit(idx);
    else
        wantsToOpenFile(idx);
}

void CThumbnailsView::contextMenuEvent(QContextMenuEvent *event)
{
    if (selectedIndexes().isEmpty()) {
        QAbstractScrollArea::contextMenuEvent(event);
        return;
    }
    const QModelIndex idx = indexAt(event->pos());
    if (!idx.isValid())
        return;
    const QString path = idx.data(CFileDataModel::SourcePathRole).toString();
    // A row without a path cannot be checked on the disk, so it gets the menu as well.
    if (path.isEmpty() || QFile::exists(path)) {
        showContextMenu(event->globalPos());
        return;
    }
    // The file went behind the watcher's back: drop the stale row rather than
    // open a file that is not there.
    m_model->removeEntryBySourcePath(QFileInfo(path), true);
}

// --- painting and visibility ---

QList<QPersistentModelIndex> CThumbnailsView::visibleIndexes() const
{
    QList<QPersistentModelIndex> result;
    // Starts at the cell under the top left pixel and follows the rows until one lies outside the
    // viewport. This works because rows are laid out in order, left to right and then down, and
    // its cost depends on the cells in view, not on the length of the list.
    QModelIndex index = indexAt(QPoint(0, 0));
    const QRect area = viewport()->rect();
    while (index.isValid()) {
        result.append(QPersistentModelIndex(index));
        index = index.sibling(index.row() + 1, modelColumn());
        if (!index.isValid() || !visualRect(index).intersects(area))
            break;
    }
    return result;
}

void CThumbnailsView::setIndexesVisible(const QList<QPersistentModelIndex> &indexes, bool visible)
{
    QAbstractItemModel *current = model();
    if (indexes.isEmpty() || !current)
        return;
    // This runs inside paintEvent(), so change signals from the model are held back; they would
    // ask for a repaint during every paint. The former state is put back at the end, in case the
    // signals were already blocked.
    const bool blocked = current->blockSignals(true);
    for (const QPersistentModelIndex &index : indexes) {
        // A row removed while it was in view leaves an invalid index in m_visibleItems. That is
        // expected when rows are reported as gone, but not when they are reported as shown.
        if (!index.isValid()) {
            ASSERT(!visible);
            continue;
        }
        ASSERT(index.model() == current);
        // An index from another model must not be handed to this one, so it is skipped.
        if (index.model() == current)
            current->setData(index, visible, CFileDataModel::VisibleRole);
    }
    current->blockSignals(blocked);
}

void CThumbnailsView::announceAllInvisible()
{
    // Writes through the current model, so it has to run before that model is replaced.
    setIndexesVisible(m_visibleItems, false);
    m_visibleItems.clear();
}

void CThumbnailsView::paintEvent(QPaintEvent *event)
{
    // The brush exists just for an OpenGL viewport, whose background is painted here before the
    // cells.
    if (m_viewportBackground) {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), *m_viewportBackground);
    }
    if (!model() || model()->rowCount(rootIndex()) == 0) {
        // While a scan runs, an empty list may still fill up, so the text is held back until the
        // scan has ended.
        if (!m_scanning) {
            QPainter painter(viewport());
            painter.setFont(m_emptyTextFont);
            painter.setPen(m_emptyTextPen);
            painter.drawText(viewport()->rect(), Qt::AlignCenter, m_emptyText);
        }
        return;
    }
    const QList<QPersistentModelIndex> now = visibleIndexes();
    if (m_visibleItems.isEmpty()) {
        setIndexesVisible(now, true);
        m_visibleItems = now;
    } else if (now.isEmpty()) {
        announceAllInvisible();
    } else {
        QList<QPersistentModelIndex> left, entered;
        // Just the difference goes to the model. If rows 0 to 20 were in view and now rows 7 to 27
        // are, then 0 to 6 are reported as gone and 21 to 27 as shown.
        for (const QPersistentModelIndex &index : m_visibleItems)
            if (!now.contains(index))
                left.append(index);
        for (const QPersistentModelIndex &index : now)
            if (!m_visibleItems.contains(index))
                entered.append(index);
        setIndexesVisible(left, false);
        setIndexesVisible(entered, true);
        m_visibleItems = now;
    }
    // Painted last: the cells ask for their thumbnails while being painted, and by then the model
    // knows which rows are in view.
    QListView::paintEvent(event);
}

void CThumbnailsView::setupViewport(QWidget *widget)
{
    if (!widget) {
        ASSERT(viewport());
        if (viewport())
            connect(m_model, SIGNAL(scanningWasFinished()), viewport(), SLOT(update()));
        return;
    }
    // An OpenGL viewport gets a background brush, and paintEvent() takes the brush's existence as
    // the sign to fill the viewport itself.
    if (qobject_cast<QOpenGLWidget *>(widget)) {
        if (viewport())
            disconnect(m_model, nullptr, viewport(), nullptr);
        delete m_viewportBackground;
        m_viewportBackground = new QBrush(QColor(QStringLiteral("#1B1B1B")));
    } else {
        delete m_viewportBackground;
        m_viewportBackground = nullptr;
    }
    QListView::setupViewport(widget);
    ASSERT(viewport() == widget);
    widget->setAttribute(Qt::WA_Hover);
    // Without cells to change, the end of a scan might cause no paint, and the text for an empty
    // list would be missing.
    if (m_viewportBackground)
        connect(m_model, SIGNAL(scanningWasFinished()), widget, SLOT(update()));
}

void CThumbnailsView::setModel(QAbstractItemModel *newModel)
{
    // The view keeps working on m_model directly, while the list shows it through the proxy. Rows
    // of one must therefore not be used as rows of the other.
    if (auto *proxy = qobject_cast<QAbstractProxyModel *>(newModel))
        proxy->setSourceModel(m_model);
    else
        ASSERT_X(false, QStringLiteral("the thumbnails view expects a proxy model"));
    // Has to come before the switch, while the remembered indexes still belong to the current
    // model.
    announceAllInvisible();
    QListView::setModel(newModel);
}

void CThumbnailsView::setThumbnailPermissions(unsigned permissions, bool removeQueued)
{
    // With a thumbnails manager of another type the call has no effect.
    if (auto *manager = dynamic_cast<CThumbnailsManager *>(m_model->thumbnailsManager()))
        manager->setProcessingPermissions(permissions,
                                          removeQueued ? CAbstractThumbnailsManager::StopFlags(
                                                             CAbstractThumbnailsManager::RemoveQueued)
                                                       : CAbstractThumbnailsManager::StopFlags(),
                                          true);
}

void CThumbnailsView::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    // The view counts as visible by now, so a column count parked earlier is accepted.
    if (m_pendingColumns)
        setVignetteSize(m_pendingColumns);
    if (!m_shownOnce) {
        m_shownOnce = true;
        CDelayedCall::invoke(100, this, "loadFileBrowserVignetteSize", true);
    }
    m_model->filesScanner().setPriorityBoost(1);
    setThumbnailPermissions(3, false);
    setFocus(Qt::OtherFocusReason);
}

void CThumbnailsView::hideEvent(QHideEvent *event)
{
    m_model->filesScanner().setPriorityBoost(0);
    setThumbnailPermissions(0, true);
    QListView::hideEvent(event);
    // A hidden view gets no paint that would report its rows as gone, so it is done here. The next
    // paint after showing starts from an empty list and reports all rows in view again.
    announceAllInvisible();
}

void CThumbnailsView::onScanningWasStarted()
{
    m_scanning = true;
    // Loading pauses while files are being collected, and queued requests are dropped; the cells
    // ask again when painted.
    setThumbnailPermissions(0, true);
}

void CThumbnailsView::onScanningWasFinished()
{
    m_scanning = false;
    // A scan that ends in a hidden view leaves loading off, and showEvent() turns it on later.
    if (isVisible())
        setThumbnailPermissions(3, false);
    // Deferred because this slot runs inside a signal of the model, which applySync() would
    // change. The call is by name, so renaming applyPendingSync() means changing this string.
    if (m_hasPendingSync)
        CDelayedCall::invoke(0, this, "applyPendingSync", true);
}

// --- what the view shows ---

void CThumbnailsView::clear()
{
    // A parked list is dropped first, so it cannot bring files back after the view has been
    // emptied.
    m_hasPendingSync = false;
    m_pendingSync.clear();
    CFileWatcherObserver::instance().unwatchAllFolders(this);
    m_model->clear(true);
}

void CThumbnailsView::showFolder(QString strFolder)
{
    clear();
    if (strFolder.isEmpty())
        return;
    // Set here without waiting for the model's signal, so that a syncFiles() call right after this
    // one is parked instead of working on a half-filled model.
    m_scanning = true;
    // The scanner takes over the source and deletes it.
    m_model->filesScanner().scan(new CDirFilesSource(strFolder), true, 0);
    CFileWatcherObserver::instance().watchFolder(strFolder, true, this);
}

void CThumbnailsView::syncFiles(QStringList strFiles)
{
    if (strFiles.isEmpty()) {
        clear();
        return;
    }
    // Never wait for the scan here: keep the latest list and apply it when the
    // scan has ended, so the event loop and the user's input carry on.
    if (m_scanning) {
        m_pendingSync = strFiles;
        m_hasPendingSync = true;
        return;
    }
    applySync(strFiles);
}

void CThumbnailsView::applyPendingSync()
{
    // Between queuing and running, clear() may have dropped the list or another scan may have
    // begun. In the second case the end of that scan queues this call again.
    if (!m_hasPendingSync || m_scanning)
        return;
    const QStringList files = m_pendingSync;
    // Emptied before the work starts, so a list parked while applySync() runs is not wiped
    // afterwards.
    m_hasPendingSync = false;
    m_pendingSync.clear();
    applySync(files);
}

void CThumbnailsView::applySync(const QStringList &strFiles)
{
    CFileWatcherObserver &observer = CFileWatcherObserver::instance();
    // An empty model is filled by one scan of the whole list. Otherwise the rows are compared with
    // the list and just the differences applied, which leaves unchanged rows in place.
    if (m_model->rowCount(QModelIndex()) == 0) {
        QList<QFileInfo> files;
        QSet<QString> folders;
        for (const QString &path : strFiles) {
            files.append(QFileInfo(path));
            // A set, so that many files of one folder lead to one watch request.
            folders.insert(QFileInfo(path).absolutePath());
        }
        m_scanning = true;
        m_model->filesScanner().scan(new CFilesListSource(files), true, 0);
        for (const QString &folder : folders)
            observer.watchFolder(folder, true, this);
        return;
    }
    QStringList removed;
    for (int row = 0; row < m_model->rowCount(QModelIndex());) {
        const QString path = m_model->index(row, 0).data(CFileDataModel::SourcePathRole).toString();
        if (!path.isEmpty() && !strFiles.contains(path)) {
            removed.append(path);
            // After a removal the next row moves into this place, so the row number stays. With
            // rows A, B, C and a list of A and C, B goes at row 1 and C is then tested there. If
            // the removal fails the row is passed over, as the loop would not end otherwise.
            if (m_model->removeEntryBySourcePath(QFileInfo(path), true))
                continue;
        }
        ++row;
    }
    QSet<QString> removedFolders;
    for (const QString &path : removed)
        removedFolders.insert(QFileInfo(path).absolutePath());
    for (const QString &folder : removedFolders)
        if (!folder.isEmpty() && !m_model->isFileInShownFolder(QDir(folder)))
            observer.watchFolder(folder, false, this);

    QSet<QString> addedFolders;
    for (const QString &path : strFiles) {
        if (path.isEmpty())
            continue;
        const QFileInfo file(path);
        // Files that are already listed, or that the scanner still holds, would otherwise be added
        // twice.
        if (m_model->filesCollection().items().weakItemBySourcePath(file).toStrongRef() ||
            m_model->filesScanner().contains(file))
            continue;
        m_model->addEntry(file, 0);
        addedFolders.insert(file.absolutePath());
    }
    for (const QString &folder : addedFolders)
        observer.watchFolder(folder, true, this);
}

// --- context menu and file operations ---

void CThumbnailsView::showContextMenu(QPoint globalPos)
{
    const QModelIndexList selected = selectedIndexes();
    if (selected.isEmpty())
        return;
    CThumbnailsViewContextMenu menu(selected.first());
    QAction *chosen = menu.exec(globalPos);
    // Closing the menu without a choice gives no action, hence 0, which the switch ignores.
    const int result = chosen ? chosen->property("SelectionResult").toInt() : 0;
    switch (result) {
    case 1:
        wantsToOpenFile(menu.m_index);
        break;
    case 2:
        edit(menu.m_index);
        break;
    case 3:
        // The selection is read anew, since it may have changed while the menu was open.
        deleteIndexes(selectedIndexes());
        break;
    case 4:
        onShowFileInShell(menu.m_index);
        break;
    default:
        break;
    }
}

void CThumbnailsView::deleteSelection()
{
    deleteIndexes(selectedIndexes());
}

void CThumbnailsView::deleteIndexes(const QModelIndexList &indexes)
{
    ASSERT_X_RETURN(indexes.size() == 1, QStringLiteral("Currently only single file deletion available!"));
    const QModelIndex &index = indexes.first();
    // The paths are copied before the question is asked. The message box runs an event loop in
    // which the model can change, so the index is not used after it.
    QStringList files;
    const QString path = index.data(CFileDataModel::SourcePathRole).toString();
    if (!path.isEmpty())
        files.append(path);
    // A row can stand for two files. Both are covered by the one question and go to the trash
    // together.
    if (index.data(CFileDataModel::HasPartnerRole).toBool())
        files.append(index.data(CFileDataModel::PartnerPathRole).toString());
    if (files.isEmpty())
        return;
    if (CMessageBox::yesNoMessage(this, tr("Do you really want to delete this image from the disk?"),
                                  kMessageHeight) != QMessageBox::Yes)
        return;
    for (const QString &file : files) {
        if (file.isEmpty()) {
            ASSERT(false);
            continue;
        }
        switch (ORVANE_NAMESPACE::moveFileToTrash(file)) {
        case 0:
            // Removed from the list file by file, so that the model matches the disk even if the
            // second file fails. A failure ends the loop, and files moved before it stay in the
            // trash.
            m_model->removeEntryBySourcePath(QFileInfo(file), true);
            break;
        case 1:
            CMessageBox::critical(this, tr("Trash not found."), kMessageHeight);
            return;
        case 2:
            CMessageBox::critical(this, tr("File could not be moved to the trash."), kMessageHeight);
            return;
        default:
            ASSERT_X(false, QStringLiteral("unsupported error code from trash bin operation"));
            return;
        }
    }
}

void CThumbnailsView::onShowFileInShell(QModelIndex idx)
{
    // An invalid index has no model, so this check comes before the model is used.
    const QAbstractItemModel *itemModel = idx.model();
    const QString path = itemModel ? idx.data(CFileDataModel::SourcePathRole).toString() : QString();
    if (path.isEmpty() || !itemModel || !itemModel->flags(idx).testFlag(Qt::ItemIsSelectable))
        return;
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(folder))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Lets the wait cursor appear before the call below blocks. User input is held back, so a
    // second click cannot start the same action again.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool shown = ORVANE_NAMESPACE::selectFilesInShell(folder, QStringList() << path);
    // Restored before the warning, so that the message box does not open under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!shown)
        CMessageBox::warning(this, tr("No file manager could show the folder %1.").arg(folder), kMessageHeight);
}

// --- folder-watcher events ---

void CThumbnailsView::onFileAdded(QFileInfo fi, const CThumbnailsView *pView)
{
    // The signal reaches every connected view and names the one it is meant for. Folders and files
    // that have vanished in the meantime fail the isFile() test.
    if (pView == this && (m_fileEventMask & 1) && fi.isFile())
        m_model->addEntry(fi, 1);
}

void CThumbnailsView::onFileRemoved(QFileInfo fi, const CThumbnailsView *pView)
{
    // No isFile() test here, since a removed file would fail it.
    if (pView == this && (m_fileEventMask & 4))
        m_model->removeEntryBySourcePath(fi, true);
}

void CThumbnailsView::onFileRenamed(QFileInfo oldFileInfo, QFileInfo newFileInfo)
{
    // This signal names no view, so renameEntry() has to find out whether the old file is listed
    // here.
    if (!(m_fileEventMask & 8) || !newFileInfo.isFile())
        return;
    // Results 0 and 2 end the matter, and 0 is the one onFolderRenamed() counts as a success.
    // After any other result the new name is treated like an added file, for which the bit for
    // added files must be set too.
    const int r = m_model->renameEntry(oldFileInfo, newFileInfo);
    if (r == 0 || r == 2)
        return;
    if (m_model->filesCollection().items().weakItemBySourcePath(newFileInfo).toStrongRef())
        return;
    if (!m_model->filesScanner().contains(newFileInfo) && (m_fileEventMask & 1))
        m_model->addEntry(newFileInfo, 1);
}

void CThumbnailsView::onFileModified(QFileInfo fi, const CThumbnailsView *pView)
{
    if (pView != this)
        return;
    // A file that is neither listed nor known to the scanner enters the list on a change if the
    // bit for added files is set. Without that bit, just known files are refreshed.
    if ((m_fileEventMask & 1) || m_model->filesCollection().items().weakItemBySourcePath(fi).toStrongRef() ||
        m_model->filesScanner().contains(fi)) {
        if (fi.isFile())
            m_model->addEntry(fi, 0);
    }
}

void CThumbnailsView::onFolderRenamed(QFileInfo oldFolderInfo, QFileInfo newFolderInfo, const CThumbnailsView *pView)
{
    if (pView != this)
        return;
    ASSERT_X_RETURN(newFolderInfo.isDir(), QStringLiteral("renamed folder is no folder"));
    const QString o = oldFolderInfo.absoluteFilePath();
    const QString n = newFolderInfo.absoluteFilePath();
    // The files are gathered first because renaming changes the rows this loop walks over.
    QList<QFileInfo> files;
    for (int row = 0; row < m_model->rowCount(QModelIndex()); ++row) {
        const QFileInfo file(m_model->index(row, 0).data(CFileDataModel::SourcePathRole).toString());
        if (sameFolder(file.absolutePath(), o))
            files.append(file);
    }
    bool renamed = false;
    for (const QFileInfo &file : files)
        renamed = m_model->renameEntry(file, QFileInfo(QDir(n), file.fileName())) == 0 || renamed;
    if (renamed)
        emit folderWasRenamed(oldFolderInfo, newFolderInfo);
}

void CThumbnailsView::onFolderRemoved(QFileInfo fi, const CThumbnailsView *pView)
{
    if (pView != this)
        return;
    const QString folder = fi.absoluteFilePath();
    ASSERT_X_RETURN(!folder.isEmpty(), QStringLiteral("removed folder without path"));
    // Gathered first and removed in one call, so the row numbers stay valid during the loop.
    QFileInfoList files;
    for (int row = 0; row < m_model->rowCount(QModelIndex()); ++row) {
        const QFileInfo file(m_model->index(row, 0).data(CFileDataModel::SourcePathRole).toString());
        if (sameFolder(file.absolutePath(), folder))
            files.append(file);
    }
    m_model->removeEntriesBySourcePath(files, true);
    // Sent even if no listed file was in the folder, unlike the signal for a renamed one.
    emit folderWasRemoved(fi);
}

void CThumbnailsView::onVolumeQueryRemove(QFileInfo volumePath)
{
    if (volumePath.absoluteFilePath().isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStorageInfo volume(volumePath.absoluteFilePath());
    QFileInfoList files;
    for (int row = 0; row < m_model->rowCount(QModelIndex()); ++row) {
        const QFileInfo file(m_model->index(row, 0).data(CFileDataModel::SourcePathRole).toString());
        const QStorageInfo storage(file.absolutePath());
        // The device is compared as well because one device can be mounted at several places, and
        // two such mounts are not equal as volumes.
        if (storage == volume || storage.device() == volume.device())
            files.append(file);
    }
    m_model->clearAndStopThumbnailRequests(files, false);
    QApplication::restoreOverrideCursor();
}

void CThumbnailsView::onVolumeQueryRemoveFailed(QFileInfo)
{
    // The volume stays after all. Repainting makes the cells in view ask for their thumbnails
    // again.
    viewport()->update();
}
