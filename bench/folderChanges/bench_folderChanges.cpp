// Runs seeded sequences of random changes on a folder a thumbnails view
// shows and prints how many differences were left between the view and the
// folder. Usage: lnvo3_bench_folderChanges [sequences=500] [changes=20]
// [first seed=1] [jobs=16]; with more than one job it runs copies of itself.

#include "RandomFolderChanges.h"
#include "ThumbnailsTestFiles.h"

#include <ImageBrowserSortModel.h>
#include <ThumbnailsView.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <cstdio>

// With several jobs the process only coordinates: it starts copies of itself on consecutive seed
// ranges, passes on their output and adds up their counts. With one job it does the work: each
// seed gets a new model, view and temporary folder, and RandomFolderChanges::run returns the
// differences left. The two paths are joined by text alone, as the parent parses the summary lines
// the worker prints last, so their wording must change together.
int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plugin when constructed; the
    // children inherit the setting.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int sequences = args.value(1, QStringLiteral("500")).toInt();
    const int changes = args.value(2, QStringLiteral("20")).toInt();
    const int first = args.value(3, QStringLiteral("1")).toInt();
    const int jobs = qMax(1, args.value(4, QStringLiteral("16")).toInt());

    int differences = 0;
    int failed = 0;
    if (jobs > 1) {
        QList<QProcess *> children;
        // Rounded up so no sequence is lost: 500 over 16 jobs gives 32 each, and the last child
        // gets the remaining 20.
        const int each = (sequences + jobs - 1) / jobs;
        for (int start = 0; start < sequences; start += each) {
            auto *child = new QProcess(&app);
            child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // The final "1" sends the child down the single-job path; otherwise it would start
            // children too.
            child->start(app.applicationFilePath(),
                         {QString::number(qMin(each, sequences - start)), QString::number(changes),
                          QString::number(first + start), QStringLiteral("1")});
            children << child;
        }
        // Waiting in start order keeps the reports in seed order; -1 turns off the default
        // timeout.
        for (QProcess *child : children) {
            child->waitForFinished(-1);
            const QByteArray out = child->readAllStandardOutput();
            std::fputs(out.constData(), stdout);
            for (const QByteArray &line : out.split('\n')) {
                if (line.startsWith("differences "))
                    differences += line.split(' ').value(1).toInt();
                if (line.startsWith("sequences with differences "))
                    failed += line.split(' ').value(3).toInt();
            }
        }
        std::printf("total: %d sequences of %d changes, %d with differences, %d differences\n", sequences, changes,
                    failed, differences);
        std::fflush(stdout);
        return 0;
    }

    qRegisterMetaType<const CThumbnailsView *>("const CThumbnailsView*");
    ThumbnailsTestFiles::addProgramFormats(true);
    if (!Orvane::Engine::Initialize(Orvane::Engine::Configuration())) {
        std::fprintf(stderr, "the engine does not start\n");
        return 1;
    }
    for (int s = 0; s < sequences; ++s) {
        // To repeat one reported seed, pass 1 sequence, the same number of changes, that seed and
        // 1 job.
        const quint32 seed = quint32(first + s);
        CImageBrowserSortModel proxy;
        CThumbnailsView view;
        view.setupViewport(nullptr);
        view.setModel(&proxy);
        view.resize(700, 400);
        view.show();
        QTest::qWaitForWindowExposed(&view);
        QTemporaryDir tmp;
        view.showFolder(tmp.path());
        // Lets the first scan settle before changes begin, but goes on after five seconds either
        // way.
        QTest::qWaitFor([&] { return view.fileModel()->filesScanner().isIdle(); }, 5000);
        QStringList log;
        const QStringList left = RandomFolderChanges::run(proxy, tmp.path(), seed, changes, &log);
        if (!left.isEmpty()) {
            ++failed;
            differences += left.size();
            std::printf("seed %u:\n  %s\n  --\n  %s\n", seed, qPrintable(log.join(QStringLiteral("\n  "))),
                        qPrintable(left.join(QStringLiteral("\n  "))));
        }
        // Runs while the folder still exists: tmp is declared after the view, so it is destroyed,
        // and its directory deleted, first.
        view.clear();
    }
    std::printf("differences %d\nsequences with differences %d\n", differences, failed);
    std::fflush(stdout);
    Orvane::Engine::Finalize();
    return 0;
}
