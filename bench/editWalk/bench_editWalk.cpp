// Runs the edit walk of the window test (modules/standalone/tests/EditWalk.h)
// on the real main window, walk after walk with the seeds first, first + 1,
// ..., until the number of walks or the seconds asked are reached, and prints
// the walks run, the steps of each kind and every failing walk with its seed,
// its steps and how to replay it. Exit code 1 when a walk failed.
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

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char *argv[])
{
    long walks = 0;
    long seconds = 0;
    int steps = 40;
    unsigned long firstSeed = 1000;
    for (int i = 1; i + 1 < argc; i += 2) {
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

    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    CApplication application(appArgc, appArgv);
    CEutils::setProcessingHook(applyDefaultParameters);
    CEutils::setStateHook(cleanupStateParameters);
    QTemporaryDir folder;
    QString error;
    if (!folder.isValid() || !EditWalk::useSaver(QStringLiteral(LNVO3_SAVER), &error)) {
        std::fprintf(stderr, "cannot set up: %s\n", qPrintable(error));
        return 1;
    }
    const QString picture = EditWalk::brightPicture(folder.path(), &error);
    if (picture.isEmpty()) {
        std::fprintf(stderr, "no picture: %s\n", qPrintable(error));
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

    QElapsedTimer clock;
    clock.start();
    long run = 0;
    long stepsRun = 0;
    QMap<QString, int> kinds;
    QStringList failedSeeds;
    while ((walks <= 0 || run < walks) && (seconds <= 0 || clock.elapsed() < seconds * 1000)) {
        const quint32 seed = quint32(firstSeed + run);
        ++run;
        if (!EditWalk::startOn(picture, &error)) {
            std::printf("seed %u: cannot start: %s\n", seed, qPrintable(error));
            failedSeeds << QString::number(seed);
            continue;
        }
        EditWalk::CWalk walk(seed, steps, folder.path());
        const bool passed = walk.run();
        for (auto it = walk.kinds().cbegin(); it != walk.kinds().cend(); ++it)
            kinds[it.key()] += it.value();
        stepsRun += walk.steps().size();
        if (!passed) {
            failedSeeds << QString::number(seed);
            std::printf("FAILED %s", qPrintable(walk.report()));
        } else {
            std::printf("walk %u passed, %d steps\n", seed, int(walk.steps().size()));
        }
        std::fflush(stdout);
    }
    WindowTestSupport::window()->setImageModified(false);

    std::printf("walks %ld\nsteps %ld\nseconds %.1f\n", run, stepsRun, clock.elapsed() / 1000.0);
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        std::printf("kind %-24s %d\n", qPrintable(it.key()), it.value());
    std::printf("failed %d%s%s\n", int(failedSeeds.size()), failedSeeds.isEmpty() ? "" : ": seeds ",
                qPrintable(failedSeeds.join(QLatin1Char(' '))));
    return failedSeeds.isEmpty() ? 0 : 1;
}
