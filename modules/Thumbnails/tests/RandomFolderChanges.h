#pragma once

// Seeded random changes made to a folder a thumbnails view shows, as another
// program makes them (copies of a few pictures of distinct flat colours under
// a few names, removals, renames also onto an existing name, rewrites in
// place, touches), with pauses from none to past the watcher's batch. Once the
// last change has settled, the view's rows must be the folder's files and
// each row's thumbnail the colour its file holds.

#include <FileDataModel.h>
#include <LinuxFileWatcher.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QTest>

#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RandomFolderChanges {

inline QColor colour(int i)
{
    static const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
    return colours[i % 5];
}

// The five pictures' bytes, of five sizes too.
inline QByteArray picture(int i)
{
    static QByteArray pictures[5];
    if (pictures[i].isEmpty()) {
        QImage image(120 + 16 * i, 80, QImage::Format_RGB32);
        image.fill(colour(i));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 95);
        pictures[i] = bytes;
    }
    return pictures[i];
}

// As `cp`: a new file, or the old one rewritten in place.
inline bool copyIn(const QString &path, int pictureIndex)
{
    QFile file(path);
    const QByteArray bytes = picture(pictureIndex);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24 && qAbs(a.blue() - b.blue()) <= 24;
}

// The differences between the model's rows and the folder's files (expected
// picture by name), one line each; empty when they agree.
inline QStringList differences(const QAbstractItemModel &model, const QMap<QString, int> &expected)
{
    QStringList lines;
    QMap<QString, int> rows;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QModelIndex index = model.index(r, 0);
        const QString name = QFileInfo(index.data(CFileDataModel::SourcePathRole).toString()).fileName();
        rows[name]++;
        if (!expected.contains(name)) {
            lines << QStringLiteral("%1 shown, not in the folder").arg(name);
            continue;
        }
        const int state = index.data(CFileDataModel::ThumbnailStateRole).toInt();
        const QImage image = index.data(Qt::DecorationRole).value<QPixmap>().toImage();
        const QColor seen = image.isNull() ? QColor() : image.pixelColor(image.rect().center());
        if (image.isNull() || !near(seen, colour(expected.value(name))))
            lines << QStringLiteral("%1 shows %2 (state %3), its file %4")
                         .arg(name, image.isNull() ? QStringLiteral("nothing") : seen.name())
                         .arg(state)
                         .arg(colour(expected.value(name)).name());
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!rows.contains(it.key()))
            lines << QStringLiteral("%1 in the folder, not shown").arg(it.key());
        else if (rows.value(it.key()) > 1)
            lines << QStringLiteral("%1 shown %2 times").arg(it.key()).arg(rows.value(it.key()));
    }
    return lines;
}

// Runs `steps` random changes on `folder`, which `model` shows, and returns
// the differences left once they have settled (waits up to `settleMs` for
// none). `log` gets one line per change.
inline QStringList run(const QAbstractItemModel &model, const QString &folder, quint32 seed, int steps,
                       QStringList *log = nullptr, int settleMs = 8000)
{
    std::mt19937 random(seed);
    const auto below = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    const QDir dir(folder);
    QMap<QString, int> files; // name -> picture; the folder starts empty
    const auto nameOf = [](int i) { return QStringLiteral("P%1.jpg").arg(i); };
    for (int step = 0; step < steps; ++step) {
        const QStringList present = files.keys();
        const int kind = present.isEmpty() ? 0 : below(5);
        QString line;
        if (kind == 0 || kind == 3) {
            // A copy in, over an existing file or not; a rewrite in place.
            const QString name = kind == 3 ? present.at(below(present.size())) : nameOf(below(8));
            const int p = below(5);
            if (!copyIn(dir.filePath(name), p))
                return {QStringLiteral("cannot write %1").arg(name)};
            files[name] = p;
            line = QStringLiteral("cp %1 %2").arg(p).arg(name);
        } else if (kind == 1) {
            const QString name = present.at(below(present.size()));
            if (!QFile::remove(dir.filePath(name)))
                return {QStringLiteral("cannot remove %1").arg(name)};
            files.remove(name);
            line = QStringLiteral("rm %1").arg(name);
        } else if (kind == 2) {
            const QString from = present.at(below(present.size()));
            const QString to = nameOf(below(8));
            if (::rename(QFile::encodeName(dir.filePath(from)).constData(),
                         QFile::encodeName(dir.filePath(to)).constData()) != 0)
                return {QStringLiteral("cannot rename %1").arg(from)};
            const int p = files.take(from);
            files[to] = p;
            line = QStringLiteral("mv %1 %2").arg(from, to);
        } else {
            const QString name = present.at(below(present.size()));
            if (::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), nullptr, 0) != 0)
                return {QStringLiteral("cannot touch %1").arg(name)};
            line = QStringLiteral("touch %1").arg(name);
        }
        // Half the pauses none, the others up to past the watcher's batch.
        const int pause = below(2) == 0 ? 0 : below(CLinuxFileWatcher::kLatencyMs + 200);
        if (log)
            *log << QStringLiteral("%1, then %2 ms").arg(line).arg(pause);
        if (pause > 0)
            QTest::qWait(pause);
    }
    QStringList left;
    QTest::qWaitFor(
        [&] {
            left = differences(model, files);
            return left.isEmpty();
        },
        settleMs);
    // Still so a batch later: nothing was on its way.
    if (left.isEmpty()) {
        QTest::qWait(CLinuxFileWatcher::kLatencyMs + 300);
        left = differences(model, files);
    }
    return left;
}

} // namespace RandomFolderChanges
