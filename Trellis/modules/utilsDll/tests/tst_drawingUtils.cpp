// Image comparison, guide lines, tool cursors and icon helpers.
#include "DrawingUtils.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

using namespace ORVANE_NAMESPACE;

namespace {

// Fills in ARGB32 and converts afterwards, so the same colour can be given for every format; for
// Indexed8 the conversion also builds the colour table.
QImage filled(const QSize &size, QColor colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image.convertToFormat(format);
}

// A tile whose first column is red and the rest green, to find each copy.
QPixmap markedTile(int width, int height)
{
    QImage tile(width, height, QImage::Format_ARGB32);
    tile.fill(Qt::green);
    for (int y = 0; y < height; ++y)
        tile.setPixelColor(0, y, Qt::red);
    return QPixmap::fromImage(tile);
}

// Draws one line on a black canvas, so every pixel that is not black came from drawToolLine(). An
// empty clip, the default-constructed QRectF, leaves the line unclipped.
QImage drawLine(QPointF start, QPointF end, const QPixmap &tile, bool stretch, const QRectF &clip,
                QSize canvas = QSize(200, 200))
{
    QImage image(canvas, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    drawToolLine(start, end, tile, stretch, &painter, clip);
    painter.end();
    return image;
}

bool isBlack(const QImage &image) { return image == filled(image.size(), Qt::black); }

} // namespace

// Checks pixels drawn into off-screen images, or properties read back from widgets, so no test
// depends on what a screen shows. Drawing tests end their painter before they look at the image.
class TestDrawingUtils : public QObject
{
    Q_OBJECT
private slots:
    void compareImages_data()
    {
        QTest::addColumn<QImage>("first");
        QTest::addColumn<QImage>("second");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<int>("result");
        QTest::addColumn<double>("difference");   // -1: left untouched
        const QImage grey = filled({10, 10}, QColor(128, 128, 128));
        QTest::newRow("self") << grey << grey << 0.5 << int(ImageCompareEqual) << 0.0;
        // Equality needs a difference strictly below the threshold: 0 < 0 fails, so even an image
        // compared with itself counts as different here.
        QTest::newRow("self, zero threshold") << grey << grey << 0.0 << int(ImageCompareDifferent) << 0.0;
        QTest::newRow("black and white") << filled({10, 10}, Qt::black) << filled({10, 10}, Qt::white) << 1.0
                                         << int(ImageCompareDifferent) << 100.0;
        QTest::newRow("sizes differ") << filled({10, 10}, Qt::black) << filled({10, 11}, Qt::black) << 1.0
                                      << int(ImageCompareSizeDiffers) << -1.0;
        QTest::newRow("null") << QImage() << grey << 1.0 << int(ImageCompareNullImage) << -1.0;
        // Pixel formats narrower than 32 bits are compared by colour, not read past their lines.
        QTest::newRow("grayscale vs argb") << filled({33, 7}, Qt::white, QImage::Format_Grayscale8)
                                           << filled({33, 7}, Qt::white) << 0.1 << int(ImageCompareEqual) << 0.0;
        // Lines of 13 pixels take 16 bytes in Indexed8 and 40 in RGB888, both padded to multiples
        // of four, so comparing raw lines byte by byte could not work.
        QTest::newRow("indexed black vs white")
            << filled({13, 5}, Qt::black, QImage::Format_Indexed8) << filled({13, 5}, Qt::white, QImage::Format_RGB888)
            << 1.0 << int(ImageCompareDifferent) << 100.0;
        // Two of three channels differ by the full 255 and green not at all, giving 100 * 2 / 3 =
        // 66.7 percent, which is below the threshold of 80 and so counts as equal.
        QTest::newRow("rgb888 half") << filled({9, 9}, QColor(0, 0, 0), QImage::Format_RGB888)
                                     << filled({9, 9}, QColor(255, 0, 255), QImage::Format_RGB888) << 80.0
                                     << int(ImageCompareEqual) << 100.0 * 2.0 / 3.0;
    }
    void compareImages()
    {
        QFETCH(QImage, first);
        QFETCH(QImage, second);
        QFETCH(double, threshold);
        QFETCH(int, result);
        QFETCH(double, difference);
        // Holds -1 beforehand, so the rows that expect -1 show that nothing was written to the
        // output when the sizes differ or an image is null.
        double measured = -1.0;
        // The namespace is spelled out because this test slot has the same name and would hide the
        // function.
        QCOMPARE(ORVANE_NAMESPACE::compareImages(first, second, &measured, threshold), result);
        QVERIFY2(qAbs(measured - difference) < 1e-9, qPrintable(QString::number(measured)));
        QCOMPARE(ORVANE_NAMESPACE::compareImages(first, second, nullptr, threshold), result);
    }

