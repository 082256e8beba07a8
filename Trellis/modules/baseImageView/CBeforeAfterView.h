#pragma once
// An image view on the result scene that shows the initial image in its
// place while the middle button is held (or while the window's before/after
// switcher asks), keeping the same image point under the mouse, and returns
// to its own scene, zoom and scroll position afterwards.
#include "CBaseGraphicsView.h"

#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QSizeF>

class ICorrectionModuleHost;

class CBeforeAfterView : public CBaseGraphicsView
{
    Q_OBJECT
public:
    explicit CBeforeAfterView(QWidget *parent = nullptr);

    // The initial scene, shown in place of the own one.
    void setOtherScene(CBaseGraphicsScene *scene) { m_otherScene = scene; }
    CBaseGraphicsScene *otherScene() const { return m_otherScene; }
    void setCorrectionModuleHost(ICorrectionModuleHost *host) { m_host = host; }
    // Set and cleared by the window's before/after switcher around its calls.
    void setSwitcherFlag(bool set) { m_switcherFlag = set; }
    bool switcherFlag() const { return m_switcherFlag; }
    bool isShowingOtherScene() const { return m_ownScene != nullptr; }

    // Shows the other scene with viewPos as the point of interest; true when it switched.
    bool switchToOtherScene(const QPoint &viewPos);
    // Returns to the own scene; true when it switched back.
    bool switchToThisScene();

signals:
    void switchedToOtherScene();
    void switchedToThisScene();

protected slots:
    void onVisibleRectChanged(bool isDelayedRender) override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Clears the switching flag and asks for the shown scene's visible region.
    void requestVisibleRegionNow();

    // Guarded: a scene the window deletes is never switched to.
    QPointer<CBaseGraphicsScene> m_ownScene;
    QPointer<CBaseGraphicsScene> m_otherScene;
    bool m_switching = false;
    bool m_switcherFlag = false;
    int m_savedVertical = 0;
    int m_savedHorizontal = 0;
    ICorrectionModuleHost *m_host = nullptr;
    QPointF m_beforeMousePoint;
    QPointF m_afterMousePoint;
    QSizeF m_offset;
    bool m_wasFit = false;
};
