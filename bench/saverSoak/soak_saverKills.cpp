// Saves many large pictures through the background saver, as the main program
// queues them, while its saver process is killed with SIGKILL at random
// moments, and checks what a user would find afterwards:
// - every picture is saved except those whose saver died twice while
//   rendering or writing it;
// - every saved picture is byte for byte the one an undisturbed save writes
//   (nothing truncated) and decodes at its full size;
// - the output folder holds nothing else (no temporary left behind);
// - each output's XMP and ICC profile are the input's byte for byte, its IPTC
//   and EXIF the same (exiftool), but for the EXIF tags a save rewrites.
//
// Usage: lnvo3_soak_saverKills <work folder> [saves 50] [kills 100] [seed 1]
//                              [shortest and longest time between kills, ms: 300 5000]
// Inputs are the sample photographs, enlarged 2x with their metadata kept and
// two IPTC datasets added (exiv2); outputs alternate between JPEG and 16-bit
// TIFF. Needs exiv2 and exiftool; run it with a private HOME.

#include <BackgroundSaver.h>
#include <DataExchangeClientSide.h>

#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtGui/QImage>

#include <csignal>
#include <cstdio>
#include <functional>

namespace {

struct Save
{
    QString input;
    QString output;
    QString reference;
    int deathsInOwnRender = 0;
    int result = -1; // 0 saved, else the error code
};

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The segments of a JPEG before its scan, each with its marker.
QList<QPair<int, QByteArray>> segmentsOf(const QByteArray &jpeg)
{
    QList<QPair<int, QByteArray>> segments;
    for (int at = 2; at + 4 <= jpeg.size() && quint8(jpeg.at(at)) == 0xFF;) {
        const int marker = quint8(jpeg.at(at + 1));
        if (marker == 0xDA)
            break;
        const int length = (quint8(jpeg.at(at + 2)) << 8) | quint8(jpeg.at(at + 3));
        segments.append({marker, jpeg.mid(at, length + 2)});
        at += length + 2;
    }
    return segments;
}

bool isMetadata(int marker) { return marker >= 0xE1 && marker <= 0xEF; }

// The JPEG `scaled` with the metadata segments (EXIF, XMP, ICC) of `original` in place of its
// own, but for its IPTC.
QByteArray withSegmentsOf(const QByteArray &original, const QByteArray &scaled)
{
    QByteArray head("\xFF\xD8", 2);
    int rest = 2;
    const QList<QPair<int, QByteArray>> own = segmentsOf(scaled);
    for (const auto &segment : own) {
        rest += segment.second.size();
        if (!isMetadata(segment.first))
            head.append(segment.second);
        if (segment.first == 0xE0) {
            for (const auto &theirs : segmentsOf(original)) {
                if (isMetadata(theirs.first))
                    head.append(theirs.second);
            }
            for (const auto &iptc : own) {
                if (iptc.first == 0xED)
                    head.append(iptc.second);
            }
        }
    }
    return head + scaled.mid(rest);
}

QByteArray exiftool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"), arguments);
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput();
}

QJsonObject tagsOf(const QString &path, const QString &group)
{
    const QJsonArray all = QJsonDocument::fromJson(
                               exiftool({QStringLiteral("-j"), QStringLiteral("-a"), QStringLiteral("-G1"),
                                         QStringLiteral("-n"), QStringLiteral("-%1:all").arg(group), path}))
                               .array();
    QJsonObject tags = all.isEmpty() ? QJsonObject() : all.first().toObject();
    tags.remove(QStringLiteral("SourceFile"));
    return tags;
}

// What the save rewrites: its own software and orientation, the picture's size and layout
// (the source's chroma siting included), and the thumbnail.
bool rewrittenBySave(const QString &key)
{
    static const QSet<QString> names = {
        QStringLiteral("Software"), QStringLiteral("Orientation"), QStringLiteral("ExifImageWidth"),
        QStringLiteral("ExifImageHeight"), QStringLiteral("ImageWidth"), QStringLiteral("ImageHeight"),
        QStringLiteral("BitsPerSample"), QStringLiteral("Compression"), QStringLiteral("PhotometricInterpretation"),
        QStringLiteral("StripOffsets"), QStringLiteral("SamplesPerPixel"), QStringLiteral("RowsPerStrip"),
        QStringLiteral("StripByteCounts"), QStringLiteral("PlanarConfiguration"), QStringLiteral("SubfileType"),
        QStringLiteral("YCbCrPositioning")};
    return key.startsWith(QLatin1String("IFD1:")) || names.contains(key.section(QLatin1Char(':'), 1));
}

