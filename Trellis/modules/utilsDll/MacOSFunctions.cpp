/*
 * Linux implementations of window, menu, cursor, screen and process helpers, built on Qt, with X11
 * requests where Qt falls short and /proc for facts about processes. Functions that take a native
 * handle first resolve it to a top-level widget and leave windows alone when there is none.
 * Long-lived observers sit in two globals, one full-screen observer and a map of responders by
 * widget, and stop working when they are removed there. Without LNVO3_HAVE_XCB the X11 parts do
 * nothing or return empty data.
 */
#include "MacOSFunctions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QWidget>

#include <map>

#ifdef LNVO3_HAVE_XCB
#include <xcb/xcb.h>
#endif

QString MacOSGetMainBundlePath()
{
    // Any thread may ask (the image saver does); the first non-empty answer stays.
    static QMutex mutex;
    // Stays empty until an application object exists, so an early caller gets an empty string and
    // a later one still gets the path. A program in /opt/x/bin yields /opt/x, because cleanPath()
    // resolves the "/..".
    static QString retVal;
    QMutexLocker lock(&mutex);
    if (retVal.isEmpty() && QCoreApplication::instance())
        retVal = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/.."));
    return retVal;
}

// Reads the colour profile from the _ICC_PROFILE property on the root window of the default X11
// screen. The result is empty without a display, without the property or when the reply is not a
// complete byte array.
QByteArray MacOSGetMainDisplayColorProfile()
{
#ifdef LNVO3_HAVE_XCB
    // A connection of its own: the renderers ask from the pool's thread.
    static QMutex mutex;
    QMutexLocker lock(&mutex);
    static int screenNumber = 0;
    // Opened once and kept. A failed connection must still be passed to xcb_disconnect() to free
    // it; null is then remembered, so later calls do not try again. xcb_connect() also stores the
    // default screen's number in screenNumber.
    static xcb_connection_t *connection = [] {
        xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return static_cast<xcb_connection_t *>(nullptr);
        }
        return c;
    }();
    // A connection that once worked can still break later, for example when the X server ends.
    if (!connection || xcb_connection_has_error(connection))
        return QByteArray();
    // The length leaves out the terminating zero: sizeof gives 13 and 12 bytes are sent.
    // XCB_ATOM_NONE stands for a failed request, and it is kept like a valid atom.
    static const xcb_atom_t iccAtom = [] {
        const char name[] = "_ICC_PROFILE";
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(sizeof(name) - 1), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }();
    // The setup data holds the screens one after another in records of varying size, so screen n
    // is reached by n steps, not by an index. rem is 0 once the last record is passed.
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem || iccAtom == XCB_ATOM_NONE)
        return QByteArray();
    // Profiles are a few KB to a few hundred; 16 MB is far above any display's.
    constexpr uint32_t kMaxWords = 4 * 1024 * 1024;
    // The length counts 32-bit words: 4 * 1024 * 1024 words are 16 MB.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, screens.data->root, iccAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxWords),
        nullptr);
    QByteArray bytes;
    // A missing property comes back with format 0. A property longer than the limit leaves
    // bytes_after above 0 and is dropped whole, since a cut profile would be useless.
    if (reply && reply->format == 8 && reply->bytes_after == 0)
        bytes = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    // xcb replies are allocated with malloc() and belong to the caller; free() accepts the null of
    // a failed request. The bytes were copied above.
    free(reply);
    return bytes;
#else
    return QByteArray();
#endif
}

// --- Window, menu, cursor and process functions -----------------------------

