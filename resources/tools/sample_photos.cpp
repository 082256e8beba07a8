// Writes photographs that a Debian package ships only inside a Qt resource file
// (GCompris' monuments, as WebP) out as JPEG sample pictures.
//
//   lnvo3_sample_photos <file.rcc> <folder> <resource path>=<name.jpg>...

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QResource>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <file.rcc> <folder> <resource path>=<name.jpg>...\n", argv[0]);
        return 2;
    }
    if (!QResource::registerResource(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s: not a readable resource file\n", argv[1]);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "%s: cannot make the folder\n", argv[2]);
        return 1;
    }
    int failures = 0;
    for (int i = 3; i < argc; ++i) {
        const QString pair = QString::fromLocal8Bit(argv[i]);
        const int eq = pair.indexOf(QLatin1Char('='));
        const QString name = pair.mid(eq + 1);
        // Only a plain file name: the folder is the one given.
        if (eq <= 0 || name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.'))) {
            std::fprintf(stderr, "%s: expected <resource path>=<name.jpg>\n", argv[i]);
            ++failures;
            continue;
        }
        const QImage image(QStringLiteral(":/") + pair.left(eq));
        if (image.isNull()) {
            // WebP needs Qt's image format plugins (qt5-image-formats-plugins).
            std::fprintf(stderr, "%s: cannot read the picture\n", qPrintable(pair.left(eq)));
            ++failures;
            continue;
        }
        QImageWriter writer(folder.filePath(name), "jpeg");
        writer.setQuality(95);
        if (!writer.write(image)) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(folder.filePath(name)), qPrintable(writer.errorString()));
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