// The metadata differences between input and output, as text; empty when none.
QStringList metadataDifferences(const QString &input, const QString &output)
{
    QStringList differences;
    for (const QString &block : {QStringLiteral("XMP"), QStringLiteral("ICC_Profile")}) {
        const QByteArray in = exiftool({QStringLiteral("-b"), QStringLiteral("-") + block, input});
        if (in != exiftool({QStringLiteral("-b"), QStringLiteral("-") + block, output}))
            differences.append(block + QStringLiteral(" differs"));
    }
    for (const QString &group : {QStringLiteral("IPTC"), QStringLiteral("EXIF")}) {
        const QJsonObject in = tagsOf(input, group);
        const QJsonObject out = tagsOf(output, group);
        QSet<QString> keys;
        for (const QString &key : in.keys() + out.keys())
            keys.insert(key);
        for (const QString &key : qAsConst(keys)) {
            // A TIFF cannot carry a unit outside 1 to 3 (libtiff refuses it); Kite.jpg has 0.
            const int unit = in.value(key).toInt();
            if (key == QLatin1String("IFD0:ResolutionUnit") && output.endsWith(QLatin1String(".tif"))
                && (unit < 1 || unit > 3) && !out.contains(key))
                continue;
            if (!rewrittenBySave(key) && in.value(key) != out.value(key))
                differences.append(key);
        }
    }
    return differences;
}

bool decodesFully(const QString &path, QSize expected)
{
    Orvane::Status status;
    Orvane::Image *image = Orvane::LoadFullImage(QFile::encodeName(path).constData(), Orvane::FileFormat(-1),
                                                 Orvane::Dictionary(), status);
    if (!image)
        return false;
    const Orvane::PixelData *pixels = image->GetPixelData();
    const bool ok = pixels && QSize(pixels->GetWidth(), pixels->GetHeight()) == expected;
    image->Release();
    return ok;
}

// Runs the event loop until `done` or `ms` have passed.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(20);
    loop.exec();
    return done();
}

