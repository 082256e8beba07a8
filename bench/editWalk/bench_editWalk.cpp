// Runs the edit walk of the window test (modules/standalone/tests/EditWalk.h)
// on the real main window, walk after walk with the seeds first, first + 1,
// ..., until the number of walks or the seconds asked are reached, and prints
// the walks run, the steps of each kind and every failing walk with its seed,
// its steps and how to replay it. Exit code 1 when a walk failed. The walks
// run in processes of this program (--child): one whose walk ended the
// program is followed by a new one.
//
//   cmake/run-test.sh xvfb build/bin/lnvo3_bench_editWalk [--walks N] [--seconds S]
//       [--steps N] [--first-seed N]
// (run-test.sh gives it a private HOME and a virtual screen).
#include "Application.h"
#include "DictionaryHooks.h"
#include "EditWalk.h"
#include "MainWindow.h"
#include "WindowTestSupport.h"

#include <CEutils.h>

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The walks of one process: from `firstSeed` on until `walks` ran or one
// ended the program (its window is done then). Prints one line a walk and a
// summary the parent adds up: "summary walks N", "summary steps N",
// "summary kind\t<name>\t<count>", "summary failed <seed>".
int runWalks(int argc, char *argv[], long walks, int steps, unsigned long firstSeed)
{
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    (void)argc;
    CApplication application(appArgc, appArgv);
    CEutils::setProcessingHook(applyDefaultParameters);
    CEutils::setStateHook(cleanupStateParameters);
    QTemporaryDir folder;
    QString error;
    if (!folder.isValid() || !EditWalk::useSaver(QStringLiteral(LNVO3_SAVER), &error)
        || !EditWalk::takeQuitSignals(&error)) {
        std::fprintf(stderr, "cannot set up: %s\n", qPrintable(error));
        return 1;
    }
    if (application.initialize(nullptr) != CBaseApplication::InitWindowShown || !WindowTestSupport::window()) {
        std::fprintf(stderr, "the main window did not come up\n");
        return 1;
    }
    WindowTestSupport::window()->resize(1400, 900);
    if (!QTest::qWaitForWindowExposed(WindowTestSupport::window())) {
        std::fprintf(stderr, "the main window was not shown\n");
        return 1;
    }
    long run = 0;
    long stepsRun = 0;
    QMap<QString, int> kinds;
    bool ended = false;
    while (run < walks && !ended) {
        const quint32 seed = quint32(firstSeed + run);
        ++run;
        std::printf("start %u\n", seed);
        std::fflush(stdout);
        EditWalk::CWalk walk(seed, steps, folder.path());
        const bool passed = walk.run();
        ended = walk.programEnded();
        for (auto it = walk.kinds().cbegin(); it != walk.kinds().cend(); ++it)
            kinds[it.key()] += it.value();
        stepsRun += walk.steps().size();
        if (!passed)
            std::printf("FAILED %s", qPrintable(walk.report()));
        else
            std::printf("walk %u passed, %d steps%s\n", seed, int(walk.steps().size()),
                        ended ? ", the program ended" : "");
        if (!passed)
            std::printf("summary failed %u\n", seed);
        std::fflush(stdout);
    }
    if (!ended)
        WindowTestSupport::window()->setImageModified(false);
    std::printf("summary walks %ld\nsummary steps %ld\n", run, stepsRun);
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        std::printf("summary kind\t%s\t%d\n", qPrintable(it.key()), it.value());
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    long walks = 0;
    long seconds = 0;
    int steps = 40;
    unsigned long firstSeed = 1000;
    bool child = false;
    for (int i = 1; i < argc; i += 2) {
        if (!std::strcmp(argv[i], "--child")) {
            child = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s wants a value\n", argv[i]);
            return 2;
        }
        if (!std::strcmp(argv[i], "--walks"))
            walks = std::strtol(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::strtol(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--steps"))
            steps = int(std::strtol(argv[i + 1], nullptr, 10));
        else if (!std::strcmp(argv[i], "--first-seed"))
            firstSeed = std::strtoul(argv[i + 1], nullptr, 10);
        else {
            std::fprintf(stderr, "usage: %s [--walks N] [--seconds S] [--steps N] [--first-seed N]\n", argv[0]);
            return 2;
        }
    }
    if (walks <= 0 && seconds <= 0)
        walks = 10;
    if (steps <= 0) {
        std::fprintf(stderr, "--steps must be at least 1\n");
        return 2;
    }
    if (child)
        return runWalks(argc, argv, walks, steps, firstSeed);

    // A walk that ends the program ends its process: the walks go on in a new one.
    QCoreApplication parent(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    long run = 0;
    long stepsRun = 0;
    long processes = 0;
    QMap<QString, int> kinds;
    QStringList failedSeeds;
    while ((walks <= 0 || run < walks) && (seconds <= 0 || clock.elapsed() < seconds * 1000)) {
        const unsigned long seed = firstSeed + run;
        const long left = walks > 0 ? walks - run : 1000000;
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setEnvironment(
            EditWalk::childEnvironment(QDir(folder.path()).filePath(QStringLiteral("p%1").arg(processes++))));
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--child"), QStringLiteral("--walks"), QString::number(seconds > 0 ? 1 : left),
                       QStringLiteral("--steps"), QString::number(steps), QStringLiteral("--first-seed"),
                       QString::number(seed)});
        if (!process.waitForStarted()) {
            std::fprintf(stderr, "cannot start a walk process: %s\n", qPrintable(process.errorString()));
            return 1;
        }
        long walksThere = 0;
        QString started;
        QByteArray pending;
        auto take = [&](const QByteArray &line) {
            const QString text = QString::fromUtf8(line);
            if (text.startsWith(QLatin1String("summary walks ")))
                walksThere = text.mid(14).toLong();
            else if (text.startsWith(QLatin1String("summary steps ")))
                stepsRun += text.mid(14).toLong();
            else if (text.startsWith(QLatin1String("summary kind\t")))
                kinds[text.section(QLatin1Char('\t'), 1, 1)] += text.section(QLatin1Char('\t'), 2, 2).toInt();
            else if (text.startsWith(QLatin1String("summary failed ")))
                failedSeeds << text.mid(15);
            else if (text.startsWith(QLatin1String("start ")))
                started = text.mid(6);
            else
                std::printf("%s\n", line.constData());
        };
        while (process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(1000);
            pending += process.readAllStandardOutput();
            int at;
            while ((at = pending.indexOf('\n')) >= 0) {
                take(pending.left(at));
                pending.remove(0, at + 1);
            }
            std::fflush(stdout);
        }
        pending += process.readAllStandardOutput();
        for (const QByteArray &line : pending.split('\n')) {
            if (!line.isEmpty())
                take(line);
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || walksThere == 0) {
            // The process died in a walk: that walk failed, the next goes on in a new one.
            std::printf("FAILED seed %s: the walk's process ended (%s, code %d)\n", qPrintable(started),
                        process.exitStatus() == QProcess::NormalExit ? "exit" : "crash", process.exitCode());
            if (!started.isEmpty() && !failedSeeds.contains(started))
                failedSeeds << started;
            walksThere = started.isEmpty() ? 1 : long(started.toULong() - seed + 1);
            if (walksThere <= 0)
                walksThere = 1;
        }
        run += walksThere;
        std::printf("so far: walks %ld, steps %ld, failed %d, %.1f s\n", run, stepsRun, int(failedSeeds.size()),
                    clock.elapsed() / 1000.0);
        QStringList counts;
        for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
            counts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
        std::printf("so far kinds: %s\n", qPrintable(counts.join(QStringLiteral("; "))));
        std::fflush(stdout);
    }
    std::printf("walks %ld\nsteps %ld\nprocesses %ld\nseconds %.1f\n", run, stepsRun, processes,
                clock.elapsed() / 1000.0);
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        std::printf("kind %-32s %d\n", qPrintable(it.key()), it.value());
    std::printf("failed %d%s%s\n", int(failedSeeds.size()), failedSeeds.isEmpty() ? "" : ": seeds ",
                qPrintable(failedSeeds.join(QLatin1Char(' '))));
    return failedSeeds.isEmpty() ? 0 : 1;
}
