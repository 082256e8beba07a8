#pragma once

// The labelled slider bound to one correction-engine parameter. The user
// moves an integer position; the range mapper turns it into the engine value.
// parameterChanged follows every position change that is not signal-blocked
// (drag steps, keys, wheel, unblocked setValue, reset); valueChangedManually
// follows a finished user gesture, for the panes' undo steps.
//
// The wheel moves a slider only once it was clicked and while the pointer is
// on it; otherwise a notch scrolls the settings area (setScrollArea) by 15 px.
//
// Never used alone: the bubble sliders supply the inner slider and own the
// typed slider data. Set-up, in order: construct the bubble slider, call its
// slider data's setSliderData, bind the key (setCEParameter), connect.
// GUI thread only.

#include "CCEUIControl.h"
#include "RangeMapper.h"
#include "SerializableUiImpl.h"

#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include <memory>

class CAbstractSliderData;
class QAbstractScrollArea;
class QLabel;
class QLocale;
class QSlider;
class QValidator;

class CESlider : public CCEUIControl<QWidget>, public SerializableUiImpl
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface ISerializableUiInterface SerializableUiImpl ICEUIControlInterface)
public:
    explicit CESlider(QWidget *parent = nullptr);
    ~CESlider() override;

    // Takes the mapper (a null one only connects the inner slider). Called by
    // TSliderData::setSliderData; a later call re-initialises the slider.
    void initialize(CAbstractSliderData *data, const QString &label, int singleStep,
                    std::unique_ptr<CAbstractRangeMapper> mapper);

    // The engine value of the current position; invalid without a mapper.
    QVariant value() const;
    void resetToDefault() override;

    // False: the bubble shows and edits raw positions.
    void setBubbleShowsValue(bool showsValue);
    bool bubbleShowsValue() const;
    // The area a wheel over an unclicked slider scrolls; held weakly.
    void setScrollArea(QAbstractScrollArea *area);

    QSlider *innerSlider() const;
    QLabel *label() const;
    // Null before initialize.
    const CAbstractRangeMapper *rangeMapper() const;

    // The bubble's text of a position: the engine value (one decimal for
    // doubles) or, with setBubbleShowsValue(false), the position.
    QString valueText(int position, const QLocale &locale) const;
    // The position of a typed text (0 when it does not parse).
    int textToPosition(const QString &text, const QLocale &locale) const;
    // A validator of what the bubble's editor accepts, owned by the slider.
    QValidator *createBubbleValidator();
    // Reports a finished user edit (the bubble's Return) like a finished drag.
    void notifyValueChangedManually();

    QByteArray serializeOwnState() override;
    void deserializeOwnState(const QByteArray &state, bool flag, const QString &text) override;
    QWidget *widget() override { return this; }
    const QWidget *widget() const override { return this; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    void setVisualValue(int nVisualVal, bool emitSignals = true);
    void setValue(const QVariant &v, bool emitSignals);
    // Emits parameterChanged with the current value, moving nothing.
    void actualizeValue();

signals:
    void valueChangedManually(CCEDualString engineParameter, QString id);
    void parameterChanged(CCEDualString parameter, int val);
    void parameterChanged(CCEDualString parameter, double val);

protected:
    // Called by the subclass once the inner slider exists.
    void setInnerSlider(QSlider *slider);
    void setupLayout(bool wideLabel, int labelRightMargin);
    // An engine value (isEngineValue) or a position; moves only to a different
    // position inside the range.
    void setValueImpl(const QVariant &v, bool isEngineValue, bool emitSignals);

private slots:
    void onSliderChanged(int nVisualValue);

private:
    bool handleInnerSliderEvent(QEvent *event);
    bool handleLabelEvent(QEvent *event);
    void handleWheel(int delta, Qt::Orientation orientation);

    class Private;
    std::unique_ptr<Private> d;
};
