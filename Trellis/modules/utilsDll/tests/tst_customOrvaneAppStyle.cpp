// The widget style: press shift registry, suppressed primitives, style hints,
// tool-tip mask and the tool bar extension pixmap.
#include "CustomOrvaneAppStyle.h"

#include <QtGui/QPainter>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QListView>

#include <memory>

using namespace ORVANE_NAMESPACE;

// QTest calls init() and cleanup() around every test function and every data row, so each starts
// with a newly built style. The tests ask that style directly and do not install it on the
// application, so the widgets created here serve only as arguments.
class TestCustomOrvaneAppStyle : public QObject
{
    Q_OBJECT
    std::unique_ptr<CustomOrvaneAppStyle> style;
    // Horizontal button shift of the base style, read past the override in init(). It has to be
    // nonzero, since shifts() could otherwise be false for reasons unrelated to the registry.
    int baseShift = 0;

    // True if the style still moves a pressed button's contents in either direction, so a
    // suppressed shift needs both metrics to be 0. A null widget asks for the answer given when no
    // button is known.
    bool shifts(const QWidget *widget) const
    {
        return style->pixelMetric(QStyle::PM_ButtonShiftHorizontal, nullptr, widget) != 0
               || style->pixelMetric(QStyle::PM_ButtonShiftVertical, nullptr, widget) != 0;
    }

private slots:
    void init()
    {
        style = std::make_unique<CustomOrvaneAppStyle>();
        baseShift = style->baseStyle()->pixelMetric(QStyle::PM_ButtonShiftHorizontal);
    }
    void cleanup() { style.reset(); }

    void baseIsTheWindowsStyle()
    {
        QVERIFY(style->baseStyle());
        QCOMPARE(style->baseStyle()->objectName().toLower(), QStringLiteral("windows"));
        QVERIFY(baseShift != 0);   // otherwise the shift tests below prove nothing
    }

    void registeredButtonDoesNotShift()
    {
        QPushButton registered, other;
        registered.setObjectName("applyButton");
        other.setObjectName("otherButton");
        // The name is set before registering because entries are looked up by object name. The
        // second button and the null widget show that an entry affects neither other names nor
        // calls without a widget.
        style->disableButtonShift(&registered, true);
        QVERIFY(!shifts(&registered));
        QVERIFY(shifts(&other));
        QVERIFY(shifts(nullptr));
        style->disableButtonShift(&registered, false);
        QVERIFY(shifts(&registered));
    }

    void propertyDisablesShiftWhenNamed()
    {
        QPushButton button;
        button.setProperty("disableButtonShiftProperty", false);   // presence counts, not the value
        QVERIFY(shifts(&button));                                   // no name: base shift
        button.setObjectName("named");
        QVERIFY(!shifts(&button));
    }

    void registryFollowsRenamesAndDestruction()
    {
        auto button = std::make_unique<QPushButton>();
        button->setObjectName("first");
        style->disableButtonShift(button.get(), true);
        style->disableButtonShift(button.get(), true);   // a second registration connects nothing more

        QPushButton sameName;
        sameName.setObjectName("first");
        QVERIFY(!shifts(&sameName));   // the registry is keyed by name

        // Renaming a registered button moves its entry: "first" is released, so sameName shifts
        // again, and "second" takes its place without another disableButtonShift() call.
        button->setObjectName("second");
        QVERIFY(shifts(&sameName));
        QVERIFY(!shifts(button.get()));

        button->setObjectName(QString());
        // Putting the old name back does not bring the entry back; the button must be registered
        // again, as the next call does.
        button->setObjectName("second");
        QVERIFY(shifts(button.get()));   // an empty name dropped the entry

        style->disableButtonShift(button.get(), true);
        button.reset();
        QPushButton later;
        later.setObjectName("second");
        QVERIFY(shifts(&later));   // destroyed buttons leave the registry
    }

