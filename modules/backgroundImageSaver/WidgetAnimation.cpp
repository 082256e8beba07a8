/*
 * Changes a widget's height, width or opacity step by step from timer-driven values, and tracks
 * the run so that it can be replaced or cut short. animate() works out start and end values,
 * clears an earlier run for that widget, records the new one and starts it. From then on Qt drives
 * the animation classes: state changes show or hide the widget and switch its layout off and on,
 * and value changes set the size or property. A run ends through onAnimationFinished(), or early
 * through cleanupWidgetData() when it is replaced or its widget or the manager goes.
 */
#include "WidgetAnimation.h"

#include <Log.h>

#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

namespace {

constexpr int kDurationMs = 250;
const char kStartedHook[] = "onAnimationStarted";
const char kFinishedHook[] = "onAnimationFinished";

// Calls a method without arguments by name if the widget's meta-object has it, so it must be a
// slot or Q_INVOKABLE. The lookup comes first because invokeMethod() logs a warning for a name it
// can't find.
void invokeHook(QWidget *widget, const char *name)
{
    const QMetaObject *meta = widget->metaObject();
    if (meta->indexOfMethod(QMetaObject::normalizedSignature((QByteArray(name) + "()").constData())) >= 0)
        QMetaObject::invokeMethod(widget, name);
}

// Has no Q_OBJECT, so qobject_cast can't pick it out; onAnimationFinished() uses dynamic_cast
// instead.
class CPredefinedAnimation : public QVariantAnimation
{
public:
    CPredefinedAnimation(int type, QWidget *widget, QObject *parent)
        : QVariantAnimation(parent)
        , m_type(type)
        , m_widget(widget)
    {
    }
    QWidget *widget() const { return m_widget; }
    // The widget is being destroyed: nothing may touch it any more.
    void forgetWidget() { m_widget = nullptr; }

protected:
    // An AnimationType number. The arithmetic on it rests on the enum's order: 0 to 5 act on
    // height, 6 to 11 on width, the remainder by 6 gives the kind, and even numbers freeze the
    // layout. CollapseWidth is 8: width, 8 % 6 = 2 so collapse, and even so frozen.
    int m_type;
    QWidget *m_widget;
};

class CResizeAnimation : public CPredefinedAnimation
{
public:
    CResizeAnimation(int type, QWidget *widget, QObject *parent)
        : CPredefinedAnimation(type, widget, parent)
        , m_freezeLayout(type % 2 == 0)
        , m_horizontal(type >= CAnimationManager::ExpandWidth)
    {
    }

protected:
    // Stopped arrives at the natural end and also when cleanupWidgetData() stops a run halfway, so
    // a layout frozen at the start is enabled again either way.
    void updateState(State newState, State oldState) override
    {
        const int kind = m_type % 6; // 0, 1 expand; 2, 3 collapse; 4, 5 resize
        QLayout *layout = m_widget ? m_widget->layout() : nullptr;
        if (m_widget) {
            if (kind <= 1) {
                if (newState == Running) {
                    m_widget->setVisible(true);
                    freeze(layout, true);
                } else if (newState == Stopped) {
                    thaw(layout);
                }
            } else if (kind <= 3) {
                if (newState == Running) {
                    freeze(layout, false);
                } else if (newState == Stopped) {
                    // A collapse cut short hides the widget too. An expand that replaces it starts
                    // only afterwards, and shows the widget again.
                    m_widget->setVisible(false);
                    thaw(layout);
                }
            } else if (newState == Running) {
                // Growing from 100 to 300 lays the contents out at 300 first, so they are
                // uncovered in place; shrinking from 300 to 100 keeps them as they stand.
                freeze(layout, endValue().toInt() > startValue().toInt());
            } else if (newState == Stopped) {
                thaw(layout);
            }
        }
        CPredefinedAnimation::updateState(newState, oldState);
    }

