// Opens a 24 MP photograph drawn here (6000 x 4000 JPEG) in the process
// engine and measures, over several rounds:
// - change_to_preview_ms: a correction parameter changed through its slot
//   until the new result preview arrives (includes the 200 ms coalescing
//   delay that lets a slider burst become one rendering);
// - render_to_preview_ms: the same without that delay (forceProcessImage);
// - open_to_preview_ms and the peak resident memory.
#include "../BenchSupport.h"
#include "CEParameterKeys.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Returns true if a result preview arrives within timeoutMs. Only signals emitted after the
// connection count, so the preview must be delivered from the event loop, not during the call that
// requested it.
bool waitForPreview(CProcessEngine &engine, int timeoutMs)
{
    QEventLoop loop;
    bool arrived = false;
    const QMetaObject::Connection c =
        QObject::connect(&engine, &CProcessEngine::loResResultImageProcessed, &loop, [&] {
            arrived = true;
            loop.quit();
        });
    // With the loop as receiver, the timeout is dropped when the loop is destroyed, so an early
    // preview leaves no stale timer to end a later wait.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    // The lambda holds references to locals of this call, so the connection must not outlast it.
    QObject::disconnect(c);
    return arrived;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (!Orvane::Engine::Initialize(Orvane::Engine::Configuration()))
        return 1;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("photo-24mp.jpg"));
    {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 6000, 4000);
        gradient.setColorAt(0, Qt::darkGreen);
        gradient.setColorAt(1, Qt::white);
        painter.fillRect(image.rect(), gradient);
        painter.setPen(QPen(Qt::black, 9));
        // Fifteen slanted lines, from x = 0 to 5600; the last ends at x = 5900, still inside the
        // picture.
        for (int x = 0; x < 6000; x += 400)
            painter.drawLine(x, 0, x + 300, 4000);
        // Ends painting before the image is saved.
        painter.end();
        if (!image.save(path, "JPEG", 90))
            return 1;
    }
    QString error;
    // Done before the timer starts, so the time spent in openFile is not part of
    // open_to_preview_ms.
    const COrvaneImageWrapperPtr photo(
        COrvaneImageWrapper::openFile(path, 0, COrvaneImageWrapper::kLevelFull, -1, nullptr, &error));
    if (!photo)
        return 1;

    CProcessEngine engine;
    QElapsedTimer timer;
    timer.start();
    engine.resetBeforeOpen();
    engine.openImage(photo, 1);
    if (!waitForPreview(engine, 60000))
        return 1;
    const double openMs = timer.nsecsElapsed() / 1e6;
    // Sets the first timed change apart from work that opening may still have queued after its
    // preview.
    Bench::pause(500);

    const int rounds = 8;
    std::vector<double> changeMs;
    std::vector<double> renderMs;
    for (int i = 0; i < rounds; ++i) {
        timer.restart();
        // Using i + 1 gives a new, non-zero value each round, from 0.05 up to 0.40, so there is a
        // real change to render.
        engine.changeCEPropertyFloat(kCEKeystoningUpDown, 0.05 * (i + 1));
        if (!waitForPreview(engine, 60000))
            return 1;
        changeMs.push_back(timer.nsecsElapsed() / 1e6);
        engine.changeCEPropertyFloat(kCEDistortionIntensity, 0.02 * (i + 1));
        // Restarted after the parameter is set, so this figure covers only the forced rendering
        // and the delivery of its preview.
        timer.restart();
        engine.forceProcessImage();
        if (!waitForPreview(engine, 60000))
            return 1;
        renderMs.push_back(timer.nsecsElapsed() / 1e6);
    }
    rusage ru{};
    // The peak covers the whole life of the process, including drawing and encoding the input.
    // Linux reports it in KiB, so 512000 prints as 500.0.
    getrusage(RUSAGE_SELF, &ru);
    std::printf("image 6000x4000\n");
    std::printf("open_to_preview_ms %.1f\n", openMs);
    std::printf("change_to_preview_ms %.1f\n", Bench::median(changeMs));
    std::printf("render_to_preview_ms %.1f\n", Bench::median(renderMs));
    std::printf("peak_rss_mb %.1f\n", double(ru.ru_maxrss) / 1024.0);
    Orvane::Engine::Finalize();
    return 0;
}