namespace {

const QString kMainBundleIdentifier = QStringLiteral("com.orvane.lnvo3.standalone");

// The top-level widget of a native handle, or null.
QWidget *windowOfHandle(unsigned long long handle)
{
    if (handle == 0)
        return nullptr;
    // find() knows only widgets of this process. The handle of a child widget works too, because
    // window() climbs to its top-level widget.
    QWidget *widget = QWidget::find(WId(handle));
    return widget ? widget->window() : nullptr;
}

// Keeps a window above normal windows (the window manager's "above" state) or
// lets it go back to their level. Qt can only do this by re-creating the
// window (Qt::WindowStaysOnTopHint), so the X11 request is sent directly.
void setWindowAbove(QWidget *window, bool above)
{
#ifdef LNVO3_HAVE_XCB
    // Window managers act on this message for windows that are shown, and on other platforms
    // winId() is not an X11 window.
    if (!window || !window->isVisible() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    static xcb_connection_t *connection = [] {
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return static_cast<xcb_connection_t *>(nullptr);
        }
        return c;
    }();
    if (!connection)
        return;
    // Each lookup waits for the server's answer, so the two atoms below are static and asked for
    // once.
    auto atom = [](const char *name) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    static const xcb_atom_t netWmState = atom("_NET_WM_STATE");
    static const xcb_atom_t netWmStateAbove = atom("_NET_WM_STATE_ABOVE");
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen || netWmState == XCB_ATOM_NONE)
        return;
    // The braces zero the remaining fields. data32[2] must stay 0, which says that no second state
    // changes along with the first.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = netWmState;
    event.data.data32[0] = above ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
    event.data.data32[1] = netWmStateAbove;
    event.data.data32[3] = 1; // request from a normal application
    // The request goes to the root window, where the window manager listens with these two masks.
    // Changing the property of a shown window directly would not ask the manager for anything.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    // xcb only queues requests; without the flush the message could stay in the buffer.
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(above);
#endif
}

// Relays the main window's full-screen changes to its handler.
class CFullScreenObserver : public QObject
{
public:
    // The handler is kept as a plain pointer and not owned. Whoever deletes it has to call
    // MacOSOnFullScreenModeSwitchHandlerDeleted(), or the next state change would use a dead
    // object.
    CFullScreenObserver(QWidget *window, CWindowFullScreenModeSwitchHandler_Abstract *handler)
        : m_window(window)
        , m_handler(handler)
    {
        window->installEventFilter(this);
    }
    ~CFullScreenObserver() override
    {
        // Null when the window was destroyed first; its filter list went with it.
        if (m_window)
            m_window->removeEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The event carries the old state while the window already reports the new one. Maximising
        // a normal window also arrives here, but was and is are both false, so the handler hears
        // nothing.
        if (watched == m_window && event->type() == QEvent::WindowStateChange) {
            const bool was = static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowFullScreen;
            const bool is = m_window->isFullScreen();
            if (!was && is)
                m_handler->onEnteredFullScreenMode();
            else if (was && !is)
                m_handler->onExitedFullScreenMode();
        }
        // False lets the window handle the event as usual.
        return false;
    }

private:
    QPointer<QWidget> m_window;
    CWindowFullScreenModeSwitchHandler_Abstract *m_handler;
};

// Holds one observer at a time. Resetting it runs the destructor, which takes the event filter off
// the window.
std::unique_ptr<CFullScreenObserver> g_pMainWindowDelegate;

// Keeps one window above the others while the application is active.
class CApplicationNotificationResponder : public QObject
{
public:
    explicit CApplicationNotificationResponder(QWidget *window)
        : m_window(window)
    {
        if (!qApp)
            return;
        // With this as the context object, the connection ends together with the responder, so the
        // lambda cannot run on a deleted one.
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            // Leaving the application drops the window back to the normal level, so it does not
            // cover other programs. A destroyed window reads as null here and is skipped.
            setWindowAbove(m_window, state == Qt::ApplicationActive);
        });
    }
    void setWindow(QWidget *window) { m_window = window; }

private:
    QPointer<QWidget> m_window;
};

// Keyed by the address of the widget passed in, which need not be the top-level window that its
// responder controls.
std::map<const QWidget *, std::unique_ptr<CApplicationNotificationResponder>> g_cNSAppNotificationResponderMap;

// Number of blank cursors pushed on Qt's override stack by MacOSShowCursor() and not yet taken
// back.
int g_hiddenCursorCount = 0;

} // namespace

void MacOSMinimizeWindow(unsigned long long handle)
{
    if (QWidget *window = windowOfHandle(handle))
        window->showMinimized();
}

void MacOSDeminituarize(unsigned long long handle)
{
    if (QWidget *window = windowOfHandle(handle)) {
        // Clears only the minimised bit, so a window that was maximised or full screen before
        // comes back that way.
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
    }
}

bool MacOSIsFullScreenMode(unsigned long long handle)
{
    const QWidget *window = windowOfHandle(handle);
    return window && window->isFullScreen();
}

void MacOSToggleFullScreenMode(unsigned long long handle)
{
    // XOR flips the one bit and keeps the others, such as maximised; a second call restores the
    // former state.
    if (QWidget *window = windowOfHandle(handle))
        window->setWindowState(window->windowState() ^ Qt::WindowFullScreen);
}

