/*
 * Keeps one index over a list of guarded pointers and moves it from an application-wide event
 * filter. Presses and focus arrivals only update the index and let the event travel on. Tab and
 * Backtab pick a new index with next() and then pass the real focus through focusCurrent(), whose
 * result decides whether the key is consumed or left to Qt.
 */
#include "FocusController.h"

#include <IApplicationInterface.h>
#include <Log.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QGraphicsObject>
#include <QtWidgets/QWidget>

namespace {

// Sent by a pressed scene node to itself before it handles the press.
constexpr int g_nodePressedEventType = QEvent::User + 1;

} // namespace

struct FocusController::Private
{
    // A deleted object leaves a null slot here, so the list never shrinks and the other indexes
    // stay valid.
    QList<QPointer<QObject>> entries;
    int current = -1;

    bool isFocusable(int index) const
    {
        if (index < 0 || index >= entries.size() || !entries.at(index))
            return false;
        QObject *entry = entries.at(index);
        if (entry->isWidgetType()) {
            const auto *widget = static_cast<QWidget *>(entry);
            // An empty visible region also rules out a shown widget that is clipped away entirely,
            // such as one scrolled out of view.
            return widget->isVisible() && widget->isEnabled() && !widget->visibleRegion().isEmpty();
        }
        return entry->property("visible").toBool() && entry->property("enabled").toBool();
    }

    bool focusCurrent()
    {
        if (current < 0 || current >= entries.size() || !entries.at(current))
            return false;
        // The direct call runs setFocus() before returning; true means the method was found, not
        // that focus was gained.
        const bool invoked = QMetaObject::invokeMethod(entries.at(current), "setFocus", Qt::DirectConnection);
        ASSERT_X(invoked, QStringLiteral("Bug!!!"));
        return invoked;
    }

    int indexOf(const QObject *object) const
    {
        for (int i = 0; i < entries.size(); ++i) {
            // Null is refused because it would equal the slot of a deleted entry.
            if (object && entries.at(i) == object)
                return i;
        }
        return -1;
    }

    // The next focusable entry from the current one in the direction,
    // wrapping around; the current one is tried last.
    int next(bool forward) const
    {
        const int n = entries.size();
        for (int step = 1; step <= n; ++step) {
            // Adding n before the second % lifts negative remainders: with n 3, current 0 and a
            // backward step of 1, -1 becomes 2. Step n lands on current itself.
            const int index = ((current + (forward ? step : -step)) % n + n) % n;
            if (isFocusable(index))
                return index;
        }
        return -1;
    }
};

FocusController::FocusController(QObject *parent, const QList<QObject *> &entries) : QObject(parent), d(new Private)
{
    for (QObject *entry : entries)
        d->entries.append(entry);
    activate();
}

FocusController::~FocusController() { deactivate(); }

int FocusController::currentIndex() const { return d->current; }

void FocusController::activate()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

void FocusController::deactivate()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool FocusController::eventFilter(QObject *watched, QEvent *event)
{
    switch (int(event->type())) {
    case QEvent::KeyPress: {
        if (d->current < 0 || d->current >= d->entries.size())
            break;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
            break;
        const IApplicationInterface *application = applicationInterface();
        if (!application || !application->isMainWindowActive())
            break;
        // With no focusable entry this becomes -1, focusCurrent() returns false and Qt gets the
        // key; later Tabs also pass until a click or focus arrival sets an index.
        d->current = d->next(key == Qt::Key_Tab);
        return d->focusCurrent();
    }
    case QEvent::FocusIn: {
        const int index = d->indexOf(watched);
        // Adopted only while no entry is current, so the focus that focusCurrent() causes changes
        // nothing here.
        if (index >= 0 && d->current == -1)
            d->current = index;
        break;
    }
    case QEvent::MouseButtonPress:
    case g_nodePressedEventType: {
        if (!watched)
            break;
        const int index = d->indexOf(watched);
        if (index >= 0) {
            d->current = index;
        } else if (const auto *item = qobject_cast<QGraphicsObject *>(watched)) {
            if (item->flags() & QGraphicsItem::ItemIsFocusable)
                d->current = -1;
        } else if (watched->isWidgetType() && static_cast<QWidget *>(watched)->focusPolicy() != Qt::NoFocus) {
            d->current = -1;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
