// Renders the generated SVG drawings of the PNG entries: <dir>/_raster holds
// "<path>@<W>x<H>.svg" (or "@auto" for the drawing's own size), written to
// <dir>/<path>. Runs at build time only.
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cstdio>

// Walks the tree under _raster and paints each drawing into an image, taking the output path and
// pixel size from the file name. An entry that fails is reported and counted while the loop goes
// on, so one run shows all failures. The count then decides between exit codes 0 and 1; 2 means
// wrong usage.
int main(int argc, char **argv)
{
    // Must precede the QGuiApplication constructor, which loads the platform plugin; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lnvo3_rasterize <generated-dir>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    const QString rasterDir = root.filePath(QStringLiteral("_raster"));
    const QRegularExpression sizeRe(QStringLiteral("^(.*)@(?:(\\d+)x(\\d+)|auto)\\.svg$"));
    int failures = 0;
    QDirIterator it(rasterDir, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(rasterDir).relativeFilePath(src);
        const QRegularExpressionMatch m = sizeRe.match(rel);
        QSvgRenderer renderer(src);
        if (!m.hasMatch() || !renderer.isValid()) {
            std::fprintf(stderr, "cannot render %s\n", qPrintable(src));
            ++failures;
            continue;
        }
        // With "@auto" the size groups stay empty.
        const QSize size = m.captured(2).isEmpty() ? renderer.defaultSize()
                                                   : QSize(m.captured(2).toInt(), m.captured(3).toInt());
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would show through wherever the drawing
        // paints nothing.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        const QString target = root.filePath(m.captured(1));
        QDir().mkpath(QFileInfo(target).path());
        const QString tmp = target + QStringLiteral(".tmp.png");
        // QDir::rename does not replace an existing file.
        if (QFile::exists(target))
            QFile::remove(target);
        if (!image.save(tmp, "PNG") || !QDir().rename(tmp, target)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(target));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
