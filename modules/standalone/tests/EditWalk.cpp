#include "EditWalk.h"

#include "WindowDriving.h"

#include <BackgroundSaver.h>
#include <BaseApplication.h>
#include <QuitSignals.h>
#include <CBaseGraphicsScene.h>
#include <CEParameterKeys.h>
#include <CEutils.h>
#include <CInternalSlider.h>
#include <DataExchangeClientSide.h>
#include <FileDataModel.h>
#include <ThumbnailsView.h>
#include <IImageProcessingDataProvider.h>
#include <OrvaneImageWrapper.h>
#include <ProcessEngine.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QImageReader>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <chrono>
#include <atomic>
#include <thread>
#include <functional>
#include <memory>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace WindowTestSupport;

namespace EditWalk {

namespace {

const QString kCurrentToolEntry = QStringLiteral("CCorrectionModuleHostCurrentCorrection");
constexpr int kWaitMs = kLoadedMachineTimeoutMs;

QMap<QString, QVariant> entries(const QByteArray &bytes)
{
    QMap<QString, QVariant> map;
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_7);
    stream >> map;
    return map;
}

QByteArray bytesOf(const QMap<QString, QVariant> &map)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_7);
    stream << map;
    return bytes;
}

// A click as the window system delivers it, at the centre of `widget`, to
// the top-level window it is in.
void clickWidget(QWidget *widget, const QPoint &at = QPoint(-1, -1))
{
    QWidget *top = widget->window();
    const QPoint local = at.x() < 0 ? widget->rect().center() : at;
    const QPoint point = top->mapFromGlobal(widget->mapToGlobal(local));
    QCursor::setPos(top->mapToGlobal(point));
    QGuiApplication::sync();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, point);
}

// Shows `widget` in the settings column; false when it is not there to use.
bool showInTheColumn(QWidget *widget)
{
    if (!widget)
        return false;
    ui().scrollArea->ensureWidgetVisible(widget, 0, 0);
    QCoreApplication::processEvents();
    return widget->isVisible() && widget->isEnabled();
}

// The tool buttons and the module each opens; an empty button is the C key.
struct Tool
{
    const char *button;
    const char *module;
    const char *name;
};
const Tool kTools[] = {{"verticalTool", "Keystoning", "perspective vertical"},
                       {"horizontalTool", "Keystoning", "perspective horizontal"},
                       {"rectTool", "Keystoning", "perspective rectangle"},
                       {"pointTool", "Keystoning", "perspective points"},
                       {"horizonHTool", "Horizon", "horizon line"},
                       {"horizonVTool", "Horizon", "horizon vertical"},
                       {"cropTool", "Crop", "crop button"},
                       {"", "Crop", "C"},
                       {"tiltshiftTool", "TiltShift", "miniature effect"}};

const char *const kSliders[] = {"sliderUpDown", "sliderLeftRight", "angleSlider"};

// A widget in each panel whose reset button the walk presses after a save.
const char *const kPanels[] = {"sliderUpDown", "angleSlider", "cbConstrainToImage"};

// The longest the saver is held.
constexpr int kSaverHoldMs = 3000;
// Counts the saver's holds and releases: a hold's own end knows whether it is still the one.
std::atomic<int> s_holds{0};

// The fields of a process's /proc stat after its name: state, parent, ...;
// none when it is gone.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    return end < 0 ? QList<QByteArray>() : line.mid(end + 2).split(' ');
}

// A process's state as /proc gives it ('T' stopped, 'Z' ended awaiting its
// parent), 0 when it is gone.
char processState(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return fields.isEmpty() || fields.first().isEmpty() ? 0 : fields.first().at(0);
}

bool isRunning(qint64 pid)
{
    const char state = processState(pid);
    return state != 0 && state != 'Z' && state != 'X';
}

// Whether `pid` is still a child of this process: once a saver has ended and
// been collected, its pid may be another program's, in another test.
bool isOwnChild(qint64 pid)
{
    const QList<QByteArray> fields = statFields(pid);
    return fields.size() > 1 && fields.at(1).toLongLong() == ::getpid();
}

// The share of steps that leave, save or hold the saver.
constexpr quint32 kWayOutPercent = 14;

QString paneOf(const QString &module)
{
    if (module == QLatin1String("Keystoning"))
        return QStringLiteral("CKeystoningToolPane");
    if (module == QLatin1String("Horizon"))
        return QStringLiteral("CHorizonToolPane");
    if (module == QLatin1String("Crop"))
        return QStringLiteral("CCropToolPane");
    return QStringLiteral("TiltShiftToolPane");
}

} // namespace

QString missingOfTheTool(const QString &module, bool needsHandles)
{
    QStringList missing;
    QWidget *pane = ui().correctionToolPane;
    QWidget *own = pane ? pane->findChild<QWidget *>(paneOf(module)) : nullptr;
    if (!pane || !pane->isVisible() || !own || !own->isVisible())
        missing << QStringLiteral("its tool pane %1").arg(paneOf(module));
    if (module == QLatin1String("Crop")) {
        CCropCorrection *crop = cropModule();
        bool corner = false;
        if (crop && crop->cropGraphicsRect()) {
            for (CCropPoint *point : crop->cropGraphicsRect()->cropPoints())
                corner = corner || point->isVisible();
        }
        if (!corner)
            missing << QStringLiteral("the crop frame and its handles");
    } else if (module == QLatin1String("TiltShift")) {
        auto *effect = qobject_cast<CTiltShiftCorrection *>(host()->moduleById(module)->qobject());
        if (!effect || !effect->itemGroup() || !effect->itemGroup()->isVisible())
            missing << QStringLiteral("the band");
    } else if (needsHandles && visibleNodes(ui().graphicsViewSingle).isEmpty()) {
        missing << QStringLiteral("the tool's nodes");
    }
    return missing.join(QStringLiteral(", "));
}

namespace {

bool constrainIsOn()
{
    auto *box = ui().settingsWidget->findChild<QCheckBox *>(QStringLiteral("cbConstrainToImage"));
    return box && box->isChecked();
}

// How the walk answers the dialogs of a way out, and what they asked.
struct WayOutAnswers
{
    // The button of "The picture has been modified…" and of the question
    // about saves still under way.
    const char *question = "cancelButton";
    const char *savingQuestion = "dontQuitButton";
    // The names given to Save As in turn; none left cancels it.
    QStringList names;
    bool optionsOk = true;
    // Called as the save options are confirmed, with the name given.
    std::function<void(const QString &)> confirmed;
    // Called once, as the first box of the way out shows, before it is answered.
    std::function<void(const QPointer<QDialog> &)> showing;
    QStringList asked;
    QString lastName;
};

// The saver's report names `path` (an error report may name it below
// another folder).
bool namesTheSave(const QString &reported, const QString &path)
{
    return QFileInfo(reported).absoluteFilePath() == path || reported.endsWith(path.mid(1));
}

// The saving strip shows the errors of its saves ("Show 1 error").
bool stripShowsErrors()
{
    QWidget *strip = ui().wBackgroundProgressWidget;
    auto *label = strip ? strip->findChild<QLabel *>(QStringLiteral("errorLabel")) : nullptr;
    return label && label->isVisible() && label->text().contains(QLatin1String("error"));
}

// What the saving strip says, for a failure's message.
QString stripTexts()
{
    QWidget *strip = ui().wBackgroundProgressWidget;
    QStringList texts;
    for (const QLabel *label : strip ? strip->findChildren<QLabel *>() : QList<QLabel *>()) {
        if (!label->text().isEmpty())
            texts << QStringLiteral("%1 \"%2\"%3").arg(label->objectName(), label->text(),
                                                     label->isVisible() ? QString() : QStringLiteral(" (hidden)"));
    }
    return texts.join(QStringLiteral(", "));
}

// The answers of the way out under way, for the walk's dialog answer.
WayOutAnswers *g_plan = nullptr;

QPushButton *buttonOf(QDialog *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Answers the save options dialog with its OK button; any other dialog is
// noted and closed, as a modal one would stop the walk in its own event loop
// (a perspective tool warns of anchor points it cannot apply). During a way
// out its dialogs are answered as the walk's answers say. The newest answer
// in place is the one that acts. The saver's error windows are counted.
class CDialogAnswer : public QObject
{
public:
    CDialogAnswer()
    {
        answers().append(this);
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~CDialogAnswer() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        answers().removeOne(this);
    }
    QStringList others;
    // Counts the error windows and the message boxes not answered here.
    int *errorsShown = nullptr;
    // Called as the main window hides: the program ends.
    std::function<void()> hidden;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (hidden && event->type() == QEvent::Hide && watched == window())
            hidden();
        if (event->type() != QEvent::Show || answers().last() != this)
            return false;
        if (errorsShown && watched->inherits("CErrorDialog") && static_cast<QWidget *>(watched)->isWindow())
            ++*errorsShown;
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || !dialog->isWindow())
            return false;
        const QString className = QString::fromLatin1(dialog->metaObject()->className());
        QStringList texts;
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                texts << label->text();
        }
        std::function<void(QDialog *)> answer = [](QDialog *d) { d->reject(); };
        WayOutAnswers *way = g_plan;
        if (className == QLatin1String("CFileSaveDialog")) {
            if (way)
                way->asked << QStringLiteral("options");
            if (!way || way->optionsOk) {
                if (way && way->confirmed)
                    way->confirmed(way->lastName);
                answer = [](QDialog *d) {
                    if (QPushButton *ok = buttonOf(d, "okButton"))
                        ok->click();
                };
            }
        } else if (className == QLatin1String("QFileDialog") && way) {
            way->asked << QStringLiteral("Save As");
            const QString name = way->names.isEmpty() ? QString() : way->names.takeFirst();
            way->lastName = name;
            if (!name.isEmpty()) {
                answer = [name](QDialog *d) {
                    static_cast<QFileDialog *>(d)->selectFile(name);
                    d->accept();
                };
            }
        } else if (buttonOf(dialog, "saveButton") && buttonOf(dialog, "discardButton")) {
            const char *button = way ? way->question : "cancelButton";
            if (way)
                way->asked << QStringLiteral("question");
            answer = [button](QDialog *d) {
                if (QPushButton *b = buttonOf(d, button))
                    b->click();
            };
        } else if (buttonOf(dialog, "quitWithoutSavingButton")) {
            const char *button = way ? way->savingQuestion : "dontQuitButton";
            if (way)
                way->asked << QStringLiteral("saving question");
            answer = [button](QDialog *d) {
                if (QPushButton *b = buttonOf(d, button))
                    b->click();
            };
        } else if (way && (qobject_cast<QMessageBox *>(dialog) || buttonOf(dialog, "yesButton"))) {
            // Replace the file that is there: the user named it.
            way->asked << QStringLiteral("replace");
            answer = [](QDialog *d) {
                auto *box = qobject_cast<QMessageBox *>(d);
                QAbstractButton *yes = box ? box->button(QMessageBox::Yes) : buttonOf(d, "yesButton");
                if (yes)
                    yes->click();
                else
                    d->reject();
            };
        } else {
            others << className + QStringLiteral(": ") + texts.join(QLatin1Char(' '));
            if (errorsShown)
                ++*errorsShown;
        }
        QPointer<QDialog> guard(dialog);
        std::function<void(const QPointer<QDialog> &)> showing;
        if (way)
            std::swap(showing, way->showing);
        QTimer::singleShot(0, dialog, [guard, answer, showing] {
            if (showing && guard)
                showing(guard);
            if (guard)
                answer(guard);
        });
        return false;
    }

private:
    static QList<CDialogAnswer *> &answers()
    {
        static QList<CDialogAnswer *> list;
        return list;
    }
};

// Entries of a module's bytes that hold where its items stand in the views
// and whether they show (the tools' nodes, the band, the crop's mask and size
// label) and the icon of its pane, not the edit: they are laid out again from
// the edit when a tool opens and whenever the view changes.
bool isViewState(const QString &name)
{
    // A module's first activation is its own bookkeeping: a step that changes
    // nothing else records nothing, so the history may hold either.
    return name == QLatin1String("isFirstActivation")
           || name.endsWith(QLatin1String("OnBeforeScene")) || name.endsWith(QLatin1String("OnAfterScene"))
           || name == QLatin1String("correctionIcon") || name == QLatin1String("overlayRect")
           || name == QLatin1String("cropSizeLabel") || name == QLatin1String("afterSceneItemVisibility")
           || name == QLatin1String("SERIALIZED_PARAM_TILTSHIFTCORRECTION_ITEM_VISIBLE");
}

// A geometry entry's two values for a failure's message (" 1,2 -> 1,3");
// empty for other kinds.
QString valuesOf(const QVariant &expected, const QVariant &actual)
{
    const auto text = [](const QVariant &value) {
        switch (value.type()) {
        case QVariant::RectF: {
            const QRectF r = value.toRectF();
            return QStringLiteral("%1,%2 %3x%4")
                .arg(r.x(), 0, 'g', 9)
                .arg(r.y(), 0, 'g', 9)
                .arg(r.width(), 0, 'g', 9)
                .arg(r.height(), 0, 'g', 9);
        }
        case QVariant::PointF: {
            const QPointF p = value.toPointF();
            return QStringLiteral("%1,%2").arg(p.x(), 0, 'g', 9).arg(p.y(), 0, 'g', 9);
        }
        case QVariant::Double:
            return QString::number(value.toDouble(), 'g', 9);
        default:
            return QString();
        }
    };
    const QString a = text(expected);
    const QString b = text(actual);
    return a.isEmpty() && b.isEmpty() ? QString() : QStringLiteral(" %1 -> %2").arg(a, b);
}

// The entries that differ between two maps in bytes, nested maps followed
// down ("cropGraphicsRect.cropRect"), view state left out; {""} when only
// view state differs, {} when the bytes are no map.
QStringList differingEntries(const QByteArray &a, const QByteArray &b, int depth)
{
    QMap<QString, QVariant> x;
    QMap<QString, QVariant> y;
    QDataStream sx(a);
    QDataStream sy(b);
    sx.setVersion(QDataStream::Qt_5_7);
    sy.setVersion(QDataStream::Qt_5_7);
    sx >> x;
    sy >> y;
    if (sx.status() != QDataStream::Ok || sy.status() != QDataStream::Ok || !sx.atEnd() || !sy.atEnd()
        || (x.isEmpty() && y.isEmpty()))
        return {};
    QStringList names = x.keys() + y.keys();
    names.removeDuplicates();
    QStringList differing;
    for (const QString &name : qAsConst(names)) {
        if (x.value(name) == y.value(name) || isViewState(name))
            continue;
        const QStringList nested =
            depth < 3 && x.value(name).type() == QVariant::ByteArray && y.value(name).type() == QVariant::ByteArray
                ? differingEntries(x.value(name).toByteArray(), y.value(name).toByteArray(), depth + 1)
                : QStringList();
        if (nested.size() == 1 && nested.first().isEmpty())
            continue;
        if (nested.isEmpty())
            differing << name + valuesOf(x.value(name), y.value(name));
        for (const QString &entry : nested)
            differing << name + QLatin1Char('.') + entry;
    }
    return differing.isEmpty() ? QStringList{QString()} : differing;
}

