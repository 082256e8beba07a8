#pragma once
// The thin progress bar of the saving status strip: the style's groove and,
// over it, a rounded fill of diagonal blue-grey stripes that move by one
// pixel every 30 ms while the bar animates, whatever its value.

#include <QtCore/QVarLengthArray>
#include <QtGui/QBrush>
#include <QtWidgets/QProgressBar>

class AnimatedProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit AnimatedProgressBar(QWidget *parent = nullptr);
    ~AnimatedProgressBar() override;

    int frameIndex() const { return m_frameIndex; }
    int frameCount() const { return m_frames.size(); }
    bool isAnimationRunning() const { return m_running; }

public slots:
    void startAnimation();
    void stopAnimation();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void repaintRequest();

private:
    bool framesAreSound() const;

    int m_stripeWidth = 4;
    int m_frameIndex = 0;
    bool m_running = true;
    QVarLengthArray<QBrush, 16> m_frames;
};
