// The distortion correction on drawn photographs with the real process
// engine: the manual shapes bend a straight grid, a module made from known
// coefficients straightens a grid distorted with them, the module offer at a
// new image's first preview, and undo and redo of every step of the pane.
#include "../../baseCorrection/tests/RealEngineRig.h"
#include "CCorrectionModuleHost.h"
#include "CDistortionCorrection.h"
#include "CDistortionSettings.h"
#include "CEParameterKeys.h"
#include "CUndoController.h"
#include "ColorBubbleCESlider.h"
#include "DistortionOutsideWidget.h"
#include "DistortionTestSupport.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Calibration.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// Grid rows and columns of the drawn photographs.
const int kRows[] = {60, 240, 420};
const int kColumns[] = {80, 320, 560};

// The straight grid, or one distorted by the engine's radial model
// r_src = r (1 + k1 r^2), r over the half-diagonal, drawn as fine polylines.
QImage drawGrid(double k1)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 3));
    const QPointF centre(kWidth / 2.0, kHeight / 2.0);
    const double norm = std::hypot(kWidth, kHeight) / 2.0;
    auto distort = [&](const QPointF &p) {
        const QPointF d = p - centre;
        const double r = std::hypot(d.x(), d.y()) / norm;
        return centre + d * (1.0 + k1 * r * r);
    };
    auto drawLine = [&](const QPointF &a, const QPointF &b) {
        QPolygonF line;
        for (int i = 0; i <= 200; ++i)
            line << distort(a + (b - a) * (i / 200.0));
        painter.drawPolyline(line);
    };
    for (int y : kRows)
        drawLine(QPointF(-50, y), QPointF(kWidth + 50, y));
    for (int x : kColumns)
        drawLine(QPointF(x, -50), QPointF(x, kHeight + 50));
    return image;
}

// The centre of the thin dark run at column x within rows [from, to); -1
// when there is none, or when the run is wide (a crossing line or the dark
// area outside the picture).
double lineRowAt(const QImage &image, int x, int from, int to)
{
    double weight = 0.0;
    double sum = 0.0;
    int dark = 0;
    for (int y = std::max(0, from); y < std::min(image.height(), to); ++y) {
        const int darkness = 255 - qGray(image.pixel(x, y));
        if (darkness > 100) {
            weight += darkness;
            sum += darkness * y;
            ++dark;
        }
    }
    return weight > 0 && dark <= 8 ? sum / weight : -1.0;
}

// Follows the top grid line from the middle column to the right; each point
// is the line's row at that column.
QVector<QPointF> trackTopLine(const QImage &image)
{
    QVector<QPointF> points;
    const int mid = image.width() / 2 + 7; // beside the middle vertical line
    double row = -1.0;
    for (int y = image.height() / 2 - 20; y > 0 && row < 0; --y) {
        if (255 - qGray(image.pixel(mid, y)) > 100)
            row = lineRowAt(image, mid, y - 8, y + 8);
    }
    if (row < 0)
        return points;
    for (int x = mid; x < image.width(); x += 2) {
        const double next = lineRowAt(image, x, int(row) - 10, int(row) + 11);
        if (next < 0)
            continue; // a crossing line: keep the last row
        if (std::abs(next - row) > 6)
            break;
        row = next;
        points << QPointF(x, row);
    }
    return points;
}

// Largest distance of the tracked top line from its mean row.
double topLineBend(const QImage &image)
{
    const QVector<QPointF> line = trackTopLine(image);
    if (line.size() < image.width() / 8)
        return 1e9;
    double mean = 0.0;
    for (const QPointF &p : line)
        mean += p.y();
    mean /= line.size();
    double worst = 0.0;
    for (const QPointF &p : line)
        worst = std::max(worst, std::abs(p.y() - mean));
    return worst;
}

// Reports a raw file's format code, as a camera raw file would.
class FormatEngine : public CProcessEngine
{
public:
    Orvane::FileFormat inputFormat() const override
    {
        return reported >= -1 ? static_cast<Orvane::FileFormat>(reported) : CProcessEngine::inputFormat();
    }
    int reported = -2;
};

bool tagAsCameraOriginal(const QString &path)
{
    const QStringList args{"-q", "-M", "set Exif.Image.Make Ascii Testmaker", "-M", "set Exif.Image.Model Ascii Testmaker T1",
                           "-M", "set Exif.Photo.DateTimeOriginal Ascii 2024:05:01 10:20:30",
                           "-M", "set Exif.Photo.MakerNote Undefined 4 1 2 3 4", path};
    return QProcess::execute(QStringLiteral("exiv2"), args) == 0;
}

} // namespace

class DistortionRenderingTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    std::unique_ptr<FormatEngine> engine;
    CCorrectionModuleHost *host = nullptr;
    CDistortionCorrection *module = nullptr;
    // Registered with the history, so it outlives every step.
    FormWindow *form = nullptr;

    // Opens the photograph and waits for its first corrected preview.
    bool open(const QString &path)
    {
        const COrvaneImageWrapperPtr image = RealEngine::readPhoto(path);
        if (!image)
            return false;
        QSignalSpy previews(engine.get(), &CProcessEngine::loResResultImageProcessed);
        engine->resetBeforeOpen();
        return engine->openImage(image, 1) && (previews.count() > 0 || previews.wait(60000));
    }

    // Runs change, then returns the preview rendered after it.
    template <class Change>
    QImage renderAfter(Change change)
    {
        QSignalSpy previews(engine.get(), &CProcessEngine::loResResultImageProcessed);
        change();
        if (!previews.wait(60000))
            return QImage();
        return previews.last().at(0).value<CProcessedImagePixmap>().toImage();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        qRegisterMetaType<CProcessedImagePixmap>("CProcessedImagePixmap");
        // As in the program: the manager registers itself first, then the
        // picture, the corrections and the window's forms follow.
        DistortionTest::manager();
        engine = std::make_unique<FormatEngine>();
        TestApplication::instance()->engine = engine.get();
        host = new CCorrectionModuleHost;
        module = new CDistortionCorrection;
        host->registerModule(module);
        form = new FormWindow;
        RealEngine::registerWithHistory(engine.get(), host, form);
        RealEngine::refreshLastStepOnLateOutput(engine.get());
    }

    void cleanup() { DistortionTest::resetManager(); }

    // Correcting barrel distortion pushes the corners out, so a straight
    // line's ends move away from the centre more than its middle; pincushion
    // the other way; intensity 0 leaves the line straight.
    void manualShapesBendAStraightGrid_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("intensity");
        QTest::addColumn<int>("direction"); // +1 ends farther from the centre, -1 nearer, 0 straight
        QTest::newRow("barrel") << "Barrel" << 100 << 1;
        QTest::newRow("pincushion") << "Pincushion" << 100 << -1;
        QTest::newRow("fisheye") << "FishEye" << 100 << 1;
        QTest::newRow("barrel at 0") << "Barrel" << 0 << 0;
    }
    void manualShapesBendAStraightGrid()
    {
        QFETCH(QString, shape);
        QFETCH(int, intensity);
        QFETCH(int, direction);
        const QString path = dir.filePath("grid.jpg");
        QVERIFY(drawGrid(0.0).save(path, "JPEG", 95));
        QVERIFY(open(path));
        const QImage result = renderAfter([&] {
            module->setEnabled(true, {});
            module->activateSpecificCorrection("ManualDistortion");
            module->additionalControlTouched(shape);
            engine->changeCEPropertyFloat(kCEDistortionIntensity, intensity / 100.0);
        });
        QVERIFY(!result.isNull());
        result.save(ViewTest::screenshotPath(QStringLiteral("distortion-grid-%1-%2.png").arg(shape).arg(intensity)));
        QCOMPARE(QString::fromStdString(engine->resultDictionary().GetValueForKey("DistortionType").AsString()),
                 shape == "FishEye" ? QStringLiteral("Fisheye") : shape);
        const QVector<QPointF> line = trackTopLine(result);
        QVERIFY(line.size() > result.width() / 8);
        // Positive: the line's far end lies nearer the top than its middle.
        const double bend = line.first().y() - line.last().y();
        if (direction == 0)
            QVERIFY2(std::abs(bend) <= 1.0, qPrintable(QString::number(bend)));
        else
            QVERIFY2(bend * direction > 3.0, qPrintable(QString::number(bend)));
        // The edge midpoints within the frame, which follows the corners: a
        // barrel correction moves the corners out farther than the midpoints,
        // so the top line's middle comes inward; a pincushion one outward.
        if (direction != 0 && shape != "FishEye") {
            const double ratio = line.first().y() / result.height();
            QVERIFY2((ratio - 60.0 / kHeight) * direction > 0.0, qPrintable(QString::number(ratio)));
        }
        module->resetModule(false);
    }

    // A grid distorted with known coefficients, and a module written with
    // them: "Auto" brings the lines back straight.
    void autoStraightensWithAModule()
    {
        const double k1 = -0.12;
        const QString path = dir.filePath("distorted.jpg");
        QVERIFY(drawGrid(k1).save(path, "JPEG", 95));
        QVERIFY(open(path));
        const QImage before = renderAfter([&] { engine->changeCEPropertyFloat(kCEDistortionIntensity, 1.0); });
        QVERIFY(topLineBend(before) > 3.0);

        const QString module0 = DistortionTest::writeModule(dir.filePath("modules"), "C90002a_000", k1);
        QVERIFY(DistortionTest::manager().loadModuleFile(module0));
        const QImage after = renderAfter([&] {
            module->setEnabled(true, {});
            module->activateSpecificCorrection("AutoDistortion");
            engine->setCalibrationModule(DistortionTest::manager().loadedCalibrationModule());
        });
        QVERIFY(!after.isNull());
        QVERIFY2(topLineBend(after) <= 1.0, qPrintable(QString::number(topLineBend(after))));
        after.save(ViewTest::screenshotPath("distortion-auto-straightened.png"));
        module->setEnabled(false, {});
    }

    // The module offer at the first preview: only a camera's raw file the
    // manager supports, once per image; again at a module reset of that
    // image, never during a new-image reset.
    void moduleOfferAtFirstPreview_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("offered");
        QTest::newRow("JPEG") << 0 << false;
        QTest::newRow("TIFF") << 1 << false;
        QTest::newRow("PNG") << 22 << false;
        QTest::newRow("THM") << 23 << false;
        QTest::newRow("raw") << 30 << true;
    }
    void moduleOfferAtFirstPreview()
    {
        QFETCH(int, format);
        QFETCH(bool, offered);
        QWidget parent;
        auto *pane = static_cast<CDistortionSettings *>(module->createSettingsWidget(&parent));
        connect(module, &CDistortionCorrection::resetForNewImageSignal, pane, &CDistortionSettings::onResetForNewImage);
        const QString path = dir.filePath("camera.jpg");
        QVERIFY(drawGrid(0.0).save(path, "JPEG", 90));
        QVERIFY(tagAsCameraOriginal(path));
        const QString modulePath = DistortionTest::writeModule(dir.filePath("modules"), "C90003a_000", -0.05);
        int asked = 0;
        CAFModulesManager &manager = DistortionTest::manager();
        manager.setImageSupported(true);
        manager.setModulesDialogHandler([&] {
            ++asked;
            return DistortionTest::manager().loadModuleFile(modulePath) ? 1 : 0;
        });
        engine->reported = format;
        QVERIFY(open(path));
        QCOMPARE(asked, offered ? 1 : 0);
        if (offered) {
            QCOMPARE(QString::fromStdString(
                         manager.loadedCalibrationModule() ? manager.loadedCalibrationModule()->GetModuleID() : ""),
                     QStringLiteral("C90003a_000"));
            // The manager's announcement switched "Auto" on.
            QCOMPARE(module->selectedDistortionMode(), int(CDistortionCorrection::Auto));
        }
        // A second preview of the same image offers nothing.
        const QImage again = renderAfter([&] { engine->changeCEPropertyFloat(kCEDistortionIntensity, 0.5); });
        QVERIFY(!again.isNull());
        QCOMPARE(asked, offered ? 1 : 0);
        // A new-image reset belongs to the image being closed.
        host->resetForNewImage();
        QCOMPARE(asked, offered ? 1 : 0);
        engine->reported = -2;
    }

    // After an offer, a module reset of the same image asks again.
    void moduleResetOffersAgain()
    {
        QWidget parent;
        auto *pane = static_cast<CDistortionSettings *>(module->createSettingsWidget(&parent));
        connect(module, &CDistortionCorrection::resetForNewImageSignal, pane, &CDistortionSettings::onResetForNewImage);
        const QString path = dir.filePath("camera2.jpg");
        QVERIFY(drawGrid(0.0).save(path, "JPEG", 90));
        QVERIFY(tagAsCameraOriginal(path));
        const QString modulePath = DistortionTest::writeModule(dir.filePath("modules"), "C90003a_000", -0.05);
        int asked = 0;
        DistortionTest::manager().setImageSupported(true);
        DistortionTest::manager().setModulesDialogHandler([&] {
            ++asked;
            return DistortionTest::manager().loadModuleFile(modulePath) ? 1 : 0;
        });
        engine->reported = 30;
        QVERIFY(open(path));
        QCOMPARE(asked, 1);
        host->processUserActionAndNotify(module->key(), "ModuleReset", QString());
        QCOMPARE(asked, 2);
        QCOMPARE(CUndoController::instance().busyCounter(), 0);
        engine->reported = -2;
    }

    // Each step of the pane is one history entry: undo brings back the
    // engine's parameters, the module, the tools, the sliders and the module
    // file as they were before it, redo as they were after; the picture
    // follows.
    void undoAndRedoOfEachStep()
    {
        const QString path = dir.filePath("grid-undo.jpg");
        QVERIFY(drawGrid(0.0).save(path, "JPEG", 95));
        QVERIFY(open(path));
        host->resetForNewImage();
        const QString id = QStringLiteral("C90004a_000");
        const QString modulePath = DistortionTest::writeModule(DistortionTest::modulesFolder(), id, -0.1);
        QVERIFY(DistortionTest::manager().loadModuleFile(modulePath));

        auto *layout = new QVBoxLayout(form);
        auto *frame = static_cast<DistortionOutsideWidget *>(module->createOutsidePanelWidget(form));
        layout->addWidget(frame);
        frame->setCorrectionModule(module, host);
        auto *pane = frame->findChild<CDistortionSettings *>();
        if (!pane) {
            pane = static_cast<CDistortionSettings *>(module->createSettingsWidget(form));
            layout->addWidget(pane);
        }
        connect(module, &CBaseCorrectionModule::correctionOrModuleStateIsChanged, frame,
                &COutsidePanelWidget::onCorrectionOrModuleStateChanged);
        auto tool = [pane](const char *name) { return pane->findChild<QToolButton *>(QLatin1String(name)); };
        auto slider = [pane](const char *name) { return pane->findChild<CIntegerBubbleCESlider *>(QLatin1String(name)); };
        auto move = [slider](const char *name, int position) {
            slider(name)->setVisualValue(position);
            slider(name)->notifyValueChangedManually();
        };

        QImage lastPreview;
        int previewCount = 0;
        QObject previews;
        connect(engine.get(), &CProcessEngine::loResResultImageProcessed, &previews,
                [&](const CProcessedImagePixmap &pixmap) {
                    lastPreview = pixmap.toImage();
                    ++previewCount;
                });
        const auto state = [&] {
            const Orvane::Dictionary result = engine->resultDictionary();
            const Orvane::Value type = result.GetValueForKey("DistortionType");
            const Orvane::Value intensity = result.GetValueForKey("DistortionIntensity");
            QStringList checked;
            for (const char *name : {"autoDistortion", "manualDistortion", "toolButtonBarrel", "toolButtonPincushion",
                                     "toolButtonFishEye"})
                if (tool(name)->isChecked())
                    checked << QLatin1String(name);
            return QStringLiteral("type %1, intensity %2, mode %3, checked [%4], sliders %5/%6, file %7, bent %8")
                .arg(type.IsValid() ? QString::fromStdString(type.AsString()) : QStringLiteral("-"))
                .arg(intensity.IsValid() ? QString::number(intensity.AsDouble()) : QStringLiteral("-"))
                .arg(module->selectedDistortionMode())
                .arg(checked.join(' '))
                .arg(slider("autoDistorsionIntensity")->value().toInt())
                .arg(slider("manualDistorsionIntensity")->value().toInt())
                .arg(QFileInfo::exists(modulePath))
                .arg(topLineBend(lastPreview) > 3.0);
        };
        const QVector<UndoWalk::Step> steps = {
            {"Activate manual distortion correction", [&] { tool("manualDistortion")->click(); }},
            {"Activate pincushion distortion", [&] { tool("toolButtonPincushion")->click(); }},
            {"Slider value changed", [&] { move("manualDistorsionIntensity", 90); }},
            {"Apply manual distortion correction", [&] { tool("manualDistortion")->click(); }},
            {"Activate auto distortion correction", [&] { tool("autoDistortion")->click(); }},
            {"Slider value changed", [&] { move("autoDistorsionIntensity", 37); }},
            {"Caf module was deleted", [&] { frame->clickAdditionalHeaderControl(); }},
        };
        const bool walked = UndoWalk::walk(steps, state, {engine.get(), [&previewCount] { return previewCount; }, {}});
        const QObjectList children = form->children();
        qDeleteAll(children);
        QFile::remove(modulePath);
        QVERIFY(walked);
    }
};

LNVO3_VIEW_TEST_MAIN(DistortionRenderingTest)
#include "tst_distortionRendering.moc"
