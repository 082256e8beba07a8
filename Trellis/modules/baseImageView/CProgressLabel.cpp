/*
 * Shows a "Processing" text beside a cycling picture, with CDelayedCall running the delayed show,
 * the delayed hide and the frame changes by slot name. The frame call is scheduled when the label
 * is shown and discarded when it is hidden, so the animation depends on visibility and not on how
 * the label was shown.
 */
#include "CProgressLabel.h"

#include "DelayedCall.h"
#include "Log.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>

CProgressLabel::CProgressLabel(QWidget *watched, QWidget *parent) : CPopupLabel(watched, parent)
{
    for (int i = 1; i <= 3; ++i) {
        const QPixmap frame(QStringLiteral(":/icons/processing/processing%1.png").arg(i));
        ASSERT(!frame.isNull());
        if (!frame.isNull())
            m_frames.append(frame);
    }
    // Without a loaded frame there is no animation label and m_currentFrame stays -1; the later
    // methods test the pointer for this.
    if (!m_frames.isEmpty()) {
        m_currentFrame = 0;
        m_animationLabel = new QLabel(this);
        m_animationLabel->setObjectName(QStringLiteral("AnimatedLabel"));
        m_animationLabel->setPixmap(m_frames.first());
        layout()->addWidget(m_animationLabel);
    }
    retranslate();
}

void CProgressLabel::retranslate()
{
    textLabel()->setText(tr("Processing"));
    updateSize();
}

void CProgressLabel::showProgress(bool bAsync)
{
    CDelayedCall::discard(this, "hide");
    if (!bAsync) {
        show();
        // Lets the label paint before the caller goes on, but other pending events run here too,
        // so callers must allow for re-entry.
        QCoreApplication::processEvents();
        return;
    }
    updatePosition();
    CDelayedCall::invoke(kShowDelayMs, this, "show", true);
}

void CProgressLabel::hideProgress(bool bAsync)
{
    CDelayedCall::discard(this, "show");
    if (!bAsync) {
        hide();
        QCoreApplication::processEvents();
        return;
    }
    CDelayedCall::invoke(kHideDelayMs, this, "hide", true);
}

void CProgressLabel::showNextAnimationFrame()
{
    if (!m_animationLabel || m_frames.size() < 2)
        return;
    // Wraps around: three frames run 0, 1, 2, 0.
    m_currentFrame = (m_currentFrame + 1) % m_frames.size();
    m_animationLabel->setPixmap(m_frames.at(m_currentFrame));
}

void CProgressLabel::changeEvent(QEvent *event)
{
    CPopupLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void CProgressLabel::showEvent(QShowEvent *event)
{
    CPopupLabel::showEvent(event);
    if (m_animationLabel)
        CDelayedCall::invoke(kFrameMs, this, "showNextAnimationFrame", false);
}

void CProgressLabel::hideEvent(QHideEvent *event)
{
    CPopupLabel::hideEvent(event);
    if (m_animationLabel)
        CDelayedCall::discard(this, "showNextAnimationFrame");
}
