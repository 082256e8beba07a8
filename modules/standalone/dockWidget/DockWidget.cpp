/*
 * Two inputs drive the dock's height: a new content height through onWidgetHeightChanged(), and
 * floating or docking through the topLevelChanged signal. Both end in adjustDockHeight(bool),
 * which also widens the title's right margin when the content does not fit. It needs the main
 * window, so setMainWindow() must come before either. Moves are checked in moveEvent(), which
 * shares m_moveGuard with the event filter: the guard lets the dock's own corrective move through,
 * and a mouse release clears it.
 */
#include "DockWidget.h"

#include <DelayedCall.h>
#include <DrawingUtils.h>
#include <HiDpiPaletteToolButton.h>
#include <IMainWindowInterface.h>
#include <LanguageManager.h>
#include <Log.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QMoveEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

namespace {

// Title margins other than the right one.
constexpr int kTitleMarginLeft = 10;
constexpr int kTitleMarginTop = 4;
constexpr int kTitleMarginBottom = 4;
// Share of the available height a floating dock may take.
constexpr double kFloatingHeightShare = 0.95;

} // namespace

CDockTitle::CDockTitle(QDockWidget *dock) : QWidget(dock), m_dock(dock) {}

CDockTitle::~CDockTitle() = default;

// A title without a dock reports false.
bool CDockTitle::isFloating() const { return m_dock && m_dock->isFloating(); }

QSize CDockTitle::minimumSizeHint() const
{
    return QSize(CDockWidget::currentLanguageWidth(), CDockWidget::g_titleHeight);
}

QSize CDockTitle::sizeHint() const { return minimumSizeHint(); }

// The dock moves, floats and re-docks on the title's mouse events.
void CDockTitle::mousePressEvent(QMouseEvent *event) { event->ignore(); }
void CDockTitle::mouseReleaseEvent(QMouseEvent *event) { event->ignore(); }
void CDockTitle::mouseDoubleClickEvent(QMouseEvent *event) { event->ignore(); }
void CDockTitle::mouseMoveEvent(QMouseEvent *event) { event->ignore(); }

void CDockTitle::paintEvent(QPaintEvent *)
{
    ASSERT_X_RETURN(style(), QStringLiteral("No style available!"));
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    // A QWidget subclass with its own paintEvent() gets its style sheet background only if it
    // draws PE_Widget itself.
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

CDockWidget::CDockWidget(QWidget *parent, Qt::WindowFlags flags) : QDockWidget(parent, flags)
{
    // The signal's flag arrives as topLevel, so floating the dock also reapplies the style sheet.
    connect(this, &QDockWidget::topLevelChanged, this, qOverload<bool>(&CDockWidget::adjustDockHeight));
    m_title = new CDockTitle(this);
    m_title->setObjectName(QStringLiteral("dockTitleWidget"));
    m_title->setFixedSize(currentLanguageWidth(), g_titleHeight);
    m_title->m_layout = new QHBoxLayout(m_title);
    m_title->m_layout->setContentsMargins(kTitleMarginLeft, kTitleMarginTop, g_titleRightMargin, kTitleMarginBottom);
    m_title->adjustSize();
    // A button added later sits at the right end.
    m_title->m_layout->addStretch();
    setTitleBarWidget(m_title);
    // The dock filters its own events, which is why eventFilter() compares watched with this.
    installEventFilter(this);
}

CDockWidget::~CDockWidget() = default;

int CDockWidget::widthForLanguage(unsigned int languageCode)
{
    switch (languageCode) {
    case 1031:
        return 374;
    case 1041:
        return 336;
    case 1036:
        return 339;
    default:
        return 324;
    }
}

int CDockWidget::currentLanguageWidth()
{
    return widthForLanguage(ORVANE_NAMESPACE::CLanguageManager::instance()->currentLanguageNumber());
}

CHiDpiPaletteToolButton *CDockWidget::addTitleButton(const QString &objectName)
{
    if (!m_title || !m_title->m_layout)
        return nullptr;
    auto *button = new CHiDpiPaletteToolButton(m_title);
    // Only the latest button is remembered; an earlier one would stay in the layout.
    m_title->m_titleButton = button;
    button->setFocusPolicy(Qt::NoFocus);
    button->setObjectName(objectName);
    m_title->m_layout->addWidget(button, 0);
    return button;
}

void CDockWidget::onWidgetHeightChanged(int h)
{
    m_contentHeight = h + g_contentExtra;
    adjustDockHeight(false);
}

void CDockWidget::adjustDockHeight() { adjustDockHeight(false); }

void CDockWidget::setTitleRightMargin(int right)
{
    if (!m_title)
        return;
    if (m_title->m_layout)
        m_title->m_layout->setContentsMargins(kTitleMarginLeft, kTitleMarginTop, right, kTitleMarginBottom);
    m_title->adjustSize();
}

// With 1000 available, a floating dock may take 950: content of 900 gives a height of 900 and the
// narrow margin, content of 1200 gives 950 and the wide one. A docked dock may use the full 1000
// before the margin widens.
void CDockWidget::adjustDockHeight(bool topLevel)
{
    ASSERT(m_mainWindow);
    if (!m_mainWindow)
        return;
    const int h = m_mainWindow->availableDockHeight();
    if (isFloating()) {
        const int limit = int(h * kFloatingHeightShare);
        const int height = qMin(m_contentHeight, limit);
        setMinimumHeight(height);
        setMaximumHeight(height);
        setTitleRightMargin(limit >= m_contentHeight ? g_titleRightMargin : g_titleRightMarginWithScrollBar);
    } else {
        // Lifts the fixed height left over from floating; otherwise the dock area could not resize
        // the dock.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        const bool fits = m_contentHeight <= m_mainWindow->availableDockHeight();
        setTitleRightMargin(fits ? g_titleRightMargin : g_titleRightMarginWithScrollBar);
    }
    // Style sheet rules that select on the title's floating property are not evaluated again by
    // themselves when it changes.
    if (topLevel)
        ORVANE_NAMESPACE::reapplyWidgetQss(*this);
    update();
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children)
        child->update();
}

