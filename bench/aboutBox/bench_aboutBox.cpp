// How soon the about box appears: from its construction (the About click) to
// its first paint, and to the moment its last acknowledgement label is in,
// with the licence texts of the build's share/lnvo3/Licenses, styled as the
// program styles it, and the longest time the event loop stood still while
// the labels came in. The goals: a first paint within 0.5 s, no standstill
// over 0.2 s. Run under Xvfb:
//   xvfb-run -a build/bin/lnvo3_bench_aboutBox [rounds]
#include "../BenchSupport.h"
#include "AboutDlg.h"
#include "AppStyleSheets.h"
#include "LicensesDownloadThread.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <cstdio>
#include <vector>

namespace {

constexpr double kGoalSeconds = 0.5;
constexpr double kStallGoalSeconds = 0.2;
constexpr int kWaitMs = 60000;

// Records when the box it watches is first painted, on `clock`.
class CFirstPaint : public QObject
{
public:
    CFirstPaint(QObject *box, const QElapsedTimer &clock) : m_clock(clock) { box->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_atNs < 0)
            m_atNs = m_clock.nsecsElapsed();
        return false;
    }
    qint64 atNs() const { return m_atNs; }

private:
    const QElapsedTimer &m_clock;
    qint64 m_atNs = -1;
};

QList<QLabel *> labelsOf(const QWidget *box)
{
    return box->findChildren<QLabel *>(QStringLiteral("lbVisitOrvanePatentsPage"));
}

// The last file's text is in once a label past the notice ends it; a long
// text comes in several labels, so their number tells nothing.
bool lastTextIn(const QWidget *box, const QString &lastText)
{
    const QList<QLabel *> labels = labelsOf(box);
    return labels.size() > 1 && !labels.last()->text().isEmpty() && lastText.endsWith(labels.last()->text());
}

// Runs the event loop until `done` or kWaitMs; false on the time-out.
template <typename Done>
bool runUntil(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > kWaitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    Bench::PrivateHome home;
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    ORVANE_NAMESPACE::loadFonts();
    ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), &app);

    const QDir licences(licensesDirName());
    const QStringList files = licences.entryList({QStringLiteral("*.txt")});
    qint64 bytes = 0;
    for (const QString &file : files)
        bytes += QFileInfo(licences.filePath(file)).size();
    if (files.isEmpty()) {
        std::fprintf(stderr, "no licence texts in %s\n", qPrintable(licences.path()));
        return 1;
    }
    if (files.size() < 3) {
        std::fprintf(stderr, "fewer than three licence texts in %s: none comes in later\n", qPrintable(licences.path()));
        return 1;
    }
    QString lastText;
    {
        QFile last(licences.filePath(files.last()));
        if (!last.open(QIODevice::ReadOnly | QIODevice::Text))
            return 1;
        lastText = readLicenseFile(&last);
    }
    int labels = 0;

    std::vector<double> firstPaint, allLabels, longestStall;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        QPointer<CAboutDlg> box(new CAboutDlg);
        CFirstPaint paint(box, clock);
        box->show();
        // The longest time the event loop did not turn while the labels came in.
        qint64 lastTurnNs = -1, stallNs = 0;
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout, [&]() {
            const qint64 now = clock.nsecsElapsed();
            if (lastTurnNs >= 0)
                stallNs = qMax(stallNs, now - lastTurnNs);
            lastTurnNs = now;
        });
        const bool painted = runUntil([&]() { return paint.atNs() >= 0; });
        turns.start(0);
        if (!painted || !runUntil([&]() { return lastTextIn(box, lastText); })) {
            std::fprintf(stderr, "the box did not paint or fill within %d ms\n", kWaitMs);
            return 1;
        }
        allLabels.push_back(clock.nsecsElapsed() / 1e9);
        firstPaint.push_back(paint.atNs() / 1e9);
        longestStall.push_back(stallNs / 1e9);
        labels = labelsOf(box).size();
        delete box;
        Bench::pause(100);
    }
    const double paintSeconds = Bench::median(firstPaint);
    std::printf("licence texts: %d files, %lld bytes, %d labels\n", int(files.size()), bytes, labels);
    std::printf("first paint: %.3f s (median of %d; goal <= %.1f s: %s)\n", paintSeconds, rounds, kGoalSeconds,
                paintSeconds <= kGoalSeconds ? "met" : "missed");
    const double stallSeconds = Bench::median(longestStall);
    std::printf("last label in: %.3f s; the event loop stood still for up to %.3f s meanwhile (goal <= %.1f s: %s)\n",
                Bench::median(allLabels), stallSeconds, kStallGoalSeconds, stallSeconds <= kStallGoalSeconds ? "met" : "missed");
    return 0;
}
