// The bottom-to-top label.
#include "VerticalLabel.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>

using namespace ORVANE_NAMESPACE;

class TestVerticalLabel : public QObject
{
    Q_OBJECT
private slots:
    void hintsAreTransposed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << "Version";
        QTest::newRow("long") << "Orvane Lineavo 3 acknowledgements";
    }
    void hintsAreTransposed()
    {
        QFETCH(QString, text);
        CVerticalLabel vertical(text);
        QLabel plain(text);
        // A plain label with the same text is the reference: if it wants 100 by 16, the vertical
        // one must want 16 by 100.
        QCOMPARE(vertical.sizeHint(), plain.sizeHint().transposed());
        QCOMPARE(vertical.minimumSizeHint(), plain.minimumSizeHint().transposed());
    }

    void textReadsUpwards()
    {
        CVerticalLabel label(QStringLiteral("MMMMMMMM"));
        QFont font = label.font();
        // A size in pixels keeps the glyphs about equally large on any screen resolution, which
        // the limit of 14 below relies on. It has to be set before the resize, which uses the size
        // hint.
        font.setPixelSize(12);
        label.setFont(font);
        label.setStyleSheet("color: white; background: black;");
        label.setAutoFillBackground(true);
        label.resize(label.sizeHint());
        label.setLeftMargin(0);
        label.setTopMargin(0);
        const QImage image = label.grab().toImage();
        // Ink lies in a column at the left, running from the bottom edge upwards.
        int inkTop = image.height(), inkBottom = -1, inkRight = -1;
        // The bounds start inverted, so an image without ink leaves inkBottom at -1 and fails the
        // first check below.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 128) {
                    inkTop = qMin(inkTop, y);
                    inkBottom = qMax(inkBottom, y);
                    inkRight = qMax(inkRight, x);
                }
        QVERIFY(inkBottom >= 0);
        // inkRight + 1 is the width counted from the left edge: with ink up to column 9, the
        // column must span more than 30 rows.
        QVERIFY(inkBottom - inkTop > 3 * (inkRight + 1));   // much taller than wide
        QVERIFY(inkRight <= 14);
    }
};

QTEST_MAIN(TestVerticalLabel)
#include "tst_verticalLabel.moc"
