/*
 * Joins a label and an inner QSlider into one control. The slider works in integer positions, and
 * a range mapper converts these to and from engine values. Unless signals are blocked, a new
 * position is reported to the slider data object; valueChangedManually is kept for changes made by
 * the user. setInnerSlider must come before setupLayout and initialize, and the value functions
 * need the mapper that initialize stores. Mouse, key and wheel events of the slider and label pass
 * through an event filter, which uses one pointer shared by all these controls to know which
 * slider was pressed last.
 */
#include "CESlider.h"

#include "CInternalSlider.h"
#include "SliderData.h"
#include "SliderValidators.h"

#include "Log.h"
#include "MathUtils.h"

#include <QtCore/QDataStream>
#include <QtCore/QLocale>
#include <QtCore/QPointer>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>

namespace {

// The inner slider whose slider or label was pressed last: the wheel over a
// label moves only that slider.
QPointer<QSlider> s_currentSlider;

constexpr int kSliderHeight = 30;
constexpr int kWideLabelMinimumWidth = 130;
// Qt's standard wheel notch; a notch scrolls the settings area by 120 / 8 px.
constexpr int kWheelDeltaPerPixel = 8;

// The wheel event's single delta, as Qt's deprecated delta() gave it.
int wheelDelta(const QWheelEvent *event, Qt::Orientation *orientation)
{
    // The larger axis wins and a tie counts as vertical: (30, -120) gives -120, vertical.
    const QPoint angle = event->angleDelta();
    const bool horizontal = qAbs(angle.x()) > qAbs(angle.y());
    *orientation = horizontal ? Qt::Horizontal : Qt::Vertical;
    return horizontal ? angle.x() : angle.y();
}

} // namespace

class CESlider::Private
{
public:
    std::unique_ptr<CAbstractRangeMapper> mapper;
    bool bubbleShowsValue = true;
    QPointer<QAbstractScrollArea> scrollArea;
    // While true, the wheel over the slider moves it; otherwise the wheel scrolls the settings
    // area. A press sets it, as does entering the slider that was pressed last, and leaving clears
    // it.
    bool wheelArmed = false;
    QSlider *slider = nullptr;
    QLabel *label = nullptr;
    // Not owned. It is called on each reported change, so it must stay alive as long as the slider
    // can move.
    CAbstractSliderData *sliderData = nullptr;
    int pressPosition = -1;
    bool pressed = false;
    QMetaObject::Connection valueConnection;
};

CESlider::CESlider(QWidget *parent) : CCEUIControl<QWidget>(parent), d(std::make_unique<Private>())
{
    setFocusPolicy(Qt::NoFocus);
    d->label = new QLabel(this);
    d->label->setObjectName(QStringLiteral("sliderLabel"));
}

// Defined here because unique_ptr needs the complete Private to delete it.
CESlider::~CESlider() = default;

void CESlider::setInnerSlider(QSlider *slider)
{
    d->slider = slider;
}

// Call it once, since it creates the layout. labelRightMargin has no effect when wideLabel is set.
void CESlider::setupLayout(bool wideLabel, int labelRightMargin)
{
    ASSERT_X_RETURN(d->slider, QStringLiteral("No inner slider"));
    d->slider->installEventFilter(this);
    d->label->installEventFilter(this);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    if (wideLabel)
        d->label->setMinimumWidth(kWideLabelMinimumWidth);
    else if (labelRightMargin > 0)
        d->label->setContentsMargins(0, 0, labelRightMargin, 4);
    d->slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    d->label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(d->label);
    layout->addWidget(d->slider);
}

