/*
 * Swaps the current view to its before scene and back, once per change of state. switchScene does
 * the swap on request; while the before scene shows, an event filter on the application calls
 * switchBack as soon as the input no longer fits the key sequence. m_showsBefore and the filter
 * change together, and sceneChanged is sent after both.
 */
#include "BeforeVsAfterSceneSwitcher.h"

#include <CBaseGraphicsScene.h>
#include <CBeforeAfterView.h>
#include <Log.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QKeyEvent>

CBeforeVsAfterSceneSwitcher::CBeforeVsAfterSceneSwitcher(QObject *parent, const QKeySequence &keys,
                                                         CBeforeAfterView *const *currentView)
    : QObject(parent), m_keys(keys), m_currentViewRef(currentView)
{
    // With an empty sequence the loop over the keys in eventFilter would never run, so no key
    // press could end the before scene.
    ASSERT(!m_keys.isEmpty());
}

CBeforeVsAfterSceneSwitcher::~CBeforeVsAfterSceneSwitcher()
{
    if (m_showsBefore)
        QCoreApplication::instance()->removeEventFilter(this);
}

CBeforeAfterView *CBeforeVsAfterSceneSwitcher::currentView() const
{
    return m_currentViewRef ? *m_currentViewRef : nullptr;
}

void CBeforeVsAfterSceneSwitcher::switchFromAfterToBefore() { switchScene(true); }

void CBeforeVsAfterSceneSwitcher::switchFromBeforeToAfter() { switchScene(false); }

void CBeforeVsAfterSceneSwitcher::switchScene(bool bToBefore)
{
    // A repeated request stops here, so sceneChanged is sent only for a real change.
    if (bToBefore == m_showsBefore)
        return;
    CBeforeAfterView *view = currentView();
    if (!view) {
        m_showsBefore = bToBefore;
        if (bToBefore)
            QCoreApplication::instance()->installEventFilter(this);
    } else if (bToBefore) {
        if (!view->switcherFlag()) {
            view->setSwitcherFlag(true);
            view->switchToOtherScene(QPoint(view->width() / 2, view->height() / 2));
        }
        m_showsBefore = true;
        QCoreApplication::instance()->installEventFilter(this);
    } else {
        if (view->switcherFlag()) {
            view->setSwitcherFlag(false);
            view->switchToThisScene();
        }
        m_showsBefore = false;
    }
    if (!bToBefore)
        QCoreApplication::instance()->removeEventFilter(this);
    emit sceneChanged(bToBefore);
}

void CBeforeVsAfterSceneSwitcher::switchBack()
{
    CBeforeAfterView *view = currentView();
    if (view && view->switcherFlag()) {
        view->setSwitcherFlag(false);
        view->switchToThisScene();
    }
    m_showsBefore = false;
    QCoreApplication::instance()->removeEventFilter(this);
    emit sceneChanged(false);
}

bool CBeforeVsAfterSceneSwitcher::eventFilter(QObject *watched, QEvent *event)
{
    if (!event || !m_showsBefore)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Held modifiers count as pressed too. With a sequence of one plain key, its own
        // auto-repeat presses are found in the list and change nothing, while another key misses
        // and switches back.
        QList<int> pressed{key->key()};
        for (Qt::KeyboardModifier m : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier,
                                       Qt::KeypadModifier, Qt::GroupSwitchModifier}) {
            if (key->modifiers() & m)
                pressed.append(int(m));
        }
        for (int i = 0; i < m_keys.count(); ++i) {
            if (!pressed.contains(m_keys[i])) {
                switchBack();
                break;
            }
        }
        break;
    }
    case QEvent::KeyRelease:
        // A held key can send auto-repeat releases; only a real release ends the before scene,
        // whichever key it belongs to.
        if (!static_cast<QKeyEvent *>(event)->isAutoRepeat())
            switchBack();
        break;
    case QEvent::Shortcut:
        if (static_cast<QShortcutEvent *>(event)->key().matches(m_keys) != QKeySequence::ExactMatch)
            switchBack();
        break;
    default:
        break;
    }
    // The base class returns false, so the event still reaches its target after switching the
    // scene back.
    return QObject::eventFilter(watched, event);
}