    void focusRectAndMenuCheckMarkAreNotDrawn_data()
    {
        QTest::addColumn<int>("element");
        QTest::newRow("focus rect") << int(QStyle::PE_FrameFocusRect);
        QTest::newRow("menu check mark") << int(QStyle::PE_IndicatorMenuCheckMark);
    }
    void focusRectAndMenuCheckMarkAreNotDrawn()
    {
        QFETCH(int, element);
        QImage image(40, 40, QImage::Format_ARGB32);
        image.fill(Qt::white);
        // The copy shares its pixels with image until the painter writes, at which point image
        // detaches and this one stays white.
        const QImage before = image;
        QPainter painter(&image);
        QStyleOptionFocusRect option;
        option.rect = QRect(2, 2, 30, 30);
        option.state = QStyle::State_On | QStyle::State_Enabled;
        style->drawPrimitive(static_cast<QStyle::PrimitiveElement>(element), &option, &painter);
        painter.end();
        QCOMPARE(image, before);
    }

    void styleHints_data()
    {
        QTest::addColumn<int>("hint");
        QTest::addColumn<int>("answer");
        QTest::newRow("etch") << int(QStyle::SH_EtchDisabledText) << 0;
        QTest::newRow("active and disabled") << int(QStyle::SH_Menu_AllowActiveAndDisabled) << 0;
        QTest::newRow("centre cancel") << int(QStyle::SH_ProgressDialog_CenterCancelButton) << 1;
        QTest::newRow("combo tracking") << int(QStyle::SH_ComboBox_ListMouseTracking) << 1;
        QTest::newRow("menu tracking") << int(QStyle::SH_Menu_MouseTracking) << 1;
        QTest::newRow("menu bar tracking") << int(QStyle::SH_MenuBar_MouseTracking) << 1;
        QTest::newRow("slider jumps") << int(QStyle::SH_Slider_AbsoluteSetButtons) << 1;
    }
    void styleHints()
    {
        QFETCH(int, hint);
        QFETCH(int, answer);
        QCOMPARE(style->styleHint(static_cast<QStyle::StyleHint>(hint)), answer);
    }

    void treeViewsPaintNoAlternatingRowsInEmptyArea()
    {
        QTreeView tree;
        QListView list;
        const auto hint = QStyle::SH_ItemView_PaintAlternatingRowColorsForEmptyArea;
        QCOMPARE(style->styleHint(hint, nullptr, &tree), 0);
        QCOMPARE(style->styleHint(hint, nullptr, &list), style->baseStyle()->styleHint(hint, nullptr, &list));
    }

    void toolTipMaskCutsTheCorners()
    {
        QStyleOption option;
        // The offset (5, 7) shows that the mask is expected in the tip's own coordinates: its
        // first pixel is (0, 0) and its last (99, 19), not (5, 7) and (104, 26).
        option.rect = QRect(5, 7, 100, 20);
        QStyleHintReturnMask mask;
        QCOMPARE(style->styleHint(QStyle::SH_ToolTip_Mask, &option, nullptr, &mask), 1);
        int pixels = 0;
        // The rectangles of a QRegion do not overlap, so their areas add up to the pixel count:
        // 100 * 20 = 2000, less one pixel at each of the four corners.
        for (const QRect &r : mask.region)
            pixels += r.width() * r.height();
        QCOMPARE(pixels, 2000 - 4);
        QVERIFY(!mask.region.contains(QPoint(0, 0)));
        QVERIFY(!mask.region.contains(QPoint(99, 19)));
        QVERIFY(mask.region.contains(QPoint(0, 1)));
    }

    void extensionButtonPointsWithTheLayout()
    {
        QStyleOption option;
        option.direction = Qt::LeftToRight;
        const QImage ltr = style->standardPixmap(QStyle::SP_ToolBarHorizontalExtensionButton, &option).toImage();
        option.direction = Qt::RightToLeft;
        const QImage rtl = style->standardPixmap(QStyle::SP_ToolBarHorizontalExtensionButton, &option).toImage();
        QCOMPARE(ltr.size(), QSize(8, 5));
        // The right-to-left image has to be the left-to-right one flipped about its vertical axis.
        // Both are converted to one format first, as images of different formats do not compare
        // equal.
        QCOMPARE(rtl.convertToFormat(QImage::Format_ARGB32),
                 ltr.convertToFormat(QImage::Format_ARGB32).mirrored(true, false));
        // The top row "..++..++": grey at 0 and 1, transparent at 2.
        QCOMPARE(ltr.pixelColor(0, 0), QColor("#808080"));
        QCOMPARE(ltr.pixelColor(2, 0).alpha(), 0);
    }
};

QTEST_MAIN(TestCustomOrvaneAppStyle)
#include "tst_customOrvaneAppStyle.moc"
