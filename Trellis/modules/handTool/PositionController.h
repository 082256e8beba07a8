#pragma once
// The position each image view should show, as a pair of scroll ratios
// (x horizontal, y vertical, each 0..1), written by the hand tool and the zoom
// controller after every pan step, centring or zoom change and applied to all
// views at once on request.
//
// A view's entry is dropped when the view is destroyed, so a late request
// (the hand tool's settle timer) never reaches a deleted view.
//
// GUI thread only.
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointF>

class IViewInterface;

class CPositionController : public QObject
{
    Q_OBJECT
public:
    // The process's controller, built on the first call (GUI thread only).
    static CPositionController *instance();
    ~CPositionController() override;

    const QMap<IViewInterface *, QPointF> &relativeCenters() const { return m_relativeCenters; }
    void setRelativeCenter(IViewInterface *view, const QPointF &ratios);

public slots:
    // Sets every view of the map to its stored ratios.
    void onUpdateViewPosition();

private:
    CPositionController();

    QMap<IViewInterface *, QPointF> m_relativeCenters;
};