// An inactive perspective stage's entries at their defaults are the same
// picture as no entries: a tool that closes writes them, a picture opened
// afresh has none.
Orvane::Dictionary withoutIdlePerspective(Orvane::Dictionary result)
{
    const Orvane::Value active = result.GetValueForKey(kCEKeystoningActive.toStdString());
    if (active.IsValid() && active.AsBool())
        return result;
    const std::pair<const CCEDualString *, double> defaults[] = {{&kCEKeystoningUpDown, 0},
                                                             {&kCEKeystoningLeftRight, 0},
                                                             {&kCEKeystoningHVRatio, 0},
                                                             {&kCEKeystoningBlendingIntensity, 100}};
    for (const auto &entry : defaults) {
        const Orvane::Value value = result.GetValueForKey(entry.first->toStdString());
        if (value.IsValid() && value.AsDouble() != entry.second)
            return result;
    }
    const Orvane::Value mode = result.GetValueForKey(kCEKeystoningMode.toStdString());
    if (mode.IsValid() && !mode.AsString().empty())
        return result;
    for (const auto &entry : defaults)
        result.RemoveValueForKey(entry.first->toStdString());
    result.RemoveValueForKey(kCEKeystoningMode.toStdString());
    result.RemoveValueForKey(kCEKeystoningActive.toStdString());
    return result;
}

} // namespace

Edit currentEdit()
{
    Edit edit;
    QMap<QString, QVariant> map = entries(host()->serialize());
    map.remove(kCurrentToolEntry);
    edit.modules = bytesOf(map);
    edit.tool = host()->currentCorrectionId();
    edit.result = QString::fromStdString(withoutIdlePerspective(engine()->resultDictionary()).StringRepr());
    edit.shown = engine()->getSizeOfProcessedResultImage();
    return edit;
}

QString difference(const Edit &expected, const Edit &actual, bool withResult, const QStringList &ignored)
{
    QStringList parts;
    const QMap<QString, QVariant> a = entries(expected.modules);
    const QMap<QString, QVariant> b = entries(actual.modules);
    QStringList keys = a.keys() + b.keys();
    keys.removeDuplicates();
    for (const QString &key : qAsConst(keys)) {
        if (ignored.contains(key) || a.value(key) == b.value(key))
            continue;
        // A module's bytes are mostly a map of its own: name what differs in it.
        const QStringList inner = differingEntries(a.value(key).toByteArray(), b.value(key).toByteArray(), 0);
        if (inner.size() == 1 && inner.first().isEmpty())
            continue;
        parts << QStringLiteral("module %1%2").arg(key, inner.isEmpty() ? QString()
                                                                         : QStringLiteral(" (%1)").arg(inner.join(
                                                                               QStringLiteral(", "))));
    }
    if (expected.tool != actual.tool)
        parts << QStringLiteral("tool %1, not %2").arg(actual.tool, expected.tool);
    if (withResult && expected.result != actual.result) {
        int at = 0;
        while (at < expected.result.size() && at < actual.result.size() && expected.result[at] == actual.result[at])
            ++at;
        const int from = std::max(0, at - 40);
        parts << QStringLiteral("the result dictionary (\"%1\", not \"%2\")")
                     .arg(actual.result.mid(from, 100), expected.result.mid(from, 100));
    }
    if (!parts.isEmpty() && expected.shown != actual.shown)
        parts << QStringLiteral("shown %1x%2, not %3x%4")
                     .arg(actual.shown.width())
                     .arg(actual.shown.height())
                     .arg(expected.shown.width())
                     .arg(expected.shown.height());
    return parts.join(QStringLiteral("; "));
}

QImage renderedResult(unsigned level)
{
    const COrvaneImageWrapper *wrapper = engine()->image();
    Orvane::Image *image = wrapper ? wrapper->image() : nullptr;
    if (!image)
        return QImage();
    Orvane::Agent agent(image);
    // The dictionary the view and the saver render: the keystoning points
    // handed to the renderer, not the tool's own.
    const auto *provider = dynamic_cast<const IImageProcessingDataProvider *>(engine());
    if (!provider)
        return QImage();
    const Orvane::Dictionary dictionary =
        CEutils::filteredDictionary(provider->processingResultDictionary(), engine()->imageRawKind(),
                                    engine()->imageFeatures(), engine()->initialImageCameraOrientation());
    Orvane::Target *target = agent.AddTarget(1, dictionary);
    int width = 0;
    int height = 0;
    if (!target || !target->ComputeScaledOutputSize(level, width, height) || width <= 0 || height <= 0)
        return QImage();
    Orvane::PixelData pixels(Orvane::kSampleTypeUInt8, Orvane::kSampleLayoutRGB, width, height);
    QImage out;
    if (pixels.IsOK() && target->ComputeScaledOutputImage(pixels, level, nullptr)) {
        out = QImage(static_cast<const uchar *>(pixels.ConstBuffer()), width, height, int(pixels.GetBytesPerRow()),
                     QImage::Format_RGB888)
                  .copy();
    }
    agent.RemoveTarget(target->GetName());
    return out;
}

int blackPixels(const QImage &image, QPoint *first)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    int count = 0;
    for (int y = 1; y + 1 < rgb.height(); ++y) {
        const uchar *line = rgb.constScanLine(y);
        for (int x = 1; x + 1 < rgb.width(); ++x) {
            const uchar *p = line + 3 * x;
            if (p[0] < 12 && p[1] < 12 && p[2] < 12) {
                if (!count && first)
                    *first = QPoint(x, y);
                ++count;
            }
        }
    }
    return count;
}

QString brightPicture(const QString &folder, QString *error)
{
    const QString path = QDir(folder).filePath(QStringLiteral("BytheWaterBright.jpg"));
    if (QFileInfo::exists(path))
        return path;
    QImage picture(samplePath(QStringLiteral("BytheWater.jpg")));
    if (picture.isNull()) {
        *error = QStringLiteral("the sample BytheWater.jpg is missing");
        return QString();
    }
    picture = picture.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < picture.height(); ++y) {
        uchar *line = picture.scanLine(y);
        for (int i = 0; i < picture.width() * 3; ++i)
            line[i] = uchar(64 + line[i] * 191 / 255);
    }
    if (!picture.save(path, "JPEG", 92)) {
        *error = QStringLiteral("cannot write %1").arg(path);
        return QString();
    }
    QPoint at;
    if (blackPixels(QImage(path), &at) > 0) {
        *error = QStringLiteral("the lifted picture has a black pixel at %1,%2").arg(at.x()).arg(at.y());
        return QString();
    }
    return path;
}

bool startOn(const QString &path, QString *error)
{
    window()->setImageModified(false);
    if (!openPicture(path, true)) {
        *error = QStringLiteral("%1 did not open").arg(path);
        return false;
    }
    if (host()->currentCorrectionId() != noTool())
        host()->cancelCurrentCorrection();
    if (ui().stackedWidget->currentWidget() == ui().pageImageBrowser)
        window()->onViewSingle();
    if (!QTest::qWaitFor(windowIsQuiet, kWaitMs)) {
        *error = QStringLiteral("the window did not settle after the open");
        return false;
    }
    // Reset All on a new history takes no step; "Constrain to image" is kept
    // across pictures and Reset All, so it is switched off as a user does.
    // The picture is opened once more so that the history starts on that edit.
    QMetaObject::invokeMethod(window(), "onResetAll");
    if (!QTest::qWaitFor(windowIsQuiet, kWaitMs)) {
        *error = QStringLiteral("the window did not settle after Reset All");
        return false;
    }
    auto *constrain = ui().settingsWidget->findChild<QCheckBox *>(QStringLiteral("cbConstrainToImage"));
    if (constrain && constrain->isChecked()) {
        if (!showInTheColumn(constrain)) {
            *error = QStringLiteral("Constrain to image cannot be clicked");
            return false;
        }
        clickWidget(constrain, QPoint(8, constrain->height() / 2));
        if (!QTest::qWaitFor([&] { return !constrain->isChecked() && windowIsQuiet(); }, kWaitMs)) {
            *error = QStringLiteral("Constrain to image stayed on");
            return false;
        }
    }
    window()->setImageModified(false);
    if (!openPicture(path, true)) {
        *error = QStringLiteral("%1 did not open again").arg(path);
        return false;
    }
    return true;
}

bool useSaver(const QString &saverProgram, QString *error)
{
    // The link is shared with the save test, which may run at the same time:
    // one that is right stays.
    const QString link = Orvane_IPC_Protocol::CDataExchangeClientSide::saverProgram();
    if (QFileInfo(link).canonicalFilePath() == QFileInfo(saverProgram).canonicalFilePath())
        return true;
    QFile::remove(link);
    QDir().mkpath(QFileInfo(link).path());
    if (!QFile::link(saverProgram, link)) {
        *error = QStringLiteral("cannot link the saver %1 as %2").arg(saverProgram, link);
        return false;
    }
    return true;
}

QSize saveThroughTheWindow(const QString &path, QString *error)
{
    QFile::remove(path);
    CDialogAnswer answer;
    CBackgroundSaver &saver = CBackgroundSaver::instance();
    QSignalSpy done(&saver, &CBackgroundSaver::imageSaveComplete);
    QSignalSpy failed(&saver, &CBackgroundSaver::imageSaveError);
    // A picture whose file was replaced since it was opened is saved in this process.
    QSignalSpy here(engine()->asQObject(), SIGNAL(localSaveEnded(quint64, bool, QString)));
    if (!window()->saveOpenedFileTo(path)) {
        *error = QStringLiteral("Save As did not start; dialogs: %1").arg(answer.others.join(QLatin1Char('|')));
        return QSize();
    }
    const bool ended = QTest::qWaitFor(
        [&] {
            return (done.count() > 0 || failed.count() > 0 || here.count() > 0) && !saver.isProcessing()
                   && !engine()->hasSaveInThisProcess();
        },
        kWaitMs);
    const bool failedHere = here.count() > 0 && !here.first().at(1).toBool();
    if (!ended || failed.count() > 0 || failedHere || !answer.others.isEmpty()) {
        const QString how = !ended                            ? QStringLiteral("did not end")
                            : failed.count() > 0 || failedHere ? QStringLiteral("failed")
                                                               : QStringLiteral("saved");
        *error = QStringLiteral("the save %1; dialogs: %2").arg(how, answer.others.join(QLatin1Char('|')));
        return QSize();
    }
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid())
        *error = QStringLiteral("the saved file %1 does not read: %2").arg(path, reader.errorString());
    window()->setImageModified(false);
    return size;
}

// ---- the walk ----

struct CWalk::Step
{
    QString kind;
    QString text;
    QString opens;       // the module a tool opening makes current
    bool history = false; // undo or redo
    bool escape = false;
    bool needsHandles = false;
    bool wayOut = false;  // a step that leaves or saves
    QString answer;       // to the question, or how Save As is answered
    bool quitWithoutSaving = false; // the answer to the question about saves under way
    bool twice = false;   // its key pressed twice at once
    bool heldSave = false; // a way out after a Save As held in the saver and a newer edit
    bool handOver = false; // a second start hands a picture over while the way out waits
    // The wait had ended (the saver's hold ends by itself after a while) before
    // the second start was done: its picture was a way out of its own.
    bool handOverAfterTheWait = false;
    QStringList also;     // the kinds it counts as besides its own
};

// A save the user confirmed (the options dialog's OK), from then to its end.
struct CWalk::Save
{
    enum State { InFlight, Written, Failed };
    QString path;
    int order = 0;
    int opening = 0;   // of the picture opened then
    QString result;    // the edit: the result dictionary
    QSize shown;
    bool noArea = false; // with Constrain to image and a crop: no area outside the picture
    QString toolOpen;    // the tool current as it was confirmed, if any
    State state = InFlight;
    bool cancelled = false; // the user cancelled it (the strip, "Quit without saving")
    bool looked = false;    // its file has been compared
    int errorsBefore = 0;   // the error windows shown when it failed
    int failedAt = 0;       // the step it failed in
    bool errorSeen = false; // the saving strip showed its error
    QString failure;
    QImage image;        // the edit rendered at 1/8 as it was confirmed
    bool overwritten = false; // another program changed its file since
};

struct CWalk::Answers : WayOutAnswers
{
};

// What a way out did, seen from outside.
struct CWalk::Leaving
{
    QString picture;   // the picture open before it
    int opening = 0;
    bool toolOpen = false;
    bool worked = false; // there was work to lose as the walk sees it, the tool aside
    bool onDisk = false; // that edit renders as a file on disk (a tool applied without a change)
    QImage shown;        // the edit as the window rendered it (at 1/8) and its full size
    QSize size;
    int dialogsBefore = 0;
    bool showsItsFile = false; // the picture shown is its file's: nothing to ask
    bool asOpened = false;     // it renders as the picture as opened
};

// The window as a user sees the edit: the tool, the result rendered at 1/8
// and its size, the switches, sliders and lists of the settings column; and
// the history's buttons and position.
struct CWalk::Shown
{
    QString tool;
    QImage image;
    QSize size;
    QStringList controls;
    bool canUndo = false;
    bool canRedo = false;
    int index = 0;
    int count = 0;

    bool showsTheSame(const Shown &other) const
    {
        return tool == other.tool && size == other.size && controls == other.controls && image == other.image;
    }
    QString history() const
    {
        return QStringLiteral("%1/%2, undo %3, redo %4")
            .arg(index)
            .arg(count)
            .arg(canUndo ? "enabled" : "greyed")
            .arg(canRedo ? "enabled" : "greyed");
    }
};

// A second start of the program, with this process's single-instance lock,
// that hands `picture` over; killed when it still runs at the end.
struct CWalk::SecondStart
{
    QProcess process;
    QByteArray errors;
    QString picture;

    bool start(const QString &path, QString *error)
    {
        picture = path;
        QString program = qEnvironmentVariable("LNVO3_PROGRAM");
#ifdef LNVO3_PROGRAM
        if (program.isEmpty())
            program = QStringLiteral(LNVO3_PROGRAM);
#endif
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LNVO3_TEST_DISMISS_DIALOGS"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                         [this] { errors += process.readAllStandardError(); });
        process.start(program, {path});
        if (!process.waitForStarted()) {
            *error = QStringLiteral("the second start %1 did not start: %2").arg(program, process.errorString());
            return false;
        }
        return true;
    }
    bool running() const { return process.state() != QProcess::NotRunning; }
    // Ended with 0: the running instance took the picture.
    bool handedOver() const
    {
        return !picture.isEmpty() && !running() && process.exitStatus() == QProcess::NormalExit
               && process.exitCode() == 0;
    }
    // It opened the picture in a window of its own.
    bool openedItself() const { return errors.contains("Image opened: " + picture.toUtf8()); }
    QString report() const
    {
        return QStringLiteral("the second start %1 (code %2); its last output: %3")
            .arg(running() ? QStringLiteral("runs") : QStringLiteral("ended"))
            .arg(running() ? 0 : process.exitCode())
            .arg(QString::fromUtf8(errors.right(600)));
    }
    ~SecondStart()
    {
        if (running()) {
            process.kill();
            process.waitForFinished();
        }
    }
};

CWalk::CWalk(quint32 seed, int steps, const QString &saveFolder)
    : m_seed(seed), m_steps(steps), m_saveFolder(saveFolder), m_random(seed),
      m_shownBefore(std::make_unique<Shown>()), m_saves(std::make_unique<QList<Save>>()),
      m_context(std::make_unique<QObject>()), m_holdMs(kSaverHoldMs), m_answers(std::make_unique<Answers>()), m_extra(seed ^ 0x5bd1e995u)
{
}

CWalk::~CWalk()
{
    holdSaver(false);
}

QString CWalk::replay() const
{
    return QStringLiteral("LNVO3_EDIT_WALK=%1:%2 standalone_editWalk walk").arg(m_seed).arg(m_steps);
}

