#pragma once

#include "utilsDll_global.h"

#include <QtWidgets/QProxyStyle>

#include <memory>

namespace ORVANE_NAMESPACE {

// The program's widget style: Qt's "Windows" style with no focus rectangles,
// no menu check marks, a few fixed style hints and buttons that can be kept
// from shifting their label when pressed. The looks come from the style
// sheets laid over it. GUI thread only.
class UTILSDLL_EXPORT CustomOrvaneAppStyle : public QProxyStyle
{
    Q_OBJECT
public:
    CustomOrvaneAppStyle();
    ~CustomOrvaneAppStyle() override;

    // Keeps (disable = true) or gives back (false) the press shift of a
    // button, registered under its current object name. The registry follows
    // renames and forgets destroyed buttons. A widget carrying the dynamic
    // property "disableButtonShiftProperty" gets no shift either.
    void disableButtonShift(const QWidget *button, bool disable);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap standardPixmap, const QStyleOption *option = nullptr,
                           const QWidget *widget = nullptr) const override;

private slots:
    void onNonShiftedButtonDestroy(QObject *object);
    void onNonShiftedButtonObjectNameChanged(const QString &newName);

private:
    class pimpl;
    std::unique_ptr<pimpl> d;
};

} // namespace ORVANE_NAMESPACE
