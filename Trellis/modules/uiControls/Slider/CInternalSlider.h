#pragma once

// The inner slider of the bubble sliders: a horizontal slider that paints a
// flat groove, a zero mark and a value bar, and shows a value bubble over its
// handle while it is hovered, pressed or focused. Clicking the bubble's
// number opens an inline editor; Return applies the typed value.
//
// Every inner slider is an application-wide event filter from construction
// (to hide its bubble on a press elsewhere and keep it on the handle while
// the settings column scrolls), so its filter only compares types, flags and
// positions. GUI thread only.

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtWidgets/QSlider>

class CBubbleWidget;
class CESlider;

class SliderWithHandleFunction : public QSlider
{
public:
    using QSlider::QSlider;
    // The style's handle rectangle for the current state, in slider coordinates.
    QRect handleRect() const;
};

class CInternalSlider : public SliderWithHandleFunction
{
    Q_OBJECT
public:
    enum BubbleMode { DimText = 0, BrightText = 1, ColorSwatch = 2 };

    // A horizontal slider, child of owner, showing the owner's state.
    explicit CInternalSlider(CESlider *owner);
    ~CInternalSlider() override;

    // The widget the bubble and its editor are created in; set it before the
    // bubble is first shown.
    void setBubbleHost(QWidget *host) { m_bubbleHost = host; }
    QWidget *bubbleHost() const { return m_bubbleHost; }
    // A BubbleMode; read when the bubble is created.
    void setBubbleMode(int mode) { m_bubbleMode = mode; }
    int bubbleMode() const { return m_bubbleMode; }

    // Pinned: always shown once shown. Disabled: never shown again.
    void setBubblePinned(bool pinned);
    void setBubbleDisabled() { m_bubbleDisabled = true; }
    bool isBubblePinned() const { return m_bubblePinned; }
    bool isBubbleDisabled() const { return m_bubbleDisabled; }
    bool isActivated() const { return m_activated; }

    CESlider *owner() const { return m_owner; }
    // Null until first shown.
    QWidget *bubble() const;

    void showBubble();
    void placeBubble();
    void updateBubbleText();
    // Hides the bubble unless it is pinned or being edited.
    void hideBubbleIfIdle();

    // The painted geometry, in slider coordinates; both-ends-inclusive columns.
    struct Geometry
    {
        int grooveLeft, grooveRight, grooveTop;
        bool hasZeroMark;
        int zeroX;
        bool hasBar;
        int barLeft, barRight; // barRight < barLeft: no bar
    };
    static Geometry paintGeometry(int width, int height, int minimum, int maximum, int value);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void sliderChange(SliderChange change) override;

private slots:
    void updateBubbleValueFromEdit(const QString &text);

private:
    bool pressHandle(QEvent *event);
    void createBubble();
    bool cursorOverBubble() const;
    void dropStaleHoverBubble();

    CESlider *m_owner;
    QPointer<QWidget> m_bubbleHost;
    QPointer<CBubbleWidget> m_bubble;
    int m_bubbleMode = DimText;
    bool m_activated = false;
    bool m_bubblePinned = false;
    bool m_bubbleDisabled = false;
};
