// Adds a lens's radial distortion to a picture, as the lens would have taken it: the sample for
// the automatic lens correction, made from a licensed picture that no such lens took.
//
//   lnvo3_sample_lens <in> <out.jpg> <k1> <k2>
//
// The model is the calibration modules' own: r_src = r (1 + k1 r^2 + k2 r^4), r the distance from
// the centre in the corrected picture over its half-diagonal, r_src the same in the photograph.
// The corrected picture is scaled so that the photograph's corners still fall inside it.

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

double corrected(double rSrc, double k1, double k2)
{
    // Newton's method from r = r_src; the polynomial is monotonic for the lenses' coefficients.
    double r = rSrc;
    for (int i = 0; i < 20; ++i) {
        const double r2 = r * r, f = r * (1 + k1 * r2 + k2 * r2 * r2) - rSrc, d = 1 + 3 * k1 * r2 + 5 * k2 * r2 * r2;
        if (!(d > 0))
            break;
        r -= f / d;
    }
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bool ok1 = false, ok2 = false;
    const double k1 = argc == 5 ? QString::fromLocal8Bit(argv[3]).toDouble(&ok1) : 0;
    const double k2 = argc == 5 ? QString::fromLocal8Bit(argv[4]).toDouble(&ok2) : 0;
    if (!ok1 || !ok2 || std::fabs(k1) > 1 || std::fabs(k2) > 1) {
        std::fprintf(stderr, "usage: %s <in> <out.jpg> <k1> <k2> (|k| <= 1)\n", argv[0]);
        return 2;
    }
    const QImage in = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    if (in.isNull()) {
        std::fprintf(stderr, "%s: cannot read the picture\n", argv[1]);
        return 1;
    }
    const int w = in.width(), h = in.height();
    const double cx = w / 2.0, cy = h / 2.0, half = std::hypot(cx, cy);
    const double scale = 1.0 / corrected(1.0, k1, k2);
    QImage out(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Pixel centres; the source point sampled bilinearly.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, rSrc = std::hypot(dx, dy) / half;
            const double f = rSrc > 1e-9 ? corrected(rSrc, k1, k2) / rSrc * scale : scale;
            const double sx = cx + dx * f - 0.5, sy = cy + dy * f - 0.5;
            const int x0 = std::clamp(int(std::floor(sx)), 0, w - 1), y0 = std::clamp(int(std::floor(sy)), 0, h - 1);
            const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
            const double fx = std::clamp(sx - x0, 0.0, 1.0), fy = std::clamp(sy - y0, 0.0, 1.0);
            auto at = [&](int xx, int yy) { return in.pixel(xx, yy); };
            double c[3];
            for (int k = 0; k < 3; ++k) {
                auto ch = [&](QRgb p) { return k == 0 ? qRed(p) : k == 1 ? qGreen(p) : qBlue(p); };
                c[k] = (1 - fy) * ((1 - fx) * ch(at(x0, y0)) + fx * ch(at(x1, y0))) + fy * ((1 - fx) * ch(at(x0, y1)) + fx * ch(at(x1, y1)));
            }
            row[x] = qRgb(int(c[0] + 0.5), int(c[1] + 0.5), int(c[2] + 0.5));
        }
    }
    QImageWriter writer(QString::fromLocal8Bit(argv[2]), "jpeg");
    writer.setQuality(95);
    if (!writer.write(out)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], qPrintable(writer.errorString()));
        return 1;
    }
    return 0;
}
