#include "PositionController.h"

#include <IViewInterface.h>

CPositionController::CPositionController() = default;

CPositionController::~CPositionController() = default;

CPositionController *CPositionController::instance()
{
    static CPositionController controller;
    return &controller;
}

void CPositionController::setRelativeCenter(IViewInterface *view, const QPointF &ratios)
{
    if (!view)
        return;
    if (!m_relativeCenters.contains(view)) {
        // The view is only a key here: it is not dereferenced once destroyed.
        connect(view, &QObject::destroyed, this, [this, view] { m_relativeCenters.remove(view); });
    }
    m_relativeCenters.insert(view, ratios);
}

void CPositionController::onUpdateViewPosition()
{
    // A copy: a view that reacts by asking for new positions must not
    // invalidate this walk.
    const QMap<IViewInterface *, QPointF> centres = m_relativeCenters;
    for (auto it = centres.cbegin(); it != centres.cend(); ++it) {
        if (m_relativeCenters.contains(it.key()))
            it.key()->setScrollRatios(it.value().x(), it.value().y());
    }
}
