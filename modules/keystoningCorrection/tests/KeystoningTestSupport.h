#pragma once
// The keystoning module in the real program's setting for tests: the real
// process engine, the host with its state machine, the After view and the
// undo history; drawn façades written as JPEG with EXIF; reading the
// rendered result.
#include "../../baseCorrection/tests/RealEngineRig.h"
#include "CBaseGraphicsScene.h"
#include "CBeforeAfterView.h"
#include "CCorrectionItems.h"
#include "CCorrectionModuleHost.h"
#include "CEParameterKeys.h"
#include "CKeystoningCorrection.h"
#include "CUndoController.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "ViewTestSupport.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QBuffer>
#include <QtCore/QtEndian>
#include <QtGui/QPainter>
#include <QtTest/QtTest>

#include <memory>

namespace KeystoningTest {

constexpr int kWidth = 1200;
constexpr int kHeight = 900;
// The façade's vertical edges at the bottom (y = kBottom); they lean towards
// the middle by kLean of their distance at the top (y = kTop), as in a
// photograph taken looking up.
const int kEdgesAtBottom[] = {300, 450, 600, 750, 900};
constexpr int kTop = 100;
constexpr int kBottom = 800;
constexpr double kLean = 0.3;

inline double edgeX(int bottomX, double y)
{
    const double topX = kWidth / 2 + (bottomX - kWidth / 2) * (1 - kLean);
    return bottomX + (topX - bottomX) * (kBottom - y) / (kBottom - kTop);
}

// Dark edges on a light wall: the converging verticals and, between the
// outer ones, four window rows whose edges are horizontal in the picture.
inline QImage drawnFacade()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(205, 200, 190));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(30, 30, 35), 5));
    for (int x : kEdgesAtBottom)
        painter.drawLine(QPointF(edgeX(x, kTop), kTop), QPointF(x, kBottom));
    for (int y : {250, 400, 550, 700})
        painter.drawLine(QPointF(edgeX(kEdgesAtBottom[0], y), y), QPointF(edgeX(kEdgesAtBottom[4], y), y));
    painter.end();
    return image;
}

inline QImage flatGrey()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    return image;
}

// A JPEG with an EXIF block naming the camera and its focal length, as a
// camera writes it.
inline QByteArray jpegWithExif(const QImage &image)
{
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
    }
    QByteArray tiff(8, '\0');
    auto put16 = [&tiff](int at, quint16 v) { qToLittleEndian(v, reinterpret_cast<uchar *>(tiff.data() + at)); };
    auto put32 = [&tiff](int at, quint32 v) { qToLittleEndian(v, reinterpret_cast<uchar *>(tiff.data() + at)); };
    const QByteArray make("Canon", 6);
    const QByteArray model("Canon EOS 5D", 13);
    // Header, IFD0 (3 entries) at 8, the EXIF IFD (2 entries) at 50, data from 80.
    tiff.resize(108);
    tiff.fill('\0');
    tiff[0] = 'I';
    tiff[1] = 'I';
    put16(2, 42);
    put32(4, 8);
    auto entry = [&](int at, quint16 tag, quint16 type, quint32 count, quint32 value) {
        put16(at, tag);
        put16(at + 2, type);
        put32(at + 4, count);
        put32(at + 8, value);
    };
    put16(8, 3);
    entry(10, 0x010F, 2, make.size(), 80);
    entry(22, 0x0110, 2, model.size(), 86);
    entry(34, 0x8769, 4, 1, 50);
    put32(46, 0);
    put16(50, 2);
    entry(52, 0x920A, 5, 1, 100);
    entry(64, 0xA405, 3, 1, 24);
    put32(76, 0);
    tiff.replace(80, make.size(), make);
    tiff.replace(86, model.size(), model);
    put32(100, 24);
    put32(104, 1);

    QByteArray app1("\xFF\xE1\0\0Exif\0\0", 10);
    app1.append(tiff);
    qToBigEndian(quint16(app1.size() - 2), reinterpret_cast<uchar *>(app1.data() + 2));
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The x of the middles of the thin dark runs along a row (long runs are
// horizontal edges and are skipped).
inline QVector<double> darkRunMiddles(const QImage &image, int y)
{
    QVector<double> middles;
    int start = -1;
    for (int x = 0; x <= image.width(); ++x) {
        const bool dark = x < image.width() && qGray(image.pixel(x, y)) < 110;
        if (dark && start < 0)
            start = x;
        if (!dark && start >= 0) {
            if (x - start >= 2 && x - start <= 20)
                middles.append((start + x - 1) / 2.0);
            start = -1;
        }
    }
    return middles;
}

// The program's objects for one test executable: made once, because the
// undo history keeps the host it was given until the process ends.
class Program
{
public:
    Program()
    {
        engine = std::make_unique<CProcessEngine>();
        TestApplication::instance()->engine = engine.get();
        host = new CCorrectionModuleHost;
        itemSet = new CCorrectionItems;
        module = new CKeystoningCorrection(itemSet);
        scene = std::make_unique<CBaseGraphicsScene>(false);
        view = std::make_unique<CBeforeAfterView>();
        RealEngine::joinView(view.get(), scene.get(), engine.get(), host);
        view->resize(900, 640);
        view->show();
        host->registerModule(module);
        RealEngine::registerWithHistory(engine.get(), host);
    }
    ~Program()
    {
        CUndoController::instance().resetUndoStack();
        view.reset();
        scene.reset();
        delete host;
        TestApplication::instance()->engine = nullptr;
        engine.reset();
    }

    // Opens the picture as the main window does: the engine, then the
    // host's reset for a new image, then a fresh history.
    bool open(const QString &path)
    {
        if (!RealEngine::open(engine.get(), host, scene.get(), view.get(), path))
            return false;
        RealEngine::startHistory();
        return settle();
    }

    bool settle() { return UndoWalk::settle(engine.get()); }

    void dispatch(const QString &activity, const QString &argument = QString())
    {
        host->processUserActionAndNotify(QStringLiteral("Keystoning"), activity, argument);
    }

    // The full-resolution result as the program saves it.
    QImage renderedResult(const QString &folder)
    {
        const QString path = folder + QStringLiteral("/result.jpg");
        if (!engine->saveOpenedFileSync(path, 100, false, true, Orvane::kFileFormatJPEG, true))
            return QImage();
        return QImage(path);
    }


    std::unique_ptr<CProcessEngine> engine;
    CCorrectionModuleHost *host = nullptr;
    CKeystoningCorrection *module = nullptr;
    // Owned by the module.
    CCorrectionItems *itemSet = nullptr;
    std::unique_ptr<CBaseGraphicsScene> scene;
    std::unique_ptr<CBeforeAfterView> view;
};

} // namespace KeystoningTest
