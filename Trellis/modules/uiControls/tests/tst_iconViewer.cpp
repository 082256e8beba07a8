// Where the icon viewer puts its picture, its size hints and its states.
#include "IconViewer.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOption>

using namespace ORVANE_NAMESPACE;

namespace {

// A pixmap made from a size holds undefined pixels until it is filled. One flat colour lets a test
// sample one inner pixel and know what it must be.
QPixmap solid(int w, int h, QColor colour = QColor(200, 40, 40))
{
    QPixmap pixmap(w, h);
    pixmap.fill(colour);
    return pixmap;
}

} // namespace

class TestIconViewer : public QObject
{
    Q_OBJECT
private slots:
    // QtTest pairs this with outputRect() by the _data suffix and runs that slot once per row.
    // Each expected rectangle is for a viewer of 100 by 100 without margins.
    void outputRect_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("expand");
        QTest::addColumn<int>("aspect");
        QTest::addColumn<int>("align");
        QTest::addColumn<QRect>("expected");
        // The enum values travel as int because the columns are declared as int. A row whose type
        // differs from its column makes the test stop.
        const int keep = Qt::KeepAspectRatio;
        const int centre = Qt::AlignCenter;
        // Centred at its own size: (100 - 32) / 2 = 34 and (100 - 16) / 2 = 42.
        QTest::newRow("small, own size") << QSize(32, 16) << false << keep << centre << QRect(34, 42, 32, 16);
        // The width limits the scale: 100 / 32 = 3.125, so the height is 16 * 3.125 = 50 and the
        // top is (100 - 50) / 2 = 25.
        QTest::newRow("small, expanded") << QSize(32, 16) << true << keep << centre << QRect(0, 25, 100, 50);
        // A picture larger than the area is scaled down even with expansion off: 200x100 is halved
        // to 100x50.
        QTest::newRow("large shrinks") << QSize(200, 100) << false << keep << centre << QRect(0, 25, 100, 50);
        // Here the picture fills the whole area although expansion is off, so this mode overrides
        // the rule that small pictures keep their size.
        QTest::newRow("ignore aspect") << QSize(32, 16) << false << int(Qt::IgnoreAspectRatio) << centre
                                       << QRect(0, 0, 100, 100);
        // The picture must cover the area, so the height of 100 decides and the width stays 200.
        // Centring then gives (100 - 200) / 2 = -50: the rectangle may reach outside the widget.
        QTest::newRow("expanding aspect") << QSize(200, 100) << true << int(Qt::KeepAspectRatioByExpanding) << centre
                                          << QRect(-50, 0, 200, 100);
        // The right edge touches the area: 100 - 32 = 68.
        QTest::newRow("right, vcentre") << QSize(32, 16) << false << keep << int(Qt::AlignRight | Qt::AlignVCenter)
                                        << QRect(68, 42, 32, 16);
        // The bottom edge touches the area: 100 - 16 = 84.
        QTest::newRow("left, bottom") << QSize(32, 16) << false << keep << int(Qt::AlignLeft | Qt::AlignBottom)
                                      << QRect(0, 84, 32, 16);
    }
    void outputRect()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, expand);
        QFETCH(int, aspect);
        QFETCH(int, align);
        QFETCH(QRect, expected);
        CIconViewer viewer;
        viewer.resize(100, 100);
        viewer.setPixmap(solid(picture.width(), picture.height()));
        viewer.setExpandContent(expand);
        viewer.setAspectRatio(static_cast<Qt::AspectRatioMode>(aspect));
        viewer.setAlign(static_cast<Qt::Alignment>(align));
        QCOMPARE(viewer.outputRect(), expected);
    }

    void marginsMoveTheArea()
    {
        CIconViewer viewer;
        viewer.resize(100, 100);
        // The left and top margins leave an area of 90x80 starting at (10, 20). The 10x10 picture
        // fits there unscaled, so its corner shows the offset directly.
        viewer.setContentsMargins(10, 20, 0, 0);
        viewer.setPixmap(solid(10, 10));
        viewer.setAlign(Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(viewer.outputRect(), QRect(10, 20, 10, 10));
    }

    void minimumSizeHints()
    {
        CIconViewer viewer;
        viewer.setContentsMargins(1, 2, 3, 4);
        // The margins add 1 + 3 = 4 to the width and 2 + 4 = 6 to the height, so an empty viewer
        // counts as 100x100.
        QCOMPARE(viewer.minimumSizeHint(), QSize(104, 106));
        viewer.setPixmap(solid(300, 200));
        QCOMPARE(viewer.minimumSizeHint(), QSize(304, 206));
        viewer.setMandatoryImageSize(QSize(48, 48));
        // The mandatory size wins over the larger picture that is still set: 48 + 4 = 52 and 48 +
        // 6 = 54.
        QCOMPARE(viewer.minimumSizeHint(), QSize(52, 54));
        QCOMPARE(viewer.sizeHint(), viewer.minimumSizeHint());
    }

    void holdersAndProperties()
    {
        CIconViewer viewer;
        QVERIFY(viewer.isEmpty());
        // With nothing set the content size is the invalid QSize, not 0x0.
        QCOMPARE(viewer.contentSize(), QSize(-1, -1));
        viewer.setPixmap(solid(8, 4));
        QCOMPARE(viewer.contentSize(), QSize(8, 4));
        QVERIFY(viewer.icon().isNull());
        QVERIFY(!viewer.property("pixmap").value<QPixmap>().isNull());

        QIcon icon;
        icon.addPixmap(solid(16, 32));
        icon.addPixmap(solid(24, 8));
        // Setting an icon through the property drops the pixmap set before, as the viewer holds
        // one kind of content at a time.
        viewer.setProperty("icon", icon);
        // Width and height are maximised separately: 24 comes from the second pixmap and 32 from
        // the first, so no single pixmap has this size.
        QCOMPARE(viewer.contentSize(), QSize(24, 32));
        QVERIFY(viewer.pixmap().isNull());
        QVERIFY(!viewer.icon().isNull());

        // A null pixmap clears the icon too, so this empties the viewer whichever kind it held.
        viewer.setPixmap(QPixmap());
        QVERIFY(viewer.isEmpty());
        QVERIFY(viewer.icon().isNull());
        QVERIFY(viewer.pixmap().isNull());

        // setProperty() on an undeclared name would just store a dynamic property, so the values
        // are read back through the C++ getters.
        viewer.setProperty("text", "caption");
        viewer.setProperty("expandContent", true);
        viewer.setProperty("showShadow", false);
        QCOMPARE(viewer.text(), QStringLiteral("caption"));
        QVERIFY(viewer.contentIsExpanded());
        QVERIFY(!viewer.showShadow());
    }

    void disabledViewerDrawsTheGreyedPicture()
    {
        const QPixmap picture = solid(20, 20, QColor(30, 120, 220));
        CIconViewer viewer;
        viewer.resize(20, 20);
        viewer.setPixmap(picture);
        QImage enabled = viewer.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(enabled.pixelColor(10, 10), QColor(30, 120, 220));

        viewer.setEnabled(false);
        QStyleOption option;
        // The expected picture is generated by the same style with the application's palette, so
        // the test holds for whatever style is running.
        option.palette = QApplication::palette();
        const QImage greyed = QApplication::style()->generatedIconPixmap(QIcon::Disabled, picture, &option)
                                  .toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage shown = viewer.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown.pixelColor(10, 10), greyed.pixelColor(10, 10));
        // Without this check the test would also pass if the style left the picture unchanged.
        QVERIFY(shown.pixelColor(10, 10) != enabled.pixelColor(10, 10));
    }

    void shadowFilterFollowsTheParent()
    {
        QWidget first, second;
        first.resize(200, 200);
        auto *viewer = new CIconViewer(&first);
        viewer->setGeometry(50, 50, 40, 40);
        viewer->setPixmap(solid(40, 40));
        // The parent is painted once, with the shadow around the picture.
        QImage painted = first.grab().toImage();
        // The viewer covers rows 50 to 89, so (70, 91) lies just below it, where the shadow falls.
        // (150, 150) is plain background, and a lower grey value means darker.
        QVERIFY(qGray(painted.pixel(70, 91)) < qGray(painted.pixel(150, 150)));

        viewer->setParent(&second);
        second.resize(200, 200);
        // setParent() moves a widget to (0, 0) and hides it, so the geometry and show() are both
        // needed again.
        viewer->setGeometry(50, 50, 40, 40);
        viewer->show();
        painted = first.grab().toImage();
        QCOMPARE(painted.pixel(70, 91), painted.pixel(150, 150));   // no shadow left on the old parent
        painted = second.grab().toImage();
        QVERIFY(qGray(painted.pixel(70, 91)) < qGray(painted.pixel(150, 150)));
    }

    // Without a picture there is no shadow, also where the viewer still has
    // an output rectangle: a fixed picture size, or a stretched picture.
    void emptyViewerLetsItsParentPaint_data()
    {
        // An invalid QSize() in a row means that no fixed size is asked for.
        QTest::addColumn<QSize>("mandatorySize");
        QTest::addColumn<int>("aspectRatio");
        QTest::newRow("fixed size") << QSize(30, 30) << int(Qt::KeepAspectRatio);
        QTest::newRow("ignore aspect ratio") << QSize() << int(Qt::IgnoreAspectRatio);
        QTest::newRow("both") << QSize(30, 30) << int(Qt::IgnoreAspectRatio);
    }
    void emptyViewerLetsItsParentPaint()
    {
        QFETCH(QSize, mandatorySize);
        QFETCH(int, aspectRatio);
        QWidget parent;
        parent.resize(200, 200);
        auto *viewer = new CIconViewer(&parent);
        viewer->setGeometry(50, 50, 40, 40);
        viewer->setMandatoryImageSize(mandatorySize);
        viewer->setAspectRatio(Qt::AspectRatioMode(aspectRatio));
        QVERIFY(viewer->isEmpty());
        // This is the precondition of the case: the rectangle is not empty, so a shadow check
        // based on the rectangle alone would still paint one.
        QVERIFY(!viewer->outputRect().isEmpty());
        const QImage painted = parent.grab().toImage();
        QCOMPARE(painted.pixel(70, 91), painted.pixel(150, 150));
    }
};

// The macro supplies main() with a QApplication, which must exist before the first QPixmap or
// widget is made.
QTEST_MAIN(TestIconViewer)
#include "tst_iconViewer.moc"
