/*
 * Watches a root window property over a separate X connection and signals when the colour profile
 * really differs. The constructor connects, subscribes and reads the current profile as a
 * baseline; a socket notifier then drives readEvents(), which compares a fresh reading with the
 * stored one. If setup fails, or XCB support is not built in, the object exists but stays silent.
 */
#include "DisplayProfileWatcher.h"

#include "MacOSFunctions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtCore/QSocketNotifier>

#ifdef LNVO3_HAVE_XCB
#include <xcb/xcb.h>
#endif

#include <cstdlib>

struct CDisplayProfileWatcher::Private
{
#ifdef LNVO3_HAVE_XCB
    // Stays null unless setup succeeded; readEvents() and the destructor rely on that.
    xcb_connection_t *connection = nullptr;
    xcb_atom_t iccAtom = XCB_ATOM_NONE;
    xcb_window_t root = 0;
#endif
    QSocketNotifier *notifier = nullptr;
    QByteArray profile; // as last read
};

CDisplayProfileWatcher *CDisplayProfileWatcher::instance()
{
    // Clears itself when the application object deletes the watcher, so no dangling pointer is
    // returned. Without an application object the result is null.
    static QPointer<CDisplayProfileWatcher> watcher;
    if (!watcher && QCoreApplication::instance())
        watcher = new CDisplayProfileWatcher(QCoreApplication::instance());
    return watcher;
}

CDisplayProfileWatcher::CDisplayProfileWatcher(QObject *parent) : QObject(parent), d(new Private)
{
#ifdef LNVO3_HAVE_XCB
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    // xcb_connect() returns an object even on failure, and that object must still be released with
    // xcb_disconnect().
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const char name[] = "_ICC_PROFILE";
    // The length excludes the terminating zero: sizeof gives 13, so 12 is sent. The 0 asks the
    // server to create the atom if needed, so a profile set later is noticed too.
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(sizeof(name) - 1), name), nullptr);
    if (!screens.rem || !atom) {
        free(atom);
        xcb_disconnect(c);
        return;
    }
    d->connection = c;
    d->iccAtom = atom->atom;
    d->root = screens.data->root;
    free(atom);
    // Event masks are kept per client: this one's is its own.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, d->root, XCB_CW_EVENT_MASK, &mask);
    // Without the flush the subscription could sit in the output buffer and no events would
    // arrive.
    xcb_flush(c);
    d->profile = MacOSGetMainDisplayColorProfile();
    d->notifier = new QSocketNotifier(xcb_get_file_descriptor(c), QSocketNotifier::Read, this);
    connect(d->notifier, &QSocketNotifier::activated, this, &CDisplayProfileWatcher::readEvents);
#endif
}

CDisplayProfileWatcher::~CDisplayProfileWatcher()
{
    // Goes before the disconnect, which closes the descriptor the notifier is watching.
    delete d->notifier;
#ifdef LNVO3_HAVE_XCB
    if (d->connection)
        xcb_disconnect(d->connection);
#endif
}

void CDisplayProfileWatcher::readEvents()
{
#ifdef LNVO3_HAVE_XCB
    if (!d->connection)
        return;
    bool changed = false;
    // Drains the queue completely: one socket read can fetch several events, and the notifier does
    // not fire for those already in memory. A burst of changes thus leads to one reading.
    while (xcb_generic_event_t *event = xcb_poll_for_event(d->connection)) {
        // The mask removes the top bit, which marks events sent by another client.
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            changed = changed || (notify->window == d->root && notify->atom == d->iccAtom);
        }
        free(event);
    }
    // A closed socket keeps reporting itself readable, so an enabled notifier would fire without
    // end.
    if (xcb_connection_has_error(d->connection)) {
        // The display went: nothing more will come.
        d->notifier->setEnabled(false);
        return;
    }
    if (!changed)
        return;
    const QByteArray profile = MacOSGetMainDisplayColorProfile();
    if (profile == d->profile)
        return;
    // Stored before the signal, so a slot that leads back here compares with the new bytes.
    d->profile = profile;
    emit displayProfileChanged();
#endif
}
