// The balloon menu (paddings, arrow, placement beside its anchor, items that
// keep it open), its button (size hints, icon files, opening and closing) and
// the flat scroll bar's handle colours.
#include "BalloonMenu.h"
#include "BalloonMenuButton.h"
#include "ControlsTestSupport.h"
#include "CustomScrollBar.h"

#include <QtGui/QScreen>
#include <QtTest/QtTest>
#include <QtWidgets/QHBoxLayout>

// Needed for QMargins to serve as the type of a test data column.
Q_DECLARE_METATYPE(QMargins)

namespace {

// Takes the sides in style sheet order: top, right, bottom, left. QMargins starts with left, so
// QMargins(4, 0, 6, 0) shows up here as right 6 and left 4.
QString paddingSheet(int top, int right, int bottom, int left)
{
    return QStringLiteral("QMenu { padding: %1px %2px %3px %4px; border: none; }")
        .arg(top)
        .arg(right)
        .arg(bottom)
        .arg(left);
}

void addItems(QMenu *menu, int count = 3)
{
    for (int i = 0; i < count; ++i)
        menu->addAction(QStringLiteral("Sort by item %1").arg(i + 1));
}

// A one-colour 21 x 21 icon, the same size that the size hint test sets on its button.
QIcon solidIcon(QColor colour)
{
    QPixmap pixmap(21, 21);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// A checkable button with three sort orders in a shown window.
struct ButtonWindow
{
    // Shows a button near the top of its window, with free space beneath for the menu. The three
    // actions belong to the button; they appear in the menu that it creates when clicked.
    explicit ButtonWindow(const QString &name = QString())
    {
        window.setGeometry(300, 200, 500, 300);
        button = new CBalloonMenuButton(&window, QStringLiteral("Sort"));
        button->setObjectName(name);
        button->setGeometry(100, 20, 80, 24);
        button->setCheckable(true);
        for (int i = 0; i < 3; ++i)
            button->addAction(new QAction(QStringLiteral("Order %1").arg(i), button));
        window.show();
        QTest::qWaitForWindowExposed(&window);
    }

    QWidget window;
    CBalloonMenuButton *button = nullptr;
};

} // namespace

class TestBalloonMenu : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all tests. The looks are needed for fonts and colours, and QMenu pointers
    // have to be registered for a signal spy to record them.
    void initTestCase()
    {
        ControlsTest::loadLooks();
        qRegisterMetaType<QMenu *>();
    }

    // An up arrow adds its depth of 9 to the top. Half the radius acts as a minimum for top and
    // bottom: radius 10 gives 5, so the padding of 7 stands (7 + 9 = 16), while radius 20 gives 10
    // (10 + 9 = 19). Radius 5 gives 2.5, rounded up to 3. Left and right do not depend on the
    // radius.
    void paddingStyleSheet_data()
    {
        QTest::addColumn<QMargins>("paddings");
        QTest::addColumn<int>("radius");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("initial") << QMargins(0, 7, 0, 7) << 0 << paddingSheet(16, 0, 7, 0);
        QTest::newRow("radius 10") << QMargins(0, 7, 0, 7) << 10 << paddingSheet(16, 0, 7, 0);
        QTest::newRow("radius 20") << QMargins(0, 7, 0, 7) << 20 << paddingSheet(19, 0, 10, 0);
        QTest::newRow("radius 5 rounds up") << QMargins(0, 0, 0, 0) << 5 << paddingSheet(12, 0, 3, 0);
        QTest::newRow("sides") << QMargins(4, 0, 6, 0) << 0 << paddingSheet(9, 6, 0, 4);
    }
    void paddingStyleSheet()
    {
        QFETCH(QMargins, paddings);
        QFETCH(int, radius);
        QFETCH(QString, sheet);
        CBalloonMenu menu;
        menu.setPaddings(paddings);
        menu.setBorderRadius(radius);
        QCOMPARE(menu.styleSheet(), sheet);
    }