void send(CBackgroundSaver &saver, const QString &input, const QString &output)
{
    saver.sendFileProcessCommand(input, output, Orvane::Dictionary(), 90, false, false, QString(), QString());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s <work folder> [saves] [kills] [seed] [shortest ms] [longest ms]\n", argv[0]);
        return 2;
    }
    const QDir work(args.at(1));
    const int saveCount = args.value(2, QStringLiteral("50")).toInt();
    const int killTarget = args.value(3, QStringLiteral("100")).toInt();
    QRandomGenerator random(args.value(4, QStringLiteral("1")).toUInt());
    const int shortestMs = qMax(1, args.value(5, QStringLiteral("300")).toInt());
    const int spreadMs = qMax(1, args.value(6, QStringLiteral("5000")).toInt() - shortestMs);
    for (const char *sub : {"in", "reference", "out"})
        work.mkpath(QString::fromLatin1(sub));

    const QDir samples(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lnvo3/samples"));
    QStringList inputs;
    QList<QSize> sizes;
    for (const QString &name : samples.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name)) {
        const QByteArray original = contents(samples.filePath(name));
        QImage picture = QImage::fromData(original);
        picture = picture.scaled(picture.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QByteArray scaled;
        {
            QBuffer buffer(&scaled);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "JPEG", 92);
        }
        inputs.append(work.filePath(QStringLiteral("in/") + name));
        sizes.append(picture.size());
        // The samples carry no IPTC: two datasets, written before the original's segments go in.
        if (!write(inputs.last(), scaled)
            || QProcess::execute(QStringLiteral("exiv2"),
                                 {QStringLiteral("-M"), QStringLiteral("set Iptc.Application2.Caption String Soak ") + name,
                                  QStringLiteral("-M"), QStringLiteral("set Iptc.Application2.Keywords String kill"),
                                  inputs.last()})
                   != 0
            || !write(inputs.last(), withSegmentsOf(original, contents(inputs.last()))))
            return 1;
    }
    if (inputs.isEmpty()) {
        std::fprintf(stderr, "no sample pictures in %s\n", qPrintable(samples.path()));
        return 1;
    }

    QList<Save> saves;
    for (int i = 0; i < saveCount; ++i) {
        Save save;
        save.input = inputs.at(i % inputs.size());
        const QString name = QStringLiteral("%1_%2.%3")
                                 .arg(i, 2, 10, QLatin1Char('0'))
                                 .arg(QFileInfo(save.input).completeBaseName())
                                 .arg(i % 2 ? QStringLiteral("tif") : QStringLiteral("jpg"));
        save.output = work.filePath(QStringLiteral("out/") + name);
        save.reference = work.filePath(QStringLiteral("reference/%1.%2")
                                           .arg(QFileInfo(save.input).completeBaseName(),
                                                i % 2 ? QStringLiteral("tif") : QStringLiteral("jpg")));
        saves.append(save);
    }

    CBackgroundSaver saver;
    int finished = 0;
    QString current; // the output whose render the saver reported started
    QObject::connect(&saver, &CBackgroundSaver::imageSaveStarted, [&](const QFileInfo &, const QFileInfo &out) {
        current = out.absoluteFilePath();
    });
    // A save by its output; a failure names only its input: the first open save of it, as the
    // saver goes through them in order.
    const auto record = [&](const QString &input, const QString &output, int code) {
        ++finished;
        for (Save &save : saves) {
            if (save.result < 0 && (output.isEmpty() ? save.input == input : save.output == output)) {
                save.result = code;
                break;
            }
        }
    };

    // Undisturbed saves of each input and format, to compare with.
    QSet<QString> references;
    for (const Save &save : qAsConst(saves)) {
        if (!references.contains(save.reference)) {
            references.insert(save.reference);
            send(saver, save.input, save.reference);
        }
    }
    int referencesDone = 0;
    const QMetaObject::Connection referenceCount =
        QObject::connect(&saver, &CBackgroundSaver::imageSaveCompleated, [&](bool) { ++referencesDone; });
    if (!waitFor([&] { return referencesDone == references.size(); }, 30 * 60 * 1000))
        return 1;
    QObject::disconnect(referenceCount);

    QObject::connect(&saver, &CBackgroundSaver::imageSaveComplete, [&](const QFileInfo &in, const QFileInfo &out) {
        record(in.absoluteFilePath(), out.absoluteFilePath(), 0);
    });
    QObject::connect(&saver, &CBackgroundSaver::imageSaveError,
                     [&](const QFileInfo &in, ApplicationCommand::SaveErrorCode code) {
                         record(in.absoluteFilePath(), QString(), int(code));
                     });
    QObject::connect(&saver, &CBackgroundSaver::imageSaveComplete,
                     [&](const QFileInfo &, const QFileInfo &out) {
                         if (out.absoluteFilePath() == current)
                             current.clear();
                     });
    QObject::connect(&saver, &CBackgroundSaver::imageSaveError, [&](const QFileInfo &, ApplicationCommand::SaveErrorCode) {
        current.clear();
    });

    for (const Save &save : qAsConst(saves))
        send(saver, save.input, save.output);

    // Kills at random moments: while a file renders or is written, while the saver starts, between files.
    int kills = 0;
    int idleKills = 0;
    QTimer killer;
    killer.setSingleShot(true);
    QObject::connect(&killer, &QTimer::timeout, [&] {
        const qint64 pid = saver.client()->lastSaverPid();
        if (kills < killTarget && saver.client()->isSaverAlive() && pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0) {
            ++kills;
            bool charged = false;
            for (Save &save : saves) {
                if (!current.isEmpty() && save.output == current) {
                    ++save.deathsInOwnRender;
                    charged = true;
                }
            }
            idleKills += !charged;
            current.clear();
        }
        killer.start(shortestMs + int(random.bounded(spreadMs)));
    });
    killer.start(shortestMs + int(random.bounded(spreadMs)));
    if (!waitFor([&] { return finished >= saveCount; }, 60 * 60 * 1000))
        std::fprintf(stderr, "not all saves ended\n");
    killer.stop();
    waitFor([&] { return !saver.isProcessing(); }, 10000);

    int saved = 0;
    int lost = 0;
    int lostAsExpected = 0;
    int truncated = 0;
    int metadataMismatches = 0;
    for (int i = 0; i < saves.size(); ++i) {
        const Save &save = saves.at(i);
        if (save.result != 0) {
            ++lost;
            lostAsExpected += save.deathsInOwnRender >= 2;
            std::printf("lost %s: code %d, %d deaths in its render\n", qPrintable(QFileInfo(save.output).fileName()),
                        save.result, save.deathsInOwnRender);
            continue;
        }
        ++saved;
        const bool same = contents(save.output) == contents(save.reference);
        const bool decodes = decodesFully(save.output, sizes.at(inputs.indexOf(save.input)));
        if (!same || !decodes) {
            ++truncated;
            std::printf("damaged %s: %s\n", qPrintable(QFileInfo(save.output).fileName()),
                        same ? "does not decode" : "differs from the undisturbed save");
        }
        const QStringList differences = metadataDifferences(save.input, save.output);
        if (!differences.isEmpty()) {
            ++metadataMismatches;
            std::printf("metadata of %s: %s\n", qPrintable(QFileInfo(save.output).fileName()),
                        qPrintable(differences.join(QStringLiteral(", "))));
        }
    }
    QStringList expectedNames;
    for (const Save &save : qAsConst(saves)) {
        if (save.result == 0)
            expectedNames.append(QFileInfo(save.output).fileName());
    }
    QStringList others = QDir(work.filePath(QStringLiteral("out")))
                             .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : qAsConst(expectedNames))
        others.removeOne(name);
    std::printf("saves %d, kills %d (%d while no file rendered), saved %d, lost %d (%d of them killed twice in their "
                "own render), damaged outputs %d, metadata mismatches %d, other files left %d%s%s\n",
                saveCount, kills, idleKills, saved, lost, lostAsExpected, truncated, metadataMismatches, int(others.size()),
                others.isEmpty() ? "" : ": ", qPrintable(others.join(QStringLiteral(", "))));
    const bool ok = lost == lostAsExpected && truncated == 0 && metadataMismatches == 0 && others.isEmpty();
    return ok ? 0 : 1;
}