QString CWalk::report() const
{
    QString text = m_failure + QStringLiteral("\nsteps:\n");
    for (int i = 0; i < m_log.size(); ++i)
        text += QStringLiteral("  %1. %2\n").arg(i + 1).arg(m_log.at(i));
    return text;
}

bool CWalk::fail(const QString &why)
{
    m_failure = QStringLiteral("seed %1, step %2: %3 (replay: %4)").arg(m_seed).arg(m_log.size()).arg(why, replay());
    return false;
}

bool CWalk::settle()
{
    // A step's own events come in first; then nothing of a rendering is left.
    QCoreApplication::processEvents();
    if (!QTest::qWaitFor(windowIsQuiet, kWaitMs))
        return false;
    QCoreApplication::processEvents();
    return QTest::qWaitFor(windowIsQuiet, kWaitMs);
}

bool CWalk::run()
{
    // The walk's own folder: its two pictures, copies it may write over, the
    // files it saves and a file that names where nobody can write.
    const QString root = QDir(m_saveFolder).filePath(QStringLiteral("walk-%1").arg(m_seed));
    QDir(root).removeRecursively();
    m_pictures = QDir(root).filePath(QStringLiteral("pictures"));
    m_out = QDir(root).filePath(QStringLiteral("out"));
    m_readOnly = QDir(root).filePath(QStringLiteral("locked"));
    QString error;
    const QString bright = brightPicture(m_saveFolder, &error);
    // Names under a file, not a folder: nobody can write there, not even root.
    QFile blocker(m_readOnly);
    if (bright.isEmpty() || !QDir().mkpath(m_pictures) || !QDir().mkpath(m_out)
        || !blocker.open(QIODevice::WriteOnly) || blocker.write("not a folder\n") <= 0)
        return fail(QStringLiteral("cannot set up the walk's folder %1: %2").arg(root, error));
    m_sources.clear();
    for (const char *name : {"A.jpg", "B.jpg"}) {
        const QString path = QDir(m_pictures).filePath(QString::fromLatin1(name));
        if (!QFile::copy(bright, path))
            return fail(QStringLiteral("cannot copy the picture to %1").arg(path));
        m_sources << path;
    }
    if (!startOn(m_sources.first(), &error))
        return fail(error);
    // The browser shows the walk's folder: the next and previous picture are its two.
    QMetaObject::invokeMethod(window(), "setImageBrowserLocalDir", Qt::DirectConnection, Q_ARG(QString, m_pictures),
                              Q_ARG(bool, false), Q_ARG(bool, true));
    if (!QTest::qWaitFor([] { return ui().actionSwitchToNextFile->isEnabled() && windowIsQuiet(); }, kWaitMs))
        return fail(QStringLiteral("the window offers no next picture in %1").arg(m_pictures));

    CBackgroundSaver &saver = CBackgroundSaver::instance();
    auto note = [this](const QString &what) {
        if (!m_log.isEmpty())
            m_log.last() += QStringLiteral(" (%1)").arg(what);
    };
    QObject::connect(&saver, &CBackgroundSaver::imageSaveComplete, m_context.get(),
                     [this, note](const QFileInfo &, const QFileInfo &output) {
                         for (Save &save : *m_saves) {
                             if (save.state == Save::InFlight && namesTheSave(output.filePath(), save.path)) {
                                 save.state = Save::Written;
                                 note(QStringLiteral("save %1 written").arg(save.order));
                                 return;
                             }
                         }
                         if (output.absoluteFilePath().startsWith(m_pictures.section(QLatin1Char('/'), 0, -2)))
                             note(QStringLiteral("the saver wrote %1, which no save asked for").arg(output.filePath()));
                     });
    QObject::connect(&saver, &CBackgroundSaver::imageSaveError, m_context.get(),
                     [this, note](const QFileInfo &, ApplicationCommand::SaveErrorCode code, const QFileInfo &output) {
                         for (Save &save : *m_saves) {
                             if (save.state == Save::InFlight
                                 && (output.filePath().isEmpty() || namesTheSave(output.filePath(), save.path))) {
                                 save.state = Save::Failed;
                                 save.failedAt = m_log.size();
                                 save.failure = QStringLiteral("code %1").arg(int(code));
                                 if (QFileInfo(output.filePath()).absoluteFilePath() != save.path)
                                     save.failure += QStringLiteral(", reported for %1").arg(output.filePath());
                                 save.errorsBefore = m_errorsShown;
                                 note(QStringLiteral("save %1 failed, %2").arg(save.order).arg(save.failure));
                                 return;
                             }
                         }
                         note(QStringLiteral("the saver failed on %1 (code %2), which no save asked for")
                                  .arg(output.filePath())
                                  .arg(int(code)));
                     });
    // A save the engine makes itself (its file gone or replaced since it was
    // opened) ends there, not in the saver.
    if (auto *processEngine = qobject_cast<CProcessEngine *>(engine()->asQObject())) {
        QObject::connect(processEngine, &CProcessEngine::localSaveEnded, m_context.get(),
                         [this, note](quint64, bool saved, const QString &output) {
                             for (Save &save : *m_saves) {
                                 if (save.state != Save::InFlight || !namesTheSave(output, save.path))
                                     continue;
                                 save.state = saved ? Save::Written : Save::Failed;
                                 if (!saved) {
                                     save.failedAt = m_log.size();
                                     save.failure = QStringLiteral("made here");
                                     save.errorsBefore = m_errorsShown;
                                 }
                                 note(QStringLiteral("save %1 %2 here").arg(save.order).arg(saved ? "written" : "failed"));
                                 return;
                             }
                             note(QStringLiteral("the engine saved %1, which no save asked for").arg(output));
                         });
    }

    CDialogAnswer dialogs;
    dialogs.errorsShown = &m_errorsShown;
    dialogs.hidden = [this] {
        if (m_hiddenHook)
            m_hiddenHook();
    };
    m_dialogs = &dialogs.others;
    const bool passed = walk();
    m_dialogs = nullptr;
    holdSaver(false);
    return passed;
}

bool CWalk::walk()
{
    opened();
    for (int i = 0; i < m_steps; ++i) {
        if (!doStep())
            return false;
        if (m_programEnded)
            return true;
    }
    // Every save asked for ends first: each is written or says why not.
    holdSaver(false);
    m_log << QStringLiteral("the saves end");
    if (!QTest::qWaitFor(
            [this] {
                for (const Save &save : *m_saves) {
                    if (save.state == Save::InFlight && !save.cancelled)
                        return false;
                }
                return !CBackgroundSaver::instance().isProcessing() && !engine()->hasSaveInThisProcess();
            },
            kWaitMs))
        return fail(QStringLiteral("the saves asked for did not end"));
    if (!checkEnd(QStringLiteral("the walk ended")))
        return false;
    // The walk ends as a user does: the open tool applied, the picture saved.
    if (host()->currentCorrectionId() != noTool()) {
        m_log << QStringLiteral("Return (to save)");
        if (!QTest::qWaitFor([] { return focused(window()); }, kWaitMs))
            return fail(QStringLiteral("the window did not take the focus"));
        press(Qt::Key_Return);
        if (!settle())
            return fail(QStringLiteral("the window did not settle"));
    }
    m_log << QStringLiteral("save");
    QString error;
    const QSize shown = engine()->getSizeOfProcessedResultImage();
    const QSize saved = saveThroughTheWindow(
        QDir(m_saveFolder).filePath(QStringLiteral("walk-%1.jpg").arg(m_seed)), &error);
    ++m_kinds[QStringLiteral("save")];
    if (!saved.isValid())
        return fail(QStringLiteral("the save failed: %1").arg(error));
    if (saved != shown)
        return fail(QStringLiteral("saved %1x%2, shown %3x%4")
                        .arg(saved.width())
                        .arg(saved.height())
                        .arg(shown.width())
                        .arg(shown.height()));
    return true;
}

