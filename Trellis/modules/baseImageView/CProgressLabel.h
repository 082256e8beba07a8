#pragma once
#include "CPopupLabel.h"

// "Processing" with a three-frame animation, shown while the engine works.
// Shown 300 ms after showProgress(true) and hidden 200 ms after
// hideProgress(true); each cancels the other's pending call, so short bursts
// never flash it.
class CProgressLabel : public CPopupLabel
{
    Q_OBJECT
public:
    // Delays of the asynchronous show and hide, and the animation's frame time.
    static constexpr int kShowDelayMs = 300;
    static constexpr int kHideDelayMs = 200;
    static constexpr int kFrameMs = 200;

    CProgressLabel(QWidget *watched, QWidget *parent);

    int currentFrame() const { return m_currentFrame; }
    int frameCount() const { return m_frames.size(); }

public slots:
    void showProgress(bool bAsync);
    void hideProgress(bool bAsync = true);

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void showNextAnimationFrame();

private:
    void retranslate();

    QList<QPixmap> m_frames;
    int m_currentFrame = -1;
    QLabel *m_animationLabel = nullptr;
};