// Sets range, label and default position, and takes over the mapper. Without a mapper it only
// renews the connection: the data argument is ignored, and an earlier mapper and range stay in
// use.
void CESlider::initialize(CAbstractSliderData *data, const QString &label, int singleStep,
                          std::unique_ptr<CAbstractRangeMapper> mapper)
{
    ASSERT_X_RETURN(d->slider, QStringLiteral("No inner slider"));
    // A repeated set-up must not report each change twice.
    disconnect(d->valueConnection);
    if (mapper) {
        d->sliderData = data;
        setFixedHeight(kSliderHeight);
        d->label->setText(label);
        d->label->setVisible(!label.isEmpty());
        d->slider->setObjectName(objectName() + QStringLiteral("_Slider"));
        {
            // setRange may clamp the current value, and listeners would hear of that before
            // d->mapper describes the new range.
            const bool blocked = d->slider->blockSignals(true);
            d->slider->setRange(mapper->positionMin(), mapper->positionMax());
            d->slider->setInvertedAppearance(mapper->isInverted());
            d->slider->setSingleStep(singleStep);
            // A page is a twentieth of the range: 0 to 200 gives 10.
            d->slider->setPageStep((d->slider->maximum() - d->slider->minimum()) / 20);
            d->slider->blockSignals(blocked);
        }
        d->mapper = std::move(mapper);
        // Needs the range set above, because setValueImpl drops positions outside it. It is
        // silent, so a set-up does not count as a change of the parameter.
        setValueImpl(d->mapper->defaultPosition(), false, false);

        const QString focusOrder = property("FocusOrder").toString();
        if (!focusOrder.isEmpty()) {
            const QStringList parts = focusOrder.split(QLatin1Char(','));
            ASSERT(parts.size() == 2);
            // Only the first of the two numbers is used: "4, 2" stores 4.
            d->slider->setProperty("settingsFocusNumber", parts.first().trimmed().toInt());
        }
    }
    d->valueConnection = connect(d->slider, &QSlider::valueChanged, this, &CESlider::onSliderChanged);
}

QVariant CESlider::value() const
{
    ASSERT_X_RETURN_VALUE(d->mapper && d->slider, QStringLiteral("Slider without range mapper"), QVariant());
    return d->mapper->positionToValue(d->slider->value());
}

void CESlider::resetToDefault()
{
    ASSERT_X_RETURN(d->mapper, QStringLiteral("Slider without range mapper"));
    // Goes straight to the slider with its signals on, so a reset is reported like any other move.
    d->slider->setValue(d->mapper->defaultPosition());
}

void CESlider::setBubbleShowsValue(bool showsValue)
{
    // valueText, textToPosition and createBubbleValidator all read this flag, so that what the
    // bubble shows, reads and accepts has the same unit.
    d->bubbleShowsValue = showsValue;
}

bool CESlider::bubbleShowsValue() const
{
    return d->bubbleShowsValue;
}

void CESlider::setScrollArea(QAbstractScrollArea *area)
{
    d->scrollArea = area;
}

QSlider *CESlider::innerSlider() const
{
    return d->slider;
}

QLabel *CESlider::label() const
{
    return d->label;
}

const CAbstractRangeMapper *CESlider::rangeMapper() const
{
    return d->mapper.get();
}

// Takes a slider position, where setValue takes an engine value that the mapper must convert
// first.
void CESlider::setVisualValue(int nVisualVal, bool emitSignals)
{
    setValueImpl(nVisualVal, false, emitSignals);
}

void CESlider::setValue(const QVariant &v, bool emitSignals)
{
    setValueImpl(v, true, emitSignals);
}

void CESlider::actualizeValue()
{
    ASSERT_X_RETURN(d->mapper && d->sliderData, QStringLiteral("Slider without range mapper"));
    d->sliderData->emitParameterChanged();
}

// Common end of both setters. A position outside the range is dropped, not clamped: with a range
// of 0 to 100, a request for 120 leaves the slider where it is.
void CESlider::setValueImpl(const QVariant &v, bool isEngineValue, bool emitSignals)
{
    ASSERT_X_RETURN(d->mapper && d->slider, QStringLiteral("Slider without range mapper"));
    const int position = isEngineValue ? d->mapper->valueToPosition(v) : v.toInt();
    if (position < d->slider->minimum() || position > d->slider->maximum() || position == d->slider->value())
        return;
    // When signals are wanted, the present block state is only read, so restoring it below changes
    // nothing and a block set by a caller stays in force.
    const bool blocked = emitSignals ? d->slider->signalsBlocked() : d->slider->blockSignals(true);
    d->slider->setValue(position);
    d->slider->blockSignals(blocked);
}