void MacOSSetFullscreenCapable(unsigned long long handle, CWindowFullScreenModeSwitchHandler_Abstract *handler)
{
    // Dropped before the checks, so a call with a null handler or an unknown handle also ends the
    // observation of the earlier window.
    g_pMainWindowDelegate.reset();
    QWidget *window = windowOfHandle(handle);
    // Every Linux window may go full screen; only the observer is needed.
    if (!window || !handler)
        return;
    g_pMainWindowDelegate.reset(new CFullScreenObserver(window, handler));
}

void MacOSOnFullScreenModeSwitchHandlerDeleted()
{
    g_pMainWindowDelegate.reset();
}

void MacOSSetClosingWindowEnabled(unsigned long long handle, bool enabled)
{
    QWidget *window = windowOfHandle(handle);
    // Without a change the flags are left alone, which spares the native window a needless update.
    if (!window || window->windowFlags().testFlag(Qt::WindowCloseButtonHint) == enabled)
        return;
    // setWindowFlag() would re-create the native window hidden and show it
    // again: the window blinks and loses the keyboard focus. The widget's
    // flags are overridden instead and the native window only gets new hints.
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(Qt::WindowCloseButtonHint, enabled);
    window->overrideWindowFlags(flags);
    if (QWindow *native = window->windowHandle())
        native->setFlags(flags);
}

// modalLevel picks the level and raise() then orders the window. False actively removes an "above"
// state set earlier.
void MacOSBringToTop(unsigned long long handle, bool modalLevel)
{
    if (QWidget *window = windowOfHandle(handle)) {
        setWindowAbove(window, modalLevel);
        window->raise();
    }
}

void MacOSBringToBottom(unsigned long long handle, bool modalLevel)
{
    if (QWidget *window = windowOfHandle(handle)) {
        // The level is set first here too; with modalLevel true, the window is lowered but still
        // asks for the "above" state.
        setWindowAbove(window, modalLevel);
        window->lower();
    }
}

// The id is the screen's position in Qt's current list, so it can change when screens come or go.
// Since 0 is also the first screen's id, only found tells a failure from that screen.
unsigned int MacOSGetDisplayID(unsigned long long handle, bool &found)
{
    found = false;
    const QWidget *window = windowOfHandle(handle);
    if (!window || !window->windowHandle() || !window->windowHandle()->screen())
        return 0;
    const int index = QGuiApplication::screens().indexOf(window->windowHandle()->screen());
    if (index < 0)
        return 0;
    found = true;
    return unsigned(index);
}

void MacOSSetBehaviorForExpose(unsigned long long)
{
    // Mission Control's window grouping has no Linux counterpart.
}

void MacOSEnableWindowAnimation(const QWidget &, bool)
{
    // Window animations belong to the window manager here.
}

void MacOSSetupNSApplicationNotificationResponder(const QWidget &widget)
{
    // winId() creates the native window if the widget has none yet, so the lookup has a handle to
    // find.
    QWidget *window = windowOfHandle(widget.winId());
    if (!window)
        return;
    // A repeated call for the same widget points the existing responder at its current window
    // instead of connecting a second one.
    auto found = g_cNSAppNotificationResponderMap.find(&widget);
    if (found != g_cNSAppNotificationResponderMap.end()) {
        found->second->setWindow(window);
        return;
    }
    g_cNSAppNotificationResponderMap.emplace(&widget, new CApplicationNotificationResponder(window));
}

void MacOSRemoveNSApplicationNotificationResponder(const QWidget &widget)
{
    // Deletes the responder and with it the connection. The window keeps the level it has at that
    // moment; an unknown widget is ignored.
    g_cNSAppNotificationResponderMap.erase(&widget);
}

void MacOSEnableMenuBar(bool enabled)
{
    // Linux has no global menu bar: the menu bars of the windows stand in for it.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        // The search covers all descendants, not just direct children. Former states are not
        // stored, so enabling also turns on actions that were disabled one by one.
        const QList<QMenuBar *> bars = window->findChildren<QMenuBar *>();
        for (QMenuBar *bar : bars) {
            const QList<QAction *> actions = bar->actions();
            for (QAction *action : actions)
                action->setEnabled(enabled);
        }
    }
}

void MacOSDeleteSpecialEditMenuItems()
{
    // AppKit's automatic Edit-menu items do not exist here.
}

void MacOSHideMenuWidget(QMenu *menu)
{
    if (menu && menu->isVisible())
        menu->hide();
}

void MacOSEndModalSession()
{
    // AppKit's modal sessions have no counterpart; Qt dialogs end through their own API.
}

