/*
 * Shows a zoom percentage near the top of the target and schedules its own hiding, using a fixed
 * size instead of one fitted to the text.
 */
#include "CZoomLevelLabel.h"

#include "DelayedCall.h"
#include "Log.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>

CZoomLevelLabel::CZoomLevelLabel(QWidget *watched, QWidget *parent) : CPopupLabel(watched, parent)
{
    textLabel()->setAlignment(Qt::AlignCenter);
    layout()->setContentsMargins(0, 0, 0, 0);
    hide();
}

void CZoomLevelLabel::showZoom(const QString &zoomText)
{
    if (zoomText.isEmpty())
        return;
    textLabel()->setText(QStringLiteral("%1 %").arg(zoomText));
    // Sized before showing, because showEvent places the label from its width.
    updateSize();
    show();
    CDelayedCall::invoke(kVisibleMs, this, "hide", true);
}

void CZoomLevelLabel::showZoom(int zoom)
{
    ASSERT(zoom >= 0);
    // A negative zoom is shown as 0.
    showZoom(QString::number(qMax(zoom, 0)));
}

void CZoomLevelLabel::updatePosition()
{
    QWidget *target = targetWidget();
    if (!target)
        return;
    const QPoint origin = targetOrigin();
    move(origin.x() + (target->width() - width()) / 2, origin.y() + m_topOffset);
}

void CZoomLevelLabel::updateSize()
{
    setFixedSize(100, 41);
}

void CZoomLevelLabel::hideEvent(QHideEvent *event)
{
    // However the label was hidden, a leftover delayed call must not close it early when it is
    // next shown.
    CDelayedCall::discard(this, "hide");
    CPopupLabel::hideEvent(event);
}