void CESlider::onSliderChanged(int nVisualValue)
{
    ASSERT_X_RETURN(d->mapper && d->sliderData, QStringLiteral("Slider without range mapper"));
    d->sliderData->emitParameterChanged(d->mapper->positionToValue(nVisualValue));
}

void CESlider::notifyValueChangedManually()
{
    emit valueChangedManually(getCEParameter(), key());
}

QString CESlider::valueText(int position, const QLocale &locale) const
{
    QVariant v(position);
    if (d->bubbleShowsValue && d->mapper)
        v = d->mapper->positionToValue(position);
    if (v.userType() == QMetaType::Double)
        return locale.toString(v.toDouble(), 'f', 1);
    bool ok = false;
    const int i = v.toInt(&ok);
    ASSERT_X_RETURN_VALUE(ok, QStringLiteral("Slider value is not a number"), QString());
    return QString::number(i);
}

// The way back from valueText, with the same choice between engine value and position. It must be
// given the same locale, or a decimal comma may not be understood.
int CESlider::textToPosition(const QString &text, const QLocale &locale) const
{
    bool ok = false;
    double number = locale.toDouble(text, &ok);
    // Unreadable or empty text counts as 0 and is then converted like any other number.
    if (!ok)
        number = 0.0;
    if (d->bubbleShowsValue && d->mapper)
        return d->mapper->valueToPosition(number);
    return roundHalfUp(number);
}

// Checks what textToPosition will read: engine values when the bubble shows them, otherwise
// integers within the slider's positions.
QValidator *CESlider::createBubbleValidator()
{
    if (d->bubbleShowsValue && d->mapper)
        return d->mapper->createValidator(true, this);
    if (d->mapper)
        return new CIntValidator(d->mapper->positionMin(), d->mapper->positionMax(), this);
    return new CIntValidator(-1, -1, this);
}

QByteArray CESlider::serializeOwnState()
{
    QByteArray state;
    QDataStream stream(&state, QIODevice::WriteOnly);
    // The stream version is fixed, and the reader sets the same one, so the bytes do not depend on
    // the Qt release in use. Fields are read back in the order written: position, then visibility.
    stream.setVersion(QDataStream::Qt_5_7);
    stream << qint32(d->slider ? d->slider->value() : 0) << isControlVisible();
    return state;
}

void CESlider::deserializeOwnState(const QByteArray &state, bool, const QString &)
{
    QDataStream stream(state);
    stream.setVersion(QDataStream::Qt_5_7);
    qint32 position = 0;
    bool visible = true;
    stream >> position >> visible;
    // A damaged state changes nothing rather than hiding or moving the slider.
    ASSERT_X_RETURN(stream.status() == QDataStream::Ok, QStringLiteral("Damaged slider state"));
    // Restored without signals, so loading a state does not report a parameter change. A position
    // outside the present range is dropped, but the visibility is still applied, subject to the
    // "Hidden" property.
    setValueImpl(int(position), false, false);
    setVisible(visible);
}

bool CESlider::eventFilter(QObject *watched, QEvent *event)
{
    // A disabled slider or label gets none of the special handling below; its events go to the
    // base class.
    if (d->slider && watched == d->slider && d->slider->isEnabled())
        return handleInnerSliderEvent(event);
    if (watched == d->label && d->label->isEnabled())
        return handleLabelEvent(event);
    return CCEUIControl<QWidget>::eventFilter(watched, event);
}

