// The pixmap item draws its pixmap over its logical size and, under desktop
// OpenGL, cuts pixmaps beyond the texture limit into tiles.
#include "CGraphicsPixmapItem.h"

#include <QtGui/QPainter>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

using Rects = QVector<QRect>;
Q_DECLARE_METATYPE(Rects)

class TestPixmapItem : public QObject
{
    Q_OBJECT
private slots:
    // The attribute belongs to the whole application, and Qt Test calls this after each data row,
    // so no row or test inherits the choice of the one before.
    void cleanup() { QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, false); }

    void tiles_data()
    {
        QTest::addColumn<bool>("openGL");
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSize>("logical");
        QTest::addColumn<Rects>("sources");
        QTest::addColumn<Rects>("targets");
        // Columns of 4000, 4000 and 1000 pixels make 9000, rows of 4000 and 1000 make 5000. The
        // six tiles run row by row, and the order counts because they are compared by index.
        const Rects big{QRect(0, 0, 4000, 4000), QRect(4000, 0, 4000, 4000), QRect(8000, 0, 1000, 4000),
                        QRect(0, 4000, 4000, 1000), QRect(4000, 4000, 4000, 1000), QRect(8000, 4000, 1000, 1000)};
        QTest::newRow("9000x5000 at its own size") << true << QSize(9000, 5000) << QSize(9000, 5000) << big << big;
        // The scale is one half, so the cut at pixel 4000 lands at 2000 and the 500 pixels left
        // over cover 250.
        QTest::newRow("4500x3000 over half") << true << QSize(4500, 3000) << QSize(2250, 1500)
                                              << Rects{QRect(0, 0, 4000, 3000), QRect(4000, 0, 500, 3000)}
                                              << Rects{QRect(0, 0, 2000, 1500), QRect(2000, 0, 250, 1500)};
        // The limit itself still fits: an empty list means that no tiles are made.
        QTest::newRow("exactly 4000x4000") << true << QSize(4000, 4000) << QSize(4000, 4000) << Rects() << Rects();
        QTest::newRow("OpenGL off") << false << QSize(9000, 5000) << QSize(9000, 5000) << Rects() << Rects();
    }
    void tiles()
    {
        QFETCH(bool, openGL);
        QFETCH(QSize, pixels);
        QFETCH(QSize, logical);
        QFETCH(Rects, sources);
        QFETCH(Rects, targets);
        QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, openGL);
        QPixmap pixmap(pixels);
        pixmap.fill(Qt::gray);
        CGraphicsPixmapItem item;
        item.setPixmap(pixmap);
        item.setLogicalSize(logical);
        // The cast gives both sides the same type, which QCOMPARE demands. A wrong count leaves
        // the test here, before the loop indexes past the end.
        QCOMPARE(int(item.tiles().size()), sources.size());
        for (int i = 0; i < sources.size(); ++i) {
            QCOMPARE(item.tiles()[i].target, targets[i]);
            QCOMPARE(item.tiles()[i].pixmap.size(), sources[i].size());
        }
        QCOMPARE(item.boundingRect(), QRectF(QPointF(0, 0), QSizeF(logical)));
    }

    void newPixmapOfSameSizeRebuildsTiles()
    {
        QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL, true);
        CGraphicsPixmapItem item;
        QPixmap first(4500, 100);
        first.fill(Qt::red);
        item.setPixmap(first);
        item.setLogicalSize(first.size());
        QPixmap second(4500, 100);
        second.fill(Qt::blue);
        // Both pixmaps measure 4500 x 100, so a rebuild that looked only at sizes would keep the
        // red tiles.
        item.setPixmap(second);
        item.setLogicalSize(second.size());
        QCOMPARE(item.tiles().front().pixmap.toImage().pixelColor(0, 0), QColor(Qt::blue));
    }

    // A 1200 x 800 preview of a 6000 x 4000 image covers the whole image.
    void previewIsStretchedOverItsLogicalSize()
    {
        QImage preview(1200, 800, QImage::Format_RGB32);
        preview.fill(Qt::red);
        // The temporary painter ends with this statement, so the image is free to be converted
        // below.
        QPainter(&preview).fillRect(600, 0, 600, 800, Qt::green);
        CGraphicsPixmapItem item;
        item.setPixmap(QPixmap::fromImage(preview));
        item.setLogicalSize(QSize(6000, 4000));
        QVERIFY(item.tiles().empty());
        QCOMPARE(item.boundingRect(), QRectF(0, 0, 6000, 4000));

        QImage canvas(600, 400, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        // 6000 x 4000 at 0.1 fills the 600 x 400 canvas. Canvas x 100 is logical 1000, preview
        // pixel 200, in the red half; x 500 is preview pixel 1000, in the green half. Drawn at its
        // own size, the preview would end at x 120 and leave the second point black.
        painter.scale(0.1, 0.1);
        item.paint(&painter, nullptr, nullptr);
        painter.end();
        QCOMPARE(canvas.pixelColor(100, 200), QColor(Qt::red));
        QCOMPARE(canvas.pixelColor(500, 200), QColor(Qt::green));
    }

    void nullPixmapHasNoBoundsAndDrawsNothing()
    {
        CGraphicsPixmapItem item;
        item.setLogicalSize(QSize(100, 100));
        // A logical size alone gives no bounds; there must be a pixmap too.
        QVERIFY(item.boundingRect().isEmpty());
        QImage canvas(10, 10, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        item.paint(&painter, nullptr, nullptr);
        painter.end();
        QCOMPARE(canvas.pixelColor(5, 5), QColor(Qt::black));
    }
};

QTEST_MAIN(TestPixmapItem)
#include "tst_pixmapItem.moc"