    // With a left arrow the depth of 9 moves from the top to the left padding. With a down arrow
    // the sheet holds no depth at all, though arrowDepthCountedOnce still expects the menu to be
    // as large as with an up arrow.
    void arrowSideEntersPadding()
    {
        CBalloonMenu menu;
        menu.setArrowType(Qt::LeftArrow);
        QCOMPARE(menu.styleSheet(), paddingSheet(7, 0, 7, 9));
        menu.setArrowType(Qt::DownArrow);
        QCOMPARE(menu.styleSheet(), paddingSheet(7, 0, 7, 0));
    }

    // A setter treats bad input in one of two ways. An arrow size with a zero side and NoArrow
    // leave the previous value in place, while a negative position becomes -1, meaning centred,
    // and a negative radius becomes 0.
    void settersIgnoreInvalidValues()
    {
        CBalloonMenu menu;
        menu.setArrowSize(QSize(0, 9));
        QCOMPARE(menu.arrowSize(), QSize(17, 9));
        menu.setArrowType(Qt::NoArrow);
        QCOMPARE(menu.arrowType(), Qt::UpArrow);
        // A valid position goes in first, so the reset to -1 can be told apart from a call that
        // did nothing.
        menu.setArrowPos(12);
        menu.setArrowPos(-5);
        QCOMPARE(menu.arrowPos(), -1);
        menu.setBorderRadius(4);
        menu.setBorderRadius(-3);
        QCOMPARE(menu.borderRadius(), 0);
        // The same values have to be reachable as Qt properties, which is how a style sheet sets
        // them.
        QCOMPARE(menu.property("arrowSize").toSize(), QSize(17, 9));
        QVERIFY(menu.setProperty("borderRadius", 6));
        QCOMPARE(menu.borderRadius(), 6);
    }