    void updateCurrentValue(const QVariant &value) override
    {
        CPredefinedAnimation::updateCurrentValue(value);
        bool ok = false;
        const int v = value.toInt(&ok);
        if (!m_widget || !ok)
            return;
        const bool resize = m_type % 6 >= 4;
        // A fixed size sets minimum and maximum alike, so the widget stays pinned afterwards: at
        // the target after an expand, at 0 after a collapse. A resize moves only the maximum and
        // leaves the minimum, which resizeTarget() may read.
        if (m_horizontal) {
            if (resize)
                m_widget->setMaximumWidth(v);
            else
                m_widget->setFixedWidth(v);
        } else if (resize) {
            m_widget->setMaximumHeight(v);
        } else {
            m_widget->setFixedHeight(v);
        }
    }

private:
    // With layout freeze the layout is laid out at the end size and disabled.
    void freeze(QLayout *layout, bool atEndSize)
    {
        if (!m_freezeLayout || !layout)
            return;
        if (atEndSize) {
            QRect r(QPoint(0, 0), m_widget->size());
            if (m_horizontal)
                r.setWidth(endValue().toInt());
            else
                r.setHeight(endValue().toInt());
            layout->setGeometry(r);
        }
        // A disabled layout ignores the widget's resizes, so the children keep their places while
        // its edge moves.
        layout->setEnabled(false);
    }
    void thaw(QLayout *layout)
    {
        if (m_freezeLayout && layout)
            layout->setEnabled(true);
    }

    bool m_freezeLayout;
    bool m_horizontal;
};

class COpacityAnimation : public CPredefinedAnimation
{
public:
    using CPredefinedAnimation::CPredefinedAnimation;

protected:
    void updateState(State newState, State oldState) override
    {
        if (m_widget) {
            // The Plain fades match neither test: they change the opacity and leave visibility
            // alone.
            if (m_type == CAnimationManager::FadeIn && newState == Running)
                m_widget->setVisible(true);
            else if (m_type == CAnimationManager::FadeOut && newState == Stopped)
                m_widget->setVisible(false);
        }
        CPredefinedAnimation::updateState(newState, oldState);
    }

    void updateCurrentValue(const QVariant &value) override
    {
        CPredefinedAnimation::updateCurrentValue(value);
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (m_widget && ok)
            m_widget->setProperty("opacity", v);
    }
};

// A value that converts to int wins, even 0. Otherwise the first positive one of present size and
// size hint is taken, then the maximum: a widget of height 0 with a hint of 120 opens to 120. An
// invalid hint of -1 is passed over as well.
int expandTarget(QWidget *widget, const QVariant &value, bool horizontal)
{
    bool ok = false;
    int target = value.toInt(&ok);
    if (!ok) {
        const int current = horizontal ? widget->width() : widget->height();
        const int hint = horizontal ? widget->sizeHint().width() : widget->sizeHint().height();
        target = current > 0 ? current
                 : hint > 0  ? hint
                             : (horizontal ? widget->maximumWidth() : widget->maximumHeight());
    }
    ASSERT(target != QWIDGETSIZE_MAX);
    return target;
}

int resizeTarget(QWidget *widget, const QVariant &value, bool horizontal)
{
    bool ok = false;
    const int target = value.toInt(&ok);
    if (ok)
        return target;
    return horizontal ? widget->minimumWidth() : widget->minimumHeight();
}

} // namespace

CAnimationManager::CAnimationManager() = default;

CAnimationManager::~CAnimationManager()
{
    // keys() gives a separate list, needed because cleanupWidgetData() erases from the map during
    // the loop. Stopping each run here also enables frozen layouts again, which merely deleting
    // the child animations would not do.
    const auto widgets = m_animations.keys();
    for (QObject *widget : widgets)
        cleanupWidgetData(widget);
}

