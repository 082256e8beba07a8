/*
 * Wraps Qt's "Windows" style and overrides selected drawing, metrics, hints and one standard
 * pixmap, passing the rest to the base. Buttons can be exempted from the shift a pressed button's
 * contents make: disableButtonShift enters the button's object name in a registry, and pixelMetric
 * looks names up there. Signals from a registered button keep the registry in step when it is
 * renamed or destroyed.
 */
#include "CustomOrvaneAppStyle.h"

#include "Log.h"

#include <QtCore/QHash>
#include <QtGui/QPixmap>
#include <QtGui/QRegion>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTreeView>

namespace ORVANE_NAMESPACE {

namespace {

const char kDisableShiftProperty[] = "disableButtonShiftProperty";

// Two grey chevrons pointing right: the tool bar's extension button.
const char *const newPixmapForToolbarExt[] = {
    "8 5 3 1",
    "  c None",
    ". c #808080",
    "+ c none",
    "..++..++",
    "+..++..+",
    "++..++..",
    "+..++..+",
    "..++..++",
};

} // namespace

// The registry is keyed by object name, and pixelMetric asks by name alone, so a widget sharing a
// registered name is exempted too.
class CustomOrvaneAppStyle::pimpl
{
public:
    pimpl() : extensionPixmap(newPixmapForToolbarExt) {}

    // Returns true only when the registry changed. The caller connects or disconnects on that
    // result, so registering a button twice does not double its connections.
    bool disableButtonShift(const QObject *object, bool disable)
    {
        if (!object)
            return false;
        const QString name = object->objectName();
        auto it = registry.find(name);
        if (disable) {
            if (it != registry.end())
                return false;
            registry.insert(name, object);
            return true;
        }
        if (it == registry.end())
            return false;
        ASSERT_X(it.value() == object, QStringLiteral("another button is registered as %1").arg(name));
        registry.erase(it);
        return true;
    }

    QPixmap extensionPixmap;
    QHash<QString, const QObject *> registry;   // not owned
};

CustomOrvaneAppStyle::CustomOrvaneAppStyle()
    : QProxyStyle(static_cast<QStyle *>(nullptr))
    , d(std::make_unique<pimpl>())
{
    // Replaces the platform's default base style; the proxy takes ownership of the created one.
    setBaseStyle(QStyleFactory::create(QStringLiteral("Windows")));
}

CustomOrvaneAppStyle::~CustomOrvaneAppStyle() = default;

void CustomOrvaneAppStyle::disableButtonShift(const QWidget *button, bool disable)
{
    if (!button)
        return;
    ASSERT_X(!button->objectName().isEmpty(), QStringLiteral("a button without object name"));
    if (!d->disableButtonShift(button, disable))
        return;
    if (disable) {
        connect(button, &QObject::destroyed, this, &CustomOrvaneAppStyle::onNonShiftedButtonDestroy);
        connect(button, &QObject::objectNameChanged, this,
                &CustomOrvaneAppStyle::onNonShiftedButtonObjectNameChanged);
    } else {
        // Drops both connections made above at once, since no signal or slot is named.
        disconnect(button, nullptr, this, nullptr);
    }
}

// Takes a QObject because destroyed is emitted from the QObject destructor, when the widget part
// is already gone. The object name can still be read then, and the registry needs it.
void CustomOrvaneAppStyle::onNonShiftedButtonDestroy(QObject *object)
{
    d->disableButtonShift(object, false);
}

// Depends on sender(), so it does its work only when invoked by the button's signal.
void CustomOrvaneAppStyle::onNonShiftedButtonObjectNameChanged(const QString &newName)
{
    auto *button = qobject_cast<QWidget *>(sender());
    if (!button)
        return;
    // The entry sits under the old name, which the button no longer knows, so it is searched for
    // by pointer.
    auto it = d->registry.begin();
    while (it != d->registry.end() && it.value() != button)
        ++it;
    ASSERT_X_RETURN(it != d->registry.end(), QStringLiteral("renamed button %1 is not registered").arg(newName));
    d->registry.erase(it);
    // The old connections must go first, because disableButtonShift connects afresh. A button
    // whose new name is empty stays unregistered.
    disconnect(button, nullptr, this, nullptr);
    if (!newName.isEmpty())
        disableButtonShift(button, true);
}

void CustomOrvaneAppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                         QPainter *painter, const QWidget *widget) const
{
    // Focus rectangles and menu check marks are suppressed for all widgets by drawing nothing.
    if (element == PE_FrameFocusRect || element == PE_IndicatorMenuCheckMark)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void CustomOrvaneAppStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                       const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
}

int CustomOrvaneAppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option,
                                      const QWidget *widget) const
{
    // The property counts by its presence, so even a value of false removes the shift. A widget
    // without an object name keeps the base style's shift, whatever its property says.
    if ((metric == PM_ButtonShiftHorizontal || metric == PM_ButtonShiftVertical) && widget
        && !widget->objectName().isEmpty()
        && (d->registry.contains(widget->objectName()) || widget->property(kDisableShiftProperty).isValid()))
        return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

int CustomOrvaneAppStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                    QStyleHintReturn *returnData) const
{
    switch (hint) {
    case SH_EtchDisabledText:
    case SH_Menu_AllowActiveAndDisabled:
        return 0;
    case SH_ProgressDialog_CenterCancelButton:
    case SH_ComboBox_ListMouseTracking:
    case SH_Menu_MouseTracking:
    case SH_MenuBar_MouseTracking:
    case SH_Slider_AbsoluteSetButtons:
        return 1;
    case SH_ToolTip_Mask:
        // The cast yields null when the caller passed no mask structure; the base style then
        // answers.
        if (auto *mask = qstyleoption_cast<QStyleHintReturnMask *>(returnData)) {
            // The full rectangle less its four corner pixels.
            const int w = option ? option->rect.width() : 0;
            const int h = option ? option->rect.height() : 0;
            // For 10 by 6 pixels, the 10 by 4 and 8 by 6 rectangles cover 40 + 48 - 32 = 56
            // pixels, the full 60 less the corners.
            QRegion region(1, 1, w - 2, h - 2);
            region += QRegion(0, 1, w, h - 2);
            region += QRegion(1, 0, w - 2, h);
            mask->region = region;
            return 1;
        }
        break;
    // Only tree views are forced to leave the empty area plain; other views get the base style's
    // answer.
    case SH_ItemView_PaintAlternatingRowColorsForEmptyArea:
        if (qobject_cast<const QTreeView *>(widget))
            return 0;
        break;
    default:
        break;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QPixmap CustomOrvaneAppStyle::standardPixmap(StandardPixmap standardPixmap, const QStyleOption *option,
                                             const QWidget *widget) const
{
    if (standardPixmap != SP_ToolBarHorizontalExtensionButton)
        return QProxyStyle::standardPixmap(standardPixmap, option, widget);
    const Qt::LayoutDirection direction = option ? option->direction : QApplication::layoutDirection();
    if (direction == Qt::RightToLeft) {
        // Flipped horizontally so that the chevrons point left. Built on the first right-to-left
        // request and reused afterwards.
        static const QPixmap rtl_toolBarHorizontalExtensionButton = QPixmap::fromImage(
            QImage(newPixmapForToolbarExt).convertToFormat(QImage::Format_ARGB32).mirrored(true, false));
        return rtl_toolBarHorizontalExtensionButton;
    }
    return d->extensionPixmap;
}

} // namespace ORVANE_NAMESPACE