// Hide calls nest: after two of them the count is 2 and it takes two show calls to bring the
// cursor back. A show call at 0 does nothing, which leaves override cursors set by other code in
// place.
void MacOSShowCursor(bool show)
{
    if (show) {
        if (g_hiddenCursorCount > 0) {
            --g_hiddenCursorCount;
            QGuiApplication::restoreOverrideCursor();
        }
    } else {
        ++g_hiddenCursorCount;
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    }
}

void MacOSLaunchApplication(const char *executablePath)
{
    // The program starts without a shell and without arguments, so a path with spaces works as it
    // is, and it keeps running after this process ends.
    if (executablePath && *executablePath)
        QProcess::startDetached(QString::fromUtf8(executablePath), QStringList());
}

QString MacOSGetBundlePath(const QString &bundleIdentifier)
{
    // The one "bundle" known here is the program's own install tree.
    return bundleIdentifier == kMainBundleIdentifier ? MacOSGetMainBundlePath() : QString();
}

QString MacOSGetBundleResourceDirPath(const QString &bundleIdentifier)
{
    // The empty path of an unknown identifier is passed on; appending to it would give
    // "/share/lnvo3" at the file system's root.
    const QString root = MacOSGetBundlePath(bundleIdentifier);
    return root.isEmpty() ? QString() : root + QStringLiteral("/share/lnvo3");
}

// Either pointer may be null when only one value is wanted. Without a primary screen nothing is
// written, so callers need a start value of their own.
void getScreenDpi(int *horizontal, int *vertical)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen || (!horizontal && !vertical))
        return;
    const QSizeF millimetres = screen->physicalSize();
    const QSize pixels = screen->size();
    // One inch is 25.4 mm and the fraction is cut off: 1920 pixels over 600 mm make 81.28, stored
    // as 81.
    auto dpi = [](int px, qreal mm, qreal logical) {
        // Virtual screens report no physical size.
        return mm > 0 ? int(px / mm * double(25.4f)) : int(logical);
    };
    if (horizontal)
        *horizontal = dpi(pixels.width(), millimetres.width(), screen->logicalDotsPerInchX());
    if (vertical)
        *vertical = dpi(pixels.height(), millimetres.height(), screen->logicalDotsPerInchY());
}

QDateTime getFileCreationDate(const QString &path)
{
    if (path.isEmpty())
        return QDateTime();
    // Invalid when the file is missing or its file system does not report a creation time.
    const QDateTime birth = QFileInfo(path).birthTime();
    if (!birth.isValid())
        return QDateTime();
    const QDateTime local = birth.toLocalTime();
    // Rebuilt from hour, minute and second to drop the milliseconds: 12:30:45.678 becomes
    // 12:30:45.
    return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute(), local.time().second()),
                     Qt::LocalTime);
}

namespace UtilsDll {

// A process's name: its executable's file name (the kernel's "comm" is cut
// at 15 characters), or the kernel's name when the executable is not readable.
static QString processNameOf(const QString &pid)
{
    const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (!executable.isEmpty())
        return QFileInfo(executable).fileName();
    // The kernel ends this text with a newline, which trimmed() removes.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromUtf8(comm.readAll().trimmed());
    return QString();
}

QString currentProcessName()
{
    return processNameOf(QStringLiteral("self"));
}

// Returns the text stored under key in the Info.plist of a process's install tree. A null
// processName means the calling process; every failure gives an empty string.
QString binaryFileVersionByProcessName(const char *key, const char *processName)
{
    if (!key || !*key)
        return QString();
    QString pid = QStringLiteral("self");
    if (processName) {
        pid.clear();
        const QString wanted = QString::fromUtf8(processName);
        // Only the directories with numeric names are processes. The list is sorted as text, so
        // with two processes of the wanted name, 1000 is found before 999.
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool numeric = false;
            entry.toInt(&numeric);
            if (!numeric)
                continue;
            if (processNameOf(entry) == wanted) {
                pid = entry;
                break;
            }
        }
        if (pid.isEmpty())
            return QString();
    }
    const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (executable.isEmpty())
        return QString();
    // The executable's folder's parent holds the information property list.
    QFile plist(QFileInfo(QFileInfo(executable).path()).path() + QStringLiteral("/Info.plist"));
    if (!plist.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader xml(&plist);
    const QString wantedKey = QString::fromUtf8(key);
    // In a property list a value is the element that follows its key. The flag therefore carries a
    // match over to the next start element, and a different key clears it.
    bool keyFound = false;
    // atEnd() also turns true on malformed XML, so a broken file ends the loop and gives an empty
    // result.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("key")) {
            keyFound = xml.readElementText() == wantedKey;
        } else if (keyFound) {
            // Text of nested elements is included; by default a child element would be a read
            // error.
            return xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    return QString();
}

} // namespace UtilsDll

