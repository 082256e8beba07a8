// What the inner sliders' and their bubbles' application-wide event filters
// add to every event of the program: a settings column of six modules with
// 15 bubble sliders whose bubbles exist, against an empty window of the same
// size, each sent the same 10,000 synthetic mouse moves, presses and
// releases through the application. Run under Xvfb (or offscreen):
//   xvfb-run -a build-dev/bin/lnvo3_bench_uiControls [rounds]
#include "../BenchSupport.h"
#include "CInternalSlider.h"
#include "CSettingsWidget.h"
#include "PanelTestSupport.h"

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kEvents = 10000;
constexpr double kTargetMicroseconds = 10.0;
const QSize kWindowSize(320, 900);

// Sends kEvents events to `target` through the application: moves across
// the widget, with a press and a release after every other move. Returns
// microseconds per event.
double sendEvents(QWidget *target)
{
    const QSize size = target->size();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kEvents;) {
        const QPoint pos((i * 7) % size.width(), (i * 13) % size.height());
        const QPointF global = target->mapToGlobal(pos);
        QMouseEvent move(QEvent::MouseMove, pos, global, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        ++i;
        if (i % 2 == 0 && i + 1 < kEvents) {
            QMouseEvent press(QEvent::MouseButtonPress, pos, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, pos, global, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(target, &release);
            i += 2;
        }
    }
    return timer.nsecsElapsed() / 1000.0 / kEvents;
}

} // namespace

int main(int argc, char **argv)
{
    TestApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    TestHost host;
    host.engine = &PanelTest::engine();
    QList<FakeModule *> modules;
    QList<ICorrectionModuleInterface *> interfaces;
    const QList<QPair<QString, int>> setup{{"Distortion", 3}, {"Anamorphosis", 2}, {"Keystoning", 3},
                                           {"Horizon", 2},    {"Crop", 2},         {"Tiltshift", 3}};
    for (const auto &entry : setup) {
        const QString id = entry.first;
        const int count = entry.second;
        auto *module = new FakeModule(id, id, modules.size());
        module->paneFactory = [&host, id, count](QWidget *parent) {
            return new FakePane(&host, id, parent, count);
        };
        modules.append(module);
        interfaces.append(module);
    }

    CSettingsWidget column;
    column.setCorrectionModules(interfaces, &host);
    column.resize(kWindowSize);
    column.show();
    QWidget empty;
    empty.resize(kWindowSize);
    empty.show();
    QTest::qWaitForWindowExposed(&column);
    QTest::qWaitForWindowExposed(&empty);

    // Every bubble created (each adds its own filter), then back to the
    // ordinary hover rules.
    int bubbles = 0;
    const QList<ColorBubbleCESlider *> sliders = column.findChildren<ColorBubbleCESlider *>();
    for (ColorBubbleCESlider *slider : sliders) {
        slider->setBubbleEnabled(true);
        slider->setBubbleEnabled(false);
        auto *inner = qobject_cast<CInternalSlider *>(slider->innerSlider());
        bubbles += inner && inner->bubble() ? 1 : 0;
    }
    QCoreApplication::processEvents();

    QWidget *columnTarget = column.contentWidget();
    std::vector<double> withColumn, withEmpty;
    sendEvents(columnTarget); // warm-up
    sendEvents(&empty);
    for (int r = 0; r < rounds; ++r) {
        withColumn.push_back(sendEvents(columnTarget));
        withEmpty.push_back(sendEvents(&empty));
        QCoreApplication::processEvents();
    }
    const double a = Bench::median(withColumn);
    const double b = Bench::median(withEmpty);
    std::printf("settings column: %d frames, %d bubble sliders, %d bubbles created\n",
                int(column.findChildren<QWidget *>(QRegularExpression(QStringLiteral("Pane$"))).size()),
                int(sliders.size()), bubbles);
    std::printf("%d events per round, %d rounds (medians)\n", kEvents, rounds);
    std::printf("column window: %.3f us/event\nempty window:  %.3f us/event\n", a, b);
    std::printf("added per event: %.3f us (target <= %.1f us): %s\n", a - b, kTargetMicroseconds,
                a - b <= kTargetMicroseconds ? "within target" : "OVER TARGET");
    qDeleteAll(modules);
    return 0;
}
