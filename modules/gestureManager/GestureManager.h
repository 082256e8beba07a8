#pragma once
// Trackpad gestures over the image views, reported as signals: two-finger
// panning, pinching, the progress of a horizontal swipe and finished swipes.
//
// The manager is an application-wide event filter. While enabled it consumes
// the application's touch events and the system's phased scroll events made
// without Control; the latter are turned into an emulated two-finger touch
// gesture, so that one recogniser serves both sources. Movements are summed
// and emitted at most once per 50 ms tick.
//
// On Linux, X11 touchpads deliver no touch events, and their scrolling comes as
// plain wheel events (not synthesized, no scroll phase) that pass this filter
// unchanged: the view pans for a wheel event with a pixel delta and no
// Control, and applies its zoom rule to every other wheel event.
//
// GUI thread only.
#include <QtCore/QObject>

#include <memory>

class QTouchEvent;
class QWidget;

class CGestureManager : public QObject
{
    Q_OBJECT
public:
    // Installs itself as an event filter on the application object.
    CGestureManager();
    ~CGestureManager() override;

    // Gestures are accepted while the pointer is over a registered widget.
    // The widget is not owned; a destroyed widget is simply skipped.
    void registerWidget(QWidget *widget);
    // Disabling ends a running gesture; while disabled every event passes.
    void setEnabled(bool enabled);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Called by name through CDelayedCall one second after a gesture ended.
    Q_INVOKABLE void resetGestureInProgressTimer();

signals:
    // The fingers moved towards increasing x.
    void swipeToLeft();
    // The fingers moved towards decreasing x.
    void swipeToRight();
    void panBy(int dx, int dy);
    // Mean normalised horizontal displacement of the two fingers; 0.0 when a
    // gesture ends without being a swipe.
    void potentialSwipe(double dx);
    // Change of the finger distance in pixels, positive when they move apart.
    void pinchBy(double factor);

private slots:
    void onGestureDeltaTimer();

private:
    bool handleTouchEvent(QTouchEvent *event);
    void restartGestureInProgressTimer();
    void startGestureDeltaTimer();
    bool isCursorOverRegisteredWidget() const;

    class Private;
    std::unique_ptr<Private> d;
};