bool CESlider::handleInnerSliderEvent(QEvent *event)
{
    QSlider *slider = d->slider;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // Any button arms the wheel and makes this the current slider, but only the left one
        // records the starting position of a drag.
        d->wheelArmed = true;
        s_currentSlider = slider;
        if (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton) {
            d->pressed = true;
            d->pressPosition = slider->value();
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        // A drag is announced once, on release. A release without a change leaves pressed set,
        // which also covers the double click: pressed at 30 and reset to a default of 50, the
        // slider differs from the stored 30 at the second release, and the reset is announced
        // then.
        if (d->pressed && slider->value() != d->pressPosition) {
            d->pressed = false;
            emit valueChangedManually(getCEParameter(), key());
        }
        slider->update();
        return false;
    case QEvent::MouseButtonDblClick: {
        ASSERT_X_RETURN_VALUE(d->mapper, QStringLiteral("Slider without range mapper"), false);
        // Only a double click on the handle resets the value, so a slider that does not offer its
        // handle rectangle has no such reset.
        auto *withHandle = dynamic_cast<SliderWithHandleFunction *>(slider);
        const QPoint at = static_cast<QMouseEvent *>(event)->localPos().toPoint();
        if (withHandle && withHandle->handleRect().contains(at)) {
            slider->setValue(d->mapper->defaultPosition());
            return true;
        }
        return false;
    }
    case QEvent::KeyPress: {
        const int pressedKey = static_cast<QKeyEvent *>(event)->key();
        int step = 0;
        if (pressedKey == Qt::Key_Left || pressedKey == Qt::Key_Down)
            step = -1;
        else if (pressedKey == Qt::Key_Up || pressedKey == Qt::Key_Right)
            step = 1;
        else
            return false;
        // Arrow keys move by one position whatever the single step is. At the end of the range
        // QSlider clamps the value, so nothing is announced, but the key is still used up.
        const int before = slider->value();
        slider->setValue(before + step);
        if (slider->value() != before)
            emit valueChangedManually(getCEParameter(), key());
        return true;
    }
    case QEvent::Enter:
        // Coming back to the slider pressed last arms the wheel again without a new press; any
        // other slider has to be pressed first.
        if (s_currentSlider == slider) {
            d->wheelArmed = true;
            slider->update();
            update();
        }
        return false;
    case QEvent::Leave:
        d->wheelArmed = false;
        slider->update();
        update();
        return false;
    case QEvent::Wheel: {
        Qt::Orientation orientation;
        const int delta = wheelDelta(static_cast<QWheelEvent *>(event), &orientation);
        // Qt hands a wheel event that is filtered out but not accepted on to
        // the parents, and the settings column would scroll as well.
        event->accept();
        if (delta == 0)
            return true;
        if (d->wheelArmed) {
            handleWheel(delta, orientation);
        } else if (d->scrollArea && d->scrollArea->verticalScrollBar()) {
            QScrollBar *bar = d->scrollArea->verticalScrollBar();
            // A notch of 120 moves the bar by 15 px. The delta is positive when the wheel turns
            // up, hence the subtraction.
            bar->setValue(bar->value() - delta / kWheelDeltaPerPixel);
        }
        return true;
    }
    default:
        return false;
    }
}

// Lets the label stand in for its slider. A press focuses the slider and makes it current but is
// passed on. The wheel is used only for the current slider; over other labels it goes on to the
// parents. If the current slider is deleted, the shared QPointer becomes null and matches none.
bool CESlider::handleLabelEvent(QEvent *event)
{
    if (!d->slider)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        d->slider->setFocus(Qt::MouseFocusReason);
        s_currentSlider = d->slider;
        return false;
    }
    if (event->type() == QEvent::Wheel && s_currentSlider == d->slider) {
        Qt::Orientation orientation;
        const int delta = wheelDelta(static_cast<QWheelEvent *>(event), &orientation);
        if (delta != 0) {
            d->wheelArmed = true;
            handleWheel(delta, orientation);
            d->wheelArmed = false;
        }
        event->accept();
        return true;
    }
    return false;
}

void CESlider::handleWheel(int delta, Qt::Orientation orientation)
{
    QSlider *slider = d->slider;
    // One wheel event moves the slider by a twentieth of the range, whatever the size of its
    // delta: a range of 0 to 200 gives a step of 10.
    const int step = roundHalfUp((slider->maximum() - slider->minimum()) * 0.05);
    // Both callers have dropped a delta of 0, so delta < 1 means negative here. The horizontal
    // sign is opposite to the vertical one.
    const bool up = orientation == Qt::Vertical ? delta >= 1 : delta < 1;
    const int before = slider->value();
    slider->setValue(before + (up ? step : -step));
    // At the end of the range nothing has moved, so the slider neither takes the focus nor
    // announces a change.
    if (slider->value() == before)
        return;
    slider->setFocus(Qt::OtherFocusReason);
    if (!boundKey().isEmpty())
        emit valueChangedManually(getCEParameter(), key());
}
