#pragma once
#include "CPopupLabel.h"

// The new zoom percentage for one second after the user zooms.
class CZoomLevelLabel : public CPopupLabel
{
    Q_OBJECT
public:
    static constexpr int kVisibleMs = 1000;

    CZoomLevelLabel(QWidget *watched, QWidget *parent);

    void updatePosition() override;
    void updateSize() override;

public slots:
    void showZoom(const QString &zoomText);
    void showZoom(int zoom);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    int m_topOffset = 18;
};