    // The position is where the arrow's middle lies along its side, with -1 for the centre: 200 /
    // 2 - 8.5 = 91.5. On the left and right sides the arrow's width and depth change places. A
    // position of 500 is cut to the side's length, 200 - 8.5 = 191.5, while 0 leaves half of the
    // arrow outside the menu at -8.5.
    void arrowRect_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("position");
        QTest::addColumn<QRectF>("expected");
        // The menu is 200 x 100; the arrow 17 wide and 9 deep.
        QTest::newRow("up, centred") << int(Qt::UpArrow) << -1 << QRectF(91.5, 0, 17, 9);
        QTest::newRow("down, centred") << int(Qt::DownArrow) << -1 << QRectF(91.5, 91, 17, 9);
        QTest::newRow("left, centred") << int(Qt::LeftArrow) << -1 << QRectF(0, 41.5, 9, 17);
        QTest::newRow("right, centred") << int(Qt::RightArrow) << -1 << QRectF(191, 41.5, 9, 17);
        QTest::newRow("beyond the edge") << int(Qt::UpArrow) << 500 << QRectF(191.5, 0, 17, 9);
        QTest::newRow("at 0") << int(Qt::UpArrow) << 0 << QRectF(-8.5, 0, 17, 9);
        QTest::newRow("at 30") << int(Qt::LeftArrow) << 30 << QRectF(0, 21.5, 9, 17);
    }
    void arrowRect()
    {
        QFETCH(int, type);
        QFETCH(int, position);
        QFETCH(QRectF, expected);
        CBalloonMenu menu;
        menu.resize(200, 100);
        menu.setArrowType(Qt::ArrowType(type));
        menu.setArrowPos(position);
        QCOMPARE(menu.arrowRect(), expected);
    }

    // Opposite arrow sides have to give the same size hint. If the depth entered through both the
    // padding and the hint, or through neither, one side would differ from the other by 9 pixels.
    void arrowDepthCountedOnce()
    {
        CBalloonMenu menu;
        addItems(&menu);
        const QSize up = menu.sizeHint();
        menu.setArrowType(Qt::DownArrow);
        QCOMPARE(menu.sizeHint(), up);
        menu.setArrowType(Qt::RightArrow);
        const QSize right = menu.sizeHint();
        menu.setArrowType(Qt::LeftArrow);
        QCOMPARE(menu.sizeHint(), right);
    }

    // Each anchor but the first lies close to one edge of the screen, so that a centred menu below
    // it would not fit. The rows rely on a screen barely larger than the anchors; with much more
    // room the menu would stay centred.
    void alignment_data()
    {
        QTest::addColumn<QRect>("corner");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("arrow");
        QTest::addColumn<QString>("expect"); // which edge of the menu meets the corner
        QTest::newRow("room below") << QRect(700, 100, 60, 20) << int(CBalloonMenuAligner::Center)
                                    << int(Qt::UpArrow) << "centred below";
        QTest::newRow("bottom of the screen") << QRect(700, 975, 60, 20) << int(CBalloonMenuAligner::Center)
                                              << int(Qt::DownArrow) << "centred above";
        QTest::newRow("right edge") << QRect(1560, 100, 30, 20) << int(CBalloonMenuAligner::Center)
                                    << int(Qt::UpArrow) << "end below";
        QTest::newRow("left edge") << QRect(5, 100, 30, 20) << int(CBalloonMenuAligner::Center)
                                   << int(Qt::UpArrow) << "start below";
    }
    void alignment()
    {
        QFETCH(QRect, corner);
        QFETCH(int, alignment);
        QFETCH(int, arrow);
        QFETCH(QString, expect);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Stops on a screen too small for the row, where align would treat the anchor differently.
        QVERIFY(screen.contains(corner));
        CBalloonMenu menu;
        addItems(&menu);
        // The aligner works with the menu's present size, so the menu needs its final size before
        // the call.
        menu.resize(menu.sizeHint());
        const QSize size = menu.size();
        CBalloonMenuAligner().align(corner, alignment, &menu);
        const QRect g = menu.geometry();
        QCOMPARE(g.size(), size);
        QCOMPARE(int(menu.arrowType()), arrow);
        QVERIFY(screen.contains(g));
        // QRect::bottom() is the last row inside the rectangle, so the menu starts one pixel
        // further: an anchor at y 100 with height 20 has its bottom at 119, and the menu's top is
        // 120.
        if (expect.endsWith(QStringLiteral("below")))
            QCOMPARE(g.top(), corner.bottom() + 1);
        else
            QCOMPARE(g.bottom(), corner.top() - 1);
        if (expect.startsWith(QStringLiteral("centred"))) {
            QCOMPARE(g.left(), corner.center().x() - size.width() / 2);
            QCOMPARE(menu.arrowPos(), -1);
        } else {
            // The menu lines up with the anchor's outer edge instead of its centre, so the arrow
            // can no longer sit in the middle. For the anchor at x 5 with width 30, the centre is
            // 19 and the menu starts at 5, so the arrow position is 14.
            if (expect.startsWith(QStringLiteral("end")))
                QCOMPARE(g.right(), corner.right());
            else
                QCOMPARE(g.left(), corner.left());
            // The arrow still points at the corner's centre.
            QCOMPARE(menu.arrowPos(), corner.center().x() - g.left());
        }
    }

    // For an anchor on no screen the aligner logs a warning and leaves the menu's position and
    // arrow alone. The test also fails if that warning does not appear.
    void anchorOffScreensLeavesMenu()
    {
        CBalloonMenu menu;
        addItems(&menu);
        menu.setGeometry(QRect(QPoint(40, 50), menu.sizeHint()));
        const QRect before = menu.geometry();
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral(
                                 "^CBalloonMenuAligner: corner rect QRect\\(5000,5000 10x10\\) is outside of the "
                                 "screen\\(-s\\) QRect\\(0,0 \\d+x\\d+\\)$")));
        CBalloonMenuAligner().align(QRect(5000, 5000, 10, 10), CBalloonMenuAligner::Center, &menu);
        QCOMPARE(menu.geometry(), before);
        QCOMPARE(menu.arrowType(), Qt::UpArrow);
    }

    // With hiding switched off, a click still triggers the item exactly once, but the popup stays
    // visible and has to be hidden by hand.
    void itemKeepsMenuOpenWhenAsked()
    {
        CBalloonMenu menu;
        addItems(&menu);
        QAction *disabled = menu.addAction(QStringLiteral("Disabled"));
        disabled->setEnabled(false);
        menu.setHideMenuIfActionTriggered(false);
        QSignalSpy triggered(&menu, &QMenu::triggered);
        menu.popup(QPoint(200, 200));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QAction *first = menu.actions().first();
        // Read after the popup is shown, when the items have been laid out.
        const QPoint at = menu.actionGeometry(first).center();
        // Moves onto the item before the click, so the menu has made it active by the time the
        // button goes down.
        QTest::mouseMove(&menu, at);
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(triggered.count(), 1);
        QCOMPARE(triggered.at(0).at(0).value<QAction *>(), first);
        QVERIFY(menu.isVisible());
        menu.hide();
    }

    // An item stays active when the pointer moves from it to a part of the menu that belongs to no
    // item.
    void moveOverPaddingKeepsActiveItem()
    {
        CBalloonMenu menu;
        addItems(&menu);
        menu.popup(QPoint(200, 200));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QAction *second = menu.actions().at(1);
        // QMenu takes a few motions before it believes the mouse moved.
        for (int dx = 0; dx < 8; ++dx) {
            // Shifted by one pixel each time, so that every event reports a new position.
            const QPoint onItem = menu.actionGeometry(second).center() + QPoint(dx, 0);
            QMouseEvent toItem(QEvent::MouseMove, onItem, menu.mapToGlobal(onItem), Qt::NoButton, Qt::NoButton,
                               Qt::NoModifier);
            QCoreApplication::sendEvent(&menu, &toItem);
        }
        QCOMPARE(menu.activeAction(), second);
        // The arrow's tip and the bottom padding lie outside every item.
        for (const QPoint &p : {QPoint(menu.width() / 2, 2), QPoint(menu.width() / 2, menu.height() - 2)}) {
            // Confirms that the point really misses the items; otherwise the check on the active
            // item would prove nothing.
            QVERIFY(!menu.actionAt(p));
            QMouseEvent move(QEvent::MouseMove, p, menu.mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&menu, &move);
            QCOMPARE(menu.activeAction(), second);
        }
        menu.hide();
    }

    // The default action is a hint that lasts until the keyboard is used. A checked item is framed
    // while it is the default, and after that when it is the active item or when framing of
    // checked actions is on.
    void keyClearsDefaultAction()
    {
        CBalloonMenu menu;
        addItems(&menu);
        menu.actions().at(1)->setCheckable(true);
        menu.actions().at(1)->setChecked(true);
        menu.popup(QPoint(200, 200));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // Shown with the first checked item as the default.
        QCOMPARE(menu.defaultAction(), menu.actions().at(1));
        QVERIFY(menu.isActionFramed(menu.actions().at(1)));
        QTest::keyClick(&menu, Qt::Key_Down);
        QCOMPARE(menu.defaultAction(), nullptr);
        // The Down key may have landed on this very item, in which case a frame is still right.
        QVERIFY(!menu.isActionFramed(menu.actions().at(1)) || menu.activeAction() == menu.actions().at(1));
        menu.setFrameCheckedActions(true);
        QVERIFY(menu.isActionFramed(menu.actions().at(1)));
        menu.hide();
    }

    // The fixed part of the width is 32, and a gap of 12 is added when both icon and text are
    // present. An icon of 21 without text therefore gives 21 + 0 + 32 = 53.
    void buttonSizeHint_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withIcon");
        QTest::addColumn<int>("extraWidth"); // over the icon and text sizes
        QTest::newRow("icon, no text") << "" << true << 32;
        QTest::newRow("text, no icon") << "Sort" << false << 32;
        QTest::newRow("icon and text") << "Sort" << true << 32 + 12;
    }
    void buttonSizeHint()
    {
        QFETCH(QString, text);
        QFETCH(bool, withIcon);
        QFETCH(int, extraWidth);
        CBalloonMenuButton button(nullptr, text);
        if (withIcon) {
            button.setIcon(solidIcon(Qt::white));
            button.setIconSize(QSize(21, 21));
        }
        // Applies the style sheet's font first; the text would otherwise be measured with a
        // different one than the size hint uses.
        button.ensurePolished();
        QStyleOptionButton option;
        option.initFrom(&button);
        option.features = QStyleOptionButton::Flat;
        const int frame = button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
        // Text brings the style's frame on both sides with it, but an empty text adds nothing, not
        // even the frame.
        const QSize textSize = text.isEmpty() ? QSize(0, 0)
                                              : button.fontMetrics().size(Qt::TextShowMnemonic, text)
                + QSize(2 * frame, 2 * frame);
        const QSize icon = withIcon ? QSize(21, 21) : QSize(0, 0);
        QCOMPARE(button.sizeHint(), QSize(icon.width() + textSize.width() + extraWidth,
                                          qMax(icon.height(), textSize.height())));
        QCOMPARE(button.minimumSizeHint(), button.sizeHint());
        if (withIcon && text.isEmpty())
            QCOMPARE(button.sizeHint(), QSize(53, 21));
    }

    // The eight names stand for normal, active, disabled and selected, first off and then on, so
    // a1 is the sixth. Without a normal-off file there is no icon at all. An active icon tries its
    // other state before normal, which is why a1 wins over n0. A selected icon borrows from
    // active, or from its own off state.
    void iconFileFallbacks_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("files"); // normal, active, disabled, selected; off then on
        QTest::addColumn<QString>("chosen");
        const QStringList onlyNormal{"n0", "", "", "", "", "", "", ""};
        const QStringList full{"n0", "a0", "d0", "s0", "n1", "a1", "d1", "s1"};
        QTest::newRow("own file") << int(QIcon::Active) << int(QIcon::On) << full << "a1";
        QTest::newRow("no normal-off, no icon") << int(QIcon::Active) << int(QIcon::Off)
                                                << QStringList{"", "a0", "", "", "", "", "", ""} << "";
        QTest::newRow("disabled to normal") << int(QIcon::Disabled) << int(QIcon::Off) << onlyNormal << "n0";
        QTest::newRow("active to other state") << int(QIcon::Active) << int(QIcon::Off)
                                               << QStringList{"n0", "", "", "", "", "a1", "", ""} << "a1";
        QTest::newRow("active to normal") << int(QIcon::Active) << int(QIcon::Off) << onlyNormal << "n0";
        QTest::newRow("selected to active") << int(QIcon::Selected) << int(QIcon::On)
                                            << QStringList{"n0", "", "", "", "", "a1", "", ""} << "a1";
        QTest::newRow("selected-on to selected-off") << int(QIcon::Selected) << int(QIcon::On)
                                                     << QStringList{"n0", "", "", "s0", "", "", "", ""} << "s0";
        QTest::newRow("normal-on to normal-off") << int(QIcon::Normal) << int(QIcon::On) << onlyNormal << "n0";
    }
    void iconFileFallbacks()
    {
        QFETCH(int, mode);
        QFETCH(int, state);
        QFETCH(QStringList, files);
        QFETCH(QString, chosen);
        QCOMPARE(iconFileForState(QIcon::Mode(mode), QIcon::State(state), files[0], files[1], files[2], files[3],
                                  files[4], files[5], files[6], files[7]),
                 chosen);
    }

    // The menu takes the button's object name with _menu appended; an unnamed button leaves its
    // menu unnamed too.
    void buttonNamesItsMenu_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("menuName");
        QTest::newRow("named") << "fileBrowserSortButton" << "fileBrowserSortButton_menu";
        QTest::newRow("unnamed") << "" << "";
    }
    void buttonNamesItsMenu()
    {
        QFETCH(QString, name);
        QFETCH(QString, menuName);
        ButtonWindow w(name);
        CBalloonMenuButton *button = w.button;
        // Differs from both expected names, so the test also fails if the signal is not emitted.
        QString seen = QStringLiteral("none");
        // The name is read inside the handler, which shows that it is already set when the signal
        // arrives.
        connect(button, &CBalloonMenuButton::menuWasCreated, this, [&seen](QMenu *menu) { seen = menu->objectName(); });
        button->click();
        QCOMPARE(seen, menuName);
        QVERIFY(button->menu());
        QTRY_VERIFY(button->menu()->isVisible());
        button->menu()->hide();
        QVERIFY(!button->isChecked());
        // The button is unchecked as soon as the menu hides, but the menu itself goes away later,
        // so this check has to wait.
        QTRY_VERIFY(!button->menu());
    }

    // A second click on the button has to close the open menu without opening a new one, which is
    // why the number of created menus must stay at 1.
    void clickOnCheckedButtonClosesMenu()
    {
        ButtonWindow w;
        CBalloonMenuButton *button = w.button;
        QSignalSpy created(button, &CBalloonMenuButton::menuWasCreated);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(button->isChecked());
        QTRY_VERIFY(button->menu() && button->menu()->isVisible());
        // Pointing at the button from below it, centred.
        CBalloonMenu *menu = button->menu();
        const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
        QCOMPARE(menu->arrowType(), Qt::UpArrow);
        QCOMPARE(menu->geometry().top(), anchor.bottom() + 1);

        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY(!button->menu());
        QVERIFY(!button->isChecked());
        QCOMPARE(created.count(), 1);
        QVERIFY(!QApplication::activePopupWidget());
    }

    // Moving the button takes the open menu along, but only after control returns to the event
    // loop, so two moves in a row have no visible effect until then.
    void buttonMoveRealignsMenuOnce()
    {
        ButtonWindow w;
        CBalloonMenuButton *button = w.button;
        button->click();
        CBalloonMenu *menu = button->menu();
        QTRY_VERIFY(menu && menu->isVisible());
        const int width = menu->width();
        const QRect before = menu->geometry();
        button->move(150, 20);
        button->move(250, 20);
        // Realigned on the next pass of the event loop, not at each move.
        QCOMPARE(menu->geometry(), before);
        // Taken after both moves, so the expected place follows from the last position alone.
        const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
        QTRY_COMPARE(menu->geometry().left(), anchor.center().x() - width / 2);
        menu->hide();
    }

    // Walks the handle through its states: #555555 at rest, #777777 while hovered or dragged. The
    // colours are read from grabs of the bar, so they do not depend on what the screen shows.
    void scrollBarHandleColours()
    {
        QWidget window;
        window.setGeometry(400, 200, 100, 300);
        auto *bar = new CustomScrollBar(&window);
        bar->setGeometry(40, 0, 14, 300);
        bar->setRange(0, 100);
        bar->setPageStep(30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Mirrors the bar's own settings in order to ask the style where the handle lies. With
        // range 100 and page step 30 it takes about 30/130 of the groove, at most 69 of the 300
        // pixels.
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = 0;
        option.maximum = 100;
        option.pageStep = 30;
        option.sliderPosition = 0;
        option.sliderValue = 0;
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        // Makes sure that y 280, used below as a point on the track, lies clear of the handle.
        QVERIFY(handle.height() > 10 && handle.bottom() < 250);
        const QPoint onHandle = handle.center();
        const QPoint onTrack(handle.center().x(), 280);

        auto colourAt = [bar](QPoint p) { return bar->grab().toImage().pixelColor(p); };
        // The last pixel column has to be black over the full height in each hover state; the
        // first pixel that is not gets logged to help find the cause.
        auto rightColumnBlack = [bar]() {
            const QImage image = bar->grab().toImage();
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(image.width() - 1, y) != QColor(Qt::black)) {
                    qInfo() << "not black at" << y << image.pixelColor(image.width() - 1, y).name();
                    return false;
                }
            return true;
        };
        // Moves the real cursor and also sends the event directly, so the hover state is updated
        // even if the platform delivers no motion of its own.
        auto hoverAt = [bar](QPoint p) {
            QCursor::setPos(bar->mapToGlobal(p));
            QTest::mouseMove(bar, p);
            QMouseEvent move(QEvent::MouseMove, p, bar->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &move);
        };

        hoverAt(onTrack);
        QVERIFY(!bar->isHandleHovered());
        QCOMPARE(colourAt(onHandle), QColor(QStringLiteral("#555555")));
        QVERIFY(rightColumnBlack());

        hoverAt(onHandle);
        QVERIFY(bar->isHandleHovered());
        QCOMPARE(colourAt(onHandle), QColor(QStringLiteral("#777777")));
        QVERIFY(rightColumnBlack());

        // A drag that leaves the bar keeps the lighter handle until released.
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, onHandle);
        QVERIFY(bar->isSliderDown());
        // The cursor goes outside before the leave event is sent, so that both agree about where
        // the pointer is.
        QCursor::setPos(window.mapToGlobal(QPoint(5, 5)));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(bar, &leave);
        // The hover flag is already off here, so the lighter colour comes from the pressed slider
        // alone and disappears on release.
        QVERIFY(!bar->isHandleHovered());
        QCOMPARE(colourAt(onHandle), QColor(QStringLiteral("#777777")));
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, onHandle);
        QVERIFY(!bar->isSliderDown());
        QCOMPARE(colourAt(onHandle), QColor(QStringLiteral("#555555")));
        QCOMPARE(colourAt(onTrack), QColor(QStringLiteral("#343434")));
    }

    void openMenuScreenshot()
    {
        QWidget window;
        window.setStyleSheet(QStringLiteral("QWidget { background: #252525; }"));
        window.setGeometry(300, 200, 360, 240);
        auto *layout = new QHBoxLayout(&window);
        auto *button = new CBalloonMenuButton(&window, QStringLiteral("Sort"));
        button->setObjectName(QStringLiteral("fileBrowserSortButton"));
        button->setCheckable(true);
        // An action group is exclusive by default, so just one sort order is checked. The menu
        // opens with that item as its default.
        auto *group = new QActionGroup(button);
        for (const char *text : {"File name", "Date taken", "Date modified", "File size"}) {
            QAction *action = group->addAction(QString::fromLatin1(text));
            action->setCheckable(true);
            button->addAction(action);
        }
        group->actions().at(1)->setChecked(true);
        // Replaces the name derived from the button while the menu is being created, so that style
        // rules for FileBrowserBalloonMenu can apply to it.
        connect(button, &CBalloonMenuButton::menuWasCreated, this,
                [](QMenu *menu) { menu->setObjectName(QStringLiteral("FileBrowserBalloonMenu")); });
        // Placed at the top, so the menu opens below the button and over the window in the
        // screenshot.
        layout->addWidget(button, 0, Qt::AlignTop | Qt::AlignHCenter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        button->click();
        QTRY_VERIFY(button->menu() && button->menu()->isVisible());
        // Leaves the menu time to paint before it is grabbed.
        QTest::qWait(100);
        const QImage shot = ControlsTest::popupOverWindow(&window, button->menu());
        QVERIFY(shot.save(ViewTest::screenshotPath(QStringLiteral("balloon-menu-open.png"))));
        button->menu()->hide();
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Keeps text measurements independent of the display's reported resolution, since the tests
    // compare sizes in pixels.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestBalloonMenu tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_balloonMenu.moc"