namespace ORVANE_NAMESPACE {

void enableWindowCloseButton(unsigned long long handle, bool enabled)
{
    MacOSSetClosingWindowEnabled(handle, enabled);
}

// Delivers a button-free move straight to the widget without moving the real pointer. sendEvent()
// returns after the handling, so the event can live on the stack.
void synthesizeMouseEvent(QWidget *widget, const QPoint &globalPosition)
{
    if (!widget)
        return;
    QMouseEvent move(QEvent::MouseMove, QPointF(widget->mapFromGlobal(globalPosition)), QPointF(globalPosition),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// Makes a widget work out its hover state again, for example after it appeared or moved under a
// resting pointer. With the pointer inside it gets leave, enter and move events; otherwise just a
// leave event.
void flickHoverEvent(QWidget *widget)
{
    if (!widget || QCoreApplication::startingUp() || !QApplication::activeWindow())
        return;
    const QPoint cursor = QCursor::pos();
    if (QRect(QPoint(0, 0), widget->size()).contains(widget->mapFromGlobal(cursor))) {
        // One pixel away and back gives the window system real motion to report and leaves the
        // pointer where it was.
        QCursor::setPos(cursor + QPoint(1, 1));
        QCursor::setPos(cursor);
        // The leave event comes first, so that the enter event below counts as a new entry.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
        QEnterEvent enter(widget->mapFromGlobal(cursor), widget->mapFromGlobal(cursor), cursor);
        QCoreApplication::sendEvent(widget, &enter);
        synthesizeMouseEvent(widget, cursor);
        if (auto *menu = qobject_cast<QMenu *>(widget)) {
            // Unlike the move sent before, these carry the buttons and modifier keys held right
            // now.
            for (int i = 0; i < 2; ++i) {
                QMouseEvent move(QEvent::MouseMove, QPointF(menu->mapFromGlobal(cursor)), QPointF(cursor),
                                 Qt::NoButton, QGuiApplication::mouseButtons(),
                                 QGuiApplication::keyboardModifiers());
                QCoreApplication::sendEvent(menu, &move);
            }
            // A separator cannot be chosen, so it must not stay the active entry.
            if (menu->activeAction() && menu->activeAction()->isSeparator())
                menu->setActiveAction(nullptr);
        }
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
    widget->update();
}

} // namespace ORVANE_NAMESPACE

// Closes popups when the application resigns active or a window is minimised.
class CApplicationResignObserver : public QObject
{
public:
    CApplicationResignObserver()
    {
        if (!qApp)
            return;
        connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                TopLevelWindowDeactivator::deactivateAllTopLevelWidgets();
        });
        // A filter on the application object sees the events of all objects in its thread, so
        // eventFilter() should stay cheap and return false.
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The widget check has to come before the static_cast, since watched can be any kind of
        // object.
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->isMinimized())
                TopLevelWindowDeactivator::deactivateAllTopLevelWidgets();
        }
        return false;
    }
};

TopLevelWindowDeactivator::TopLevelWindowDeactivator()
    : m_observer(new CApplicationResignObserver)
{
}

TopLevelWindowDeactivator::~TopLevelWindowDeactivator() = default;

void TopLevelWindowDeactivator::deactivateAllTopLevelWidgets()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *widget : windows) {
        // A combo box's list is a top-level widget whose parent is the combo box. It is closed
        // through the combo box, which then updates its own state as well.
        if (auto *combo = qobject_cast<QComboBox *>(widget->parentWidget()))
            combo->hidePopup();
        else if (auto *menu = qobject_cast<QMenu *>(widget))
            menu->close();
    }
}

bool WindowActivator::isAppActive()
{
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void WindowActivator::activate(QWidget *widget)
{
    if (!widget)
        return;
    // Shown first, because a hidden window cannot become active. The window manager may still
    // refuse the focus; raise() then at least asks for the top place.
    widget->show();
    widget->activateWindow();
    widget->raise();
}

void WindowActivator::enableMenuBar(bool enabled)
{
    MacOSEnableMenuBar(enabled);
}