    void horizontalLineTilesFromTheStart()
    {
        // Copies of the 30-pixel tile start at 0, 30, 60 and 90, each with a red first column. The
        // last covers 90 to 119, so the line overshoots its end at 100 and pixel 120 is the first
        // black one.
        const QImage image = drawLine({0, 100}, {100, 100}, markedTile(30, 3), false, QRectF());
        for (int x : {0, 30, 60, 90})
            QCOMPARE(image.pixelColor(x, 100), QColor(Qt::red));
        QCOMPARE(image.pixelColor(15, 100), QColor(Qt::green));
        QCOMPARE(image.pixelColor(119, 100), QColor(Qt::green));   // the last copy reaches past the end
        QCOMPARE(image.pixelColor(120, 100), QColor(Qt::black));
        QCOMPARE(image.pixelColor(10, 99), QColor(Qt::black));      // horizontal lines are not shifted
    }

    void leftPointingLineIsDrawnFromItsOtherEnd()
    {
        const QPixmap tile = markedTile(30, 3);
        // If the tiles were laid from the given start, the red columns would fall at other places
        // and the images would differ.
        QCOMPARE(drawLine({100, 100}, {0, 100}, tile, false, QRectF()),
                 drawLine({0, 100}, {100, 100}, tile, false, QRectF()));
    }

    void stretchedLineIsOneCopy()
    {
        // One copy stretched from 30 to 100 pixels covers 0 to 99, so pixel 100 stays black where
        // tiling would have painted up to 119.
        const QImage image = drawLine({0, 50}, {100, 50}, markedTile(30, 3), true, QRectF());
        QCOMPARE(image.pixelColor(100, 50), QColor(Qt::black));
        QVERIFY(image.pixelColor(50, 50) != QColor(Qt::black));
        QVERIFY(image.pixelColor(50, 50) != QColor(Qt::red));
    }