void CAnimationManager::animate(QWidget *widget, AnimationType type, const QVariant &value)
{
    if (!widget)
        return;
    const int kind = int(type);
    CPredefinedAnimation *animation = nullptr;
    if (kind >= ExpandHeight && kind <= ResizeWidthPlain) {
        const bool horizontal = kind >= ExpandWidth;
        const int step = kind % 6;
        auto *resize = new CResizeAnimation(kind, widget, this);
        // Read before the earlier run is cleared. A collapse that interrupts an expand at 80 of
        // 200 pixels therefore starts from 80.
        const int current = horizontal ? widget->geometry().width() : widget->geometry().height();
        if (step <= 1) {
            resize->setStartValue(0);
            resize->setEndValue(expandTarget(widget, value, horizontal));
        } else if (step <= 3) {
            resize->setStartValue(current);
            resize->setEndValue(0);
        } else {
            resize->setStartValue(current);
            resize->setEndValue(resizeTarget(widget, value, horizontal));
        }
        animation = resize;
    } else if (kind >= FadeIn && kind <= FadeOutPlain) {
        // indexOfProperty() finds only properties declared with Q_PROPERTY; one added at run time
        // through setProperty() doesn't count.
        ASSERT_X_RETURN(widget->metaObject()->indexOfProperty("opacity") >= 0,
                        QStringLiteral("opacity property isn't defined in target widget"));
        animation = new COpacityAnimation(kind, widget, this);
        const bool in = kind == FadeIn || kind == FadeInPlain;
        animation->setStartValue(in ? 0.0 : 1.0);
        animation->setEndValue(in ? 1.0 : 0.0);
    } else {
        ASSERT_X_RETURN(false, QStringLiteral("Animation type not implemented"));
    }

    // Must come before start(): stopping an old collapse or FadeOut hides the widget, which would
    // undo the showing done by the new run.
    cleanupWidgetData(widget, true);
    animation->setDuration(kDurationMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    // destroyed is emitted from ~QObject, when the QWidget part is already gone. The animation
    // must forget the pointer before cleanupWidgetData() stops it, or updateState() would call
    // into a dead widget.
    connect(widget, &QObject::destroyed, this, [this](QObject *object) {
        const auto it = m_animations.constFind(object);
        if (it != m_animations.constEnd() && it.value())
            static_cast<CPredefinedAnimation *>(it.value().data())->forgetWidget();
        cleanupWidgetData(object);
    });
    connect(animation, &QAbstractAnimation::finished, this, &CAnimationManager::onAnimationFinished);
    m_animations.insert(widget, QPointer<QVariantAnimation>(animation));
    invokeHook(widget, kStartedHook);
    // Deletion is left to cleanupWidgetData() and onAnimationFinished(), so the animation must not
    // delete itself on stopping.
    animation->start(QAbstractAnimation::KeepWhenStopped);
}

bool CAnimationManager::isAnimationRunning(QWidget *widget) const
{
    const auto it = m_animations.constFind(widget);
    return it != m_animations.constEnd() && it.value() && it.value()->state() == QAbstractAnimation::Running;
}

// Does nothing for a widget without an entry, so animate() can call it on a first request too.
void CAnimationManager::cleanupWidgetData(QObject *pObj, bool bDestroyAnimationObject)
{
    if (!pObj)
        return;
    const auto it = m_animations.find(pObj);
    if (it == m_animations.end())
        return;
    // Copied out because erase() invalidates the iterator.
    const QPointer<QVariantAnimation> animation = it.value();
    m_animations.erase(it);
    if (animation) {
        // Disconnected first so that stopping can't lead back into onAnimationFinished(). The
        // explicit stop() is needed before the delete: a base class destructor can no longer reach
        // the derived updateState() that restores the widget.
        animation->disconnect(this);
        animation->stop();
        if (bDestroyAnimationObject)
            delete animation.data();
    }
    // Drops the destroyed connection made in animate(); otherwise each further run on the same
    // widget would add another.
    pObj->disconnect(this);
}

void CAnimationManager::onAnimationFinished()
{
    QObject *source = sender();
    if (!source)
        return;
    QWidget *widget = nullptr;
    if (auto *predefined = dynamic_cast<CPredefinedAnimation *>(source)) {
        widget = predefined->widget();
    } else if (auto *property = qobject_cast<QPropertyAnimation *>(source)) {
        widget = qobject_cast<QWidget *>(property->targetObject());
    } else {
        ASSERT_X(false, QStringLiteral("unknown animation type"));
        source->deleteLater();
        return;
    }
    if (!widget) {
        ASSERT(false);
    } else {
        invokeHook(widget, kFinishedHook);
        // The animation is still emitting its signal here, so it is only taken out of the map;
        // deleteLater() frees it once control is back in the event loop.
        cleanupWidgetData(widget, false);
        // Emitted after the entry is gone, so a slot may call animate() on the same widget without
        // touching the finished animation.
        emit animationFinished(widget);
    }
    source->deleteLater();
}