bool CWalk::doStep()
{
    const QString current = host()->currentCorrectionId();
    const bool toolOpen = current != noTool();
    QUndoStack *stack = undoStack();
    Step step;
    // After a save over the picture: undo to the start of its history, or
    // Reset All, then a way out that leaves.
    if (m_backToStart == QLatin1String("Ctrl+Z") && stack->canUndo()) {
        step.kind = QStringLiteral("Ctrl+Z");
        step.history = true;
    } else if (!m_backToStart.isEmpty()) {
        if (m_backToStart == QLatin1String("Reset All"))
            step.kind = QStringLiteral("Reset All");
        m_backToStart.clear();
        m_wayOutNext = QStringLiteral("leave");
    }
    // After another program changed the picture's file: a save of the kind asked for.
    if (step.kind.isEmpty() && !toolOpen
        && (m_wayOutNext == QLatin1String("Ctrl+S") || m_wayOutNext.startsWith(QLatin1String("Save As")))) {
        step.kind = m_wayOutNext;
        step.wayOut = true;
        step.answer = QStringLiteral("a new name");
        step.text = step.kind == QLatin1String("Ctrl+S") ? step.kind + QStringLiteral(": ") + step.answer : step.kind;
    }
    for (int attempt = 0; m_wayOutNext == QLatin1String("leave") && step.kind.isEmpty() && attempt < 50; ++attempt) {
        Step leaving;
        if (chooseWayOut(leaving, false) && leaving.wayOut
            && (leaving.kind == QLatin1String("Ctrl+Q") || leaving.kind == QLatin1String("SIGTERM")
                || leaving.kind.endsWith(QLatin1String(" picture")) || leaving.kind == QLatin1String("browser and back"))
            && !leaving.kind.startsWith(QLatin1String("Save")))
            step = leaving;
    }
    if (step.kind != QLatin1String("Reset All"))
        m_wayOutNext.clear();
    // After a panel's reset, its redo.
    if (step.kind.isEmpty() && m_redoNext && stack->canRedo()) {
        step.kind = QStringLiteral("redo");
        step.history = true;
        step.also << QStringLiteral("redo after a panel's reset");
    }
    m_redoNext = false;
    // The steps from outside the window, keys pressed twice, a panel's reset
    // at any history position and a tool closed unchanged: drawn apart, so
    // that the walk's other choices stay as they were.
    const quint32 extra = m_extra() % 100;
    if (step.kind.isEmpty() && !toolOpen && extra < 3) {
        static const char *const kChanges[] = {"in place", "by a rename", "removed"};
        step.kind = QStringLiteral("another program changes the picture's file");
        step.answer = QString::fromLatin1(kChanges[m_extra() % 3]);
        step.text = step.kind + QStringLiteral(": ") + step.answer;
    } else if (step.kind.isEmpty() && extra < 6) {
        static const char *const kKeys[] = {"C", "Return", "Escape"};
        step.kind = QStringLiteral("%1 twice").arg(QString::fromLatin1(kKeys[m_extra() % 3]));
        step.twice = true;
        step.escape = step.kind.startsWith(QLatin1String("Escape"));
    } else if (step.kind.isEmpty() && !toolOpen && extra < 9) {
        step.kind = QStringLiteral("a panel's reset, then redo");
        step.text = QStringLiteral("reset the panel of %1").arg(QString::fromLatin1(kPanels[m_extra() % 3]));
    } else if (step.kind.isEmpty() && !toolOpen && extra < 11 && showsTheOpened()) {
        const Tool &tool = kTools[m_extra() % (sizeof kTools / sizeof kTools[0])];
        step.kind = QStringLiteral("a tool closed unchanged, then a way out");
        step.answer = *tool.button ? QString::fromLatin1(tool.button) : QStringLiteral("C");
        step.text = step.kind + QStringLiteral(": ") + step.answer;
    }
    // Right after a save confirmed with no tool open, often a panel's reset
    // (its own draw, so that the walk's other choices stay as they were).
    if (step.kind.isEmpty() && !toolOpen && !m_log.isEmpty() && m_log.last().contains(QLatin1String("(confirmed"))) {
        std::mt19937 draw(m_seed * 7919u + quint32(m_log.size()));
        if (draw() % 2 == 0) {
            step.kind = QStringLiteral("a panel's reset after a save");
            step.text = QStringLiteral("reset the panel of %1").arg(QString::fromLatin1(kPanels[draw() % 3]));
        }
    }
    // Steps that cannot be taken in this state are chosen again.
    for (int attempt = 0; attempt < 50 && step.kind.isEmpty(); ++attempt) {
        if (next(100) < kWayOutPercent) {
            if (!chooseWayOut(step))
                step = Step();
            continue;
        }
        const quint32 roll = next(100);
        if (roll < 22) {
            const Tool &tool = kTools[next(sizeof kTools / sizeof kTools[0])];
            const QString module = QString::fromLatin1(tool.module);
            // A tool's own button or key again applies it: that is Return's row.
            if (module == current && (module == QLatin1String("Crop") || module == QLatin1String("TiltShift")))
                continue;
            if (module == current) {
                auto *button = ui().settingsWidget->findChild<QAbstractButton *>(QString::fromLatin1(tool.button));
                if (button && button->isChecked())
                    continue;
            }
            step.kind = *tool.button ? QStringLiteral("open %1").arg(QString::fromLatin1(tool.name))
                                     : (toolOpen ? QStringLiteral("C from a tool") : QStringLiteral("C"));
            step.text = *tool.button ? QString::fromLatin1(tool.button) : QStringLiteral("C");
            step.opens = module;
            step.needsHandles = qstrcmp(tool.button, "pointTool") != 0;
        } else if (roll < 50) {
            if (!toolOpen)
                continue;
            const quint32 how = next(3);
            step.kind = how == 0 ? QStringLiteral("drag") : how == 1 ? QStringLiteral("drag second handle")
                                                                     : QStringLiteral("Ctrl-drag");
            const int dx = int(next(161)) - 80;
            const int dy = int(next(121)) - 60;
            step.text = QStringLiteral("%1 %2,%3").arg(step.kind).arg(dx).arg(dy);
        } else if (roll < 58) {
            if (!toolOpen)
                continue;
            step.kind = QStringLiteral("Return");
        } else if (roll < 67) {
            if (!toolOpen)
                continue;
            step.kind = QStringLiteral("Escape");
            step.escape = true;
        } else if (roll < 79) {
            if (!stack->canUndo())
                continue;
            step.kind = QStringLiteral("Ctrl+Z");
            step.history = true;
        } else if (roll < 86) {
            if (!stack->canRedo())
                continue;
            step.kind = QStringLiteral("redo");
            step.history = true;
        } else if (roll < 93) {
            const QString slider = QString::fromLatin1(kSliders[next(3)]);
            const int presses = int(next(3)) + 1;
            const bool right = next(2) == 0;
            step.kind = QStringLiteral("slider nudge");
            step.text = QStringLiteral("%1 %2 x%3").arg(slider, right ? QStringLiteral("Right") : QStringLiteral("Left"))
                            .arg(presses);
        } else if (roll < 96) {
            step.kind = QStringLiteral("Constrain to image");
        } else if (roll < 98) {
            step.kind = QStringLiteral("Auto crop");
        } else {
            step.kind = QStringLiteral("Reset All");
        }
    }
    if (step.kind.isEmpty())
        step.kind = QStringLiteral("Ctrl+Z"), step.history = true;
    if (step.text.isEmpty())
        step.text = step.kind;
    // Two steps with their own checks, taken now and then with no tool open.
    const quint32 own = next(100);
    if (!toolOpen && own < 4) {
        static const char *const kWays[] = {"next", "previous", "browser", "Ctrl+W", "Ctrl+O"};
        step = Step();
        step.kind = own < 2 ? QStringLiteral("leaving while a save is held, the save then failing")
                            : QStringLiteral("Ctrl+S then a tool within 0.7 s");
        step.answer = own < 2 ? QString::fromLatin1(kWays[next(5)]) : (next(2) ? QStringLiteral("C") : QStringLiteral("rectTool"));
        step.text = step.kind + QStringLiteral(": ") + step.answer;
    }

    const Edit before = currentEdit();
    const int indexBefore = stack->index();
    const int countBefore = stack->count();
    *m_shownBefore = shownNow();
    m_log << QStringLiteral("%1 [in %2, history %3/%4]").arg(step.text, current).arg(indexBefore).arg(countBefore);
    count(step);

    if (!QTest::qWaitFor([] { return focused(window()); }, kWaitMs))
        return fail(QStringLiteral("the window did not take the focus"));
    if (step.wayOut)
        return doWayOut(step);
    if (step.kind.startsWith(QLatin1String("leaving while a save is held")))
        return leaveWhileASaveIsHeld(step);
    if (step.kind == QLatin1String("a tool closed unchanged, then a way out"))
        return closeAToolUnchanged(step);
    if (step.kind.startsWith(QLatin1String("Ctrl+S then a tool"))) {
        // The tool it opens is a history step of its own.
        if (!saveAsThenATool(step))
            return false;
        noteHistoryPosition(currentEdit(), indexBefore, countBefore);
        return true;
    }
    if (!step.opens.isEmpty()) {
        if (!openTool(step.text))
            return false;
    } else if (step.kind.contains(QLatin1String("drag"))) {
        const QStringList xy = step.text.section(QLatin1Char(' '), -1).split(QLatin1Char(','));
        const QPoint offset(xy.value(0).toInt(), xy.value(1).toInt());
        const bool second = step.kind == QLatin1String("drag second handle");
        QGraphicsView *view = ui().graphicsViewSingle;
        const ToolHandle handle = toolHandle(current, second);
        // The point tool places points where it is clicked; its nodes do not follow a drag.
        auto *points = ui().settingsWidget->findChild<QAbstractButton *>(QStringLiteral("pointTool"));
        if (current == QLatin1String("Keystoning") && points && points->isChecked()) {
            m_log.last() += QStringLiteral(" (point tool: nothing to drag)");
        } else if (handle.item && view->items(handle.inViewport(view)).contains(handle.item)) {
            dragToolHandle(current, second, offset,
                           step.kind == QLatin1String("Ctrl-drag") ? Qt::ControlModifier : Qt::NoModifier, false);
        } else {
            m_log.last() += QStringLiteral(" (no handle in the view)");
        }
    } else if (step.kind == QLatin1String("cross the nodes")) {
        // The rectangle's top-left node dragged past the bottom-right one.
        QGraphicsView *view = ui().graphicsViewSingle;
        CRectangleNode *first = nullptr;
        CRectangleNode *last = nullptr;
        for (CRectangleNode *node : visibleNodes(view)) {
            const QPointF p = node->scenePos();
            if (!first || p.x() + p.y() < first->scenePos().x() + first->scenePos().y())
                first = node;
            if (!last || p.x() + p.y() > last->scenePos().x() + last->scenePos().y())
                last = node;
        }
        if (!first || first == last) {
            m_log.last() += QStringLiteral(" (no nodes)");
        } else {
            const QPoint offset =
                view->mapFromScene(last->scenePos()) - view->mapFromScene(first->scenePos()) + QPoint(30, 30);
            dragToolHandle(current, false, offset, Qt::NoModifier, false);
        }
    } else if (step.twice) {
        const Qt::Key key = step.kind.startsWith(QLatin1String("C ")) ? Qt::Key_C
                            : step.escape                             ? Qt::Key_Escape
                                                                      : Qt::Key_Return;
        press(key);
        press(key);
    } else if (step.kind == QLatin1String("Return")) {
        press(Qt::Key_Return);
    } else if (step.escape) {
        press(Qt::Key_Escape);
    } else if (step.kind == QLatin1String("another program changes the picture's file")) {
        if (!changeThePictureFile(step))
            return false;
    } else if (step.kind == QLatin1String("a panel's reset, then redo")) {
        if (!pressPanelReset(step.text.section(QLatin1Char(' '), -1)))
            m_log.last() += QStringLiteral(" (not there)");
        m_redoNext = true;
    } else if (step.kind == QLatin1String("Ctrl+Z")) {
        press(Qt::Key_Z, Qt::ControlModifier);
    } else if (step.kind == QLatin1String("redo")) {
        press(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (step.kind == QLatin1String("slider nudge")) {
        const QStringList words = step.text.split(QLatin1Char(' '));
        if (!nudge(words.value(0), words.value(1) == QLatin1String("Right"), words.value(2).mid(1).toInt()))
            return false;
    } else if (step.kind == QLatin1String("Constrain to image")) {
        auto *box = ui().settingsWidget->findChild<QCheckBox *>(QStringLiteral("cbConstrainToImage"));
        if (!showInTheColumn(box))
            m_log.last() += QStringLiteral(" (not there)");
        else
            clickWidget(box, QPoint(8, box->height() / 2));
        m_log.last() += box && box->isChecked() ? QStringLiteral(" -> on") : QStringLiteral(" -> off");
    } else if (step.kind == QLatin1String("Auto crop")) {
        auto *button = ui().settingsWidget->findChild<QAbstractButton *>(QStringLiteral("cropAutoTool"));
        if (!showInTheColumn(button))
            m_log.last() += QStringLiteral(" (not there)");
        else
            clickWidget(button);
    } else if (step.kind == QLatin1String("a panel's reset after a save")) {
        if (!resetPanelAfterASave(step, before, indexBefore))
            return false;
    } else if (step.kind == QLatin1String("Reset All")) {
        auto *button = window()->findChild<QAbstractButton *>(QStringLiteral("resetAllCorrections"));
        if (!button || !button->isVisible() || !button->isEnabled())
            m_log.last() += QStringLiteral(" (not there)");
        else
            clickWidget(button);
    }
    // Saves held in the step before go on.
    if (m_heldSince < m_log.size())
        holdSaver(false);
    if (!settle())
        return fail(QStringLiteral("the window did not settle"));
    if (!checkSaves())
        return false;
    if (m_dialogs && !m_dialogs->isEmpty()) {
        m_log.last() += QStringLiteral(" (dialog closed: %1)").arg(m_dialogs->join(QLatin1Char('|')));
        m_dialogs->clear();
        // A tool that cannot apply what it holds says so and stays: the step
        // that was to leave it did not happen.
        if (!step.opens.isEmpty() && host()->currentCorrectionId() != step.opens)
            step.opens.clear();
    }
    return check(step, before, indexBefore, countBefore);
}

// The reset button of the panel holding the widget named in the step's
// text. A reset that changes the edit is a step of its own, saved or not:
// Ctrl+Z gives back the edit from before it (the one just saved), and the
// redo the reset's.
bool CWalk::resetPanelAfterASave(Step &step, const Edit &before, int indexBefore)
{
    if (!pressPanelReset(step.text.section(QLatin1Char(' '), -1))) {
        m_log.last() += QStringLiteral(" (not there)");
        return true;
    }
    if (!settle())
        return fail(QStringLiteral("the window did not settle after the panel's reset"));
    const Edit reset = currentEdit();
    // A reset that changes nothing shown (its bookkeeping aside) is no step:
    // checkNothingShownChanged holds the history to that.
    if (m_shownBefore->showsTheSame(shownNow())) {
        m_log.last() += QStringLiteral(" (nothing to reset)");
        return true;
    }
    QUndoStack *stack = undoStack();
    if (stack->index() != indexBefore + 1)
        return fail(QStringLiteral("the panel's reset changed the edit and moved the history from %1 to %2/%3")
                        .arg(indexBefore)
                        .arg(stack->index())
                        .arg(stack->count()));
    for (const bool undo : {true, false}) {
        if (!QTest::qWaitFor([] { return focused(window()); }, kWaitMs))
            return fail(QStringLiteral("the window did not take the focus"));
        if (undo)
            press(Qt::Key_Z, Qt::ControlModifier);
        else
            press(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
        if (!settle())
            return fail(QStringLiteral("the window did not settle after the reset's %1").arg(undo ? "undo" : "redo"));
        const QString differs = difference(undo ? before : reset, currentEdit(), true);
        if (!differs.isEmpty())
            return fail(QStringLiteral("the %1 of the panel's reset after a save did not give %2: %3")
                            .arg(undo ? QStringLiteral("undo") : QStringLiteral("redo"),
                                 undo ? QStringLiteral("the saved edit") : QStringLiteral("the reset"), differs));
    }
    m_log.last() += QStringLiteral(" (undone and redone)");
    return true;
}

// Opens a tool by `button`, its button's name or "C" for the key.
bool CWalk::openTool(const QString &button)
{
    if (button == QLatin1String("C")) {
        press(Qt::Key_C);
        return true;
    }
    auto *widget = ui().settingsWidget->findChild<QAbstractButton *>(button);
    if (!showInTheColumn(widget))
        return fail(QStringLiteral("the button %1 is not there to click").arg(button));
    clickWidget(widget);
    return true;
}

// Clicks the reset button of the panel that holds the widget named
// `widget`; false when it is not there to click.
bool CWalk::pressPanelReset(const QString &widget)
{
    QWidget *frame = ui().settingsWidget->findChild<QWidget *>(widget);
    while (frame && !frame->inherits("COutsidePanelWidget"))
        frame = frame->parentWidget();
    auto *button = frame ? frame->findChild<QAbstractButton *>(QStringLiteral("pushButtonReset")) : nullptr;
    if (!showInTheColumn(button))
        return false;
    clickWidget(button);
    return true;
}

CWalk::Shown CWalk::shownNow() const
{
    Shown shown;
    shown.tool = host()->currentCorrectionId();
    shown.image = renderedResult(3).convertToFormat(QImage::Format_RGB888);
    shown.size = engine()->getSizeOfProcessedResultImage();
    for (const QAbstractButton *button : ui().settingsWidget->findChildren<QAbstractButton *>()) {
        if (button->isCheckable())
            shown.controls << QStringLiteral("%1 %2").arg(button->objectName()).arg(button->isChecked());
    }
    for (const QSlider *slider : ui().settingsWidget->findChildren<QSlider *>())
        shown.controls << QStringLiteral("%1 %2").arg(slider->objectName()).arg(slider->value());
    for (const QComboBox *box : ui().settingsWidget->findChildren<QComboBox *>())
        shown.controls << QStringLiteral("%1 %2").arg(box->objectName()).arg(box->currentIndex());
    const QUndoStack *stack = undoStack();
    shown.canUndo = ui().actionUndo->isEnabled();
    shown.canRedo = ui().actionRedo->isEnabled();
    shown.index = stack->index();
    shown.count = stack->count();
    return shown;
}

// A step with no tool open before or after it that changes nothing the
// window shows of the edit leaves the history as it was: its position, its
// length and the enabled states of Undo and Redo.
bool CWalk::checkNothingShownChanged(const Step &step)
{
    const Shown &before = *m_shownBefore;
    // A tool opened is a step of its own, closed again within the step ("C
    // twice") or not.
    if (step.history || before.tool != noTool() || !step.opens.isEmpty()
        || step.kind == QLatin1String("C twice"))
        return true;
    const Shown after = shownNow();
    if (!before.showsTheSame(after))
        return true;
    if (before.index == after.index && before.count == after.count && before.canUndo == after.canUndo
        && before.canRedo == after.canRedo)
        return true;
    const QUndoStack *stack = undoStack();
    return fail(QStringLiteral("%1 changed nothing shown, and the history went from %2 to %3 (its last step: \"%4\")")
                    .arg(step.text, before.history(), after.history(),
                         stack->index() > 0 ? stack->text(stack->index() - 1) : QString()));
}

void CWalk::count(const Step &step)
{
    ++m_kinds[step.kind];
    for (const QString &kind : step.also)
        ++m_kinds[kind];
}

bool CWalk::check(const Step &step, const Edit &before, int indexBefore, int countBefore)
{
    if (!checkNothingShownChanged(step))
        return false;
    const Edit after = currentEdit();
    QUndoStack *stack = undoStack();
    const int index = stack->index();
    const bool toolBefore = before.tool != noTool();
    const bool toolAfter = after.tool != noTool();
    m_log.last() += QStringLiteral(" -> %1, %2x%3, history %4/%5")
                        .arg(after.tool)
                        .arg(after.shown.width())
                        .arg(after.shown.height())
                        .arg(index)
                        .arg(stack->count());

    // A tool opened is current and shows its handles and pane.
    if (!step.opens.isEmpty()) {
        if (after.tool != step.opens)
            return fail(QStringLiteral("%1 did not make %2 current (%3 is)").arg(step.text, step.opens, after.tool));
        // The tool's button shows the tool in use: its mode.
        const QString buttonName = step.text == QLatin1String("C") ? QStringLiteral("cropTool") : step.text;
        auto *button = ui().settingsWidget->findChild<QAbstractButton *>(buttonName);
        if (!button || !button->isChecked())
            return fail(QStringLiteral("%1 made %2 current with its button %3 not down").arg(step.text, step.opens,
                                                                                             buttonName));
        const QString missing = missingOfTheTool(step.opens, step.needsHandles);
        if (!missing.isEmpty())
            return fail(QStringLiteral("%1 made %2 current without %3").arg(step.text, step.opens, missing));
    }

    // Escape gives the edit from when the tool became current.
    if (step.escape && toolBefore) {
        if (toolAfter)
            return fail(QStringLiteral("Escape left %1 current").arg(after.tool));
        if (m_hasCopy) {
            Edit expected = m_copy;
            expected.tool = noTool();
            const QString differs = difference(expected, after, m_copyHasResult, m_copyIgnores);
            if (!differs.isEmpty())
                return fail(QStringLiteral("Escape did not give the edit from before the tool: %1").arg(differs));
        }
    }

    // The copy Escape is to give back.
    if (!toolAfter) {
        m_hasCopy = false;
    } else if (step.kind == QLatin1String("C twice") && after.tool == before.tool) {
        // The first C applied the tool, the second opened it again: a session
        // of its own from a moment not seen from outside, with the applied
        // crop as it opens (compared for the other modules only).
        m_hasCopy = true;
        m_copy = after;
        m_copyHasResult = false;
        m_copyIgnores = QStringList{after.tool};
    } else if (after.tool != before.tool) {
        // Another tool of the same module (perspective vertical, then
        // rectangle) carries its lines over: one tool session, one copy.
        m_hasCopy = true;
        if (step.history || !toolBefore) {
            // Opened from no tool, or reopened by an undo or redo: the edit before the step.
            m_copy = before;
            m_copyHasResult = !toolBefore;
            m_copyIgnores.clear();
        } else {
            // Straight from another tool: that tool's change is committed
            // first, then this tool becomes current. That moment is not seen
            // from outside: what opening the tool sets in its own module (its
            // mode) and in the crop (held back under a perspective or horizon
            // tool) is already in the edit after the step, so those two
            // modules and the result are not compared; every other module is.
            m_copy = after;
            m_copyHasResult = false;
            m_copyIgnores = QStringList{after.tool, QStringLiteral("Crop")};
        }
    }

    // A history position holds one edit, whether undo or redo reached it.
    if (step.history) {
        const auto found = m_atIndex.constFind(index);
        if (found != m_atIndex.cend()) {
            const QString differs = difference(*found, after, true);
            if (!differs.isEmpty())
                return fail(QStringLiteral("%1 reached history position %2 with another edit than before: %3")
                                .arg(step.kind)
                                .arg(index)
                                .arg(differs));
        } else {
            m_atIndex.insert(index, after);
        }
    } else {
        noteHistoryPosition(after, indexBefore, countBefore);
    }

    // With a crop in effect and "Constrain to image" the output shows nothing
    // outside the picture (with the crop off the whole frame shows).
    CCropCorrection *crop = cropModule();
    if (!toolAfter && m_sourceBright && constrainIsOn() && host()->isModuleEnabled(QStringLiteral("Crop")) && crop
        && crop->cropType() != CCropCorrection::NoCrop) {
        const QImage output = renderedResult(3);
        if (output.isNull())
            return fail(QStringLiteral("the result did not render"));
        QPoint at;
        const int black = blackPixels(output, &at);
        if (black > 0) {
            return fail(QStringLiteral("with Constrain to image the output (%1x%2 at 1/8) has %3 pixels outside the "
                                       "picture, the first at %4,%5; the crop is %6")
                            .arg(output.width())
                            .arg(output.height())
                            .arg(black)
                            .arg(at.x())
                            .arg(at.y())
                            .arg(crop->cropType() == CCropCorrection::ManualCrop ? QStringLiteral("manual")
                                                                                  : QStringLiteral("automatic")));
        }
    }
    return true;
}

// ---- the ways out ----

bool takeQuitSignals(QString *error)
{
    auto *application = qobject_cast<CBaseApplication *>(QCoreApplication::instance());
    if (!application) {
        *error = QStringLiteral("no application");
        return false;
    }
    if (!application->findChild<CQuitSignals *>())
        application->takeQuitSignals();
    const CQuitSignals *quitSignals = application->findChild<CQuitSignals *>();
    if (!quitSignals || !quitSignals->isInstalled()) {
        *error = QStringLiteral("the quit signals could not be taken");
        return false;
    }
    return true;
}

QStringList childEnvironment(const QString &folder)
{
    const QString run = QDir(folder).filePath(QStringLiteral("run"));
    const QString temporary = QDir(folder).filePath(QStringLiteral("tmp"));
    QDir().mkpath(run);
    QDir().mkpath(temporary);
    ::chmod(QFile::encodeName(run).constData(), 0700);
    QStringList environment;
    for (const QString &entry : QProcess::systemEnvironment()) {
        if (!entry.startsWith(QLatin1String("XDG_RUNTIME_DIR=")) && !entry.startsWith(QLatin1String("TMPDIR=")))
            environment << entry;
    }
    environment << QStringLiteral("XDG_RUNTIME_DIR=") + run << QStringLiteral("TMPDIR=") + temporary;
    return environment;
}

void CWalk::opened()
{
    ++m_opening;
    m_hasCopy = false;
    m_backToStart.clear();
    m_wayOutNext.clear();
    m_atIndex.clear();
    const Edit edit = currentEdit();
    m_atIndex.insert(undoStack()->index(), edit);
    m_openedImage = renderedResult(3).convertToFormat(QImage::Format_RGB888);
    m_openedSize = edit.shown;
    m_fileChangedBy.clear();
    m_redoNext = false;
    m_picture = QFileInfo(engine()->openedImagePath()).absoluteFilePath();
    QImageReader reader(m_picture);
    reader.setScaledSize(reader.size() / 8);
    const QImage source = reader.read();
    m_sourceBright = !source.isNull() && blackPixels(source, nullptr) == 0;
}

// The opened picture's file is about to change: a save over it is under way.
bool CWalk::pictureFileChanging() const
{
    for (const Save &save : *m_saves) {
        if (save.path == m_picture && save.state == Save::InFlight)
            return true;
    }
    return false;
}

// The picture as opened is on disk while its file holds it: until a save
// over the file is written or under way, or another program changes it.
bool CWalk::fileHoldsTheOpened() const
{
    return m_fileChangedBy.isEmpty() && !savedOverThePicture();
}

// A save over the picture's file was written or is under way.
bool CWalk::savedOverThePicture() const
{
    return pictureFileChanging() || std::any_of(m_saves->cbegin(), m_saves->cend(), [this](const Save &save) {
               return save.opening == m_opening && save.state == Save::Written && save.path == m_picture;
           });
}

// The edit renders as the picture as opened: its size and its pixels at
// 1/8, exactly as it rendered then, whatever its dictionary's text.
bool CWalk::rendersAsOpened() const
{
    return engine()->getSizeOfProcessedResultImage() == m_openedSize
           && renderedResult(3).convertToFormat(QImage::Format_RGB888) == m_openedImage;
}

// The window shows the picture as opened, no tool open, and its file still
// holds it.
bool CWalk::showsTheOpened() const
{
    return host()->currentCorrectionId() == noTool() && fileHoldsTheOpened() && rendersAsOpened();
}

// `asOpened`: the edit renders as the picture as opened (rendersAsOpened()
// when it was taken).
bool CWalk::workToLose(const Edit &edit, bool asOpened) const
{
    const Save *last = nullptr;
    for (const Save &save : *m_saves) {
        if (save.opening != m_opening)
            continue;
        if (save.state == Save::InFlight && !save.cancelled && save.result == edit.result)
            return false;
        // A file another program changed since holds that save no more.
        if (save.state == Save::Written && !save.overwritten && (!last || save.order > last->order))
            last = &save;
    }
    // The picture as opened, unless the user's own save replaced its file,
    // is nothing of the user's, whatever another program did to the file.
    if (asOpened && !savedOverThePicture())
        return false;
    return !last || last->result != edit.result;
}

// Whether the file at `path` is the picture the window shows (`now`, at
// 1/8): its size, and its pixels within the file's compression.
bool CWalk::fileShows(const QString &path, const QImage &now) const
{
    return fileShows(path, now, engine()->getSizeOfProcessedResultImage());
}

bool CWalk::fileShows(const QString &path, const QImage &now, const QSize &size)
{
    QImageReader reader(path);
    if (now.isNull() || reader.size() != size)
        return false;
    reader.setScaledSize(now.size());
    const QImage file = reader.read().convertToFormat(QImage::Format_RGB888);
    if (file.size() != now.size())
        return false;
    qint64 sum = 0;
    for (int y = 0; y < now.height(); ++y) {
        const uchar *a = now.constScanLine(y);
        const uchar *b = file.constScanLine(y);
        for (int i = 0; i < now.width() * 3; ++i)
            sum += std::abs(int(a[i]) - int(b[i]));
    }
    return sum <= qint64(now.width()) * now.height() * 3 * 6;
}

// The files on disk show the window's edit: the opened picture's file (unless
// a save over it is under way) or the file of the last save that succeeded.
// An edit whose dictionary differs from theirs but renders the same (a tool
// applied without a change) is on disk.
bool CWalk::filesShowTheEdit() const
{
    const Save *last = nullptr;
    for (const Save &save : *m_saves) {
        if (save.opening == m_opening && save.state == Save::Written && (!last || save.order > last->order))
            last = &save;
    }
    const QImage now = renderedResult(3).convertToFormat(QImage::Format_RGB888);
    return (!pictureFileChanging() && fileShows(m_picture, now)) || (last && fileShows(last->path, now));
}

// After a step that is no undo or redo, the history position it ends at
// holds `after`; those it replaced hold nothing known any more.
void CWalk::noteHistoryPosition(const Edit &after, int indexBefore, int countBefore)
{
    const QUndoStack *stack = undoStack();
    const int index = stack->index();
    if (index != indexBefore || stack->count() != countBefore) {
        // The step below the old index may have taken this one's first
        // change (a slider's key presses make one step): its edit is new too.
        for (auto it = m_atIndex.begin(); it != m_atIndex.end();) {
            if (it.key() >= std::min(index, indexBefore))
                it = m_atIndex.erase(it);
            else
                ++it;
        }
    }
    m_atIndex.insert(index, after);
}

// Left without a question, the edit is lost unless it is on disk: then, or
// once a save under way then has been written (`stillToLose` is judged after
// the way out), as that edit or another that renders the same.
bool CWalk::lost(const Leaving &leaving, bool stillToLose) const
{
    if (!leaving.worked || !stillToLose || leaving.onDisk)
        return false;
    return std::none_of(m_saves->cbegin(), m_saves->cend(), [&](const Save &save) {
        return save.opening == leaving.opening && save.state == Save::Written
               && fileShows(save.path, leaving.shown, leaving.size);
    });
}

// How `edit` differs from the edit of the last save that succeeded.
QString CWalk::lastSaveDifference(const Edit &edit) const
{
    const Save *last = nullptr;
    for (const Save &save : *m_saves) {
        if (save.opening == m_opening && save.state == Save::Written && (!last || save.order > last->order))
            last = &save;
    }
    if (!last)
        return QStringLiteral(" (nothing saved)");
    Edit saved = edit;
    saved.result = last->result;
    saved.shown = last->shown;
    return QStringLiteral(" (against save %1: %2)").arg(last->order).arg(difference(saved, edit, true));
}

QString CWalk::newName()
{
    return QDir(m_out).filePath(QStringLiteral("s%1.jpg").arg(++m_names));
}

void CWalk::holdSaver(bool hold)
{
    if (hold && !m_heldPid) {
        const auto *client = CBackgroundSaver::instance().client();
        const qint64 pid = client ? client->lastSaverPid() : 0;
        if (pid > 0 && isRunning(pid) && ::kill(pid_t(pid), SIGSTOP) == 0) {
            m_heldPid = int(pid);
            // Stopped, the saver may hold the settings' lock that the window
            // then waits for without turning its event loop: it goes on by
            // itself after a while, whatever the window does. Only this hold
            // ends so: a later one is not cut short by it.
            const int ticket = ++s_holds;
            const int holdMs = m_holdMs;
            std::thread([pid, ticket, holdMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                if (s_holds == ticket && isOwnChild(pid))
                    ::kill(pid_t(pid), SIGCONT);
            }).detach();
        }
    } else if (!hold && m_heldPid) {
        ++s_holds;
        if (isOwnChild(m_heldPid))
            ::kill(pid_t(m_heldPid), SIGCONT);
        m_heldPid = 0;
    }
}

bool CWalk::nudge(const QString &slider, bool right, int presses)
{
    CESlider *owner = paletteSlider(slider);
    QSlider *inner = owner ? owner->innerSlider() : nullptr;
    if (!inner || !showInTheColumn(inner)) {
        m_log.last() += QStringLiteral(" (%1 not there)").arg(slider);
        return true;
    }
    // A click on its handle gives the slider the focus. A left click sets
    // the value where it lands, and with more values than pixels the
    // handle's centre may stand for the next one: the click is then a change
    // of its own, and what the keys change is judged from after it.
    const QRect handle = static_cast<SliderWithHandleFunction *>(inner)->handleRect();
    const int before = inner->value();
    clickWidget(inner, handle.center());
    if (!settle())
        return fail(QStringLiteral("the window did not settle after the click on the slider"));
    if (!inner->hasFocus())
        return fail(QStringLiteral("the slider %1 took no focus from the click").arg(slider));
    if (inner->value() != before) {
        m_log.last() += QStringLiteral(" (the click set %1)").arg(inner->value());
        *m_shownBefore = shownNow();
    }
    for (int i = 0; i < presses; ++i) {
        press(right ? Qt::Key_Right : Qt::Key_Left);
        if (!settle())
            return fail(QStringLiteral("the window did not settle after a slider key"));
    }
    return true;
}

bool CWalk::chooseWayOut(Step &step, bool variants)
{
    const QString current = host()->currentCorrectionId();
    const bool toolOpen = current != noTool();
    const quint32 roll = next(100);
    step.wayOut = true;
    const quint32 a = next(5);
    step.answer = a < 3 ? QStringLiteral("Cancel") : a == 3 ? QStringLiteral("Don't save") : QStringLiteral("Save");
    step.quitWithoutSaving = next(4) == 0;
    // With nothing to lose a quit ends the walk at once: most are left for later.
    const bool nothing = !toolOpen && !workToLose(currentEdit(), rendersAsOpened()) && next(4) != 0;
    if (roll < 20 && nothing) {
        return false;
    } else if (roll < 10) {
        step.kind = QStringLiteral("Ctrl+Q");
    } else if (roll < 20) {
        step.kind = QStringLiteral("SIGTERM");
    } else if (roll < 30) {
        // The other picture, unless a save replaced it: its own pixels are no longer the fixture's.
        const QString opened = QFileInfo(engine()->openedImagePath()).absoluteFilePath();
        const QString other = m_sources.value(m_sources.indexOf(opened) == 0 ? 1 : 0);
        if (m_replaced.contains(other))
            return false;
        // The window offers them when it has a neighbour to go to (not while a tool is open).
        const bool forward = next(2) == 0;
        if (!(forward ? ui().actionSwitchToNextFile : ui().actionSwitchToPrevFile)->isEnabled())
            return false;
        step.kind = forward ? QStringLiteral("next picture") : QStringLiteral("previous picture");
    } else if (roll < 40) {
        // Back by the picture's thumbnail: none once another program removed its file.
        if (!QFileInfo::exists(m_picture))
            return false;
        step.kind = QStringLiteral("browser and back");
    } else if (toolOpen && roll < 90) {
        return false;
    } else if (roll < 52) {
        step.kind = QStringLiteral("Ctrl+S");
        step.answer = next(10) == 0 ? QStringLiteral("no name") : next(9) == 0 ? QStringLiteral("options cancelled")
                                                                               : QStringLiteral("a new name");
    } else if (roll < 58) {
        step.kind = next(2) ? QStringLiteral("Ctrl+S, then Ctrl+Q") : QStringLiteral("Ctrl+S, then SIGTERM");
    } else if (roll < 66) {
        // Then undo or Reset All back to the picture as opened, which is in no file any more, and a way out.
        step.kind = next(3) == 0 ? QStringLiteral("Save As over the picture, then back to the start")
                                 : QStringLiteral("Save As over the picture");
    } else if (roll < 74) {
        step.kind = QStringLiteral("Save As where nothing can be written");
    } else if (roll < 84) {
        step.kind = QStringLiteral("two saves, the saver held");
        step.answer = next(2) ? QStringLiteral("the second locked") : QStringLiteral("both written");
    } else if (roll < 90) {
        step.kind = QStringLiteral("Save As cancelled in the strip");
    } else if (!toolOpen) {
        step.kind = QStringLiteral("saver deaths before any progress");
    } else {
        auto *rect = ui().settingsWidget->findChild<QAbstractButton *>(QStringLiteral("rectTool"));
        if (current != QLatin1String("Keystoning") || !rect || !rect->isChecked())
            return false;
        step.kind = QStringLiteral("cross the nodes");
        step.wayOut = false;
        step.text = step.kind;
        return true;
    }
    // Drawn apart: the key pressed twice; before a way out that leaves, a
    // Save As held in the saver and a newer edit; then, leaving for another
    // picture, a second start during its wait.
    const quint32 variant = variants ? m_extra() % 12 : 12;
    const bool leavesThePicture = step.kind.endsWith(QLatin1String(" picture")) && !step.kind.startsWith(QLatin1String("Save"));
    if (variant < 2 && (step.kind == QLatin1String("Ctrl+Q") || step.kind == QLatin1String("SIGTERM")
                        || (step.kind == QLatin1String("Ctrl+S") && step.answer == QLatin1String("a new name")))) {
        step.twice = true;
        step.also << step.kind + QStringLiteral(" twice");
    } else if (variant < 6 && !toolOpen && (step.kind == QLatin1String("Ctrl+Q") || step.kind == QLatin1String("SIGTERM") || leavesThePicture)) {
        step.heldSave = true;
        step.also << QStringLiteral("a way out while a save is held");
        if (variant < 4 && leavesThePicture) {
            step.handOver = true;
            step.answer = QStringLiteral("Don't save");
            step.also << QStringLiteral("a second start hands a picture over");
        }
    }
    const bool asks = step.kind.contains(QLatin1String("Ctrl+Q")) || step.kind.contains(QLatin1String("SIGTERM"))
                      || (step.kind.endsWith(QLatin1String("picture")) && !step.kind.startsWith(QLatin1String("Save")))
                      || step.kind == QLatin1String("browser and back");
    step.text = step.kind;
    if (step.kind == QLatin1String("Ctrl+S") || step.kind == QLatin1String("two saves, the saver held"))
        step.text += QStringLiteral(": ") + step.answer;
    else if (asks)
        step.text += QStringLiteral(": ") + step.answer
                     + (step.quitWithoutSaving ? QStringLiteral(", Quit without saving") : QString());
    if (step.twice)
        step.text += step.kind == QLatin1String("SIGTERM") ? QStringLiteral(" (the signal twice)")
                                                           : QStringLiteral(" (the key twice)");
    if (step.heldSave)
        step.text += step.handOver ? QStringLiteral(" (after a held save into a folder then removed, and an edit; "
                                                    "a second start during the wait)")
                                   : QStringLiteral(" (after a held save and an edit)");
    return true;
}

// Save As by Ctrl+S: the name given, the options confirmed (`name` empty:
// the file dialog cancelled). Waits until its dialogs are done, unless a
// quit follows at once.
bool CWalk::saveAs(Step &step, const QString &name, bool quitAfter, int presses)
{
    m_answers->names = name.isEmpty() ? QStringList() : QStringList{name};
    const int asked = m_answers->asked.count(QStringLiteral("Save As"));
    for (int i = 0; i < presses; ++i)
        press(Qt::Key_S, Qt::ControlModifier);
    if (quitAfter)
        return true;
    // A key the Save As took comes back once it has closed.
    const auto closed = [&] {
        return m_answers->asked.count(QStringLiteral("Save As")) > asked && !QApplication::activeModalWidget()
               && !window()->isSaveAsPending() && windowIsQuiet();
    };
    if (!QTest::qWaitFor(closed, kWaitMs) || (QCoreApplication::processEvents(), !QTest::qWaitFor(closed, kWaitMs)))
        return fail(QStringLiteral("%1: Save As did not open and close; asked: %2").arg(step.text,
                                                                                   m_answers->asked.join(QLatin1Char(','))));
    return true;
}

// Save As with a new name, the saver held: a save that started it is held
// as soon as it runs.
bool CWalk::saveAsWithTheSaverHeld(Step &step)
{
    holdSaver(true);
    if (!saveAs(step, newName(), false))
        return false;
    holdTheSaverAtWork();
    return true;
}

// Once a save is handed over: the saver that has it is held, also one the
// save started because the one held had ended, and again if the hold ended
// by itself while the save's dialogs were open.
void CWalk::holdTheSaverAtWork()
{
    QTest::qWaitFor(
        [this] {
            const auto *client = CBackgroundSaver::instance().client();
            if (m_heldPid && ((client && client->lastSaverPid() != m_heldPid) || processState(m_heldPid) != 'T'))
                holdSaver(false);
            holdSaver(true);
            return m_heldPid != 0 || !CBackgroundSaver::instance().isProcessing();
        },
        kWaitMs);
}

// Save As with a new name, the saver held; that saver and each one started
// after it are killed before they report anything, until the save ends. Its
// failure is then on screen: the strip's error link.
bool CWalk::saveAsWithSaverDeaths(Step &step)
{
    holdSaver(true);
    const int before = m_saves->size();
    if (!saveAs(step, newName(), false))
        return false;
    if (m_saves->size() == before)
        return true;
    const int order = m_saves->size();
    const auto *client = CBackgroundSaver::instance().client();
    // Each saver started from here on is stopped the moment its start is reported: the link is
    // made from this thread's event loop, so it never reads a command.
    const QMetaObject::Connection hold =
        client ? QObject::connect(client, &Orvane_IPC_Protocol::CDataExchangeClientSide::daemonStarted, client,
                                  [client] { ::kill(pid_t(client->lastSaverPid()), SIGSTOP); }, Qt::DirectConnection)
               : QMetaObject::Connection();
    const auto release = qScopeGuard([hold] { QObject::disconnect(hold); });
    const auto ended = [this, order] { return m_saves->at(order - 1).state != Save::InFlight; };
    QList<qint64> killed;
    while (!ended() && killed.size() < 6) {
        // The held saver, else the next one, held from its start.
        QTest::qWaitFor(
            [&] {
                const qint64 pid = client ? client->lastSaverPid() : 0;
                return ended() || (pid > 0 && !killed.contains(pid) && ::kill(pid_t(pid), 0) == 0);
            },
            kWaitMs);
        const qint64 pid = client ? client->lastSaverPid() : 0;
        if (ended() || pid <= 0 || killed.contains(pid))
            break;
        if (isOwnChild(pid))
            ::kill(pid_t(pid), SIGKILL);
        killed << pid;
    }
    m_heldPid = 0;
    if (!QTest::qWaitFor(ended, kWaitMs))
        return fail(QStringLiteral("%1: the save did not end after %2 saver deaths").arg(step.text).arg(killed.size()));
    const Save &save = m_saves->at(order - 1);
    m_log.last() += QStringLiteral(" (%1 savers killed)").arg(killed.size());
    if (save.state == Save::Failed
        && !QTest::qWaitFor([this, &save] { return stripShowsErrors() || m_errorsShown > save.errorsBefore; }, 8000))
        return fail(QStringLiteral("%1: the save to %2 failed (%3) and no error is shown; the saving strip: %4")
                        .arg(step.text, QFileInfo(save.path).fileName(), save.failure, stripTexts()));
    return true;
}

// The dialogs of a step with its own checks: questions cancelled, options
// confirmed, each confirmed save recorded; in force while the result lives.
std::shared_ptr<void> CWalk::planOwnAnswers()
{
    *m_answers = Answers();
    m_answers->question = "cancelButton";
    m_answers->confirmed = [this](const QString &name) { confirmSave(name); };
    g_plan = m_answers.get();
    return std::shared_ptr<void>(nullptr, [](void *) { g_plan = nullptr; });
}

// With work to lose: a Save As into a folder with the saver held, the folder removed,
// then a way out of the picture (step.answer): the window waits, the picture
// stays; the saver let go, the save fails and the picture stays with its
// edit as work to lose.
bool CWalk::leaveWhileASaveIsHeld(Step &step)
{
    const std::shared_ptr<void> plan = planOwnAnswers();
    const QString picture = engine()->openedImagePath();
    const QString way = step.answer;
    if ((way == QLatin1String("next") && !ui().actionSwitchToNextFile->isEnabled())
        || (way == QLatin1String("previous") && !ui().actionSwitchToPrevFile->isEnabled())) {
        m_log.last() += QStringLiteral(" (no neighbour)");
        return true;
    }
    // Taken only with work to lose, as the files show it: the step makes no
    // history step of its own.
    if (!workToLose(currentEdit(), rendersAsOpened()) || filesShowTheEdit()) {
        m_log.last() += QStringLiteral(" (nothing to lose)");
        return true;
    }
    const QString folder = QDir(m_out).filePath(QStringLiteral("held%1").arg(++m_names));
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot make %1").arg(folder));
    const QString name = QDir(folder).filePath(QStringLiteral("h.jpg"));
    holdSaver(true);
    if (!saveAs(step, name, false))
        return false;
    holdTheSaverAtWork();
    // A save rendered here (the picture's file changed since it was opened)
    // is not the saver's to hold: its file is written and kept.
    if (!m_heldPid || !engine()->hasSaveInFlight() || engine()->hasSaveInThisProcess()) {
        holdSaver(false);
        m_log.last() += QStringLiteral(" (the save was not held)");
        return settle() && checkSaves();
    }
    QDir(folder).removeRecursively();
    // The Save As's dialogs have closed: the window is active again, as the
    // user's next key finds it (a shortcut fires only in the active window).
    if (!QTest::qWaitFor([] { return focused(window()); }, kWaitMs)) {
        holdSaver(false);
        return fail(QStringLiteral("the window did not become active again after the Save As"));
    }
    const int dialogs = m_dialogs ? m_dialogs->size() : 0;
    if (way == QLatin1String("next") || way == QLatin1String("previous")) {
        press(way == QLatin1String("next") ? Qt::Key_Right : Qt::Key_Left);
    } else if (way == QLatin1String("browser")) {
        QWidget *button = ui().toolBar->widgetForAction(ui().action_Close);
        if (!button || !button->isVisible()) {
            holdSaver(false);
            return fail(QStringLiteral("the tool bar shows no button to the browser"));
        }
        clickWidget(button);
    } else {
        press(way == QLatin1String("Ctrl+W") ? Qt::Key_W : Qt::Key_O, Qt::ControlModifier);
    }
    QCoreApplication::processEvents();
    const bool waited = QTest::qWaitFor([] { return !window()->isEnabled(); }, 5000);
    const bool stayed = engine()->openedImagePath() == picture;
    // The hold ends by itself after a while: the failure's warning may come already.
    bool asked = false;
    for (int i = dialogs; m_dialogs && i < m_dialogs->size(); ++i)
        asked = asked || !m_dialogs->at(i).contains(QStringLiteral("could not be saved"));
    holdSaver(false);
    if (!waited || !stayed || asked)
        return fail(QStringLiteral("%1 with the picture's save held: %2").arg(way, !stayed ? QStringLiteral("the picture was left")
                                                                          : asked ? QStringLiteral("a dialog was shown: ") + m_dialogs->last()
                                                                                  : QStringLiteral("the window did not wait")));
    // The failure's warning has been shown (and closed by the walk).
    if (!QTest::qWaitFor(
            [&] {
                return m_dialogs && m_dialogs->size() > dialogs && window()->isEnabled()
                       && !QApplication::activeModalWidget() && windowIsQuiet();
            },
            kWaitMs))
        return fail(QStringLiteral("the way out did not end with a warning once the save failed"));
    if (!m_dialogs->last().contains(QStringLiteral("could not be saved")))
        return fail(QStringLiteral("the way out ended with: ") + m_dialogs->last());
    if (engine()->openedImagePath() != picture)
        return fail(QStringLiteral("the picture was left though its save failed"));
    // Unless another save written meanwhile holds the edit.
    const bool stillToLose = workToLose(currentEdit(), rendersAsOpened()) && !filesShowTheEdit();
    if (QFileInfo::exists(name) || (stillToLose && (!window()->isImageModified() || !window()->hasWorkToLose())))
        return fail(QStringLiteral("after the failed save the edit is not work to lose (file there: %1, marked: %2)")
                        .arg(QFileInfo::exists(name))
                        .arg(window()->isImageModified()));
    return checkSaves();
}

// Another program changes the opened picture's file (step.answer): writes
// another photograph's bytes into it in place, as `cat other.jpg > it` and
// `cp` do; writes that photograph beside it and renames it over; or removes
// it. Nothing in the window changes. The picture as opened is on disk no
// more, nor is a save over its file: the steps that follow (a save over it,
// a save elsewhere, back to the start, a way out) are judged against what
// the file now holds (the picture as opened, untouched, is still nothing of
// the user's to lose).
bool CWalk::changeThePictureFile(Step &step)
{
    QFile other(samplePath(step.answer == QLatin1String("in place") ? QStringLiteral("Path.jpg")
                                                                     : QStringLiteral("Kite.jpg")));
    if (!other.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("the sample %1 is missing").arg(other.fileName()));
    const QByteArray bytes = other.readAll();
    if (step.answer == QLatin1String("in place")) {
        QFile file(m_picture);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return fail(QStringLiteral("cannot write %1 in place").arg(m_picture));
    } else if (step.answer == QLatin1String("by a rename")) {
        const QFileInfo info(m_picture);
        const QString beside = info.dir().filePath(QStringLiteral(".%1.new").arg(info.fileName()));
        QFile file(beside);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return fail(QStringLiteral("cannot write %1").arg(beside));
        file.close();
        if (::rename(QFile::encodeName(beside).constData(), QFile::encodeName(m_picture).constData()) != 0)
            return fail(QStringLiteral("cannot rename %1 over %2").arg(beside, m_picture));
    } else if (QFileInfo::exists(m_picture) && !QFile::remove(m_picture)) {
        return fail(QStringLiteral("cannot remove %1").arg(m_picture));
    }
    m_fileChangedBy = step.answer;
    for (Save &save : *m_saves)
        save.overwritten = save.overwritten || save.path == m_picture;
    if (m_sources.contains(m_picture) && !m_replaced.contains(m_picture))
        m_replaced << m_picture;
    // What follows: a save over the file, one elsewhere, undo back to the
    // start, or a way out.
    static const char *const kFollowing[] = {"Save As over the picture", "Ctrl+S", "Ctrl+Z", "leave"};
    const QString following = QString::fromLatin1(kFollowing[m_extra() % 4]);
    if (following == QLatin1String("Ctrl+Z"))
        m_backToStart = following;
    else
        m_wayOutNext = following;
    return true;
}

// On the picture as opened, a tool opened (its button or C) and closed at
// once with Return, then a way out: with the picture shown still its
// file's, that asks nothing.
bool CWalk::closeAToolUnchanged(Step &step)
{
    if (!openTool(step.answer))
        return false;
    if (!settle())
        return fail(QStringLiteral("the window did not settle after the tool opened"));
    if (host()->currentCorrectionId() == noTool())
        return fail(QStringLiteral("%1 opened no tool").arg(step.answer));
    if (!QTest::qWaitFor([] { return focused(window()); }, kWaitMs))
        return fail(QStringLiteral("the window did not take the focus"));
    press(Qt::Key_Return);
    if (!settle())
        return fail(QStringLiteral("the window did not settle after Return"));
    if (m_dialogs && !m_dialogs->isEmpty()) {
        m_log.last() += QStringLiteral(" (dialog closed: %1)").arg(m_dialogs->join(QLatin1Char('|')));
        m_dialogs->clear();
    }
    m_wayOutNext = QStringLiteral("leave");
    m_log.last() += QStringLiteral(" -> %1, history %2/%3")
                        .arg(host()->currentCorrectionId())
                        .arg(undoStack()->index())
                        .arg(undoStack()->count());
    // A tool that cannot apply its default stays open: the way out applies it.
    noteHistoryPosition(currentEdit(), m_shownBefore->index, m_shownBefore->count);
    return checkSaves();
}

// Ctrl+S, then at once C or the rectangle tool's button: the Save As opens
// before the tool, and the save is the edit as it was asked for (the saves'
// check compares the file with the size shown then).
bool CWalk::saveAsThenATool(Step &step)
{
    const std::shared_ptr<void> plan = planOwnAnswers();
    const int asked = m_answers->asked.count(QStringLiteral("Save As"));
    saveAs(step, newName(), true);
    if (!openTool(step.answer))
        return false;
    if (!QTest::qWaitFor(
            [&] {
                return m_answers->asked.count(QStringLiteral("Save As")) > asked && !QApplication::activeModalWidget()
                       && windowIsQuiet();
            },
            kWaitMs))
        return fail(QStringLiteral("Save As did not open and close before the tool; asked: %1")
                        .arg(m_answers->asked.join(QLatin1Char(','))));
    return settle() && checkSaves();
}

// A save the options dialog confirmed: its record, with the edit as the window shows it.
void CWalk::confirmSave(const QString &name)
{
    Save save;
    save.path = QFileInfo(name).absoluteFilePath();
    save.order = m_saves->size() + 1;
    save.opening = m_opening;
    const Edit edit = currentEdit();
    save.result = edit.result;
    save.shown = edit.shown;
    save.toolOpen = edit.tool != noTool() ? edit.tool : QString();
    save.image = renderedResult(3).convertToFormat(QImage::Format_RGB888);
    CCropCorrection *crop = cropModule();
    save.noArea = save.toolOpen.isEmpty() && m_sourceBright && constrainIsOn()
                  && host()->isModuleEnabled(QStringLiteral("Crop")) && crop
                  && crop->cropType() != CCropCorrection::NoCrop;
    if (m_sources.contains(save.path) && !m_replaced.contains(save.path))
        m_replaced << save.path;
    m_saves->append(save);
    m_log.last() += QStringLiteral(" (confirmed %1, %2x%3)")
                        .arg(QFileInfo(save.path).fileName())
                        .arg(save.shown.width())
                        .arg(save.shown.height());
}

// Before a way out: a Save As with a new name held in the saver (into a
// folder removed at once when a second start is to come: the save then
// fails), and a slider step after it, an edit newer than the save.
bool CWalk::holdASaveThenEdit(Step &step)
{
    const std::shared_ptr<void> plan = planOwnAnswers();
    const int index = undoStack()->index();
    const int count = undoStack()->count();
    QString name = newName();
    QString folder;
    if (step.handOver) {
        folder = QDir(m_out).filePath(QStringLiteral("held%1").arg(++m_names));
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("cannot make %1").arg(folder));
        name = QDir(folder).filePath(QStringLiteral("h.jpg"));
    }
    holdSaver(true);
    if (!saveAs(step, name, false))
        return false;
    holdTheSaverAtWork();
    // A save made here (or written already) is not held: its file stays.
    const bool held = !m_saves->isEmpty() && m_saves->last().state == Save::InFlight && m_heldPid;
    if (!held)
        m_log.last() += QStringLiteral(" (the save was not held)");
    if (!folder.isEmpty() && held)
        QDir(folder).removeRecursively();
    if (!nudge(QStringLiteral("sliderUpDown"), true, 1))
        return false;
    noteHistoryPosition(currentEdit(), index, count);
    m_heldSince = m_log.size();
    if (!QTest::qWaitFor([] { return focused(window()); }, kWaitMs))
        return fail(QStringLiteral("the window did not take the focus"));
    return checkSaves();
}

// While the way out waits for the held save, a second start of the program
// with another picture, until it ends (the instance took the picture) or
// opens it in a window of its own; then the saver goes on.
bool CWalk::handOverDuringTheWait(Step &step, SecondStart &second)
{
    const bool waiting = QTest::qWaitFor([] { return !window()->isEnabled(); }, 5000);
    if (m_handed.isEmpty()) {
        const QString folder = QDir(m_pictures).filePath(QStringLiteral("../handed"));
        m_handed = QFileInfo(QDir(folder).filePath(QStringLiteral("K.jpg"))).absoluteFilePath();
        if (!QDir().mkpath(folder) || !QFile::copy(samplePath(QStringLiteral("Autumn.jpg")), m_handed)) {
            holdSaver(false);
            return fail(QStringLiteral("cannot copy the sample Autumn.jpg to %1").arg(m_handed));
        }
    }
    QString error;
    if (!second.start(m_handed, &error)) {
        holdSaver(false);
        return fail(error);
    }
    const bool done = QTest::qWaitFor([&] { return !second.running() || second.openedItself(); }, kWaitMs);
    step.handOverAfterTheWait = window()->isEnabled();
    holdSaver(false);
    m_log.last() += QStringLiteral(" (a second start with %1 %2: %3)")
                        .arg(QFileInfo(m_handed).fileName(), waiting ? "during the wait" : "with no wait to see",
                             second.handedOver()    ? QStringLiteral("it handed it over")
                             : second.openedItself() ? QStringLiteral("it opened it itself")
                                                     : QStringLiteral("it ended with %1").arg(second.process.exitCode()));
    if (!done)
        return fail(QStringLiteral("%1: the second start neither ended nor opened its picture; %2")
                        .arg(step.text, second.report()));
    return true;
}

// A picture the instance took from a second start opens, or a dialog
// names it.
bool CWalk::checkHandOver(const Step &step, SecondStart &second, int dialogsBefore)
{
    if (!second.handedOver())
        return true;
    const QString name = QFileInfo(m_handed).fileName();
    const auto opened = [this] { return QFileInfo(engine()->openedImagePath()).absoluteFilePath() == m_handed; };
    const auto named = [&] {
        for (int i = dialogsBefore; m_dialogs && i < m_dialogs->size(); ++i) {
            if (m_dialogs->at(i).contains(name))
                return true;
        }
        return false;
    };
    if (!QTest::qWaitFor(
            [&] {
                return (opened() || named()) && !QApplication::activeModalWidget() && window()->isEnabled()
                       && windowIsQuiet();
            },
            kWaitMs))
        return fail(QStringLiteral("%1: the window took %2 from a second start, and neither opened it nor named it "
                                   "(boxes: %3; shown: %4)")
                        .arg(step.text, name,
                             m_dialogs ? m_dialogs->mid(dialogsBefore).join(QLatin1Char('|')) : QString(),
                             engine()->openedImagePath()));
    m_log.last() += opened() ? QStringLiteral(" (%1 opened)").arg(name) : QStringLiteral(" (%1 named)").arg(name);
    return settle() || fail(QStringLiteral("the window did not settle"));
}

// A way out asks its question once, its answer standing for the rest of
// it, and nothing when the picture shown is what its file holds; Ctrl+S
// pressed twice opens one Save As.
bool CWalk::checkQuestions(const Step &step, const Leaving &leaving)
{
    const QStringList &asked = m_answers->asked;
    const int ways = step.handOverAfterTheWait ? 2 : 1;
    for (const QString &question : {QStringLiteral("question"), QStringLiteral("saving question")}) {
        if (asked.count(question) > ways)
            return fail(QStringLiteral("%1 asked its %2 %3 times (asked: %4)")
                            .arg(step.text + (step.handOverAfterTheWait ? QStringLiteral(" and the hand-over after it")
                                                                        : QString()),
                                 question)
                            .arg(asked.count(question))
                            .arg(asked.join(QLatin1Char(','))));
    }
    if (leaving.showsItsFile && asked.contains(QStringLiteral("question")))
        return fail(QStringLiteral("%1 asked whether to save a picture that shows what its file holds (asked: %2)")
                        .arg(step.text, asked.join(QLatin1Char(','))));
    if (step.twice && step.kind == QLatin1String("Ctrl+S") && asked.count(QStringLiteral("Save As")) != 1)
        return fail(QStringLiteral("%1 opened Save As %2 times").arg(step.text).arg(asked.count(QStringLiteral("Save As"))));
    return true;
}

bool CWalk::doWayOut(Step &step)
{
    if (step.heldSave && !holdASaveThenEdit(step))
        return false;
    QUndoStack *stack = undoStack();
    const Edit before = currentEdit();
    const int indexBefore = stack->index();
    const int countBefore = stack->count();
    Leaving leaving;
    leaving.picture = QFileInfo(engine()->openedImagePath()).absoluteFilePath();
    leaving.opening = m_opening;
    leaving.toolOpen = before.tool != noTool();
    leaving.asOpened = rendersAsOpened();
    leaving.worked = !leaving.toolOpen && workToLose(before, leaving.asOpened);
    leaving.onDisk = leaving.worked && filesShowTheEdit();
    if (leaving.worked && !leaving.onDisk) {
        leaving.shown = renderedResult(3).convertToFormat(QImage::Format_RGB888);
        leaving.size = engine()->getSizeOfProcessedResultImage();
    }
    leaving.dialogsBefore = m_dialogs ? m_dialogs->size() : 0;
    leaving.showsItsFile = !leaving.toolOpen && showsTheOpened();
    // A picture opened again starts a history of its own; a refused way out
    // may shorten the history too (the refused step's redo branch goes).
    QSignalSpy reopened(engine()->asQObject(), SIGNAL(fileOpenCompleted(bool)));

    *m_answers = Answers();
    m_answers->question = step.answer == QLatin1String("Save")         ? "saveButton"
                          : step.answer == QLatin1String("Don't save") ? "discardButton"
                                                                       : "cancelButton";
    m_answers->savingQuestion = step.quitWithoutSaving ? "quitWithoutSavingButton" : "dontQuitButton";
    m_answers->optionsOk = step.answer != QLatin1String("options cancelled");
    m_answers->confirmed = [this](const QString &name) { confirmSave(name); };
    g_plan = m_answers.get();
    struct Unplan {
        ~Unplan() { g_plan = nullptr; }
    } unplan;
    // The saves as the program ends, taken as the window hides.
    auto atEnd = std::make_shared<QList<Save>>();
    auto errorsAtEnd = std::make_shared<int>(-1);
    auto hiddenAt = std::make_shared<bool>(false);
    const bool quit = step.kind.contains(QLatin1String("Ctrl+Q")) || step.kind.contains(QLatin1String("SIGTERM"));
    if (quit && !QTest::qWaitFor([] { return window()->isQuitEnabled() && windowIsQuiet(); }, kWaitMs))
        return fail(QStringLiteral("the window did not allow a quit"));
    m_hiddenHook = [this, atEnd, errorsAtEnd, hiddenAt] {
        if (*hiddenAt)
            return;
        *hiddenAt = true;
        if (stripShowsErrors()) {
            for (Save &save : *m_saves)
                save.errorSeen = save.errorSeen || save.state == Save::Failed;
        }
        *atEnd = *m_saves;
        *errorsAtEnd = m_errorsShown;
    };

    auto sendQuit = [&](const QString &how) {
        if (how.contains(QLatin1String("SIGTERM")))
            ::kill(::getpid(), SIGTERM);
        else
            press(Qt::Key_Q, Qt::ControlModifier);
    };
    if (step.kind == QLatin1String("Ctrl+Q") || step.kind == QLatin1String("SIGTERM")) {
        if (step.answer == QLatin1String("Save"))
            m_answers->names = QStringList{newName()};
        if (step.twice && step.kind == QLatin1String("SIGTERM")) {
            // Both signals are there before the program reads either.
            sendQuit(step.kind);
            sendQuit(step.kind);
        } else if (step.twice) {
            // The second press comes while the first's box is up, as a user's
            // does: the box has the focus, and the press goes to the window
            // the box blocks. A press runs its way out to its end when no box
            // shows: then the second comes after it.
            m_answers->showing = [this](const QPointer<QDialog> &box) {
                const bool focused = QTest::qWaitFor(
                    [&] { return !box || QGuiApplication::focusWindow() == box->windowHandle(); }, kWaitMs);
                m_log.last() += focused && box ? QStringLiteral(" (the second key while its box showed)")
                                               : QStringLiteral(" (the second key: its box did not take the focus)");
                press(Qt::Key_Q, Qt::ControlModifier);
            };
            sendQuit(step.kind);
            if (m_answers->showing) {
                m_answers->showing = nullptr;
                m_log.last() += QStringLiteral(" (the second key after the first was done)");
                sendQuit(step.kind);
            }
        } else {
            sendQuit(step.kind);
        }
    } else if (step.kind.endsWith(QLatin1String("picture")) && !step.kind.startsWith(QLatin1String("Save"))) {
        if (step.answer == QLatin1String("Save"))
            m_answers->names = QStringList{newName()};
        press(step.kind.startsWith(QLatin1String("next")) ? Qt::Key_Right : Qt::Key_Left);
    } else if (step.kind == QLatin1String("browser and back")) {
        if (step.answer == QLatin1String("Save"))
            m_answers->names = QStringList{newName()};
        // The tool bar's button that closes the picture and shows the browser.
        QWidget *button = ui().toolBar->widgetForAction(ui().action_Close);
        if (!button || !button->isVisible())
            return fail(QStringLiteral("the tool bar shows no button to the browser"));
        clickWidget(button);
    } else if (step.kind == QLatin1String("Ctrl+S")) {
        if (!saveAs(step, step.answer == QLatin1String("no name") ? QString() : newName(), false, step.twice ? 2 : 1))
            return false;
    } else if (step.kind.startsWith(QLatin1String("Ctrl+S, then"))) {
        // The quit comes while Save As still waits on its timer.
        saveAs(step, newName(), true);
        if (step.answer == QLatin1String("Save"))
            m_answers->names << newName();
        sendQuit(step.kind);
    } else if (step.kind.startsWith(QLatin1String("Save As over the picture"))) {
        if (!saveAs(step, leaving.picture, false))
            return false;
    } else if (step.kind == QLatin1String("Save As where nothing can be written")) {
        if (!saveAs(step, QDir(m_readOnly).filePath(QStringLiteral("s%1.jpg").arg(++m_names)), false))
            return false;
    } else if (step.kind == QLatin1String("two saves, the saver held")) {
        if (!saveAsWithTheSaverHeld(step))
            return false;
        if (!nudge(QStringLiteral("sliderUpDown"), true, 1))
            return false;
        if (!QTest::qWaitFor([] { return focused(window()); }, kWaitMs))
            return fail(QStringLiteral("the window did not take the focus"));
        const QString second = step.answer == QLatin1String("the second locked")
                                   ? QDir(m_readOnly).filePath(QStringLiteral("s%1.jpg").arg(++m_names))
                                   : newName();
        if (!saveAs(step, second, false))
            return false;
        m_heldSince = m_log.size();
    } else if (step.kind == QLatin1String("saver deaths before any progress")) {
        if (!saveAsWithSaverDeaths(step))
            return false;
    } else if (step.kind == QLatin1String("Save As cancelled in the strip")) {
        if (!saveAsWithTheSaverHeld(step))
            return false;
        QWidget *strip = ui().wBackgroundProgressWidget;
        QAbstractButton *cancel = strip ? strip->findChild<QAbstractButton *>(QStringLiteral("cancelButton")) : nullptr;
        bool clicked = false;
        if (!cancel || !QTest::qWaitFor([&] { return cancel->isVisible() && cancel->isEnabled(); }, kWaitMs)) {
            m_log.last() += QStringLiteral(" (the strip showed no Cancel)");
        } else {
            clickWidget(cancel);
            clicked = true;
            m_log.last() += QStringLiteral(" (Cancel clicked)");
        }
        holdSaver(false);
        // The saves the Cancel ended are the user's: those under way, and
        // those that failed in this step.
        if (!settle())
            return fail(QStringLiteral("the window did not settle after the strip's Cancel"));
        for (Save &save : *m_saves) {
            if (clicked && (save.state == Save::InFlight || (save.state == Save::Failed && save.failedAt == m_log.size())))
                save.cancelled = true;
        }
    }
    // A held saver would keep a quit waiting: it goes on now; one held for
    // this way out goes on once it waits, after a second start there.
    SecondStart second;
    if (step.handOver && !handOverDuringTheWait(step, second))
        return false;
    if (step.heldSave && !step.handOver) {
        if (!QTest::qWaitFor([] { return !window()->isEnabled(); }, 5000))
            m_log.last() += QStringLiteral(" (no wait seen)");
        holdSaver(false);
    }
    if (quit || m_heldSince < m_log.size())
        holdSaver(false);

    // The way out ends: the program, or the window back to the user.
    const QString picture = leaving.picture;
    auto began = [&] {
        return !window()->isVisible() || !m_answers->asked.isEmpty() || (m_dialogs && m_dialogs->size() > leaving.dialogsBefore)
               || ui().stackedWidget->currentWidget() == ui().pageImageBrowser
               || QFileInfo(engine()->openedImagePath()).absoluteFilePath() != picture;
    };
    const bool saveAsPending = step.kind.startsWith(QLatin1String("Ctrl+S, then"));
    auto over = [&] {
        if (!window()->isVisible())
            return true;
        // The Save As of Ctrl+S comes, whatever the quit did.
        if (saveAsPending && !m_answers->asked.contains(QStringLiteral("Save As")))
            return false;
        return began() && !QApplication::activeModalWidget() && window()->isEnabled()
               && !window()->isQuitCheckUnderway() && windowIsQuiet();
    };
    QCoreApplication::processEvents();
    const bool ended = QTest::qWaitFor(over, kWaitMs) && (window()->isVisible() ? settle() : true);
    m_hiddenHook = nullptr;
    if (!ended) {
        QWidget *modal = QApplication::activeModalWidget();
        return fail(QStringLiteral("%1 did not end: asked %2, boxes %3, modal %4, window %5%6%7")
                        .arg(step.text, m_answers->asked.join(QLatin1Char(',')),
                             m_dialogs ? m_dialogs->mid(leaving.dialogsBefore).join(QLatin1Char('|')) : QString(),
                             modal ? QString::fromLatin1(modal->metaObject()->className()) : QStringLiteral("none"),
                             window()->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
                             window()->isQuitCheckUnderway() ? QStringLiteral(", quit check under way") : QString(),
                             began() ? QString() : QStringLiteral(", nothing happened")));
    }
    if (!m_answers->asked.isEmpty())
        m_log.last() += QStringLiteral(" (asked: %1)").arg(m_answers->asked.join(QLatin1Char(',')));
    if (m_dialogs && m_dialogs->size() > leaving.dialogsBefore)
        m_log.last() += QStringLiteral(" (boxes: %1)").arg(m_dialogs->mid(leaving.dialogsBefore).join(QLatin1Char('|')));
    if (!checkQuestions(step, leaving) || !checkHandOver(step, second, leaving.dialogsBefore))
        return false;

    if (!window()->isVisible()) {
        m_programEnded = true;
        m_log.last() += QStringLiteral(" -> the program ends");
        if (!quit)
            return fail(QStringLiteral("%1 ended the program").arg(step.text));
        // What the user leaves: the edit with the open tool applied, as the
        // way out is to apply it (here applied after the fact to learn it).
        QString toolLeft;
        if (host()->currentCorrectionId() != noTool()) {
            toolLeft = host()->currentCorrectionId();
            QMetaObject::invokeMethod(window(), "onApplyCorrectionByEnterKey");
            QTest::qWaitFor(windowIsQuiet, kWaitMs);
        }
        const Edit left = currentEdit();
        const bool askedQuestion = m_answers->asked.contains(QStringLiteral("question"));
        const bool discarded = askedQuestion && step.answer != QLatin1String("Cancel");
        const bool quitWithoutSaving = m_answers->asked.contains(QStringLiteral("saving question"))
                                       && step.quitWithoutSaving;
        if (!toolLeft.isEmpty())
            m_log.last() += QStringLiteral(" with %1 open").arg(toolLeft);
        if (!discarded && !quitWithoutSaving && workToLose(left, rendersAsOpened()) && !filesShowTheEdit())
            return fail(QStringLiteral("the program ended without a question%1, and the edit (%2x%3) is not on disk%4")
                            .arg(toolLeft.isEmpty() ? QString() : QStringLiteral(" with the tool %1 open").arg(toolLeft))
                            .arg(left.shown.width())
                            .arg(left.shown.height())
                            .arg(lastSaveDifference(left)));
        // "Quit without saving" cancels the saves under way: those are the user's.
        if (quitWithoutSaving) {
            for (Save &save : *atEnd)
                save.cancelled = save.cancelled || save.state == Save::InFlight
                                 || (save.state == Save::Failed && save.failedAt == m_log.size());
        }
        std::swap(*m_saves, *atEnd);
        const int errorsNow = m_errorsShown;
        m_errorsShown = *errorsAtEnd >= 0 ? *errorsAtEnd : m_errorsShown;
        const bool endOk = checkEnd(QStringLiteral("the program ended"));
        std::swap(*m_saves, *atEnd);
        m_errorsShown = errorsNow;
        if (!endOk)
            return false;
        // The files written meanwhile are still compared.
        return checkSaves();
    }

    if (step.kind == QLatin1String("browser and back")) {
        if (ui().stackedWidget->currentWidget() == ui().pageImageBrowser && !backFromTheBrowser(leaving.picture))
            return false;
        // Opened afresh: the history starts again.
        if (!reopened.isEmpty()) {
            m_log.last() += QStringLiteral(" -> opened afresh");
            if (lost(leaving, workToLose(before, leaving.asOpened)) && !m_answers->asked.contains(QStringLiteral("question")))
                return fail(QStringLiteral("%1 opened the picture afresh without a question, and its edit (%2x%3) "
                                           "is not on disk")
                                .arg(step.text)
                                .arg(before.shown.width())
                                .arg(before.shown.height()));
            if (host()->currentCorrectionId() != noTool())
                return fail(QStringLiteral("%1 opened the picture with the tool %2 current").arg(step.text,
                                                                                            host()->currentCorrectionId()));
            if (m_dialogs)
                m_dialogs->clear();
            opened();
            return checkSaves();
        }
    }
    const QString now = QFileInfo(engine()->openedImagePath()).absoluteFilePath();
    if (now != leaving.picture) {
        m_log.last() += QStringLiteral(" -> %1").arg(QFileInfo(now).fileName());
        const bool handedOver = step.handOver && now == m_handed;
        if (!handedOver && (quit || !step.kind.endsWith(QLatin1String("picture"))))
            return fail(QStringLiteral("%1 opened %2").arg(step.text, now));
        if (!handedOver && !m_sources.contains(now))
            return fail(QStringLiteral("%1 opened %2, not the other picture of the folder").arg(step.text, now));
        if (lost(leaving, workToLose(before, leaving.asOpened)) && !m_answers->asked.contains(QStringLiteral("question")))
            return fail(QStringLiteral("%1 left the picture without a question, and its edit (%2x%3) is not on disk%4")
                            .arg(step.text)
                            .arg(before.shown.width())
                            .arg(before.shown.height())
                            .arg(lastSaveDifference(before)));
        if (host()->currentCorrectionId() != noTool())
            return fail(QStringLiteral("%1 opened %2 with the tool %3 current").arg(step.text, now,
                                                                               host()->currentCorrectionId()));
        opened();
        return checkSaves();
    }
    // A save of the picture that fails while the way out waits for it keeps
    // the picture, whatever was answered about the edit shown.
    const bool saveFailedMeanwhile = std::any_of(m_saves->cbegin(), m_saves->cend(), [this](const Save &save) {
        return save.opening == m_opening && save.state == Save::Failed && save.failedAt == m_log.size();
    });
    if (step.kind.endsWith(QLatin1String("picture")) && !step.kind.startsWith(QLatin1String("Save"))
        && step.answer != QLatin1String("Cancel") && !leaving.toolOpen && leaving.worked
        && m_answers->asked.contains(QStringLiteral("question")) && step.answer == QLatin1String("Don't save")
        && !saveFailedMeanwhile)
        return fail(QStringLiteral("%1: \"Don't save\" kept the picture").arg(step.text));
    // The boxes of the step are counted first.
    const bool wayOutHeld = checkWayOut(step, before, leaving);
    if (m_dialogs)
        m_dialogs->clear();
    if (!wayOutHeld)
        return false;
    if (!checkSaves())
        return false;
    if (!check(step, before, indexBefore, countBefore))
        return false;
    if (step.kind.endsWith(QLatin1String("back to the start")))
        m_backToStart = next(2) ? QStringLiteral("Ctrl+Z") : QStringLiteral("Reset All");
    return true;
}

// From the browser back to `picture` by a double click on its thumbnail.
bool CWalk::backFromTheBrowser(const QString &picture)
{
    CThumbnailsView *view = ui().imageBrowserView;
    QModelIndex found;
    auto find = [&] {
        const QAbstractItemModel *model = view->model();
        for (int row = 0; model && row < model->rowCount() && !found.isValid(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (QFileInfo(index.data(CFileDataModel::SourcePathRole).toString()).absoluteFilePath() == picture)
                found = index;
        }
        return found.isValid();
    };
    if (!QTest::qWaitFor(find, kWaitMs))
        return fail(QStringLiteral("the browser shows no thumbnail of %1").arg(picture));
    view->scrollTo(found);
    if (!QTest::qWaitFor([&] { return view->viewport()->rect().contains(view->visualRect(found).center()); }, kWaitMs))
        return fail(QStringLiteral("the thumbnail of %1 did not come into view").arg(picture));
    const QPoint at = view->visualRect(found).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    if (!QTest::qWaitFor(
            [&] {
                return ui().stackedWidget->currentWidget() != ui().pageImageBrowser
                       && QFileInfo(engine()->openedImagePath()).absoluteFilePath() == picture
                       && !QApplication::activeModalWidget() && windowIsQuiet();
            },
            kWaitMs))
        return fail(QStringLiteral("a double click on the thumbnail of %1 did not bring it back (%2 shown)")
                        .arg(picture, engine()->openedImagePath()));
    m_log.last() += QStringLiteral(" (back by its thumbnail)");
    return settle() || fail(QStringLiteral("the window did not settle"));
}

// After a way out that kept the window and its picture.
bool CWalk::checkWayOut(const Step &step, const Edit &before, const Leaving &leaving)
{
    const Edit after = currentEdit();
    const bool asked = m_answers->asked.contains(QStringLiteral("question"));
    const bool leaves = step.kind.contains(QLatin1String("Ctrl+Q")) || step.kind.contains(QLatin1String("SIGTERM"))
                        || (step.kind.endsWith(QLatin1String("picture")) && !step.kind.startsWith(QLatin1String("Save")));
    if (step.kind == QLatin1String("two saves, the saver held"))
        return true;
    if (!leaving.toolOpen) {
        // Nothing was to change: the window shows the edit from before it.
        const QString differs = difference(before, after, true);
        if (!differs.isEmpty())
            return fail(QStringLiteral("after %1 the window shows an edit that was not there: %2").arg(step.text, differs));
        return true;
    }
    if (after.tool == before.tool) {
        // The tool could not apply what it holds: it says so once and stays, and nothing is asked.
        if (!leaves)
            return true;
        const int boxes = m_dialogs ? m_dialogs->size() - leaving.dialogsBefore : 0;
        if (m_answers->asked.contains(QStringLiteral("saving question")))
            return fail(QStringLiteral("%1 asked about the saves under way with the tool %2 still open").arg(step.text,
                                                                                                     after.tool));
        if (asked)
            return fail(QStringLiteral("%1 asked to save with the tool %2 still open").arg(step.text, after.tool));
        if (boxes != 1)
            return fail(QStringLiteral("%1 kept the tool %2 open with %3 boxes shown").arg(step.text, after.tool).arg(boxes));
        const QString differs = difference(before, after, true);
        if (!differs.isEmpty())
            return fail(QStringLiteral("%1 kept the tool %2 open with another edit: %3").arg(step.text, after.tool, differs));
        return true;
    }
    if (after.tool != noTool())
        return fail(QStringLiteral("%1 made %2 current").arg(step.text, after.tool));
    return true;
}

bool CWalk::checkSaves()
{
    if (stripShowsErrors()) {
        for (Save &save : *m_saves)
            save.errorSeen = save.errorSeen || save.state == Save::Failed;
    }
    QStringList asked = m_sources;
    if (!m_handed.isEmpty())
        asked << m_handed;
    for (const Save &save : *m_saves)
        asked << save.path;
    for (const QString &folder : {m_pictures, m_out, m_readOnly, m_handed.isEmpty() ? QString() : QFileInfo(m_handed).path()}) {
        if (folder.isEmpty())
            continue;
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QFileInfo &file : files) {
            if (asked.contains(file.absoluteFilePath()))
                continue;
            // A save may write under a name of its own beside the one asked
            // for while the saver works; once it is idle none is left.
            bool beside = false;
            for (const Save &save : *m_saves)
                beside = beside || file.fileName().contains(QFileInfo(save.path).fileName());
            if (!beside || !CBackgroundSaver::instance().isProcessing())
                return fail(QStringLiteral("%1 was written, and nobody asked for it").arg(file.absoluteFilePath()));
        }
    }
    for (int i = 0; i < m_saves->size(); ++i) {
        Save &save = (*m_saves)[i];
        if (!save.toolOpen.isEmpty())
            return fail(QStringLiteral("the save to %1 was confirmed with the tool %2 still open: it writes the "
                                       "tool's view, not the picture the window shows once the tool is applied")
                            .arg(QFileInfo(save.path).fileName(), save.toolOpen));
        if (save.state != Save::Written || save.looked || save.overwritten)
            continue;
        // With another save of that file under way the file is looked at
        // once it ends; a later one written is the file.
        bool later = false;
        bool underWay = false;
        for (int j = 0; j < m_saves->size(); ++j) {
            const Save &other = m_saves->at(j);
            if (j == i || other.path != save.path)
                continue;
            underWay = underWay || (other.state == Save::InFlight && !other.cancelled);
            later = later || (j > i && other.state == Save::Written);
        }
        if (underWay)
            continue;
        save.looked = true;
        if (later)
            continue;
        QImageReader reader(save.path);
        const QSize size = reader.size();
        if (!size.isValid())
            return fail(QStringLiteral("the saved file %1 does not read: %2").arg(save.path, reader.errorString()));
        if (size != save.shown)
            return fail(QStringLiteral("%1 is %2x%3, and the window showed %4x%5 as it was saved (save %6)")
                            .arg(QFileInfo(save.path).fileName())
                            .arg(size.width())
                            .arg(size.height())
                            .arg(save.shown.width())
                            .arg(save.shown.height())
                            .arg(save.order));
        if (!fileShows(save.path, save.image, save.shown))
            return fail(QStringLiteral("%1 holds another picture than the window showed as it was saved (save %2)")
                            .arg(QFileInfo(save.path).fileName())
                            .arg(save.order));
        if (save.noArea) {
            reader.setScaledSize(size / 8);
            QPoint at;
            const int black = blackPixels(reader.read(), &at);
            if (black > 0)
                return fail(QStringLiteral("%1, saved with Constrain to image and a crop, has %2 pixels outside the "
                                           "picture at 1/8, the first at %3,%4")
                                .arg(QFileInfo(save.path).fileName())
                                .arg(black)
                                .arg(at.x())
                                .arg(at.y()));
        }
    }
    return true;
}

bool CWalk::checkEnd(const QString &when)
{
    if (!checkSaves())
        return false;
    for (const Save &save : *m_saves) {
        if (save.state == Save::InFlight && !save.cancelled)
            return fail(QStringLiteral("%1 before the save to %2 (save %3) was written").arg(when,
                                                                                         QFileInfo(save.path).fileName())
                            .arg(save.order));
        if (save.state == Save::Failed && !save.cancelled && !save.errorSeen && m_errorsShown <= save.errorsBefore)
            return fail(QStringLiteral("%1, and the save to %2 (save %3) failed (%4) with no error shown; the "
                                       "saving strip: %5")
                            .arg(when, save.path)
                            .arg(save.order)
                            .arg(save.failure, stripTexts()));
    }
    return true;
}

} // namespace EditWalk