// The dock comes second so that it ends up as the active window.
void CDockWidget::onHandleMouseRelease()
{
    if (QWidget *parent = parentWidget())
        parent->activateWindow();
    activateWindow();
}

void CDockWidget::moveEvent(QMoveEvent *event)
{
    if (m_moveGuard) {
        QDockWidget::moveEvent(event);
        return;
    }
    m_moveGuard = true;
    QRect area;
    const QList<QScreen *> screens = QGuiApplication::screens();
    // The union is the bounding rectangle of all screens, so gaps between screens of different
    // size count as inside.
    for (const QScreen *screen : screens)
        area |= screen->availableGeometry();
    if (!(m_mainWindow && m_mainWindow->isFullScreen())) {
        // The dock may hang off the left edge but for the margin; its corner
        // stays the margin away from the right and bottom edges.
        area.setLeft(area.left() + g_visibleMargin - width());
        area.setRight(area.right() - g_visibleMargin);
        area.setBottom(area.bottom() - g_visibleMargin);
    }
    // Only the top left corner is tested. For a 200 wide dock and a screen starting at 0, x may go
    // down to 69 - 200 = -131.
    if (area.contains(event->pos())) {
        QDockWidget::moveEvent(event);
    } else {
        event->ignore();
        // move() can send another move event before it returns; the guard passes that one to the
        // base class unchecked.
        move(event->oldPos());
    }
    m_moveGuard = false;
}

bool CDockWidget::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::CursorChange:
        // Setting the arrow raises CursorChange again, but the shape then no longer matches, so it
        // ends there.
        if (cursor().shape() == Qt::SizeVerCursor || cursor().shape() == Qt::SizeHorCursor)
            setCursor(Qt::ArrowCursor);
        break;
    case QEvent::Enter:
        if (watched == this)
            activateWindow();
        break;
    case QEvent::Leave:
        if (watched == this && parentWidget())
            parentWidget()->activateWindow();
        break;
    case QEvent::MouseButtonRelease:
        if (watched == this) {
            // The slot is given by name, so renaming it means changing this string too.
            CDelayedCall::invoke(1000, this, "onHandleMouseRelease", true);
            m_moveGuard = false;
        }
        break;
    default:
        break;
    }
    // Nothing is swallowed; each event goes on to its normal handling.
    return false;
}