    // A zoomed-in guide line has both ends off screen; what crosses the view is still drawn.
    void clipping_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QPoint>("painted");
        QTest::addColumn<QPoint>("unpainted");
        // A negative x tells clipping() that the row expects an entirely black image.
        const QPoint none(-1, -1);
        QTest::newRow("both ends outside, crossing") << QPointF(0, 100) << QPointF(200, 100) << QPoint(100, 100)
                                                     << QPoint(20, 100);
        QTest::newRow("vertical crossing") << QPointF(100, 0) << QPointF(100, 200) << QPoint(101, 100)
                                           << QPoint(101, 20);
        QTest::newRow("one end inside") << QPointF(100, 100) << QPointF(0, 100) << QPoint(60, 100)
                                        << QPoint(20, 100);
        QTest::newRow("entirely outside") << QPointF(0, 10) << QPointF(200, 10) << none << QPoint(100, 10);
        QTest::newRow("both inside") << QPointF(60, 100) << QPointF(140, 100) << QPoint(70, 100)
                                     << QPoint(20, 100);
    }
    void clipping()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(QPoint, painted);
        QFETCH(QPoint, unpainted);
        // Covers 50 to 150 on both axes. In the first row the line runs from 0 to 200 at height
        // 100, so x = 100 must be painted and x = 20 must not; the row at height 10 misses the
        // area altogether.
        const QRectF clip(50, 50, 100, 100);
        const QImage image = drawLine(start, end, markedTile(5, 3), false, clip);
        if (painted.x() >= 0)
            QVERIFY(image.pixelColor(painted) != QColor(Qt::black));
        else
            QVERIFY(isBlack(image));
        QCOMPARE(image.pixelColor(unpainted), QColor(Qt::black));
    }

    void nothingDrawnForNullArguments()
    {
        QImage image(50, 50, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        drawToolLine({0, 10}, {40, 10}, QPixmap(), false, &painter, QRectF());
        drawToolLine({0, 10}, {40, 10}, markedTile(5, 3), false, nullptr, QRectF());
        painter.end();
        QVERIFY(isBlack(image));
    }

    void diagonalLineRestoresThePainter()
    {
        QImage image(200, 200, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        // A transform other than identity shows that the old one is put back, not merely reset. It
        // also moves the line to run from (13, 14) to (153, 154).
        const QTransform before = QTransform::fromTranslate(3, 4);
        painter.setTransform(before);
        drawToolLine({10, 10}, {150, 150}, markedTile(5, 4), false, &painter, QRectF());
        QCOMPARE(painter.transform(), before);
        painter.end();
        // The moved line follows y = x + 1, and which pixels a rotated tile reaches near it
        // depends on rounding, so paint on any one of three neighbours is enough.
        QVERIFY(image.pixelColor(80, 80) != QColor(Qt::black) || image.pixelColor(81, 79) != QColor(Qt::black)
                || image.pixelColor(82, 80) != QColor(Qt::black));
    }

    void toolCursorPixmaps_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("exists");
        for (int type = ToolCursorArrowDiagonalLeft; type <= ToolCursorRotationBottom; ++type)
            QTest::newRow(qPrintable(QString::number(type))) << type << true;
        QTest::newRow("7") << 7 << false;
        QTest::newRow("-1") << -1 << false;
    }
    void toolCursorPixmaps()
    {
        QFETCH(int, type);
        QFETCH(bool, exists);
        const QPixmap pixmap = toolCursorPixmap(static_cast<ToolCursorType>(type));
        QCOMPARE(!pixmap.isNull(), exists);
        // Dividing by the pixel ratio gives the logical size, which is 23 by 24 however dense the
        // pixmap is.
        if (exists)
            QCOMPARE(pixmap.size() / pixmap.devicePixelRatio(), QSize(23, 24));
    }

    void iconSizeIsTheLargestOfEachSide()
    {
        QIcon icon;
        // Widths 16 and 24 and heights 32 and 8 give 24 by 32, a size that neither pixmap has.
        icon.addPixmap(QPixmap(16, 32));
        icon.addPixmap(QPixmap(24, 8));
        QCOMPARE(sizeOfIcon(icon, QIcon::Normal, QIcon::Off), QSize(24, 32));
        QCOMPARE(sizeOfIcon(QIcon(), QIcon::Normal, QIcon::Off), QSize(0, 0));
    }

    void paintIconKeepsAspect()
    {
        QPixmap red(200, 100);   // icons are painted smaller, never larger, than their pixmaps
        red.fill(Qt::red);
        const QIcon icon(red);
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        paintIcon(&painter, icon, QRect(0, 0, 100, 100), Qt::KeepAspectRatio, QIcon::Normal, QIcon::Off);
        painter.end();
        QCOMPARE(image.pixelColor(50, 50), QColor(Qt::red));
        // The 200 by 100 pixmap shrinks to 100 by 50 and leaves 25 rows free above and below, so
        // row 20 is background and row 30 is icon.
        QCOMPARE(image.pixelColor(50, 20), QColor(Qt::black));   // band of height 50, centred
        QCOMPARE(image.pixelColor(50, 30), QColor(Qt::red));
    }

    void transparencyTouchesBackgroundRolesOnly()
    {
        QWidget widget;
        const QColor text = widget.palette().color(QPalette::WindowText);
        setWidgetFullTransparency(&widget);
        setWidgetFullTransparency(nullptr);
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::Shadow})
            QCOMPARE(widget.palette().color(QPalette::Disabled, role).alpha(), 0);
        QCOMPARE(widget.palette().color(QPalette::WindowText), text);
    }

    void scalingFactorIsLargestPixelRatio()
    {
        double largest = 1.0;
        for (const QScreen *screen : QGuiApplication::screens())
            largest = qMax(largest, screen->devicePixelRatio());
        QCOMPARE(systemScalingFactor(), largest);
        QVERIFY(systemScalingFactor() >= 1.0);
    }

    void windowIsCentredOnScreen()
    {
        QWidget window;
        window.resize(200, 100);
        moveWindowToScreenCenter(&window, nullptr);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // Halving lets centres such as 400 and 401 match, which takes up a pixel of rounding when
        // an even size has no exact middle.
        QCOMPARE(window.frameGeometry().center().x() / 2, screen.center().x() / 2);
        QCOMPARE(window.frameGeometry().center().y() / 2, screen.center().y() / 2);
        QWidget child(&window);
        const QPoint before = child.pos();
        moveWindowToScreenCenter(&child, nullptr);   // not a window: left alone
        QCOMPARE(child.pos(), before);
    }
};

QTEST_MAIN(TestDrawingUtils)
#include "tst_drawingUtils.moc"
