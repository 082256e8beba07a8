#include "EditWalk.h"

#include "WindowDriving.h"

#include <BackgroundSaver.h>
#include <CBaseGraphicsScene.h>
#include <CEutils.h>
#include <CInternalSlider.h>
#include <DataExchangeClientSide.h>
#include <IImageProcessingDataProvider.h>
#include <OrvaneImageWrapper.h>

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QImageReader>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedWidget>

#include <algorithm>
#include <memory>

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

// Answers the save options dialog with its OK button; any other dialog is
// noted and closed, as a modal one would stop the walk in its own event loop
// (a perspective tool warns of anchor points it cannot apply). The newest
// answer in place is the one that acts.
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

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || event->type() != QEvent::Show || !dialog->isWindow() || answers().last() != this)
            return false;
        const bool options = qstrcmp(dialog->metaObject()->className(), "CFileSaveDialog") == 0;
        if (!options) {
            QStringList texts;
            for (const QLabel *label : dialog->findChildren<QLabel *>()) {
                if (!label->text().isEmpty())
                    texts << label->text();
            }
            others << QString::fromLatin1(dialog->metaObject()->className()) + QStringLiteral(": ")
                          + texts.join(QLatin1Char(' '));
        }
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard, options] {
            if (!guard)
                return;
            auto *ok = guard->findChild<QPushButton *>(QStringLiteral("okButton"));
            if (options && ok)
                ok->click();
            else
                guard->reject();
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
    return name.endsWith(QLatin1String("OnBeforeScene")) || name.endsWith(QLatin1String("OnAfterScene"))
           || name == QLatin1String("correctionIcon") || name == QLatin1String("overlayRect")
           || name == QLatin1String("cropSizeLabel") || name == QLatin1String("afterSceneItemVisibility")
           || name == QLatin1String("SERIALIZED_PARAM_TILTSHIFTCORRECTION_ITEM_VISIBLE");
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
            differing << name;
        for (const QString &entry : nested)
            differing << name + QLatin1Char('.') + entry;
    }
    return differing.isEmpty() ? QStringList{QString()} : differing;
}

} // namespace

Edit currentEdit()
{
    Edit edit;
    QMap<QString, QVariant> map = entries(host()->serialize());
    map.remove(kCurrentToolEntry);
    edit.modules = bytesOf(map);
    edit.tool = host()->currentCorrectionId();
    edit.result = QString::fromStdString(engine()->resultDictionary().StringRepr());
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

QSize saveThroughTheSaver(const QString &path, QString *error)
{
    QFile::remove(path);
    CDialogAnswer answer;
    CBackgroundSaver &saver = CBackgroundSaver::instance();
    QSignalSpy done(&saver, &CBackgroundSaver::imageSaveComplete);
    QSignalSpy failed(&saver, &CBackgroundSaver::imageSaveError);
    if (!window()->saveOpenedFileTo(path)) {
        *error = QStringLiteral("Save As did not start; dialogs: %1").arg(answer.others.join(QLatin1Char('|')));
        return QSize();
    }
    const bool ended = QTest::qWaitFor(
        [&] { return (done.count() > 0 || failed.count() > 0) && !saver.isProcessing(); }, kWaitMs);
    if (!ended || failed.count() > 0 || !answer.others.isEmpty()) {
        *error = QStringLiteral("the saver %1; dialogs: %2")
                     .arg(!ended ? QStringLiteral("did not end") : failed.count() ? QStringLiteral("failed")
                                                                                    : QStringLiteral("saved"),
                          answer.others.join(QLatin1Char('|')));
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
};

CWalk::CWalk(quint32 seed, int steps, const QString &saveFolder)
    : m_seed(seed), m_steps(steps), m_saveFolder(saveFolder), m_random(seed)
{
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
    CDialogAnswer dialogs;
    m_dialogs = &dialogs.others;
    const bool passed = walk();
    m_dialogs = nullptr;
    return passed;
}

bool CWalk::walk()
{
    m_hasCopy = false;
    m_atIndex.clear();
    m_atIndex.insert(undoStack()->index(), currentEdit());
    for (int i = 0; i < m_steps; ++i) {
        if (!doStep())
            return false;
    }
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
    const QSize saved = saveThroughTheSaver(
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
    // Steps that cannot be taken in this state are chosen again.
    for (int attempt = 0; attempt < 50 && step.kind.isEmpty(); ++attempt) {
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

    const Edit before = currentEdit();
    const int indexBefore = stack->index();
    const int countBefore = stack->count();
    m_log << QStringLiteral("%1 [in %2, history %3/%4]").arg(step.text, current).arg(indexBefore).arg(countBefore);
    ++m_kinds[step.kind];

    if (!QTest::qWaitFor([] { return focused(window()); }, kWaitMs))
        return fail(QStringLiteral("the window did not take the focus"));
    if (!step.opens.isEmpty()) {
        if (step.text == QLatin1String("C")) {
            press(Qt::Key_C);
        } else {
            auto *button = ui().settingsWidget->findChild<QAbstractButton *>(step.text);
            if (!showInTheColumn(button))
                return fail(QStringLiteral("the button %1 is not there to click").arg(step.text));
            clickWidget(button);
        }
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
    } else if (step.kind == QLatin1String("Return")) {
        press(Qt::Key_Return);
    } else if (step.escape) {
        press(Qt::Key_Escape);
    } else if (step.kind == QLatin1String("Ctrl+Z")) {
        press(Qt::Key_Z, Qt::ControlModifier);
    } else if (step.kind == QLatin1String("redo")) {
        press(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (step.kind == QLatin1String("slider nudge")) {
        const QStringList words = step.text.split(QLatin1Char(' '));
        CESlider *owner = paletteSlider(words.value(0));
        QSlider *inner = owner ? owner->innerSlider() : nullptr;
        if (!inner || !showInTheColumn(inner)) {
            m_log.last() += QStringLiteral(" (not there)");
        } else {
            // A click on its handle gives the slider the focus and keeps its value.
            const QRect handle = static_cast<SliderWithHandleFunction *>(inner)->handleRect();
            clickWidget(inner, handle.center());
            if (!settle())
                return fail(QStringLiteral("the window did not settle after the click on the slider"));
            if (!inner->hasFocus())
                return fail(QStringLiteral("the slider %1 took no focus from the click").arg(words.value(0)));
            const int presses = words.value(2).mid(1).toInt();
            for (int i = 0; i < presses; ++i) {
                press(words.value(1) == QLatin1String("Right") ? Qt::Key_Right : Qt::Key_Left);
                if (!settle())
                    return fail(QStringLiteral("the window did not settle after a slider key"));
            }
        }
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
    } else if (step.kind == QLatin1String("Reset All")) {
        auto *button = window()->findChild<QAbstractButton *>(QStringLiteral("resetAllCorrections"));
        if (!button || !button->isVisible() || !button->isEnabled())
            m_log.last() += QStringLiteral(" (not there)");
        else
            clickWidget(button);
    }
    if (!settle())
        return fail(QStringLiteral("the window did not settle"));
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

bool CWalk::check(const Step &step, const Edit &before, int indexBefore, int countBefore)
{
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

    // With a crop in effect and "Constrain to image" the output shows nothing
    // outside the picture (with the crop off the whole frame shows).
    CCropCorrection *crop = cropModule();
    if (!toolAfter && constrainIsOn() && host()->isModuleEnabled(QStringLiteral("Crop")) && crop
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

} // namespace EditWalk
